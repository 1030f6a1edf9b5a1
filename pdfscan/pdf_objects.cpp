#include "pdfscan/pdf_objects.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <set>
#include <string_view>

namespace korvane {
namespace {

// The classes of the format's characters, looked up: the scan tests every byte between objects.
constexpr unsigned char kSpace = 1, kDelimiter = 2;
constexpr std::array<unsigned char, 256> kCharClass = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '\0'}) table[c] = kSpace;
    for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
        table[c] = kDelimiter;
    return table;
}();

bool is_space(unsigned char c) {
    return kCharClass[c] == kSpace;
}

bool is_regular(unsigned char c) {
    return kCharClass[c] == 0;
}

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void skip_space(const unsigned char* d, std::size_t n, std::size_t& p) {
    while (p < n) {
        if (is_space(d[p])) {
            ++p;
        } else if (d[p] == '%') {
            while (p < n && d[p] != '\r' && d[p] != '\n') ++p;
        } else {
            break;
        }
    }
}

bool starts_with(const unsigned char* d, std::size_t n, std::size_t p, std::string_view word) {
    // The first byte decides most tests without a call.
    if (p >= n || d[p] != static_cast<unsigned char>(word[0])) return false;
    return word.size() <= n - p && std::memcmp(d + p, word.data(), word.size()) == 0;
}

// Empties an object for reuse, keeping what its members have allocated.
void clear(PdfObject& o) {
    o.kind = PdfObject::Kind::null;
    o.boolean = false;
    o.number = 0;
    o.text.clear();
    o.keys.clear();
    o.items.clear();
    o.ref_number = 0;
    o.ref_generation = 0;
}

// A keyword at p that ends there (the next byte is no regular character).
bool keyword_at(const unsigned char* d, std::size_t n, std::size_t p, std::string_view word) {
    return starts_with(d, n, p, word) && (p + word.size() >= n || !is_regular(d[p + word.size()]));
}

// A non-negative decimal integer of at most 10 digits at p.
bool read_uint(const unsigned char* d, std::size_t n, std::size_t& p, std::uint64_t& value) {
    std::size_t q = p;
    value = 0;
    while (q < n && is_digit(d[q]) && q - p < 10) value = value * 10 + (d[q++] - '0');
    if (q == p || (q < n && is_regular(d[q]))) return false;
    p = q;
    return true;
}

const unsigned char* find_bytes(const unsigned char* d, std::size_t n, std::size_t from,
                                std::string_view word) {
    if (from >= n) return nullptr;
    return static_cast<const unsigned char*>(memmem(d + from, n - from, word.data(), word.size()));
}

class Parser {
public:
    Parser(const unsigned char* d, std::size_t n, int max_depth)
        : m_d(d), m_n(n), m_max_depth(max_depth) {}

    // The same parser (and its scratch lists) for other bytes.
    Parser& on(const unsigned char* d, std::size_t n, int max_depth) {
        m_d = d;
        m_n = n;
        m_max_depth = max_depth;
        return *this;
    }

    // The bytes the values it makes may take, over all objects read with it. Once they are
    // used up, every value() is false: an object being read then is left unfinished.
    void set_budget(std::size_t bytes) { m_budget = bytes; }
    bool exhausted() const { return m_exhausted; }
    std::size_t used() const { return m_used; }

    bool value(std::size_t& p, PdfObject& out, int depth) {
        skip_space(m_d, m_n, p);
        if (p >= m_n || depth > m_max_depth || m_exhausted) return false;
        const unsigned char c = m_d[p];
        if (c == '/') return name(p, out);
        if (c == '(') return literal(p, out);
        if (c == '<') {
            if (p + 1 < m_n && m_d[p + 1] == '<') return dict(p, out, depth);
            return hex_string(p, out);
        }
        if (c == '[') return array(p, out, depth);
        if (is_digit(c) || c == '-' || c == '+' || c == '.') return number_or_ref(p, out);
        if (keyword_at(m_d, m_n, p, "true") || keyword_at(m_d, m_n, p, "false")) {
            clear(out);
            out.kind = PdfObject::Kind::boolean;
            out.boolean = m_d[p] == 't';
            p += out.boolean ? 4 : 5;
            return true;
        }
        if (keyword_at(m_d, m_n, p, "null")) {
            clear(out);
            p += 4;
            return true;
        }
        return false;
    }

private:
    // Counts bytes the tree takes as they are made: a list entry, a dict key, a text longer
    // than a string holds in place.
    bool charge(std::size_t bytes) {
        if (bytes > m_budget - m_used) {
            m_exhausted = true;
            return false;
        }
        m_used += bytes;
        return true;
    }

    static std::size_t text_bytes(const std::string& text) {
        return text.size() > kInPlaceText ? text.size() : 0;
    }
    static constexpr std::size_t kInPlaceText = 15;

    bool name(std::size_t& p, PdfObject& out) {
        clear(out);
        out.kind = PdfObject::Kind::name;
        ++p;
        while (p < m_n && is_regular(m_d[p])) {
            if (m_d[p] == '#' && p + 2 < m_n && hex_value(m_d[p + 1]) >= 0 &&
                hex_value(m_d[p + 2]) >= 0) {
                out.text += static_cast<char>(hex_value(m_d[p + 1]) * 16 + hex_value(m_d[p + 2]));
                p += 3;
            } else {
                out.text += static_cast<char>(m_d[p++]);
            }
        }
        return charge(text_bytes(out.text));
    }

