#include "pdfscan/pdf_scan_result.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "pdfscan/pdf_patterns.h"
#include "platform/file_buffer.h"

namespace korvane {
namespace {

// Longer text is cut at 19 bytes, possibly inside a UTF-8 character; the longest constant passed
// here, kVerdictBadSignature, takes 18.
void copy_text(char (&field)[20], const char* text) {
    std::snprintf(field, sizeof field, "%s", text);
}

bool has_signature(const unsigned char* data, std::size_t size) {
    return size >= 4 && std::memcmp(data, "%PDF", 4) == 0;
}

// "PDF" and the version bytes 4 to 7 as they stand, up to a NUL; "版本未知" above 1.8.
void write_version(char (&field)[20], const unsigned char* data, std::size_t size) {
    // The fifth byte stays 0 as the terminator. "%PDF-1.4" gives "-1.4", read as 1.4 and shown as
    // "PDF-1.4"; "-2.0" reads as 2 and becomes the unknown text.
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
    // Twelve " obj" and twelve "endobj" without "JavaScript" are normal once one in-use xref entry
    // is counted, and suspicious with none. A file with no objects at all needs no xref entry.
    const bool normal = c.obj_count == c.endobj_count && c.js_count == 0 &&
                        (c.xref_count > 0 || c.endobj_count == 0);
    copy_text(r.verdict_text, normal ? kVerdictNormal : kVerdictSuspicious);
    std::snprintf(r.object_text, sizeof r.object_text, "%d", c.endobj_count);
    std::snprintf(r.javascript_text, sizeof r.javascript_text, "0x%02x",
                  static_cast<unsigned>(c.js_offset));
    // Falls back to the characters after "/Info" when no xref entry was counted: "/Info 12 0 R"
    // gives 12. The verdict above ignores this fallback.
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

// The passes over the file's raw bytes, window by window: the head (signature and version), the
// patterns once the signature is known to be there, and the keyword table when asked for.
struct RawPasses {
    PdfPatternScanner scanner;
    PdfKeywordScanner keyword_scanner;
    bool count_keywords = false;
    unsigned char head[8] = {};
    std::size_t head_size = 0;
    bool signature_known = false;
    bool signature_ok = false;

    // Returns the first offset the next window must begin with.
    std::size_t feed(const unsigned char* bytes, std::size_t offset, std::size_t length,
                     bool last) {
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
        std::size_t keep_from = end;
        if (signature_ok) {
            scanner.feed_window(bytes, offset, length, last);
            keep_from = scanner.next_position();
        } else if (!signature_known) {
            keep_from = offset;
        }
        if (count_keywords) {
            keyword_scanner.feed_window(bytes, offset, length, last);
            const std::size_t need = keyword_scanner.next_position();
            if (need < keep_from) keep_from = need;
        }
        return keep_from;
    }
};

// A second thread for a large file read whole: it has the block's pages mapped in a piece at a
// time just ahead of the reading thread (which would otherwise fault them in one by one: the
// larger part of the read's time), and runs the raw passes over the block behind it, each
// window once the reader has said that its bytes have arrived. The passes may still run while
// the reading thread reads the objects.
class RawPassFollower {
public:
    // Null when no thread can be had: the passes then follow the read on the reading thread.
    static std::unique_ptr<RawPassFollower> start(RawPasses& passes, const FileBuffer& block) {
        auto follower = std::unique_ptr<RawPassFollower>(new RawPassFollower(passes, block));
        try {
            follower->m_thread = std::thread([f = follower.get()] { f->run(); });
        } catch (const std::system_error&) {
            return nullptr;
        }
        return follower;
    }

    ~RawPassFollower() {
        abandon();
        if (m_thread.joinable()) m_thread.join();
    }
    RawPassFollower(const RawPassFollower&) = delete;
    RawPassFollower& operator=(const RawPassFollower&) = delete;

    // The block's first `end` bytes are there; `last`: the file ends with them.
    void arrived(std::size_t end, bool last) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_ready = end;
            m_last = last;
        }
        m_changed.notify_one();
    }

    // Waits for the passes; true when they ran to the file's end (the last window arrived).
    bool finish() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_last) m_abandoned = true;
        }
        m_changed.notify_one();
        if (m_thread.joinable()) m_thread.join();
        return m_done;
    }

