// Drawing of images on wxWidgets device contexts. GTK always draws in true colour: palette images
// are drawn by looking each index up in the image's palette (or its colour table), so palettes
// are never selected or realised.

#include "imaging/dib_row_converter.h"
#include "imaging/image.h"
#include "imaging/image_bmp_impl.h"

#include <algorithm>
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

namespace {

// The whole image, top row first, as wxImage wants it.
wxImage ImageFromDib(const CImageImpl& dib) {
    const int width = dib.GetWidth();
    const int height = dib.GetHeight();
    wxImage image(width, height, false);
    DibRowConverter converter(dib, DibRowConverter::Order::Rgb);
    unsigned char* rows = image.GetData();
    for (int i = 0; i < height; ++i) {
        converter.Convert(height - 1 - i, rows + static_cast<size_t>(i) * width * 3);
    }
    return image;
}

// A source rectangle of a DIB (y counted from the bottom) mapped onto a destination rectangle,
// both cut to the part that lies inside the image.
struct Placement {
    wxRect source; // in wxImage coordinates (top-down)
    wxRect destination;
};

bool PlaceSource(const CImageImpl& dib, int x, int y, int width, int height, int srcX, int srcY,
                 int srcWidth, int srcHeight, Placement& placement) {
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) {
        return false;
    }
    const int top = dib.GetHeight() - srcY - srcHeight;
    wxRect wanted(srcX, top, srcWidth, srcHeight);
    wxRect inside = wanted.Intersect(wxRect(0, 0, dib.GetWidth(), dib.GetHeight()));
    if (inside.IsEmpty()) {
        return false;
    }
    auto scale = [](int offset, int destination, int source) {
        return static_cast<int>(static_cast<long long>(offset) * destination / source);
    };
    int left = x + scale(inside.x - wanted.x, width, srcWidth);
    int upper = y + scale(inside.y - wanted.y, height, srcHeight);
    int right = x + scale(inside.GetRight() + 1 - wanted.x, width, srcWidth);
    int lower = y + scale(inside.GetBottom() + 1 - wanted.y, height, srcHeight);
    if (right <= left || lower <= upper) {
        return false;
    }
    placement.source = inside;
    placement.destination = wxRect(left, upper, right - left, lower - upper);
    return true;
}

// Pixels of the transparent colour become the bitmap's mask, so the target shows through.
void ApplyTransparency(const CImageImpl& dib, wxImage& picture) {
    COLORREF transparent = dib.GetTransparentColor();
    if (transparent != kNoColor) {
        picture.SetMaskColour(GetRValue(transparent), GetGValue(transparent),
                              GetBValue(transparent));
    }
}

} // namespace

BOOL CImageImpl::Draw(wxDC* dc, int x, int y, int width, int height, int srcX, int srcY) const {
    if (!HasDib()) {
        return FALSE;
    }
    width = width == -1 ? m_width : width;
    height = height == -1 ? m_height : height;
    return Stretch(dc, x, y, width, height, srcX, srcY, width, height, SRCCOPY);
}

// GTK's cairo drawing copies pictures and knows no other raster operation, so every operation
// draws as a copy.
BOOL CImageImpl::Stretch(wxDC* dc, int x, int y, int width, int height, int srcX, int srcY,
                         int srcWidth, int srcHeight, DWORD) const {
    if (!HasDib()) {
        return FALSE;
    }
    if (!dc) {
        return TRUE;
    }
    width = width == -1 ? m_width : width;
    height = height == -1 ? m_height : height;
    srcWidth = srcWidth == -1 ? m_width - srcX : srcWidth;
    srcHeight = srcHeight == -1 ? m_height - srcY : srcHeight;
    Placement placement;
    if (!PlaceSource(*this, x, y, width, height, srcX, srcY, srcWidth, srcHeight, placement)) {
        return TRUE;
    }
    wxImage picture = ImageFromDib(*this).GetSubImage(placement.source);
    if (placement.destination.GetSize() != placement.source.GetSize()) {
        // Nearest pixel, as colour-on-colour stretching does.
        picture.Rescale(placement.destination.width, placement.destination.height,
                        wxIMAGE_QUALITY_NEAREST);
    }
    ApplyTransparency(*this, picture);
    dc->DrawBitmap(wxBitmap(picture), placement.destination.GetPosition(), picture.HasMask());
    return TRUE;
}