    bool literal(std::size_t& p, PdfObject& out) {
        clear(out);
        out.kind = PdfObject::Kind::string;
        ++p;
        int nesting = 1;
        std::string& s = out.text;
        while (p < m_n) {
            const unsigned char c = m_d[p++];
            if (c == '(') {
                ++nesting;
            } else if (c == ')') {
                if (--nesting == 0) return charge(text_bytes(s));
            } else if (c == '\\') {
                if (p >= m_n) break;
                const unsigned char e = m_d[p++];
                switch (e) {
                case 'n': s += '\n'; continue;
                case 'r': s += '\r'; continue;
                case 't': s += '\t'; continue;
                case 'b': s += '\b'; continue;
                case 'f': s += '\f'; continue;
                case '\r':
                    if (p < m_n && m_d[p] == '\n') ++p;
                    continue;
                case '\n': continue;
                default: break;
                }
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && p < m_n && m_d[p] >= '0' && m_d[p] <= '7'; ++k) {
                        v = v * 8 + (m_d[p++] - '0');
                    }
                    s += static_cast<char>(v & 0xFF);
                } else {
                    s += static_cast<char>(e);
                }
                continue;
            }
            s += static_cast<char>(c);
        }
        return charge(text_bytes(s));  // an unclosed string runs to the end
    }

    bool hex_string(std::size_t& p, PdfObject& out) {
        clear(out);
        out.kind = PdfObject::Kind::string;
        ++p;
        int high = -1;
        while (p < m_n && m_d[p] != '>') {
            const int v = hex_value(m_d[p++]);
            if (v < 0) continue;
            if (high < 0) {
                high = v;
            } else {
                out.text += static_cast<char>(high * 16 + v);
                high = -1;
            }
        }
        if (p < m_n) ++p;
        if (high >= 0) out.text += static_cast<char>(high * 16);
        return charge(text_bytes(out.text));
    }

    // Entries are gathered in a scratch list of this depth (kept from object to object) and
    // moved into lists of exactly their size: an empty dictionary holds no memory, and a file's
    // objects hold no room they never use. A deque: deeper lists join while shallower ones are
    // being filled, and never move.
    struct Scratch {
        std::vector<std::string> keys;
        std::vector<PdfObject> items;
    };

    Scratch& scratch(int depth) {
        const auto at = static_cast<std::size_t>(depth);
        if (m_scratch.size() <= at) m_scratch.resize(at + 1);
        Scratch& s = m_scratch[at];
        s.keys.clear();
        s.items.clear();
        return s;
    }

    static void take(std::vector<PdfObject>& from, std::vector<PdfObject>& to) {
        to.reserve(from.size());
        for (PdfObject& item : from) to.push_back(std::move(item));
        release_if_large(from);
    }

    // A scratch list that grew for one huge object does not keep its room for the next ones.
    template <typename T>
    static void release_if_large(std::vector<T>& list) {
        if (list.capacity() > kKeptScratch) std::vector<T>().swap(list);
    }
    static constexpr std::size_t kKeptScratch = 4096;

    // A scratch list grows as a vector does, but never to more room than the budget lets it
    // fill (a list of a million items would otherwise hold room for a million more).
    template <typename T>
    void make_room(std::vector<T>& list, std::size_t entry_bytes) {
        if (list.size() < list.capacity()) return;
        const std::size_t fits = (m_budget - m_used) / entry_bytes + 1;
        list.reserve(list.size() + std::max<std::size_t>(1, std::min(list.size(), fits)));
    }

    // The budget ran out inside a list: it is dropped unfinished, scratch room and all.
    bool give_up(Scratch& s) {
        s.keys.clear();
        s.items.clear();
        release_if_large(s.keys);
        release_if_large(s.items);
        return false;
    }

    bool dict(std::size_t& p, PdfObject& out, int depth) {
        clear(out);
        out.kind = PdfObject::Kind::dict;
        p += 2;
        Scratch& s = scratch(depth);
        PdfObject key;
        while (true) {
            skip_space(m_d, m_n, p);
            if (p >= m_n) break;
            if (m_d[p] == '>' && p + 1 < m_n && m_d[p + 1] == '>') {
                p += 2;
                break;
            }
            if (m_d[p] != '/') {
                if (!skip_junk(p, depth)) break;
                continue;
            }
            if (!name(p, key) || !charge(sizeof(PdfObject) + sizeof(std::string)))
                return give_up(s);
            make_room(s.items, sizeof(PdfObject) + sizeof(std::string));
            make_room(s.keys, sizeof(PdfObject) + sizeof(std::string));
            s.items.emplace_back();
            const std::size_t before = p;
            if (!value(p, s.items.back(), depth + 1)) {
                if (m_exhausted) return give_up(s);
                p = before;
                s.items.back() = PdfObject{};
            }
            s.keys.push_back(std::move(key.text));
        }
        out.keys.reserve(s.keys.size());
        for (std::string& k : s.keys) out.keys.push_back(std::move(k));
        release_if_large(s.keys);
        take(s.items, out.items);
        return true;
    }

    bool array(std::size_t& p, PdfObject& out, int depth) {
        clear(out);
        out.kind = PdfObject::Kind::array;
        ++p;
        Scratch& s = scratch(depth);
        std::vector<PdfObject>& items = s.items;
        while (true) {
            skip_space(m_d, m_n, p);
            if (p >= m_n) break;
            if (m_d[p] == ']') {
                ++p;
                break;
            }
            if (!charge(sizeof(PdfObject))) return give_up(s);
            make_room(items, sizeof(PdfObject));
            items.emplace_back();
            if (value(p, items.back(), depth + 1)) continue;
            if (m_exhausted) return give_up(s);
            items.pop_back();
            m_used -= sizeof(PdfObject);
            if (!skip_junk(p, depth)) break;
        }
        take(items, out.items);
        return true;
    }

    // Steps over something that is no value (a stray keyword or delimiter); false at a token
    // that ends the object ("endobj", "stream", ">>" of an outer dict is left to the caller).
    bool skip_junk(std::size_t& p, int depth) {
        if (depth > m_max_depth) return false;
        if (keyword_at(m_d, m_n, p, "endobj") || keyword_at(m_d, m_n, p, "stream") ||
            keyword_at(m_d, m_n, p, "obj")) {
            return false;
        }
        if (is_regular(m_d[p])) {
            while (p < m_n && is_regular(m_d[p])) ++p;
        } else {
            ++p;
        }
        return true;
    }

    bool number_or_ref(std::size_t& p, PdfObject& out) {
        clear(out);
        out.kind = PdfObject::Kind::number;
        std::size_t q = p;
        bool negative = false;
        if (m_d[q] == '-' || m_d[q] == '+') negative = m_d[q++] == '-';
        double v = 0, scale = 0;
        bool digits = false, integer = true;
        std::uint64_t whole = 0;
        for (; q < m_n; ++q) {
            const unsigned char c = m_d[q];
            if (is_digit(c)) {
                digits = true;
                if (scale == 0) {
                    v = v * 10 + (c - '0');
                    if (whole < (1ull << 40)) whole = whole * 10 + (c - '0');
                } else {
                    v += (c - '0') * scale;
                    scale /= 10;
                }
            } else if (c == '.' && scale == 0) {
                scale = 0.1;
                integer = false;
            } else {
                break;
            }
        }
        if (!digits) {
            // "-" or "." alone: a token, not a value.
            while (q < m_n && is_regular(m_d[q])) ++q;
            p = q;
            out.number = 0;
            return true;
        }
        out.number = negative ? -v : v;
        p = q;
        if (!integer || negative || whole > 0xFFFFFFFFu) return true;
        // "N G R"?
        std::size_t r = q;
        skip_space(m_d, m_n, r);
        std::uint64_t gen = 0;
        if (r == q || !read_uint(m_d, m_n, r, gen) || gen > 65535) return true;
        std::size_t s = r;
        skip_space(m_d, m_n, s);
        if (s == r || !keyword_at(m_d, m_n, s, "R")) return true;
        out.kind = PdfObject::Kind::ref;
        out.ref_number = static_cast<std::uint32_t>(whole);
        out.ref_generation = static_cast<std::uint16_t>(gen);
        p = s + 1;
        return true;
    }

    const unsigned char* m_d;
    std::size_t m_n;
    int m_max_depth;
    std::deque<Scratch> m_scratch;
    std::size_t m_budget = SIZE_MAX;
    std::size_t m_used = 0;
    bool m_exhausted = false;
};

