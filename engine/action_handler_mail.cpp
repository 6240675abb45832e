/*
 * Sends alarm mail for queued pictures on a thread of its own. QueueForMail hands records to the
 * mail queue under the mail rate limit. StartMailThread takes a due job from the queue and runs
 * SendMailThread on it, which sends by SMTP or by the system mail submission. Every send then
 * gives up the kMailUser dial-up use and stamps m_lastMail, the time the rate limit counts from.
 * While an SMTP session is open, the queue holds a canceller for it, so CancelMail can end its
 * waits.
 */
#include "engine/action_handler.h"
#include "engine/camera_context.h"
#include "engine/camera_records.h"
#include "engine/error_log.h"
#include "engine/image_entry.h"
#include "engine/keyword_expansion.h"
#include "engine/status_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

namespace {

// The only port the SMTP session is ever opened on.
constexpr int kSmtpPort = 25;

} // namespace

// Returns FALSE when mail is off. Otherwise the queue decides, asking the predicate whether the
// rate limit still holds a new mail back at this moment.
BOOL CActionHandler::QueueForMail(CImageEntry* record) {
    BOOL sendMail = FALSE;
    BOOL limitOn = FALSE;
    int limit = 0;
    m_pCamera->Records().Read([&](const CCameraRecordSet& records) {
        sendMail = records.m_eventSettings.m_sendMail;
        limitOn = records.m_eventSettings.m_mailRateLimitOn;
        limit = records.m_eventSettings.m_mailRateLimit;
    });
    if (!sendMail) {
        return FALSE;
    }
    // The limit runs from the end of the last mail through its last second, and one mail never
    // overlaps another.
    return m_mail.Append(record,
                         [&] {
                             // With a limit of 60 the check is made with 61, so the hold lasts one
                             // second longer than HoldsBack gives for 60. m_lastMail is stamped
                             // when a send ends, so the limit counts from there.
                             return !m_lastMail.HoldsBack(limitOn, std::time_t{limit} + 1,
                                                          qm::CurrentTime());
                         })
               ? TRUE
               : FALSE;
}

std::vector<CImageEntry*> CActionHandler::GetMailQueue() const {
    return m_mail.GetQueued();
}

BOOL CActionHandler::IsMailRunning() const {
    return m_mail.IsSending() ? TRUE : FALSE;
}

// CompleteImage calls this after each picture's folder sync. TakeDueJob weighs pictures per mail,
// the motion check period and the time, and returns nothing when no mail is due yet.
void CActionHandler::StartMailThread() {
    int picturesPerMail = 0;
    int checkPeriod = 0;
    BOOL overDialUp = FALSE;
    m_pCamera->Records().Read([&](const CCameraRecordSet& records) {
        overDialUp = records.m_eventSettings.m_mailOverDialUp;
        picturesPerMail = records.m_eventSettings.m_picturesPerMail;
        checkPeriod = records.m_captureSettings.m_motionCheckPeriod;
    });
    std::optional<CMailQueue::Job> job =
        m_mail.TakeDueJob(picturesPerMail, checkPeriod, qm::CurrentTime());
    if (!job) {
        return;
    }
    // The line that net send may just have dialled stays up for the mail.
    if (overDialUp) {
        // Reserve counts the mail as a user without dialling; the dial comes later in SendMailSmtp
        // or SendMailMapi. SendMailThread gives this use back whatever the send's result.
        ReserveConnection(kMailUser);
    }
    // Pictures no longer marked for mail may be the retention limits' to remove.
    m_mail.StartSending(
        std::move(*job), [this](const CMailQueue::Job& sending) { return SendMailThread(sending); },
        [this] { m_pCamera->WakeImageWorker(); });
}

// Closing a camera waits here, which is why every wait in an SMTP session must have a deadline.
void CActionHandler::JoinMailThread() {
    m_mail.Join();
}

void CActionHandler::CancelMail() {
    m_mail.Cancel();
}

void CActionHandler::KeepUnsentMail() {
    m_mail.KeepUnsent();
}

// Appends with a predicate that is always true, so the rate limit is not applied. If mail is off
// or the queue refuses the record, IEF_MAILPENDING is cleared so the record is not left marked for
// a mail that will never go.
void CActionHandler::RequeueForMail(CImageEntry* record) {
    BOOL sendMail = FALSE;
    m_pCamera->Records().Read(
        [&](const CCameraRecordSet& records) { sendMail = records.m_eventSettings.m_sendMail; });
    if (!sendMail || !m_mail.Append(record, [] { return true; })) {
        record->m_flags.fetch_and(static_cast<std::uint16_t>(~IEF_MAILPENDING));
    }
}

