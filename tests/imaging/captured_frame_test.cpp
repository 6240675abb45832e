#include "image_source_client.h"
#include "imaging/captured_frame.h"
#include "imaging/frame_conversion.h"
#include "imaging/image.h"
#include "platform/capture/capture_format.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

using qm::test::SourceClient;

// A raw device frame of noise; lines padded by extra bytes when asked.
struct RawFrame {
    RawFrame(std::uint32_t pixelFormat, int width, int height, int padding, std::mt19937& random) {
        const int packed = pixelFormat == kPixelFormatYuyv ? (width + 1) / 2 * 4 : width * 3;
        format = {pixelFormat, width, height,
                  padding ? static_cast<std::uint32_t>(packed + padding) : 0u, 0};
        bytes.resize(static_cast<std::size_t>(packed + padding) * static_cast<std::size_t>(height));
        for (BYTE& byte : bytes) {
            byte = static_cast<BYTE>(random());
        }
    }
    CCaptureFormat format;
    std::vector<BYTE> bytes;
};

// What a camera got before raw frames were handed on: the whole frame converted on the device's
// thread, then turned into the camera's image.
std::unique_ptr<CImage> ConvertedWhole(const RawFrame& raw, int flags) {
    CFrameConverter converter;
    EXPECT_TRUE(converter.SetFormat(raw.format));
    std::vector<BYTE> dib(converter.GetDibSize());
    EXPECT_TRUE(converter.Convert(raw.bytes.data(), raw.bytes.size(), dib.data()));
    return RotateMirrorImage(converter.GetHeader(), dib.data(), dib.size(), flags, nullptr);
}

std::vector<BYTE> Bits(const CImage& image) {
    return {image.GetBits(), image.GetBits() + image.GetImageSize()};
}

// Cameras sharing a device, each with its own rotation and mirror, take two raw frames in turn
// (the first makes their images, the second is converted into them where nothing is turned):
// every camera's image, padding included, is what converting the whole frame and turning it gave.
TEST(CapturedFrame, EveryCameraGetsThePictureOfTheWholeFrameConversion) {
    const std::uint32_t formats[] = {kPixelFormatBgr24, kPixelFormatRgb24, kPixelFormatYuyv};
    const struct {
        int width, height, padding;
    } sizes[] = {{1, 1, 0}, {3, 5, 0}, {17, 7, 6}, {33, 4, 2}, {65, 3, 0}, {640, 3, 0}};
    std::mt19937 random(11);
    for (std::uint32_t pixelFormat : formats) {
        for (const auto& size : sizes) {
            for (int mode = 0; mode < 8; ++mode) {
                SCOPED_TRACE(testing::Message()
                             << "format " << std::hex << pixelFormat << std::dec << " "
                             << size.width << "x" << size.height << " mode " << mode);
                // The camera of the mode comes first or after one that converts the frame raw.
                const int modes[] = {mode, 0, (mode + 3) % 8, 0};
                SourceClient clients[4];
                for (int i = 0; i < 4; ++i) {
                    clients[i].m_settings.m_rotateMirror = modes[i];
                }
                CFrameConverter converter;
                std::vector<BYTE> scratch;
                for (int take = 0; take < 2; ++take) {
                    const RawFrame raw(pixelFormat, size.width, size.height, size.padding, random);
                    ASSERT_TRUE(converter.SetFormat(raw.format));
                    ASSERT_TRUE(converter.HoldsFrame(raw.bytes.size()));
                    CCapturedFrame frame(converter, raw.bytes.data(), raw.bytes.size(), scratch);
                    for (SourceClient& client : clients) {
                        client.TakeCapturedFrame(frame, client.GetRotation());
                    }
                    for (int i = 0; i < 4; ++i) {
                        ASSERT_TRUE(clients[i].m_currentFrame) << "camera " << i;
                        ASSERT_EQ(Bits(*clients[i].m_currentFrame),
                                  Bits(*ConvertedWhole(raw, modes[i])))
                            << "camera " << i << ", frame " << take;
                    }
                }
            }
        }
    }
}

// A frame handed over converted (JPEG, or a grabber that keeps no raw frames) goes to every
// camera as its DIB.
TEST(CapturedFrame, AConvertedFrameIsTakenAsItsDib) {
    std::mt19937 random(12);
    const RawFrame raw(kPixelFormatYuyv, 9, 5, 0, random);
    CFrameConverter converter;
    ASSERT_TRUE(converter.SetFormat(raw.format));
    std::vector<BYTE> dib(converter.GetDibSize());
    ASSERT_TRUE(converter.Convert(raw.bytes.data(), raw.bytes.size(), dib.data()));
    CCapturedFrame frame(converter.GetHeader(), dib.data(), dib.size());
    EXPECT_FALSE(frame.IsRaw());
    EXPECT_EQ(frame.GetDibBits(), dib.data());
    for (int mode : {0, 5}) {
        SourceClient client;
        client.m_currentFrame = ConvertedWhole(raw, mode); // an image that would fit
        client.TakeCapturedFrame(frame, mode);
        EXPECT_EQ(Bits(*client.m_currentFrame), Bits(*ConvertedWhole(raw, mode)));
    }
}

} // namespace
