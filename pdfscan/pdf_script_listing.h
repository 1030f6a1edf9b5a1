// The listing of a file's scripts that pdfjs prints and the scan dialog shows: a heading line
// per script (number, object, object stream, string or stream, what references it), the script
// with every line escaped for the terminal (control bytes and invalid UTF-8 as \xHH), and an end
// line, so that scripts are told apart however they begin and end.
#pragma once

#include <string>
#include <vector>

#include "pdfscan/pdf_scripts.h"

namespace korvane {

// "OpenAction (object 1)", "AA O (object 4)", "Names \"x\" (object 2)".
std::string describe_script_reference(const PdfScriptReference& r);

// The listing of one file's scripts (an empty list gives the file heading only).
std::string format_pdf_scripts(const std::string& path, const std::vector<PdfScript>& scripts);

// The scripts of a file's bytes.
std::vector<PdfScript> pdf_scripts_of(const unsigned char* data, std::size_t size);

}  // namespace korvane
