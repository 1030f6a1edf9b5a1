#include "pdfscan/pdf_decoded_keywords.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace korvane {

PdfBytes pdf_plain_twin(const PdfDocument& doc) {
    // Stream objects by the buffer their body lies in (-1: the file), in body order.
    std::map<int, std::vector<const PdfIndirectObject*>> inside;
    for (const PdfIndirectObject& o : doc.objects) {
        if (o.has_stream && o.decoded >= 0) inside[o.buffer].push_back(&o);
    }
    for (auto& [buffer, list] : inside) {
        std::sort(list.begin(), list.end(),
                  [](const PdfIndirectObject* a, const PdfIndirectObject* b) {
                      return a->body < b->body;
                  });
    }
    PdfBytes out;
    // At most the file and every decoded body: one allocation, no copies while it grows.
    std::size_t bound = doc.size;
    for (const auto& buffer : doc.buffers) bound += buffer->size();
    out.reserve(bound);
    // Depth is bounded: a buffer is the decoded body of a stream in a buffer of lower depth.
    std::function<void(int, const unsigned char*, std::size_t)> emit =
        [&](int buffer, const unsigned char* data, std::size_t size) {
            auto found = inside.find(buffer);
            const unsigned char* at = data;
            const unsigned char* end = data + size;
            if (found != inside.end()) {
                for (const PdfIndirectObject* o : found->second) {
                    if (o->body < at || o->body + o->body_size > end) continue;  // overlapping
                    out.insert(out.end(), at, o->body);
                    const PdfBytes& decoded = *doc.buffers[static_cast<std::size_t>(o->decoded)];
                    emit(o->decoded, decoded.data(), decoded.size());
                    at = o->body + o->body_size;
                }
            }
            out.insert(out.end(), at, end);
        };
    emit(-1, doc.data, doc.size);
    return out;
}

namespace {

// The keyword pass over bytes that arrive in pieces of any size (the file's bytes between
// streams, decoded bodies, or chunks a decoder writes into room() here). The pass may need a
// few bytes before each window it reads; those are kept at the front of the buffer, the rest
// of a large piece is read where it lies.
class KeywordCounter final : public PdfByteSink {
public:
    unsigned char* room(std::size_t& size) override {
        if (m_buffer.size() < m_kept + kChunk) m_buffer.resize(m_kept + kChunk);
        size = m_buffer.size() - m_kept;
        return m_buffer.data() + m_kept;
    }

    void commit(std::size_t size) override {
        m_kept += size;
        m_end += size;
        feed_buffer(false);
    }

    void put(const unsigned char* data, std::size_t size) override {
        while (size > 0) {
            if (m_kept == 0) {
                feed_in_place(data, size);
                return;
            }
            // The kept bytes with the first of the new ones, until the pass needs no byte
            // before the rest of them.
            const std::size_t piece = std::min(size, kStitch);
            const std::size_t piece_at = m_end;
            if (m_buffer.size() < m_kept + piece) m_buffer.resize(m_kept + piece);
            std::memcpy(m_buffer.data() + m_kept, data, piece);
            m_kept += piece;
            m_end += piece;
            feed_buffer(false);
            data += piece;
            size -= piece;
            if (size > 0 && m_kept > 0 && m_buffer_at >= piece_at) {
                const std::size_t skip = m_buffer_at - piece_at;
                m_end = m_buffer_at;
                m_kept = 0;
                feed_in_place(data - piece + skip, piece - skip + size);
                return;
            }
        }
    }

    PdfKeywordCounts finish() {
        static const unsigned char kNothing = 0;
        m_scanner.feed_window(m_kept ? m_buffer.data() : &kNothing, m_buffer_at, m_kept, true);
        return m_scanner.counts();
    }

private:
    static constexpr std::size_t kChunk = std::size_t{256} << 10;  // stays in the core's cache
    static constexpr std::size_t kStitch = 4096;

