// Cost of the keyword table over decoded streams (`pdfscan --keywords --decoded`).
//
// - A tree of 20,000 small PDF files, each with FlateDecode streams and an object stream, scanned
//   with both tables on one and two check threads. Goal: at least 20,000 files/s on two cores
//   (run under `taskset -c 0,1`).
// - A 1 GiB file whose streams carry no filter: the check with both tables, in GB/s of file.
//   Goal: at least 1 GB/s.
// - A file of FlateDecode streams (192 MiB decoded): the decoded table in decoded bytes per
//   second, beside zlib's own inflate of the same streams. Goal: zlib's speed.
// The files are made once under /tmp/korvane-bench-pdf. The goals are for two cores, and the
// large files use both (run under `taskset -c 2,3`): the 1 GiB check reads the file on one
// thread while another maps its pages in ahead of the read and runs the raw passes behind it,
// and the FlateDecode file's keyword pass runs on a thread of its own beside zlib (from 2 MiB of
// plain document on), so that its decoding is set beside zlib on one core.
//
// Figures (2027-01-01, `taskset -c 2,3`, load 10-12): the 1 GiB check 0.80 GB/s (was 0.60), the
// table in memory with the raw table reused 2.2 GB/s (was 1.46); FlateDecode 271 MB/s decoded
// beside zlib's 329 MB/s, 0.82x (was 0.55x: every decoded body was kept and copied into a plain
// twin, which was then counted in a second pass).
// Then (`taskset -c 2,3`, load 6, median of 5, both builds in one run): FlateDecode 277 -> 342
// MB/s decoded beside zlib's 338 and 342 MB/s, 0.82x -> 1.00x (the keyword pass on its own
// thread, fed through a ring of eight 1 MiB blocks the decoder writes into); the 1 GiB check
// in bench/cli_pdf_decoded.sh 0.82 -> 1.07 GB/s (median of 7).
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "pdfscan/pdf_decoded_keywords.h"
#include "pdfscan/pdf_folder_walk.h"
#include "pdfscan/pdf_scan_result.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = "/tmp/korvane-bench-pdf";
constexpr std::size_t kBigSize = std::size_t{1} << 30;
constexpr int kTreeFolders = 100;
constexpr int kTreeFilesPerFolder = 200;

std::string deflate(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
    out.resize(size);
    return out;
}

// Page-description-like text: operators, numbers, names, now and then a keyword.
std::string content_text(std::mt19937& rng, std::size_t size) {
    static const char* const words[] = {"BT",  "ET",      "Tf",      "Td",  "Tj",
                                        "re",  "f",       "q",       "Q",   "cm",
                                        "/F1", "/Im0 Do", "(Hello)", "/JS", "0 0 1 rg"};
    std::string s;
    while (s.size() < size) {
        s += std::to_string(rng() % 1000) + " " + std::to_string(rng() % 800) + " ";
        s += words[rng() % 15];
        s += '\n';
    }
    s.resize(size);
    return s;
}

std::string stream_object(int number, const std::string& dict, const std::string& body) {
    return std::to_string(number) + " 0 obj\n<< " + dict + " /Length " +
           std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream\nendobj\n";
}

std::string small_pdf(std::mt19937& rng, int f) {
    std::string pdf = "%PDF-1.5\n";
    const std::string catalog = "<</Type/Catalog/OpenAction 2 0 R>>\n";
    const std::string action = "<</S/JavaScript/JS(app.alert(1))>>";
    const std::string head = "1 0 2 " + std::to_string(catalog.size()) + " ";
    pdf += stream_object(
        3, "/Type /ObjStm /N 2 /First " + std::to_string(head.size()) + " /Filter /FlateDecode",
        deflate(head + catalog + action));
    const int streams = 1 + f % 3;
    for (int s = 0; s < streams; ++s) {
        pdf += stream_object(4 + s, "/Filter /FlateDecode",
                             deflate(content_text(rng, 512 + rng() % 3000)));
    }
    pdf += "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    return pdf;
}

