// Saving a whole file so that it stays the same file: same links, owner, mode, ACLs and
// extended attributes, with the old or the new bytes recoverable at every moment.
#include "platform/file_io.h"
#include "platform/native_file.h"
#include "platform/save_temporary.h"

#include <algorithm>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#endif

namespace korvane {

#ifdef _WIN32

namespace {

using native::widen;

bool write_all(HANDLE h, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

SaveResult save_file_bytes(const std::string& path, const std::uint8_t* data, std::size_t size,
                           const SaveOptions&) {
    SaveResult result;
    if (path.empty()) return result;
    const std::wstring target = widen(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return result;
    const std::wstring temp = target + L".korvane-tmp";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return result;
    bool ok = write_all(h, data, size) && FlushFileBuffers(h);
    ok = CloseHandle(h) && ok;
    if (ok) {
        // ReplaceFileW keeps the target's attributes and security; a new target is simply moved.
        ok = attributes != INVALID_FILE_ATTRIBUTES
                 ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                 : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) DeleteFileW(temp.c_str());
    result.status = ok ? WriteStatus::ok : WriteStatus::write_failed;
    if (ok)
        result.method =
            attributes != INVALID_FILE_ATTRIBUTES ? SaveMethod::replaced : SaveMethod::created;
    return result;
}

SaveResult save_file_content(const std::string& path, const SaveContent& content,
                             const SaveOptions& options) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(content.size));
    if (!bytes.empty() && !content.read(0, bytes.data(), bytes.size())) {
        SaveResult r;
        r.status = WriteStatus::write_failed;
        return r;
    }
    return save_file_bytes(path, bytes.data(), bytes.size(), options);
}

#else  // POSIX

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 30;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

using native::Descriptor;

bool write_all_at(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const std::size_t chunk = size > kChunk ? kChunk : size;
        const ssize_t n = ::pwrite(fd, data, chunk, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t chunk = size > kChunk ? kChunk : size;
        const ssize_t n = ::write(fd, data, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

#ifdef __linux__
// Writeback of a large save starts piece by piece while the rest is still being written, so the
// closing fsync finds little left to do; waiting for the piece before last keeps the dirty pages
// of one save to about two pieces.
constexpr std::size_t kWritebackPiece = std::size_t{32} << 20;
#endif

// Writes the content of a regular file from `offset`; the caller syncs it afterwards.
bool write_for_sync(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
#ifdef __linux__
    off_t previous = -1;
    while (size > 0) {
        const std::size_t piece = std::min(size, kWritebackPiece);
        if (!write_all_at(fd, data, piece, offset)) return false;
        // Both calls only schedule or wait for writeback; a failed write to disk is still
        // reported by the fsync that ends every save.
        ::sync_file_range(fd, offset, static_cast<off_t>(piece), SYNC_FILE_RANGE_WRITE);
        if (previous >= 0)
            ::sync_file_range(
                fd, previous, static_cast<off_t>(kWritebackPiece),
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        previous = offset;
        data += piece;
        size -= piece;
        offset += static_cast<off_t>(piece);
    }
    return true;
#else
    return write_all_at(fd, data, size, offset);
#endif
}

// Copies the whole content of `from` (from its start) to the start of `to`; the length copied.
bool copy_content(int from, int to, off_t& copied) {
    std::vector<std::uint8_t> block(kCopyChunk);
    copied = 0;
    for (;;) {
        const ssize_t n = ::pread(from, block.data(), block.size(), copied);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!write_all_at(to, block.data(), static_cast<std::size_t>(n), copied)) return false;
        copied += n;
    }
}

// fsync that accepts targets which cannot be synced (some devices and pipes).
bool flush_to_disk(int fd) {
    if (::fsync(fd) == 0) return true;
    return errno == EINVAL || errno == EROFS;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes a rename or a new name in the folder durable; a folder that cannot be synced does not
// undo the save.
void sync_folder(const std::string& folder) {
    const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

// A new file of our own beside the target (or in `folder`): a short name, since one built from
// the target's could pass the 255-byte limit of a file name when the target's own name is long.
// Private (0600) unless `mode` is given: then created with it, so that the umask and the
// folder's default ACL shape it as they shape any new file there.
int make_temporary(const std::string& folder, const char* stem, std::string& name,
                   mode_t mode = 0) {
    if (mode == 0) {
        name = folder + "/" + stem + "-XXXXXX";
        return ::mkstemp(name.data());
    }
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Only a free name is wanted (O_EXCL refuses a taken one), not an unguessable one.
    std::minstd_rand random(static_cast<std::uint_fast32_t>(::getpid()) * 2654435761u ^
                            static_cast<std::uint_fast32_t>(
                                std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/" + stem + "-";
        for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        const int fd =
            ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

struct ExtendedAttribute {
    std::string name;
    std::string value;
    bool operator==(const ExtendedAttribute&) const = default;
};

bool contains(const std::vector<ExtendedAttribute>& list, const ExtendedAttribute& a) {
    return std::find(list.begin(), list.end(), a) != list.end();
}

// Every extended attribute of the file (ACLs are stored as such); false when they cannot all be
// read. A file system without extended attributes has none.
bool read_attributes(int fd, std::vector<ExtendedAttribute>& out) {
    ssize_t n = ::flistxattr(fd, nullptr, 0);
    if (n < 0) return errno == ENOTSUP;
    std::string names(static_cast<std::size_t>(n), '\0');
    n = ::flistxattr(fd, names.data(), names.size());
    if (n < 0) return false;
    names.resize(static_cast<std::size_t>(n));
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.empty()) continue;
        ssize_t len = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (len < 0) return false;
        std::string value(static_cast<std::size_t>(len), '\0');
        len = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (len < 0) return false;
        value.resize(static_cast<std::size_t>(len));
        out.push_back({name, std::move(value)});
    }
    return true;
}

bool same_attributes(int fd, const std::vector<ExtendedAttribute>& expected) {
    std::vector<ExtendedAttribute> got;
    if (!read_attributes(fd, got) || got.size() != expected.size()) return false;
    for (const ExtendedAttribute& e : expected) {
        if (!contains(got, e)) return false;
    }
    return true;
}

bool in_my_groups(gid_t gid) {
    if (gid == ::getegid()) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == gid) return true;
    }
    return false;
}

// Whether a new file of ours could take the old one's owner and group at all: a cheap test
// before a whole new file is written for nothing.
bool could_carry_owner(const struct stat& old) {
    if (::geteuid() == 0) return true;
    return old.st_uid == ::geteuid() && in_my_groups(old.st_gid);
}

// Gives the new file the old one's owner, group, mode and extended attributes, then checks that
// it holds them all; false when anything differs (the caller then writes in place instead).
// Called after the content is written: a write may clear set-id bits and file capabilities.
bool carry_identity(int fd, const struct stat& old,
                    const std::vector<ExtendedAttribute>& attributes) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
    if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
    for (const ExtendedAttribute& a : attributes) {
        if (::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0) return false;
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
           (now.st_mode & 07777) == (old.st_mode & 07777) && same_attributes(fd, attributes);
}

// A write into a file clears its file capabilities, and its set-id bits when the writer is not
// root; the kernel does so to keep a changed program from keeping its privileges. A save is
// asked for by someone who may write the file, so they are put back where this process may
// (the owner, or root); where it may not, the content is saved without them.
void restore_privileges(int fd, const struct stat& old,
                        const std::vector<ExtendedAttribute>& attributes) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) != (old.st_mode & 07777))
        ::fchmod(fd, old.st_mode & 07777);
    std::vector<ExtendedAttribute> present;
    if (!read_attributes(fd, present)) return;
    for (const ExtendedAttribute& a : attributes) {
        if (!contains(present, a))
            ::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0);
    }
}

// The pieces of a content go through one buffer of this size.
constexpr std::size_t kContentPiece = std::size_t{8} << 20;

// Writes the whole content from offset 0, piece by piece (see write_for_sync).
bool write_content_for_sync(int fd, const SaveContent& content) {
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(content.size, kContentPiece)));
    for (std::uint64_t at = 0; at < content.size;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(content.size - at, kContentPiece));
        if (!content.read(at, buffer.data(), n)) return false;
        if (!write_for_sync(fd, buffer.data(), n, static_cast<off_t>(at))) return false;
        at += n;
    }
    return true;
}

