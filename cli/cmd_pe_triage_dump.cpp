/*
 * Adds the analysis results to a dump that already holds the plain PE fields. add_pe_triage_keys
 * runs one reader after another over the same image and stores each result under its own key,
 * while add_pe_section_triage extends a single section row. Single structures that are absent
 * become null, whereas lists such as debug, resources and relocations become empty arrays. The
 * resource tree is read once and shared by the resources and version_info keys.
 */
#include "cli/cmd_pe_triage_dump.h"

#include "pe/pe_anomalies.h"
#include "pe/pe_bound_imports.h"
#include "pe/pe_certificates.h"
#include "pe/pe_checksum.h"
#include "pe/pe_debug.h"
#include "pe/pe_delay_imports.h"
#include "pe/pe_hashes.h"
#include "pe/pe_load_config.h"
#include "pe/pe_relocations.h"
#include "pe/pe_resources.h"
#include "pe/pe_rich.h"
#include "pe/pe_tls.h"
#include "platform/text_escape.h"

namespace korvane {
namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json number(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}

Json text(const std::optional<PeName>& name) {
    return name ? Json(escape_field(name->bytes)) : Json(nullptr);
}

// The JSON type tells the two kinds of key apart: a numeric id 16 prints as 16, a resource named
// "16" prints as "16".
Json key(const PeResourceKey& k) {
    return k.id ? Json(*k.id) : Json(escape_field(k.name));
}

// Rows have the same shape as those of the main import list, so a script can read both alike;
// change the two together. For an import by ordinal, name and hint are null whatever the record
// holds.
Json functions(const std::vector<PeImportFunction>& list) {
    Json out = Json::array();
    for (const PeImportFunction& f : list)
        out.push_back({{"name", f.by_ordinal ? Json(nullptr) : text(f.name)},
                       {"ordinal", f.by_ordinal ? Json(f.ordinal) : Json(nullptr)},
                       {"hint", f.by_ordinal ? Json(nullptr) : number(f.hint)}});
    return out;
}

Json tls(const PeImage& image) {
    const auto t = read_pe_tls(image);
    // null means no TLS data was read, which differs from an object whose callbacks list is empty.
    if (!t) return nullptr;
    return {{"AddressOfCallBacks", t->address_of_callbacks},
            {"callbacks", t->callbacks},
            {"callbacks_cut", t->callbacks_cut}};
}

Json debug(const PeImage& image) {
    Json out = Json::array();
    for (const PeDebugEntry& e : read_pe_debug(image)) {
        // type and pdb_path are in every row, but guid and age are added only for a CodeView
        // entry, so a consumer must test for them. Assigning pdb_path later replaces the null and
        // keeps the key's position.
        Json row = {{"type", e.type}, {"pdb_path", nullptr}};
        if (e.codeview) {
            row["pdb_path"] = escape_field(e.codeview->pdb_path);
            row["guid"] = guid_text(e.codeview->guid);
            row["age"] = e.codeview->age;
        }
        out.push_back(std::move(row));
    }
    return out;
}

Json resources(const PeImage& /*image*/, const std::optional<PeResources>& r) {
    Json out = Json::array();
    // With no resource data the result is an empty array, while version_info gives null for the
    // same input.
    if (!r) return out;
    for (const PeResource& e : r->entries)
        out.push_back({{"type", key(e.type)},
                       {"name", key(e.name)},
                       {"language", key(e.language)},
                       {"offset", number(e.offset)},
                       {"size", e.size},
                       {"rva", e.rva},
                       {"code_page", e.code_page}});
    return out;
}

Json version_info(const PeImage& image, const std::optional<PeResources>& r) {
    const auto strings = r ? read_version_strings(image, *r) : std::nullopt;
    if (!strings) return nullptr;
    Json out = Json::object();
    // Assignment by key means that if two keys are equal after escaping, the first one's position
    // and the last one's value remain.
    for (const auto& [k, v] : *strings) out[escape_field(k)] = escape_field(v);
    return out;
}

Json certificates(const PeImage& image) {
    const auto certs = read_pe_certificates(image);
    if (!certs) return nullptr;
    Json out = Json::array();
    for (const PeCertificate& c : certs->entries) {
        Json row = {
            {"offset", c.offset}, {"length", c.length}, {"revision", c.revision}, {"type", c.type}};
        // A certificate entry without Authenticode details still gets a row, holding just its
        // offset, length, revision and type.
        if (const auto& a = c.authenticode) {
            row["signer"] = escape_field(a->signer);
            row["issuer"] = escape_field(a->issuer);
            row["serial"] = a->serial;
            row["not_before"] = a->not_before;
            row["not_after"] = a->not_after;
            row["digest_algorithm"] = a->digest_algorithm;
            row["signed_digest"] = a->signed_digest;
            row["file_digest"] = a->file_digest;
            row["digest_matches"] = a->digest_matches();
        }
        out.push_back(std::move(row));
    }
    return out;
}

// Size is a plain value, but the numeric fields after it are optional: null marks one the reader
// did not supply, as distinct from a stored 0.
Json load_config(const PeImage& image) {
    const auto lc = read_pe_load_config(image);
    if (!lc) return nullptr;
    return {{"Size", lc->size},
            {"TimeDateStamp", number(lc->time_date_stamp)},
            {"SecurityCookie", number(lc->security_cookie)},
            {"SEHandlerTable", number(lc->se_handler_table)},
            {"SEHandlerCount", number(lc->se_handler_count)},
            {"GuardCFCheckFunctionPointer", number(lc->guard_cf_check_function_pointer)},
            {"GuardCFFunctionTable", number(lc->guard_cf_function_table)},
            {"GuardCFFunctionCount", number(lc->guard_cf_function_count)},
            {"GuardFlags", number(lc->guard_flags)},
            {"se_handlers", lc->se_handlers}};
}

Json clr(const PeImage& image) {
    const auto c = read_pe_clr(image);
    if (!c) return nullptr;
    return {{"MajorRuntimeVersion", c->major_runtime_version},
            {"MinorRuntimeVersion", c->minor_runtime_version},
            {"Flags", c->flags},
            {"EntryPointToken", c->entry_point_token},
            {"metadata_version",
             c->metadata_version ? Json(escape_field(*c->metadata_version)) : Json(nullptr)}};
}

}  // namespace

