/*
 * Finds the scripts in a parsed PDF and what triggers each one, in two passes over its objects.
 * The first pass follows OpenAction, AA and the JavaScript name tree and notes each reference
 * under the action it reaches: by object number for an indirect action, by address for an inline
 * dictionary. The second pass turns dictionaries with a JS entry into scripts and attaches the
 * noted references. The first must be complete before the second starts, and the document must
 * stay in place throughout because addresses into it serve as keys.
 */
#include "pdfscan/pdf_scripts.h"

#include <map>
#include <set>

namespace korvane {
namespace {

// Bounds each recursive walk on its own: depths 0 to 32 are handled, 33 is not. A names_tree or
// mark call begun inside another walk starts again at 0, so the stack can hold the sum of their
// depths.
constexpr int kMaxDepth = 32;
// References kept per script: a hostile file can point a hundred thousand actions at one
// script, and comparing each new one with all before would take quadratic time.
constexpr std::size_t kMaxReferences = 64;

// Expects a code point up to 0x10FFFF that is not a surrogate, which pdf_text_to_utf8 ensures.
// U+20AC, for example, takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class ScriptFinder {
public:
    explicit ScriptFinder(const PdfDocument& doc) : m_doc(doc) {}

    std::vector<PdfScript> run() {
        for (const PdfIndirectObject& o : m_doc.objects) find_references(o.number, o.value, 0);
        // Trailers have no object number, so 0 is passed as their holder.
        for (const PdfObject& trailer : m_doc.trailers) find_references(0, trailer, 0);
        for (const PdfIndirectObject& o : m_doc.objects) {
            const References* refs = nullptr;
            auto found = m_referrers.find(o.number);
            if (found != m_referrers.end()) refs = &found->second;
            // The references noted by number belong to the object's outermost value only;
            // dictionaries nested in it are looked up by address.
            find_scripts(o, o.value, refs, 0);
        }
        // Moves the list out, so a finder is good for one run.
        return std::move(m_scripts);
    }

private:
    struct References {
        std::vector<PdfScriptReference> list;
        std::size_t left_out = 0;  // beyond kMaxReferences: counted, not kept
    };

    // False when `r` was known already (or the list is full).
    static bool add_unique(References& refs, const PdfScriptReference& r) {
        for (const PdfScriptReference& known : refs.list) {
            if (known == r) return false;
        }
        // A reference that was not kept is counted again each time it comes back, so left_out
        // counts refused calls, not distinct references.
        if (refs.list.size() >= kMaxReferences) {
            ++refs.left_out;
            return false;
        }
        refs.list.push_back(r);
        return true;
    }

    // An action reached from `ref`: a reference is noted for its target, and the actions of its
    // /Next entry are reached the same way. An inline dictionary is noted by its address.
    void mark(const PdfObject& value, const PdfScriptReference& ref, int depth) {
        if (depth > kMaxDepth) return;
        const PdfObject* action = &value;
        if (value.is(PdfObject::Kind::ref)) {
            // Known already: a loop, or a shared action.
            if (!add_unique(m_referrers[value.ref_number], ref)) return;
            // The reference was noted before this step, which is what ends a loop: if action 5 has
            // /Next 5 0 R, the second visit finds the reference known and returns.
            action = m_doc.resolve(value);
            if (!action) return;
        } else if (value.is(PdfObject::Kind::dict)) {
            // The result can be ignored: inline values cannot contain themselves, so a loop has to
            // pass through a reference, where it is stopped.
            add_unique(m_inline[&value], ref);
        }
        if (action->is(PdfObject::Kind::array)) {
            // Each element is noted separately with the same reference, since an array itself
            // holds no script.
            for (const PdfObject& item : action->items) mark(item, ref, depth + 1);
            return;
        }
        if (const PdfObject* next = action->get("Next")) mark(*next, ref, depth + 1);
    }

    // Walks a name tree from node_value down through Kids and marks the action of each name.
    // `seen` holds the nodes visited in this tree, so a Kids loop ends and a shared node is read
    // once.
    void names_tree(const PdfObject& node_value, std::uint32_t holder, int depth,
                    std::set<const PdfObject*>& seen) {
        const PdfObject* node = m_doc.resolve(node_value);
        if (!node || depth > kMaxDepth || !seen.insert(node).second) return;
        // The reference is the entry of the node that holds it.
        if (node_value.is(PdfObject::Kind::ref)) holder = node_value.ref_number;
        if (const PdfObject* names = node->get("Names")) {
            const PdfObject* list = m_doc.resolve(*names);
            if (list && list->is(PdfObject::Kind::array)) {
                // The list alternates key and action. With five items the pairs start at 0 and 2,
                // and the unpaired item 4 is skipped.
                for (std::size_t k = 0; k + 1 < list->items.size(); k += 2) {
                    const PdfObject* key = m_doc.resolve(list->items[k]);
                    PdfScriptReference ref{"Names", holder,
                                           key && key->is(PdfObject::Kind::string)
                                               ? pdf_text_to_utf8(key->text)
                                               : std::string()};
                    // Passed unresolved, so that mark can note an indirect action under its object
                    // number.
                    mark(list->items[k + 1], ref, 0);
                }
            }
        }
        if (const PdfObject* kids = node->get("Kids")) {
            const PdfObject* list = m_doc.resolve(*kids);
            if (list && list->is(PdfObject::Kind::array)) {
                // An inline kid keeps this holder, an indirect one replaces it with its own
                // number.
                for (const PdfObject& kid : list->items) names_tree(kid, holder, depth + 1, seen);
            }
        }
    }