// One cross-reference entry: type 1 at an offset, type 2 inside an object stream.
// A number from a cross-reference stream's /Index or /Size as a count of entries: the file's
// number may be negative or beyond any integer type (infinity, for hundreds of digits).
std::uint64_t xref_count(double v) {
    if (!(v > 0)) return 0;
    return v >= 4294967296.0 ? std::uint64_t{4294967296} : static_cast<std::uint64_t>(v);
}

struct XrefEntry {
    int type = 0;
    std::uint64_t field2 = 0;  // offset, or the object stream's number
    std::uint64_t field3 = 0;  // generation, or the index in the object stream
    std::uint32_t number = 0;
};

class Reader {
public:
    // With `plain`, the document as it reads with its streams decoded goes there while the
    // streams are decoded, and only object streams' decoded bytes are kept.
    Reader(PdfDocument& doc, const PdfReadLimits& limits, PdfByteSink* plain = nullptr)
        : m_doc(doc),
          m_limits(limits),
          m_deadline(PdfClock::now() + limits.max_time),
          m_plain(plain) {
        m_parser.set_budget(limits.max_value_bytes);
    }

    void run() {
        read_xref_chain();
        note_placed_objects();
        linear_scan(m_doc.data, m_doc.size, -1, 0);
        check_xref();
        index_file_objects();
        decode_and_expand();
        if (m_plain && m_plain_started && !m_plain_broken)
            m_plain->put(m_doc.data + m_emitted, m_doc.size - m_emitted);
        m_doc.value_bytes = m_parser.used();
    }

    // False when the plain bytes could not be sent in order (see read_pdf_document_plain).
    bool plain_sent_whole() const { return !m_plain_broken; }

private:
    // The plain document is sent in file order while the file's streams are decoded in file
    // order: before a decoded body, the file's bytes from the end of the last one.
    void send_file_until(const unsigned char* at) {
        const unsigned char* from = m_doc.data + m_emitted;
        if (at > from) m_plain->put(from, static_cast<std::size_t>(at - from));
        m_emitted = static_cast<std::size_t>(at - m_doc.data);
        m_plain_started = true;
    }

    // Passes a stream's decoded bytes on, after the file's bytes before its body.
    class StreamToPlain final : public PdfByteSink {
    public:
        StreamToPlain(Reader& reader, const PdfIndirectObject& o, bool send)
            : m_reader(reader), m_o(o), m_send(send) {}
        unsigned char* room(std::size_t& size) override {
            start();
            if (!m_send) {
                size = sizeof m_discard;
                return m_discard;
            }
            return m_reader.m_plain->room(size);
        }
        void commit(std::size_t size) override {
            if (m_send) m_reader.m_plain->commit(size);
        }
        void put(const unsigned char* data, std::size_t size) override {
            start();
            if (m_send) m_reader.m_plain->put(data, size);
        }
        void start() {
            if (m_send && !m_started) m_reader.send_file_until(m_o.body);
            m_started = true;
        }

    private:
        Reader& m_reader;
        const PdfIndirectObject& m_o;
        bool m_send;
        bool m_started = false;
        unsigned char m_discard[4096];
    };

    static bool is_object_stream(const PdfIndirectObject& o) {
        const PdfObject* type = o.value.get("Type");
        return type && type->is_name("ObjStm");
    }

    // The object-count limit: no more objects are read once it is reached.
    bool out_of_objects() {
        if (m_doc.objects.size() < m_limits.max_objects) return false;
        m_doc.objects_limited = true;
        return true;
    }

    // The clock is read every 64th call: reading it per object cost more than the object.
    bool out_of_time() {
        if (m_doc.timed_out) return true;
        if ((m_time_checks++ & 63) != 0) return false;
        if (PdfClock::now() > m_deadline ||
            (m_limits.stop && m_limits.stop->load(std::memory_order_relaxed))) {
            m_doc.timed_out = true;
        }
        return m_doc.timed_out;
    }

    // "N G obj" at p (p at the first digit); the position after "obj" in `after`.
    static bool object_header(const unsigned char* d, std::size_t n, std::size_t p,
                              std::uint64_t& number, std::uint64_t& gen, std::size_t& after) {
        if (!read_uint(d, n, p, number)) return false;
        std::size_t q = p;
        skip_space(d, n, q);
        if (q == p || !read_uint(d, n, q, gen)) return false;
        std::size_t r = q;
        skip_space(d, n, r);
        if (r == q || !keyword_at(d, n, r, "obj")) return false;
        after = r + 3;
        return true;
    }

