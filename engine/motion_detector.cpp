#include "engine/motion_detector.h"

#include "engine/camera_records.h"
#include "engine/capture_camera.h"
#include "engine/capture_settings.h"
#include "engine/motion_row_vector.h"
#include "imaging/captured_frame.h"
#include "imaging/frame_conversion.h"
#include "imaging/image.h"

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

constexpr int kBytesPerPixel = 3;
constexpr int kFullWeight = 255;
constexpr int kLearnGrowthPercent = 105;
constexpr int kLearnBias = 100;
constexpr int kThresholdFollowSteps = 20;

// The row loops run over blocks of this many bytes, a whole number of pixels: the compiler keeps
// the block's repeating per-channel values in vector registers.
constexpr int kBlockBytes = 48;

// Working rows whose means and level are taken together during a frame's pass: few enough that
// they and the previous picture's rows are still in the first-level cache (2 × 8 × 960 bytes at
// the working width).
constexpr int kRowsPerBatch = 8;

// Calls body(i, j) for every byte i of a row, j being its place in its block.
template <typename Body> void ForEachByte(int bytes, Body body) {
    int i = 0;
    for (; i + kBlockBytes <= bytes; i += kBlockBytes) {
        for (int j = 0; j < kBlockBytes; ++j) {
            body(i + j, j);
        }
    }
    for (int j = 0; i + j < bytes; ++j) {
        body(i + j, j);
    }
}

// One row of each working image, in B, G, R byte order, and the row's mean change per channel
// repeated over a block.
struct RowSet {
    BYTE* current;
    const BYTE* previous;
    BYTE* mask; // null without a mask copy
    BYTE* display;
    int bytes;
    std::array<short, kBlockBytes> mean;
};

static_assert(std::endian::native == std::endian::little, "pixels are packed by shifting");
constexpr std::uint32_t kPixelBits = 0xFFFFFF;

std::uint32_t Load32(const BYTE* in) {
    std::uint32_t value;
    std::memcpy(&value, in, sizeof value);
    return value;
}

// How the rows of a frame of pixelBytes-byte pixels are sampled at every stepX-th column, chosen
// once per frame.
struct RowSampling {
    int pixelBytes;
    int stepX;
    bool vector; // the AVX2 or AVX-512 sampling of 3-byte pixels
};

RowSampling ChooseRowSampling(int pixelBytes, int stepX) {
    bool vector = false;
#ifdef __x86_64__
    vector = pixelBytes == kBytesPerPixel && qm::motion::HasRowVector() &&
             qm::motion::CanSamplePixels(stepX);
#endif
    return {pixelBytes, stepX, vector};
}

