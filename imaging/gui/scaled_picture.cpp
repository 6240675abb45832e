#include "imaging/gui/scaled_picture.h"

#include "imaging/dib_row_converter.h"
#include "imaging/image.h"

#include <cairo/cairo.h>
#include <cstdint>
#include <cstring>
#include <wx/dc.h>
#include <wx/graphics.h>

void ScaledPicture::SurfaceRelease::operator()(cairo_surface_t* surface) const {
    cairo_surface_destroy(surface);
}

bool ScaledPicture::Scale(const CImage& image, int width, int height) {
    const CImageImpl* dib = image.GetImpl();
    if (!image.IsValid() || image.GetWidth() <= 0 || image.GetHeight() <= 0 || width <= 0 ||
        height <= 0 || dib->GetTransparentColor() != kNoColor) {
        m_image = nullptr;
        return false;
    }
    const bool sameSize = m_surface && cairo_image_surface_get_width(m_surface.get()) == width &&
                          cairo_image_surface_get_height(m_surface.get()) == height;
    if (sameSize && m_image == &image && m_imageWidth == image.GetWidth() &&
        m_imageHeight == image.GetHeight()) {
        return true;
    }
    if (!sameSize) {
        m_surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
        if (cairo_surface_status(m_surface.get()) != CAIRO_STATUS_SUCCESS) {
            m_surface.reset();
            m_image = nullptr;
            return false;
        }
    }
    WritePixels(image);
    m_image = &image;
    m_imageWidth = image.GetWidth();
    m_imageHeight = image.GetHeight();
    return true;
}

// Nearest pixel in the steps wxImage's nearest-pixel scaling takes (16.16 fixed point), so that
// the picture is the one CImage::Stretch draws.
void ScaledPicture::WritePixels(const CImage& image) {
    cairo_surface_t* surface = m_surface.get();
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned long imageWidth = static_cast<unsigned long>(image.GetWidth());
    const unsigned long imageHeight = static_cast<unsigned long>(image.GetHeight());
    const unsigned long columnStep = (imageWidth << 16) / static_cast<unsigned long>(width);
    const unsigned long rowStep = (imageHeight << 16) / static_cast<unsigned long>(height);
    m_columns.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        m_columns[static_cast<size_t>(x)] =
            static_cast<int>((static_cast<unsigned long>(x) * columnStep) >> 16) * 3;
    }
    m_row.resize(static_cast<size_t>(imageWidth) * 3);
    const DibRowConverter converter(*image.GetImpl(), DibRowConverter::Order::Rgb);
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    long previousRow = -1;
    for (int y = 0; y < height; ++y) {
        unsigned char* out = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        const long row = static_cast<long>((static_cast<unsigned long>(y) * rowStep) >> 16);
        if (row == previousRow) {
            // A picture larger than the image repeats rows: copy the one just written.
            std::memcpy(out, out - stride, static_cast<size_t>(width) * 4);
            continue;
        }
        previousRow = row;
        // Rows of the picture run from the top, the image's from the bottom.
        converter.Convert(static_cast<int>(imageHeight) - 1 - static_cast<int>(row), m_row.data());
        auto* pixel = reinterpret_cast<std::uint32_t*>(out);
        const unsigned char* rgb = m_row.data();
        for (int x = 0; x < width; ++x) {
            const unsigned char* source = rgb + m_columns[static_cast<size_t>(x)];
            pixel[x] = 0xff000000u | static_cast<std::uint32_t>(source[0]) << 16 |
                       static_cast<std::uint32_t>(source[1]) << 8 | source[2];
        }
    }
    cairo_surface_mark_dirty(surface);
}

bool ScaledPicture::Draw(wxDC& dc) const {
    if (!m_image || !m_surface || dc.GetLayoutDirection() == wxLayout_RightToLeft) {
        return false;
    }
    wxGraphicsContext* graphics = dc.GetGraphicsContext();
    auto* cr = graphics ? static_cast<cairo_t*>(graphics->GetNativeContext()) : nullptr;
    if (!cr) {
        return false;
    }
    // As wxWidgets paints a bitmap: the device context's clip and origin hold, pixels are not
    // filtered.
    cairo_save(cr);
    cairo_set_source_surface(cr, m_surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}
