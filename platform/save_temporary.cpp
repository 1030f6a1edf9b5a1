#include "platform/save_temporary.h"

#include <atomic>
#include <cstring>

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "platform/native_file.h"
#endif

namespace korvane {

bool is_save_temporary_name(std::string_view name) {
    const std::string_view stem = kSaveTemporaryStem;
    if (name.size() != stem.size() + 7 || name.substr(0, stem.size()) != stem ||
        name[stem.size()] != '-')
        return false;
    for (const char c : name.substr(stem.size() + 1)) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!ok) return false;
    }
    return true;
}

#ifndef _WIN32

namespace {

// The names being written, for the signal handler: fixed slots, since a handler may neither
// allocate nor lock. A name too long for a slot is left to the stale-file removal.
constexpr int kSlots = 16;
constexpr std::size_t kSlotBytes = 4096;

struct Slot {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a name
    char path[kSlotBytes];
};
Slot g_slots[kSlots];

constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                            SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

void remove_on_signal(int signal_number) {
    const int saved = errno;
    for (Slot& slot : g_slots) {
        if (slot.state.load() == 2) ::unlink(slot.path);
    }
    errno = saved;
    // The default action, as if this handler had never been there: the process ends with the
    // signal (the parent sees it), once this handler returns and the signal is unblocked.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void install_handlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int s : kSignals) {
            struct sigaction current {};
            if (::sigaction(s, nullptr, &current) != 0) continue;
            if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
            struct sigaction ours {};
            ours.sa_handler = remove_on_signal;
            sigemptyset(&ours.sa_mask);
            ours.sa_flags = SA_RESTART;
            ::sigaction(s, &ours, nullptr);
        }
    });
}

bool older_than(const struct stat& st, std::chrono::seconds age) {
    const std::time_t now = std::time(nullptr);
    return now - st.st_mtime >= static_cast<std::time_t>(age.count());
}

}  // namespace

SaveTemporaryGuard::SaveTemporaryGuard(const std::string& path, int fd) {
    // Held until the file is closed: the stale-file removal of any process passes it by.
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
    install_handlers();
    if (path.size() >= kSlotBytes) return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!g_slots[i].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(2);
        m_slot = i;
        return;
    }
}

SaveTemporaryGuard::~SaveTemporaryGuard() {
    if (m_slot >= 0) g_slots[m_slot].state.store(0);
}

std::size_t remove_stale_save_temporaries(const std::string& folder, std::chrono::seconds min_age) {
    const native::Descriptor dir(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (dir.get() < 0) return 0;
    const int listing_fd = ::dup(dir.get());
    if (listing_fd < 0) return 0;
    DIR* listing = ::fdopendir(listing_fd);
    if (!listing) {
        ::close(listing_fd);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!is_save_temporary_name(entry->d_name)) continue;
        struct stat named {};
        if (::fstatat(dir.get(), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(named.st_mode) || named.st_nlink != 1 || named.st_uid != ::geteuid() ||
            !older_than(named, min_age))
            continue;
        const native::Descriptor file(::openat(
            dir.get(), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // in use
        // Still the file that was looked at, and still not written to since.
        struct stat opened {};
        struct stat again {};
        if (::fstat(file.get(), &opened) != 0 ||
            ::fstatat(dir.get(), entry->d_name, &again, AT_SYMLINK_NOFOLLOW) != 0 ||
            opened.st_ino != named.st_ino || opened.st_dev != named.st_dev ||
            again.st_ino != named.st_ino || again.st_dev != named.st_dev ||
            !older_than(again, min_age))
            continue;
        if (::unlinkat(dir.get(), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

#else  // Windows: a temporary file there is removed by the save's own error path only.

SaveTemporaryGuard::SaveTemporaryGuard(const std::string&, int) {}
SaveTemporaryGuard::~SaveTemporaryGuard() = default;

std::size_t remove_stale_save_temporaries(const std::string&, std::chrono::seconds) {
    return 0;
}

#endif

}  // namespace korvane