    void find_references(std::uint32_t holder, const PdfObject& value, int depth) {
        if (depth > kMaxDepth) return;
        if (value.is(PdfObject::Kind::array)) {
            for (const PdfObject& item : value.items) find_references(holder, item, depth + 1);
            return;
        }
        // References are not followed here: run visits each object itself, and following them
        // would report the wrong holder.
        if (!value.is(PdfObject::Kind::dict)) return;
        for (std::size_t i = 0; i < value.keys.size(); ++i) {
            const std::string& key = value.keys[i];
            const PdfObject& item = value.items[i];
            if (key == "OpenAction") {
                mark(item, PdfScriptReference{"OpenAction", holder, ""}, 0);
            } else if (key == "AA") {
                // The events dictionary may be an object of its own, but the holder stays the
                // object with the AA entry.
                const PdfObject* events = m_doc.resolve(item);
                if (events && events->is(PdfObject::Kind::dict)) {
                    for (std::size_t e = 0; e < events->keys.size(); ++e) {
                        mark(events->items[e], PdfScriptReference{"AA", holder, events->keys[e]},
                             0);
                    }
                }
            } else if (key == "Names") {
                const PdfObject* names = m_doc.resolve(item);
                const PdfObject* js = names ? names->get("JavaScript") : nullptr;
                if (js) {
                    std::set<const PdfObject*> seen;
                    names_tree(*js, holder, 0, seen);
                }
            }
            // Entries handled above are walked as well, since an action or event dictionary can
            // contain further triggers.
            find_references(holder, item, depth + 1);
        }
    }

    void find_scripts(const PdfIndirectObject& o, const PdfObject& value, const References* refs,
                      int depth) {
        if (depth > kMaxDepth) return;
        if (value.is(PdfObject::Kind::array)) {
            for (const PdfObject& item : value.items) find_scripts(o, item, nullptr, depth + 1);
            return;
        }
        if (!value.is(PdfObject::Kind::dict)) return;
        // An inline dictionary gets the references noted for its address; without any it keeps
        // what the caller passed, which is null for nested values.
        auto inline_refs = m_inline.find(&value);
        if (inline_refs != m_inline.end()) refs = &inline_refs->second;
        // Does not depend on refs, so a script that nothing references is collected too.
        if (const PdfObject* js = value.get("JS")) add_script(o, *js, refs);
        for (const PdfObject& item : value.items) {
            // A referenced object is visited from run under its own number; descending here would
            // list its script twice.
            if (!item.is(PdfObject::Kind::ref)) find_scripts(o, item, nullptr, depth + 1);
        }
    }

    void add_script(const PdfIndirectObject& o, const PdfObject& js, const References* refs) {
        PdfScript script;
        script.object = o.number;
        script.container = o.container;
        if (refs) {
            script.referenced_by = refs->list;
            script.references_left_out = refs->left_out;
        }
        if (js.is(PdfObject::Kind::string)) {
            script.text = pdf_text_to_utf8(js.text);
        } else if (js.is(PdfObject::Kind::ref)) {
            // Set for every indirect script, string or stream. If the target is missing or is
            // neither of these, the script is still listed, with empty text.
            script.stream_object = js.ref_number;
            // The object is needed rather than its value, because the stream and its decoding
            // state belong to it.
            const PdfIndirectObject* target = m_doc.find(js.ref_number);
            if (target && target->has_stream) {
                script.from_stream = true;
                std::size_t size = 0;
                const unsigned char* bytes = m_doc.stream_bytes(*target, size);
                script.text =
                    pdf_text_to_utf8(std::string(reinterpret_cast<const char*>(bytes), size));
                script.decode_failed = target->state == PdfStreamState::failed ||
                                       target->state == PdfStreamState::unsupported ||
                                       target->state == PdfStreamState::timeout;
            } else if (target && target->value.is(PdfObject::Kind::string)) {
                script.text = pdf_text_to_utf8(target->value.text);
            }
        } else {
            return;  // /JS with no script: nothing to show
        }
        m_scripts.push_back(std::move(script));
    }

    // Held by reference: the document must outlive the finder.
    const PdfDocument& m_doc;
    std::map<std::uint32_t, References> m_referrers;
    std::map<const PdfObject*, References> m_inline;
    std::vector<PdfScript> m_scripts;
};

}  // namespace

// Chooses the encoding by the leading mark: EF BB BF is stripped, FE FF and FF FE select big- and
// little-endian UTF-16. Text without a mark is returned byte for byte, so the result is not
// guaranteed to be valid UTF-8.
std::string pdf_text_to_utf8(const std::string& s) {
    // Without the cast a byte such as 0xFE would be negative where char is signed, and both the
    // comparisons and the shifts would go wrong.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return s.substr(3);
    if (s.size() < 2) return s;
    const bool big = byte(0) == 0xFE && byte(1) == 0xFF;
    const bool little = byte(0) == 0xFF && byte(1) == 0xFE;
    if (!big && !little) return s;
    std::string out;
    // Starts after the two-byte mark; an odd last byte is dropped.
    for (std::size_t i = 2; i + 1 < s.size(); i += 2) {
        std::uint32_t u = big ? (byte(i) << 8 | byte(i + 1)) : (byte(i + 1) << 8 | byte(i));
        // A high surrogate needs a complete second unit after it. D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = 0x1F600. If the next unit is no low surrogate, i stays put and that
        // unit is decoded by itself.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < s.size()) {
            const std::uint32_t low =
                big ? (byte(i + 2) << 8 | byte(i + 3)) : (byte(i + 3) << 8 | byte(i + 2));
            if (low >= 0xDC00 && low < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // Only unpaired surrogates are still in this range, as a joined pair is at least 0x10000.
        if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
        append_utf8(out, u);
    }
    return out;
}

std::vector<PdfScript> find_pdf_scripts(const PdfDocument& doc) {
    return ScriptFinder(doc).run();
}

}  // namespace korvane
