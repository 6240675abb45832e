#pragma once

#include "netservices/upload_target.h"

#include <string>

// An upload into a folder: a local one, or a network share through the folder it is mounted on.
class CFolderTarget : public CUploadTarget {
public:
    // folder must be absolute; directory lies below it ("" for the folder itself).
    CFolderTarget(const std::string& folder, const std::string& directory);

    // IDS_NO_DESTINATION_DIRECTORY when the target folder does not exist.
    UINT Connect() override;
    // Copies through a temporary file in the target folder, so the name never holds a part.
    bool Put(const std::string& localPath, const std::string& remoteName) override;
    // One rename in the target folder: the only copy is never deleted first.
    bool Rename(const std::string& from, const std::string& to) override;
    bool Delete(const std::string& remoteName) override;
    std::optional<bool> Holds(const std::string& remoteName) override;

    // The target folder and a file in it, joined with one separator each.
    const std::string& GetFolder() const { return m_folder; }
    std::string GetPath(const std::string& remoteName) const;

private:
    bool CheckName(const std::string& name);
    void SetSystemError(int error);

    std::string m_folder;
};

// Joins two path parts with exactly one separator between them.
std::string JoinPath(const std::string& first, const std::string& second);
