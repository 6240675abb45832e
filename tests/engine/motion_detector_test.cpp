/*
 * Tests CMotionDetector: the level, warm-up, adaptive and fixed thresholds, frozen-picture
 * restarts, mask weighting and learning, and display modes. Some tests use a 2 × 2 pair worked by
 * hand; others compare against ReferenceDetection, which redoes each check pixel by pixel from the
 * same rules. A check's level sums, over every sampled pixel and channel, how far the pixel's
 * change lies from its row's mean change, weighted by a mask when there is one. The last tests
 * check that copying or converting a delivered frame into the window's image while sampling it
 * gives exactly the checks of converting first and detecting afterwards.
 */
#include "engine/capture_settings.h"
#include "engine/motion_detector.h"
#include "imaging/captured_frame.h"
#include "imaging/frame_conversion.h"
#include "imaging/image.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

// Blue first, matching the channel order of Pixels and of ReferenceDetection's channel index.
struct Bgr {
    int blue, green, red;
    bool operator==(const Bgr&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Bgr& pixel) {
    return out << "(" << pixel.blue << "," << pixel.green << "," << pixel.red << ")";
}

std::unique_ptr<CImage> Frame(int width, int height, Bgr fill = {0, 0, 0}, int depth = 24) {
    auto image = std::make_unique<CImage>();
    EXPECT_TRUE(image->Create(width, height, depth, -1));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // SetPixelRGB takes red, green, blue, the reverse of Bgr's order.
            image->SetPixelRGB(x, y, static_cast<BYTE>(fill.red), static_cast<BYTE>(fill.green),
                               static_cast<BYTE>(fill.blue));
        }
    }
    return image;
}

void Set(CImage& image, int x, int y, Bgr pixel) {
    image.SetPixelRGB(x, y, static_cast<BYTE>(pixel.red), static_cast<BYTE>(pixel.green),
                      static_cast<BYTE>(pixel.blue));
}

Bgr Get(const CImage& image, int x, int y) {
    BYTE red = 0, green = 0, blue = 0;
    EXPECT_TRUE(image.GetPixelRGB(x, y, red, green, blue));
    // GetPixelRGB gives red, green, blue; they are reordered into Bgr here.
    return {blue, green, red};
}

// A 2 × 2 pair worked through by hand. Blue: rows 0 and 1 change by (+20, -100) and (0, +30),
// row means -40 and +15, compensated differences 60, 60, 15, 15. Green: (0,0) and (0,1) go from
// 0 to 255, row means 127, differences 128 and 127 in both rows. Red stays at 100.
struct HandPair {
    std::unique_ptr<CImage> previous = Frame(2, 2, {0, 0, 100});
    std::unique_ptr<CImage> current = Frame(2, 2, {0, 0, 100});
    HandPair() {
        Set(*previous, 0, 0, {10, 0, 100});
        Set(*previous, 1, 0, {200, 0, 100});
        Set(*previous, 0, 1, {50, 0, 100});
        Set(*previous, 1, 1, {60, 0, 100});
        Set(*current, 0, 0, {30, 255, 100});
        Set(*current, 1, 0, {100, 0, 100});
        Set(*current, 0, 1, {50, 255, 100});
        Set(*current, 1, 1, {90, 0, 100});
    }
};

// Weights: blue half, green full, red ignored.
std::unique_ptr<CImage> HalfBlueMask(int width, int height) {
    return Frame(width, height, {128, 255, 0});
}

// A 320 × 240 frame whose first 50 rows hold one pixel of the given blue: against another such
// frame the level is 50 × the difference, and no row mean moves.
std::unique_ptr<CImage> LevelFrame(int blue) {
    auto frame = Frame(320, 240);
    // A change below 320 keeps the integer row mean at 0, since the row sum divided by the width
    // of 320 truncates to 0.
    for (int y = 0; y < 50; ++y) {
        Set(*frame, 0, y, {blue, 0, 0});
    }
    return frame;
}

// A 24-bit frame of the colours the frame's pixels read as.
std::unique_ptr<CImage> AsRead(const CImage& frame) {
    // Reading through GetPixelRGB gives the colours a 32-, 16- or 8-bit frame holds after
    // conversion, so a 24-bit copy carries the same values.
    auto copy = Frame(frame.GetWidth(), frame.GetHeight());
    for (int y = 0; y < frame.GetHeight(); ++y) {
        for (int x = 0; x < frame.GetWidth(); ++x) {
            Set(*copy, x, y, Get(frame, x, y));
        }
    }
    return copy;
}

// The detection worked pixel by pixel, straight from its rules, to hold the row loops against:
// every byte read with GetPixelRGB, every sum and weight formed one at a time.
class ReferenceDetection {
public:
    ReferenceDetection(int width, int height, int stepX, int stepY)
        : m_width(width), m_height(height), m_stepX(stepX), m_stepY(stepY), m_previous(Bytes(), 0),
          m_display(Bytes(), 0) {}

