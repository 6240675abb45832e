#include "settings/gui/camera_settings_window.h"

#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "platform/string_ids.h"
#include "settings/gui/prop_sheet.h"

#include <utility>

void RunCameraSettings(CQuillmereDoc& doc, wxWindow* parent, int firstPage) {
    CPropSheet sheet(&doc, IDS_SETTINGS, parent, firstPage);
    sheet.ShowModal();
    CCaptureWnd* capture = sheet.GetSettings().m_pCaptureWnd;
    if (!capture) {
        return;
    }
    std::string deviceName;
    int sourceType = 0;
    bool reopen = false;
    bool tried = false;
    bool sizeTried = false;
    doc.Records().Read([&](const CCameraRecordSet& records) {
        const CCaptureSettings& copy = sheet.GetSettings();
        const CCaptureSettings& own = records.m_captureSettings;
        tried = copy.m_deviceName != own.m_deviceName || copy.m_sourceType != own.m_sourceType ||
                copy.m_rotateMirror != own.m_rotateMirror;
        sizeTried = copy.m_width != own.m_width || copy.m_height != own.m_height;
        deviceName = own.m_deviceName;
        sourceType = own.m_sourceType;
        reopen = own.m_sourceType != 0 && !own.m_disconnectIfStopped;
    });
    capture->SetConfig(doc);
    if (!tried && !sizeTried) {
        return;
    }
    capture->ReleaseSource();
    if (!reopen) {
        return;
    }
    // A device keeps the size it was last given: one tried in the sheet and not applied is
    // replaced by the camera's own, whether or not the camera sets its size at every open.
    BOOL setsItsSize = FALSE;
    doc.Records().Edit([&](CCameraRecordSet& records) {
        setsItsSize = std::exchange(records.m_captureSettings.m_resetFormat, TRUE);
    });
    capture->SetSource(deviceName, sourceType);
    doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_resetFormat = setsItsSize; });
}