    // The object whose value starts at p; a stream's body is found after it. Returns the
    // position where the scan goes on.
    std::size_t read_object(const unsigned char* d, std::size_t n, std::size_t p, int buffer,
                            std::uint32_t container, PdfIndirectObject& o) {
        std::size_t q = p;
        if (!m_parser.on(d, n, m_limits.max_depth).value(q, o.value, 0)) o.value = PdfObject{};
        std::size_t s = q;
        skip_space(d, n, s);
        if (o.value.is(PdfObject::Kind::dict) && keyword_at(d, n, s, "stream")) {
            s += 6;
            if (s < n && d[s] == '\r') ++s;
            if (s < n && d[s] == '\n') ++s;
            o.has_stream = true;
            o.buffer = buffer;
            std::size_t end = 0;
            // A body never runs into an object that the cross-reference data places after it:
            // a /Length too long, or a missing "endstream", would hide that object.
            const std::size_t limit = buffer < 0 ? next_placed_object(s, n) : n;
            if (!stream_end_by_length(d, limit, s, o.value, end)) {
                o.length_lied = true;
                const unsigned char* e = find_bytes(d, limit, s, "endstream");
                // With no "endstream" the object's "endobj" ends the body, else the next object.
                if (!e) e = find_bytes(d, limit, s, "endobj");
                end = e ? static_cast<std::size_t>(e - d) : limit;
                // The end of line before "endstream" belongs to it, not to the data.
                std::size_t body_end = end;
                if (e && body_end > s && d[body_end - 1] == '\n') --body_end;
                if (e && body_end > s && d[body_end - 1] == '\r') --body_end;
                o.body = d + s;
                o.body_size = body_end - s;
            } else {
                o.body = d + s;
                o.body_size = end - s;
            }
            std::size_t after = o.body_size + s;
            skip_space(d, n, after);
            if (keyword_at(d, n, after, "endstream")) after += 9;
            q = after;
        }
        (void)container;
        std::size_t t = q;
        skip_space(d, n, t);
        if (keyword_at(d, n, t, "endobj")) q = t + 6;
        return q;
    }

    bool stream_end_by_length(const unsigned char* d, std::size_t n, std::size_t start,
                              const PdfObject& dict, std::size_t& end) {
        const PdfObject* length = dict.get("Length");
        if (!length) return false;
        double value = -1;
        if (length->is(PdfObject::Kind::number)) {
            value = length->number;
        } else if (length->is(PdfObject::Kind::ref)) {
            if (!indirect_number(length->ref_number, value)) return false;
        }
        if (value < 0 || value > static_cast<double>(n - start)) return false;
        end = start + static_cast<std::size_t>(value);
        std::size_t q = end;
        skip_space(d, n, q);
        return keyword_at(d, n, q, "endstream");
    }

    // The number an indirect /Length names: from the objects read so far, or at the offset the
    // cross-reference data gives.
    bool indirect_number(std::uint32_t number, double& value) {
        // During the scan its own index; afterwards (streams inside object streams) the
        // document's.
        const auto& index = m_file_index.empty() ? m_doc.by_number : m_file_index;
        const std::uint32_t found = index.find(number);
        if (found != PdfObjectIndex::npos) {
            const PdfObject& v = m_doc.objects[found].value;
            if (!v.is(PdfObject::Kind::number)) return false;
            value = v.number;
            return true;
        }
        const XrefEntry* entry = xref_entry(number);
        if (!entry || entry->type != 1) return false;
        const std::uint64_t at = entry->field2;
        if (at >= m_doc.size) return false;
        std::uint64_t num = 0, gen = 0;
        std::size_t after = 0;
        if (!object_header(m_doc.data, m_doc.size, static_cast<std::size_t>(at), num, gen, after) ||
            num != number) {
            return false;
        }
        PdfObject v;
        if (!m_parser.on(m_doc.data, m_doc.size, 2).value(after, v, 0) ||
            !v.is(PdfObject::Kind::number)) {
            return false;
        }
        value = v.number;
        return true;
    }

    // The offsets where the cross-reference data places an object whose header is there.
    void note_placed_objects() {
        for (const XrefEntry& e : m_xref) {
            std::uint64_t num = 0, gen = 0;
            std::size_t after = 0;
            if (e.type == 1 && e.field2 < m_doc.size &&
                object_header(m_doc.data, m_doc.size, static_cast<std::size_t>(e.field2), num, gen,
                              after) &&
                num == e.number) {
                m_placed.push_back(static_cast<std::size_t>(e.field2));
            }
        }
        std::sort(m_placed.begin(), m_placed.end());
    }

    // The first such offset after `from`, or n.
    std::size_t next_placed_object(std::size_t from, std::size_t n) const {
        const auto next = std::upper_bound(m_placed.begin(), m_placed.end(), from);
        return next == m_placed.end() ? n : std::min(*next, n);
    }

    // Every "N G obj" of [d, d + n), stream bodies skipped.
    void linear_scan(const unsigned char* d, std::size_t n, int buffer, std::uint32_t container) {
        std::size_t from = 0;
        while (const unsigned char* hit = find_bytes(d, n, from, "obj")) {
            const std::size_t at = static_cast<std::size_t>(hit - d);
            from = at + 3;
            if (at == 0 || !is_space(d[at - 1]) || (from < n && is_regular(d[from]))) continue;
            // Back over "N G " to the first digit of N.
            std::size_t b = at;
            while (b > 0 && is_space(d[b - 1])) --b;
            std::size_t g = b;
            while (g > 0 && is_digit(d[g - 1]) && b - g < 10) --g;
            if (g == b) continue;
            std::size_t e = g;
            while (e > 0 && is_space(d[e - 1])) --e;
            if (e == g) continue;
            std::size_t s = e;
            while (s > 0 && is_digit(d[s - 1]) && e - s < 10) --s;
            if (s == e || (s > 0 && is_regular(d[s - 1]))) continue;
            std::uint64_t number = 0, gen = 0;
            std::size_t after = 0;
            if (!object_header(d, n, s, number, gen, after) || number > 0xFFFFFFFFu) continue;
            if (out_of_objects() || out_of_time()) {
                leave_unread(d + s, n - s);
                return;
            }
            PdfIndirectObject o;
            o.number = static_cast<std::uint32_t>(number);
            o.generation = static_cast<std::uint32_t>(gen);
            o.offset = s;
            o.container = container;
            o.buffer = buffer;
            from = std::max(from, read_object(d, n, after, buffer, container, o));
            if (m_parser.exhausted()) {
                cut_short(d + s, n - s);
                return;
            }
            if (buffer < 0)
                m_file_index.set(o.number, static_cast<std::uint32_t>(m_doc.objects.size()));
            m_doc.objects.push_back(std::move(o));
        }
    }

