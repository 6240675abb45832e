#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

// Lets the synced files that this thread commits while the batch is open share one sync of each
// folder: Flush (and the destructor) syncs every folder they went to, once, and only then
// removes the files given to RemoveAfterSync, so that a crash can never find an old file gone
// while its replacement's name is not on the disk yet, and then runs what AfterSync was given,
// so that a save is reported done only once its files are as they stay. Batches do not nest.
class FolderSyncBatch {
public:
    FolderSyncBatch();
    ~FolderSyncBatch();
    FolderSyncBatch(const FolderSyncBatch&) = delete;
    FolderSyncBatch& operator=(const FolderSyncBatch&) = delete;

    // A step that throws ends Flush with its exception; the steps after it are dropped. Call it
    // before the batch's end where a step may throw: the destructor drops such an exception.
    void Flush();
    // Removes the file after the open batch's syncs, or at once when none is open.
    static void RemoveAfterSync(const std::string& path);
    // Runs step after the open batch's syncs and removals, or at once when none is open.
    static void AfterSync(std::function<void()> step);
    // The open batch takes the folder; false when none is open.
    static bool DeferFolderSync(const std::string& folder);

private:
    std::vector<std::string> m_folders;
    std::vector<std::string> m_removals;
    std::vector<std::function<void()>> m_afterSync;
};

// Replaces path by a private, synced file holding exactly text. Returns 0 or the errno of the
// step that failed; path is then unchanged.
int ReplaceFileAtomically(const std::filesystem::path& path, const std::string& text);

} // namespace qm
