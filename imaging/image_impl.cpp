/*
 * Keeps each image's pixels in one packed DIB block and works on it: it allocates the block with
 * room for the largest colour table, adopts blocks from readers, moves blocks between
 * implementations, and reads and writes index, 16-bit and 24- or 32-bit pixels. UseDibFields
 * derives width, height, depth, stride and the bits pointer from the header and must follow every
 * change of block; FreeDib clears them together. Setting a palette mirrors it into the colour
 * table, and adopting a block builds the palette from that table.
 */
#include "imaging/image_impl.h"

#include "imaging/color_tables.h"
#include "imaging/dib_layout.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Room for the largest colour table, so that a palette never makes the block grow.
constexpr std::size_t kDibReserve = kDibHeaderSize + kMaxColorEntries * sizeof(RGBQUAD);

// Index images start with colour type 0; a palette set later adds the palette and colour bits.
int ColorTypeOfDepth(int depth) {
    return depth <= 8 ? 0 : kColorTypeColor;
}

// New 1-bit images get black and white, so that the table matches the bits offset that every
// reader expects for them.
int NewColorEntries(int depth) {
    switch (depth) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// Two entries become black and white; any other count takes entry i from the VGA table at i modulo
// its size, repeating the table when the count is larger.
void FillNewColorTable(RGBQUAD* table, int entries) {
    if (entries == 2) {
        table[0] = RGBQUAD{0, 0, 0, 0};
        table[1] = RGBQUAD{255, 255, 255, 0};
        return;
    }
    const auto& vga = VgaColorTable();
    for (int i = 0; i < entries; ++i) {
        table[i] = vga[static_cast<size_t>(i) % vga.size()];
    }
}

} // namespace

CImageImpl::CImageImpl() = default;

// The transparent colour and the palette flag are copied even when the other has no DIB; a failed
// allocation leaves the copy without a DIB.
CImageImpl::CImageImpl(const CImageImpl& other)
    : m_transparentColor(other.m_transparentColor), m_paletteBackground(other.m_paletteBackground) {
    if (!other.m_dib) {
        return;
    }
    std::unique_ptr<BYTE[]> dib(new (std::nothrow) BYTE[other.m_dibSize]);
    if (!dib) {
        return;
    }
    std::memcpy(dib.get(), other.m_dib.get(), other.m_dibSize);
    m_dib = std::move(dib);
    m_dibSize = other.m_dibSize;
    // Points the bits into the new block; the other's pointer points into its own block.
    UseDibFields();
    m_colorType = other.m_colorType;
    if (other.m_imagePalette) {
        m_imagePalette = std::make_unique<CDibPalette>();
        // The colour table already came with the block; only the palette object needs a copy of
        // its own.
        m_imagePalette->CopyFrom(*other.m_imagePalette);
    }
}

CImageImpl::~CImageImpl() = default;

BOOL CImageImpl::Inside(int x, int y) const {
    return x >= 0 && x < m_width && y >= 0 && y < m_height;
}

BOOL CImageImpl::Create(int width, int height, int depth, int colorType) {
    return Allocate(width, height, depth, colorType, true);
}

BOOL CImageImpl::CreateForOverwrite(int width, int height, int depth, int colorType) {
    return Allocate(width, height, depth, colorType, false);
}

