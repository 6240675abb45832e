// Our JPEG save and load of a 640 × 480 24-bit frame beside libjpeg-turbo used directly on the
// same pixels, both through a file in the same folder.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "imaging/image.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A camera-like picture: smooth shading with some texture.
const CImage& Frame() {
    static const CImage frame = [] {
        CImage image;
        image.Create(kWidth, kHeight, 24, kColorTypeByDepth);
        unsigned noise = 12345;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                noise = noise * 1103515245 + 12345;
                int grain = static_cast<int>((noise >> 16) & 15);
                image.SetPixelRGB(x, y, static_cast<BYTE>((x * 200 / kWidth + grain) & 0xFF),
                                  static_cast<BYTE>((y * 180 / kHeight + grain) & 0xFF),
                                  static_cast<BYTE>(((x + y) / 8 * 13 + grain) & 0xFF));
            }
        }
        return image;
    }();
    return frame;
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return folder;
}

// The frame's rows top first, as a program using libjpeg directly would hold them.
std::vector<JSAMPROW> TopDownRows(const CImage& image) {
    std::vector<JSAMPROW> rows(static_cast<size_t>(image.GetHeight()));
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = const_cast<BYTE*>(image.GetBits()) +
                  (rows.size() - 1 - i) * static_cast<size_t>(image.GetEffWidth());
    }
    return rows;
}

void RawCompress(const std::string& path, int quality, std::vector<JSAMPROW>& rows) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    jpeg_write_scanlines(&cinfo, rows.data(), kHeight);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

void RawDecompress(const std::string& path, std::vector<BYTE>& pixels) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + static_cast<size_t>(cinfo.output_scanline) * kWidth * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
}

std::string FileFor(const char* what, int quality) {
    return Folder() + "/" + what + std::to_string(quality) + ".jpg";
}

// A temporary save is written like the raw one; a kept save is also flushed to the disk.
void BM_SaveAs(benchmark::State& state) {
    CImage image(Frame());
    image.SetJpegQuality(static_cast<int>(state.range(0)));
    const BOOL temporary = static_cast<BOOL>(state.range(1));
    const std::string path = FileFor("ours", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.SaveAs(path, kImageTypeJpg, temporary));
    }
}

void BM_RawCompress(benchmark::State& state) {
    std::vector<JSAMPROW> rows = TopDownRows(Frame());
    const std::string path = FileFor("raw", static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RawCompress(path, static_cast<int>(state.range(0)), rows);
    }
}

void BM_Load(benchmark::State& state) {
    const std::string path = FileFor("load", static_cast<int>(state.range(0)));
    CImage source(Frame());
    source.SetJpegQuality(static_cast<int>(state.range(0)));
    source.SaveAs(path, kImageTypeJpg, TRUE);
    CImage image;
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.Load(path, kImageTypeJpg));
    }
}

void BM_RawDecompress(benchmark::State& state) {
    const std::string path = FileFor("load", static_cast<int>(state.range(0)));
    CImage source(Frame());
    source.SetJpegQuality(static_cast<int>(state.range(0)));
    source.SaveAs(path, kImageTypeJpg, TRUE);
    std::vector<BYTE> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    for (auto _ : state) {
        RawDecompress(path, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(BM_SaveAs)
    ->ArgNames({"quality", "temporary"})
    ->Args({30, 1})
    ->Args({85, 1})
    ->Args({30, 0})
    ->Args({85, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawCompress)->Arg(30)->Arg(85)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)->Arg(30)->Arg(85)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawDecompress)->Arg(30)->Arg(85)->Unit(benchmark::kMicrosecond);

} // namespace
