#pragma once

#include "platform/win_types.h"
#include "settings/document_logo.h"
#include "settings/gui/logo_drag.h"

#include <memory>
#include <wx/dialog.h>

class CCameraRecords;
class CImage;
class CPropSheet;
class CQuillmereDoc;
class CPreviewPicture;
struct CEventSettings;
class wxChoice;
class wxSlider;
class wxTextCtrl;
class wxCheckBox;
class wxDC;

// "Advanced Save Image Settings": the title stamp, the logo and the JPEG quality, edited in the
// camera's live event record with a preview made from the current frame. The caller keeps a
// backup for Cancel.
class CAdvancedSaveImageDlg : public wxDialog {
public:
    // imageType: the format chosen on the page, which the quality controls follow.
    CAdvancedSaveImageDlg(wxWindow* parent, CPropSheet* sheet, CCameraRecords& records,
                          int imageType);

    bool OnInitDialog();
    void OnControlChanged();
    void UpdatePreview();
    void OnQualityChanged();
    void OnCancel();
    void OnHelp();
    void OnFont();
    void OnBackgroundColor();
    void OnTransparentColor();
    void OnLogoBrowse();
    void SetAlignment(int alignment);
    void SetScale(int scale);
    int GetScale() const { return m_scale; }
    // Logo placement in the preview: press, drag and release with the left button.
    void OnPreviewMouse(wxMouseEvent& event);
    wxWindow* GetPreview() const;
    // The preview's picture stretched over the area or, when the camera gave none, the camera
    // window's reason.
    void DrawPreview(wxDC& dc, wxSize area) const;

private:
    void ReadControls();
    CEventSettings Events() const;
    void PaintSwatch(wxWindow* swatch, COLORREF color, bool pushed);
    void PaintAlignment(wxWindow* button, int alignment);
    template <typename Control> Control* Find(const char* name) const;

    wxWindow* m_logoSprite = nullptr;
    CLogoDrag m_logoDrag{nullptr};
    wxSlider* m_quality = nullptr;
    wxChoice* m_position = nullptr;
    CPreviewPicture* m_preview = nullptr;
    CCameraRecords& m_records;
    CPropSheet* m_sheet;
    int m_imageType;
    int m_scale = 1;
    int m_lastQuality = -1;
};
