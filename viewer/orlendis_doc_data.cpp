/*
 * Writes and reads a document's fields in one fixed order: the sealed password, the server, the
 * camera number, the rate, then the window's left, top, right and bottom edges. Load reads all of
 * it into locals before assigning any member.
 */
#include "viewer/orlendis_doc_data.h"

#include "platform/protected_password.h"

#include <algorithm>

namespace qm {

bool OrlendisDocData::Store(CArchive& archive, const RECT& window) const {
    std::optional<std::string> sealed = ProtectForUser(password);
    if (!sealed) {
        return false;
    }
    archive.WriteString(*sealed);
    archive.WriteString(server);
    archive.WriteInt32(cameraNumber);
    archive.WriteInt32(rate);
    // This edge order must match the order in which Load rebuilds the rectangle from edges.
    for (LONG edge : {window.left, window.top, window.right, window.bottom}) {
        archive.WriteInt32(edge);
    }
    return true;
}

bool OrlendisDocData::Load(CArchive& archive, RECT& window) {
    std::string storedPassword;
    std::string storedServer;
    std::int32_t storedCamera = 0;
    std::int32_t storedRate = 0;
    std::int32_t edges[4] = {};
    // The && chain stops at the first failed read, and later edge reads are skipped once read is
    // false.
    bool read = archive.ReadString(storedPassword) && archive.ReadString(storedServer) &&
                archive.ReadInt32(storedCamera) && archive.ReadInt32(storedRate);
    for (std::int32_t& edge : edges) {
        read = read && archive.ReadInt32(edge);
    }
    if (!read) {
        return false;
    }
    // A password that is not sealed is taken as it was stored.
    if (IsProtectedForUser(storedPassword)) {
        password = UnprotectForUser(storedPassword).value_or(std::string());
    } else {
        password = storedPassword;
    }
    server = storedServer;
    // A stored camera 0 loads as 1, and a stored 35 loads as 20.
    cameraNumber = std::clamp<int>(storedCamera, kMinCamera, kMaxCamera);
    rate = std::clamp<int>(storedRate, kMinRate, kMaxRate);
    window = {edges[0], edges[1], edges[2], edges[3]};
    return true;
}

} // namespace qm