// The pixels of one working row from a row of 24- or 32-bit pixels, inBytes long, sampled as
// chosen: the bytes GetPixelRGB would give. True when the sampling added up the row's bytes per
// channel into sums on the way. Not inlined: in the row loop, with the row's other pointers live,
// its own would spill to the stack.
[[gnu::noinline]] bool SampleBytes(const BYTE* in, std::size_t inBytes, RowSampling sampling,
                                   BYTE* out, int width, std::array<int, 3>& sums) {
    const int pixelBytes = sampling.pixelBytes;
    const int stepX = sampling.stepX;
#ifdef __x86_64__
    if (sampling.vector) {
        return qm::motion::SamplePixels(in, inBytes, stepX, out, width, sums);
    }
#endif
    if (pixelBytes == kBytesPerPixel && stepX == 1) {
        // Every pixel of a frame within the working size: the row as it is.
        std::memcpy(out, in, static_cast<std::size_t>(width) * kBytesPerPixel);
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(pixelBytes * stepX);
    // Four pixels a step: four 4-byte loads, each less its fourth byte, packed into 12 bytes. The
    // loads stay before the row's last pixel, whose fourth byte may lie past the row's end; the
    // rest are copied a pixel at a time, the last one bytewise.
    const auto next = [&in, stride] {
        const std::uint32_t pixel = Load32(in);
        in += stride;
        return pixel;
    };
    int x = 0;
    for (; x + 4 < width; x += 4, out += 4 * kBytesPerPixel) {
        const std::uint32_t first = next() & kPixelBits;
        const std::uint32_t second = next() & kPixelBits;
        const std::uint32_t third = next();
        const std::uint32_t fourth = next();
        const std::uint64_t low = first | std::uint64_t{second} << 24 | std::uint64_t{third} << 48;
        const std::uint32_t high = (third >> 16 & 0xFF) | fourth << 8;
        std::memcpy(out, &low, sizeof low);
        std::memcpy(out + sizeof low, &high, sizeof high);
    }
    for (; x < width - 1; ++x, in += stride, out += kBytesPerPixel) {
        std::memcpy(out, in, 4);
    }
    std::memcpy(out, in, kBytesPerPixel);
    return false;
}

// The frame's pixels of one working row, sampled at every step-th column; 24- and 32-bit frames
// are read directly, others pixel by pixel. True with the row's channel sums, as SampleBytes.
bool SampleRow(const CImage& frame, int frameY, RowSampling sampling, BYTE* out, int width,
               std::array<int, 3>& sums) {
    const int depth = frame.GetDepth();
    if (depth == 24 || depth == 32) {
        return SampleBytes(frame.GetBits() + static_cast<std::size_t>(frameY) * frame.GetEffWidth(),
                           static_cast<std::size_t>(frame.GetWidth()) *
                               static_cast<std::size_t>(depth / 8),
                           sampling, out, width, sums);
    }
    for (int x = 0; x < width; ++x, out += kBytesPerPixel) {
        BYTE red = 0, green = 0, blue = 0;
        frame.GetPixelRGB(x * sampling.stepX, frameY, red, green, blue);
        out[0] = blue;
        out[1] = green;
        out[2] = red;
    }
    return false;
}

// Rows that may sample the working pixels themselves while they write a row (WriteAndSample).
template <typename Rows>
concept SamplingRows = requires(const Rows& rows, int step) {
    { rows.SamplesWhileWriting(step) } -> std::same_as<bool>;
};

// Sums value(i, j) over the bytes i of a row into one total per block place j. The values, at most
// 510 in magnitude, add up in 16-bit lanes, which the vector units handle at twice the rate of
// 32-bit ones, and move into the totals before a lane could overflow.
template <typename Value>
[[gnu::always_inline]] inline std::array<int, kBlockBytes> SumOverRow(int bytes, Value value) {
    constexpr int kBlocksPerLaneSum = 64; // 64 × 510 fits a 16-bit lane
    std::array<int, kBlockBytes> totals{};
    for (int i = 0; i < bytes;) {
        std::array<short, kBlockBytes> lanes{};
        const int end = std::min(bytes, i + kBlocksPerLaneSum * kBlockBytes);
        for (; i + kBlockBytes <= end; i += kBlockBytes) {
            for (int j = 0; j < kBlockBytes; ++j) {
                lanes[j] = static_cast<short>(lanes[j] + value(i + j, j));
            }
        }
        for (int j = 0; i < end; ++i, ++j) {
            lanes[j] = static_cast<short>(lanes[j] + value(i, j));
        }
        for (int j = 0; j < kBlockBytes; ++j) {
            totals[j] += lanes[j];
        }
    }
    return totals;
}

// The row loops keep their values in 16 bits, the widest the vector units multiply and compare
// at full rate; every value fits (changes -255 to 255, differences up to 510).
short Change(const RowSet& row, int i) {
    return static_cast<short>(row.current[i] - row.previous[i]);
}

// Byte arithmetic written with conditional expressions on values: GCC turns these, unlike
// std::min and std::max, into the byte minimum and maximum instructions.
BYTE AbsoluteDifference(BYTE a, BYTE b) {
    const BYTE high = a > b ? a : b;
    const BYTE low = a < b ? a : b;
    return static_cast<BYTE>(high - low);
}

// min(255, a + b).
BYTE SaturatedSum(BYTE a, BYTE b) {
    const auto room = static_cast<BYTE>(~a);
    return static_cast<BYTE>(a + (b < room ? b : room));
}

BYTE RawDifference(const RowSet& row, int i) {
    return AbsoluteDifference(row.current[i], row.previous[i]);
}

short CompensatedDifference(const RowSet& row, int i, int j) {
    const auto difference = static_cast<short>(Change(row, i) - row.mean[j]);
    return std::max(difference, static_cast<short>(-difference));
}

std::array<int, 3> ChangeSums(const RowSet& row) {
#ifdef __x86_64__
    if (qm::motion::HasRowVector()) {
        return qm::motion::ChangeSums(row.current, row.previous, row.bytes);
    }
#endif
    const auto sums = SumOverRow(row.bytes, [&](int i, int) { return Change(row, i); });
    // Block places step by whole pixels, so that no place needs its channel worked out.
    std::array<int, 3> channels{};
    for (int j = 0; j < kBlockBytes; j += kBytesPerPixel) {
        channels[0] += sums[j];
        channels[1] += sums[j + 1];
        channels[2] += sums[j + 2];
    }
    return channels;
}

DWORD RowLevel(const RowSet& row) {
    std::array<int, kBlockBytes> sums;
    if (row.mask) {
        sums = SumOverRow(row.bytes, [&](int i, int j) {
            return WeighByMask(CompensatedDifference(row, i, j), row.mask[i]);
        });
    } else {
        sums =
            SumOverRow(row.bytes, [&](int i, int j) { return CompensatedDifference(row, i, j); });
    }
    DWORD level = 0;
    for (int sum : sums) {
        level += static_cast<DWORD>(sum);
    }
    return level;
}

// An unchanged weight grows by 5 % of (weight + 100); each unit of raw change takes one away.
// The row set is a copy, here and in DrawDisplayRow: a byte stored through one of its pointers
// could otherwise be the caller's pointer itself, which would then be read again for every byte
// and keep the loop from being vectorised.
void LearnMaskRow(const RowSet row) {
    for (int i = 0; i < row.bytes; ++i) {
        const auto grown =
            static_cast<unsigned short>((row.mask[i] + kLearnBias) * kLearnGrowthPercent / 100);
        const auto weight = static_cast<short>(grown - kLearnBias - RawDifference(row, i));
        row.mask[i] =
            static_cast<BYTE>(std::clamp(weight, short{0}, static_cast<short>(kFullWeight)));
    }
}

void DrawDisplayRow(const RowSet row, int displayMode) {
    switch (displayMode) {
    case kDisplayMaskedImage:
        if (row.mask) {
            for (int i = 0; i < row.bytes; ++i) {
                row.display[i] = static_cast<BYTE>(WeighByMask(row.current[i], row.mask[i]));
            }
        }
        break;
    case kDisplayChanges:
    case kDisplayImageAndChangeEdges:
    case kDisplayChangeEdges:
        for (int i = 0; i < row.bytes; ++i) {
            row.display[i] = RawDifference(row, i);
        }
        break;
    case kDisplayMaskedChanges:
        if (row.mask) {
            ForEachByte(row.bytes, [&](int i, int j) {
                row.display[i] =
                    static_cast<BYTE>(WeighByMask(CompensatedDifference(row, i, j), row.mask[i]));
            });
        }
        break;
    case kDisplayImageAndChanges:
        for (int i = 0; i < row.bytes; ++i) {
            row.display[i] = SaturatedSum(RawDifference(row, i), row.current[i]);
        }
        break;
    case kDisplayCompensatedChanges:
        ForEachByte(row.bytes, [&](int i, int j) {
            row.display[i] = static_cast<BYTE>(CompensatedDifference(row, i, j));
        });
        break;
    default:
        break;
    }
}

BYTE* Row(CImage& image, int y) {
    return image.GetBits() + static_cast<std::size_t>(y) * image.GetEffWidth();
}

bool DrawsDisplayRows(int displayMode) {
    return displayMode != kDisplayImage && displayMode != kDisplayMask &&
           displayMode != kDisplayImageEdges;
}

void SetMean(RowSet& row, const std::array<short, 3>& mean) {
    for (int j = 0; j < kBlockBytes; ++j) {
        row.mean[j] = mean[j % kBytesPerPixel];
    }
}

std::unique_ptr<CImage> NewWorkingImage(int width, int height) {
    auto image = std::make_unique<CImage>();
    if (!image->Create(width, height, 24, kColorTypeByDepth) || !image->IsValid()) {
        return nullptr;
    }
    return image;
}

DWORD ThresholdAbove(std::int64_t level, int offsetPercent) {
    return static_cast<DWORD>(level * (offsetPercent + 100) / 100);
}

// Falls at once to the target; rises by a twentieth of the gap, and by at least 1.
void MoveThreshold(DWORD& threshold, int average, int offsetPercent) {
    const DWORD target = ThresholdAbove(average, offsetPercent);
    if (threshold > target) {
        threshold = target;
        return;
    }
    const std::uint64_t next =
        (static_cast<std::uint64_t>(threshold) * (kThresholdFollowSteps - 1) + target) /
        kThresholdFollowSteps;
    threshold = threshold < next ? static_cast<DWORD>(next) : threshold + 1;
}

} // namespace

