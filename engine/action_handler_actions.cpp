#include "engine/action_handler.h"
#include "engine/app_services.h"
#include "engine/camera_context.h"
#include "engine/camera_records.h"
#include "engine/error_log.h"
#include "engine/image_entry.h"
#include "engine/keyword_expansion.h"
#include "engine/program_arguments.h"
#include "platform/atomic_file.h"
#include "platform/child_process.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

#include <cerrno>
#include <filesystem>

namespace {

bool IsActionEvent(int eventType) {
    return eventType == EVT_TRIGGER || eventType == EVT_INACTIVITY || eventType == EVT_MOTION;
}

} // namespace

void CActionHandler::OpenRateLimits() {
    for (CRateLimit* limit :
         {&m_lastUpload, &m_lastMinimize, &m_lastNetSend, &m_lastMail, &m_lastProgramRun}) {
        limit->Open();
    }
}

void CActionHandler::CheckFreeDisk() const {
    std::uint64_t freeMB = 0;
    int minimum = 0;
    m_pCamera->Records().Read([&](const CCameraRecordSet& records) {
        minimum = records.m_eventSettings.m_freeSpaceMinimum;
    });
    if (CAppServices::GetDiskFreeMB(m_pCamera->GetImageDir(), freeMB) &&
        static_cast<std::int64_t>(freeMB) < minimum) {
        qm::PostMessage(m_pCamera->GetListView(), UM_DISKFULL, static_cast<WPARAM>(freeMB));
    }
}

// A picture that could not be written (a full disk with no free-space minimum to stop the camera
// first) leaves the list rather than stand for a file that is not there; the user hears of it
// once, until a picture is written again. A picture whose earlier file is still there stays.
void CActionHandler::DropUnwrittenPicture(CImageEntry& record, int reason) {
    std::error_code error;
    if (std::filesystem::exists(record.GetFullPath(), error)) {
        return;
    }
    record.m_flags.fetch_and(static_cast<std::uint16_t>(~(IEF_UPLOAD | IEF_COPYSTATIC)));
    record.m_flags.fetch_or(IEF_DELETE);
    if (!m_savesFailing.exchange(true)) {
        qm::PostMessage(m_pCamera->GetListView(), UM_SAVEFAILED, static_cast<WPARAM>(reason));
    }
}

BOOL CActionHandler::CompleteImage(CImageEntry* record) {
    CheckFreeDisk();
    int imageType = 0;
    BOOL runProgram = FALSE;
    BOOL netSend = FALSE;
    m_pCamera->Records().Read([&](const CCameraRecordSet& records) {
        imageType = records.m_eventSettings.m_imageType;
        runProgram = records.m_eventSettings.m_runProgram;
        netSend = records.m_eventSettings.m_netSend;
    });

    BOOL saved = FALSE;
    if (record->m_flags.load() & IEF_OVERLAYPENDING) {
        record->ApplyOverlay();
    }
    if (record->m_flags.load() & IEF_SAVEPENDING) {
        errno = 0;
        if (record->Save(imageType)) {
            m_savesFailing.store(false);
        } else {
            const int reason = errno;
            WriteErrorLog(qm::FormatString(IDS_SAVE_FAILED, record->GetFullPath().c_str()));
            DropUnwrittenPicture(*record, reason);
        }
        saved = TRUE;
    } else {
        // Saved at once on the GUI thread, before it was known that a static copy was due.
        record->CopyStaticIfDue();
    }
    record->m_flags.fetch_and(static_cast<std::uint16_t>(~(IEF_PREEVENT | IEF_POSTEVENT)));

    if (record->m_flags.load() & IEF_ACTIONSPENDING) {
        if (IsActionEvent(record->m_eventType)) {
            if (runProgram) {
                RunProgram(record);
            }
            if (netSend) {
                SendNetMessage(record);
            }
        }
        record->m_flags.fetch_and(static_cast<std::uint16_t>(~IEF_ACTIONSPENDING));
    }
    // The save is done, and the picture may be mailed or uploaded, once the file it replaces is
    // gone: when the worker syncs the folders of several pictures, after that.
    qm::FolderSyncBatch::AfterSync([this, record, saved] {
        if (saved) {
            record->m_flags.fetch_and(static_cast<std::uint16_t>(~IEF_SAVEPENDING));
        }
        StartMailThread();
        StartUploadIfDue();
        // With no upload running that could show it, a picture waits for no page: the rate
        // limit kept it from a run of its own, or no run could start (the dial-up or the job
        // failed), a chance to publish gone as with a failed run. Else a run's end settles it.
        if (!m_upload.IsRunning()) {
            record->m_awaitingPage.store(false);
        }
    });
    // The mail thread releases its own use when it ends; releasing it here would hang up in
    // the middle of a mail.
    ReleaseConnection(kNetSendUser);
    return saved;
}

