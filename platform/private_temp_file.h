#pragma once

#include <cstddef>
#include <string>

namespace qm {

// A file only this user can open, made with mkstemp under the temporary folder ($TMPDIR, else
// /tmp) so that no other user can predict its name or swap it; removed with the object.
class PrivateTempFile {
public:
    // The name is prefix + six random characters + suffix (an extension, say).
    PrivateTempFile(const std::string& prefix, const std::string& suffix);
    ~PrivateTempFile();
    PrivateTempFile(const PrivateTempFile&) = delete;
    PrivateTempFile& operator=(const PrivateTempFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }
    // For writers that fill the file themselves; -1 once WriteAll closed it.
    int Descriptor() const { return m_fd; }
    // Writes every byte and closes the file; false on any shortfall.
    bool WriteAll(const void* data, std::size_t size);

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace qm
