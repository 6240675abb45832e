/*
 * Checks a remote name before it reaches the target, and compares a put's byte counts afterwards.
 */
#include "netservices/upload_target.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"

bool IsSafeRemoteName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (unsigned char c : name) {
        // CR and LF are below 0x20; bytes from 0x80 up, as in UTF-8 names, pass.
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') {
            return false;
        }
    }
    return true;
}

bool CUploadTarget::CheckArrived(const std::string& remoteName, unsigned long long sent,
                                 unsigned long long there) {
    if (sent == there) {
        return true;
    }
    // The format takes the bytes found before the bytes sent.
    m_errorText = qm::FormatString(IDS_UPLOAD_SIZE_DIFFERS, remoteName.c_str(), there, sent);
    return false;
}
