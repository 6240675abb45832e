#include "engine/action_handler.h"
#include "engine/error_log.h"
#include "engine/keyword_expansion.h"
#include "engine/quillmere_doc.h"
#include "engine/status_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

namespace {

constexpr int kSmtpPort = 25;
// The oldest queued picture goes once it has waited this many check periods per picture.
constexpr std::int64_t kMailAgeFactor = 20;

void ClearMailPending(CImageEntry* record) {
    record->m_flags.fetch_and(static_cast<std::uint16_t>(~IEF_MAILPENDING));
}

bool IsSaved(const CImageEntry* record) {
    return (record->m_flags.load() & IEF_SAVEPENDING) == 0;
}

} // namespace

BOOL CActionHandler::QueueForMail(CImageEntry* record) {
    BOOL sendMail = FALSE;
    BOOL limitOn = FALSE;
    int limit = 0;
    {
        auto lock = m_pDoc->LockSettings();
        sendMail = m_pDoc->m_eventSettings.m_sendMail;
        limitOn = m_pDoc->m_eventSettings.m_mailRateLimitOn;
        limit = m_pDoc->m_eventSettings.m_mailRateLimit;
    }
    std::lock_guard lock(m_mailLock);
    // The limit runs from the end of the last mail through its last second, and one mail never
    // overlaps another.
    if (!sendMail || m_mailRunning ||
        m_lastMail.HoldsBack(limitOn, std::time_t{limit} + 1, qm::CurrentTime())) {
        return FALSE;
    }
    record->m_flags.fetch_or(IEF_MAILPENDING);
    m_mailQueue.push_back(record);
    return TRUE;
}

std::vector<CImageEntry*> CActionHandler::GetMailQueue() const {
    std::lock_guard lock(m_mailLock);
    return m_mailQueue;
}

BOOL CActionHandler::IsMailRunning() const {
    std::lock_guard lock(m_mailLock);
    return m_mailRunning ? TRUE : FALSE;
}

void CActionHandler::StartMailThread() {
    int picturesPerMail = 0;
    int checkPeriod = 0;
    BOOL overDialUp = FALSE;
    {
        auto lock = m_pDoc->LockSettings();
        overDialUp = m_pDoc->m_eventSettings.m_mailOverDialUp;
        picturesPerMail = m_pDoc->m_eventSettings.m_picturesPerMail;
        checkPeriod = m_pDoc->m_captureSettings.m_motionCheckPeriod;
    }
    MailJob job;
    {
        std::lock_guard lock(m_mailLock);
        if (m_mailQueue.empty() || m_mailRunning) {
            return;
        }
        if (picturesPerMail == 0) {
            job.m_first = m_mailQueue.front();
            for (size_t i = 1; i < m_mailQueue.size(); ++i) {
                ClearMailPending(m_mailQueue[i]);
            }
        } else {
            std::vector<CImageEntry*> saved;
            for (CImageEntry* record : m_mailQueue) {
                if (IsSaved(record)) {
                    saved.push_back(record);
                }
            }
            if (saved.empty()) {
                return;
            }
            if (static_cast<int>(saved.size()) <= picturesPerMail) {
                const std::int64_t ageMs =
                    static_cast<std::int64_t>(qm::CurrentTime() - saved.front()->m_time) * 1000;
                if (ageMs <= picturesPerMail * checkPeriod * kMailAgeFactor) {
                    return;
                }
            }
            for (CImageEntry* record : m_mailQueue) {
                if (IsSaved(record) && static_cast<int>(job.m_pictures.size()) < picturesPerMail) {
                    job.m_pictures.push_back(record);
                } else {
                    ClearMailPending(record);
                }
            }
            job.m_first = saved.front();
        }
        m_mailQueue.clear();
        m_mailRunning = true;
    }
    // The line that net send may just have dialled stays up for the mail.
    if (overDialUp) {
        ReserveConnection(kMailUser);
    }
    // The previous mail thread has cleared its flag, so joining it here is quick.
    m_mailThread.Start([this, job = std::move(job)]() mutable { SendMailThread(std::move(job)); });
}