const std::string& decoded_tree() {
    static const std::string path = [] {
        const fs::path root = kRoot / "decoded-tree";
        const fs::path done = kRoot / "decoded-tree.done";
        if (!fs::exists(done)) {
            fs::remove_all(root);
            std::mt19937 rng(28);
            for (int d = 0; d < kTreeFolders; ++d) {
                const fs::path folder = root / ("folder" + std::to_string(d));
                fs::create_directories(folder);
                for (int f = 0; f < kTreeFilesPerFolder; ++f) {
                    std::ofstream(folder / ("doc" + std::to_string(f) + ".pdf"), std::ios::binary)
                        << small_pdf(rng, f);
                }
            }
            std::ofstream(done) << "ok";
        }
        return root.string();
    }();
    return path;
}

class DecodedSink : public korvane::PdfScanSink {
public:
    void add_row(korvane::PdfScanRow&& row) override { rows.push_back(std::move(row)); }
    bool wants_keywords() const override { return true; }
    bool wants_decoded() const override { return true; }
    std::vector<korvane::PdfScanRow> rows;
};

std::vector<korvane::PdfScanRow> scan_rows(int threads) {
    DecodedSink sink;
    std::atomic<bool> stop{false};
    korvane::scan_folder(decoded_tree(), sink, stop, threads);
    return std::move(sink.rows);
}

void BM_ScanTree20000Decoded(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    static const std::vector<korvane::PdfScanRow> single = scan_rows(1);
    // Every file's /JS lies in its object stream: 0 raw, 1 decoded, nothing failed.
    const bool seen = !single.empty() && single.front().keywords.count[10] == 0 &&
                      single.front().decoded.counts.count[10] >= 1 &&
                      single.front().decoded.streams_failed == 0;
    if (single.size() != static_cast<std::size_t>(kTreeFolders * kTreeFilesPerFolder) || !seen ||
        scan_rows(threads) != single) {
        state.SkipWithError("rows differ from the single walk, or the scripts were not seen");
        return;
    }
    std::size_t files = 0;
    for (auto _ : state) files += scan_rows(threads).size();
    state.SetItemsProcessed(static_cast<int64_t>(files));
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanTree20000Decoded)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

// 1 GiB of objects and unfiltered streams.
const std::string& raw_streams_file() {
    static const std::string path = bench_support::file_of_size(
        (kRoot / "raw-streams.pdf").string(), kBigSize, [](std::FILE* f) {
            std::mt19937 rng(5);
            std::string block;
            for (int n = 1; block.size() < (1u << 20); ++n) {
                std::string body(3000, '\0');
                for (char& c : body) c = static_cast<char>(rng() & 0xff);
                block += stream_object(n, "/Type /XObject", body);
                block +=
                    std::to_string(n + 100000) + " 0 obj\n<< /Type /Page /Info 12 0 R >>\nendobj\n";
            }
            block.resize(1u << 20);
            bool ok = std::fputs("%PDF-1.7\n", f) >= 0;
            for (std::size_t written = 9; ok && written < kBigSize;) {
                const std::size_t n = std::min(block.size(), kBigSize - written);
                ok = std::fwrite(block.data(), 1, n, f) == n;
                written += n;
            }
            return ok;
        });
    return path;
}

