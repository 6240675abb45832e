/*
 * Loads bitmap files and bare DIBs into one freshly allocated packed block, and writes packed DIBs
 * back out. ReadDibStream skips an optional file header and brings the info header to 40-byte form
 * with ReadInfoHeader. It validates and sizes the picture through the dib_layout helpers and
 * refuses a file too small for its pixels before anything is allocated. It then copies the colour
 * table and reads or RLE-decodes the rows into bottom-up, plain-layout form, writing the final
 * header at the block's start last. InputFile measures the stream once, and every seek is checked
 * against that size.
 */
#include "imaging/dib_file.h"

#include "imaging/dib_layout.h"
#include "imaging/dib_rle.h"
#include "platform/atomic_file.h"
#include "platform/bitmap_file_header.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// Header fields are memcpy'd from file bytes straight into structs, which gives the right values
// only on a little-endian machine.
static_assert(std::endian::native == std::endian::little,
              "DIB headers are copied as they lie in little-endian files");

namespace {

constexpr DWORD kCoreHeaderSize = 12;
constexpr std::size_t kCoreColorEntrySize = 3;
constexpr std::size_t kLargestInfoHeaderSize = 124;
// A 40-byte header with bit-field compression is followed by the red, green and blue masks.
constexpr std::size_t kBitFieldMasksSize = 3 * sizeof(DWORD);
// Run-length encoding packs at most about this many bytes of pixels into one byte of a file.
constexpr std::uint64_t kMaxRleExpansion = 256;
// Extended headers carry the red, green, blue and alpha masks right after the 40 bytes.
constexpr std::size_t kMaskFieldsSize = 16;

bool IsInfoHeaderSize(DWORD size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// A stream read from its start: a file, or a picture in memory. Its size is taken once, as
// neither changes while it is read.
class InputFile {
public:
    // Measures the size by seeking to the end, then rewinds; if the end cannot be found the size
    // stays 0, so any later Seek past offset 0 fails.
    explicit InputFile(std::FILE* file) : m_file(file) {
        if (fseeko(m_file, 0, SEEK_END) == 0) {
            const off_t end = ftello(m_file);
            m_size = end < 0 ? 0 : static_cast<std::uint64_t>(end);
        }
        m_open = fseeko(m_file, 0, SEEK_SET) == 0;
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool IsOpen() const { return m_open; }
    bool Read(void* out, std::size_t size) { return std::fread(out, 1, size, m_file) == size; }
    // An offset beyond the measured size is refused here rather than surfacing later as a short
    // read.
    bool Seek(std::uint64_t offset) {
        return offset <= Size() && fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) == 0;
    }
    std::uint64_t Position() const {
        off_t position = ftello(m_file);
        return position < 0 ? 0 : static_cast<std::uint64_t>(position);
    }
    std::uint64_t Size() const { return m_size; }

private:
    std::FILE* m_file;
    std::uint64_t m_size = 0;
    bool m_open = false;
};

struct FileDibHeader {
    BITMAPINFOHEADER info{};
    DWORD masks[4]{}; // red, green, blue, alpha
    // Set for the 12-byte core header, whose colour entries are 3 bytes instead of 4.
    bool core = false;
};

bool ReadInfoHeader(InputFile& file, FileDibHeader& header) {
    BYTE bytes[kLargestInfoHeaderSize];
    if (!file.Read(bytes, sizeof(DWORD))) {
        return false;
    }
    DWORD size;
    std::memcpy(&size, bytes, sizeof size);
    // The core header holds 16-bit width, height, planes and depth and no compression field, so
    // the values are widened and compression is set to BI_RGB; being unsigned, a core height is
    // never negative.
    if (size == kCoreHeaderSize) {
        WORD fields[4];
        if (!file.Read(fields, sizeof fields)) {
            return false;
        }
        header.core = true;
        header.info.biWidth = fields[0];
        header.info.biHeight = fields[1];
        header.info.biPlanes = fields[2];
        header.info.biBitCount = fields[3];
        header.info.biCompression = BI_RGB;
    } else if (IsInfoHeaderSize(size)) {
        if (!file.Read(bytes + sizeof(DWORD), size - sizeof(DWORD))) {
            return false;
        }
        std::memcpy(&header.info, bytes, kDibHeaderSize);
        // Extended headers keep their masks right after the first 40 bytes: a 52-byte header gives
        // red, green and blue, 56 bytes and up also alpha, and a 40-byte header gives none.
        std::size_t maskBytes = std::min<std::size_t>(size - kDibHeaderSize, kMaskFieldsSize);
        std::memcpy(header.masks, bytes + kDibHeaderSize, maskBytes);
        // A 40-byte bit-field header has its three masks as separate DWORDs after it; the alpha
        // mask stays 0.
        if (header.info.biCompression == BI_BITFIELDS && size == kDibHeaderSize &&
            !file.Read(header.masks, kBitFieldMasksSize)) {
            return false;
        }
    } else {
        return false;
    }
    header.info.biSize = kDibHeaderSize;
    return true;
}

bool IsReadableFormat(const BITMAPINFOHEADER& info) {
    // INT32_MIN has no positive LONG counterpart, and the height is stored back as a LONG once
    // made positive, so it is refused here.
    if (info.biWidth <= 0 || info.biHeight == 0 || info.biHeight == INT32_MIN ||
        !IsSupportedDepth(info.biBitCount) || info.biClrUsed > kMaxColorEntries) {
        return false;
    }
    switch (info.biCompression) {
    case BI_RGB:
        return true;
    case BI_BITFIELDS:
        return info.biBitCount == 16 || info.biBitCount == 32;
    case BI_RLE8:
        return info.biBitCount == 8 && info.biHeight > 0;
    case BI_RLE4:
        return info.biBitCount == 4 && info.biHeight > 0;
    default:
        return false;
    }
}

void FlipRows(BYTE* bits, std::size_t stride, std::size_t height) {
    for (std::size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(bits + top * stride, bits + (top + 1) * stride, bits + bottom * stride);
    }
}

// One channel of a bit-field pixel scaled to 8 bits.
BYTE MaskedChannel(DWORD pixel, DWORD mask) {
    if (mask == 0) {
        return 0;
    }
    // Shifts the field down and scales it to 0-255: for the red mask 0xF800 the shift is 11 and
    // the maximum 31, so a field of 31 becomes 255 and 16 becomes 131.
    int shift = std::countr_zero(mask);
    DWORD maximum = mask >> shift;
    return static_cast<BYTE>(((pixel & mask) >> shift) * 255 / maximum);
}

bool HasPlainMasks(const FileDibHeader& header) {
    const DWORD* m = header.masks;
    // The alpha mask is not compared, so 32-bit pixels with these masks keep their fourth byte
    // unchanged.
    if (header.info.biBitCount == 32) {
        return m[0] == 0x00FF0000 && m[1] == 0x0000FF00 && m[2] == 0x000000FF;
    }
    return m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F;
}

// Rewrites bit-field pixels in place into the plain layout of their depth.
void NormalizeBitFields(const FileDibHeader& header, BYTE* bits, std::size_t stride,
                        std::size_t height) {
    if (HasPlainMasks(header)) {
        return;
    }
    const DWORD* m = header.masks;
    std::size_t width = static_cast<std::size_t>(header.info.biWidth);
    for (std::size_t row = 0; row < height; ++row) {
        BYTE* pixel = bits + row * stride;
        for (std::size_t x = 0; x < width; ++x) {
            // 32-bit pixels become blue, green, red, alpha bytes; without an alpha mask, alpha
            // becomes 0.
            if (header.info.biBitCount == 32) {
                DWORD value;
                std::memcpy(&value, pixel, sizeof value);
                pixel[0] = MaskedChannel(value, m[2]);
                pixel[1] = MaskedChannel(value, m[1]);
                pixel[2] = MaskedChannel(value, m[0]);
                pixel[3] = MaskedChannel(value, m[3]);
                pixel += 4;
            } else {
                // 16-bit pixels are read little-endian and each channel is cut to 5 bits: white
                // 0xFFFF under 5-6-5 masks becomes 0x7FFF.
                DWORD value = static_cast<DWORD>(pixel[0] | (pixel[1] << 8));
                WORD plain = static_cast<WORD>(((MaskedChannel(value, m[0]) >> 3) << 10) |
                                               ((MaskedChannel(value, m[1]) >> 3) << 5) |
                                               (MaskedChannel(value, m[2]) >> 3));
                pixel[0] = static_cast<BYTE>(plain);
                pixel[1] = static_cast<BYTE>(plain >> 8);
                pixel += 2;
            }
        }
    }
}

bool IsRunLengthEncoded(const BITMAPINFOHEADER& info) {
    return info.biCompression == BI_RLE8 || info.biCompression == BI_RLE4;
}

// Nothing large is allocated for a file that cannot hold the pixels its header promises.
bool FileCanHold(std::uint64_t fileSize, const BITMAPINFOHEADER& info,
                 const DibGeometry& geometry) {
    // RLE files need only the raw size divided by 256; uncompressed files must be at least as
    // large as their pixels.
    std::uint64_t least =
        IsRunLengthEncoded(info) ? geometry.imageSize / kMaxRleExpansion : geometry.imageSize;
    return fileSize >= least;
}

// Reads the pixel rows, expanding run-length encoded ones; a short read is a failure.
bool ReadBits(InputFile& file, const BITMAPINFOHEADER& info, const DibGeometry& geometry,
              BYTE* bits) {
    std::uint64_t remaining = file.Size() >= file.Position() ? file.Size() - file.Position() : 0;
    if (!IsRunLengthEncoded(info)) {
        return remaining >= geometry.imageSize && file.Read(bits, geometry.imageSize);
    }
    // An RLE header with no image size lets the decoder take everything up to the end of the
    // stream.
    std::uint64_t encodedSize = info.biSizeImage != 0 ? info.biSizeImage : remaining;
    if (encodedSize > remaining) {
        return false;
    }
    std::vector<BYTE> encoded(static_cast<std::size_t>(encodedSize));
    // Zeroed first because delta moves and early end-of-line codes leave pixels unwritten, which
    // then read as colour index 0.
    std::memset(bits, 0, geometry.imageSize);
    return file.Read(encoded.data(), encoded.size()) &&
           DecodeDibRle(encoded.data(), encoded.size(), info.biBitCount, bits, geometry.stride,
                        info.biWidth, info.biHeight);
}

} // namespace

PackedDib ReadDibFile(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
        return {};
    }
    PackedDib dib = ReadDibStream(file);
    std::fclose(file);
    return dib;
}