    // Keeps the bytes from the pass's next position on (at most a few), which lie in
    // [data, data + size) ending at m_end.
    void keep_tail(const unsigned char* data, std::size_t size) {
        const std::size_t need = m_scanner.next_position();
        if (need >= m_end) {
            m_kept = 0;
            m_buffer_at = m_end;
            return;
        }
        const std::size_t keep = m_end - need;
        if (data == m_buffer.data()) {
            std::memmove(m_buffer.data(), data + (size - keep), keep);
        } else {
            if (m_buffer.size() < keep + kChunk) m_buffer.resize(keep + kChunk);
            std::memcpy(m_buffer.data(), data + (size - keep), keep);
        }
        m_kept = keep;
        m_buffer_at = need;
    }

    void feed_in_place(const unsigned char* data, std::size_t size) {
        m_scanner.feed_window(data, m_end, size, false);
        m_end += size;
        keep_tail(data, size);
    }

    void feed_buffer(bool last) {
        m_scanner.feed_window(m_buffer.data(), m_buffer_at, m_kept, last);
        keep_tail(m_buffer.data(), m_kept);
    }

    PdfKeywordScanner m_scanner;
    std::vector<unsigned char> m_buffer;
    std::size_t m_kept = 0;  // bytes at the buffer's front, from input offset m_buffer_at
    std::size_t m_buffer_at = 0;
    std::size_t m_end = 0;  // input offset after the last byte received
};

// The same pass, moved to a thread of its own once a file's plain document has grown large (a
// file of large FlateDecode streams): the decoder then writes into a ring of blocks and goes on
// while the blocks before are counted, so that on two cores decoding runs at zlib's own speed.
// A small file never starts the thread.
class KeywordStream final : public PdfByteSink {
public:
    KeywordStream() = default;
    ~KeywordStream() override { stop_thread(); }
    KeywordStream(const KeywordStream&) = delete;
    KeywordStream& operator=(const KeywordStream&) = delete;

    unsigned char* room(std::size_t& size) override {
        if (!m_threaded) return m_counter.room(size);
        Slot& slot = writable_slot();
        size = kSlotSize - slot.size;
        return slot.bytes.get() + slot.size;
    }

    void commit(std::size_t size) override {
        if (!m_threaded) {
            m_counter.commit(size);
            received(size);
            return;
        }
        Slot& slot = m_slots[m_writing];
        slot.size += size;
        if (slot.size == kSlotSize) publish();
    }

    void put(const unsigned char* data, std::size_t size) override {
        if (!m_threaded) {
            m_counter.put(data, size);
            received(size);
            return;
        }
        while (size > 0) {
            Slot& slot = writable_slot();
            const std::size_t n = std::min(size, kSlotSize - slot.size);
            std::memcpy(slot.bytes.get() + slot.size, data, n);
            slot.size += n;
            data += n;
            size -= n;
            if (slot.size == kSlotSize) publish();
        }
    }

    PdfKeywordCounts finish() {
        if (m_threaded) {
            // The block being filled is looked at once the thread has let go of it: after the
            // ring's last block was filled whole, it may still be being counted and emptied.
            if (writable_slot().size > 0) publish();
            stop_thread();
        }
        return m_counter.finish();
    }

private:
    // From this many bytes of plain document on the pass runs on its own thread.
    static constexpr std::size_t kThreadFrom = std::size_t{2} << 20;
    // Eight blocks of 1 MiB: a decoder writes into each in few calls (blocks of 256 KiB or less
    // cost the decoding several per cent, in the calls and the hand-overs).
    static constexpr std::size_t kSlotSize = std::size_t{1} << 20;
    static constexpr std::size_t kSlots = 8;

    struct Slot {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t size = 0;
        bool full = false;  // published: the thread counts it, then empties it
    };

    void received(std::size_t size) {
        m_received += size;
        if (m_received >= kThreadFrom && !m_tried) start_thread();
    }

    void start_thread() {
        m_tried = true;
        try {
            for (Slot& slot : m_slots)
                slot.bytes = std::make_unique_for_overwrite<unsigned char[]>(kSlotSize);
            m_thread = std::thread([this] { count_slots(); });
        } catch (const std::exception&) {
            return;  // no memory or no thread: the pass stays on this one
        }
        m_threaded = true;
    }

