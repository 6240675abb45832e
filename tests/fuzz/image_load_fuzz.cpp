// Feeds arbitrary bytes to CImage as a picture file, as a URL camera's download or a file on disk
// reaches it. The first byte chooses how the reader is picked: by the file's first bytes, or by
// its name (".bmp", ".jpg", ".png"). Checks what no file may cause: a loaded picture whose
// size, depth or pixels cannot be used, and a failed load that changes the picture held before.
#include "imaging/dib_layout.h"
#include "imaging/image.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kConvertedPixels = 1'000'000;

// One small picture of each type, read back from its file so that it has that type.
struct Fixture {
    Fixture() {
        CImage made;
        made.Create(5, 3, 24, kColorTypeByDepth);
        for (int y = 0; y < made.GetHeight(); ++y) {
            for (int x = 0; x < made.GetWidth(); ++x) {
                made.SetPixelRGB(x, y, static_cast<BYTE>(40 * x), static_cast<BYTE>(80 * y), 7);
            }
        }
        for (const char* name : {"held.bmp", "held.jpg", "held.png"}) {
            const std::string path = (folder / name).string();
            made.SaveAs(path, kImageTypeNone, FALSE);
            held.push_back(std::make_unique<CImage>(path, kImageTypeNone));
        }
    }

    const CImage& Held(int type) const {
        return *held[type == kImageTypeJpg ? 1 : type == kImageTypePng ? 2 : 0];
    }

    qm::test::TempDir folder;
    std::vector<std::unique_ptr<CImage>> held;
};

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

int TypeFromContent(const std::uint8_t* data, size_t size) {
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
        return kImageTypeJpg;
    }
    if (size >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') {
        return kImageTypePng;
    }
    return kImageTypeBmp;
}

void CheckUsable(const CImage& image) {
    Check(image.GetWidth() > 0 && image.GetHeight() > 0, "a loaded picture has a size");
    Check(static_cast<std::uint64_t>(image.GetWidth()) * image.GetHeight() <= kMaxLoadedPixels,
          "a loaded picture is not larger than a picture may be");
    Check(image.GetDIB() && image.GetBits(), "a loaded picture has its pixels");
    const auto geometry = ComputeDibGeometry(image.GetWidth(), image.GetHeight(), image.GetDepth());
    Check(geometry && image.GetEffWidth() == static_cast<int>(geometry->stride) &&
              image.GetImageSize() >= geometry->imageSize,
          "the rows fit the size and depth");
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    const int corners[][2] = {{0, 0},
                              {image.GetWidth() - 1, 0},
                              {0, image.GetHeight() - 1},
                              {image.GetWidth() - 1, image.GetHeight() - 1}};
    for (const auto& corner : corners) {
        // An index past a short colour table reads as no colour, which is no fault.
        Check(image.GetPixelRGB(corner[0], corner[1], red, green, blue) != FALSE ||
                  image.GetDepth() <= 8,
              "every corner can be read");
    }
    // Converting a large picture proves no more than a small one and would slow the search.
    if (static_cast<std::uint64_t>(image.GetWidth()) * image.GetHeight() <= kConvertedPixels) {
        CImage copy(image);
        Check(copy.ConvertDepth(24) != FALSE && copy.GetDepth() == 24, "the picture converts");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static Fixture fixture;
    if (size < 1) {
        return 0;
    }
    const int choice = data[0] % 4;
    data += 1;
    size -= 1;
    static const char* const kNames[] = {"picture", "picture.bmp", "picture.jpg", "picture.png"};
    const std::string name = (fixture.folder / kNames[choice]).string();
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const int type = choice == 0 ? TypeFromContent(data, size) : kImageTypeNone;

    CImage fresh;
    if (fresh.Load(name, type)) {
        CheckUsable(fresh);
    }

    // A picture of the same type keeps its pixels when the new file cannot be read.
    const CImage& before = fixture.Held(
        type != kImageTypeNone ? type : ImageTypeFromExtension(ImageFileExtension(name)));
    CImage held(before);
    if (held.Load(name, type)) {
        CheckUsable(held);
    } else {
        Check(
            held.IsValid() && held.GetWidth() == before.GetWidth() &&
                held.GetHeight() == before.GetHeight() &&
                std::equal(held.GetBits(), held.GetBits() + held.GetImageSize(), before.GetBits()),
            "a failed load keeps the picture held before");
    }
    return 0;
}