    // Returns the level; the mask, empty without one, learns when learning is on and the
    // warm-up is over.
    DWORD Check(const CImage& frame, int mode, std::vector<int>& mask, bool learning) {
        std::vector<int> current(Bytes());
        DWORD level = 0;
        for (int y = 0; y < m_height; ++y) {
            // First pass over the row stores each sampled pixel and sums each channel's change,
            // for the row mean.
            int sums[3] = {0, 0, 0};
            for (int x = 0; x < m_width; ++x) {
                // Sampling takes every stepX-th column of every stepY-th row of the frame.
                const Bgr pixel = Get(frame, x * m_stepX, y * m_stepY);
                const int channels[3] = {pixel.blue, pixel.green, pixel.red};
                for (int c = 0; c < 3; ++c) {
                    current[At(x, y, c)] = channels[c];
                    sums[c] += channels[c] - m_previous[At(x, y, c)];
                }
            }
            for (int x = 0; x < m_width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const int i = At(x, y, c);
                    const int raw = current[i] - m_previous[i];
                    // Integer division truncates toward zero, so a row mean of -45.06 becomes -45.
                    // The difference can reach 510.
                    const int difference = std::abs(raw - sums[c] / m_width);
                    // Without a mask the difference counts in full. With one, it is scaled by
                    // weight / 255 and then wrapped to a byte, which is how 300 under a full mask
                    // counts as 44.
                    level += mask.empty() ? difference : (difference * mask[i] / 255) & 0xFF;
                    if (learning && m_warmUp == 0 && !mask.empty()) {
                        // The level above used the weight from before this update, while the
                        // display modes below see the updated one. From 255 with a raw change of
                        // 60: 355 × 105 / 100 = 372, and 372 - 100 - 60 = 212.
                        const int grown = (mask[i] + 100) * 105 / 100 - 100 - std::abs(raw);
                        mask[i] = std::clamp(grown, 0, 255);
                    }
                    // m_display carries over between checks. A mode that writes nothing, or needs
                    // a mask that is absent, leaves the previous check's value.
                    int& out = m_display[i];
                    switch (mode) {
                    case kDisplayMaskedImage:
                        out = mask.empty() ? out : current[i] * mask[i] / 255;
                        break;
                    case kDisplayChanges:
                    case kDisplayImageAndChangeEdges:
                    case kDisplayChangeEdges:
                        out = std::abs(raw);
                        break;
                    case kDisplayMaskedChanges:
                        out = mask.empty() ? out : (difference * mask[i] / 255) & 0xFF;
                        break;
                    case kDisplayImageAndChanges:
                        out = std::min(255, current[i] + std::abs(raw));
                        break;
                    case kDisplayCompensatedChanges:
                        out = difference & 0xFF;
                        break;
                    default:
                        break;
                    }
                }
            }
        }
        // Edge modes run after the whole frame: a Roberts cross over each 2 × 2 block. The last
        // row and column keep the values drawn per pixel.
        if (mode == kDisplayImageEdges || mode == kDisplayImageAndChangeEdges ||
            mode == kDisplayChangeEdges) {
            // Taken as a copy, since m_display is overwritten while the cross still reads the
            // neighbouring pixels.
            const std::vector<int> source = mode == kDisplayImageEdges ? current : m_display;
            for (int y = 0; y + 1 < m_height; ++y) {
                for (int x = 0; x + 1 < m_width; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        const int a = std::abs(source[At(x, y, c)] - source[At(x + 1, y + 1, c)]);
                        const int b = std::abs(source[At(x + 1, y, c)] - source[At(x, y + 1, c)]);
                        // With the picture added, the sum is capped at 255. Otherwise a + b is
                        // wrapped to a byte before halving, so 510 becomes 254 and then 127.
                        m_display[At(x, y, c)] =
                            mode == kDisplayImageAndChangeEdges
                                ? std::min(255, (a + b) / 2 + current[At(x, y, c)])
                                : ((a + b) & 0xFF) / 2;
                    }
                }
            }
        }
        // The next check compares against the sampled picture, not against the display.
        m_previous = current;
        // Only a non-zero level shortens the warm-up. Reported becomes true on the check that
        // brings the count to 0, and learning starts only on the check after it.
        if (level != 0 && m_warmUp > 0) {
            --m_warmUp;
        }
        return level;
    }

    bool Reported() const { return m_warmUp == 0; }
    int At(int x, int y, int channel) const { return (y * m_width + x) * 3 + channel; }
    const std::vector<int>& Display() const { return m_display; }

private:
    std::size_t Bytes() const { return static_cast<std::size_t>(m_width) * m_height * 3; }

    int m_width, m_height, m_stepX, m_stepY;
    std::vector<int> m_previous;
    std::vector<int> m_display;
    // Starts at the detector's own warm-up count, so both report on the same check.
    int m_warmUp = CMotionDetector::kWarmUpChecks;
};

// Noise, and rows that brighten or darken as a whole with some pixels going their own way: row
// means far from 0 give compensated differences up to 510.
std::unique_ptr<CImage> RandomFrame(int width, int height, int depth, std::mt19937& random) {
    auto frame = std::make_unique<CImage>();
    EXPECT_TRUE(frame->Create(width, height, 24, -1));
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> shift(-255, 255);
    for (int y = 0; y < height; ++y) {
        // Every third row has no shift, so some rows keep a mean change near 0.
        const int rowShift = y % 3 == 0 ? 0 : shift(random);
        for (int x = 0; x < width; ++x) {
            // About a quarter of the pixels (a draw below 64) take random channels instead of the
            // row's shared value.
            const bool own = byte(random) < 64;
            const auto channel = [&] {
                return static_cast<BYTE>(std::clamp(own ? byte(random) : 128 + rowShift, 0, 255));
            };
            // Declarators initialise in order, so the three channels draw from the generator in a
            // fixed sequence and a seed always gives the same frame.
            const BYTE blue = channel(), green = channel(), red = channel();
            frame->SetPixelRGB(x, y, red, green, blue);
        }
    }
    if (depth != 24) {
        // Other depths are made by converting the 24-bit frame.
        EXPECT_TRUE(frame->ConvertDepth(depth));
    }
    return frame;
}

// Flattens the image to blue, green, red per pixel, row after row: the layout ReferenceDetection's
// At indexes.
std::vector<int> Pixels(const CImage& image) {
    std::vector<int> bytes;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            const Bgr pixel = Get(image, x, y);
            bytes.insert(bytes.end(), {pixel.blue, pixel.green, pixel.red});
        }
    }
    return bytes;
}

class MotionDetection : public ::testing::Test {
protected:
    MotionOutcome Check(const CImage& frame, int mode = kDisplayImage,
                        const CImage* mask = nullptr) {
        return m_detector.Detect(&frame, mask, mode, m_settings);
    }