    // The block being filled, once the thread has emptied it.
    Slot& writable_slot() {
        Slot& slot = m_slots[m_writing];
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return !slot.full; });
        return slot;
    }

    void publish() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_slots[m_writing].full = true;
        }
        m_changed.notify_all();
        m_writing = (m_writing + 1) % kSlots;
    }

    void stop_thread() {
        if (!m_thread.joinable()) return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The thread: the blocks in the order they were filled, until the stream is closed and
    // every full one is counted.
    void count_slots() {
        std::size_t next = 0;
        while (true) {
            Slot& slot = m_slots[next];
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return slot.full || m_closed; });
                if (!slot.full) return;
            }
            m_counter.put(slot.bytes.get(), slot.size);
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                slot.size = 0;
                slot.full = false;
            }
            m_changed.notify_all();
            next = (next + 1) % kSlots;
        }
    }

    KeywordCounter m_counter;  // used by this thread until the thread starts, then by it alone
    std::size_t m_received = 0;
    bool m_tried = false;
    bool m_threaded = false;
    std::array<Slot, kSlots> m_slots;
    std::size_t m_writing = 0;  // the block room() and put() fill
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false;
    std::thread m_thread;
};

PdfDecodedKeywords stream_counts(const PdfDocument& doc) {
    PdfDecodedKeywords result;
    for (const PdfIndirectObject& o : doc.objects) {
        if (!o.has_stream) continue;
        ++result.streams;
        if (o.state == PdfStreamState::decoded || o.state == PdfStreamState::bomb)
            ++result.streams_decoded;
    }
    result.streams_failed = doc.streams_failed;
    result.streams_bombed = doc.streams_bombed;
    result.timed_out = doc.timed_out;
    return result;
}

}  // namespace

PdfDecodedKeywords count_decoded_pdf_keywords(const PdfDocument& doc, const PdfKeywordCounts* raw) {
    PdfDecodedKeywords result = stream_counts(doc);
    if (result.streams_decoded == 0) {
        result.counts = raw ? *raw : count_pdf_keywords(doc.data, doc.size);
    } else {
        const PdfBytes twin = pdf_plain_twin(doc);
        result.counts = count_pdf_keywords(twin.data(), twin.size());
    }
    return result;
}

PdfDecodedKeywords count_decoded_pdf_keywords(const unsigned char* data, std::size_t size,
                                              const PdfReadLimits& limits,
                                              const PdfKeywordCounts* raw) {
    if (!raw) return count_decoded_pdf_keywords(data, size, limits, PdfRawTable{});
    return count_decoded_pdf_keywords(data, size, limits, [raw] { return *raw; });
}

PdfDecodedKeywords count_decoded_pdf_keywords(const unsigned char* data, std::size_t size,
                                              const PdfReadLimits& limits,
                                              const PdfRawTable& raw_table) {
    // A file the raw table does not count (no "%PDF" near its start) is not read either.
    if (pdf_keyword_start(data, size) > size) return PdfDecodedKeywords{};
    // The plain document is counted while the streams are decoded, each chunk as it comes out
    // of the decoder; only where that order cannot be kept is the document read again and its
    // plain twin made whole.
    KeywordStream stream;
    PdfDocument doc;
    if (!read_pdf_document_plain(data, size, limits, stream, doc)) {
        const PdfKeywordCounts raw = raw_table ? raw_table() : PdfKeywordCounts{};
        return count_decoded_pdf_keywords(read_pdf_document(data, size, limits),
                                          raw_table ? &raw : nullptr);
    }
    PdfDecodedKeywords result = stream_counts(doc);
    if (result.streams_decoded == 0) {
        result.counts = raw_table ? raw_table() : count_pdf_keywords(data, size);
    } else {
        result.counts = stream.finish();
    }
    return result;
}

}  // namespace korvane
