#include "yara/yara_library.h"

#include <yara.h>

#include <mutex>

namespace korvane {
namespace {

// yr_initialize and yr_finalize count their calls without a lock of their own.
std::mutex& library_mutex() {
    static std::mutex m;
    return m;
}

bool start() {
    std::lock_guard<std::mutex> lock(library_mutex());
    return yr_initialize() == ERROR_SUCCESS;
}

}  // namespace

YaraLibrary::YaraLibrary() : m_ok(start()) {}

YaraLibrary::~YaraLibrary() {
    if (!m_ok) return;
    std::lock_guard<std::mutex> lock(library_mutex());
    yr_finalize();
}

}  // namespace korvane
