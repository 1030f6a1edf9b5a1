/*
 * Turns one triage item of a PE image into label/value/detail rows for display. triage_item_named
 * maps a tree text to an item, and describe_triage passes that item to one builder in the unnamed
 * namespace, which calls the reader for its part of the image and formats the result. When a
 * reader reports the part as absent, the builder returns a single row saying so. The builders keep
 * no state between calls, so Resources, VersionInfo and Manifest each read the resources again. A
 * new item needs an enumerator, an entry in kTriageItems and a case in describe_triage.
 */
#include "pe/pe_triage.h"

#include <cstdio>

#include "disasm/instruction.h"
#include "disasm/listing.h"

#include "pe/pe_anomalies.h"
#include "pe/pe_bound_imports.h"
#include "pe/pe_certificates.h"
#include "pe/pe_checksum.h"
#include "pe/pe_debug.h"
#include "pe/pe_delay_imports.h"
#include "pe/pe_format.h"
#include "pe/pe_hashes.h"
#include "pe/pe_load_config.h"
#include "pe/pe_relocations.h"
#include "pe/pe_resources.h"
#include "pe/pe_rich.h"
#include "pe/pe_tls.h"

namespace korvane {
namespace {

// Lower-case digits without padding: 4096 gives "0x1000". The longest result, "0x" with sixteen
// digits and the terminator, takes 19 of the 24 bytes.
std::string Hex(std::uint64_t v) {
    char s[24];
    std::snprintf(s, sizeof s, "0x%llx", static_cast<unsigned long long>(v));
    return s;
}

std::string Fixed(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%.6f", v);
    return s;
}

// The dash keeps an absent value apart from a stored zero, which shows as "0x0".
std::string Opt(const std::optional<std::uint64_t>& v) {
    return v ? Hex(*v) : "-";
}
std::string Opt(const std::optional<std::uint32_t>& v) {
    return v ? Hex(*v) : "-";
}

// A key without an id is shown by its name. An id is looked up in the type names only when type is
// set, because the same number means something else as a name or language; without a match it is
// printed in decimal, so language 1033 gives "1033".
std::string KeyText(const PeResourceKey& k, bool type) {
    if (!k.id) return k.name;
    if (type)
        if (const char* n = resource_type_name(*k.id)) return n;
    return std::to_string(*k.id);
}

// The name field opens the section header and has no terminator when all eight bytes are used,
// hence the explicit limit. The pointer is formed without a bounds check, so i must be below
// SectionsInFile(), as it is in the loop of Hashes.
std::string SectionName(const PeImage& image, int i) {
    const auto* raw = reinterpret_cast<const char*>(image.data() + image.SectionHeader(i));
    std::size_t n = 0;
    while (n < 8 && raw[n]) ++n;
    return std::string(raw, n);
}

PeRows Hashes(const PeImage& image) {
    const PeFileHashes h = pe_file_hashes({image.data(), image.size()});
    PeRows rows = {{"MD5", h.md5}, {"SHA-1", h.sha1}, {"SHA-256", h.sha256}};
    const std::string imphash = pe_imphash(image);
    // An empty import hash becomes a dash, so the row is present for every image.
    rows.push_back({"imphash", imphash.empty() ? "-" : imphash});
    for (int i = 0; i < image.SectionsInFile(); ++i) {
        const PeSectionRaw s = pe_section_raw(image, i);
        rows.push_back({SectionName(image, i), "entropy " + Fixed(s.entropy),
                        "md5 " + s.md5 + ", " + Hex(s.offset) + " + " + Hex(s.size)});
    }
    return rows;
}

PeRows Overlay(const PeImage& image) {
    const auto o = pe_overlay(image);
    if (!o) return {{"no overlay", ""}};
    return {{"offset", Hex(o->offset)}, {"size", Hex(o->size)}, {"entropy", Fixed(o->entropy)}};
}

PeRows Rich(const PeImage& image) {
    const auto r = read_rich_header({image.data(), image.size()});
    if (!r) return {{"no Rich header", ""}};
    // Both checksums are shown, with the verdict of valid() beside the computed one, so a mismatch
    // can be read off the rows.
    PeRows rows = {{"offset", Hex(r->offset)},
                   {"checksum", Hex(r->checksum)},
                   {"computed", Hex(r->computed), r->valid() ? "holds" : "does not hold"}};
    for (const PeRichEntry& e : r->entries)
        rows.push_back(
            {"product " + std::to_string(e.product_id) + " build " + std::to_string(e.build),
             std::to_string(e.count)});
    return rows;
}

PeRows Resources(const PeImage& image) {
    const auto r = read_pe_resources(image);
    if (!r) return {{"no resources", ""}};
    PeRows rows;
    // The label is the path type / name / language, and only its first part may be translated to a
    // type name. An entry without a data offset still gets a row, with a dash before its size.
    for (const PeResource& e : r->entries)
        rows.push_back({KeyText(e.type, true) + " / " + KeyText(e.name, false) + " / " +
                            KeyText(e.language, false),
                        (e.offset ? Hex(*e.offset) : std::string("-")) + " + " + Hex(e.size),
                        "code page " + std::to_string(e.code_page)});
    // Problems follow the entries, so whatever was read before or despite them stays visible.
    for (const std::string& p : r->problems) rows.push_back({"problem", p});
    return rows;
}

PeRows VersionInfo(const PeImage& image) {
    const auto r = read_pe_resources(image);
    // An image without resources and one whose resources hold no version strings end in the same
    // row.
    const auto strings = r ? read_version_strings(image, *r) : std::nullopt;
    if (!strings) return {{"no version information", ""}};
    PeRows rows;
    for (const auto& [key, value] : *strings) rows.push_back({key, value});
    return rows;
}

PeRows Manifest(const PeImage& image) {
    const auto r = read_pe_resources(image);
    const auto text = r ? read_manifest(image, *r) : std::nullopt;
    if (!text) return {{"no manifest", ""}};
    PeRows rows;
    std::size_t start = 0;
    int line = 1;
    // Splits at '\n' and drops one '\r' before it. For "a\r\nb\n" the first end is 2, giving "a"
    // and start 3; the second end is 4, giving "b" and start 5, the size, so the final newline
    // adds no empty row. Blank lines in between keep their row and number.
    while (start < text->size()) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        std::string piece = text->substr(start, end - start);
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        rows.push_back({std::to_string(line++), piece});
        start = end + 1;
    }
    return rows;
}

// The first instructions at a TLS callback, numbered from its VA, one row each.
PeRows CallbackListing(const PeImage& image, std::uint64_t va) {
    // Whichever limit is reached first ends the listing: long instructions can use up the 32 bytes
    // before eight rows exist.
    constexpr std::uint32_t kBytes = 32, kInstructions = 8;
    const auto rva = va_to_rva(image, va);
    std::uint8_t code[kBytes];
    // Counts the bytes read one at a time, so a callback close to the end of the readable data
    // still yields those before it. If the VA maps to no RVA, n stays 0 and the listing is empty.
    std::uint32_t n = 0;
    while (rva && n < kBytes && image.ReadRva(*rva + n, 1, code + n)) ++n;
    PeRows rows;
    std::uint64_t delta = 0;
    DecodedInstruction insn;
    for (std::uint32_t index = 0; index < n && rows.size() < kInstructions; ++index) {
        // One insn serves all rows, so it is cleared before each decode to keep the previous
        // instruction's state out of the next.
        reset_instruction(insn);
        // Jump targets are numbered from the callback's address (its low 32 bits).
        insn.address = static_cast<std::uint32_t>(va + delta);
        decode_instruction(insn, code, n, index);
        upper_case_text(insn);
        // Two spaces, up to sixteen digits and the terminator need 19 bytes. Addresses are padded
        // to eight digits and grow beyond that for 64-bit images: 0x401000 gives "00401000",
        // 0x140001000 gives "140001000".
        char address[24];
        std::snprintf(address, sizeof address, "  %08llX",
                      static_cast<unsigned long long>(va + delta));
        rows.push_back({address, std::string(insn.text) + std::string(insn.remark),
                        std::string(insn.opcode_hex)});
        // Prefix bytes are counted apart from opcode_size, so both are added. At 0x401000, one
        // prefix byte and an opcode_size of 2 put the next row at 0x401003.
        delta += static_cast<std::uint32_t>(insn.opcode_size) + insn.prefix_size;
    }
    return rows;
}

PeRows Tls(const PeImage& image) {
    const auto t = read_pe_tls(image);
    if (!t) return {{"no TLS directory", ""}};
    PeRows rows = {{"StartAddressOfRawData", Hex(t->start_of_raw_data)},
                   {"EndAddressOfRawData", Hex(t->end_of_raw_data)},
                   {"AddressOfIndex", Hex(t->address_of_index)},
                   {"AddressOfCallBacks", Hex(t->address_of_callbacks)},
                   {"SizeOfZeroFill", Hex(t->size_of_zero_fill)},
                   {"Characteristics", Hex(t->characteristics)}};
    for (std::size_t k = 0; k < t->callbacks.size(); ++k) {
        const std::uint64_t va = t->callbacks[k];
        std::string bytes;
        // Up to 16 bytes at the callback, ending at the first that cannot be read. An address that
        // maps to no RVA, or whose first byte is unreadable, leaves the text empty and shows a
        // dash.
        if (const auto rva = va_to_rva(image, va)) {
            std::uint8_t b[16];
            for (std::uint32_t i = 0; i < 16 && image.ReadRva(*rva + i, 1, b + i); ++i) {
                // Exactly two digits, a space and the terminator.
                char s[4];
                std::snprintf(s, sizeof s, "%02X ", b[i]);
                bytes += s;
            }
        }
        rows.push_back({"callback " + std::to_string(k), Hex(va), bytes.empty() ? "-" : bytes});
        // Every callback in the list gets its address and bytes, but only the first
        // kListedTlsCallbacks are disassembled; the note below tells the reader when some were
        // left out.
        if (k < kListedTlsCallbacks)
            for (PeInfoRow& line : CallbackListing(image, va)) rows.push_back(std::move(line));
    }
    if (t->callbacks.size() > kListedTlsCallbacks)
        rows.push_back({"note", "listings are shown for the first " +
                                    std::to_string(kListedTlsCallbacks) + " callbacks"});
    // The two flags tell different endings apart: the list was still going at the entry limit, or
    // it ran into bytes that cannot be read.
    if (t->callbacks_cut)
        rows.push_back({"problem", "no end of the callback list within " +
                                       std::to_string(kMaxTlsCallbacks) + " entries"});
    if (t->callbacks_unreadable)
        rows.push_back({"problem", "the callback list runs into bytes the image does not hold"});
    return rows;
}

PeRows Debug(const PeImage& image) {
    const auto entries = read_pe_debug(image);
    if (entries.empty()) return {{"no debug directory", ""}};
    PeRows rows;
    for (const PeDebugEntry& e : entries) {
        // A type without a known name is shown as its number.
        const char* name = debug_type_name(e.type);
        rows.push_back({name ? name : std::to_string(e.type),
                        Hex(e.pointer_to_raw_data) + " + " + Hex(e.size_of_data)});
        // CodeView data adds a second row, indented by two spaces to mark it as belonging to the
        // entry above.
        if (e.codeview)
            rows.push_back(
                {"  " + e.codeview->signature, e.codeview->pdb_path,
                 guid_text(e.codeview->guid) + " age " + std::to_string(e.codeview->age)});
    }
    return rows;
}

PeRows DelayImports(const PeImage& image) {
    const auto modules = read_pe_delay_imports(image);
    if (modules.empty()) return {{"no delay imports", ""}};
    PeRows rows;
    for (const PeDelayImport& m : modules) {
        // A module row carries the function count, and its functions follow as indented rows, so
        // the order of the rows is what ties them to their module.
        rows.push_back({pe_format::shown_name(m.dll), std::to_string(m.functions.size()),
                        "IAT " + Hex(m.iat_rva)});
        for (const PeImportFunction& f : m.functions)
            rows.push_back({f.by_ordinal ? "  ordinal " + std::to_string(f.ordinal)
                                         : "  " + pe_format::shown_name(f.name),
                            f.hint ? "hint " + std::to_string(*f.hint) : "", Hex(f.thunk_rva)});
    }
    return rows;
}

PeRows BoundImports(const PeImage& image) {
    const auto modules = read_pe_bound_imports(image);
    if (modules.empty()) return {{"no bound imports", ""}};
    PeRows rows;
    for (const PeBoundImport& m : modules) {
        rows.push_back({pe_format::shown_name(m.name), "TimeDateStamp " + Hex(m.time_date_stamp)});
        // Forwarders have their own time stamps and are listed indented under the module they
        // belong to.
        for (const PeBoundForwarder& f : m.forwarders)
            rows.push_back({"  → " + pe_format::shown_name(f.name),
                            "TimeDateStamp " + Hex(f.time_date_stamp)});
    }
    return rows;
}

PeRows Relocations(const PeImage& image) {
    const PeRelocations r = read_pe_relocations(image);
    // A table that gave no blocks but did give problems is not reported as missing: it shows a
    // block count of 0 and then the problems.
    if (r.blocks.empty() && r.problems.empty()) return {{"no base relocations", ""}};
    PeRows rows = {{"blocks", std::to_string(r.blocks.size())}};
    for (const PeRelocationBlock& b : r.blocks) {
        std::string types;
        // A relocation entry keeps its type in four bits, so there are sixteen counters. Types
        // that do not occur are skipped and the rest are joined in ascending order; a type 13
        // without a name that occurs twice would read "13 2".
        for (int t = 0; t < 16; ++t)
            if (b.types[static_cast<std::size_t>(t)]) {
                const char* n = relocation_type_name(t);
                types += (types.empty() ? "" : ", ") + std::string(n ? n : std::to_string(t)) +
                         " " + std::to_string(b.types[static_cast<std::size_t>(t)]);
            }
        rows.push_back({Hex(b.page_rva), std::to_string(b.count), types});
    }
    for (const std::string& p : r.problems) rows.push_back({"problem", p});
    return rows;
}

PeRows LoadConfig(const PeImage& image) {
    const auto lc = read_pe_load_config(image);
    if (!lc) return {{"no load configuration", ""}};
    // Size is the one field taken as present once the directory is read; each of the others may be
    // absent by itself and then shows a dash.
    PeRows rows = {{"Size", Hex(lc->size)},
                   {"TimeDateStamp", Opt(lc->time_date_stamp)},
                   {"SecurityCookie", Opt(lc->security_cookie)},
                   {"SEHandlerTable", Opt(lc->se_handler_table)},
                   {"SEHandlerCount", Opt(lc->se_handler_count)},
                   {"GuardCFCheckFunctionPointer", Opt(lc->guard_cf_check_function_pointer)},
                   {"GuardCFFunctionTable", Opt(lc->guard_cf_function_table)},
                   {"GuardCFFunctionCount", Opt(lc->guard_cf_function_count)},
                   {"GuardFlags", Opt(lc->guard_flags)}};
    for (std::size_t k = 0; k < lc->se_handlers.size(); ++k)
        rows.push_back({"SE handler " + std::to_string(k), Hex(lc->se_handlers[k])});
    return rows;
}

PeRows Clr(const PeImage& image) {
    const auto c = read_pe_clr(image);
    if (!c) return {{"no .NET header", ""}};
    // Major and minor are joined by a dot, so 2 and 5 read "2.5". The metadata version is optional
    // by itself, so the header's other fields are shown even without it.
    return {{"runtime version", std::to_string(c->major_runtime_version) + "." +
                                    std::to_string(c->minor_runtime_version)},
            {"Flags", Hex(c->flags)},
            {"EntryPointToken", Hex(c->entry_point_token)},
            {"MetaData", Hex(c->metadata_rva) + " + " + Hex(c->metadata_size)},
            {"metadata version", c->metadata_version.value_or("-")}};
}

PeRows Certificates(const PeImage& image) {
    const auto certs = read_pe_certificates(image);
    if (!certs) return {{"no certificate table", ""}};
    PeRows rows;
    for (const PeCertificate& c : certs->entries) {
        rows.push_back({"WIN_CERTIFICATE", Hex(c.offset) + " + " + Hex(c.length),
                        "revision " + Hex(c.revision) + ", type " + Hex(c.type)});
        // The indented rows appear only when the entry's Authenticode data was read; otherwise the
        // reason is shown if there is one. The "valid" row is the period between two dates, not
        // the result of a check, and the verdict on the last row concerns the digests alone.
        if (const auto& a = c.authenticode) {
            rows.push_back({"  signer", a->signer});
            rows.push_back({"  issuer", a->issuer});
            rows.push_back({"  serial", a->serial});
            rows.push_back({"  valid", a->not_before + " - " + a->not_after});
            rows.push_back({"  digest algorithm", a->digest_algorithm});
            rows.push_back({"  signed digest", a->signed_digest});
            rows.push_back({"  file digest", a->file_digest,
                            a->digest_matches() ? "matches" : "does not match"});
        } else if (!c.problem.empty()) {
            rows.push_back({"  problem", c.problem});
        }
    }
    for (const std::string& p : certs->problems) rows.push_back({"problem", p});
    return rows;
}

// A stored 0 is compared like any other value, so an image whose checksum field was left at zero
// shows "differ" unless the computed sum is zero too.
PeRows Checksum(const PeImage& image) {
    const PeChecksum c = pe_checksum(image);
    return {{"stored", Hex(c.stored)},
            {"computed", Hex(c.computed), c.stored == c.computed ? "equal" : "differ"}};
}

PeRows Anomalies(const PeImage& image) {
    PeRows rows;
    for (std::string& a : find_pe_anomalies(image)) rows.push_back({"anomaly", std::move(a)});
    // Checked after the loop, so the view has at least one row.
    if (rows.empty()) rows.push_back({"no anomalies", ""});
    return rows;
}

}  // namespace