// The row comes from the caller with its header fields already set, so these keys land after them.
// i must be a valid section index of the same image.
void add_pe_section_triage(Json& row, const PeImage& image, int i) {
    const PeSectionRaw s = pe_section_raw(image, i);
    row["entropy"] = s.entropy;
    row["md5"] = s.md5;
}

void add_pe_triage_keys(Json& doc, const PeImage& image) {
    const PeFileHashes h = pe_file_hashes({image.data(), image.size()});
    doc["hashes"] = {{"md5", h.md5}, {"sha1", h.sha1}, {"sha256", h.sha256}};
    doc["imphash"] = pe_imphash(image);
    const auto o = pe_overlay(image);
    doc["overlay"] =
        o ? Json{{"offset", o->offset}, {"size", o->size}, {"entropy", o->entropy}} : Json(nullptr);
    // A header that was read is reported even when valid() is false, with both the stored and the
    // computed checksum for comparison; null is kept for no header at all.
    if (const auto r = read_rich_header({image.data(), image.size()})) {
        Json entries = Json::array();
        for (const PeRichEntry& e : r->entries)
            entries.push_back(
                {{"product_id", e.product_id}, {"build", e.build}, {"count", e.count}});
        doc["rich_header"] = {{"checksum", r->checksum},
                              {"computed", r->computed},
                              {"valid", r->valid()},
                              {"entries", std::move(entries)}};
    } else {
        doc["rich_header"] = nullptr;
    }
    doc["tls"] = tls(image);
    doc["debug"] = debug(image);
    Json delay = Json::array();
    for (const PeDelayImport& d : read_pe_delay_imports(image))
        delay.push_back({{"dll", text(d.dll)}, {"functions", functions(d.functions)}});
    doc["delay_imports"] = std::move(delay);
    Json bound = Json::array();
    for (const PeBoundImport& b : read_pe_bound_imports(image)) {
        Json forwarders = Json::array();
        for (const PeBoundForwarder& f : b.forwarders)
            forwarders.push_back({{"name", text(f.name)}, {"TimeDateStamp", f.time_date_stamp}});
        bound.push_back({{"name", text(b.name)},
                         {"TimeDateStamp", b.time_date_stamp},
                         {"forwarders", std::move(forwarders)}});
    }
    doc["bound_imports"] = std::move(bound);
    // Read once here and passed to both helpers, because version strings are looked up through the
    // resource entries.
    const std::optional<PeResources> res = read_pe_resources(image);
    doc["resources"] = resources(image, res);
    doc["version_info"] = version_info(image, res);
    doc["certificates"] = certificates(image);
    Json relocations = Json::array();
    // The temporary result lives for the whole loop because blocks is a data member bound
    // directly. Behind an accessor returning a reference, it would be destroyed before the first
    // pass in C++ before C++23. Each row summarises one block; single relocations are not listed.
    for (const PeRelocationBlock& b : read_pe_relocations(image).blocks)
        relocations.push_back({{"rva", b.page_rva}, {"size", b.size}, {"count", b.count}});
    doc["relocations"] = std::move(relocations);
    doc["load_config"] = load_config(image);
    doc["clr"] = clr(image);
    // Both values are given without a verdict, so the reader of the dump decides what a difference
    // means.
    const PeChecksum c = pe_checksum(image);
    doc["checksum"] = {{"stored", c.stored}, {"computed", c.computed}};
    doc["anomalies"] = find_pe_anomalies(image);
}

}  // namespace korvane
