#pragma once

#include "imaging/image_file_impl.h"
#include "imaging/image_type.h"
#include "imaging/jpeg_codec.h"
#include "platform/resource_module.h"

#include <cstddef>
#include <memory>
#include <string>

// The one image type of both programs: frames, stored pictures, masks, logos, overlays. It owns
// one implementation, which holds the pixels and knows one file format; changing the format
// hands the pixels to an implementation of the new format without copying them.
//
// An image has no lock: one thread uses it at a time. Drawing (imaging/gui) belongs to the GUI
// thread; everything else works on memory only and may run on a worker that owns the image.
class CImage {
public:
    static constexpr int kDefaultJpegQuality = 30;

    CImage();
    // A bitmap image holding a copy of the bitmap's pixels (imaging/gui).
    explicit CImage(const wxBitmap& bitmap);
    // A bitmap image with a new DIB of the header's size and depth whose pixels the caller fills;
    // for depths up to 8 the colour table must follow the header.
    explicit CImage(const BITMAPINFOHEADER* header);
    CImage(const std::string& fileName, int type);
    // A picture compiled into the module (null: the program's own), looked for as PNG, JPEG,
    // GIF and bitmap in that order. A GIF gives an image that is not valid.
    CImage(UINT resourceId, HINSTANCE module);
    // Copies the pixels, the file name and the type; the JPEG quality starts again at 30.
    CImage(const CImage& other);
    CImage& operator=(const CImage&) = delete;
    ~CImage();

    BOOL SetJpegQuality(int quality);
    int GetEffWidth() const { return m_impl ? m_impl->GetStride() : 0; }
    int GetWidth() const { return m_impl ? m_impl->GetWidth() : 0; }
    int GetHeight() const { return m_impl ? m_impl->GetHeight() : 0; }
    int GetDepth() const { return m_impl ? m_impl->GetDepth() : 0; }
    int GetColorType() const { return m_impl ? m_impl->GetColorType() : 0; }
    // The header of the DIB; the colour table and the bits follow it.
    BITMAPINFOHEADER* GetDIB() { return m_impl ? m_impl->GetDIB() : nullptr; }
    const BITMAPINFOHEADER* GetDIB() const { return m_impl ? m_impl->GetDIB() : nullptr; }
    BOOL Inside(int x, int y) const { return m_impl ? m_impl->Inside(x, y) : FALSE; }
    // A new empty image; an image without implementation first becomes a bitmap image.
    BOOL Create(int width, int height, int depth, int colorType);
    // A new image whose every pixel the caller writes: the pixels are not cleared first.
    BOOL CreateForOverwrite(int width, int height, int depth, int colorType);
    // Replaces the implementation by a new one for type 0, 1 or 4; any other type leaves none
    // and gives FALSE. The image type member is not changed.
    BOOL CreateImpl(const std::string& name, int type);

    BOOL Rotate(float angle, COLORREF background);
    BOOL ConvertDepth(int depth);

    // Drawing (imaging/gui): see CImageImpl::Draw and CImageImpl::Stretch.
    BOOL Draw(wxDC* dc, int x, int y, int width = -1, int height = -1, int srcX = 0,
              int srcY = 0) const;
    BOOL Stretch(wxDC* dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                 int srcHeight, DWORD rop = SRCCOPY) const;
    // Images with the alpha bit are blended onto what the device context holds, with (x, y)
    // their top-left corner; others are drawn with Draw.
    BOOL DrawAlpha(wxDC* dc, int x, int y, int width = -1, int height = -1, int srcX = 0,
                   int srcY = 0) const;
    // Puts this image into the target with (x, y) its top-left corner counted from the target's
    // top; pixels of the transparent colour are left out, images with the alpha bit are blended.
    BOOL BlendInto(CImage& target, int x, int y) const;
    wxBitmap MakeBitmap() const;
    wxBitmap* MakeCBitmap() const;

    int GetPixelIndex(int x, int y) const { return m_impl ? m_impl->GetPixelIndex(x, y) : -1; }
    BOOL GetPixelRGB(int x, int y, BYTE& red, BYTE& green, BYTE& blue) const;
    BOOL GetPixelRGBA(int x, int y, BYTE& red, BYTE& green, BYTE& blue, BYTE& alpha) const;
    BOOL SetPixelIndex(int x, int y, int index);
    BOOL SetPixelRGB(int x, int y, BYTE red, BYTE green, BYTE blue);
    BOOL SetPixelRGBA(int x, int y, BYTE red, BYTE green, BYTE blue, BYTE alpha);

    BOOL SetPaletteFromArrays(int count, const BYTE* red, const BYTE* green, const BYTE* blue);
    BOOL SetPaletteFromTriples(int count, const BYTE* triples);
    BOOL SetPalette(std::unique_ptr<CDibPalette> palette);
    const CDibPalette* GetPalette() const { return m_impl ? m_impl->GetPalette() : nullptr; }
    // Stores the negation of the argument as the palette-background flag and returns it. GTK
    // draws in true colour, so the flag has no visible effect.
    BOOL SetPaletteBackground(BOOL foreground);
    // kNoColor switches transparency off.
    void SetTransparentColor(COLORREF color);

    BOOL IsValid() const { return m_impl && m_impl->HasDib(); }
    CImageImpl* GetImpl() { return m_impl.get(); }
    const CImageImpl* GetImpl() const { return m_impl.get(); }
    BYTE* GetBits() { return m_impl ? m_impl->GetBits() : nullptr; }
    const BYTE* GetBits() const { return m_impl ? m_impl->GetBits() : nullptr; }
    DWORD GetImageSize() const { return m_impl ? m_impl->GetImageSize() : 0; }
    int GetImageType() const { return m_imageType; }
    const std::string& GetFileName() const { return m_fileName; }

    // FALSE when the file is missing or empty, its type has no implementation or it cannot be
    // read. Type kImageTypeNone takes the type from the extension.
    BOOL Load(const std::string& fileName, int type = kImageTypeNone);
    // Decodes a whole file of the type (kImageTypeBmp, Jpg or Png) held in memory, such as a
    // download; FALSE when it cannot be read, and the image is then unchanged.
    BOOL LoadFromMemory(const void* data, std::size_t size, int type);
    // Writes the file in the type's format (from the extension for kImageTypeNone), handing the
    // pixels to an implementation of that format first. A failed save leaves no file behind
    // and the pixels unchanged. A file that is not temporary is on the disk when TRUE comes back;
    // a temporary one (served once and deleted) is not flushed.
    BOOL SaveAs(const std::string& fileName, int type = kImageTypeNone, BOOL temporary = FALSE);
    // Compresses the image as JPEG at its JPEG quality into the callback, for writers that
    // keep JPEG data in a file of their own or in memory.
    BOOL WriteJpeg(JpegWriteFunc write, void* user) const;

private:
    void LoadResource(UINT resourceId, HINSTANCE module);
    // An image without implementation becomes a bitmap image.
    void EnsureImpl();

    int m_jpegQuality = kDefaultJpegQuality;
    int m_imageType = kImageTypeNone;
    std::string m_fileName;
    std::unique_ptr<CImageFileImpl> m_impl;
};