    void read_xref_chain() {
        const unsigned char* d = m_doc.data;
        const std::size_t n = m_doc.size;
        const std::size_t tail = n > 65536 ? n - 65536 : 0;
        const unsigned char* last = nullptr;
        for (const unsigned char* hit = find_bytes(d, n, tail, "startxref"); hit;
             hit = find_bytes(d, n, static_cast<std::size_t>(hit - d) + 9, "startxref")) {
            last = hit;
        }
        if (!last) return;
        std::size_t p = static_cast<std::size_t>(last - d) + 9;
        skip_space(d, n, p);
        std::uint64_t offset = 0;
        if (!read_uint(d, n, p, offset)) return;
        std::vector<std::uint64_t> pending = {offset};
        std::set<std::uint64_t> seen;
        while (!pending.empty() && seen.size() < 64) {
            const std::uint64_t at = pending.back();
            pending.pop_back();
            if (!seen.insert(at).second) continue;
            if (at >= n) {
                m_doc.xref_broken = true;
                continue;
            }
            PdfObject trailer;
            if (!read_xref_section(static_cast<std::size_t>(at), trailer)) {
                m_doc.xref_broken = true;
                continue;
            }
            m_doc.has_xref = true;
            if (trailer.get("Encrypt")) m_doc.encrypted = true;
            // Pushed last, popped first: a section's /XRefStm (its own update, in a hybrid
            // file) is read before the older sections behind its /Prev.
            for (const char* key : {"Prev", "XRefStm"}) {
                const PdfObject* next = trailer.get(key);
                if (next && next->is(PdfObject::Kind::number) && next->number >= 0) {
                    pending.push_back(static_cast<std::uint64_t>(next->number));
                }
            }
            m_doc.trailers.push_back(std::move(trailer));
        }
    }

    void add_entry(std::uint64_t number, const XrefEntry& e) {
        if (number > 0xFFFFFFFFu || m_xref.size() >= m_limits.max_objects) return;
        // Sections are read newest first: an entry already known stays.
        const auto key = static_cast<std::uint32_t>(number);
        if (m_xref_index.contains(key)) return;
        m_xref_index.set(key, static_cast<std::uint32_t>(m_xref.size()));
        m_xref.push_back(XrefEntry{e.type, e.field2, e.field3, key});
    }

    const XrefEntry* xref_entry(std::uint32_t number) const {
        const std::uint32_t at = m_xref_index.find(number);
        return at == PdfObjectIndex::npos ? nullptr : &m_xref[at];
    }

    bool read_xref_section(std::size_t p, PdfObject& trailer) {
        const unsigned char* d = m_doc.data;
        const std::size_t n = m_doc.size;
        skip_space(d, n, p);
        if (keyword_at(d, n, p, "xref")) {
            p += 4;
            while (true) {
                skip_space(d, n, p);
                std::uint64_t first = 0, count = 0;
                std::size_t q = p;
                if (!read_uint(d, n, q, first)) break;
                skip_space(d, n, q);
                if (!read_uint(d, n, q, count)) break;
                p = q;
                for (std::uint64_t k = 0; k < count; ++k) {
                    skip_space(d, n, p);
                    std::uint64_t off = 0, gen = 0;
                    if (!read_uint(d, n, p, off)) return false;
                    skip_space(d, n, p);
                    if (!read_uint(d, n, p, gen)) return false;
                    skip_space(d, n, p);
                    if (p >= n || (d[p] != 'n' && d[p] != 'f')) return false;
                    if (d[p] == 'n') add_entry(first + k, XrefEntry{1, off, gen});
                    ++p;
                }
            }
            skip_space(d, n, p);
            if (!keyword_at(d, n, p, "trailer")) return false;
            p += 7;
            return m_parser.on(d, n, m_limits.max_depth).value(p, trailer, 0) &&
                   trailer.is(PdfObject::Kind::dict);
        }
        // A cross-reference stream.
        std::uint64_t number = 0, gen = 0;
        std::size_t after = 0;
        if (!object_header(d, n, p, number, gen, after)) return false;
        PdfIndirectObject o;
        read_object(d, n, after, -1, 0, o);
        if (!o.has_stream || !o.value.get("Type") || !o.value.get("Type")->is_name("XRef")) {
            return false;
        }
        trailer = o.value;
        PdfBytes bytes;
        PdfDecodeLimits limits;
        limits.max_output = m_limits.max_stream_output;
        limits.deadline = m_deadline;
        // Filters of a cross-reference stream are direct objects.
        PdfDocument none;
        if (decode_pdf_filters(pdf_filter_chain(none, o.value), o.body, o.body_size, bytes,
                               limits) != PdfDecodeStatus::ok) {
            return false;
        }
        const PdfObject* w = o.value.get("W");
        if (!w || !w->is(PdfObject::Kind::array) || w->items.size() < 3) return false;
        int widths[3];
        std::size_t row = 0;
        for (int k = 0; k < 3; ++k) {
            const double v = w->items[k].number;
            if (!w->items[k].is(PdfObject::Kind::number) || v < 0 || v > 8) return false;
            widths[k] = static_cast<int>(v);
            row += static_cast<std::size_t>(widths[k]);
        }
        if (row == 0) return false;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
        const PdfObject* index = o.value.get("Index");
        if (index && index->is(PdfObject::Kind::array)) {
            for (std::size_t k = 0; k + 1 < index->items.size(); k += 2) {
                ranges.emplace_back(xref_count(index->items[k].number),
                                    xref_count(index->items[k + 1].number));
            }
        } else {
            const PdfObject* size = o.value.get("Size");
            ranges.emplace_back(0, size ? xref_count(size->number) : bytes.size() / row);
        }
        std::size_t at = 0;
        for (const auto& [first, count] : ranges) {
            for (std::uint64_t k = 0; k < count && at + row <= bytes.size(); ++k) {
                std::uint64_t field[3] = {1, 0, 0};
                for (int f = 0; f < 3; ++f) {
                    if (widths[f] == 0) continue;
                    std::uint64_t v = 0;
                    for (int b = 0; b < widths[f]; ++b) v = (v << 8) | bytes[at++];
                    field[f] = v;
                }
                if (field[0] == 1 || field[0] == 2) {
                    add_entry(first + k, XrefEntry{static_cast<int>(field[0]), field[1], field[2]});
                }
            }
        }
        return true;
    }

