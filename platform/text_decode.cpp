/*
 * Turns name bytes of unknown encoding into UTF-8 by checking for UTF-8 first and then trying GBK
 * through iconv, handing the bytes back unchanged when both fail.
 */
#include "platform/text_decode.h"

#include "platform/text_escape.h"

#if __has_include(<iconv.h>)
#include <iconv.h>

#include <cerrno>
#define KORVANE_HAVE_ICONV 1
#endif

namespace korvane {

std::optional<std::string> gbk_to_utf8(std::string_view bytes) {
#ifdef KORVANE_HAVE_ICONV
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // A GBK character of 2 bytes is at most 3 of UTF-8; the one-byte euro sign (0x80) is 3.
    std::string out(bytes.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    const std::size_t done = iconv(cd, &in, &in_left, &to, &to_left);
    iconv_close(cd);
    // A name cut inside a character fails here too, so a partial conversion is not returned.
    if (done == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
    out.resize(out.size() - to_left);
    return out;
#else
    (void)bytes;
    return std::nullopt;
#endif
}

std::string decode_name(std::string_view bytes) {
    // UTF-8 is tested first because many of its sequences also form GBK pairs.
    if (is_valid_utf8(bytes)) return std::string(bytes);
    if (std::optional<std::string> text = gbk_to_utf8(bytes)) return std::move(*text);
    return std::string(bytes);
}

}  // namespace korvane
