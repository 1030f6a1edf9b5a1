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

// The scripts of a file's bytes; `stop`, when given and set, ends the reading early (the scripts
// found so far are returned).
std::vector<PdfScript> pdf_scripts_of(const unsigned char* data, std::size_t size,
                                      const std::atomic<bool>* stop = nullptr);

// The listing of the file at `path` as the scan dialog shows it, or why there is none. Made on
// a worker thread: it reads the whole file and its objects.
struct PdfScriptsOfFile {
    enum class Outcome { listed, no_scripts, unreadable, stopped };
    Outcome outcome = Outcome::unreadable;
    std::string listing;  // for `listed`: format_pdf_scripts of the file
};
PdfScriptsOfFile list_pdf_scripts_of_file(const std::string& path,
                                          const std::atomic<bool>* stop = nullptr);

}  // namespace korvane