PackedDib ReadDibStream(std::FILE* stream) {
    InputFile file(stream);
    if (!file.IsOpen()) {
        return {};
    }
    // When these 14 bytes don't carry the bitmap type, the stream is taken as a bare DIB and
    // rewound to its start.
    BYTE fileHeaderBytes[qm::kBitmapFileHeaderSize];
    if (!file.Read(fileHeaderBytes, sizeof fileHeaderBytes)) {
        return {};
    }
    BITMAPFILEHEADER fileHeader = qm::ReadBitmapFileHeader(fileHeaderBytes);
    std::uint64_t bitsOffset = 0;
    if (fileHeader.bfType == qm::kBitmapFileType) {
        // bfOffBits counts from the start of the file; when it is 0, the bits are read straight
        // after the colour table.
        bitsOffset = fileHeader.bfOffBits;
    } else if (!file.Seek(0)) {
        return {};
    }

    FileDibHeader header;
    if (!ReadInfoHeader(file, header) || !IsReadableFormat(header.info)) {
        return {};
    }
    BITMAPINFOHEADER& info = header.info;
    bool topDown = info.biHeight < 0;
    std::int64_t height = topDown ? -static_cast<std::int64_t>(info.biHeight) : info.biHeight;
    auto geometry = ComputeDibGeometry(info.biWidth, height, info.biBitCount);
    // All three checks come before any allocation, so a header promising huge pixels costs no
    // memory.
    if (!geometry || !IsLoadableSize(info.biWidth, height) ||
        !FileCanHold(file.Size(), info, *geometry)) {
        return {};
    }

    std::size_t fileEntries = DibColorEntries(info);
    bool bitFields = info.biCompression == BI_BITFIELDS;
    // Bit-field DIBs become plain rows without a colour table, so any entries the file lists are
    // read past but not kept.
    std::size_t keptEntries = bitFields ? 0 : fileEntries;
    std::size_t tableSize = keptEntries * sizeof(RGBQUAD);
    PackedDib dib;
    dib.size = kDibHeaderSize + tableSize + geometry->imageSize;
    dib.data.reset(new (std::nothrow) BYTE[dib.size]);
    if (!dib.data) {
        return {};
    }

    auto* table = reinterpret_cast<RGBQUAD*>(dib.data.get() + kDibHeaderSize);
    // Core entries are 3 bytes of blue, green and red, other entries 4; the reserved byte is
    // written as 0 either way.
    std::size_t entrySize = header.core ? kCoreColorEntrySize : sizeof(RGBQUAD);
    for (std::size_t i = 0; i < fileEntries; ++i) {
        BYTE entry[sizeof(RGBQUAD)] = {};
        if (!file.Read(entry, entrySize)) {
            return {};
        }
        if (i < keptEntries) {
            table[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
        }
    }

    if (bitsOffset != 0 && !file.Seek(bitsOffset)) {
        return {};
    }
    BYTE* bits = dib.data.get() + kDibHeaderSize + tableSize;
    if (!ReadBits(file, info, *geometry, bits)) {
        return {};
    }
    // Run-length files are never flipped, because only bottom-up ones pass IsReadableFormat.
    if (topDown) {
        FlipRows(bits, geometry->stride, static_cast<std::size_t>(height));
    }
    if (bitFields) {
        NormalizeBitFields(header, bits, geometry->stride, static_cast<std::size_t>(height));
    }

    // The header is rewritten to describe the block as built: positive height, one plane,
    // uncompressed, the real image size and the kept entries, with important colours capped to
    // them.
    info.biHeight = static_cast<LONG>(height);
    info.biPlanes = 1;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(geometry->imageSize);
    info.biClrUsed = static_cast<DWORD>(keptEntries);
    info.biClrImportant = std::min<DWORD>(info.biClrImportant, info.biClrUsed);
    std::memcpy(dib.data.get(), &info, kDibHeaderSize);
    return dib;
}

BOOL WriteDibFile(const std::string& name, const BITMAPINFOHEADER* dib, BOOL temporary) {
    if (!dib) {
        return FALSE;
    }
    // The table size is derived from biClrUsed and biBitCount, so they must match the table the
    // DIB carries.
    std::size_t bitsOffset = DibBitsOffset(*dib);
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = qm::kBitmapFileType;
    fileHeader.bfOffBits = static_cast<DWORD>(qm::kBitmapFileHeaderSize + bitsOffset);
    fileHeader.bfSize = static_cast<DWORD>(fileHeader.bfOffBits + dib->biSizeImage);
    BYTE fileHeaderBytes[qm::kBitmapFileHeaderSize];
    qm::WriteBitmapFileHeader(fileHeader, fileHeaderBytes);

    qm::AtomicFile file(name, {.synced = !temporary});
    // Commit is reached only once both writes succeeded; header, table and bits are written from
    // the header pointer as one contiguous block.
    return file.Write(fileHeaderBytes, sizeof fileHeaderBytes) &&
           file.Write(dib, bitsOffset + dib->biSizeImage) && file.Commit();
}
