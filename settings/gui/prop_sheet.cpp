/*
 * Builds the camera settings sheet and keeps its working copy of the camera's capture settings.
 * The constructor copies those settings from the document's records, then adds eight pages,
 * keeping pointers to the motion and save-image pages. Pages find the sheet and its copy by
 * walking up their parent windows. CommitCaptureSettings writes the copy back into the records.
 * The Test buttons' pictures come from the camera window's current frame and are replaced or
 * deleted with the sheet.
 */
#include "settings/gui/prop_sheet.h"

#include "engine/camera_file.h"
#include "engine/gui/capture_wnd.h"
#include "engine/image_entry.h"
#include "engine/ini_file.h"
#include "engine/manual_page.h"
#include "engine/quillmere_doc.h"
#include "netservices/dial_up_manager.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "settings/gui/prop_action1.h"
#include "settings/gui/prop_action2.h"
#include "settings/gui/prop_avi.h"
#include "settings/gui/prop_date.h"
#include "settings/gui/prop_ext.h"
#include "settings/gui/prop_ftp.h"
#include "settings/gui/prop_save_image.h"
#include "settings/gui/prop_sens.h"
#include "shell/gui/quillmere_app.h"

#include <cstdio>
#include <iterator>

namespace {

// In page order.
constexpr ManualPage kManualPages[] = {ManualPage::kMotionDetection,  ManualPage::kExternalSwitches,
                                       ManualPage::kSaveImage,        ManualPage::kAvi,
                                       ManualPage::kSoundAndProgram,  ManualPage::kMessageAndMail,
                                       ManualPage::kHtmlUploadDialIn, ManualPage::kActivityTiming};

// The dial-up line the whole program shares; none outside the program (tests).
CDialUpManager* ProgramDialUp() {
    // The cast gives null when the running application is not a CQuillmereApp, so this returns
    // null then.
    auto* app = dynamic_cast<CQuillmereApp*>(wxTheApp);
    return app ? &app->GetDialUpManager() : nullptr;
}

// What the camera file would hold if it were saved now.
std::string CameraFileText(const CQuillmereDoc& doc) {
    CIniFile file;
    WriteCameraFile(doc, file);
    return file.GetSavedText();
}

} // namespace

CPropSheet::CPropSheet(CQuillmereDoc* doc, UINT captionId, wxWindow* parent, int firstPage)
    : CPropertySheet(parent, qm::gui::LoadText(captionId), firstPage), m_pDoc(doc) {
    AddPages();
}

CPropSheet::~CPropSheet() {
    // The camera window never outlives the copy it works on.
    CCaptureWnd* capture = m_captureSettings.m_pCaptureWnd;
    // The camera window is handed back to the document only while it still runs on this copy; a
    // window already set to another configuration is left alone.
    if (capture && capture->GetConfig() == &m_captureSettings) {
        capture->SetConfig(*m_pDoc);
    }
    DestroyPages();
    DeleteTestImage();
}

void CPropSheet::AddPages() {
    m_captureSettings = m_pDoc->Records().Capture();
    AddPage(m_pPropSens = new CPropSens());
    AddPage(new CPropExt(m_pDoc));
    AddPage(m_pPropSaveImage = new CPropSaveImage());
    AddPage(new CPropAvi(m_pDoc));
    // The Test buttons' keywords name a fresh picture; without a frame they name none.
    auto testImage = [this]() -> const CImageEntry* {
        MakeTestImage();
        return GetTestImage();
    };
    auto* action1 = new CPropAction1(m_pDoc);
    // Both action pages share this lambda, so a Test on either page replaces the picture the other
    // made.
    action1->m_makeTestImage = testImage;
    AddPage(action1);
    // ProgramDialUp may be null here, and the page receives it as it is.
    auto* action2 = new CPropAction2(m_pDoc, ProgramDialUp());
    action2->m_makeTestImage = testImage;
    AddPage(action2);
    AddPage(new CPropFTP(m_pDoc, ProgramDialUp()));
    AddPage(new CPropDate(m_pDoc));
}

CPropSheet* CPropSheet::FromPage(wxWindow* page) {
    for (wxWindow* window = page; window; window = window->GetParent()) {
        if (auto* sheet = dynamic_cast<CPropSheet*>(window)) {
            return sheet;
        }
    }
    return nullptr;
}

CCaptureSettings* CPropSheet::GetSheetSettings(wxWindow* page) {
    CPropSheet* sheet = FromPage(page);
    return sheet ? &sheet->m_captureSettings : nullptr;
}

void CPropSheet::CommitCaptureSettings() {
    m_pDoc->Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings = m_captureSettings;
        records.m_captureSettings.m_liveSettingsWnd = nullptr;
    });
}

// The file is deleted by the path it was written to: the image folder may have been changed
// and applied since, and the path recomputed from it would miss the file.
void CPropSheet::DeleteTestImage() {
    if (!m_testImagePath.empty()) {
        std::remove(m_testImagePath.c_str());
        m_testImagePath.clear();
    }
    m_pTestImage.reset();
}

BOOL CPropSheet::MakeTestImage() {
    int format = 0;
    m_pDoc->Records().Read(
        [&](const CCameraRecordSet& records) { format = records.m_eventSettings.m_imageType; });
    return MakeTestImage(format);
}

BOOL CPropSheet::MakeTestImage(int format) {
    // The old picture and its file go first, so on any failure below GetTestImage is null and no
    // stale file remains.
    DeleteTestImage();
    CCaptureWnd* capture = m_captureSettings.m_pCaptureWnd;
    if (!capture) {
        return FALSE;
    }
    m_pTestImage.reset(capture->NewImageEntry(EVT_TEMPORARY, 0));
    if (!m_pTestImage) {
        return FALSE;
    }
    // The overlay is stamped before saving, so the written file holds the stamped frame.
    m_pTestImage->ApplyOverlay();
    const BOOL saved = m_pTestImage->Save(format);
    if (saved) {
        // The path is kept only after a successful save, so DeleteTestImage never removes a file
        // this sheet did not write.
        m_testImagePath = m_pTestImage->GetFullPath();
    }
    return saved;
}

bool CPropSheet::ApplyPages() {
    // Comparing the whole saved file text means a page that applies unchanged values leaves the
    // flag alone. A page that fails still leaves the earlier pages' changes marked.
    const std::string before = CameraFileText(*m_pDoc);
    const bool applied = CPropertySheet::ApplyPages();
    if (CameraFileText(*m_pDoc) != before) {
        m_pDoc->SetModifiedFlag();
    }
    return applied;
}

bool CPropSheet::PressApply() {
    if (!CPropertySheet::PressApply()) {
        return false;
    }
    // Applying first calls OnKillActive on the active page, so the motion page is reactivated here
    // to put its camera back on live.
    if (GetActivePage() == m_pPropSens) {
        m_pPropSens->OnSetActive();
    }
    return true;
}

ManualPage CPropSheet::GetManualPage(int pageIndex) {
    // For example, index 0 gives motion detection, while -1 or 8 falls outside the eight entries
    // and gives the contents.
    if (pageIndex < 0 || pageIndex >= static_cast<int>(std::size(kManualPages))) {
        return ManualPage::kContents;
    }
    return kManualPages[pageIndex];
}

void CPropSheet::ShowHelp() {
    OpenManualPage(GetManualPage(GetActiveIndex()));
}
