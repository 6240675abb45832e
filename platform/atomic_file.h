#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

namespace qm {

struct AtomicFileOptions {
    // Keep the owner-only mode of the temporary file (files that hold passwords).
    bool privateToUser = false;
    // Sync the file before and the folder after the rename, so a crash cannot lose it either.
    bool synced = false;
};

// Writes a file so that it appears whole or not at all. The bytes go to a new temporary file of a
// unique name in the target's folder (the target's name followed by ".XXXXXX", six letters or
// digits, with the target's final mode), which replaces the target only when every byte reached
// the disk; a full disk or a write error leaves the previous file, or none, never a truncated one.
// The writer holds a lock on its temporary file until it is renamed or removed, so that a
// temporary file whose writer was killed can be told from one still being written.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path, AtomicFileOptions options = {});
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool IsOpen() const { return m_stream != nullptr; }
    // For libraries that write through stdio; errors are picked up by Commit.
    std::FILE* Stream() const { return m_stream; }
    bool Write(const void* data, std::size_t size);
    // Closes the temporary file and moves it to the target; false when anything failed.
    bool Commit();

private:
    std::string m_path;
    AtomicFileOptions m_options;
    std::string m_tempPath;
    std::FILE* m_stream = nullptr;
    // A second descriptor of the temporary file: its lock outlives the stream's close.
    int m_lockFd = -1;
};

// For a name of AtomicFile's temporary form, the name of the file it was to become; otherwise
// an empty string.
std::string AtomicFileTarget(const std::string& name);

// Removes a temporary file of AtomicFile's that no writer holds any more (its writer was killed
// or lost its power); one still being written stays. True when it was removed.
bool RemoveAbandonedAtomicFile(const std::string& path);

// Replaces path by a private, synced file holding exactly text. Returns 0 or the errno of the
// step that failed; path is then unchanged.
int ReplaceFileAtomically(const std::filesystem::path& path, const std::string& text);

} // namespace qm
