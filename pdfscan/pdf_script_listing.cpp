/*
 * Reads a PDF's bytes and turns the scripts in them into printable text. On the full path the file
 * is read, the bytes are parsed, the scripts are collected together with the reason the parse
 * ended early, and the listing is formatted from them. The functions share no state and pass
 * results by value, so the parsed document is dropped as soon as its scripts are collected.
 */
#include "pdfscan/pdf_script_listing.h"

#include <cstdio>

#include "pdfscan/pdf_texts.h"
#include "platform/file_io.h"
#include "platform/text_escape.h"

namespace korvane {
namespace {

// The format is a runtime string behind a template, so each argument must match its conversion in
// type and order; a std::string has to be passed as c_str().
template <typename... Args>
std::string printf_text(const char* format, Args... args) {
    // Holds 511 bytes and the NUL; snprintf cuts longer text there. Script text is therefore
    // appended outside this function.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Line by line, so that the script keeps its lines while nothing in it can move the terminal.
std::string escaped_lines(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        out += escape_text(std::string_view(text).substr(start, end - start));
        out += '\n';
        if (end == text.size()) break;
        // A "\r\n" pair counts as one line end: for "a\r\nb" the first end is 1 and start becomes
        // 3, which gives "a\nb\n".
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        // Text that ends with a line break gets no extra blank line, while empty text still gives
        // one.
        if (start == text.size()) break;
    }
    return out;
}

}  // namespace

std::string describe_script_reference(const PdfScriptReference& r) {
    std::string text = r.kind;
    if (!r.detail.empty()) {
        text +=
            r.kind == "Names" ? " \"" + escape_text(r.detail) + "\"" : " " + escape_text(r.detail);
    }
    // Holder 0 stands for a trailer, as the script search passes it.
    text += r.holder == 0 ? std::string(" (trailer)") : printf_text(" (object %u)", r.holder);
    return text;
}

std::string format_pdf_scripts(const std::string& path, const std::vector<PdfScript>& scripts) {
    std::string out = printf_text(kScriptFileHeading, escape_text(path).c_str(), scripts.size());
    out += '\n';
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const PdfScript& s = scripts[i];
        out += printf_text(kScriptHeadingFormat, i + 1, scripts.size(), s.object);
        if (s.container != 0) out += printf_text(kScriptInObjectStream, s.container);
        out += ", ";
        // A script reached through a reference to a string object also takes the string wording,
        // since from_stream is set for stream targets only.
        out += s.from_stream ? printf_text(kScriptFromStream, s.stream_object)
                             : std::string(kScriptFromString);
        if (s.decode_failed) out += kScriptStreamUndecoded;
        out += ", ";
        if (s.referenced_by.empty()) {
            out += kScriptUnreferenced;
        } else {
            out += kScriptReferencedBy;
            for (std::size_t k = 0; k < s.referenced_by.size(); ++k) {
                out += k == 0 ? " " : "; ";
                out += describe_script_reference(s.referenced_by[k]);
            }
            if (s.references_left_out != 0)
                out += printf_text(kScriptMoreReferences, s.references_left_out);
        }
        out += '\n';
        out += escaped_lines(s.text);
        out += printf_text(kScriptEnd, i + 1);
        out += '\n';
    }
    return out;
}

PdfReadCut pdf_read_cut(const PdfDocument& doc) {
    // When several flags are set the first one tested here is the one reported.
    if (doc.objects_cut) return PdfReadCut::values_budget;
    if (doc.objects_limited) return PdfReadCut::object_limit;
    if (doc.timed_out) return PdfReadCut::time_limit;
    return PdfReadCut::none;
}

const char* pdf_read_cut_key(PdfReadCut cut) {
    switch (cut) {
    case PdfReadCut::values_budget: return kCutValuesBudgetKey;
    case PdfReadCut::object_limit: return kCutObjectLimitKey;
    case PdfReadCut::time_limit: return kCutTimeLimitKey;
    case PdfReadCut::none: break;
    }
    return nullptr;
}

std::string format_pdf_read_cut(PdfReadCut cut, std::string (*text)(const char*)) {
    const char* reason = nullptr;
    switch (cut) {
    case PdfReadCut::values_budget: reason = kCutValuesBudget; break;
    case PdfReadCut::object_limit: reason = kCutObjectLimit; break;
    case PdfReadCut::time_limit: reason = kCutTimeLimit; break;
    case PdfReadCut::none: return {};
    }
    // The format and the reason are translated separately, so a translated format must still take
    // exactly one string. Both temporaries live until the full expression ends, which keeps their
    // c_str() valid during the call.
    return printf_text(text(kScriptsCutFormat).c_str(), text(reason).c_str()) + "\n";
}

PdfScriptsRead pdf_scripts_of(const unsigned char* data, std::size_t size,
                              const PdfReadLimits& limits) {
    const PdfDocument doc = read_pdf_document(data, size, limits);
    PdfScriptsRead result;
    result.scripts = find_pdf_scripts(doc);
    result.cut = pdf_read_cut(doc);
    return result;
}

PdfScriptsRead pdf_scripts_of(const unsigned char* data, std::size_t size,
                              const std::atomic<bool>* stop) {
    PdfReadLimits limits;
    limits.stop = stop;
    return pdf_scripts_of(data, size, limits);
}

PdfScriptsOfFile list_pdf_scripts_of_file(const std::string& path, const std::atomic<bool>* stop) {
    PdfScriptsOfFile result;
    const ReadResult read = read_whole_file(path, ReadOptions{});
    // The outcome still has its default here, unreadable.
    if (read.status != ReadStatus::ok) return result;
    // The stop flag reaches the parse but not the file read before it.
    const PdfScriptsRead scripts = pdf_scripts_of(read.bytes.get(), read.bytes.size(), stop);
    result.cut = scripts.cut;
    // Tested before the list is looked at: a stopped parse may have found no scripts or only some,
    // and neither may pass for a full answer. Scripts already found are dropped.
    if (stop && stop->load()) {
        result.outcome = PdfScriptsOfFile::Outcome::stopped;
    } else if (scripts.scripts.empty()) {
        result.outcome = PdfScriptsOfFile::Outcome::no_scripts;
    } else {
        result.outcome = PdfScriptsOfFile::Outcome::listed;
        result.listing = format_pdf_scripts(path, scripts.scripts);
    }
    return result;
}

}  // namespace korvane