private:
    RawPassFollower(RawPasses& passes, const FileBuffer& block)
        : m_passes(passes), m_block(block) {}

    void abandon() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_abandoned = true;
        }
        m_changed.notify_one();
    }

    void run() {
        std::size_t from = 0;       // where the next window begins (the passes' kept tail)
        std::size_t fed = 0;        // the end of the bytes handed to the passes
        std::size_t populated = 0;  // the end of the pages mapped in
        const std::size_t size = m_block.size();
        while (true) {
            std::size_t end = 0;
            bool last = false;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                // The pages first: the read waits for them, the passes wait for nobody.
                const auto ahead = [&] {
                    return !m_last && populated < size && populated < m_ready + kPopulateAhead;
                };
                m_changed.wait(lock,
                               [&] { return m_abandoned || m_last || m_ready > fed || ahead(); });
                // Once the last window has arrived the passes finish even when asked to stop.
                if (m_abandoned && !m_last) return;
                if (ahead()) {
                    lock.unlock();
                    m_block.populate(populated, kPopulatePiece);
                    populated += kPopulatePiece;
                    continue;
                }
                end = m_ready;
                last = m_last;
            }
            from = m_passes.feed(m_block.get() + from, from, end - from, last);
            fed = end;
            if (last) {
                m_done = true;
                return;
            }
        }
    }

    // Pages are mapped in 8 MiB at a time, up to 64 MiB ahead of the read.
    static constexpr std::size_t kPopulatePiece = std::size_t{8} << 20;
    static constexpr std::size_t kPopulateAhead = std::size_t{64} << 20;

    RawPasses& m_passes;
    const FileBuffer& m_block;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_ready = 0;  // bytes of the block that have arrived
    bool m_last = false;
    bool m_abandoned = false;
    bool m_done = false;  // written by the thread, read after it was joined
};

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
    RawPasses raw;
    raw.count_keywords = count_keywords;
    bool stopped = false, follow_failed = false;
    // The file's bytes, only for the decoded table: the loader reads the file straight into one
    // block of its length, so the windows lie in it and nothing is copied.
    FileBuffer whole;
    std::size_t gathered = 0;
    // A large file read whole: the raw passes run on a thread of their own behind the read.
    std::unique_ptr<RawPassFollower> follower;
    auto visit = [&](const unsigned char* bytes, std::size_t offset, std::size_t length, bool last,
                     std::size_t& keep_from) {
        if (m_stop && m_stop->load(std::memory_order_relaxed)) {
            stopped = true;
            return false;
        }
        const std::size_t end = offset + length;
        // The object reader needs the whole file, which arrives in `whole` window by window.
        const bool in_whole = whole.get() && bytes == whole.get() + offset && end <= whole.size();
        if (in_whole && end > gathered) gathered = end;
        if (offset == 0 && in_whole && whole.size() >= kPdfFollowedReadFrom) {
            follower = RawPassFollower::start(raw, whole);
        }
        keep_from = end;
        if (follower) {
            if (!in_whole) {
                follow_failed = true;
                return false;
            }
            follower->arrived(end, last);
            return true;
        }
        keep_from = raw.feed(bytes, offset, length, last);
        return true;
    };
    FileBuffer* into = count_decoded ? &whole : nullptr;
    PdfReadStatus status =
        m_folder ? read_in_windows_at(*m_folder, m_entry_name, path, file_size, visit, into)
                 : read_in_windows(path, file_size, visit, m_report, into);
    if (status != PdfReadStatus::ok) follower.reset();  // abandoned, its thread joined
    if (follow_failed) status = PdfReadStatus::unreadable;
    if (status != PdfReadStatus::ok) {
        if (status == PdfReadStatus::abandoned && stopped) {
            failure = PdfCheckFailure::stopped;
        } else {
            failure = status == PdfReadStatus::missing ? PdfCheckFailure::missing
                                                       : PdfCheckFailure::unreadable;
        }
        return false;
    }
    // The raw passes may still be running on the follower's thread: they are waited for only
    // when their results are wanted.
    bool raw_whole = true;
    const auto raw_keywords = [&] {
        if (follower && !follower->finish()) raw_whole = false;
        return raw.keyword_scanner.counts();
    };
    if (count_decoded) {
        PdfReadLimits limits;
        limits.stop = m_stop;
        // An empty file has no block; memory that could not be had leaves the table uncounted.
        static const unsigned char kNothing = 0;
        if (file_size == 0 || gathered == whole.size()) {
            decoded = count_decoded_pdf_keywords(
                whole.get() ? whole.get() : &kNothing, gathered, limits,
                count_keywords ? PdfRawTable(raw_keywords) : PdfRawTable{});
        }
    }
    if (count_keywords) keywords = raw_keywords();
    if (follower && !follower->finish()) raw_whole = false;
    if (!raw_whole) {
        failure = PdfCheckFailure::unreadable;
        return false;
    }
    if (!finish_check(*this, raw.head, raw.head_size, raw.scanner.counts())) {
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
