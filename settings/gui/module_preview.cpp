/*
 * Renders the current frame, stamped as the camera's next picture, into a page's picture control,
 * and gives pages a preview area with two scale radios. ShowPagePreview takes the frame from the
 * capture window and stamps it with StampPreview. It then either hands the picture to the control
 * in memory as an image record, or saves it to a private temporary file in the page's format and
 * loads that. UpdatePreview calls it with the page's format and scale, and lays the page out again
 * only when it succeeds.
 */
#include "settings/gui/module_preview.h"

#include "engine/gui/capture_wnd.h"
#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "imaging/image_type.h"
#include "platform/private_temp_file.h"
#include "shell/gui/picture_ctrl.h"

#include <wx/radiobut.h>
#include <wx/sizer.h>

namespace {

struct PreviewFormat {
    int m_imageType;
    const char* m_extension;
};

// Only 0 and 2 are named; 1 and any other value, such as 5, give JPEG.
PreviewFormat FormatOf(int format) {
    switch (format) {
    case 0:
        return {kImageTypeBmp, ".bmp"};
    case 2:
        return {kImageTypePng, ".png"};
    default:
        return {kImageTypeJpg, ".jpg"};
    }
}

// The stamped picture in memory, as a record of no folder.
BOOL ShowInMemory(std::unique_ptr<CImage> stamped, CPictureCtrl& preview) {
    CImageEntry record;
    record.SetImage(std::move(stamped));
    return preview.ShowRecord(&record);
}

BOOL ShowThroughFile(CImage& stamped, int jpegQuality, int format, CPictureCtrl& preview) {
    const PreviewFormat kind = FormatOf(format);
    qm::PrivateTempFile file("qm-preview-", kind.m_extension);
    if (!file.IsOpen()) {
        return FALSE;
    }
    stamped.SetJpegQuality(jpegQuality);
    // The file is loaded only if saving succeeded.
    return stamped.SaveAs(file.Path(), kind.m_imageType) && preview.LoadFile(file.Path());
}

} // namespace

BOOL ShowPagePreview(CQuillmereDoc& doc, CCaptureWnd& capture, int format, int scale,
                     CPictureCtrl& preview) {
    const CImage* frame = capture.GetCurrentImage();
    if (!frame || !frame->IsValid()) {
        return FALSE;
    }
    doc.SetTitleHeight(0);
    std::unique_ptr<CImage> stamped = StampPreview(*frame, doc);
    if (!stamped || !stamped->IsValid()) {
        return FALSE;
    }
    // A negative format skips the file altogether.
    const BOOL shown = format < 0
                           ? ShowInMemory(std::move(stamped), preview)
                           : ShowThroughFile(*stamped, doc.GetJpegQuality(), format, preview);
    if (!shown) {
        return FALSE;
    }
    // Integer division: a 640×480 picture at scale 2 becomes 320×240. Setting both the minimum and
    // the current size makes the sizer keep that size.
    const wxSize size(preview.GetImageWidth() / scale, preview.GetImageHeight() / scale);
    preview.SetMinSize(size);
    preview.SetSize(size);
    return TRUE;
}

CModulePreviewPage::CModulePreviewPage(int templateId) : CModule(templateId) {
    // The page counts as updating until its first fill.
    m_updating = true;
}

void CModulePreviewPage::OnInitialUpdate() {
    CModule::OnInitialUpdate();
    OnUpdate();
}

void CModulePreviewPage::CreateBelowButtons(wxBoxSizer& page) {
    m_preview = new CPictureCtrl(this, kPreview);
    // A zero minimum size lets the empty preview take no room before its first picture.
    m_preview->SetMinSize(wxSize(0, 0));
    page.Add(m_preview, 0, wxLEFT | wxTOP | wxBOTTOM, 10);
}

void CModulePreviewPage::AddScaleRadios(wxSizer& sizer) {
    wxBoxSizer* row = AddRow(sizer);
    AddRadio(*row, kFullScale, true, false)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        SetScale(1);
    });
    AddRadio(*row, kHalfScale, false, false)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        SetScale(2);
    });
}

void CModulePreviewPage::SetScale(int scale) {
    m_scale = scale;
    UpdatePreview();
}

void CModulePreviewPage::UpdatePreview() {
    CQuillmereDoc* doc = GetDocument();
    CCaptureWnd* capture = GetCaptureWnd();
    // The preview is built only when the document, the capture window and the control all exist,
    // and the page is laid out only after it succeeds.
    if (doc && capture && m_preview &&
        ShowPagePreview(*doc, *capture, GetPreviewFormat(), m_scale, *m_preview)) {
        Relayout();
    }
}
