#include "engine/motion_detector.h"
#include "engine/motion_row_vector.h"

#include <array>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#ifdef __x86_64__

namespace {

// Rows exactly as long as their pixels, so that a load or store past the end is caught; widths
// around the vector steps (32 pixels a step) and the lane sums' limits.
constexpr int kWidths[] = {1, 2, 5, 31, 32, 33, 64, 95, 320, 427, 641, 1365, 2200};

std::vector<BYTE> RandomBytes(std::size_t count, std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<BYTE> bytes(count);
    for (BYTE& value : bytes) {
        value = static_cast<BYTE>(byte(random));
    }
    return bytes;
}

class MotionRowVector : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qm::motion::HasRowVector()) {
            GTEST_SKIP() << "no AVX2";
        }
    }
};

// The per-channel sums and the compensated level, over rows of random and of extreme pixels
// (every change +255 or -255, where 16-bit lanes would overflow soonest), match the byte-by-byte
// rules with and without a mask.
TEST_F(MotionRowVector, SumsAndLevelsMatchTheByteRules) {
    std::mt19937 random(42);
    for (int width : kWidths) {
        const auto bytes = static_cast<std::size_t>(width) * 3;
        for (int fill = 0; fill < 3; ++fill) { // random, all rising, all falling
            SCOPED_TRACE(testing::Message() << "width " << width << " fill " << fill);
            std::vector<BYTE> current = RandomBytes(bytes, random);
            std::vector<BYTE> previous = RandomBytes(bytes, random);
            const std::vector<BYTE> mask = RandomBytes(bytes, random);
            if (fill != 0) {
                current.assign(bytes, fill == 1 ? 255 : 0);
                previous.assign(bytes, fill == 1 ? 0 : 255);
            }
            std::array<int, 3> sums{};
            for (std::size_t i = 0; i < bytes; ++i) {
                sums[i % 3] += current[i] - previous[i];
            }
            ASSERT_EQ(qm::motion::ChangeSums(current.data(), previous.data(), width * 3), sums);
            const std::array<std::array<short, 3>, 3> means = {
                {{0, 0, 0},
                 {static_cast<short>(sums[0] / width), static_cast<short>(sums[1] / width),
                  static_cast<short>(sums[2] / width)},
                 {-255, 255, -17}}};
            for (const auto& mean : means) {
                DWORD plain = 0;
                DWORD weighted = 0;
                for (std::size_t i = 0; i < bytes; ++i) {
                    const int difference = current[i] - previous[i] - mean[i % 3];
                    const auto magnitude =
                        static_cast<unsigned short>(difference < 0 ? -difference : difference);
                    plain += magnitude;
                    weighted += WeighByMask(magnitude, mask[i]);
                }
                EXPECT_EQ(qm::motion::CompensatedLevels(current.data(), previous.data(), nullptr,
                                                        bytes, 1, width * 3, &mean),
                          plain);
                EXPECT_EQ(qm::motion::CompensatedLevels(current.data(), previous.data(),
                                                        mask.data(), bytes, 1, width * 3, &mean),
                          weighted);
            }
        }
    }
}

// The level of many rows at once, stride apart with bytes between them that no row owns, each
// with its own means, is the sum of the rows' levels; for row counts around the lane totals'
// limits and widths whose rows end within a wide step.
TEST_F(MotionRowVector, LevelOfRowsIsTheSumOfTheRowLevels) {
    std::mt19937 random(7);
    for (int width : {31, 64, 95, 320, 427}) {
        for (int rows : {1, 2, 3, 240}) {
            SCOPED_TRACE(testing::Message() << "width " << width << " rows " << rows);
            const auto bytes = static_cast<std::size_t>(width) * 3;
            const std::size_t stride = bytes + 5;
            const std::size_t total = stride * static_cast<std::size_t>(rows - 1) + bytes;
            const std::vector<BYTE> current = RandomBytes(total, random);
            const std::vector<BYTE> previous = RandomBytes(total, random);
            const std::vector<BYTE> mask = RandomBytes(total, random);
            std::uniform_int_distribution<int> meanOf(-255, 255);
            std::vector<std::array<short, 3>> means(static_cast<std::size_t>(rows));
            for (auto& mean : means) {
                for (short& channel : mean) {
                    channel = static_cast<short>(meanOf(random));
                }
            }
            DWORD plain = 0;
            DWORD weighted = 0;
            for (int row = 0; row < rows; ++row) {
                const std::size_t start = static_cast<std::size_t>(row) * stride;
                const auto& mean = means[static_cast<std::size_t>(row)];
                plain += qm::motion::CompensatedLevels(&current[start], &previous[start], nullptr,
                                                       stride, 1, width * 3, &mean);
                weighted += qm::motion::CompensatedLevels(
                    &current[start], &previous[start], &mask[start], stride, 1, width * 3, &mean);
            }
            EXPECT_EQ(qm::motion::CompensatedLevels(current.data(), previous.data(), nullptr,
                                                    stride, rows, width * 3, means.data()),
                      plain);
            EXPECT_EQ(qm::motion::CompensatedLevels(current.data(), previous.data(), mask.data(),
                                                    stride, rows, width * 3, means.data()),
                      weighted);
        }
    }
}

// Every step-th pixel of a row, for each step the vector sampling takes, into a row exactly as
// long as the working row; and the sums of its channels where the sampling adds them up.
TEST_F(MotionRowVector, SamplingTakesEveryStepthPixel) {
    std::mt19937 random(43);
    for (int step = 1; step <= 6; ++step) {
        if (!qm::motion::CanSamplePixels(step)) {
            continue;
        }
        for (int width : kWidths) {
            SCOPED_TRACE(testing::Message() << "step " << step << " width " << width);
            // The frame row is as short as the sampled pixels allow, or one pixel longer.
            for (int extra = 0; extra < 2; ++extra) {
                const auto inBytes = static_cast<std::size_t>((width - 1) * step + 1 + extra) * 3;
                const std::vector<BYTE> in = RandomBytes(inBytes, random);
                std::vector<BYTE> out(static_cast<std::size_t>(width) * 3);
                std::array<int, 3> sums{};
                const bool summed =
                    qm::motion::SamplePixels(in.data(), inBytes, step, out.data(), width, sums);
                std::vector<BYTE> expected;
                std::array<int, 3> expectedSums{};
                for (int x = 0; x < width; ++x) {
                    const auto at = in.begin() + static_cast<std::ptrdiff_t>(x) * step * 3;
                    expected.insert(expected.end(), at, at + 3);
                    for (int channel = 0; channel < 3; ++channel) {
                        expectedSums[static_cast<std::size_t>(channel)] += at[channel];
                    }
                }
                ASSERT_EQ(out, expected);
                if (summed) {
                    ASSERT_EQ(sums, expectedSums);
                }
            }
        }
    }
}

} // namespace

#endif
