// A --files-from list on arbitrary bytes, read both ways (line ends and NULs): the paths are
// exactly the non-empty pieces between separators, each without its separator (and, in a line
// list, without the CR of a CR LF ending).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/path_list.h"

namespace {

std::vector<std::string> pieces(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string piece;
    const auto end_piece = [&] {
        if (separator == '\n' && !piece.empty() && piece.back() == '\r') piece.pop_back();
        if (!piece.empty()) out.push_back(piece);
        piece.clear();
    };
    for (char c : text) {
        if (c != separator)
            piece += c;
        else
            end_piece();
    }
    end_piece();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const bool nul : {false, true}) {
        std::FILE* file = std::tmpfile();
        if (!file) return 0;
        if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) std::abort();
        std::rewind(file);
        PathListReader reader(file, nul);
        std::vector<std::string> paths;
        std::string path;
        while (reader.next(path)) paths.push_back(path);
        if (reader.failed() || paths != pieces(text, nul ? '\0' : '\n')) std::abort();
        std::fclose(file);
    }
    return 0;
}