    // Reports the level of current against previous: the third non-zero check after the start.
    DWORD ReportedLevel(const CImage& previous, const CImage& current,
                        const CImage* mask = nullptr) {
        EXPECT_EQ(Check(previous, kDisplayImage, mask), MotionOutcome::kNoLevel);
        EXPECT_EQ(Check(current, kDisplayImage, mask), MotionOutcome::kNoLevel);
        // The third check compares previous against current with the sign of every change
        // reversed. Division truncates toward zero, so each difference, and thus the level, is the
        // same as going forward.
        EXPECT_EQ(Check(previous, kDisplayImage, mask), MotionOutcome::kLevel);
        return m_detector.GetLevel();
    }

    CMotionDetector m_detector;
    CCaptureSettings m_settings;
};

TEST_F(MotionDetection, WorkingSizeStepsByOnePlusTheHalvings) {
    const struct {
        int width, height, workingWidth, workingHeight;
    } cases[] = {
        {320, 240, 320, 240},   {640, 480, 320, 240},  {352, 288, 176, 144}, {768, 576, 256, 192},
        {1280, 1024, 426, 256}, {1280, 720, 426, 240}, {2, 2, 2, 2},
    };
    // The step is one plus the number of halvings that bring a side to 320 wide or 240 high. 1024
    // needs three halvings (512, 256, 128), so its step is 4 and 1024 / 4 = 256; 1280 needs two,
    // so 1280 / 3 = 426.
    for (const auto& c : cases) {
        CMotionDetector detector;
        auto frame = Frame(c.width, c.height);
        detector.Detect(frame.get(), nullptr, kDisplayImage, m_settings);
        ASSERT_NE(detector.GetDisplayImage(), nullptr);
        EXPECT_EQ(detector.GetDisplayImage()->GetWidth(), c.workingWidth) << c.width;
        EXPECT_EQ(detector.GetDisplayImage()->GetHeight(), c.workingHeight) << c.height;
    }
}

TEST_F(MotionDetection, OnlySampledPixelsCount) {
    const struct {
        int width, height, x, y;
        bool counted;
    } cases[] = {
        {640, 480, 1, 0, false},  {640, 480, 0, 1, false},  {640, 480, 2, 2, true},
        {1280, 720, 1, 0, false}, {1280, 720, 2, 0, false}, {1280, 720, 3, 3, true},
    };
    for (const auto& c : cases) {
        CMotionDetector detector;
        auto frame = Frame(c.width, c.height, {10, 20, 30});
        detector.Detect(frame.get(), nullptr, kDisplayImage, m_settings);
        Set(*frame, c.x, c.y, {200, 200, 200});
        detector.Detect(frame.get(), nullptr, kDisplayImage, m_settings);
        // A uniform frame gives level 0, since each pixel changes by exactly its row's mean, so
        // the first check counts as identical. An unsampled change then adds a second identical
        // check. A sampled one gives a non-zero level, which leaves the count at 1.
        EXPECT_EQ(detector.GetIdenticalFrames(), c.counted ? 1 : 2) << c.x << "," << c.y;
    }
}

TEST_F(MotionDetection, LevelSumsRowCompensatedDifferences) {
    HandPair pair;
    // Blue 60 + 60 + 15 + 15 plus green 128 + 127 + 128 + 127 give 660.
    EXPECT_EQ(ReportedLevel(*pair.previous, *pair.current), 660u);
}

TEST_F(MotionDetection, MaskWeightsEachChannel) {
    HandPair pair;
    auto mask = HalfBlueMask(2, 2);
    // Blue 60 × 128 / 255 = 30 twice and 15 × 128 / 255 = 7 twice; green in full; red ignored.
    EXPECT_EQ(ReportedLevel(*pair.previous, *pair.current, mask.get()), 584u);
}

TEST_F(MotionDetection, MaskIsResampledToTheWorkingSize) {
    auto before = Frame(640, 480);
    auto after = Frame(640, 480);
    Set(*before, 10, 10, {100, 0, 0}); // left half: masked out
    Set(*after, 400, 10, {100, 0, 0}); // right half: full weight
    Set(*before, 500, 20, {50, 0, 0});
    Set(*after, 500, 20, {50, 0, 0});
    auto mask = Frame(640, 480, {255, 255, 255});
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 320; ++x) {
            Set(*mask, x, y, {0, 0, 0});
        }
    }
    EXPECT_EQ(ReportedLevel(*before, *after, mask.get()), 100u);
    EXPECT_EQ(m_detector.GetMaskImage()->GetWidth(), 320);
}

TEST_F(MotionDetection, ChannelDifferenceAbove255WrapsOnlyUnderMask) {
    // Row 0: pixel 0 rises from 0 to 255 while the other 319 fall from 46 to 0, so the row mean
    // is -45: pixel 0 differs by 300, every other one by 1.
    auto before = Frame(320, 240);
    auto after = Frame(320, 240);
    for (int x = 1; x < 320; ++x) {
        Set(*before, x, 0, {46, 0, 0});
    }
    Set(*after, 0, 0, {255, 0, 0});
    EXPECT_EQ(ReportedLevel(*before, *after), 300u + 319u);

    CMotionDetector masked;
    auto fullMask = Frame(320, 240, {255, 255, 255});
    masked.Detect(before.get(), fullMask.get(), kDisplayImage, m_settings);
    masked.Detect(after.get(), fullMask.get(), kDisplayImage, m_settings);
    ASSERT_EQ(masked.Detect(before.get(), fullMask.get(), kDisplayImage, m_settings),
              MotionOutcome::kLevel);
    // Under the full mask the 300 wraps to 300 - 256 = 44; the 319 differences of 1 pass
    // unchanged.
    EXPECT_EQ(masked.GetLevel(), 44u + 319u);
}

TEST_F(MotionDetection, UniformBrightnessChangeIsNoMotion) {
    auto before = Frame(320, 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            Set(*before, x, y, {(x * 7 + y) % 200, (x + y * 3) % 200, (x * y) % 200});
        }
    }
    auto after = Frame(320, 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            Bgr pixel = Get(*before, x, y);
            // The largest values, 199 plus at most 50, stay below 256. No channel clips, so every
            // change equals its row's mean exactly.
            Set(*after, x, y, {pixel.blue + 40, pixel.green + 30, pixel.red + 50});
        }
    }
    Check(*before);
    EXPECT_EQ(Check(*after), MotionOutcome::kNoLevel);
    EXPECT_EQ(m_detector.GetIdenticalFrames(), 1);
}