    void check_xref() {
        if (!m_doc.has_xref) {
            m_doc.xref_broken = true;
            return;
        }
        for (const XrefEntry& e : m_xref) {
            const std::uint32_t number = e.number;
            if (e.type != 1) continue;
            std::uint64_t num = 0, gen = 0;
            std::size_t after = 0;
            if (e.field2 >= m_doc.size ||
                !object_header(m_doc.data, m_doc.size, static_cast<std::size_t>(e.field2), num, gen,
                               after) ||
                num != number) {
                m_doc.xref_broken = true;
                return;
            }
        }
    }

    void index_file_objects() {
        // The scan noted the later definition of each number already.
        m_doc.by_number = std::move(m_file_index);
        m_file_index.clear();
    }

    static void set_state(PdfIndirectObject& o, PdfDecodeStatus status) {
        switch (status) {
        case PdfDecodeStatus::ok: o.state = PdfStreamState::decoded; break;
        case PdfDecodeStatus::bomb: o.state = PdfStreamState::bomb; break;
        case PdfDecodeStatus::failed: o.state = PdfStreamState::failed; break;
        case PdfDecodeStatus::unsupported: o.state = PdfStreamState::unsupported; break;
        case PdfDecodeStatus::timeout: o.state = PdfStreamState::timeout; break;
        }
    }

    // A stream of the file that is no object stream, decoded straight into the plain
    // document and not kept.
    void decode_to_plain(PdfIndirectObject& o, const std::vector<PdfFilterStep>& chain,
                         const PdfDecodeLimits& limits) {
        // Bodies lie in file order; one that begins inside the last one sent is left out of
        // the plain document, as pdf_plain_twin leaves it.
        const bool send = o.body >= m_doc.data + m_emitted;
        StreamToPlain sink(*this, o, send);
        std::size_t produced = 0;
        bool sent = false;
        const PdfDecodeStatus status =
            decode_pdf_filters_to(chain, o.body, o.body_size, sink, limits, produced, sent);
        set_state(o, status);
        if (status == PdfDecodeStatus::timeout) m_doc.timed_out = true;
        if (status == PdfDecodeStatus::bomb) ++m_doc.streams_bombed;
        if (status == PdfDecodeStatus::ok || status == PdfDecodeStatus::bomb) {
            m_total += produced;
            sink.start();  // an empty body still ends the file's bytes before it
            if (send) m_emitted = static_cast<std::size_t>(o.body + o.body_size - m_doc.data);
        } else {
            ++m_doc.streams_failed;
            // Part of a body that is then counted raw went out already.
            if (sent && send) m_plain_broken = true;
        }
    }

    void decode_one(PdfIndirectObject& o) {
        if (!o.has_stream) return;
        const std::vector<PdfFilterStep> chain = pdf_filter_chain(m_doc, o.value);
        if (chain.empty()) return;
        if (out_of_time()) {
            o.state = PdfStreamState::timeout;
            ++m_doc.streams_failed;
            return;
        }
        PdfDecodeLimits limits;
        const std::size_t room = m_limits.max_total_output - m_total;
        if (room == 0) {
            // The file's decoded bytes are used up: this stream is counted as it stands rather
            // than as the nothing a decoder bounded at zero bytes would give.
            o.state = PdfStreamState::failed;
            ++m_doc.streams_failed;
            return;
        }
        limits.max_output = std::min(m_limits.max_stream_output, room);
        limits.deadline = m_deadline;
        const bool object_stream = is_object_stream(o);
        if (m_plain && o.buffer < 0 && !object_stream) {
            decode_to_plain(o, chain, limits);
            return;
        }
        auto bytes = std::make_unique<PdfBytes>();
        const PdfDecodeStatus status =
            decode_pdf_filters(chain, o.body, o.body_size, *bytes, limits);
        if (m_plain && (status == PdfDecodeStatus::ok || status == PdfDecodeStatus::bomb)) {
            // An object stream of the file: kept for its objects, and sent.
            if (o.buffer >= 0) {
                m_plain_broken = true;
            } else if (o.body >= m_doc.data + m_emitted) {
                send_file_until(o.body);
                m_plain->put(bytes->data(), bytes->size());
                m_emitted = static_cast<std::size_t>(o.body + o.body_size - m_doc.data);
            }
        }
        switch (status) {
        case PdfDecodeStatus::ok: o.state = PdfStreamState::decoded; break;
        case PdfDecodeStatus::bomb: o.state = PdfStreamState::bomb; break;
        case PdfDecodeStatus::failed: o.state = PdfStreamState::failed; break;
        case PdfDecodeStatus::unsupported: o.state = PdfStreamState::unsupported; break;
        case PdfDecodeStatus::timeout: o.state = PdfStreamState::timeout; break;
        }
        if (status == PdfDecodeStatus::timeout) m_doc.timed_out = true;
        if (status == PdfDecodeStatus::bomb) ++m_doc.streams_bombed;
        if (status == PdfDecodeStatus::ok || status == PdfDecodeStatus::bomb) {
            m_total += bytes->size();
            o.decoded = static_cast<int>(m_doc.buffers.size());
            m_doc.buffers.push_back(std::move(bytes));
        } else {
            ++m_doc.streams_failed;
        }
    }

