#pragma once

#include <filesystem>
#include <string>

namespace qm::test {

// A private folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at a fresh folder for the life of the test
// process, so that no test reads or writes a real user's settings.
void UseTemporaryHome();

// The project's source folder (fixtures live under tests/).
std::filesystem::path SourceDir();

} // namespace qm::test
