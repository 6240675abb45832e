/*
 * Gives PATH a new value for a scope and writes a one-file fake program into a private folder
 * whose path goes before the old PATH; Read returns a file left there, empty when it is missing.
 */
#include "support/fake_program.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qm::test {
namespace {

std::string CurrentPath() {
    const char* path = std::getenv("PATH");
    return path ? path : "";
}

} // namespace

ScopedPath::ScopedPath(const std::string& path) : m_previous(CurrentPath()) {
    setenv("PATH", path.c_str(), 1);
}

ScopedPath::~ScopedPath() {
    setenv("PATH", m_previous.c_str(), 1);
}

FakeProgram::FakeProgram(const std::string& name, const std::string& script)
    : m_path(m_dir.Path().string() + ":" + CurrentPath()) {
    std::filesystem::path path = m_dir / name;
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    // owner_all gives the owner the right to run the script by name.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

FakeProgram::~FakeProgram() = default;

std::string FakeProgram::Read(const std::string& file) const {
    std::ifstream in(m_dir / file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace qm::test