bool write_content(int fd, const SaveContent& content) {
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(content.size, kContentPiece)));
    for (std::uint64_t at = 0; at < content.size;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(content.size - at, kContentPiece));
        if (!content.read(at, buffer.data(), n) || !write_all(fd, buffer.data(), n)) return false;
        at += n;
    }
    return true;
}

SaveContent content_of(const std::uint8_t* data, std::size_t size) {
    SaveContent c;
    c.size = size;
    c.read = [data](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
        std::copy(data + offset, data + offset + n, out);
        return true;
    };
    return c;
}

// A device: it cannot be replaced, only written. Non-blocking open: a FIFO without a reader
// fails at once instead of hanging the caller.
SaveResult write_device(const std::string& path, const SaveContent& content, bool follow_links) {
    SaveResult r;
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                                           (follow_links ? 0 : O_NOFOLLOW)));
    if (fd.get() < 0) return r;
    const int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl >= 0)
        ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);  // the write itself may wait as usual
    bool ok = write_content(fd.get(), content) && flush_to_disk(fd.get());
    ok = fd.close() && ok;
    r.status = ok ? WriteStatus::ok : WriteStatus::write_failed;
    r.method = SaveMethod::in_place;
    return r;
}

// Writes the new bytes into the file itself. First a full copy of the old content goes beside
// it (or into the temporary folder when its folder takes no new file) and is synced; after the
// new content is synced the copy goes. On a failure the old content is put back from the copy;
// only when that fails too does the copy stay, and its name is returned.
SaveResult write_in_place(const std::string& target, const struct stat& old,
                          const SaveContent& content) {
    const std::size_t size = static_cast<std::size_t>(content.size);
    SaveResult r;
    Descriptor file(
        ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat now {};
    if (file.get() < 0 || ::fstat(file.get(), &now) != 0 || now.st_ino != old.st_ino ||
        now.st_dev != old.st_dev)
        return r;

    std::vector<ExtendedAttribute> attributes;
    if (!read_attributes(file.get(), attributes)) attributes.clear();  // none can be put back then

    std::string copy_name;
    Descriptor copy(make_temporary(folder_of(target), ".korvane-backup", copy_name));
    if (copy.get() < 0) {
        std::error_code ec;
        const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        if (!ec) copy.reset(make_temporary(tmp.string(), "korvane-backup", copy_name));
    }
    if (copy.get() < 0) return r;
    off_t old_length = 0;
    if (!copy_content(file.get(), copy.get(), old_length) || ::fsync(copy.get()) != 0) {
        copy.reset();
        ::unlink(copy_name.c_str());
        r.status = WriteStatus::write_failed;
        return r;
    }
    sync_folder(folder_of(copy_name));

    r.method = SaveMethod::in_place;
    bool written = write_content_for_sync(file.get(), content) &&
                   ::ftruncate(file.get(), static_cast<off_t>(size)) == 0;
    restore_privileges(file.get(), old, attributes);
    written = written && ::fsync(file.get()) == 0;
    if (written) {
        r.status = WriteStatus::ok;
    } else {
        r.status = WriteStatus::write_failed;
        off_t restored = 0;
        bool back = copy_content(copy.get(), file.get(), restored) && restored == old_length &&
                    ::ftruncate(file.get(), old_length) == 0;
        restore_privileges(file.get(), old, attributes);
        back = back && ::fsync(file.get()) == 0;
        if (!back) {
            r.kept_copy = copy_name;
            return r;
        }
    }
    copy.reset();
    ::unlink(copy_name.c_str());
    return r;
}

// Writes a new file beside the target and renames it over the target (or to the free name).
// With `old`, the new file must carry the old one's identity first; when it cannot, nothing is
// renamed and `carried` is false.
SaveResult write_and_rename(const std::string& target, const struct stat* old,
                            const std::vector<ExtendedAttribute>& attributes,
                            const SaveContent& content, bool& carried) {
    SaveResult r;
    carried = true;
    const std::string folder = folder_of(target);
    remove_stale_save_temporaries(folder);  // those of saves killed outright
    std::string temp;
    // A new file is created as any new file is; one that replaces a file takes that file's
    // identity and stays private until it has.
    Descriptor fd(make_temporary(folder, kSaveTemporaryStem, temp, old ? 0 : 0666));
    if (fd.get() < 0) {
        carried = old == nullptr;  // an existing file in a folder that takes no new file: in place
        return r;
    }
    const SaveTemporaryGuard guard(temp, fd.get());  // removed if a signal ends the process
    bool ok = write_content_for_sync(fd.get(), content) && ::fsync(fd.get()) == 0;
    if (ok && old) {
        carried = carry_identity(fd.get(), *old, attributes);
        ok = carried && ::fsync(fd.get()) == 0;
    }
    ok = fd.close() && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        // A file mounted over its name (a container's /etc/hosts) cannot be replaced, only
        // written: in place.
        if (old && (errno == EBUSY || errno == EXDEV)) carried = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        r.status = WriteStatus::write_failed;
        return r;
    }
    sync_folder(folder);
    r.status = WriteStatus::ok;
    r.method = old ? SaveMethod::replaced : SaveMethod::created;
    return r;
}

