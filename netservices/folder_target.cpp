/*
 * Implements an upload target on a mounted folder with plain file calls. Each operation first
 * checks the remote name, builds the full path with JoinPath and, on failure, leaves a readable
 * reason in m_errorText through SetSystemError. Put copies through qm::AtomicFile, commits it and
 * then compares the bytes read with the size the file shows afterwards.
 */
#include "netservices/folder_target.h"

#include "platform/atomic_file.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/system_error_text.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kCopyBlock = 64 * 1024;

} // namespace

// Trailing separators of the first part and leading ones of the second are dropped before one is
// put between: "/mnt/cam/" and "/pics" give "/mnt/cam/pics", "/" and "" give "/", and "" and "a"
// give "/a".
std::string JoinPath(const std::string& first, const std::string& second) {
    size_t firstEnd = first.find_last_not_of('/');
    size_t secondStart = second.find_first_not_of('/');
    std::string head =
        firstEnd == std::string::npos ? std::string() : first.substr(0, firstEnd + 1);
    std::string tail =
        secondStart == std::string::npos ? std::string() : second.substr(secondStart);
    if (tail.empty()) {
        return head.empty() && !first.empty() ? "/" : head;
    }
    return head + "/" + tail;
}

CFolderTarget::CFolderTarget(const std::string& folder, const std::string& directory)
    : m_folder(JoinPath(folder, directory)) {}

std::string CFolderTarget::GetPath(const std::string& remoteName) const {
    return JoinPath(m_folder, remoteName);
}

UINT CFolderTarget::Connect() {
    struct stat status {};
    if (stat(m_folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        // A zero errno is reported as ENOTDIR.
        SetSystemError(errno ? errno : ENOTDIR);
        return IDS_NO_DESTINATION_DIRECTORY;
    }
    return 0;
}

bool CFolderTarget::Put(const std::string& localPath, const std::string& remoteName) {
    if (!CheckName(remoteName)) {
        return false;
    }
    std::FILE* source = std::fopen(localPath.c_str(), "rb");
    if (!source) {
        SetSystemError(errno);
        return false;
    }
    qm::AtomicFile target(GetPath(remoteName));
    bool copied = target.IsOpen();
    if (!copied && errno == ENOENT) {
        // The folder went away since the connect (removed, or its mount gone).
        std::fclose(source);
        m_errorText = qm::LoadString(IDS_NO_DESTINATION_DIRECTORY);
        return false;
    }
    unsigned long long sent = 0;
    std::array<char, kCopyBlock> block;
    // Blocks are copied until a short read, which means end of file or a read error: a
    // 150,000-byte file goes as 65,536, 65,536 and 18,928 bytes, and a file of exactly one block
    // ends with a read of 0.
    while (copied) {
        size_t read = std::fread(block.data(), 1, block.size(), source);
        copied = !std::ferror(source) && target.Write(block.data(), read);
        sent += read;
        if (read < block.size()) {
            break;
        }
    }
    // errno is saved before fclose can change it; it is used when Commit fails without an errno of
    // its own.
    int error = errno;
    std::fclose(source);
    if (!copied || !target.Commit()) {
        SetSystemError(errno ? errno : error);
        return false;
    }
    struct stat written {};
    if (stat(GetPath(remoteName).c_str(), &written) != 0) {
        SetSystemError(errno);
        return false;
    }
    // sent counts the bytes read; it goes to CheckArrived together with the size the folder now
    // shows for the name.
    return CheckArrived(remoteName, sent, static_cast<unsigned long long>(written.st_size));
}

bool CFolderTarget::Rename(const std::string& from, const std::string& to) {
    if (!CheckName(from) || !CheckName(to)) {
        return false;
    }
    if (std::rename(GetPath(from).c_str(), GetPath(to).c_str()) != 0) {
        SetSystemError(errno);
        return false;
    }
    return true;
}

bool CFolderTarget::Delete(const std::string& remoteName) {
    if (!CheckName(remoteName)) {
        return false;
    }
    if (unlink(GetPath(remoteName).c_str()) != 0) {
        SetSystemError(errno);
        return false;
    }
    return true;
}

std::optional<bool> CFolderTarget::Holds(const std::string& remoteName) {
    if (!CheckName(remoteName)) {
        // An unsafe name answers false, not unknown, with the reason left in m_errorText.
        return false;
    }
    struct stat status {};
    if (stat(GetPath(remoteName).c_str(), &status) == 0) {
        // Something at the name that is not a regular file, such as a directory, counts as not
        // held.
        return S_ISREG(status.st_mode);
    }
    if (errno == ENOENT) {
        return false;
    }
    // Any other stat error means the folder could not be asked: nullopt, with the reason set.
    SetSystemError(errno);
    return std::nullopt;
}

bool CFolderTarget::CheckName(const std::string& name) {
    if (!IsSafeRemoteName(name)) {
        m_errorText = qm::LoadString(IDS_UPLOAD_UNSAFE_NAME);
        return false;
    }
    return true;
}

void CFolderTarget::SetSystemError(int error) {
    if (error == ENOSPC || error == EDQUOT) {
        m_errorText = qm::FormatString(IDS_TRANSFER_DISK_FULL, m_folder.c_str());
        return;
    }
    m_errorText = GetSystemErrorText(static_cast<DWORD>(error));
    // System texts may end in a line break; it is taken off so the reason fits one log line.
    while (!m_errorText.empty() && (m_errorText.back() == '\n' || m_errorText.back() == '\r')) {
        m_errorText.pop_back();
    }
}