CMotionDetector::CMotionDetector() = default;
CMotionDetector::~CMotionDetector() = default;

void CMotionDetector::Reset() {
    m_sample = {};
    m_previous.reset();
    m_current.reset();
    m_display.reset();
    m_maskCopy.reset();
    m_level = 0;
    m_average = 0;
    m_warmUp = kWarmUpChecks;
    m_identicalFrames = 0;
    m_learning = FALSE;
}

void CMotionDetector::DeleteDisplayImage() {
    m_display.reset();
}

void CMotionDetector::SetLearnMask(BOOL on) {
    m_sample = {};
    m_maskCopy.reset();
    m_learning = on;
}

CMotionDetector::WorkingSize CMotionDetector::GetWorkingSize(int frameWidth, int frameHeight) {
    // The step is one more than the number of halvings that bring the side within the maximum,
    // not a power of two: 1280 columns are read at every third one.
    int stepX = 1;
    for (int width = frameWidth; width > kMaxWorkingWidth; width /= 2) {
        ++stepX;
    }
    int stepY = 1;
    for (int height = frameHeight; height > kMaxWorkingHeight; height /= 2) {
        ++stepY;
    }
    return {frameWidth / stepX, frameHeight / stepY, stepX, stepY};
}

MotionOutcome CMotionDetector::Detect(const CImage* frame, const CImage* documentMask,
                                      int displayMode, CCaptureSettings& settings) {
    if (!frame || !frame->IsValid()) {
        m_sample = {};
        return MotionOutcome::kNoLevel;
    }
    PrepareMaskCopy(documentMask);
    const WorkingSize size = GetWorkingSize(frame->GetWidth(), frame->GetHeight());
    if (!FitMaskCopy(size) || !PrepareWorkingImages(size)) {
        m_sample = {};
        return MotionOutcome::kNoLevel;
    }
    const DWORD level = ComparePictures(*frame, size, displayMode);
    m_sample = {};
    DrawEdges(displayMode);
    std::swap(m_previous, m_current);
    std::swap(m_previousSums, m_currentSums);
    std::swap(m_previousSumsKnown, m_currentSumsKnown);

    if (level == 0) {
        return CountIdenticalFrame(settings.m_reconnectAfter);
    }
    BOOL firstLevel = FALSE;
    if (m_warmUp > 0) {
        if (--m_warmUp > 0) {
            return MotionOutcome::kNoLevel;
        }
        m_history.fill(static_cast<int>(level));
        firstLevel = TRUE;
    }
    const std::int64_t sum = std::accumulate(m_history.begin(), m_history.end(), std::int64_t{0});
    m_average = static_cast<int>(sum / kHistoryLength);
    std::copy(m_history.begin() + 1, m_history.end(), m_history.begin());
    m_history.back() = static_cast<int>(level);
    m_level = level;
    AdjustThresholds(settings, firstLevel);
    return MotionOutcome::kLevel;
}

