#pragma once

#include <memory>
#include <wx/bitmap.h>
#include <wx/window.h>

class CCaptureWnd;
class CImage;
class CQuillmereDoc;

// The current frame stamped as the camera's next picture, for a page's preview; with a format
// (0 BMP, 1 JPEG, 2 PNG) it is also written to a private temporary file and read back, so the
// preview shows the format's effect. Nothing lands in the camera's image folder or store. Null
// without a frame or when a step fails.
std::unique_ptr<CImage> MakePagePreview(CQuillmereDoc& doc, CCaptureWnd& capture, int format);

// The picture area of a preview, drawn scaled to its own size.
class CModulePreviewCtrl : public wxWindow {
public:
    CModulePreviewCtrl(wxWindow* parent, int id);
    void SetPicture(const CImage& picture, int scale);
    const wxBitmap& GetBitmap() const { return m_bitmap; }

private:
    void OnPaint(wxPaintEvent& event);
    wxBitmap m_bitmap;
};
