#include "pdfscan/pdf_scan_result.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "pdfscan/pdf_patterns.h"

namespace korvane {
namespace {

void copy_text(char (&field)[20], const char* text) {
    std::snprintf(field, sizeof field, "%s", text);
}

bool has_signature(const unsigned char* data, std::size_t size) {
    return size >= 4 && std::memcmp(data, "%PDF", 4) == 0;
}

// "PDF" and the version bytes 4 to 7 as they stand, up to a NUL; "版本未知" above 1.8.
void write_version(char (&field)[20], const unsigned char* data, std::size_t size) {
    char version[5] = {};
    for (std::size_t i = 4; i < 8 && i < size && data[i] != 0; ++i) {
        version[i - 4] = static_cast<char>(data[i]);
    }
    // The number is read without the version text's first character (the "-" of "-1.4").
    const double number = decimal_atof(version[0] != 0 ? version + 1 : version);
    if (number > 1.8) {
        copy_text(field, kVersionUnknown);
    } else {
        std::snprintf(field, sizeof field, "PDF%s", version);
    }
}

void write_results(PdfScanResult& r, const PdfPatternCounts& c) {
    const bool normal = c.obj_count == c.endobj_count && c.js_count == 0 &&
                        (c.xref_count > 0 || c.endobj_count == 0);
    copy_text(r.verdict_text, normal ? kVerdictNormal : kVerdictSuspicious);
    std::snprintf(r.object_text, sizeof r.object_text, "%d", c.endobj_count);
    std::snprintf(r.javascript_text, sizeof r.javascript_text, "0x%02x",
                  static_cast<unsigned>(c.js_offset));
    const int size_value = c.xref_count != 0 ? c.xref_count : decimal_atoi(c.info_digits);
    std::snprintf(r.xref_text, sizeof r.xref_text, "%d", size_value);
    std::snprintf(r.stream_text, sizeof r.stream_text, "%d", c.stream_count);
}

// Steps after the pass: the signature decides, then the version and the counts' texts.
bool finish_check(PdfScanResult& r, const unsigned char* data, std::size_t size,
                  const PdfPatternCounts& c) {
    if (!has_signature(data, size)) {
        copy_text(r.verdict_text, kVerdictBadSignature);
        return false;
    }
    write_version(r.version_text, data, size);
    write_results(r, c);
    return true;
}

}  // namespace

PdfScanResult::PdfScanResult(std::string file_path, PdfErrorReporter report,
                             const std::atomic<bool>* stop)
    : path(std::move(file_path)), m_report(std::move(report)), m_stop(stop) {}

PdfScanResult::PdfScanResult(std::shared_ptr<const OpenFolder> folder, std::string entry_name,
                             std::string file_path, PdfErrorReporter report,
                             const std::atomic<bool>* stop)
    : path(std::move(file_path)),
      m_folder(std::move(folder)),
      m_entry_name(std::move(entry_name)),
      m_report(std::move(report)),
      m_stop(stop) {}

PdfScanResult::~PdfScanResult() = default;

bool PdfScanResult::file_exists() const {
    return m_folder ? m_folder->entry_exists(m_entry_name) : path_exists(path);
}

bool PdfScanResult::Check() {
    if (!file_exists()) {
        failure = PdfCheckFailure::missing;
        return false;
    }
    // The pattern pass follows the read piece by piece, while the bytes are still in cache.
    // A file without the signature is still read whole but not scanned.
    PdfPatternScanner scanner;
    bool signature_known = false, signature_ok = false, stopped = false;
    auto observer = [&](const unsigned char* bytes, std::size_t available, std::size_t size) {
        if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            stopped = true;
            return false;
        }
        if (!signature_known && (available >= 4 || available == size)) {
            signature_known = true;
            signature_ok = has_signature(bytes, available);
        }
        if (signature_ok) scanner.feed(bytes, size, available);
        return true;
    };
    const bool loaded = m_folder ? load_whole_file_at(*m_folder, m_entry_name, path, file_size,
                                                      data, m_report, observer)
                                 : load_whole_file(path, file_size, data, m_report, observer);
    if (!loaded) {
        if (stopped) {
            failure = PdfCheckFailure::stopped;
        } else {
            failure = file_exists() ? PdfCheckFailure::unreadable : PdfCheckFailure::missing;
        }
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(file_size);
    if (count_keywords) keywords = count_pdf_keywords(data.get(), size);
    if (count_decoded) {
        PdfReadLimits limits;
        limits.stop = m_stop;
        decoded = count_decoded_pdf_keywords(data.get(), size, limits,
                                             count_keywords ? &keywords : nullptr);
    }
    if (!finish_check(*this, data.get(), size, scanner.counts())) {
        failure = PdfCheckFailure::bad_signature;
        return false;
    }
    return true;
}

bool check_pdf_bytes(PdfScanResult& record, const unsigned char* data, std::size_t size) {
    const bool signed_ok = has_signature(data, size);
    if (record.count_keywords) record.keywords = count_pdf_keywords(data, size);
    if (record.count_decoded) {
        record.decoded = count_decoded_pdf_keywords(
            data, size, PdfReadLimits{}, record.count_keywords ? &record.keywords : nullptr);
    }
    return finish_check(record, data, size,
                        signed_ok ? count_pdf_patterns(data, size) : PdfPatternCounts{});
}

}  // namespace korvane
