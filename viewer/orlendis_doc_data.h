#pragma once

#include "platform/win_types.h"
#include "viewer/archive.h"

#include <string>

namespace qm {

// What a ".olv" file holds: the connection to one camera of a Quillmere web server and the
// viewer window's normal rectangle.
struct OrlendisDocData {
    static constexpr int kMinRate = 0;
    static constexpr int kMaxRate = 100;
    static constexpr int kMinCamera = 1;
    static constexpr int kMaxCamera = 20;

    int rate = kMaxRate;
    std::string password;
    std::string server = "localhost";
    int cameraNumber = kMinCamera;

    // The password is stored sealed for the user. False when it could not be sealed: nothing
    // is stored then, rather than the password in clear.
    bool Store(CArchive& archive, const RECT& window) const;
    // False for a damaged file, which leaves this untouched. Rate and camera number are kept
    // within their ranges; a sealed password that does not open (another user's) loads empty.
    bool Load(CArchive& archive, RECT& window);
};

} // namespace qm
