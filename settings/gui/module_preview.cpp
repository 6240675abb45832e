#include "settings/gui/module_preview.h"

#include "engine/gui/capture_wnd.h"
#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "imaging/image_type.h"
#include "platform/private_temp_file.h"

#include <wx/dcclient.h>

namespace {

struct PreviewFormat {
    int m_imageType;
    const char* m_extension;
};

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

} // namespace

std::unique_ptr<CImage> MakePagePreview(CQuillmereDoc& doc, CCaptureWnd& capture, int format) {
    const CImage* frame = capture.GetCurrentImage();
    if (!frame || !frame->IsValid()) {
        return nullptr;
    }
    doc.SetTitleHeight(0);
    std::unique_ptr<CImage> stamped = StampPreview(*frame, doc);
    if (!stamped || !stamped->IsValid() || format < 0) {
        return stamped;
    }
    const PreviewFormat kind = FormatOf(format);
    qm::PrivateTempFile file("qm-preview-", kind.m_extension);
    if (!file.IsOpen()) {
        return nullptr;
    }
    stamped->SetJpegQuality(doc.GetJpegQuality());
    if (!stamped->SaveAs(file.Path(), kind.m_imageType)) {
        return nullptr;
    }
    auto loaded = std::make_unique<CImage>();
    if (!loaded->Load(file.Path(), kind.m_imageType) || !loaded->IsValid()) {
        return nullptr;
    }
    return loaded;
}

CModulePreviewCtrl::CModulePreviewCtrl(wxWindow* parent, int id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(0, 0)) {
    Bind(wxEVT_PAINT, &CModulePreviewCtrl::OnPaint, this);
}

void CModulePreviewCtrl::SetPicture(const CImage& picture, int scale) {
    m_bitmap = picture.MakeBitmap();
    const wxSize size(picture.GetWidth() / scale, picture.GetHeight() / scale);
    SetMinSize(size);
    SetSize(size);
    Refresh();
}

void CModulePreviewCtrl::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (!m_bitmap.IsOk()) {
        return;
    }
    const wxSize size = GetClientSize();
    dc.SetUserScale(static_cast<double>(size.x) / m_bitmap.GetWidth(),
                    static_cast<double>(size.y) / m_bitmap.GetHeight());
    dc.DrawBitmap(m_bitmap, 0, 0);
}
