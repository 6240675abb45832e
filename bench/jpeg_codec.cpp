// Our JPEG encoder and decoder against TurboJPEG on the same 640 × 480 picture, in memory, so
// that only the codec work is compared; the file save, with and without its sync, separately.

#include "imaging/jpeg_codec.h"

#include "bench/bench_support.h"
#include "imaging/image.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <turbojpeg.h>
#include <vector>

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

std::vector<BYTE> EncodeOurs(const CImage& image, int quality) {
    CImage copy(image);
    copy.SetJpegQuality(quality);
    std::vector<BYTE> bytes;
    copy.WriteJpeg(qm::bench::AppendToBytes, &bytes);
    return bytes;
}

// Both encoders take the bottom-up rows of the DIB as they are, B, G, R, 4:2:0, no optimised
// Huffman tables: what the library's defaults give our encoder.
void BM_EncodeInMemory(benchmark::State& state) {
    const int quality = static_cast<int>(state.range(0));
    CImage image(Frame());
    image.SetJpegQuality(quality);
    tjhandle turbo = tjInitCompress();
    std::vector<BYTE> ours;
    ours.reserve(tjBufSize(kWidth, kHeight, TJSAMP_420));
    std::vector<unsigned char> theirs(tjBufSize(kWidth, kHeight, TJSAMP_420));
    unsigned long theirSize = 0;
    qm::bench::PinToCurrentCore();
    qm::bench::PairedTimes times;
    for (auto _ : state) {
        times.Ours([&] {
            ours.clear();
            image.WriteJpeg(qm::bench::AppendToBytes, &ours);
        });
        times.Theirs([&] {
            unsigned char* buffer = theirs.data();
            theirSize = theirs.size();
            tjCompress2(turbo, image.GetBits(), kWidth, image.GetEffWidth(), kHeight, TJPF_BGR,
                        &buffer, &theirSize, TJSAMP_420, quality,
                        TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC);
        });
        benchmark::DoNotOptimize(ours.data());
    }
    times.Report(state, "ours", "turbo");
    state.counters["ours_bytes"] = static_cast<double>(ours.size());
    state.counters["turbo_bytes"] = static_cast<double>(theirSize);
    tjDestroy(turbo);
}

// Our decoder reads a stream: the JPEG bytes are given to it as a memory stream.
void BM_DecodeFromMemory(benchmark::State& state) {
    const int quality = static_cast<int>(state.range(0));
    std::vector<BYTE> jpeg = EncodeOurs(Frame(), quality);
    CImage ours;
    ours.Create(kWidth, kHeight, 24, kColorTypeByDepth);
    std::vector<unsigned char> theirs(static_cast<size_t>(ours.GetImageSize()));
    tjhandle turbo = tjInitDecompress();
    bool decoded = true;
    qm::bench::PinToCurrentCore();
    qm::bench::PairedTimes times;
    for (auto _ : state) {
        times.Ours([&] {
            std::FILE* stream = fmemopen(jpeg.data(), jpeg.size(), "rb");
            decoded = ReadJpeg(stream, *ours.GetImpl()) && decoded;
            std::fclose(stream);
        });
        times.Theirs([&] {
            decoded = tjDecompress2(turbo, jpeg.data(), jpeg.size(), theirs.data(), kWidth,
                                    ours.GetEffWidth(), kHeight, TJPF_BGR, TJFLAG_BOTTOMUP) == 0 &&
                      decoded;
        });
    }
    if (!decoded) {
        state.SkipWithError("a decoder refused the picture");
    }
    times.Report(state, "ours", "turbo");
    tjDestroy(turbo);
}

// A scratch folder for the file saves, removed when the program ends.
const std::string& Folder() {
    struct ScratchFolder {
        ScratchFolder() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "qm-bench-XXXXXX").string();
            path = mkdtemp(pattern.data());
        }
        ~ScratchFolder() { std::filesystem::remove_all(path); }
        std::string path;
    };
    static const ScratchFolder folder;
    return folder.path;
}

// The whole save of a picture as a file: encode, write, rename into place, and for a kept
// picture the sync of the file and its folder. Compare with the in-memory encode above.
void BM_SaveAs(benchmark::State& state) {
    CImage image(Frame());
    image.SetJpegQuality(static_cast<int>(state.range(0)));
    const BOOL temporary = static_cast<BOOL>(state.range(1));
    const std::string path = Folder() + "/save.jpg";
    qm::bench::PinToCurrentCore();
    for (auto _ : state) {
        benchmark::DoNotOptimize(image.SaveAs(path, kImageTypeJpg, temporary));
    }
}

BENCHMARK(BM_EncodeInMemory)->ArgName("quality")->Arg(30)->Arg(85)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeFromMemory)->ArgName("quality")->Arg(30)->Arg(85)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveAs)
    ->ArgNames({"quality", "temporary"})
    ->Args({85, 1})
    ->Args({85, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace
