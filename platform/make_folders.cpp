/*
 * Creates a path's folders from the top down, one call per prefix before a slash, stopping at the
 * first real failure.
 */
#include "platform/make_folders.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

#ifdef _WIN32
#include <direct.h>
#endif

namespace korvane {
namespace {

bool is_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_one(const std::string& path, unsigned mode) {
#ifdef _WIN32
    (void)mode;
    return ::_mkdir(path.c_str()) == 0 || errno == EEXIST;
#else
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST;
#endif
}

}  // namespace

bool make_folders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    // Searching from 1 skips a root slash: "/a/b" makes "/a" here and "/a/b" below.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        if (!make_one(path.substr(0, at), mode)) return false;
    if (!make_one(path, mode)) return false;
    // EEXIST counts as success even for a plain file, so this check decides.
    return is_folder(path);
}

}  // namespace korvane
