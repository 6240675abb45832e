/*
 * Reads and writes PNG files with libpng, to and from bottom-up DIBs. Library errors longjmp to
 * the setjmp point in Decode or Encode, which destroy the read or write structs and return false;
 * warnings are dropped. ChooseReadFormat maps each PNG colour type to libpng transformations and
 * to the DIB depth and colour type they produce, and Decode then creates the DIB and reads the
 * file's rows into it from the last DIB line up. WritePng builds the palette or the row buffer
 * before Encode sets its jump point, and Encode picks the PNG colour type from the DIB depth.
 */
#include "imaging/png_codec.h"

#include "imaging/dib_layout.h"
#include "imaging/dib_row_converter.h"

#include <algorithm>
#include <png.h>
#include <vector>

namespace {

// This layout lets the PLTE array go straight to SetPaletteFromTriples.
static_assert(sizeof(png_color) == 3, "palette triples are read as red, green, blue bytes");

// Library errors return to the jump-back point of the running call; no text is shown.
[[noreturn]] void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

struct ReadFormat {
    int depth;
    int colorType;
    bool grey;
};

// Sets up the library's transformations; the DIB format they produce.
ReadFormat ChooseReadFormat(png_structp png, png_infop info) {
    int bitDepth = png_get_bit_depth(png, info);
    // Channels are cut to 8 bits here, so every case below sees 8 bits or fewer.
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    switch (png_get_color_type(png, info)) {
    case PNG_COLOR_TYPE_GRAY:
        // Grey of 1, 2 or 4 bits is widened to one byte per pixel, matching the 8-bit DIB.
        png_set_expand_gray_1_2_4_to_8(png);
        return {8, 0, true};
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        // Grey with alpha becomes four bytes per pixel: the grey value is repeated into three
        // channels, then alpha follows, in B, G, R, A order.
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        return {32, kColorTypeColor | kColorTypeAlpha, false};
    case PNG_COLOR_TYPE_PALETTE:
        // A 2-bit palette has no DIB depth of its own, so packing gives one byte per pixel and an
        // 8-bit DIB; 1, 4 and 8 bits stay packed at their depth.
        if (bitDepth == 2) {
            png_set_packing(png);
            return {8, kColorTypePalette | kColorTypeColor, false};
        }
        return {bitDepth, kColorTypePalette | kColorTypeColor, false};
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(png);
        return {32, kColorTypeColor | kColorTypeAlpha, false};
    // Plain RGB lands here and gives three bytes per pixel in B, G, R order.
    default:
        png_set_bgr(png);
        return {24, kColorTypeColor, false};
    }
}

bool Decode(std::FILE* file, CImageImpl& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    // The header is refused as it is read, before the library allocates for its rows.
    png_set_user_limits(png, kMaxLoadedPixels, kMaxLoadedPixels);
    png_read_info(png, info);
    ReadFormat format = ChooseReadFormat(png, info);
    // The count of passes to read, 1 for a file that is not interlaced.
    int passes = png_set_interlace_handling(png);
    // After this, info reflects the transformations, so the row bytes checked below are those of
    // the transformed output.
    png_read_update_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    png_colorp palette = nullptr;
    int paletteSize = 0;
    if (format.colorType & kColorTypePalette) {
        png_get_PLTE(png, info, &palette, &paletteSize);
    }
    // The transformed row must fit the DIB stride, e.g. a 10-pixel RGB row needs 30 bytes of a
    // 32-byte stride, since png_read_row writes straight into the DIB line.
    bool created = IsLoadableSize(width, height) &&
                   image.Create(static_cast<int>(width), static_cast<int>(height), format.depth,
                                format.colorType) &&
                   png_get_rowbytes(png, info) <= static_cast<size_t>(image.GetStride()) &&
                   (!format.grey || image.SetGrayPalette(256)) &&
                   (!palette || image.SetPaletteFromTriples(
                                    paletteSize, reinterpret_cast<const BYTE*>(palette)));
    if (!created) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const size_t stride = static_cast<size_t>(image.GetStride());
    // Each pass reads every row again into the same DIB line, so an interlaced image builds up in
    // place; the file's top row goes to the last DIB line.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 row = 0; row < height; ++row) {
            png_read_row(png, image.GetBits() + (height - 1 - row) * stride, nullptr);
        }
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Everything with a destructor lives here, outside the frame that longjmp returns to.
struct EncodeJob {
    const CImageImpl& image;
    std::vector<png_color> palette;
    std::vector<png_byte> rowBuffer;
};

bool Encode(std::FILE* file, EncodeJob& job) {
    const CImageImpl& image = job.image;
    const int depth = image.GetDepth();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Only after setjmp: GCC warns that a value held across it might be clobbered by longjmp.
    const bool alpha = depth == 32 && (image.GetColorType() & kColorTypeAlpha);
    // Depths of 8 or less are written as palette images at their own bit depth; higher depths are
    // written with 8-bit channels.
    int colorType = depth <= 8 ? PNG_COLOR_TYPE_PALETTE
                    : alpha    ? PNG_COLOR_TYPE_RGB_ALPHA
                               : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()),
                 static_cast<png_uint_32>(image.GetHeight()), depth <= 8 ? depth : 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!job.palette.empty()) {
        png_set_PLTE(png, info, job.palette.data(), static_cast<int>(job.palette.size()));
    }
    png_write_info(png, info);
    // DIB rows hold B, G, R, so 24- and 32-bit input is reordered as it is written.
    if (depth >= 24) {
        png_set_bgr(png);
    }
    // In a 32-bit DIB without the alpha bit, the fourth byte of each pixel is dropped as filler.
    if (depth == 32 && !alpha) {
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    }

    const int height = image.GetHeight();
    const size_t stride = static_cast<size_t>(image.GetStride());
    // The converter already gives R, G, B, so 16-bit rows skip the B, G, R swap set above.
    if (depth == 16) {
        DibRowConverter converter(image, DibRowConverter::Order::Rgb);
        for (int row = height - 1; row >= 0; --row) {
            converter.Convert(row, job.rowBuffer.data());
            png_write_row(png, job.rowBuffer.data());
        }
    } else {
        // Rows are passed exactly as stored, starting from the last DIB line, which is the top of
        // the image.
        for (int row = height - 1; row >= 0; --row) {
            png_write_row(png, image.GetBits() + static_cast<size_t>(row) * stride);
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

BOOL ReadPng(std::FILE* file, CImageImpl& image) {
    return file && Decode(file, image) ? TRUE : FALSE;
}

BOOL WritePng(std::FILE* file, const CImageImpl& image) {
    if (!file || !image.HasDib()) {
        return FALSE;
    }
    EncodeJob job{image, {}, {}};
    const int depth = image.GetDepth();
    if (depth <= 8) {
        // The palette holds at most 1 << depth entries: a 4-bit image with a 256-entry table gives
        // 16.
        int entries = std::min(image.GetColorTableEntries(), 1 << depth);
        const RGBQUAD* table = image.GetColorTable();
        for (int i = 0; i < entries; ++i) {
            job.palette.push_back(png_color{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue});
        }
        // An image of up to 8 bits with no colour table is refused.
        if (job.palette.empty()) {
            return FALSE;
        }
    } else if (depth == 16) {
        // Holds one converted row at three bytes per pixel.
        job.rowBuffer.resize(static_cast<size_t>(image.GetWidth()) * 3);
    }
    return Encode(file, job) ? TRUE : FALSE;
}
