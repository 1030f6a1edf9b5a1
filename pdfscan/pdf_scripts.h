// Every JavaScript of a PDF file: the /JS entries of its action dictionaries, whether the script
// is a string or a stream, whether the dictionary stands alone, sits inside another object or
// inside an object stream, with the places that reference it (the document's /OpenAction,
// additional actions /AA, the /JavaScript names tree, and /Next chains behind them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdfscan/pdf_objects.h"

namespace korvane {

struct PdfScriptReference {
    std::string kind;          // "OpenAction", "AA" or "Names"
    std::uint32_t holder = 0;  // the object whose entry references the script
    std::string detail;        // AA: the event key ("O", "K"...); Names: the script's name
    bool operator==(const PdfScriptReference&) const = default;
};

struct PdfScript {
    std::uint32_t object = 0;         // the object that holds the /JS entry
    std::uint32_t container = 0;      // the object stream holding that object; 0: the file
    bool from_stream = false;         // /JS names a stream (else the script is a string)
    std::uint32_t stream_object = 0;  // that stream's number, or the string's object for /JS N 0 R
    bool decode_failed = false;       // the stream could not be decoded: its raw bytes are shown
    std::vector<PdfScriptReference> referenced_by;  // the first 64
    std::size_t references_left_out = 0;            // more references than those, not listed
    std::string text;  // the script's bytes; UTF-16 strings are turned into UTF-8
};

std::vector<PdfScript> find_pdf_scripts(const PdfDocument& doc);

// A PDF text string as UTF-8: UTF-16BE/LE with their byte order marks are converted, a UTF-8
// mark is dropped, other bytes stay as they are.
std::string pdf_text_to_utf8(const std::string& bytes);

}  // namespace korvane