TEST_F(MotionDetection, FramesOfOtherDepthsAreReadAsTheirColours) {
    HandPair pair;
    for (int depth : {32, 16, 8}) {
        SCOPED_TRACE(depth);
        CImage previous(*pair.previous);
        CImage current(*pair.current);
        ASSERT_TRUE(previous.ConvertDepth(depth));
        ASSERT_TRUE(current.ConvertDepth(depth));
        // Converted frames may hold slightly different colours, so the reference detector runs on
        // 24-bit copies of what they read as.
        auto previousColours = AsRead(previous);
        auto currentColours = AsRead(current);
        CMotionDetector reference;
        reference.Detect(previousColours.get(), nullptr, kDisplayImage, m_settings);
        reference.Detect(currentColours.get(), nullptr, kDisplayImage, m_settings);
        reference.Detect(previousColours.get(), nullptr, kDisplayImage, m_settings);

        CMotionDetector detector;
        detector.Detect(&previous, nullptr, kDisplayImage, m_settings);
        detector.Detect(&current, nullptr, kDisplayImage, m_settings);
        ASSERT_EQ(detector.Detect(&previous, nullptr, kDisplayImage, m_settings),
                  MotionOutcome::kLevel);
        EXPECT_EQ(detector.GetLevel(), reference.GetLevel());
        // The level must not vanish through conversion.
        EXPECT_GT(detector.GetLevel(), 0u);
    }
}

TEST_F(MotionDetection, WarmUpReleasesTheThirdNonZeroCheck) {
    auto black = Frame(320, 240);
    auto moved = LevelFrame(20);
    EXPECT_EQ(Check(*moved), MotionOutcome::kNoLevel);
    EXPECT_EQ(Check(*moved), MotionOutcome::kNoLevel); // identical: not counted
    EXPECT_EQ(Check(*black), MotionOutcome::kNoLevel);
    EXPECT_EQ(Check(*moved), MotionOutcome::kLevel);
    // The non-zero checks were the first, third and fourth. The level is 50 rows × 20 = 1000.
    EXPECT_EQ(m_detector.GetLevel(), 1000u);

    auto larger = Frame(768, 576);
    EXPECT_EQ(Check(*larger), MotionOutcome::kNoLevel); // new working size: warming up again
    Set(*larger, 0, 0, {100, 0, 0});
    EXPECT_EQ(Check(*larger), MotionOutcome::kNoLevel);
    Set(*larger, 0, 0, {0, 0, 0});
    EXPECT_EQ(Check(*larger), MotionOutcome::kNoLevel);
    Set(*larger, 0, 0, {100, 0, 0});
    EXPECT_EQ(Check(*larger), MotionOutcome::kLevel);

    // Reset starts the warm-up over at the same working size.
    m_detector.Reset();
    EXPECT_EQ(Check(*black), MotionOutcome::kNoLevel);
    EXPECT_EQ(Check(*moved), MotionOutcome::kNoLevel);
    EXPECT_EQ(Check(*black), MotionOutcome::kNoLevel);
    EXPECT_EQ(Check(*moved), MotionOutcome::kLevel);
}

TEST_F(MotionDetection, ThresholdsFallAtOnceAndRiseByATwentieth) {
    m_settings.m_motionOffset = 10;
    m_settings.m_inactivityOffset = 50;
    const struct {
        int blue; // the level is 50 × the change from the check before
        MotionOutcome outcome;
        int average;
        DWORD motionThreshold;
        DWORD inactivityThreshold;
    } checks[] = {
        {20, MotionOutcome::kNoLevel, 0, 0, 0},
        {0, MotionOutcome::kNoLevel, 0, 0, 0},
        // 110 % and 150 % of the first level 1000, then equal to their targets: up by 1.
        {20, MotionOutcome::kLevel, 1000, 1101, 1501},
        // Level 5000; targets 1100 and 1500 lie below: the thresholds fall at once.
        {120, MotionOutcome::kLevel, 1000, 1100, 1500},
        // Average (9 × 1000 + 5000) / 10 = 1400, targets 1540 and 2100: a twentieth of the gap.
        {20, MotionOutcome::kLevel, 1400, 1122, 1530},
        // Average 1800, targets 1980 and 2700: (1122 × 19 + 1980) / 20, (1530 × 19 + 2700) / 20.
        {40, MotionOutcome::kLevel, 1800, 1164, 1588},
    };
    // All rows run on one detector in sequence, so each row's expectations depend on every row
    // before it.
    for (const auto& c : checks) {
        SCOPED_TRACE(c.blue);
        auto frame = LevelFrame(c.blue);
        EXPECT_EQ(Check(*frame), c.outcome);
        EXPECT_EQ(m_detector.GetAverage(), c.average);
        EXPECT_EQ(m_settings.m_motionThreshold, c.motionThreshold);
        EXPECT_EQ(m_settings.m_inactivityThreshold, c.inactivityThreshold);
    }
}

TEST_F(MotionDetection, FixedThresholdsNeverMove) {
    m_settings.m_fixedThreshold = TRUE;
    m_settings.m_motionThreshold = 777;
    m_settings.m_inactivityFixedThreshold = TRUE;
    m_settings.m_inactivityThreshold = 55;
    int reported = 0;
    for (int blue : {20, 0, 20, 120, 20, 40, 0}) {
        auto frame = LevelFrame(blue);
        reported += Check(*frame) == MotionOutcome::kLevel;
    }
    // Every change here is non-zero, so two checks warm up and the remaining five report, whatever
    // the thresholds are.
    EXPECT_EQ(reported, 5);
    EXPECT_EQ(m_settings.m_motionThreshold, 777u);
    EXPECT_EQ(m_settings.m_inactivityThreshold, 55u);
}