    // Decodes every stream; the objects of object streams join the list (and are decoded in
    // their turn, for streams hidden inside object streams).
    void decode_and_expand() {
        std::vector<int> depth(m_doc.objects.size(), 0);
        for (std::size_t i = 0; i < m_doc.objects.size(); ++i) {
            decode_one(m_doc.objects[i]);
            if (m_plain_broken) return;
            const PdfIndirectObject& o = m_doc.objects[i];
            if (o.decoded < 0 || !is_object_stream(o)) continue;
            const int level = i < depth.size() ? depth[i] : 0;
            if (level >= m_limits.max_object_stream_depth) continue;
            const std::size_t before = m_doc.objects.size();
            expand_object_stream(i);
            depth.resize(m_doc.objects.size(), level + 1);
            // A stream inside an object stream belongs in the plain document inside the object
            // stream's bytes, which have been sent already.
            if (m_plain) {
                for (std::size_t k = before; k < m_doc.objects.size(); ++k) {
                    if (m_doc.objects[k].has_stream) m_plain_broken = true;
                }
                if (m_plain_broken) return;
            }
        }
    }

    // The parsed values' budget ran out while reading the object at `rest`.
    void cut_short(const unsigned char* rest, std::size_t size) {
        m_doc.objects_cut = true;
        leave_unread(rest, size);
    }

    // The objects from `rest` on in these bytes are not read (out of time, of objects or of the
    // values' budget), so the streams among them (one for each "endstream", and at least one)
    // count as failed ones, raw: the row says its decoded counts are partial.
    void leave_unread(const unsigned char* rest, std::size_t size) {
        std::size_t unread = 0;
        for (std::size_t p = 0; const unsigned char* e = find_bytes(rest, size, p, "endstream");
             p = static_cast<std::size_t>(e - rest) + 9) {
            ++unread;
        }
        m_doc.streams_failed += std::max<std::size_t>(unread, 1);
    }

    void expand_object_stream(std::size_t index) {
        const PdfIndirectObject& stream = m_doc.objects[index];
        if (m_parser.exhausted()) {
            // Its decoded bytes are counted, the objects in them not read.
            const PdfBytes& all = *m_doc.buffers[static_cast<std::size_t>(stream.decoded)];
            cut_short(all.data(), all.size());
            return;
        }
        const int buffer = stream.decoded;
        const std::uint32_t container = stream.number;
        const PdfBytes& bytes = *m_doc.buffers[static_cast<std::size_t>(buffer)];
        const PdfObject* count = stream.value.get("N");
        const PdfObject* first = stream.value.get("First");
        if (!count || !first || count->number < 0 || first->number < 0) return;
        const unsigned char* d = bytes.data();
        const std::size_t n = bytes.size();
        const std::size_t base = static_cast<std::size_t>(std::min<double>(first->number, n));
        std::vector<std::pair<std::uint64_t, std::uint64_t>> heads;
        std::size_t p = 0;
        for (double k = 0; k < count->number && heads.size() < m_limits.max_objects; ++k) {
            std::uint64_t number = 0, offset = 0;
            skip_space(d, n, p);
            if (!read_uint(d, n, p, number)) break;
            skip_space(d, n, p);
            if (!read_uint(d, n, p, offset)) break;
            heads.emplace_back(number, offset);
        }
        // Each object is read within its own bytes, up to where the next one begins: heads
        // that all point into one large object would otherwise parse it once each (a 5 KB
        // file whose 100,000 heads name one array of 2 million numbers took 10 GB). Of heads
        // with the same offset only the first is read.
        std::vector<std::uint64_t> starts;
        starts.reserve(heads.size());
        for (const auto& head : heads) starts.push_back(head.second);
        std::sort(starts.begin(), starts.end());
        std::vector<bool> taken(starts.size(), false);
        for (const auto& [number, offset] : heads) {
            if (number > 0xFFFFFFFFu || offset >= n - base) continue;
            const auto at = static_cast<std::size_t>(
                std::lower_bound(starts.begin(), starts.end(), offset) - starts.begin());
            if (taken[at]) continue;
            taken[at] = true;
            const auto next = std::upper_bound(starts.begin() + static_cast<std::ptrdiff_t>(at),
                                               starts.end(), offset);
            const std::size_t end = next == starts.end() || *next >= n - base
                                        ? n
                                        : base + static_cast<std::size_t>(*next);
            if (out_of_objects() || out_of_time()) {
                const std::size_t at = base + static_cast<std::size_t>(offset);
                leave_unread(d + at, n - at);
                return;
            }
            PdfIndirectObject o;
            o.number = static_cast<std::uint32_t>(number);
            o.offset = static_cast<std::size_t>(base + offset);
            o.container = container;
            o.buffer = buffer;
            read_object(d, end, o.offset, buffer, container, o);
            if (m_parser.exhausted()) {
                cut_short(d + o.offset, n - o.offset);
                return;
            }
            add_contained(std::move(o));
        }
    }

    // An object from an object stream counts unless the file defines the number itself and
    // the cross-reference data does not place it in this object stream.
    void add_contained(PdfIndirectObject&& o) {
        const auto at = static_cast<std::uint32_t>(m_doc.objects.size());
        const XrefEntry* entry = xref_entry(o.number);
        const bool placed_here = entry && entry->type == 2 && entry->field2 == o.container;
        if (!m_doc.by_number.contains(o.number) || placed_here) m_doc.by_number.set(o.number, at);
        m_doc.objects.push_back(std::move(o));
    }

