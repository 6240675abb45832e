/*
 * Turns a wxBitmap into a CImage of a requested depth and adds it to CAviWriter as a frame.
 */
#include "imaging/gui/avi_writer_bitmap.h"

#include "imaging/avi_writer.h"
#include "imaging/image.h"

#include <wx/bitmap.h>

std::unique_ptr<CImage> CreateDib32FromBitmap(const wxBitmap& bitmap, int depth) {
    if (!bitmap.IsOk()) {
        return nullptr;
    }
    auto image = std::make_unique<CImage>(bitmap);
    // ConvertDepth runs only when the depths differ; a failed conversion gives null rather than an
    // image of the wrong depth.
    if (!image->IsValid() || (image->GetDepth() != depth && !image->ConvertDepth(depth))) {
        return nullptr;
    }
    return image;
}

BOOL CAviWriter::AddBitmap(const wxBitmap* bitmap, DWORD time) {
    if (!m_ok || bitmap == nullptr) {
        return FALSE;
    }
    std::unique_ptr<CImage> dib = CreateDib32FromBitmap(*bitmap, 32);
    return dib != nullptr && AddFrame(*dib, time);
}
