#include "platform/network_folder.h"

#include <filesystem>
#include <sys/vfs.h>

namespace qm {

namespace {

// The kernel's magic numbers of the network file systems (statfs(2)).
constexpr unsigned long kNetworkFileSystems[] = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x5346414F, // AFS
    0x00C36400, // Ceph
};

} // namespace

bool IsOnNetworkFileSystem(const std::string& folder) {
    std::filesystem::path path(folder);
    std::error_code error;
    while (!path.empty() && !std::filesystem::exists(path, error)) {
        const std::filesystem::path parent = path.parent_path();
        if (parent == path) {
            break;
        }
        path = parent;
    }
    struct statfs info {};
    if (path.empty() || statfs(path.c_str(), &info) != 0) {
        return false;
    }
    for (unsigned long type : kNetworkFileSystems) {
        if (static_cast<unsigned long>(info.f_type) == type) {
            return true;
        }
    }
    return false;
}

} // namespace qm
