/*
 * Fills the alarm engine's CActionTransports slots with adapters over the network services. SMTP
 * sessions wrap a CSmtpConnection and build a fresh CMultipartMail for every alarm. The system
 * mail path uses CMapiMail, and net send uses CNetMessenger. Upload jobs wrap a CFtpUploader.
 * Dial-in and hang-up forward to the CDialUpManager captured by reference.
 */
#include "netservices/network_transports.h"

#include "netservices/dial_up_manager.h"
#include "netservices/ftp_uploader.h"
#include "netservices/mail_part_handler.h"
#include "netservices/mapi_mail.h"
#include "netservices/multipart_mail.h"
#include "netservices/net_messenger.h"
#include "netservices/smtp_connection.h"

namespace {

// Each session owns one CSmtpConnection to the given server and port. That connection's destructor
// sends QUIT when still connected, so dropping the session ends the dialogue.
class CSmtpAlarmSession : public CSmtpSession {
public:
    CSmtpAlarmSession(const std::string& server, int port) : m_connection(server, port) {}

    BOOL Connect(const std::string& userName, const std::string& password) override {
        return m_connection.Connect(userName, password);
    }

    // The alarm text is set as the body, and CMultipartMail::PrepareBody later turns it into the
    // text part. Each recipient string is parsed by AddRecipients, so one entry may hold several
    // ";"-separated addresses, all going to the To list.
    BOOL SendMail(const CAlarmMail& alarm) override {
        CMultipartMail mail;
        mail.SetSender(alarm.m_from);
        mail.SetSubject(alarm.m_subject);
        mail.SetBody(alarm.m_text);
        for (const std::string& recipient : alarm.m_recipients) {
            mail.AddRecipients(recipient);
        }
        for (const std::string& path : alarm.m_attachments) {
            // A file part carries the attachment's path as its content, and the file handler reads
            // the file from there.
            mail.AddPart(path, kMailPartFile, "");
        }
        // This fails with an error text unless Connect succeeded on this session first.
        return m_connection.SendMail(mail);
    }

    std::string GetLastErrorText() const override { return m_connection.GetLastErrorText(); }
    void Disconnect() override { m_connection.Disconnect(); }
    void Cancel() override { m_connection.Cancel(); }

private:
    CSmtpConnection m_connection;
};

// Forwards every upload job call to the one CFtpUploader it owns.
class CUploadAlarmJob : public CUploadJob {
public:
    CUploadAlarmJob(CCameraContext& camera, CActionTransports::ConnectionRelease release)
        : m_uploader(&camera) {
        // The run ends on the upload's thread, which gives up its use of the dial-up line.
        m_uploader.SetConnectionRelease(std::move(release));
    }

    BOOL StartUpload() override { return m_uploader.StartUpload(); }
    BOOL IsRunning() const override { return m_uploader.IsRunning(); }
    void RequestStop() override { m_uploader.RequestStop(); }
    int GetProgress() const override { return m_uploader.GetProgress(); }
    std::time_t GetLastUpload() const override { return m_uploader.GetLastUpload(); }
    std::string GetLastFailure() const override { return m_uploader.GetLastFailure(); }
    std::string GetLogText() const override { return m_uploader.GetLogText(); }
    void SetLogging(BOOL logging) override { m_uploader.SetLogging(logging); }
    std::vector<std::uint64_t> GetPicturesInTransfer() const override {
        return m_uploader.GetPicturesInTransfer();
    }

private:
    CFtpUploader m_uploader;
};

// Returns the error CMapiMail reports. If one is pending right after construction, nothing is sent
// and that error is returned; otherwise the error after Send is returned.
UINT SendThroughMailSystem(const CAlarmMail& alarm) {
    CMapiMail mail;
    if (int error = mail.TakeError()) {
        return static_cast<UINT>(error);
    }
    for (const std::string& recipient : alarm.m_recipients) {
        mail.AddRecipient(recipient);
    }
    mail.SetSubject(alarm.m_subject);
    mail.SetNoteText(alarm.m_text);
    for (const std::string& path : alarm.m_attachments) {
        mail.AddAttachment(path);
    }
    // Send's own result is not used; the outcome is read back through TakeError below.
    mail.Send();
    return static_cast<UINT>(mail.TakeError());
}

// The result is CNetMessenger::Send's. It is FALSE without recipients or text, or when the message
// is too long for a recipient.
BOOL SendNetMessage(const std::string& text, const std::vector<std::string>& recipients) {
    CNetMessenger messenger;
    messenger.SetText(text);
    for (const std::string& recipient : recipients) {
        messenger.AddRecipient(recipient);
    }
    return messenger.Send();
}

} // namespace

CActionTransports MakeNetworkTransports(CDialUpManager& dialUp) {
    CActionTransports transports;
    transports.openSmtp = [](const std::string& server, int port) {
        return std::make_unique<CSmtpAlarmSession>(server, port);
    };
    transports.sendMapi = SendThroughMailSystem;
    transports.sendNetMessage = SendNetMessage;
    transports.makeUploadJob = [](CCameraContext& camera,
                                  CActionTransports::ConnectionRelease release) {
        return std::make_unique<CUploadAlarmJob>(camera, std::move(release));
    };
    // Both dial-up lambdas hold a reference to dialUp, so the manager must outlive the returned
    // transports.
    transports.dialIn = [&dialUp](CCameraContext& camera) { return dialUp.DialIn(camera); };
    transports.hangUp = [&dialUp] { return dialUp.HangUp(); };
    return transports;
}
