#pragma once

#include "platform/win_types.h"

#include <optional>
#include <string>

// Where an upload puts its files: an FTP server or a folder. Remote names are single file
// names inside the target's directory; a name that is not one (IsSafeRemoteName) fails the step.
class CUploadTarget {
public:
    virtual ~CUploadTarget() = default;

    // 0, or the string id of the failure; GetErrorText() then says more.
    virtual UINT Connect() = 0;
    virtual void Disconnect() {}
    // TRUE while a connection is open that Disconnect closes.
    virtual BOOL IsConnected() const { return FALSE; }
    // Replaces remoteName with a copy of the local file.
    virtual bool Put(const std::string& localPath, const std::string& remoteName) = 0;
    // Success means the file is under the new name afterwards.
    virtual bool Rename(const std::string& from, const std::string& to) = 0;
    virtual bool Delete(const std::string& remoteName) = 0;
    // Whether a file lies under the name; none when the target could not tell.
    virtual std::optional<bool> Holds(const std::string& remoteName) = 0;

    // What the last failed step reported; empty when it said nothing.
    const std::string& GetErrorText() const { return m_errorText; }

protected:
    // A put succeeds only when the target holds as many bytes as were sent; false with the
    // error text set when it does not.
    bool CheckArrived(const std::string& remoteName, unsigned long long sent,
                      unsigned long long there);

    std::string m_errorText;
};

// One file name in the target's directory: not empty, not "." or "..", no separator, no control
// byte (which could end an FTP command early).
bool IsSafeRemoteName(const std::string& name);
