#pragma once

#include <string>

namespace qm {

// Whether the folder lies on a network file system (NFS, SMB/CIFS, AFS, Ceph). A folder that
// does not exist yet is judged by its nearest existing parent.
bool IsOnNetworkFileSystem(const std::string& folder);

} // namespace qm