// Runs on the mail thread. result starts at 1, so a thrown exception counts as a failure. The
// dial-up use is released and m_lastMail stamped after every send, failed or not. Only a result of
// 0 counts as sent, so IDS_BAD_MAIL_ADDRESS is a failure too.
bool CActionHandler::SendMailThread(const CMailQueue::Job& job) {
    BOOL useSmtp = FALSE;
    m_pCamera->Records().Read(
        [&](const CCameraRecordSet& records) { useSmtp = records.m_eventSettings.m_useSmtp; });
    int result = 1;
    try {
        result = useSmtp ? SendMailSmtp(job.m_first, job.m_pictures)
                         : SendMailMapi(job.m_first, job.m_pictures);
    } catch (...) {
        WriteCaughtError("SendMailThread thread error");
    }
    ReleaseConnection(kMailUser);
    m_lastMail.store(qm::CurrentTime());
    return result == 0;
}

namespace {

// Subject, text, recipients and attachments; false when there is no recipient.
bool FillAlarmMail(CCameraContext* camera, const CEventSettings& settings, CImageEntry* first,
                   const std::vector<CImageEntry*>& pictures, CAlarmMail& mail) {
    mail.m_from = settings.m_sender;
    mail.m_subject = ExpandKeywords(camera, settings.m_mailSubject, first);
    // Sender and subject are already set when this returns false; callers then drop the partly
    // filled mail.
    if (settings.m_mailRecipients.empty()) {
        return false;
    }
    mail.m_recipients = settings.m_mailRecipients;
    for (CImageEntry* picture : pictures) {
        // Only the paths are stored; nothing here checks that the files exist.
        mail.m_attachments.push_back(picture->GetFullPath());
    }
    mail.m_text = ExpandKeywords(camera, settings.m_mailText, first);
    return true;
}

} // namespace

int CActionHandler::SendMailSmtp(CImageEntry* first, const std::vector<CImageEntry*>& pictures) {
    CEventSettings settings = m_pCamera->Records().Events();
    auto open = GetActionTransports().openSmtp;
    // The session is opened before the recipients are checked, and with no recipient it is
    // discarded unused.
    std::unique_ptr<CSmtpSession> session = open ? open(settings.m_mailServer, kSmtpPort) : nullptr;
    CAlarmMail mail;
    if (!FillAlarmMail(m_pCamera, settings, first, pictures, mail)) {
        return IDS_BAD_MAIL_ADDRESS;
    }
    if (!session) {
        return 1;
    }
    // Before the session goes, no cancel may reach it any more.
    struct CancelScope {
        CMailQueue& queue;
        // cancelScope is declared after session, so it is destroyed first and clears the canceller
        // on every return path while the session still exists.
        ~CancelScope() { queue.SetCanceller({}); }
    } cancelScope{m_mail};
    // A FALSE from SetCanceller ends the send as a failure before any dialling or connecting.
    if (!m_mail.SetCanceller([&session] { session->Cancel(); })) {
        return 1;
    }
    if (settings.m_mailOverDialUp) {
        // The result is not checked; whether Connect succeeds decides the outcome.
        AcquireConnection(kMailUser);
    }
    if (!session->Connect(settings.m_mailUser, settings.m_mailPassword)) {
        SendStatusText(session->GetLastErrorText());
        return 1;
    }
    // If SendMail throws, result stays 1 and status stays empty, and that empty status is still
    // shown.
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
    // Reached on success, on failure and after a caught exception alike.
    session->Disconnect();
    SendStatusText(status);
    return result;
}

// No canceller is installed here. Returns IDS_MAIL_UNAVAILABLE with no transport, otherwise the
// transport's own code: 0 when sent, else the id of the error's text.
int CActionHandler::SendMailMapi(CImageEntry* first, const std::vector<CImageEntry*>& pictures) {
    CEventSettings settings = m_pCamera->Records().Events();
    auto send = GetActionTransports().sendMapi;
    if (!send) {
        return IDS_MAIL_UNAVAILABLE;
    }
    CAlarmMail mail;
    if (!FillAlarmMail(m_pCamera, settings, first, pictures, mail)) {
        return IDS_BAD_MAIL_ADDRESS;
    }
    if (settings.m_mailOverDialUp) {
        AcquireConnection(kMailUser);
    }
    return static_cast<int>(send(mail));
}