TEST_F(MotionDetection, FrozenPicturesRestartTheSourceAfterTheLimit) {
    m_settings.m_reconnectAfter = 20;
    auto black = Frame(320, 240);
    auto moved = LevelFrame(3);
    for (int check = 1; check <= 21; ++check) {
        EXPECT_EQ(Check(*black), MotionOutcome::kNoLevel) << check;
        if (check == 10) { // levels in between do not reset the count
            Check(*moved);
            Check(*black);
        }
    }
    // One more identical check goes past the limit, and the detector asks for the source to be
    // restarted.
    EXPECT_EQ(Check(*black), MotionOutcome::kRestartSource);
    m_detector.Reset();
    EXPECT_EQ(Check(*black), MotionOutcome::kNoLevel);
    // Reset clears the count, so the first check after it counts as 1.
    EXPECT_EQ(m_detector.GetIdenticalFrames(), 1);
}

TEST_F(MotionDetection, BlackMaskSeesOnlyFrozenPictures) {
    m_settings.m_reconnectAfter = 2;
    auto black = Frame(320, 240);
    auto moved = LevelFrame(30);
    // An all-zero mask weighs every difference to 0, so each check counts as identical even while
    // the picture alternates.
    auto mask = Frame(320, 240);
    std::vector<MotionOutcome> outcomes;
    for (int check = 0; check < 4; ++check) {
        outcomes.push_back(Check(check % 2 ? *moved : *black, kDisplayImage, mask.get()));
    }
    EXPECT_EQ(outcomes.back(), MotionOutcome::kRestartSource);
}

TEST_F(MotionDetection, LearningMaskLosesWeightWhereThePictureChanges) {
    m_detector.SetLearnMask(TRUE);
    auto quiet = Frame(2, 2, {50, 50, 50});
    auto busy = Frame(2, 2, {50, 50, 50});
    // Only pixel (1,1) changes: blue by 60 and red by 20, green not at all.
    Set(*busy, 1, 1, {110, 50, 70});

    // The warm-up checks use the white mask without teaching it.
    Check(*busy);
    Check(*quiet);
    Check(*busy);
    ASSERT_NE(m_detector.GetMaskImage(), nullptr);
    EXPECT_EQ(Get(*m_detector.GetMaskImage(), 1, 1), (Bgr{255, 255, 255}));

    // Full weights grow past 255 and stay; each unit of change takes one away: 272 - 60, 272 - 20.
    Check(*quiet);
    EXPECT_EQ(Get(*m_detector.GetMaskImage(), 1, 1), (Bgr{212, 255, 252}));
    EXPECT_EQ(Get(*m_detector.GetMaskImage(), 0, 0), (Bgr{255, 255, 255}));
    // Unchanged, a weight grows by 5 % of (weight + 100): 312 × 105 / 100 - 100.
    Check(*quiet);
    EXPECT_EQ(Get(*m_detector.GetMaskImage(), 1, 1), (Bgr{227, 255, 255}));

    // Ending learning drops the learned mask; the document's mask is used again.
    m_detector.SetLearnMask(FALSE);
    auto documentMask = HalfBlueMask(2, 2);
    Check(*quiet, kDisplayImage, documentMask.get());
    EXPECT_EQ(Get(*m_detector.GetMaskImage(), 1, 1), (Bgr{128, 255, 0}));
}