BOOL CImageImpl::Allocate(int width, int height, int depth, int colorType, bool zeroPixels) {
    // Freed first, so a failed allocation leaves the image empty rather than holding the old
    // pixels.
    FreeDib();
    auto geometry = ComputeDibGeometry(width, height, depth);
    if (!geometry) {
        return FALSE;
    }
    // The reserve is added at every depth, so a palette set later never has to enlarge the block.
    std::size_t size = geometry->imageSize + kDibReserve;
    std::unique_ptr<BYTE[]> dib(zeroPixels ? new (std::nothrow) BYTE[size]()
                                           : new (std::nothrow) BYTE[size]);
    if (!dib) {
        return FALSE;
    }
    if (!zeroPixels) {
        // The pixels of a large picture would be cleared only to be overwritten; what a file
        // could carry besides them (header fields, padding, the unused tail) is cleared.
        const std::size_t bitsOffset =
            kDibHeaderSize + static_cast<std::size_t>(NewColorEntries(depth)) * sizeof(RGBQUAD);
        // Bytes of a row that the pixels cover: width 10 at 4 bits gives (40 + 7) / 8 = 5, so with
        // rows padded to 8 bytes the last 3 bytes of each row are cleared.
        const std::size_t used = (static_cast<std::size_t>(width) * depth + 7) / 8;
        std::memset(dib.get(), 0, bitsOffset);
        if (used < geometry->stride) {
            for (int row = 0; row < height; ++row) {
                std::memset(dib.get() + bitsOffset +
                                static_cast<std::size_t>(row) * geometry->stride + used,
                            0, geometry->stride - used);
            }
        }
        std::memset(dib.get() + bitsOffset + geometry->imageSize, 0,
                    size - bitsOffset - geometry->imageSize);
    }
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.get());
    int entries = NewColorEntries(depth);
    header->biSize = kDibHeaderSize;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(depth);
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(geometry->imageSize);
    // The entry count is written so that the bits offset derived from the header matches the one
    // used above.
    header->biClrUsed = static_cast<DWORD>(entries);
    FillNewColorTable(reinterpret_cast<RGBQUAD*>(dib.get() + kDibHeaderSize), entries);

    m_dib = std::move(dib);
    m_dibSize = size;
    UseDibFields();
    // With kColorTypeByDepth, 8 bits give 0 and 24 bits give 2.
    m_colorType = colorType == kColorTypeByDepth ? ColorTypeOfDepth(depth) : colorType;
    return TRUE;
}

void CImageImpl::AdoptDib(std::unique_ptr<BYTE[]> dib, std::size_t size) {
    FreeDib();
    ReplaceDib(std::move(dib), size);
    // Set before the palette is built, because SetPalette adds its bits to this value: an 8-bit
    // DIB with a table ends with 0 | 1 | 2 = 3.
    m_colorType = ColorTypeOfDepth(m_depth);
    BuildPaletteFromColorTable();
}

void CImageImpl::ReplaceDib(std::unique_ptr<BYTE[]> dib, std::size_t size) {
    m_dib = std::move(dib);
    m_dibSize = size;
    UseDibFields();
}

// Clears every field derived from the block along with it, so an empty image reports zero size, no
// bits and no palette.
void CImageImpl::FreeDib() {
    m_dib.reset();
    m_dibSize = 0;
    m_imagePalette.reset();
    m_bits = nullptr;
    m_width = m_height = m_depth = m_stride = 0;
    m_colorType = 0;
}

// Needs a block that holds a header. The stride comes from the computed geometry and is not read
// from the header.
void CImageImpl::UseDibFields() {
    const BITMAPINFOHEADER* header = GetDIB();
    m_width = header->biWidth;
    m_height = header->biHeight;
    m_depth = header->biBitCount;
    m_stride = static_cast<int>(ComputeDibGeometry(m_width, m_height, m_depth)->stride);
    m_bits = m_dib.get() + DibBitsOffset(*header);
}

void CImageImpl::BuildPaletteFromColorTable() {
    int entries = GetColorTableEntries();
    // Without entries the image keeps colour type 0 and gets no palette.
    if (m_depth > 8 || entries == 0) {
        return;
    }
    const RGBQUAD* table = GetColorTable();
    BYTE red[kMaxColorEntries], green[kMaxColorEntries], blue[kMaxColorEntries];
    for (int i = 0; i < entries; ++i) {
        red[i] = table[i].rgbRed;
        green[i] = table[i].rgbGreen;
        blue[i] = table[i].rgbBlue;
    }
    // Goes through SetPalette, which mirrors the palette back into the table with the reserved
    // bytes set to 0.
    SetPaletteFromArrays(entries, red, green, blue);
}

const RGBQUAD* CImageImpl::GetColorTable() const {
    return m_dib ? reinterpret_cast<const RGBQUAD*>(m_dib.get() + kDibHeaderSize) : nullptr;
}

int CImageImpl::GetColorTableEntries() const {
    if (!m_dib) {
        return 0;
    }
    return static_cast<int>(std::min<std::size_t>(DibColorEntries(*GetDIB()), kMaxColorEntries));
}