void CMotionDetector::PrepareMaskCopy(const CImage* documentMask) {
    if (m_maskCopy) {
        return;
    }
    if (m_learning) {
        m_maskCopy = NewWorkingImage(kMaxWorkingWidth, kMaxWorkingHeight);
        if (m_maskCopy) {
            std::memset(m_maskCopy->GetBits(), kFullWeight, m_maskCopy->GetImageSize());
        }
    } else if (documentMask) {
        m_maskCopy = std::make_unique<CImage>(*documentMask);
    }
    if (m_maskCopy && !m_maskCopy->IsValid()) {
        m_maskCopy.reset();
    }
}

BOOL CMotionDetector::FitMaskCopy(const WorkingSize& size) {
    if (!m_maskCopy) {
        return TRUE;
    }
    // A mask of the working size is used as it is, so it must hold 3-byte weights.
    if (m_maskCopy->GetDepth() != 24 && !m_maskCopy->ConvertDepth(24)) {
        m_maskCopy.reset();
        return TRUE;
    }
    m_maskCopy = ResampleImage(std::move(m_maskCopy), size.width, size.height);
    return m_maskCopy->GetWidth() == size.width && m_maskCopy->GetHeight() == size.height;
}

BOOL CMotionDetector::PrepareWorkingImages(const WorkingSize& size) {
    if (!m_previous || m_previous->GetWidth() != size.width ||
        m_previous->GetHeight() != size.height) {
        m_previous.reset();
        m_current.reset();
        m_display.reset();
        m_previous = NewWorkingImage(size.width, size.height);
        m_current = NewWorkingImage(size.width, size.height);
        if (!m_previous || !m_current) {
            m_previous.reset();
            m_current.reset();
            return FALSE;
        }
        m_warmUp = kWarmUpChecks;
        m_average = 0;
        m_previousSums.assign(static_cast<std::size_t>(size.height), {});
        m_currentSums.assign(static_cast<std::size_t>(size.height), {});
        m_previousSumsKnown = false;
        m_currentSumsKnown = false;
    }
    if (!m_display) {
        m_display = NewWorkingImage(size.width, size.height);
    }
    return m_display != nullptr;
}

