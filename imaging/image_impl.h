#pragma once

#include "imaging/dib_palette.h"
#include "platform/win_types.h"

#include <cstddef>
#include <memory>
#include <string>

class wxBitmap;
class wxDC;

// Bits of an image's colour type.
constexpr int kColorTypePalette = 1;
constexpr int kColorTypeColor = 2;
constexpr int kColorTypeAlpha = 4;
// Asks Create to take the colour type from the depth.
constexpr int kColorTypeByDepth = -1;

// The raster operation of CImage::Stretch; GTK draws pictures only by copying.
constexpr DWORD SRCCOPY = 0x00CC0020;

// The pixels of an image: one packed DIB in one heap block (40-byte header, colour table, rows
// bottom-up padded to 4 bytes), its palette and its drawing settings. The file-format subclasses
// add reading and writing; an image can change format by handing its DIB to another
// implementation without copying pixels.
//
// Pixel coordinates: x counts columns from the left, y counts rows from the bottom.
//
// The colour table is always kept in colour form (blue, green, red, 0), mirroring the palette
// when there is one: GTK draws in true colour, so the table serves drawing and files alike.
class CImageImpl {
public:
    CImageImpl();
    // A copy of the other's DIB and palette.
    CImageImpl(const CImageImpl& other);
    CImageImpl& operator=(const CImageImpl&) = delete;
    virtual ~CImageImpl();

    virtual BOOL Inside(int x, int y) const;
    // A new zeroed DIB; colour type kColorTypeByDepth gives 0 up to 8 bits and 2 above.
    // Non-zero when the block was allocated.
    virtual BOOL Create(int width, int height, int depth, int colorType);
    // The same for a caller that writes every pixel of every row itself (a decoder, a copy):
    // only the pixels are left as the heap gave them; header, table and row padding are zero.
    BOOL CreateForOverwrite(int width, int height, int depth, int colorType);
    // -1 outside the image and for depths above 8.
    virtual int GetPixelIndex(int x, int y) const;
    virtual BOOL GetPixelRGB(int x, int y, BYTE& red, BYTE& green, BYTE& blue) const;
    // 32-bit images only.
    virtual BOOL GetPixelRGBA(int x, int y, BYTE& red, BYTE& green, BYTE& blue, BYTE& alpha) const;
    virtual BOOL SetPixelIndex(int x, int y, int index);
    // Palette images get the nearest palette entry; FALSE for images of 8 bits or less that
    // have no palette.
    virtual BOOL SetPixelRGB(int x, int y, BYTE red, BYTE green, BYTE blue);
    // 32-bit images only.
    virtual BOOL SetPixelRGBA(int x, int y, BYTE red, BYTE green, BYTE blue, BYTE alpha);
    // A non-empty name replaces the stored file name. Formats override these.
    virtual BOOL ReadFile(const std::string& name);
    virtual BOOL SaveFile(const std::string& name, BOOL temporary);

    // Drawing (imaging/gui). Width or height -1 mean the image's; source width or height -1 the
    // rest of the image from the source origin. The source y counts from the bottom, as DIB
    // rows do. FALSE without DIB.
    BOOL Draw(wxDC* dc, int x, int y, int width, int height, int srcX, int srcY) const;
    BOOL Stretch(wxDC* dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                 int srcHeight, DWORD rop) const;
    // A bitmap of the image in the display's colours; not Ok when the image has no DIB.
    wxBitmap MakeBitmap() const;
    // The same as a new object owned by the caller; null on failure.
    wxBitmap* MakeCBitmap() const;

    // Turns the image by an angle in radians about its corner; uncovered pixels get the
    // background colour.
    BOOL Rotate(float angle, COLORREF background);
    // Converts to a new depth with its colours; the result has no palette (colour type 2).
    BOOL ConvertDepth(int depth);

    // Each makes the image's palette (released before), adds the palette and colour bits to the
    // colour type and updates the colour table. FALSE without DIB or above 8 bits.
    BOOL SetPalette(std::unique_ptr<CDibPalette> palette);
    // A missing green array means the red one, a missing blue array the green one.
    BOOL SetPaletteFromArrays(int count, const BYTE* red, const BYTE* green, const BYTE* blue);
    // Entry i is red, green, blue = bytes 3i, 3i+1, 3i+2.
    BOOL SetPaletteFromTriples(int count, const BYTE* triples);
    // Entry i is grey i * 256 / count.
    BOOL SetGrayPalette(int count);
    const CDibPalette* GetPalette() const { return m_imagePalette.get(); }

    // Takes the other's DIB, palette and size; the other is left without them.
    void TransferFrom(CImageImpl& other);

    BOOL HasDib() const { return m_dib != nullptr; }
    BITMAPINFOHEADER* GetDIB() { return reinterpret_cast<BITMAPINFOHEADER*>(m_dib.get()); }
    const BITMAPINFOHEADER* GetDIB() const {
        return reinterpret_cast<const BITMAPINFOHEADER*>(m_dib.get());
    }
    std::size_t GetDibSize() const { return m_dibSize; }
    BYTE* GetBits() { return m_bits; }
    const BYTE* GetBits() const { return m_bits; }
    DWORD GetImageSize() const { return m_dib ? GetDIB()->biSizeImage : 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetDepth() const { return m_depth; }
    int GetColorType() const { return m_colorType; }
    int GetStride() const { return m_stride; }
    // The colour table in colour form and its entry count (0 without DIB).
    const RGBQUAD* GetColorTable() const;
    int GetColorTableEntries() const;

    COLORREF GetTransparentColor() const { return m_transparentColor; }
    void SetTransparentColor(COLORREF color) { m_transparentColor = color; }
    BOOL GetPaletteBackground() const { return m_paletteBackground; }
    void SetPaletteBackground(BOOL background) { m_paletteBackground = background; }

protected:
    // Takes over a complete packed DIB (header, colour table, bits) whose layout the caller has
    // checked: the pixels fit the block. Images of up to 8 bits get a palette from the colour
    // table (colour type 3); others take the colour type of their depth.
    void AdoptDib(std::unique_ptr<BYTE[]> dib, std::size_t size);

private:
    BOOL Allocate(int width, int height, int depth, int colorType, bool zeroPixels);
    // Puts a new block in place of the DIB, keeping the palette and the colour type.
    void ReplaceDib(std::unique_ptr<BYTE[]> dib, std::size_t size);
    void FreeDib();
    void UseDibFields();
    void BuildPaletteFromColorTable();
    void MirrorPaletteIntoColorTable();
    BYTE* PixelAddress(int x, int y) { return m_bits + PixelOffset(x, y); }
    const BYTE* PixelAddress(int x, int y) const { return m_bits + PixelOffset(x, y); }
    std::size_t PixelOffset(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_stride) +
               static_cast<std::size_t>(x) * static_cast<std::size_t>(m_depth) / 8;
    }

    BYTE* m_bits = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_depth = 0;
    int m_colorType = 0;
    int m_stride = 0;
    std::unique_ptr<BYTE[]> m_dib;
    std::size_t m_dibSize = 0;
    std::unique_ptr<CDibPalette> m_imagePalette;
    COLORREF m_transparentColor = kNoColor;
    BOOL m_paletteBackground = FALSE;
};
