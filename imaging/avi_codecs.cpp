/*
 * Built-in video codecs for AVI writing. MJPG frames are written as JPEG, and DIB frames as
 * uncompressed 24-bit bottom-up rows. Each codec's stream format is a BITMAPINFOHEADER serialised
 * little-endian from the frame size alone. FindAviCodec looks a codec up by its handler code.
 */
#include "imaging/avi_codecs.h"

#include "imaging/avi_container.h"
#include "imaging/dib_row_converter.h"
#include "imaging/image.h"
#include "imaging/jpeg_codec.h"
#include "platform/string_ids.h"

namespace qm {

namespace {

constexpr DWORD kMjpg = MakeFourCC('M', 'J', 'P', 'G');
constexpr DWORD kDib = MakeFourCC('D', 'I', 'B', ' ');

DWORD Stride24(int width) {
    // A 24-bit row rounded up to whole four-byte words, for example width 10 gives 30 bytes,
    // padded to 32.
    return ((static_cast<DWORD>(width) * 24 + 31) / 32) * 4;
}

std::vector<BYTE> HeaderBytes(int width, int height, DWORD compression) {
    // Ten fields in header order, written low byte first, give 40 bytes. The fourth packs one
    // plane into the low 16 bits and 24 bits per pixel into the high 16. The image size is the
    // uncompressed 24-bit size for both codecs.
    DWORD fields[] = {sizeof(BITMAPINFOHEADER),
                      static_cast<DWORD>(width),
                      static_cast<DWORD>(height),
                      1 | (24 << 16), // planes, bits per pixel
                      compression,
                      Stride24(width) * static_cast<DWORD>(height),
                      0,
                      0,
                      0,
                      0};
    std::vector<BYTE> format;
    for (DWORD field : fields) {
        for (int shift = 0; shift < 32; shift += 8) {
            format.push_back(static_cast<BYTE>(field >> shift));
        }
    }
    return format;
}

std::vector<BYTE> MakeDibFormat(int width, int height) {
    return HeaderBytes(width, height, BI_RGB);
}

// 24-bit bottom-up rows: pictures of that depth as they are, others converted row by row.
BOOL EncodeDib(const CImage& image, int, std::vector<BYTE>& sample) {
    DWORD stride = Stride24(image.GetWidth());
    sample.assign(static_cast<std::size_t>(stride) * image.GetHeight(), 0);
    // Pictures already at 24 bits are copied byte for byte from GetBits, stride times height
    // bytes.
    if (image.GetDepth() == 24) {
        std::copy(image.GetBits(), image.GetBits() + sample.size(), sample.begin());
        return TRUE;
    }
    DibRowConverter converter(*image.GetImpl(), DibRowConverter::Order::Bgr);
    for (int row = 0; row < image.GetHeight(); ++row) {
        converter.Convert(row, sample.data() + static_cast<std::size_t>(row) * stride);
    }
    return TRUE;
}

std::vector<BYTE> MakeMjpgFormat(int width, int height) {
    return HeaderBytes(width, height, kMjpg);
}

// Appends each buffer WriteJpeg hands over, and always returns TRUE.
BOOL AppendJpegBytes(void* user, const BYTE* buffer, DWORD count) {
    auto* sample = static_cast<std::vector<BYTE>*>(user);
    sample->insert(sample->end(), buffer, buffer + count);
    return TRUE;
}

BOOL EncodeMjpg(const CImage& image, int quality, std::vector<BYTE>& sample) {
    // Cleared first, since the callback only appends.
    sample.clear();
    return WriteJpeg(*image.GetImpl(), quality, AppendJpegBytes, &sample);
}

// MJPG comes first, and only it uses the quality setting.
const AviCodec kCodecs[] = {
    {kMjpg, IDS_AVI_CODEC_MJPG, TRUE, MakeMjpgFormat, EncodeMjpg},
    {kDib, IDS_AVI_CODEC_DIB, FALSE, MakeDibFormat, EncodeDib},
};

} // namespace

std::span<const AviCodec> AviCodecs() {
    return kCodecs;
}

const AviCodec* FindAviCodec(DWORD handler) {
    for (const AviCodec& codec : kCodecs) {
        if (codec.handler == handler) {
            return &codec;
        }
    }
    return nullptr;
}

} // namespace qm