// The text must equal the table's exactly, including case. Other tree texts, such as kTriageRoot,
// give nullopt, which tells the caller that no triage item was selected.
std::optional<PeTriageItem> triage_item_named(std::string_view text) {
    for (const PeTriageName& n : kTriageItems)
        if (text == n.text) return n.item;
    return std::nullopt;
}

PeRows describe_triage(const PeImage& image, PeTriageItem item) {
    using I = PeTriageItem;
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // an item added without a builder.
    switch (item) {
    case I::hashes: return Hashes(image);
    case I::overlay: return Overlay(image);
    case I::rich_header: return Rich(image);
    case I::resources: return Resources(image);
    case I::version_info: return VersionInfo(image);
    case I::manifest: return Manifest(image);
    case I::tls: return Tls(image);
    case I::debug: return Debug(image);
    case I::delay_imports: return DelayImports(image);
    case I::bound_imports: return BoundImports(image);
    case I::relocations: return Relocations(image);
    case I::load_config: return LoadConfig(image);
    case I::clr: return Clr(image);
    case I::certificates: return Certificates(image);
    case I::checksum: return Checksum(image);
    case I::anomalies: return Anomalies(image);
    }
    // Reached only by a value that has no case above; it yields no rows.
    return {};
}

}  // namespace korvane