template <typename Rows>
void CMotionDetector::WriteAndSample(CImage& image, const CImage* documentMask, const Rows& rows) {
    m_sample = {};
    const int height = image.GetHeight();
    WorkingSize size{};
    bool sampling = image.IsValid();
    if (sampling) {
        PrepareMaskCopy(documentMask);
        size = GetWorkingSize(image.GetWidth(), height);
        sampling = FitMaskCopy(size) && PrepareWorkingImages(size);
    }
    if (!sampling) {
        for (int y = 0; y < height; ++y) {
            rows.Write(y, Row(image, y));
        }
        return;
    }
    // The pass writes the rows and samples the working ones; the means and the level follow for
    // a batch of working rows at a time, while the batch is still in the cache.
    bool rowsSample = false;
    if constexpr (SamplingRows<Rows>) {
        rowsSample = rows.SamplesWhileWriting(size.stepX);
    }
    const RowSampling rowSampling = ChooseRowSampling(kBytesPerPixel, size.stepX);
    const std::size_t inBytes = static_cast<std::size_t>(image.GetWidth()) * kBytesPerPixel;
    const int lastSampled = (size.height - 1) * size.stepY;
    bool summed = true;
    DWORD level = 0;
    for (int y = 0, workingY = 0, settled = 0; y < height; ++y) {
        if (y != workingY * size.stepY || y > lastSampled) {
            rows.Write(y, Row(image, y));
            continue;
        }
        auto& sums = m_currentSums[static_cast<std::size_t>(workingY)];
        BYTE* pixels = Row(*m_current, workingY);
        if (rowsSample) {
            if constexpr (SamplingRows<Rows>) {
                sums = rows.WriteSampled(y, Row(image, y), size.stepX, pixels, size.width);
            }
        } else {
            const BYTE* written = rows.Write(y, Row(image, y));
            summed &= SampleBytes(written, inBytes, rowSampling, pixels, size.width, sums);
        }
        ++workingY;
        if (workingY - settled == kRowsPerBatch || workingY == size.height) {
            m_currentSumsKnown = summed;
            ComputeRowMeans(size, settled, workingY);
            level += LevelOfRows(size, settled, workingY);
            settled = workingY;
        }
    }
    m_sample = {&image, image.GetBits(), m_previous.get(), m_maskCopy.get(), level};
}

namespace {

// A 24-bit DIB's rows copied as they are; where the length runs short, the rows past it are left
// as they were.
struct CopiedRows {
    const BYTE* bits;
    std::size_t stride;
    std::size_t available;

    const BYTE* Write(int y, BYTE* row) const {
        const std::size_t start = static_cast<std::size_t>(y) * stride;
        if (start >= available) {
            return row;
        }
        const std::size_t copied = std::min(stride, available - start);
        std::memcpy(row, bits + start, copied);
        // Sampled from the frame, the row is read while the copy's stores may still be on their
        // way to the cache.
        return copied == stride ? bits + start : row;
    }
};

// A device frame's raw lines converted. Where the conversion can pick the working pixels from
// its registers, they are not read back from the stores just made.
struct ConvertedRows {
    const CCapturedFrame& frame;

