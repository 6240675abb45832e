#pragma once

#include "engine/capture_settings.h"
#include "engine/manual_page.h"
#include "platform/win_types.h"
#include "settings/gui/property_sheet.h"

#include <memory>
#include <string>

class CImageEntry;
class CQuillmereDoc;
class CPropSens;
class CPropSaveImage;

// The camera settings sheet: eight pages editing one camera. The sheet keeps a copy of the
// camera's capture settings, on which the camera window runs while the sheet is open, so a
// source, rotation or detection setting is tried live and reaches the camera only when a page
// applies it.
class CPropSheet : public CPropertySheet {
public:
    CPropSheet(CQuillmereDoc* doc, UINT captionId, wxWindow* parent, int firstPage);
    ~CPropSheet() override;

    // The sheet that holds a page (or any window inside one), or null.
    static CPropSheet* FromPage(wxWindow* page);
    // The capture settings copy of the sheet holding the page.
    static CCaptureSettings* GetSheetSettings(wxWindow* page);

    CQuillmereDoc* GetDocument() const { return m_pDoc; }
    CCaptureSettings& GetSettings() { return m_captureSettings; }

    // The copy becomes the camera's capture settings; the camera keeps no live settings window.
    void CommitCaptureSettings();

    // A fresh stamped picture of the current frame for the Test buttons, replacing the last one.
    // FALSE when there is no frame or it could not be saved. Saved in the camera's format, or in
    // the given one (a format chosen on a page and not applied yet).
    BOOL MakeTestImage();
    BOOL MakeTestImage(int format);
    const CImageEntry* GetTestImage() const { return m_pTestImage.get(); }
    // The file the last test picture was written to; empty when none was.
    const std::string& GetTestImagePath() const { return m_testImagePath; }

    // The motion detection page, left for the apply while the sheet stays open, is active again:
    // the camera goes on live.
    bool PressApply() override;

    void ShowHelp() override;

    // The manual page of a page index; the contents for any other.
    static ManualPage GetManualPage(int pageIndex);

    CPropSens* m_pPropSens = nullptr;
    CPropSaveImage* m_pPropSaveImage = nullptr;

protected:
    // Whatever page was changed, a camera whose file would now read otherwise is modified, so
    // that its close asks to save it.
    bool ApplyPages() override;

private:
    void AddPages();
    void DeleteTestImage();

    CCaptureSettings m_captureSettings;
    std::unique_ptr<CImageEntry> m_pTestImage;
    std::string m_testImagePath;
    CQuillmereDoc* m_pDoc;
};
