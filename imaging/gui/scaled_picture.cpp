#include "imaging/gui/scaled_picture.h"

#include "imaging/dib_row_converter.h"
#include "imaging/image.h"

#include <bit>
#include <cairo/cairo.h>
#include <cstdint>
#include <cstring>
#include <wx/dc.h>
#include <wx/graphics.h>

// Cairo keeps a pixel as a native 32-bit word 0xAARRGGBB: on this byte order its bytes are
// blue, green, red as a DIB's are.
static_assert(std::endian::native == std::endian::little);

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
    const int imageWidth = image.GetWidth();
    const int imageHeight = image.GetHeight();
    // 24- and 32-bit rows are read as they are (blue, green, red); other depths are converted to
    // that order a row at a time.
    const int depth = image.GetDepth();
    const bool direct = depth == 24 || depth == 32;
    const int bytesPerPixel = depth == 32 ? 4 : 3;
    const unsigned long columnStep =
        (static_cast<unsigned long>(imageWidth) << 16) / static_cast<unsigned long>(width);
    const unsigned long rowStep =
        (static_cast<unsigned long>(imageHeight) << 16) / static_cast<unsigned long>(height);
    m_columns.resize(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        m_columns[static_cast<size_t>(x)] =
            static_cast<int>((static_cast<unsigned long>(x) * columnStep) >> 16) * bytesPerPixel;
    }
    // A pixel is read as four bytes, whose first three are blue, green, red as cairo keeps them;
    // the converted row has a byte to spare for its last pixel, an image's row may not.
    const int rowBytes = imageWidth * bytesPerPixel;
    int wordColumns = width;
    if (direct) {
        while (wordColumns > 0 && m_columns[static_cast<size_t>(wordColumns - 1)] + 4 > rowBytes) {
            --wordColumns;
        }
    } else {
        m_row.resize(static_cast<size_t>(rowBytes) + 1);
    }
    const CImageImpl& dib = *image.GetImpl();
    const DibRowConverter converter(dib, DibRowConverter::Order::Bgr);
    cairo_surface_flush(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    int previousRow = -1;
    for (int y = 0; y < height; ++y) {
        unsigned char* out = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        const int row = static_cast<int>((static_cast<unsigned long>(y) * rowStep) >> 16);
        if (row == previousRow) {
            // A picture taller than the image repeats rows: copy the one just written.
            std::memcpy(out, out - stride, static_cast<size_t>(width) * 4);
            continue;
        }
        previousRow = row;
        // Rows of the picture run from the top, the image's from the bottom.
        const int dibRow = imageHeight - 1 - row;
        const unsigned char* source = dib.GetBits() + static_cast<size_t>(dibRow) * dib.GetStride();
        if (!direct) {
            converter.Convert(dibRow, m_row.data());
            source = m_row.data();
        }
        auto* pixel = reinterpret_cast<std::uint32_t*>(out);
        const int* columns = m_columns.data();
        for (int x = 0; x < wordColumns; ++x) {
            std::uint32_t word;
            std::memcpy(&word, source + columns[x], sizeof word);
            pixel[x] = word | 0xff000000u;
        }
        for (int x = wordColumns; x < width; ++x) {
            const unsigned char* bgr = source + columns[x];
            pixel[x] = 0xff000000u | static_cast<std::uint32_t>(bgr[2]) << 16 |
                       static_cast<std::uint32_t>(bgr[1]) << 8 | bgr[0];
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
