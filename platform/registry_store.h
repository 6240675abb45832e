#pragma once

#include "platform/registry_tree.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace qm {

enum class RegistryRoot { CurrentUser, LocalMachine, ClassesRoot };

// The settings store: one text file per root in the "quillmere" folder of the user's
// configuration folder, shared by both programs and by every thread.
//
// Readers get a parsed snapshot, re-read only when the file changed. A change takes an exclusive
// lock on a companion lock file, re-reads the file, applies itself and replaces the file by a
// complete new one (temporary file, fsync, rename), so two processes writing at once never lose
// each other's values and a crash never leaves half a file. Files are private to the user (0600).
//
// A file that cannot be read whole (cut in the middle of a line, emptied, damaged) is kept
// beside it as it was (".damaged-<time>-<process>"), then holds every key and value that could be
// read; what was left out is reported once through qm::ShowNotice. A file that cannot be kept
// is never written over.
class RegistryStore {
public:
    static std::shared_ptr<const RegistryTree> Read(RegistryRoot root);

    // Applies change to the current contents; a change that returns an error code other than
    // ERROR_SUCCESS writes nothing and its code is returned. Failures to write give
    // ERROR_ACCESS_DENIED, ERROR_DISK_FULL or ERROR_WRITE_FAULT.
    static LONG Change(RegistryRoot root, const std::function<LONG(RegistryTree&)>& change);

    static std::filesystem::path FilePath(RegistryRoot root);

    // Whether a change could be saved now: the file is written again as it is. ERROR_SUCCESS or
    // the error a change would get.
    static LONG CheckWritable(RegistryRoot root);
    // A write error of Change as the end of a sentence the user reads ("the settings folder
    // %s is read-only.").
    static std::string DescribeError(LONG error);
};

} // namespace qm
