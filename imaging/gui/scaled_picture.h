#pragma once

#include <memory>
#include <vector>

class CImage;
class wxDC;
struct _cairo_surface;

// An image stretched over a window's area once and kept at that size, so that the window's
// paints copy the kept picture instead of converting and scaling the image each time. The
// picture is the one CImage::Stretch draws (nearest pixel), kept as a cairo image surface, which
// the window's device context paints without converting it again; its pixels are rewritten in
// place when the image or the size changes.
class ScaledPicture {
public:
    // Scales the whole image over width × height unless the kept picture is already of this
    // image at this size. False where it cannot be kept (no pixels, an empty area, a transparent
    // colour, which needs a mask): the caller then draws the image itself.
    bool Scale(const CImage& image, int width, int height);
    // The next Scale writes the picture again: the image's pixels have changed.
    void Forget() { m_image = nullptr; }
    // Draws the kept picture with its top left corner at (0, 0) of the device context; false
    // where nothing is kept or the device context does not draw through cairo.
    bool Draw(wxDC& dc) const;

private:
    struct SurfaceRelease {
        void operator()(_cairo_surface* surface) const;
    };

    void WritePixels(const CImage& image);

    std::unique_ptr<_cairo_surface, SurfaceRelease> m_surface;
    const CImage* m_image = nullptr;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    // Byte offset of the source pixel of each column in its row.
    std::vector<int> m_columns;
    // A row of an image of a palette or 16-bit depth, converted.
    std::vector<unsigned char> m_row;
};
