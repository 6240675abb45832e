#include "imaging/avi_writer.h"

#include "imaging/avi_codecs.h"
#include "imaging/avi_container.h"
#include "imaging/image.h"
#include "platform/string_table.h"

#include <algorithm>

namespace {

constexpr DWORD kMsPerSecond = 1000;

// JPEG quality 1 to 100 from the record's 0 to 10000.
int CodecQuality(const AVICOMPRESSOPTIONS& options) {
    return std::clamp(static_cast<int>(options.dwQuality / 100), 1, 100);
}

bool SameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels &&
           a.nSamplesPerSec == b.nSamplesPerSec && a.nBlockAlign == b.nBlockAlign &&
           a.wBitsPerSample == b.wBitsPerSample;
}

} // namespace

CAviWriter::CAviWriter(const std::string& fileName, wxWindow* owner, UINT frameRate, int fixedWidth,
                       int fixedHeight, BOOL ask)
    : m_owner(owner), m_frameRate(frameRate), m_fileName(fileName), m_fixedWidth(fixedWidth),
      m_fixedHeight(fixedHeight) {
    if (fixedWidth > 0 && fixedHeight > 0) {
        Open(fixedWidth, fixedHeight, ask);
    }
}

CAviWriter::~CAviWriter() = default;

BOOL CAviWriter::IsOpen() const {
    return m_file != nullptr && m_file->IsOpen();
}

BOOL CAviWriter::Fail() {
    m_ok = FALSE;
    return FALSE;
}

BOOL CAviWriter::Open(int width, int height, BOOL ask) {
    if (m_file != nullptr) {
        return FALSE;
    }
    // Only the user's own Change asks, and before any file is made, so a cancel leaves none. A
    // recording started by an alarm, with nobody there to answer, takes the compression in use.
    if (ask) {
        if (!qm::ChooseAviCompression(m_owner, m_options)) {
            return Fail();
        }
    } else {
        m_options = qm::AviCompressionInUse();
    }
    m_file = std::make_unique<qm::CAviContainer>();
    // A rate of 0 would make a file no player can time.
    if (!m_file->Create(m_fileName, m_frameRate, width, height)) {
        return Fail();
    }
    m_codec = qm::FindAviCodec(m_options.fccHandler);
    if (m_codec == nullptr ||
        !m_file->SetVideoFormat(m_codec->handler, m_codec->makeFormat(width, height))) {
        return Fail();
    }
    m_streamWidth = width;
    m_streamHeight = height;
    return TRUE;
}

BOOL CAviWriter::AddImage(const CImage* image, DWORD time) {
    if (!m_ok || image == nullptr || !image->IsValid()) {
        return FALSE;
    }
    return AddFrame(*image, time);
}

BOOL CAviWriter::AddFrame(const CImage& image, DWORD time) {
    int width = image.GetWidth();
    int height = image.GetHeight();
    if ((m_fixedWidth >= 0 && m_fixedWidth != width) ||
        (m_fixedHeight >= 0 && m_fixedHeight != height)) {
        return FALSE;
    }
    if (m_file == nullptr && !Open(width, height, FALSE)) {
        return FALSE;
    }
    if (!m_ok || !m_file->IsOpen()) {
        return Fail();
    }
    if (m_streamDepth == 0) {
        m_streamDepth = image.GetDepth();
    }
    // Every frame must fit the stream's format, not only the first: the size is the stream's,
    // and the depth stays that of the first frame.
    if (width != m_streamWidth || height != m_streamHeight || image.GetDepth() != m_streamDepth) {
        return FALSE;
    }
    std::uint64_t sample =
        time == 0 ? m_file->NextVideoSample() : std::uint64_t{time} * m_frameRate / kMsPerSecond;
    if (sample < m_file->NextVideoSample()) {
        return TRUE;
    }
    if (!m_codec->encode(image, CodecQuality(m_options), m_sample) ||
        !m_file->WriteVideo(sample, m_sample.data(), static_cast<DWORD>(m_sample.size()))) {
        return Fail();
    }
    return TRUE;
}

BOOL CAviWriter::AddAudio(const WAVEFORMATEX* format, const BYTE* data, DWORD length) {
    if (!m_ok || !IsOpen() || format == nullptr || data == nullptr) {
        return FALSE;
    }
    if (!m_file->HasAudio() && !m_file->StartAudio(*format)) {
        return FALSE;
    }
    // A buffer in another format, or cut inside a sample frame, would garble all the sound
    // after it.
    if (!SameFormat(*format, m_file->AudioFormat()) || length % format->nBlockAlign != 0) {
        return FALSE;
    }
    return m_file->WriteAudio(data, length) ? TRUE : Fail();
}

namespace {

BOOL CompressorName(const AVICOMPRESSOPTIONS& options, std::string& name) {
    const qm::AviCodec* codec = qm::FindAviCodec(options.fccHandler);
    if (codec == nullptr) {
        return FALSE;
    }
    name = qm::LoadString(codec->descriptionId);
    return TRUE;
}

} // namespace

BOOL GetAviCompressorName(std::string& name) {
    AVICOMPRESSOPTIONS options;
    return qm::ReadAviCompression(options) && CompressorName(options, name);
}

std::string AviCompressorNameInUse() {
    AVICOMPRESSOPTIONS options;
    if (!qm::ReadAviCompression(options)) {
        options = qm::DefaultAviCompressOptions();
    }
    std::string name;
    CompressorName(options, name);
    return name;
}
