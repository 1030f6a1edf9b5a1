// One file's PDF triage: the record the folder scan fills for every PDF file it meets.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pdfscan/pdf_decoded_keywords.h"
#include "pdfscan/pdf_file_loader.h"
#include "pdfscan/pdf_keywords.h"
#include "pdfscan/pdf_texts.h"
#include "platform/open_folder.h"

namespace korvane {

// Why a check returned false (the texts alone cannot tell a missing file from an unreadable one).
enum class PdfCheckFailure { none, missing, unreadable, bad_signature, stopped };

class PdfScanResult {
public:
    // `stop`, when given, is polled while the file is read so that a scan can end inside a
    // large file; `report` receives the loader's "文件不存在！".
    explicit PdfScanResult(std::string file_path, PdfErrorReporter report = {},
                           const std::atomic<bool>* stop = nullptr);
    // The entry `entry_name` of an open folder, whose whole path is `file_path` (which may be
    // left empty: the folder walk makes it only for a message): the file is reached relative
    // to the folder, so a path beyond the system's limit is still checked.
    PdfScanResult(std::shared_ptr<const OpenFolder> folder, std::string entry_name,
                  std::string file_path, PdfErrorReporter report = {},
                  const std::atomic<bool>* stop = nullptr);
    virtual ~PdfScanResult();
    PdfScanResult(const PdfScanResult&) = delete;
    PdfScanResult& operator=(const PdfScanResult&) = delete;

    // True when the file was read, carries the "%PDF" signature and all six texts are written.
    bool Check();

    // The whole path, however long: a path is never cut to fit a field.
    std::string path;
    std::int32_t file_size = 0;  // the file is read in blocks: the record holds none of it
    // NUL-terminated texts of at most 19 bytes (UTF-8); empty until the check writes them.
    char version_text[20] = {};
    char object_text[20] = {};
    char xref_text[20] = {};
    char javascript_text[20] = {};
    char verdict_text[20] = {};
    char stream_text[20] = {};

    PdfCheckFailure failure = PdfCheckFailure::none;

    // Set before Check to have the keyword table counted over the bytes the check reads (the
    // file is read once). Counted whenever the file was read, whatever the verdict: the table
    // looks for "%PDF" in the first 1024 bytes, the check only at the start.
    bool count_keywords = false;
    PdfKeywordCounts keywords;  // not counted unless asked for and the file was read
    // Likewise for the table over the decoded streams (the file's objects are read for it).
    bool count_decoded = false;
    PdfDecodedKeywords decoded;

private:
    std::shared_ptr<const OpenFolder> m_folder;  // null: the file is reached by `path`
    std::string m_entry_name;
    PdfErrorReporter m_report;
    const std::atomic<bool>* m_stop;
};

// The check over bytes already in memory: signature, version, the pattern pass, verdict and
// texts, exactly as Check does them for a file's bytes. Writes into the record's texts only.
bool check_pdf_bytes(PdfScanResult& record, const unsigned char* data, std::size_t size);

}  // namespace korvane
