/*
 * Shows a camera's upload state in the main frame's status bar, either as pane text or as a
 * progress gauge. ShowUploadStatus handles a posted message whose wParam is the document, or null
 * for no document. It checks, in order, whether upload is on, whether a job exists, and then the
 * job's failure and progress.
 */
#include "engine/action_transports.h"
#include "engine/quillmere_doc.h"
#include "netservices/ftp_uploader.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/shell_ids.h"
#include "shell/time_of_day.h"

#include <algorithm>
#include <ctime>
#include <wx/gauge.h>

// A post may arrive after its camera closed, so the document is used only while it is open.
LRESULT CMainFrame::ShowUploadStatus(WPARAM wParam, LPARAM) {
    const std::vector<CQuillmereDoc*> documents = CQuillmereDoc::GetOpenDocuments();
    auto* doc = reinterpret_cast<CQuillmereDoc*>(wParam);
    // A pointer missing from the open list is dropped without being dereferenced.
    if (doc && std::find(documents.begin(), documents.end(), doc) == documents.end()) {
        return 0;
    }
    auto showPane = [this](const std::string& text) {
        m_uploadGauge->Hide();
        SetUploadPaneText(text);
    };
    if (!doc) {
        showPane(qm::LoadString(IDS_UPLOAD_STATUS));
        return 0;
    }
    BOOL uploadOn = FALSE;
    // The upload-on flag is copied out inside Read's callback, so the records are used only within
    // that call.
    doc->Records().Read(
        [&](const CCameraRecordSet& records) { uploadOn = records.m_uploadSettings.m_uploadOn; });
    if (!uploadOn) {
        showPane(qm::LoadString(IDS_UPLOAD_DISABLED));
        return 0;
    }
    const CUploadJob* job = doc->m_actionHandler.GetUploadJob();
    if (!job) {
        showPane(qm::LoadString(IDS_UPLOAD_STATUS));
        return 0;
    }
    const int progress = job->GetProgress();
    const std::string failure = job->GetLastFailure();
    // The job may already have stopped when its last post arrives: its end still shows.
    if (!failure.empty()) {
        showPane(qm::FormatString(IDS_UPLOAD_FAILED, failure.c_str()));
    } else if (progress >= 100) {
        showPane(qm::LoadString(IDS_LAST_UPLOAD) + " " + TimeOfDay(job->GetLastUpload()));
    } else if (job->IsRunning() && progress >= 1) {
        m_uploadGauge->SetValue(progress);
        m_uploadGauge->Show();
    }
    return 0;
}
