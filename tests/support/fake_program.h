#pragma once

#include "support/temp_dir.h"

#include <string>

namespace qm::test {

// PATH set to a value for the life of this object.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& path);
    ~ScopedPath();
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    std::string m_previous;
};

// A shell script under a private folder that stands first on PATH while this object lives, so
// that code starting the program by name finds the script instead of the real one.
class FakeProgram {
public:
    FakeProgram(const std::string& name, const std::string& script);
    ~FakeProgram();
    FakeProgram(const FakeProgram&) = delete;
    FakeProgram& operator=(const FakeProgram&) = delete;

    // The private folder, where scripts may leave what they record.
    const std::filesystem::path& Folder() const { return m_dir.Path(); }
    std::string Read(const std::string& file) const;

private:
    TempDir m_dir;
    ScopedPath m_path;
};

} // namespace qm::test
