#pragma once

#include "platform/win_types.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

class CCapturedFrame;
class CImage;
struct CCaptureSettings;

// What the capture window paints (its "View Mode").
enum MotionDisplayMode {
    kDisplayImage,               // the current frame
    kDisplayMask,                // the mask copy
    kDisplayMaskedImage,         // picture × mask
    kDisplayChanges,             // raw change against the previous picture
    kDisplayMaskedChanges,       // compensated change × mask
    kDisplayImageAndChanges,     // picture brightened by its change
    kDisplayImageEdges,          // edges of the picture
    kDisplayImageAndChangeEdges, // picture plus the edges of its change
    kDisplayChangeEdges,         // edges of the raw change
    kDisplayCompensatedChanges,  // compensated change
};

enum class MotionOutcome {
    kNoLevel,       // no frame, warming up, no working image, or a frame like the one before
    kLevel,         // GetLevel holds this check's level
    kRestartSource, // the pictures froze: the caller restarts the source
};

// value × weight / 255, reduced to its low 8 bits, for values up to 510 and mask weights up to
// 255: exact in the 16-bit arithmetic the vector units multiply at full rate. The high half of
// value × 257 × weight is the quotient or one below it; the remainder, below 510, tells which.
inline unsigned short WeighByMask(unsigned short value, unsigned short weight) {
    const auto scaledWeight = static_cast<unsigned short>(weight * 257);
    const auto quotient = static_cast<unsigned short>(unsigned{value} * scaledWeight >> 16);
    const auto remainder = static_cast<short>(value * weight - quotient * 255);
    return static_cast<unsigned short>((quotient + (remainder >= 255)) & 0xFF);
}

// The motion detection of one camera: compares each frame with the picture of the previous check
// on a working picture of about 320 × 240, corrects every row for a change of overall
// brightness, weights the change by a mask, and keeps the running average that moves the motion
// and inactivity thresholds. The capture window holds one and calls it once per check period;
// everything runs on the GUI thread.
class CMotionDetector {
public:
    static constexpr int kWarmUpChecks = 3;
    static constexpr int kHistoryLength = 10;
    static constexpr int kMaxWorkingWidth = 320;
    static constexpr int kMaxWorkingHeight = 240;

    CMotionDetector();
    ~CMotionDetector();
    CMotionDetector(const CMotionDetector&) = delete;
    CMotionDetector& operator=(const CMotionDetector&) = delete;

    // One check of the frame. documentMask is the document's mask when "Use Mask" is on, else
    // null. A level moves the thresholds of the settings (under the document's settings lock,
    // when they belong to a document) unless they are fixed.
    MotionOutcome Detect(const CImage* frame, const CImage* documentMask, int displayMode,
                         CCaptureSettings& settings);

    // The first half of the next check, done while a frame is copied into the window's image:
    // the rows are copied one at a time, as RotateMirrorImage copies a 24-bit frame of the
    // image's size that is neither turned nor mirrored, and each row the working picture samples
    // is sampled at once, while it is still in the cache, and compared with the previous working
    // picture. The next Detect of this image takes that comparison instead of reading the image
    // again, unless anything it used has changed meanwhile. FALSE, with nothing written, for any
    // other frame.
    BOOL CopyAndSample(CImage& image, const BITMAPINFOHEADER& format, const BYTE* bits,
                       std::size_t length, const CImage* documentMask);
    // The same for a device frame of raw lines (CanConvertInto the image, unturned): each row is
    // converted into the image and sampled while it is in the cache; the image then lends the
    // frame its DIB. FALSE, with nothing written, for any other frame.
    BOOL ConvertAndSample(CImage& image, CCapturedFrame& frame, const CImage* documentMask);
    // The image was written otherwise: the next Detect reads it.
    void ForgetSample() { m_sample = {}; }

