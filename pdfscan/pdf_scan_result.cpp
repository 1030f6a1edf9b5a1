#include "pdfscan/pdf_scan_result.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "pdfscan/pdf_patterns.h"
#include "platform/file_buffer.h"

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

bool PdfScanResult::Check() {
    // The file is read in blocks and every pass follows the read block by block, while the
    // bytes are still in cache: memory stays at one block whatever the file's size. A file
    // without the signature is still read whole (its keyword table may be counted) but its
    // patterns are not.
    PdfPatternScanner scanner;
    PdfKeywordScanner keyword_scanner;
    unsigned char head[8] = {};
    std::size_t head_size = 0;
    bool signature_known = false, signature_ok = false, stopped = false;
    // The file's bytes, only for the decoded table: the loader reads the file straight into one
    // block of its length, so the windows lie in it and nothing is copied.
    FileBuffer whole;
    std::size_t gathered = 0;
    auto visit = [&](const unsigned char* bytes, std::size_t offset, std::size_t length, bool last,
                     std::size_t& keep_from) {
        if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            stopped = true;
            return false;
        }
        const std::size_t end = offset + length;
        // The first window begins at the file's first byte; the signature and the version are
        // in its first eight bytes (a shorter file is all in it).
        if (offset == 0 && length > head_size) {
            head_size = length < sizeof head ? length : sizeof head;
            std::memcpy(head, bytes, head_size);
        }
        if (!signature_known && (head_size >= 4 || last)) {
            signature_known = true;
            signature_ok = has_signature(head, head_size);
        }
        keep_from = end;
        if (signature_ok) {
            scanner.feed_window(bytes, offset, length, last);
            keep_from = scanner.next_position();
        } else if (!signature_known) {
            keep_from = offset;
        }
        // The object reader needs the whole file, which arrives in `whole` window by window.
        if (whole.get() && bytes == whole.get() + offset && end <= whole.size() && end > gathered)
            gathered = end;
        if (count_keywords) {
            keyword_scanner.feed_window(bytes, offset, length, last);
            const std::size_t need = keyword_scanner.next_position();
            if (need < keep_from) keep_from = need;
        }
        return true;
    };
    FileBuffer* into = count_decoded ? &whole : nullptr;
    const PdfReadStatus status =
        m_folder ? read_in_windows_at(*m_folder, m_entry_name, path, file_size, visit, into)
                 : read_in_windows(path, file_size, visit, m_report, into);
    if (status != PdfReadStatus::ok) {
        if (status == PdfReadStatus::abandoned && stopped) {
            failure = PdfCheckFailure::stopped;
        } else {
            failure = status == PdfReadStatus::missing ? PdfCheckFailure::missing
                                                       : PdfCheckFailure::unreadable;
        }
        return false;
    }
    if (count_keywords) keywords = keyword_scanner.counts();
    if (count_decoded) {
        PdfReadLimits limits;
        limits.stop = m_stop;
        // An empty file has no block; memory that could not be had leaves the table uncounted.
        static const unsigned char kNothing = 0;
        if (file_size == 0 || gathered == whole.size()) {
            decoded = count_decoded_pdf_keywords(whole.get() ? whole.get() : &kNothing, gathered,
                                                 limits, count_keywords ? &keywords : nullptr);
        }
    }
    if (!finish_check(*this, head, head_size, scanner.counts())) {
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
