/*
 * Writes a shell script under the given name into its own temporary folder and puts that folder
 * first on PATH, so a child process that looks the name up runs the script; the destructor puts
 * PATH back, and Read returns a file from the folder.
 */
#include "fake_program.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qm::test {

FakeProgram::FakeProgram(const std::string& name, const std::string& script) {
    std::filesystem::path path = m_dir / name;
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    const char* old = std::getenv("PATH");
    m_oldPath = old ? old : "";
    setenv("PATH", (m_dir.Path().string() + ":" + m_oldPath).c_str(), 1);
}

FakeProgram::~FakeProgram() {
    setenv("PATH", m_oldPath.c_str(), 1);
}

std::string FakeProgram::Read(const std::string& file) const {
    std::ifstream in(m_dir / file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace qm::test