// Content that reads the file it replaces goes to a temporary file first; the in-place write
// then copies from there.
SaveResult write_in_place_staged(const std::string& target, const struct stat& old,
                                 const SaveContent& content) {
    SaveResult r;
    std::string staged;
    Descriptor fd(make_temporary(folder_of(target), ".korvane-stage", staged));
    if (fd.get() < 0) {
        std::error_code ec;
        const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        if (!ec) fd.reset(make_temporary(tmp.string(), "korvane-stage", staged));
    }
    if (fd.get() < 0) return r;
    ::unlink(staged.c_str());  // the descriptor keeps it as long as it is needed
    if (!write_content(fd.get(), content)) {
        r.status = WriteStatus::write_failed;
        return r;
    }
    SaveContent copy;
    copy.size = content.size;
    const int from = fd.get();
    copy.read = [from](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t got =
                ::pread(from, out + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    };
    return write_in_place(target, old, copy);
}

}  // namespace

SaveResult save_file_bytes(const std::string& path, const std::uint8_t* data, std::size_t size,
                           const SaveOptions& options) {
    return save_file_content(path, content_of(data, size), options);
}

SaveResult save_file_content(const std::string& path, const SaveContent& content,
                             const SaveOptions& options) {
    SaveResult r;
    if (path.empty()) return r;
    struct stat link_info {};
    if (::lstat(path.c_str(), &link_info) != 0) {
        if (errno != ENOENT) return r;
        // Renamed over the name: a link planted there meanwhile is replaced, never followed.
        bool carried = true;
        return write_and_rename(path, nullptr, {}, content, carried);
    }
    if (S_ISLNK(link_info.st_mode) && !options.follow_links) return r;
    struct stat st = link_info;
    // A dangling link is refused: writing would either replace the link by a file or create its
    // target, which may lie anywhere.
    if (options.follow_links && ::stat(path.c_str(), &st) != 0) return r;
    if (S_ISDIR(st.st_mode)) return r;
    if (!S_ISREG(st.st_mode)) return write_device(path, content, options.follow_links);
    // A file this process may not write is not replaced; one it may write (root may write any)
    // but whose owner took every write bit away is written only when the user has said so.
    if (::access(path.c_str(), W_OK) != 0) return r;
    if ((st.st_mode & 0222) == 0 && !options.overwrite_read_only) {
        r.status = WriteStatus::read_only;
        return r;
    }
    // A link is followed so that the link itself survives. Without following, every later open
    // of the name is no-follow and the rename replaces whatever the name then is.
    std::string target = path;
    if (S_ISLNK(link_info.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) return r;
        target = real;
        std::free(real);
    }

    std::vector<ExtendedAttribute> attributes;
    bool can_rename = st.st_nlink == 1 && could_carry_owner(st);
    if (can_rename) {
        Descriptor old(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        can_rename = old.get() >= 0 && read_attributes(old.get(), attributes);
    }
    if (can_rename) {
        bool carried = true;
        SaveResult renamed = write_and_rename(target, &st, attributes, content, carried);
        if (carried) return renamed;
        // The new file could not take everything over (an attribute this process may not set,
        // a group it is not in): the old file is kept and written in place.
    }
    return content.reads_target ? write_in_place_staged(target, st, content)
                                : write_in_place(target, st, content);
}

#endif

SaveResult save_file_bytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    return save_file_bytes(path, data, size, SaveOptions{});
}

}  // namespace korvane