int CActionHandler::RunProgram(CImageEntry* record) {
    const std::time_t now = qm::CurrentTime();
    CEventSettings settings = m_pCamera->Records().Events();
    if (m_lastProgramRun.HoldsBack(settings.m_runRateLimitOn, settings.m_runRateLimit, now)) {
        return 0;
    }
    m_lastProgramRun.store(now);

    // Keyword values become whole arguments: no shell sees them, and no blank, quote or ";" in
    // a picture's title can split or extend the command.
    const std::vector<std::string> arguments =
        BuildProgramArguments(m_pCamera, settings.m_program, settings.m_commandLine, record);
    if (arguments.front().empty() || !qm::StartDetachedProcess(arguments)) {
        WriteErrorLog(qm::FormatString(IDS_PROGRAM_FAILED, settings.m_program.c_str()));
        return 1;
    }
    return 0;
}

int CActionHandler::SendNetMessage(CImageEntry* record) {
    const std::time_t now = qm::CurrentTime();
    CEventSettings settings = m_pCamera->Records().Events();
    if (m_lastNetSend.HoldsBack(settings.m_netSendRateLimitOn, settings.m_netSendRateLimit, now)) {
        return 2;
    }
    m_lastNetSend.store(now);
    if (settings.m_netSendOverDialUp) {
        AcquireConnection(kNetSendUser);
    }
    auto send = GetActionTransports().sendNetMessage;
    if (!send || !send(ExpandKeywords(m_pCamera, settings.m_netSendText, record),
                       settings.m_netSendRecipients)) {
        return 1;
    }
    return 0;
}

void CActionHandler::MinimizeForegroundWindow() {
    const std::time_t now = qm::CurrentTime();
    int rateLimit = 0;
    m_pCamera->Records().Read([&](const CCameraRecordSet& records) {
        rateLimit = records.m_eventSettings.m_minimizeRateLimit;
    });
    if (m_lastMinimize.HoldsBack(true, rateLimit, now)) {
        return;
    }
    m_lastMinimize.store(now);
    if (auto minimize = GetServices().minimizeForegroundWindow) {
        minimize();
    }
}

CUploadJob* CActionHandler::GetUploadJob() const {
    return m_upload.GetJob();
}

CUploadJob* CActionHandler::MakeUploadJob() {
    auto make = GetActionTransports().makeUploadJob;
    return m_upload.GetOrMakeJob([&]() -> std::unique_ptr<CUploadJob> {
        if (!make) {
            return nullptr;
        }
        return make(*m_pCamera, [this](DWORD users) { ReleaseConnection(users); });
    });
}

BOOL CActionHandler::IsUploadRunning() const {
    return m_upload.IsRunning() ? TRUE : FALSE;
}

void CActionHandler::RequestUploadStop() {
    if (CUploadJob* job = m_upload.GetJob()) {
        job->RequestStop();
    }
}

void CActionHandler::DeleteUploadJob() {
    m_upload.DeleteJob();
}

void CActionHandler::StartUploadIfDue() {
    if (!m_upload.IsDue()) {
        return;
    }
    CUploadSettings settings;
    m_pCamera->Records().Read(
        [&](const CCameraRecordSet& records) { settings = records.m_uploadSettings; });
    const std::time_t now = qm::CurrentTime();
    if (!m_lastUpload.HoldsBack(settings.m_rateLimitOn, settings.m_rateLimit, now)) {
        CUploadJob* job = MakeUploadJob();
        if (job && (!settings.m_overDialUp || AcquireConnection(kUploadUser))) {
            if (job->StartUpload()) {
                m_lastUpload.store(now);
                m_upload.SetDue(false);
            } else if (settings.m_overDialUp) {
                // No upload thread will release its use of the line.
                ReleaseConnection(kUploadUser);
            }
        }
    }
    // Pictures that arrive within the rate limit cause no later upload of their own.
    if (settings.m_rateLimitOn) {
        m_upload.SetDue(false);
    }
}