TEST_F(MotionDetection, DisplayModesDrawHandComputedPixels) {
    const Bgr black{0, 0, 0};
    const struct {
        int mode;
        bool mask;
        // Pixels are in Bgr order, worked from HandPair. A masked image is the current picture ×
        // weight / 255, so blue 30 × 128 / 255 = 15. Image and changes caps current + |change| at
        // 255, so green 255 + 255 stays 255.
        std::array<Bgr, 4> pixels; // (0,0), (1,0), (0,1), (1,1)
    } cases[] = {
        {kDisplayImage, false, {black, black, black, black}},
        {kDisplayMask, true, {black, black, black, black}},
        {kDisplayMaskedImage, true, {{{15, 255, 0}, {50, 0, 0}, {25, 255, 0}, {45, 0, 0}}}},
        {kDisplayMaskedImage, false, {black, black, black, black}},
        {kDisplayChanges, false, {{{20, 255, 0}, {100, 0, 0}, {0, 255, 0}, {30, 0, 0}}}},
        {kDisplayMaskedChanges, true, {{{30, 128, 0}, {30, 127, 0}, {7, 128, 0}, {7, 127, 0}}}},
        {kDisplayMaskedChanges, false, {black, black, black, black}},
        {kDisplayImageAndChanges,
         false,
         {{{50, 255, 100}, {200, 0, 100}, {50, 255, 100}, {120, 0, 100}}}},
        // Roberts cross at (0,0) only: blue (|30-90| + |100-50|) / 2; green 510 wraps to 254.
        {kDisplayImageEdges, false, {{{55, 127, 0}, black, black, black}}},
        // Of the raw change, plus the picture: blue 55 + 30, green past 255, red 0 + 100.
        {kDisplayImageAndChangeEdges,
         false,
         {{{85, 255, 100}, {100, 0, 0}, {0, 255, 0}, {30, 0, 0}}}},
        {kDisplayChangeEdges, false, {{{55, 127, 0}, {100, 0, 0}, {0, 255, 0}, {30, 0, 0}}}},
        {kDisplayCompensatedChanges,
         false,
         {{{60, 128, 0}, {60, 127, 0}, {15, 128, 0}, {15, 127, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        HandPair pair;
        auto mask = HalfBlueMask(2, 2);
        CMotionDetector detector;
        // The first check draws from the previous frame. DeleteDisplayImage discards that drawing,
        // so any pixel the second check's mode leaves alone reads as black.
        detector.Detect(pair.previous.get(), c.mask ? mask.get() : nullptr, c.mode, m_settings);
        detector.DeleteDisplayImage();
        detector.Detect(pair.current.get(), c.mask ? mask.get() : nullptr, c.mode, m_settings);
        const CImage& display = *detector.GetDisplayImage();
        EXPECT_EQ(Get(display, 0, 0), c.pixels[0]);
        EXPECT_EQ(Get(display, 1, 0), c.pixels[1]);
        EXPECT_EQ(Get(display, 0, 1), c.pixels[2]);
        EXPECT_EQ(Get(display, 1, 1), c.pixels[3]);
    }
}

// Exhaustive over 511 differences and 256 weights. The result must be value × weight / 255 keeping
// only its low byte, for every difference a check can produce.
TEST(MaskWeight, IsExactOverEveryDifferenceAndWeight) {
    for (unsigned value = 0; value <= 510; ++value) {
        for (unsigned weight = 0; weight <= 255; ++weight) {
            ASSERT_EQ(WeighByMask(static_cast<unsigned short>(value),
                                  static_cast<unsigned short>(weight)),
                      value * weight / 255 % 256)
                << value << " x " << weight;
        }
    }
}

TEST_F(MotionDetection, RowLoopsMatchThePixelByPixelRules) {
    // Each size is listed with the working size and step the halving rule gives. The sizes cover
    // odd sides, steps 1 to 6, and depths 32 and 16.
    const struct {
        int width, height, depth, workingWidth, workingHeight, stepX, stepY;
    } sizes[] = {
        {37, 23, 24, 37, 23, 1, 1},  {17, 487, 24, 17, 162, 1, 3}, {643, 7, 24, 214, 7, 3, 1},
        {1283, 5, 32, 427, 5, 3, 1}, {41, 19, 16, 41, 19, 1, 1},   {6150, 2, 24, 1025, 2, 6, 1},
        {641, 5, 24, 320, 5, 2, 1},  {1290, 3, 24, 322, 3, 4, 1},
    };
    std::mt19937 random(6);
    for (const auto& size : sizes) {
        std::vector<std::unique_ptr<CImage>> frames;
        for (int check = 0; check < 5; ++check) {
            frames.push_back(RandomFrame(size.width, size.height, size.depth, random));
        }
        auto documentMask = RandomFrame(size.workingWidth, size.workingHeight, 24, random);
        for (int mode = kDisplayImage; mode <= kDisplayCompensatedChanges; ++mode) {
            for (int maskKind = 0; maskKind < 3; ++maskKind) { // none, document's, learning
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " mode "
                                                << mode << " mask " << maskKind);
                std::vector<int> mask;
                if (maskKind == 1) {
                    mask = Pixels(*documentMask);
                } else if (maskKind == 2) {
                    // A learning mask starts all white, the weights the detector starts learning
                    // from.
                    mask.assign(Pixels(*documentMask).size(), 255);
                }
                CMotionDetector detector;
                detector.SetLearnMask(maskKind == 2);
                ReferenceDetection reference(size.workingWidth, size.workingHeight, size.stepX,
                                             size.stepY);
                for (int check = 0; check < 5; ++check) {
                    const CImage& frame = *frames[static_cast<std::size_t>(check)];
                    // Each frame goes to both detectors with the same mode and mask. The reference
                    // updates its own copy of the mask when learning.
                    const MotionOutcome outcome = detector.Detect(
                        &frame, maskKind == 1 ? documentMask.get() : nullptr, mode, m_settings);
                    const DWORD level = reference.Check(frame, mode, mask, maskKind == 2);
                    // A check reports exactly when its level is non-zero and the warm-up is over.
                    ASSERT_EQ(outcome == MotionOutcome::kLevel, level != 0 && reference.Reported())
                        << "check " << check;
                    if (outcome == MotionOutcome::kLevel) {
                        EXPECT_EQ(detector.GetLevel(), level) << "check " << check;
                    }
                    ASSERT_EQ(Pixels(*detector.GetDisplayImage()), reference.Display())
                        << "check " << check;
                    if (maskKind != 0) {
                        // The document's mask already has the working size, so the detector's copy
                        // must equal it byte for byte. A learning mask must match the reference's
                        // learned weights.
                        ASSERT_EQ(Pixels(*detector.GetMaskImage()), mask) << "check " << check;
                    }
                }
            }
        }
    }
}

// A frame as a source delivers it: a header and the bits of a 24-bit DIB.
struct DeliveredFrame {
    BITMAPINFOHEADER header;
    std::vector<BYTE> bits;
};

DeliveredFrame Delivered(const CImage& frame) {
    const BYTE* bits = frame.GetBits();
    // Copies the header and exactly GetImageSize bytes of bits, so the result outlives the
    // temporary CImage the callers pass in.
    return {*frame.GetDIB(), std::vector<BYTE>(bits, bits + frame.GetImageSize())};
}

// Copying a frame into the window's image and sampling it in the same pass gives the checks,
// display and mask that converting it first and checking it afterwards give, frame after frame;
// for working heights below, at and past a whole number of the pass's batches of rows.
TEST_F(MotionDetection, SamplingWhileCopyingGivesTheLevelsOfCheckingAfterwards) {
    const struct {
        int width, height;
    } sizes[] = {{37, 23}, {17, 487}, {643, 7}, {330, 250}, {1283, 5}, {640, 16}};
    std::mt19937 random(7);
    for (const auto& size : sizes) {
        std::vector<DeliveredFrame> frames;
        for (int check = 0; check < 5; ++check) {
            frames.push_back(Delivered(*RandomFrame(size.width, size.height, 24, random)));
        }
        // This shortcut agrees with the halving rule for the sizes listed, none of which needs
        // more than two halvings.
        const int workingWidth = size.width / (size.width > 320 ? size.width > 640 ? 3 : 2 : 1);
        const int workingHeight = size.height / (size.height > 240 ? size.height > 480 ? 3 : 2 : 1);
        auto documentMask = RandomFrame(workingWidth, workingHeight, 24, random);
        for (int mode : {kDisplayImage, kDisplayChanges, kDisplayMaskedChanges,
                         kDisplayImageAndChangeEdges, kDisplayCompensatedChanges}) {
            for (int maskKind = 0; maskKind < 3; ++maskKind) { // none, document's, learning
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " mode "
                                                << mode << " mask " << maskKind);
                const CImage* mask = maskKind == 1 ? documentMask.get() : nullptr;
                CMotionDetector afterwards;
                CMotionDetector whileCopying;
                afterwards.SetLearnMask(maskKind == 2);
                whileCopying.SetLearnMask(maskKind == 2);
                std::unique_ptr<CImage> converted;
                std::unique_ptr<CImage> copied;
                for (int check = 0; check < 5; ++check) {
                    const DeliveredFrame& frame = frames[static_cast<std::size_t>(check)];
                    // The plain path: the whole frame is converted first and checked afterwards.
                    // The previous image is handed back in and replaced by the result.
                    converted = RotateMirrorImage(frame.header, frame.bits.data(),
                                                  frame.bits.size(), 0, std::move(converted));
                    // The window's image exists from the first frame on.
                    if (!copied ||
                        !whileCopying.CopyAndSample(*copied, frame.header, frame.bits.data(),
                                                    frame.bits.size(), mask)) {
                        // Only the first frame may fall back to a plain conversion, when there is
                        // no window image yet to copy into.
                        ASSERT_EQ(check, 0);
                        copied = RotateMirrorImage(frame.header, frame.bits.data(),
                                                   frame.bits.size(), 0, std::move(copied));
                    }
                    // Copying while sampling must leave the image byte for byte as the plain
                    // conversion made it.
                    ASSERT_TRUE(std::equal(copied->GetBits(),
                                           copied->GetBits() + copied->GetImageSize(),
                                           converted->GetBits()))
                        << "check " << check;
                    const MotionOutcome expected =
                        afterwards.Detect(converted.get(), mask, mode, m_settings);
                    // The sampling detector checks its own copied image, using the sample taken
                    // while copying. Outcome, level, average, display and mask must all agree.
                    ASSERT_EQ(whileCopying.Detect(copied.get(), mask, mode, m_settings), expected)
                        << "check " << check;
                    EXPECT_EQ(whileCopying.GetLevel(), afterwards.GetLevel()) << "check " << check;
                    EXPECT_EQ(whileCopying.GetAverage(), afterwards.GetAverage());
                    ASSERT_EQ(Pixels(*whileCopying.GetDisplayImage()),
                              Pixels(*afterwards.GetDisplayImage()))
                        << "check " << check;
                    if (maskKind != 0) {
                        ASSERT_EQ(Pixels(*whileCopying.GetMaskImage()),
                                  Pixels(*afterwards.GetMaskImage()))
                            << "check " << check;
                    }
                }
            }
        }
    }
}

// Raw device lines (24-bit and YUYV, odd widths; YUYV at working steps 1 to 6, whose pixels the
// conversion picks itself where the processor converts in one pass) converted into the window's
// image and sampled in the same pass give the image and the checks that converting the whole frame
// first and checking afterwards give; the image then lends the frame its DIB for the next camera.
TEST_F(MotionDetection, ConvertingRawLinesWhileSamplingGivesTheLevelsOfCheckingAfterwards) {
    const struct {
        std::uint32_t pixelFormat;
        int width, height;
    } sizes[] = {
        {kPixelFormatBgr24, 37, 23}, {kPixelFormatYuyv, 37, 23},   {kPixelFormatRgb24, 643, 7},
        {kPixelFormatYuyv, 643, 7},  {kPixelFormatYuyv, 331, 250}, {kPixelFormatBgr24, 640, 16},
        {kPixelFormatYuyv, 640, 16}, {kPixelFormatYuyv, 1925, 5},  {kPixelFormatYuyv, 6150, 3}};
    std::mt19937 random(9);
    for (const auto& size : sizes) {
        const CCaptureFormat format{size.pixelFormat, size.width, size.height, 0, 0};
        std::vector<std::vector<BYTE>> raws;
        for (int check = 0; check < 4; ++check) {
            // YUYV packs two pixels into four bytes, so an odd width rounds up to a whole pair: 37
            // wide takes 19 × 4 = 76 bytes a line. The 24-bit formats take 3 bytes a pixel.
            raws.emplace_back(static_cast<std::size_t>(
                (size.pixelFormat == kPixelFormatYuyv ? (size.width + 1) / 2 * 4 : size.width * 3) *
                size.height));
            for (BYTE& byte : raws.back()) {
                byte = static_cast<BYTE>(random());
            }
        }
        auto documentMask =
            RandomFrame(size.width > 320 ? size.width / 2 : size.width,
                        size.height > 240 ? size.height / 2 : size.height, 24, random);
        for (int mode : {kDisplayImage, kDisplayCompensatedChanges}) {
            for (const CImage* mask : {static_cast<const CImage*>(nullptr),
                                       static_cast<const CImage*>(documentMask.get())}) {
                SCOPED_TRACE(testing::Message()
                             << size.width << "x" << size.height << " format " << size.pixelFormat
                             << " mode " << mode << (mask ? " masked" : ""));
                CFrameConverter converter;
                ASSERT_TRUE(converter.SetFormat(format));
                std::vector<BYTE> dib(converter.GetDibSize());
                std::vector<BYTE> scratch;
                CMotionDetector afterwards;
                CMotionDetector whileConverting;
                std::unique_ptr<CImage> converted;
                std::unique_ptr<CImage> image;
                for (const std::vector<BYTE>& raw : raws) {
                    // The converter writes the whole frame into dib for the plain path. The same
                    // raw bytes then go through CCapturedFrame for the sampling path.
                    ASSERT_TRUE(converter.Convert(raw.data(), raw.size(), dib.data()));
                    converted = RotateMirrorImage(converter.GetHeader(), dib.data(), dib.size(), 0,
                                                  std::move(converted));
                    CCapturedFrame frame(converter, raw.data(), raw.size(), scratch);
                    // On success the window's image is filled, and the frame must no longer read
                    // as raw: its DIB bits must be the image's own.
                    if (!image || !whileConverting.ConvertAndSample(*image, frame, mask)) {
                        // Only the very first frame, with no image yet, may take the plain path.
                        ASSERT_FALSE(image);
                        image = RotateMirrorImage(frame.GetHeader(), frame.GetDibBits(),
                                                  frame.GetDibLength(), 0, nullptr);
                    } else {
                        ASSERT_FALSE(frame.IsRaw());
                        ASSERT_EQ(frame.GetDibBits(), image->GetBits());
                    }
                    ASSERT_TRUE(std::equal(image->GetBits(),
                                           image->GetBits() + image->GetImageSize(),
                                           converted->GetBits()));
                    const MotionOutcome expected =
                        afterwards.Detect(converted.get(), mask, mode, m_settings);
                    ASSERT_EQ(whileConverting.Detect(image.get(), mask, mode, m_settings),
                              expected);
                    EXPECT_EQ(whileConverting.GetLevel(), afterwards.GetLevel());
                    ASSERT_EQ(Pixels(*whileConverting.GetDisplayImage()),
                              Pixels(*afterwards.GetDisplayImage()));
                }
            }
        }
    }
}

// A sample is the first half of one check only: what changes between it and the check (a
// frame copied without sampling, learning started, a mask that came after it) makes the check
// read the picture itself.
TEST_F(MotionDetection, ASampleThatNoLongerFitsIsNotTaken) {
    std::mt19937 random(8);
    std::vector<DeliveredFrame> frames;
    for (int i = 0; i < 8; ++i) {
        frames.push_back(Delivered(*RandomFrame(64, 48, 24, random)));
    }
    auto documentMask = RandomFrame(64, 48, 24, random);
    enum Between { kCopyWithoutSample, kStartLearning, kMaskAppears, kSampleAgain };
    for (Between between : {kCopyWithoutSample, kStartLearning, kMaskAppears, kSampleAgain}) {
        SCOPED_TRACE(between);
        CMotionDetector reference;
        CMotionDetector sampled;
        auto referenceImage = std::make_unique<CImage>(*Frame(64, 48));
        auto image = std::make_unique<CImage>(*Frame(64, 48));
        for (int check = 0; check < 4; ++check) {
            // Each check uses two frames: the first is always copied and sampled, and what follows
            // depends on the case.
            const DeliveredFrame& first = frames[static_cast<std::size_t>(2 * check)];
            const DeliveredFrame& second = frames[static_cast<std::size_t>(2 * check + 1)];
            const CImage* mask = nullptr;
            ASSERT_TRUE(sampled.CopyAndSample(*image, first.header, first.bits.data(),
                                              first.bits.size(), nullptr));
            const DeliveredFrame* checked = &first;
            switch (between) {
            case kCopyWithoutSample:
                image = RotateMirrorImage(second.header, second.bits.data(), second.bits.size(), 0,
                                          std::move(image));
                // The image now holds the second frame, copied without sampling, so the sample
                // taken from the first must be dropped.
                sampled.ForgetSample();
                checked = &second;
                break;
            case kStartLearning:
                // Learning switches between checks on both detectors, after the sample was taken
                // under the earlier setting.
                sampled.SetLearnMask(check % 2 == 0);
                reference.SetLearnMask(check % 2 == 0);
                break;
            case kMaskAppears:
                // The sample was taken without a mask, yet the check is given one.
                mask = documentMask.get();
                break;
            case kSampleAgain:
                // A second sample replaces the first, so the check must use the second frame's
                // sample.
                ASSERT_TRUE(sampled.CopyAndSample(*image, second.header, second.bits.data(),
                                                  second.bits.size(), nullptr));
                checked = &second;
                break;
            }
            // The reference converts only the frame that should be checked and checks it plainly.
            // The sampled detector must match it whether it used its sample or had to read the
            // picture itself.
            referenceImage = RotateMirrorImage(checked->header, checked->bits.data(),
                                               checked->bits.size(), 0, std::move(referenceImage));
            const MotionOutcome expected =
                reference.Detect(referenceImage.get(), mask, kDisplayChanges, m_settings);
            ASSERT_EQ(sampled.Detect(image.get(), mask, kDisplayChanges, m_settings), expected)
                << "check " << check;
            EXPECT_EQ(sampled.GetLevel(), reference.GetLevel()) << "check " << check;
            ASSERT_EQ(Pixels(*sampled.GetDisplayImage()), Pixels(*reference.GetDisplayImage()))
                << "check " << check;
        }
    }
}

// Only a plain 24-bit frame of the image's size is copied; any other is left to the converter.
TEST_F(MotionDetection, OnlyAFrameOfTheImagesSizeAndDepthIsCopiedAndSampled) {
    std::mt19937 random(9);
    auto image = Frame(32, 24);
    const std::vector<int> before = Pixels(*image);
    // One column wider than the image.
    const DeliveredFrame wider = Delivered(*RandomFrame(33, 24, 24, random));
    // 8-bit frames are paletted and must be refused as well.
    const DeliveredFrame paletted = Delivered(*RandomFrame(32, 24, 8, random));
    EXPECT_FALSE(m_detector.CopyAndSample(*image, wider.header, wider.bits.data(),
                                          wider.bits.size(), nullptr));
    EXPECT_FALSE(m_detector.CopyAndSample(*image, paletted.header, paletted.bits.data(),
                                          paletted.bits.size(), nullptr));
    // Null bits are refused too, and none of the three refusals may change the image.
    EXPECT_FALSE(m_detector.CopyAndSample(*image, wider.header, nullptr, 0, nullptr));
    EXPECT_EQ(Pixels(*image), before);
}

TEST_F(MotionDetection, NoFrameOrAnEmptyFrameGivesNoLevel) {
    CImage empty;
    EXPECT_EQ(m_detector.Detect(nullptr, nullptr, kDisplayImage, m_settings),
              MotionOutcome::kNoLevel);
    EXPECT_EQ(Check(empty), MotionOutcome::kNoLevel);
    // Neither a null frame nor an empty image counts as an identical frame.
    EXPECT_EQ(m_detector.GetIdenticalFrames(), 0);
}

} // namespace
