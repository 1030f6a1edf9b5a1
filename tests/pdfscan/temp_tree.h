// A temporary folder for tests, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace korvane::testing {

// Makes a randomly named folder under the system's temporary directory and deletes it when the
// object goes out of scope. Paths given to its methods must not start with a separator, since
// operator/ would then drop the root.
class TempTree {
public:
    TempTree() {
        std::random_device rd;
        m_root = std::filesystem::temp_directory_path() /
                 ("korvane-pdf-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_root);
    }
    ~TempTree() {
        std::error_code ec;
        // With an error_code a failed removal does not throw out of the destructor.
        std::filesystem::remove_all(m_root, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    std::string path(const std::string& relative) const { return (m_root / relative).string(); }

    // Writes a file (creating its folders) and returns its full path.
    std::string write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path p = m_root / relative;
        std::filesystem::create_directories(p.parent_path());
        // An existing file is replaced, and the temporary stream closes at the end of this
        // statement, before the path is returned.
        std::ofstream(p, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    std::string folder(const std::string& relative) const {
        std::filesystem::create_directories(m_root / relative);
        return (m_root / relative).string();
    }

private:
    std::filesystem::path m_root;
};

}  // namespace korvane::testing