void CActionHandler::JoinMailThread() {
    m_mailThread.Join();
    std::lock_guard lock(m_mailLock);
    for (CImageEntry* record : m_mailQueue) {
        ClearMailPending(record);
    }
    m_mailQueue.clear();
}

void CActionHandler::SendMailThread(MailJob job) {
    BOOL useSmtp = FALSE;
    {
        auto lock = m_pDoc->LockSettings();
        useSmtp = m_pDoc->m_eventSettings.m_useSmtp;
    }
    try {
        if (useSmtp) {
            SendMailSmtp(job.m_first, job.m_pictures);
        } else {
            SendMailMapi(job.m_first, job.m_pictures);
        }
    } catch (...) {
        WriteCaughtError("SendMailThread thread error");
    }
    // Sent or not, no picture stays marked for a mail that is over.
    ClearMailPending(job.m_first);
    for (CImageEntry* picture : job.m_pictures) {
        ClearMailPending(picture);
    }
    ReleaseConnection(kMailUser);
    m_lastMail.store(qm::CurrentTime());
    std::lock_guard lock(m_mailLock);
    m_mailRunning = false;
}

namespace {

// Subject, text, recipients and attachments; false when there is no recipient.
bool FillAlarmMail(CQuillmereDoc* doc, const CEventSettings& settings, CImageEntry* first,
                   const std::vector<CImageEntry*>& pictures, CAlarmMail& mail) {
    mail.m_from = settings.m_sender;
    mail.m_subject = ExpandKeywords(doc, settings.m_mailSubject, first);
    if (settings.m_mailRecipients.empty()) {
        return false;
    }
    mail.m_recipients = settings.m_mailRecipients;
    for (CImageEntry* picture : pictures) {
        mail.m_attachments.push_back(picture->GetFullPath());
    }
    mail.m_text = ExpandKeywords(doc, settings.m_mailText, first);
    return true;
}

} // namespace

int CActionHandler::SendMailSmtp(CImageEntry* first, const std::vector<CImageEntry*>& pictures) {
    CEventSettings settings;
    m_pDoc->CopyEventSettings(m_pDoc->m_eventSettings, settings);
    auto open = GetActionTransports().openSmtp;
    std::unique_ptr<CSmtpSession> session = open ? open(settings.m_mailServer, kSmtpPort) : nullptr;
    CAlarmMail mail;
    if (!FillAlarmMail(m_pDoc, settings, first, pictures, mail)) {
        return IDS_BAD_MAIL_ADDRESS;
    }
    if (!session) {
        return 1;
    }
    if (settings.m_mailOverDialUp) {
        AcquireConnection(kMailUser);
    }
    if (!session->Connect(settings.m_mailUser, settings.m_mailPassword)) {
        SendStatusText(session->GetLastErrorText());
        return 1;
    }
    int result = 1;
    std::string status;
    try {
        if (session->SendMail(mail)) {
            status = qm::LoadString(IDS_MAIL_SENT);
            result = 0;
        } else {
            status = session->GetLastErrorText();
        }
    } catch (...) {
        WriteCaughtError("SMTP failed");
    }
    session->Disconnect();
    SendStatusText(status);
    return result;
}

int CActionHandler::SendMailMapi(CImageEntry* first, const std::vector<CImageEntry*>& pictures) {
    CEventSettings settings;
    m_pDoc->CopyEventSettings(m_pDoc->m_eventSettings, settings);
    auto send = GetActionTransports().sendMapi;
    if (!send) {
        return IDS_MAIL_UNAVAILABLE;
    }
    CAlarmMail mail;
    if (!FillAlarmMail(m_pDoc, settings, first, pictures, mail)) {
        return IDS_BAD_MAIL_ADDRESS;
    }
    if (settings.m_mailOverDialUp) {
        AcquireConnection(kMailUser);
    }
    return static_cast<int>(send(mail));
}
