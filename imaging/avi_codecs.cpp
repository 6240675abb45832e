#include "imaging/avi_codecs.h"

#include "imaging/avi_container.h"

#include <cstring>

namespace qm {

namespace {

constexpr UINT IDS_AVI_CODEC_MJPG = 40400;
constexpr UINT IDS_AVI_CODEC_DIB = 40401;

std::vector<BYTE> HeaderBytes(const BITMAPINFOHEADER& header, const std::vector<RGBQUAD>& colors) {
    std::vector<BYTE> format;
    auto dword = [&](DWORD value) {
        for (int shift = 0; shift < 32; shift += 8) {
            format.push_back(static_cast<BYTE>(value >> shift));
        }
    };
    auto word = [&](WORD value) {
        format.push_back(static_cast<BYTE>(value));
        format.push_back(static_cast<BYTE>(value >> 8));
    };
    dword(header.biSize);
    dword(static_cast<DWORD>(header.biWidth));
    dword(static_cast<DWORD>(header.biHeight));
    word(header.biPlanes);
    word(header.biBitCount);
    dword(header.biCompression);
    dword(header.biSizeImage);
    dword(static_cast<DWORD>(header.biXPelsPerMeter));
    dword(static_cast<DWORD>(header.biYPelsPerMeter));
    dword(header.biClrUsed);
    dword(header.biClrImportant);
    for (const RGBQUAD& color : colors) {
        format.push_back(color.rgbBlue);
        format.push_back(color.rgbGreen);
        format.push_back(color.rgbRed);
        format.push_back(0);
    }
    return format;
}

BITMAPINFOHEADER FrameHeader(const AviFrame& frame, WORD depth, DWORD compression, DWORD imageSize,
                             DWORD colorsUsed) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = frame.width;
    header.biHeight = frame.height;
    header.biPlanes = 1;
    header.biBitCount = depth;
    header.biCompression = compression;
    header.biSizeImage = imageSize;
    header.biClrUsed = colorsUsed;
    return header;
}

DWORD DibImageSize(const AviFrame& frame) {
    return static_cast<DWORD>(frame.stride) * static_cast<DWORD>(frame.height);
}

std::vector<BYTE> MakeDibFormat(const AviFrame& frame) {
    std::vector<RGBQUAD> colors = frame.depth <= 8 ? frame.colors : std::vector<RGBQUAD>{};
    BITMAPINFOHEADER header = FrameHeader(frame, static_cast<WORD>(frame.depth), BI_RGB,
                                          DibImageSize(frame), static_cast<DWORD>(colors.size()));
    return HeaderBytes(header, colors);
}

BOOL EncodeDib(const AviFrame& frame, int, std::vector<BYTE>& sample) {
    sample.assign(frame.bits, frame.bits + DibImageSize(frame));
    return TRUE;
}

const AviCodec kCodecs[] = {
    {MakeFourCC('D', 'I', 'B', ' '), IDS_AVI_CODEC_DIB, FALSE, MakeDibFormat, EncodeDib},
};

} // namespace

void AviFrameRowToBgr(const AviFrame& frame, int y, BYTE* out) {
    const BYTE* row = frame.bits + static_cast<std::size_t>(y) * frame.stride;
    auto paletteColor = [&](unsigned index) {
        RGBQUAD color = index < frame.colors.size() ? frame.colors[index] : RGBQUAD{};
        *out++ = color.rgbBlue;
        *out++ = color.rgbGreen;
        *out++ = color.rgbRed;
    };
    for (int x = 0; x < frame.width; ++x) {
        switch (frame.depth) {
        case 32:
            std::memcpy(out, row + 4 * x, 3);
            out += 3;
            break;
        case 24:
            std::memcpy(out, row + 3 * x, 3);
            out += 3;
            break;
        case 16: {
            unsigned word = row[2 * x] | (row[2 * x + 1] << 8);
            *out++ = static_cast<BYTE>((word & 31) << 3);
            *out++ = static_cast<BYTE>(((word >> 5) & 31) << 3);
            *out++ = static_cast<BYTE>(((word >> 10) & 31) << 3);
            break;
        }
        case 8:
            paletteColor(row[x]);
            break;
        case 4:
            paletteColor(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
            break;
        case 1:
            paletteColor((row[x / 8] >> (7 - x % 8)) & 1);
            break;
        default:
            paletteColor(0);
            break;
        }
    }
}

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
