#include "platform/capture/yuyv_row.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <random>
#include <vector>

namespace {

// libyuv's two passes, YUYV to 32-bit and 32-bit to 24-bit, judge the one-pass line.
std::vector<BYTE> LibyuvBgr(const std::vector<BYTE>& yuyv, int width) {
    std::vector<BYTE> argb(static_cast<std::size_t>(width) * 4);
    std::vector<BYTE> bgr(static_cast<std::size_t>(width) * 3);
    libyuv::YUY2ToARGB(yuyv.data(), 0, argb.data(), 0, width, 1);
    libyuv::ARGBToRGB24(argb.data(), 0, bgr.data(), 0, width, 1);
    return bgr;
}

// Every Y with every U and V: the pixel rule, and the line conversion where the processor has
// it, give libyuv's bytes. Each line holds all 256 values of Y for one U and V, in both places
// of a pair.
TEST(YuyvRow, EveryColourIsLibyuvsByteForByte) {
    constexpr int kWidth = 512;
    std::vector<BYTE> yuyv(kWidth * 2);
    std::vector<BYTE> line(kWidth * 3);
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            for (int y = 0; y < 256; ++y) {
                BYTE* pair = &yuyv[static_cast<std::size_t>(y) * 4];
                pair[0] = static_cast<BYTE>(y);
                pair[1] = static_cast<BYTE>(u);
                pair[2] = static_cast<BYTE>(255 - y);
                pair[3] = static_cast<BYTE>(v);
            }
            const std::vector<BYTE> expected = LibyuvBgr(yuyv, kWidth);
            for (int x = 0; x < kWidth; ++x) {
                const BYTE y = yuyv[static_cast<std::size_t>(x / 2 * 4 + x % 2 * 2)];
                qm::capture::YuyvPixelToBgr(y, static_cast<BYTE>(u), static_cast<BYTE>(v),
                                            &line[static_cast<std::size_t>(x) * 3]);
            }
            ASSERT_EQ(line, expected) << "pixel rule, u " << u << " v " << v;
            if (qm::capture::HasYuyvRowVector()) {
                qm::capture::YuyvRowToBgr(yuyv.data(), line.data(), kWidth);
                ASSERT_EQ(line, expected) << "line, u " << u << " v " << v;
            }
        }
    }
}

// Widths around the vector step, odd ones ending in half a pair: the line is libyuv's, and not
// a byte past the line is written.
TEST(YuyvRow, EveryWidthIsConvertedWithinItsLine) {
    if (!qm::capture::HasYuyvRowVector()) {
        GTEST_SKIP() << "the processor has no AVX-512 byte permutes";
    }
    std::mt19937 random(5);
    for (int width = 1; width <= 100; ++width) {
        SCOPED_TRACE(width);
        std::vector<BYTE> yuyv(static_cast<std::size_t>(width + 1) / 2 * 4);
        for (BYTE& byte : yuyv) {
            byte = static_cast<BYTE>(random());
        }
        std::vector<BYTE> line(static_cast<std::size_t>(width) * 3 + 64, 0xA5);
        qm::capture::YuyvRowToBgr(yuyv.data(), line.data(), width);
        const std::vector<BYTE> expected = LibyuvBgr(yuyv, width);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), line.begin()));
        EXPECT_TRUE(std::all_of(line.begin() + static_cast<long>(expected.size()), line.end(),
                                [](BYTE byte) { return byte == 0xA5; }));
    }
}

// Every step with widths around the vector step and past it, odd ones ending in half a pair, and
// as many picked pixels as the working picture takes (the width / step) or fewer: the line is the
// pixel rule's, the picked pixels are the line's every step-th, their sums are theirs, and
// nothing is written past either.
TEST(YuyvRow, PickingEveryStepthPixelWhileConvertingTakesTheLinesPixels) {
    if (!qm::capture::HasYuyvRowVector()) {
        GTEST_SKIP() << "the processor has no AVX-512 byte permutes";
    }
    constexpr BYTE kUntouched = 0xA5;
    std::mt19937 random(11);
    for (int step = 1; step <= qm::capture::kMostYuyvSampleStep; ++step) {
        for (int width : {1, 2, 7, 31, 32, 33, 63, 64, 65, 95, 97, 255, 641, 1283, 1920}) {
            for (int sampledWidth : {width / step, width / step / 2}) {
                if (sampledWidth == 0 && width >= step) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << "step " << step << " width " << width
                                                << " picking " << sampledWidth);
                std::vector<BYTE> yuyv(static_cast<std::size_t>(width + 1) / 2 * 4);
                for (BYTE& byte : yuyv) {
                    byte = static_cast<BYTE>(random());
                }
                std::vector<BYTE> expected(static_cast<std::size_t>(width) * 3);
                for (int x = 0; x < width; ++x) {
                    const BYTE* pair = &yuyv[static_cast<std::size_t>(x / 2 * 4)];
                    qm::capture::YuyvPixelToBgr(pair[x % 2 * 2], pair[1], pair[3],
                                                &expected[static_cast<std::size_t>(x) * 3]);
                }
                std::vector<BYTE> expectedPicked;
                std::array<int, 3> expectedSums{};
                for (int x = 0; x < sampledWidth; ++x) {
                    const auto at = expected.begin() + static_cast<std::ptrdiff_t>(x) * step * 3;
                    expectedPicked.insert(expectedPicked.end(), at, at + 3);
                    for (std::size_t channel = 0; channel < 3; ++channel) {
                        expectedSums[channel] += at[static_cast<std::ptrdiff_t>(channel)];
                    }
                }
                std::vector<BYTE> line(expected.size() + 64, kUntouched);
                std::vector<BYTE> picked(expectedPicked.size() + 64, kUntouched);
                const std::array<int, 3> sums = qm::capture::YuyvRowToBgrSampled(
                    yuyv.data(), line.data(), width, step, picked.data(), sampledWidth);
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), line.begin()));
                ASSERT_TRUE(
                    std::equal(expectedPicked.begin(), expectedPicked.end(), picked.begin()));
                EXPECT_EQ(sums, expectedSums);
                const auto untouched = [](BYTE byte) { return byte == kUntouched; };
                EXPECT_TRUE(std::all_of(line.begin() + static_cast<long>(expected.size()),
                                        line.end(), untouched));
                EXPECT_TRUE(std::all_of(picked.begin() + static_cast<long>(expectedPicked.size()),
                                        picked.end(), untouched));
            }
        }
    }
}

} // namespace