void CImageImpl::MirrorPaletteIntoColorTable() {
    auto* table = reinterpret_cast<RGBQUAD*>(m_dib.get() + kDibHeaderSize);
    int entries = GetColorTableEntries();
    for (int i = 0; i < entries; ++i) {
        RGBQUAD entry{0, 0, 0, 0};
        m_imagePalette->GetEntryRGB(i, entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
        table[i] = entry;
    }
}

int CImageImpl::GetPixelIndex(int x, int y) const {
    if (!Inside(x, y) || m_depth > 8) {
        return -1;
    }
    const BYTE* pixel = PixelAddress(x, y);
    switch (m_depth) {
    case 8:
        return *pixel;
    case 4:
        // Even columns sit in the high nibble: x = 3 is byte 3 × 4 / 8 = 1, and its low nibble is
        // read.
        return (x % 2 == 0) ? (*pixel >> 4) : (*pixel & 0x0F);
    case 1:
        // The leftmost pixel is the top bit: x = 10 is byte 1, and bit 7 - 2 = 5 is read.
        return (*pixel >> (7 - x % 8)) & 1;
    default:
        return 0;
    }
}

// Only the low bits of the index that the depth holds are stored: 300 at 8 bits becomes 44, and 5
// at 1 bit becomes 1.
BOOL CImageImpl::SetPixelIndex(int x, int y, int index) {
    if (!Inside(x, y) || m_depth > 8) {
        return FALSE;
    }
    BYTE* pixel = PixelAddress(x, y);
    switch (m_depth) {
    case 8:
        *pixel = static_cast<BYTE>(index);
        break;
    case 4:
        if (x % 2 == 0) {
            *pixel = static_cast<BYTE>((*pixel & 0x0F) | ((index & 0x0F) << 4));
        } else {
            *pixel = static_cast<BYTE>((*pixel & 0xF0) | (index & 0x0F));
        }
        break;
    case 1: {
        BYTE mask = static_cast<BYTE>(0x80 >> (x % 8));
        *pixel = static_cast<BYTE>((index & 1) ? (*pixel | mask) : (*pixel & ~mask));
        break;
    }
    default:
        break;
    }
    return TRUE;
}

BOOL CImageImpl::GetPixelRGB(int x, int y, BYTE& red, BYTE& green, BYTE& blue) const {
    if (!Inside(x, y)) {
        return FALSE;
    }
    if (m_depth <= 8) {
        int index = GetPixelIndex(x, y);
        // The palette is asked first; without one the colour table is read, and an index beyond
        // its entries gives FALSE.
        if (m_imagePalette) {
            return m_imagePalette->GetEntryRGB(index, red, green, blue);
        }
        if (index >= GetColorTableEntries()) {
            return FALSE;
        }
        const RGBQUAD& entry = GetColorTable()[index];
        red = entry.rgbRed;
        green = entry.rgbGreen;
        blue = entry.rgbBlue;
        return TRUE;
    }
    const BYTE* pixel = PixelAddress(x, y);
    // 16 bits hold 5 bits per channel, red highest; each is scaled by 8, so 31 gives 248 and white
    // reads as 248, 248, 248.
    if (m_depth == 16) {
        WORD word = static_cast<WORD>(pixel[0] | (pixel[1] << 8));
        red = static_cast<BYTE>(((word >> 10) & 31) * 8);
        green = static_cast<BYTE>(((word >> 5) & 31) * 8);
        blue = static_cast<BYTE>((word & 31) * 8);
        return TRUE;
    }
    // 24- and 32-bit pixels are stored blue, green, red; the fourth byte of a 32-bit pixel is read
    // only by GetPixelRGBA.
    blue = pixel[0];
    green = pixel[1];
    red = pixel[2];
    return TRUE;
}

BOOL CImageImpl::SetPixelRGB(int x, int y, BYTE red, BYTE green, BYTE blue) {
    if (!Inside(x, y)) {
        return FALSE;
    }
    if (m_depth <= 8) {
        if (!m_imagePalette) {
            return FALSE;
        }
        return SetPixelIndex(
            x, y, static_cast<int>(m_imagePalette->GetNearestIndex(RGB(red, green, blue))));
    }
    BYTE* pixel = PixelAddress(x, y);
    if (m_depth == 16) {
        // The low 3 bits of each channel are dropped: red 255 becomes 31, which reads back as 248.
        WORD word = static_cast<WORD>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
        pixel[0] = static_cast<BYTE>(word);
        pixel[1] = static_cast<BYTE>(word >> 8);
        return TRUE;
    }
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
    return TRUE;
}

BOOL CImageImpl::GetPixelRGBA(int x, int y, BYTE& red, BYTE& green, BYTE& blue, BYTE& alpha) const {
    if (!Inside(x, y) || m_depth != 32) {
        return FALSE;
    }
    const BYTE* pixel = PixelAddress(x, y);
    blue = pixel[0];
    green = pixel[1];
    red = pixel[2];
    alpha = pixel[3];
    return TRUE;
}

BOOL CImageImpl::SetPixelRGBA(int x, int y, BYTE red, BYTE green, BYTE blue, BYTE alpha) {
    if (!Inside(x, y) || m_depth != 32) {
        return FALSE;
    }
    BYTE* pixel = PixelAddress(x, y);
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
    pixel[3] = alpha;
    return TRUE;
}

// The base implementation knows no file format, so reading and saving fail unless a subclass
// overrides them.
BOOL CImageImpl::ReadFile(const std::string&) {
    return FALSE;
}

BOOL CImageImpl::SaveFile(const std::string&, BOOL) {
    return FALSE;
}

BOOL CImageImpl::SetPalette(std::unique_ptr<CDibPalette> palette) {
    if (!palette || !m_dib || m_depth > 8) {
        return FALSE;
    }
    m_imagePalette = std::move(palette);
    m_colorType |= kColorTypePalette | kColorTypeColor;
    MirrorPaletteIntoColorTable();
    return TRUE;
}

BOOL CImageImpl::SetPaletteFromArrays(int count, const BYTE* red, const BYTE* green,
                                      const BYTE* blue) {
    if (!red) {
        return FALSE;
    }
    // A red array alone thus gives a grey palette, which SetGrayPalette relies on.
    green = green ? green : red;
    blue = blue ? blue : green;
    auto palette = std::make_unique<CDibPalette>();
    if (!palette->Create(count, red, green, blue)) {
        return FALSE;
    }
    return SetPalette(std::move(palette));
}

BOOL CImageImpl::SetPaletteFromTriples(int count, const BYTE* triples) {
    if (!triples || count < 1 || count > CDibPalette::kMaxEntries) {
        return FALSE;
    }
    // Met while a frame or a picture file is decoded, so nobody waits for it.
    if (m_imagePalette) {
        // The new palette still replaces the old one after the notice.
        qm::ShowNotice(qm::LoadString(IDS_IMAGE_PALETTE_EXISTS));
    }
    // Splits the interleaved bytes: triples 10, 20, 30, 40, 50, 60 give red 10 and 40, green 20
    // and 50, and blue 30 and 60.
    std::vector<BYTE> red(static_cast<size_t>(count)), green(red.size()), blue(red.size());
    for (size_t i = 0; i < red.size(); ++i) {
        red[i] = triples[3 * i];
        green[i] = triples[3 * i + 1];
        blue[i] = triples[3 * i + 2];
    }
    return SetPaletteFromArrays(count, red.data(), green.data(), blue.data());
}

BOOL CImageImpl::SetGrayPalette(int count) {
    if (count < 1 || count > CDibPalette::kMaxEntries) {
        return FALSE;
    }
    BYTE grey[kMaxColorEntries];
    for (int i = 0; i < count; ++i) {
        // A count of 4 gives 0, 64, 128 and 192; a count of 256 gives each value once.
        grey[i] = static_cast<BYTE>(i * 256 / count);
    }
    return SetPaletteFromArrays(count, grey, nullptr, nullptr);
}

void CImageImpl::TransferFrom(CImageImpl& other) {
    // Transferring to itself would free the block it had just kept.
    if (&other == this) {
        return;
    }
    // The block moves rather than being copied, so the bits pointer taken below stays valid. The
    // transparent colour and the palette flag are not taken.
    m_dib = std::move(other.m_dib);
    m_dibSize = other.m_dibSize;
    m_imagePalette = std::move(other.m_imagePalette);
    m_bits = other.m_bits;
    m_width = other.m_width;
    m_height = other.m_height;
    m_depth = other.m_depth;
    m_colorType = other.m_colorType;
    m_stride = other.m_stride;
    other.FreeDib();
}