    const BYTE* Write(int y, BYTE* row) const { return frame.ConvertRow(y, row); }
    bool SamplesWhileWriting(int step) const { return frame.SamplesWhileConverting(step); }
    std::array<int, 3> WriteSampled(int y, BYTE* row, int step, BYTE* pixels, int width) const {
        return frame.ConvertRowSampled(y, row, step, pixels, width);
    }
};

} // namespace

BOOL CMotionDetector::CopyAndSample(CImage& image, const BITMAPINFOHEADER& format, const BYTE* bits,
                                    std::size_t length, const CImage* documentMask) {
    if (!bits || format.biBitCount != 24 || format.biCompression != BI_RGB ||
        image.GetDepth() != 24 || image.GetWidth() != format.biWidth ||
        image.GetHeight() != format.biHeight) {
        return FALSE;
    }
    WriteAndSample(image, documentMask,
                   CopiedRows{bits, static_cast<std::size_t>(image.GetEffWidth()),
                              std::min<std::size_t>(length, image.GetImageSize())});
    return TRUE;
}

BOOL CMotionDetector::ConvertAndSample(CImage& image, CCapturedFrame& frame,
                                       const CImage* documentMask) {
    if (!CanConvertInto(frame, &image, 0)) {
        return FALSE;
    }
    WriteAndSample(image, documentMask, ConvertedRows{frame});
    frame.LendDib(image);
    return TRUE;
}

void CMotionDetector::ComputeRowMeans(const WorkingSize& size, int first, int end) {
    m_rowMeans.resize(static_cast<std::size_t>(size.height));
    const bool known = m_currentSumsKnown && m_previousSumsKnown;
    for (auto y = static_cast<std::size_t>(first); y < static_cast<std::size_t>(end); ++y) {
        std::array<int, 3> changes{};
        if (known) {
            for (std::size_t c = 0; c < 3; ++c) {
                changes[c] = m_currentSums[y][c] - m_previousSums[y][c];
            }
        } else {
            const int workingY = static_cast<int>(y);
            changes = ChangeSums(RowSet{Row(*m_current, workingY),
                                        Row(*m_previous, workingY),
                                        nullptr,
                                        nullptr,
                                        size.width * kBytesPerPixel,
                                        {}});
        }
        for (std::size_t c = 0; c < 3; ++c) {
            m_rowMeans[y][c] = static_cast<short>(changes[c] / size.width);
        }
    }
}

DWORD CMotionDetector::LevelOfRows(const WorkingSize& size, int first, int end) {
    const int bytes = size.width * kBytesPerPixel;
#ifdef __x86_64__
    if (qm::motion::HasRowVector()) {
        return qm::motion::CompensatedLevels(Row(*m_current, first), Row(*m_previous, first),
                                             m_maskCopy ? Row(*m_maskCopy, first) : nullptr,
                                             static_cast<std::size_t>(m_current->GetEffWidth()),
                                             end - first, bytes,
                                             &m_rowMeans[static_cast<std::size_t>(first)]);
    }
#endif
    DWORD level = 0;
    for (int y = first; y < end; ++y) {
        RowSet row{Row(*m_current, y),
                   Row(*m_previous, y),
                   m_maskCopy ? Row(*m_maskCopy, y) : nullptr,
                   nullptr,
                   bytes,
                   {}};
        SetMean(row, m_rowMeans[static_cast<std::size_t>(y)]);
        level += RowLevel(row);
    }
    return level;
}

bool CMotionDetector::HasSampleOf(const CImage& frame) const {
    return m_sample.frame == &frame && m_sample.bits == frame.GetBits() &&
           m_sample.previous == m_previous.get() && m_sample.mask == m_maskCopy.get();
}

