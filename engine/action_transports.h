#pragma once

#include "platform/win_types.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCameraContext;

// One transfer of an upload gives up after this long without an answer or progress.
constexpr std::chrono::seconds kUploadTransferLimit{20};

// One alarm mail as the engine fills it: the transports turn it into their own message.
struct CAlarmMail {
    std::string m_from;
    std::string m_subject;
    std::string m_text;
    std::vector<std::string> m_recipients;
    std::vector<std::string> m_attachments; // full paths of the pictures
};

// A connection to an SMTP server, used by one mail thread at a time. Every wait of an
// implementation must have a deadline: closing a camera waits for its mail thread.
class CSmtpSession {
public:
    virtual ~CSmtpSession() = default;
    virtual BOOL Connect(const std::string& userName, const std::string& password) = 0;
    virtual BOOL SendMail(const CAlarmMail& mail) = 0;
    virtual std::string GetLastErrorText() const = 0;
    virtual void Disconnect() = 0;
    // From any thread: the wait under way and every later one end at once, as failures.
    virtual void Cancel() {}
};

// A camera's upload of its pictures and pages. Deleting it asks a running upload to stop and
// waits for it.
class CUploadJob {
public:
    virtual ~CUploadJob() = default;
    // FALSE when the upload could not start (one is running, no target).
    virtual BOOL StartUpload() = 0;
    virtual BOOL IsRunning() const = 0;
    // Asks a running upload to stop soon; it does not wait.
    virtual void RequestStop() {}
    // Percent of the current or last run, for the status bar; 100 once a run completed.
    virtual int GetProgress() const { return 0; }
    // When the last run completed; 0 before.
    virtual std::time_t GetLastUpload() const { return 0; }
    // Why the last run did not put everything on the target; empty when it did, or while a run
    // is under way.
    virtual std::string GetLastFailure() const { return {}; }
    // The steps of the current or last run while logging was on; a copy, safe while the run
    // appends to it.
    virtual std::string GetLogText() const { return {}; }
    // A run started while logging is on writes each step to the log text.
    virtual void SetLogging(BOOL /*logging*/) {}
    // The ids (CImageEntry::m_id) of the camera's records of the pictures the run under way
    // sends (those its page names). None between runs.
    virtual std::vector<std::uint64_t> GetPicturesInTransfer() const { return {}; }
    // How long one of its transfers may go without an answer or progress: the image worker
    // keeps a picture the run sends no longer than this past the time it was due to go.
    virtual std::chrono::milliseconds GetTransferTimeLimit() const { return kUploadTransferLimit; }
};

// What the alarm engine's actions need of the network services, which lie above the engine.
// The program installs them at start-up, before any camera opens; an action whose transport is
// missing fails as its transport would.
struct CActionTransports {
    std::function<std::unique_ptr<CSmtpSession>(const std::string& server, int port)> openSmtp;
    // The system's mail submission: 0 when sent, else the id of the error's text.
    std::function<UINT(const CAlarmMail& mail)> sendMapi;
    std::function<BOOL(const std::string& text, const std::vector<std::string>& recipients)>
        sendNetMessage;
    // The job gives up its use of the dial-up line through releaseConnection when a run ends.
    using ConnectionRelease = std::function<void(DWORD users)>;
    std::function<std::unique_ptr<CUploadJob>(CCameraContext& camera,
                                              ConnectionRelease releaseConnection)>
        makeUploadJob;
    // Dials the camera's phonebook entry; the process-wide dial-up lock is taken inside.
    std::function<BOOL(CCameraContext& camera)> dialIn;
    std::function<BOOL()> hangUp;
};

void InstallActionTransports(CActionTransports transports);
// A copy, so a thread keeps what it started with while another installs.
CActionTransports GetActionTransports();
