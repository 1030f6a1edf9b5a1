// The listing of a file's scripts that pdfjs prints and the scan dialog shows: a heading line
// per script (number, object, object stream, string or stream, what references it), the script
// with every line escaped for the terminal (control bytes and invalid UTF-8 as \xHH), and an end
// line, so that scripts are told apart however they begin and end.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "pdfscan/pdf_scripts.h"

namespace korvane {

// "OpenAction (object 1)", "AA O (object 4)", "Names \"x\" (object 2)".
std::string describe_script_reference(const PdfScriptReference& r);

// The listing of one file's scripts (an empty list gives the file heading only).
std::string format_pdf_scripts(const std::string& path, const std::vector<PdfScript>& scripts);

// Why the reading of a file's objects stopped before its end: the scripts beyond that point are
// missing from its list, which must not pass for a whole one.
enum class PdfReadCut { none, values_budget, object_limit, time_limit };
PdfReadCut pdf_read_cut(const PdfDocument& doc);
// The json key of a cut ("values_budget"...), nullptr for none.
const char* pdf_read_cut_key(PdfReadCut cut);
// The line said after the scripts of a cut file, its texts put through `text` (the caller's
// translation); empty for none.
std::string format_pdf_read_cut(PdfReadCut cut, std::string (*text)(const char*));

struct PdfScriptsRead {
    std::vector<PdfScript> scripts;
    PdfReadCut cut = PdfReadCut::none;
};
// The scripts of a file's bytes and whether the reading stopped early; `stop`, when given and
// set, ends the reading early (the scripts found so far are returned).
PdfScriptsRead pdf_scripts_of(const unsigned char* data, std::size_t size,
                              const PdfReadLimits& limits);
PdfScriptsRead pdf_scripts_of(const unsigned char* data, std::size_t size,
                              const std::atomic<bool>* stop = nullptr);

// The listing of the file at `path` as the scan dialog shows it, or why there is none. Made on
// a worker thread: it reads the whole file and its objects.
struct PdfScriptsOfFile {
    enum class Outcome { listed, no_scripts, unreadable, stopped };
    Outcome outcome = Outcome::unreadable;
    std::string listing;                // for `listed`: format_pdf_scripts of the file
    PdfReadCut cut = PdfReadCut::none;  // for `listed` and `no_scripts`
};
PdfScriptsOfFile list_pdf_scripts_of_file(const std::string& path,
                                          const std::atomic<bool>* stop = nullptr);

}  // namespace korvane