DWORD CMotionDetector::ComparePictures(const CImage& frame, const WorkingSize& size,
                                       int displayMode) {
    const bool learning = m_learning && m_warmUp == 0 && m_maskCopy;
    DWORD level = 0;
    if (HasSampleOf(frame)) {
        level = m_sample.level;
    } else {
        const int depth = frame.GetDepth();
        const RowSampling sampling = ChooseRowSampling(depth / 8, size.stepX);
        bool summed = true;
        for (int y = 0; y < size.height; ++y) {
            summed &= SampleRow(frame, y * size.stepY, sampling, Row(*m_current, y), size.width,
                                m_currentSums[static_cast<std::size_t>(y)]);
        }
        m_currentSumsKnown = summed;
        ComputeRowMeans(size, 0, size.height);
        level = LevelOfRows(size, 0, size.height);
    }
    if (!learning && !DrawsDisplayRows(displayMode)) {
        return level;
    }
    // Learning changes only the mask's own row, after that row's level was taken.
    for (int y = 0; y < size.height; ++y) {
        RowSet row{Row(*m_current, y),
                   Row(*m_previous, y),
                   m_maskCopy ? Row(*m_maskCopy, y) : nullptr,
                   Row(*m_display, y),
                   size.width * kBytesPerPixel,
                   {}};
        SetMean(row, m_rowMeans[static_cast<std::size_t>(y)]);
        if (learning) {
            LearnMaskRow(row);
        }
        DrawDisplayRow(row, displayMode);
    }
    return level;
}

void CMotionDetector::DrawEdges(int displayMode) {
    if (displayMode != kDisplayImageEdges && displayMode != kDisplayImageAndChangeEdges &&
        displayMode != kDisplayChangeEdges) {
        return;
    }
    CImage& source = displayMode == kDisplayImageEdges ? *m_current : *m_display;
    const int width = m_display->GetWidth();
    const int height = m_display->GetHeight();
    if (width < 2 || height < 2) {
        return;
    }
    // Row y's results wait here so that the next row still reads the source's old row y.
    std::vector<BYTE> line(static_cast<std::size_t>(width) * kBytesPerPixel);
    const int bytes = (width - 1) * kBytesPerPixel;
    for (int y = 0; y < height - 1; ++y) {
        const BYTE* row = Row(source, y);
        const BYTE* above = Row(source, y + 1);
        const BYTE* picture = Row(*m_current, y);
        if (displayMode == kDisplayImageAndChangeEdges) {
            for (int i = 0; i < bytes; ++i) {
                const auto edge =
                    static_cast<BYTE>((AbsoluteDifference(row[i], above[i + kBytesPerPixel]) +
                                       AbsoluteDifference(row[i + kBytesPerPixel], above[i])) >>
                                      1);
                line[i] = SaturatedSum(edge, picture[i]);
            }
        } else {
            for (int i = 0; i < bytes; ++i) {
                const auto edge =
                    static_cast<BYTE>(AbsoluteDifference(row[i], above[i + kBytesPerPixel]) +
                                      AbsoluteDifference(row[i + kBytesPerPixel], above[i]));
                line[i] = static_cast<BYTE>(edge >> 1);
            }
        }
        std::memcpy(Row(*m_display, y), line.data(), static_cast<std::size_t>(bytes));
    }
}

MotionOutcome CMotionDetector::CountIdenticalFrame(int identicalLimit) {
    const int before = m_identicalFrames++;
    return before > identicalLimit ? MotionOutcome::kRestartSource : MotionOutcome::kNoLevel;
}

void CMotionDetector::AdjustThresholds(CCaptureSettings& settings, BOOL firstLevel) {
    std::unique_lock<std::mutex> lock;
    if (settings.m_pDoc) {
        lock = settings.m_pDoc->Records().LockCaptureRecord();
    }
    if (firstLevel) {
        if (!settings.m_fixedThreshold) {
            settings.m_motionThreshold = ThresholdAbove(m_level, settings.m_motionOffset);
        }
        if (!settings.m_inactivityFixedThreshold) {
            settings.m_inactivityThreshold = ThresholdAbove(m_level, settings.m_inactivityOffset);
        }
    }
    if (!settings.m_fixedThreshold) {
        MoveThreshold(settings.m_motionThreshold, m_average, settings.m_motionOffset);
    }
    if (!settings.m_inactivityFixedThreshold) {
        MoveThreshold(settings.m_inactivityThreshold, m_average, settings.m_inactivityOffset);
    }
}