    // Forgets the pictures, the mask copy, the average and the identical-frame count, stops
    // learning, and withholds the next checks' results again: a start of the camera.
    void Reset();
    // A new display mode starts from a black display image.
    void DeleteDisplayImage();
    // Starts or ends learning with a fresh mask copy: a white one while learning, else the
    // document's mask again.
    void SetLearnMask(BOOL on);

    DWORD GetLevel() const { return m_level; }
    int GetAverage() const { return m_average; }
    int GetIdenticalFrames() const { return m_identicalFrames; }
    BOOL IsLearning() const { return m_learning; }
    const CImage* GetDisplayImage() const { return m_display.get(); }
    const CImage* GetMaskImage() const { return m_maskCopy.get(); }

private:
    struct WorkingSize {
        int width;
        int height;
        int stepX;
        int stepY;
    };
    static WorkingSize GetWorkingSize(int frameWidth, int frameHeight);

    // CopyAndSample with rows of any making, into a 24-bit image. rows.Write(y, row) writes row y
    // (counted from the bottom, as the image's rows are) of a frame into row, and returns row or
    // another row of the same pixels to sample them from. Rows that can pick the working pixels
    // themselves while they write a row say so for a step (SamplesWhileWriting(step)), and
    // WriteSampled(y, row, step, pixels, width) then writes the row, copies every step-th pixel,
    // width of them, into pixels and returns the sums of their blue, green and red bytes.
    template <typename Rows>
    void WriteAndSample(CImage& image, const CImage* documentMask, const Rows& rows);

    // Steps that make the images a check needs; FALSE when one cannot be made.
    void PrepareMaskCopy(const CImage* documentMask);
    BOOL FitMaskCopy(const WorkingSize& size);
    BOOL PrepareWorkingImages(const WorkingSize& size);

    // Fills the current picture from the frame and compares it with the previous one, or takes
    // the comparison WriteAndSample made of it; returns the level.
    DWORD ComparePictures(const CImage& frame, const WorkingSize& size, int displayMode);
    // Whether WriteAndSample's comparison still holds for the frame and the current pictures.
    bool HasSampleOf(const CImage& frame) const;
    // The mean change per channel of the working rows first to end, truncated towards zero: the
    // difference of the two pictures' row sums where the sampling kept both (the rows need not be
    // read again for it), else the row's changes added up.
    void ComputeRowMeans(const WorkingSize& size, int first, int end);
    // The level of the working rows first to end of the current picture against the previous
    // one, with the rows' means.
    DWORD LevelOfRows(const WorkingSize& size, int first, int end);
    void DrawEdges(int displayMode);
    MotionOutcome CountIdenticalFrame(int identicalLimit);
    void AdjustThresholds(CCaptureSettings& settings, BOOL firstLevel);

    std::unique_ptr<CImage> m_previous;
    std::unique_ptr<CImage> m_current;
    std::unique_ptr<CImage> m_display;
    std::unique_ptr<CImage> m_maskCopy;
    int m_warmUp = kWarmUpChecks;
    int m_average = 0;
    std::array<int, kHistoryLength> m_history{};
    int m_identicalFrames = 0;
    BOOL m_learning = FALSE;
    DWORD m_level = 0;

    // What WriteAndSample compared: the image and the pictures it used, and the result.
    struct Sample {
        const CImage* frame = nullptr;
        const BYTE* bits = nullptr;
        const CImage* previous = nullptr;
        const CImage* mask = nullptr;
        DWORD level = 0;
    };
    Sample m_sample;
    // Per working row of the current and of the previous picture: the sums of its blue, green
    // and red bytes, known where the sampling added them up (for all rows of a picture or none).
    std::vector<std::array<int, 3>> m_currentSums;
    std::vector<std::array<int, 3>> m_previousSums;
    bool m_currentSumsKnown = false;
    bool m_previousSumsKnown = false;
    // Per working row: the row's mean change of blue, green and red.
    std::vector<std::array<short, 3>> m_rowMeans;
};