void BM_CheckDecoded1GiBRawStreams(benchmark::State& state) {
    const std::string& path = raw_streams_file();
    {
        // The first load of a fresh process pays for the page cache and for memory the
        // system has yet to find: not part of the check.
        korvane::PdfScanResult warm(path);
        warm.Check();
    }
    for (auto _ : state) {
        korvane::PdfScanResult record(path);
        record.count_keywords = true;
        record.count_decoded = true;
        if (!record.Check() || !record.decoded.counts.counted) state.SkipWithError("check failed");
        benchmark::DoNotOptimize(record.decoded);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
BENCHMARK(BM_CheckDecoded1GiBRawStreams)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The same bytes already in memory: the object reader and the decoded table alone, without the
// load (whose page faults dominate on a busy machine), and the raw keyword pass beside it.
void BM_DecodedTable1GiBRawStreamsInMemory(benchmark::State& state) {
    std::ifstream in(raw_streams_file(), std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    const unsigned char* data = bytes.data();
    const std::size_t size = bytes.size();
    const korvane::PdfKeywordCounts raw = korvane::count_pdf_keywords(data, size);
    for (auto _ : state) {
        const korvane::PdfDecodedKeywords d =
            korvane::count_decoded_pdf_keywords(data, size, {}, state.range(0) ? &raw : nullptr);
        if (!d.counts.counted || d.streams == 0) state.SkipWithError("nothing read");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
// 0: the table counted again over the file; 1: the raw table reused (as the check does).
BENCHMARK(BM_DecodedTable1GiBRawStreamsInMemory)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

// FlateDecode streams of 1 MiB each, 192 MiB decoded (below the bound of a file), in memory.
struct FlateFile {
    std::string pdf;
    std::vector<std::pair<std::size_t, std::size_t>> streams;  // offset, size of each body
    std::size_t decoded = 0;
};

const FlateFile& flate_file() {
    static const FlateFile file = [] {
        FlateFile f;
        std::mt19937 rng(9);
        f.pdf = "%PDF-1.7\n";
        const std::string text = content_text(rng, 1u << 20);
        const std::string packed = deflate(text);
        for (int n = 1; n <= 192; ++n) {
            const std::string head = std::to_string(n) +
                                     " 0 obj\n<< /Filter /FlateDecode /Length " +
                                     std::to_string(packed.size()) + " >>\nstream\n";
            f.pdf += head;
            f.streams.emplace_back(f.pdf.size(), packed.size());
            f.pdf += packed + "\nendstream\nendobj\n";
            f.decoded += text.size();
        }
        return f;
    }();
    return file;
}

void BM_DecodedTableFlate192MiB(benchmark::State& state) {
    const FlateFile& f = flate_file();
    const auto* data = reinterpret_cast<const unsigned char*>(f.pdf.data());
    for (auto _ : state) {
        const korvane::PdfDecodedKeywords d =
            korvane::count_decoded_pdf_keywords(data, f.pdf.size());
        if (d.streams_decoded != f.streams.size()) state.SkipWithError("streams not decoded");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.decoded));
}
BENCHMARK(BM_DecodedTableFlate192MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// zlib alone on the same streams, into one reused buffer: the speed to compare with.
void BM_ZlibInflateSameStreams(benchmark::State& state) {
    const FlateFile& f = flate_file();
    std::vector<unsigned char> out((1u << 20) + 64);
    for (auto _ : state) {
        for (const auto& [offset, size] : f.streams) {
            uLongf n = static_cast<uLongf>(out.size());
            uncompress(out.data(), &n, reinterpret_cast<const Bytef*>(f.pdf.data() + offset),
                       static_cast<uLong>(size));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.decoded));
}
BENCHMARK(BM_ZlibInflateSameStreams)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// zlib into a fresh buffer per stream, kept until the file is done (as the decoded table did
// before it counted the chunks as they came out): the page faults of new memory counted too.
void BM_ZlibInflateFreshBuffers(benchmark::State& state) {
    const FlateFile& f = flate_file();
    for (auto _ : state) {
        std::vector<std::vector<unsigned char>> bodies;
        for (const auto& [offset, size] : f.streams) {
            bodies.emplace_back((1u << 20) + 64);
            uLongf n = static_cast<uLongf>(bodies.back().size());
            uncompress(bodies.back().data(), &n,
                       reinterpret_cast<const Bytef*>(f.pdf.data() + offset),
                       static_cast<uLong>(size));
        }
        benchmark::DoNotOptimize(bodies.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.decoded));
}
BENCHMARK(BM_ZlibInflateFreshBuffers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