    PdfDocument& m_doc;
    const PdfReadLimits& m_limits;
    PdfClock::time_point m_deadline;
    Parser m_parser{nullptr, 0, 0};
    // The cross-reference entries and, by object number, the position of each among them.
    std::vector<XrefEntry> m_xref;
    PdfObjectIndex m_xref_index;
    PdfObjectIndex m_file_index;
    std::vector<std::size_t> m_placed;  // sorted file offsets of objects the xref data places
    PdfByteSink* m_plain = nullptr;
    std::size_t m_emitted = 0;  // the file's bytes before this offset have been sent
    bool m_plain_started = false;
    bool m_plain_broken = false;
    std::size_t m_total = 0;
    std::uint32_t m_time_checks = 0;
};

int int_param(const PdfDocument& doc, const PdfObject* parms, const char* key, int fallback) {
    if (!parms) return fallback;
    const PdfObject* v = parms->get(key);
    if (v) v = doc.resolve(*v);
    if (!v || !v->is(PdfObject::Kind::number)) return fallback;
    const double x = v->number;
    if (x < -1e9 || x > 1e9) return fallback;
    return static_cast<int>(x);
}

}  // namespace

const PdfObject* PdfObject::get(std::string_view key) const {
    if (kind != Kind::dict) return nullptr;
    for (std::size_t i = keys.size(); i-- > 0;) {
        if (keys[i] == key) return &items[i];
    }
    return nullptr;
}

const PdfIndirectObject* PdfDocument::find(std::uint32_t number) const {
    const std::uint32_t at = by_number.find(number);
    return at == PdfObjectIndex::npos ? nullptr : &objects[at];
}

namespace {

std::size_t index_slot(std::uint32_t number, std::size_t mask) {
    return (static_cast<std::size_t>(number) * 0x9E3779B97F4A7C15ull >> 32) & mask;
}

}  // namespace

std::uint32_t PdfObjectIndex::find(std::uint32_t number) const {
    if (m_slots.empty()) return npos;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = index_slot(number, mask);; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.position == npos) return npos;
        if (s.number == number) return s.position;
    }
}

void PdfObjectIndex::set(std::uint32_t number, std::uint32_t position) {
    // At most seven eighths full, so that every search ends at an empty slot soon.
    if ((m_used + 1) * 8 > m_slots.size() * 7) grow();
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = index_slot(number, mask);; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.position == npos) {
            s = Slot{number, position};
            ++m_used;
            return;
        }
        if (s.number == number) {
            s.position = position;
            return;
        }
    }
}

void PdfObjectIndex::grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{0, npos});
    m_used = 0;
    for (const Slot& s : old) {
        if (s.position != npos) set(s.number, s.position);
    }
}

void PdfObjectIndex::clear() {
    m_slots.clear();
    m_used = 0;
}

const PdfObject* PdfDocument::resolve(const PdfObject& object) const {
    const PdfObject* o = &object;
    for (int step = 0; step < 8 && o->is(PdfObject::Kind::ref); ++step) {
        const PdfIndirectObject* target = find(o->ref_number);
        if (!target) return nullptr;
        o = &target->value;
    }
    return o->is(PdfObject::Kind::ref) ? nullptr : o;
}

const unsigned char* PdfDocument::stream_bytes(const PdfIndirectObject& object,
                                               std::size_t& out_size) const {
    if (object.decoded >= 0) {
        const PdfBytes& b = *buffers[static_cast<std::size_t>(object.decoded)];
        out_size = b.size();
        return b.data();
    }
    out_size = object.body_size;
    return object.body;
}

std::vector<PdfFilterStep> pdf_filter_chain(const PdfDocument& doc, const PdfObject& dict) {
    std::vector<PdfFilterStep> chain;
    const PdfObject* filter = dict.get("Filter");
    if (!filter) filter = dict.get("F");  // inline images' abbreviation
    if (!filter) return chain;
    filter = doc.resolve(*filter);
    if (!filter) return chain;
    const PdfObject* parms = dict.get("DecodeParms");
    if (!parms) parms = dict.get("DP");
    if (parms) parms = doc.resolve(*parms);
    std::vector<const PdfObject*> names, params;
    if (filter->is(PdfObject::Kind::name)) {
        names.push_back(filter);
        params.push_back(parms);
    } else if (filter->is(PdfObject::Kind::array)) {
        for (std::size_t k = 0; k < filter->items.size() && k < 16; ++k) {
            const PdfObject* f = doc.resolve(filter->items[k]);
            if (!f || !f->is(PdfObject::Kind::name)) continue;
            names.push_back(f);
            const PdfObject* p = nullptr;
            if (parms && parms->is(PdfObject::Kind::array) && k < parms->items.size()) {
                p = doc.resolve(parms->items[k]);
            } else if (parms && parms->is(PdfObject::Kind::dict) && filter->items.size() == 1) {
                p = parms;
            }
            params.push_back(p);
        }
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
        PdfFilterStep step;
        step.name = names[k]->text;
        const PdfObject* p =
            params[k] && params[k]->is(PdfObject::Kind::dict) ? params[k] : nullptr;
        step.params.predictor = int_param(doc, p, "Predictor", 1);
        step.params.colors = int_param(doc, p, "Colors", 1);
        step.params.bits_per_component = int_param(doc, p, "BitsPerComponent", 8);
        step.params.columns = int_param(doc, p, "Columns", 1);
        step.params.early_change = int_param(doc, p, "EarlyChange", 1);
        chain.push_back(std::move(step));
    }
    return chain;
}

bool parse_pdf_object(const unsigned char* data, std::size_t size, std::size_t& pos, PdfObject& out,
                      int max_depth) {
    Parser parser(data, size, max_depth);
    return parser.value(pos, out, 0);
}

bool read_pdf_document_plain(const unsigned char* data, std::size_t size,
                             const PdfReadLimits& limits, PdfByteSink& plain, PdfDocument& doc) {
    doc = PdfDocument{};
    doc.data = data;
    doc.size = size;
    Reader reader(doc, limits, &plain);
    reader.run();
    return reader.plain_sent_whole();
}

PdfDocument read_pdf_document(const unsigned char* data, std::size_t size,
                              const PdfReadLimits& limits) {
    PdfDocument doc;
    doc.data = data;
    doc.size = size;
    Reader reader(doc, limits);
    reader.run();
    return doc;
}

}  // namespace korvane