wxBitmap CImageImpl::MakeBitmap() const {
    return HasDib() ? wxBitmap(ImageFromDib(*this)) : wxBitmap();
}

wxBitmap* CImageImpl::MakeCBitmap() const {
    wxBitmap bitmap = MakeBitmap();
    return bitmap.IsOk() ? new wxBitmap(bitmap) : nullptr;
}

CImageBmpImpl::CImageBmpImpl(const wxBitmap& bitmap) : CImageFileImpl(std::string()) {
    if (!bitmap.IsOk()) {
        return;
    }
    const int depth = bitmap.GetDepth() == 32 ? 32 : 24;
    wxImage picture = bitmap.ConvertToImage();
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    if (!Create(width, height, depth, kColorTypeByDepth)) {
        return;
    }
    const unsigned char* rgb = picture.GetData();
    const unsigned char* alpha = picture.HasAlpha() ? picture.GetAlpha() : nullptr;
    for (int i = 0; i < height; ++i) {
        BYTE* out = GetBits() + static_cast<size_t>(height - 1 - i) * GetStride();
        for (int x = 0; x < width; ++x, rgb += 3) {
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
            if (depth == 32) {
                out[3] = alpha ? *alpha++ : 0;
            }
            out += depth / 8;
        }
    }
}

CImage::CImage(const wxBitmap& bitmap)
    : m_imageType(kImageTypeBmp), m_impl(std::make_unique<CImageBmpImpl>(bitmap)) {}

BOOL CImage::Draw(wxDC* dc, int x, int y, int width, int height, int srcX, int srcY) const {
    return m_impl ? m_impl->Draw(dc, x, y, width, height, srcX, srcY) : FALSE;
}

BOOL CImage::Stretch(wxDC* dc, int x, int y, int width, int height, int srcX, int srcY,
                     int srcWidth, int srcHeight, DWORD rop) const {
    return m_impl ? m_impl->Stretch(dc, x, y, width, height, srcX, srcY, srcWidth, srcHeight, rop)
                  : FALSE;
}

BOOL CImage::DrawAlpha(wxDC* dc, int x, int y, int width, int height, int srcX, int srcY) const {
    if (!(GetColorType() & kColorTypeAlpha) || GetDepth() != 32) {
        return Draw(dc, x, y, width, height, srcX, srcY);
    }
    if (!dc) {
        return TRUE;
    }
    // The device context blends with the alpha of each pixel; pixels of the transparent colour
    // get none.
    wxImage picture = ImageFromDib(*m_impl);
    picture.InitAlpha();
    const COLORREF transparent = m_impl->GetTransparentColor();
    const int imageWidth = GetWidth();
    const int imageHeight = GetHeight();
    unsigned char* alpha = picture.GetAlpha();
    const unsigned char* rgb = picture.GetData();
    for (int i = 0; i < imageHeight; ++i) {
        const BYTE* pixel = GetBits() + static_cast<size_t>(imageHeight - 1 - i) * GetEffWidth();
        for (int x = 0; x < imageWidth; ++x, pixel += 4, rgb += 3) {
            bool hidden = transparent != kNoColor && RGB(rgb[0], rgb[1], rgb[2]) == transparent;
            *alpha++ = hidden ? 0 : pixel[3];
        }
    }
    dc->DrawBitmap(wxBitmap(picture), x, y, false);
    return TRUE;
}

wxBitmap CImage::MakeBitmap() const {
    return m_impl ? m_impl->MakeBitmap() : wxBitmap();
}

wxBitmap* CImage::MakeCBitmap() const {
    return m_impl ? m_impl->MakeCBitmap() : nullptr;
}
