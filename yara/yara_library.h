// libyara's process-wide state: initialised while any rule set lives.
#pragma once

namespace korvane {

// Holds one reference on libyara's initialisation (yr_initialize counts them); false from ok()
// when the library could not start (no memory for its tables).
class YaraLibrary {
public:
    YaraLibrary();
    ~YaraLibrary();
    YaraLibrary(const YaraLibrary&) = delete;
    YaraLibrary& operator=(const YaraLibrary&) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

}  // namespace korvane
