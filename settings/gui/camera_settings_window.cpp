#include "settings/gui/camera_settings_window.h"

#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "platform/string_ids.h"
#include "settings/gui/prop_sheet.h"

void RunCameraSettings(CQuillmereDoc& doc, wxWindow* parent) {
    CPropSheet sheet(&doc, IDS_SETTINGS, parent, 0);
    sheet.ShowModal();
    CCaptureWnd* capture = sheet.GetSettings().m_pCaptureWnd;
    if (!capture) {
        return;
    }
    std::string deviceName;
    int sourceType = 0;
    bool reopen = false;
    bool tried = false;
    {
        auto lock = doc.LockSettings();
        const CCaptureSettings& copy = sheet.GetSettings();
        const CCaptureSettings& own = doc.m_captureSettings;
        tried = copy.m_deviceName != own.m_deviceName || copy.m_sourceType != own.m_sourceType ||
                copy.m_rotateMirror != own.m_rotateMirror;
        deviceName = own.m_deviceName;
        sourceType = own.m_sourceType;
        reopen = own.m_sourceType != 0 && !own.m_disconnectIfStopped;
    }
    capture->SetConfig(&doc.m_captureSettings);
    if (tried) {
        capture->ReleaseSource();
        if (reopen) {
            capture->SetSource(deviceName, sourceType);
        }
    }
}
