// A tolerant reader of a PDF file's objects, for triage rather than display: it finds every
// indirect object, whether the cross-reference data names it or not, because hostile files
// often carry broken or misleading tables.
//
// - Cross-reference tables and streams are followed from "startxref" through /Prev; each entry
//   that does not point at its object marks the table broken.
// - Every "N G obj" in the file is found by a linear scan as well (stream bodies skipped), so a
//   file with no usable table is read completely; of two definitions of one number the later
//   one in the file counts, as in an incremental update.
// - A stream's body is /Length bytes (a direct number or an indirect one) when "endstream"
//   follows there; otherwise it runs to the next "endstream".
// - Object streams (/Type /ObjStm) are decoded and their objects read, also those of object
//   streams found inside object streams, to a fixed depth.
// Sizes, depths and time are bounded (PdfReadLimits); nothing outside the input is read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdfscan/pdf_filters.h"

namespace korvane {

// Members are ordered to leave no padding: a file of millions of objects holds one of these
// for each.
struct PdfObject {
    enum class Kind : std::uint8_t { null, boolean, number, string, name, array, dict, ref };
    Kind kind = Kind::null;
    bool boolean = false;
    std::uint16_t ref_generation = 0;  // ref: "N G R" (G is at most 65535)
    std::uint32_t ref_number = 0;
    double number = 0;
    std::string text;               // a string's bytes, or a name with its #xx resolved
    std::vector<std::string> keys;  // dict: keys (names without "/"), one per item
    std::vector<PdfObject> items;   // array elements, or dict values

    bool is(Kind k) const { return kind == k; }
    // A dict's value for `key`, or null when absent (or this is no dict).
    const PdfObject* get(std::string_view key) const;
    bool is_name(std::string_view name) const { return kind == Kind::name && text == name; }
};

enum class PdfStreamState : std::uint8_t { plain, decoded, failed, bomb, unsupported, timeout };

struct PdfIndirectObject {
    std::uint32_t number = 0;
    std::uint32_t generation = 0;
    PdfObject value;         // for a stream: its dictionary
    std::size_t offset = 0;  // in the file, or the position in its object stream's bytes
    const unsigned char* body = nullptr;  // the stream's raw body (inside the file or a buffer)
    std::size_t body_size = 0;
    std::uint32_t container = 0;  // the object stream holding it; 0: the file itself
    int buffer = -1;              // -1: the file; else PdfDocument::buffers index of its bytes
    // After decode_streams: the decoded body (a buffer index), or why there is none.
    int decoded = -1;
    PdfStreamState state = PdfStreamState::plain;
    bool has_stream = false;
    bool length_lied = false;  // /Length did not end at "endstream"
};

// Object numbers to positions in PdfDocument::objects: open addressing over one array, eight
// bytes a slot (a node-based map took several times as much on files of millions of objects).
class PdfObjectIndex {
public:
    static constexpr std::uint32_t npos = UINT32_MAX;
    std::uint32_t find(std::uint32_t number) const;
    void set(std::uint32_t number, std::uint32_t position);
    bool contains(std::uint32_t number) const { return find(number) != npos; }
    std::size_t size() const { return m_used; }
    bool empty() const { return m_used == 0; }
    void clear();

private:
    struct Slot {
        std::uint32_t number;
        std::uint32_t position;  // npos: empty
    };
    void grow();
    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

struct PdfReadLimits {
    std::size_t max_stream_output = std::size_t{64} << 20;  // one stream's decoded bytes
    // All decoded bytes of one file; the check threads of a scan each hold up to this much (and
    // the plain twin beside it), so it stays well below the memory of a small machine.
    std::size_t max_total_output = std::size_t{256} << 20;
    std::size_t max_objects = 4u << 20;
    // The bytes the parsed values of one file take beyond its objects' own entries (list
    // items, dict keys, long texts), counted as they are made. Genuine files use a few MiB of
    // it for each MiB of objects they hold; a hostile one (a huge array of "0 ") would take
    // fifty times its size. When it is used up no more objects are read (objects_cut).
    std::size_t max_value_bytes = std::size_t{256} << 20;
    int max_depth = 64;  // nesting of arrays and dicts
    int max_object_stream_depth = 4;
    PdfClock::duration max_time = std::chrono::seconds(10);
    const std::atomic<bool>* stop = nullptr;  // polled with the clock: a scan being closed
};

struct PdfDocument {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    // A deque: objects of object streams join while earlier ones are referenced, and a large
    // file's hundreds of thousands of objects are never moved.
    std::deque<PdfIndirectObject> objects;           // file order, then object streams' objects
    std::vector<std::unique_ptr<PdfBytes>> buffers;  // decoded stream bodies
    PdfObjectIndex by_number;                        // the definition that counts
    bool has_xref = false;                           // a cross-reference table or stream was found
    bool xref_broken = false;        // missing, unreadable, or an entry pointed elsewhere
    bool encrypted = false;          // the trailer names /Encrypt: strings and streams are ciphered
    std::size_t streams_failed = 0;  // streams with filters that could not be decoded whole
    std::size_t streams_bombed = 0;  // streams whose output reached the bound
    bool timed_out = false;
    // The values' budget ran out: the objects from there on are not read, and the streams
    // among them are counted in streams_failed (at least one).
    bool objects_cut = false;
    std::size_t value_bytes = 0;   // of max_value_bytes, used
    bool objects_limited = false;  // max_objects were read and more followed, unread
    std::vector<PdfObject> trailers;

    const PdfIndirectObject* find(std::uint32_t number) const;
    // Follows references (at most a few steps) to a direct object; null for a missing object.
    const PdfObject* resolve(const PdfObject& object) const;
    // The decoded body of a stream object, or its raw body when it could not be decoded.
    const unsigned char* stream_bytes(const PdfIndirectObject& object, std::size_t& size) const;
};

// Reads the objects and decodes every stream with filters (object streams are expanded).
PdfDocument read_pdf_document(const unsigned char* data, std::size_t size,
                              const PdfReadLimits& limits = {});

// The same, with the document as it reads once its streams are decoded (what pdf_plain_twin
// makes) handed to `plain` while it is read, in order; decoded bodies other than object streams'
// are then not kept (stream_bytes gives their raw bodies) and their state tells how they were
// decoded. Nothing is sent while no stream has been decoded. False when the order could not be
// kept - a stream inside an object stream, or a decoder that stopped after sending part of a
// body that then counts raw: `plain` has got part of the document, and `doc` is incomplete.
bool read_pdf_document_plain(const unsigned char* data, std::size_t size,
                             const PdfReadLimits& limits, PdfByteSink& plain, PdfDocument& doc);

// The filter chain a stream dictionary names (/Filter and /DecodeParms), resolved in `doc`.
std::vector<PdfFilterStep> pdf_filter_chain(const PdfDocument& doc, const PdfObject& dict);

// One direct object parsed from [data, data + size) at `pos`, which moves past it; false when
// nothing parses there. Exposed for tests and for reading strings of scripts.
bool parse_pdf_object(const unsigned char* data, std::size_t size, std::size_t& pos, PdfObject& out,
                      int max_depth = 64);

}  // namespace korvane
