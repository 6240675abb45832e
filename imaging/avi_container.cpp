/*
 * Writes an AVI file chunk by chunk. Create opens it and writes provisional headers, with the
 * "movi" list starting at a fixed offset. SetVideoFormat rewrites those headers with the video
 * format. WriteVideo and WriteAudio append chunks and record one index run per chunk or gap of
 * empty frames. m_fileEnd marks the end of the last whole chunk, and every offset and size is
 * derived from it. Finish runs from the destructor, from Fail after a write error, or when a chunk
 * would not fit. It appends idx1 at m_fileEnd, rewrites the headers with final counts, truncates
 * and syncs.
 */
#include "imaging/avi_container.h"

#include <algorithm>
#include <unistd.h>

namespace qm {

namespace {

// MakeFourCC puts the first character in the low byte, so these values match the ids as the bytes
// appear in the file.
constexpr DWORD kRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr DWORD kList = MakeFourCC('L', 'I', 'S', 'T');
constexpr DWORD kJunk = MakeFourCC('J', 'U', 'N', 'K');
constexpr DWORD kAviVideoChunk = MakeFourCC('0', '0', 'd', 'c');
constexpr DWORD kAviAudioChunk = MakeFourCC('0', '1', 'w', 'b');

// AVIF_HASINDEX goes into the avih flags. AVIIF_KEYFRAME marks each written frame and audio chunk
// in idx1, while the empty chunks of a gap get flags 0.
constexpr DWORD AVIF_HASINDEX = 0x00000010;
constexpr DWORD AVIIF_KEYFRAME = 0x00000010;

// The header lists are rewritten in place when the file is finished, so the "movi" list starts
// at a fixed offset with room for the largest header (a 256-colour video format and an audio
// stream) and the remainder padded with a JUNK chunk.
constexpr long kMoviListOffset = 2048;
// SetVideoFormat refuses formats larger than this, which keeps the header list within the space
// before kMoviListOffset.
constexpr std::size_t kMaxVideoFormatSize = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
constexpr std::uint64_t kChunkHeaderSize = 8;
constexpr std::uint64_t kIndexEntrySize = 16;
// Used both as the stdio buffer size and as the batch size at which WriteIndex flushes its entries
// to the file.
constexpr std::size_t kFileBufferSize = 1 << 20;

// Builds little-endian RIFF data in memory for the header lists and the index.
class ByteWriter {
public:
    void Dword(DWORD value) {
        for (int shift = 0; shift < 32; shift += 8) {
            m_bytes.push_back(static_cast<BYTE>(value >> shift));
        }
    }
    void Word(WORD value) {
        m_bytes.push_back(static_cast<BYTE>(value));
        m_bytes.push_back(static_cast<BYTE>(value >> 8));
    }
    void Bytes(const std::vector<BYTE>& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    // RIFF data starts on even offsets, so odd-sized data gets one zero byte that its size field
    // does not count.
    void Pad() {
        if (m_bytes.size() % 2 != 0) {
            m_bytes.push_back(0);
        }
    }
    // Chunks and lists are written header first; their size is filled in when they end.
    std::size_t BeginChunk(DWORD id) {
        Dword(id);
        Dword(0);
        return m_bytes.size();
    }
    std::size_t BeginList(DWORD type) {
        std::size_t start = BeginChunk(kList);
        Dword(type);
        return start;
    }
    // The size is counted from start, so a list's size includes its type word. For example, a list
    // holding one chunk with 4 data bytes gets 4 + 8 + 4 = 16. Padding is added after patching, so
    // it is never counted.
    void End(std::size_t start) {
        DWORD size = static_cast<DWORD>(m_bytes.size() - start);
        for (int i = 0; i < 4; ++i) {
            m_bytes[start - 4 + i] = static_cast<BYTE>(size >> (8 * i));
        }
        Pad();
    }
    std::vector<BYTE>& Result() { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

// Writes the 56-byte "strh" chunk. The last four words are the frame rectangle (0, 0, width,
// height), which is why Create limits width and height to 16 bits.
void WriteStreamHeader(ByteWriter& out, DWORD type, DWORD handler, DWORD scale, DWORD rate,
                       DWORD length, DWORD suggestedBuffer, DWORD sampleSize, int width,
                       int height) {
    std::size_t strh = out.BeginChunk(MakeFourCC('s', 't', 'r', 'h'));
    out.Dword(type);
    out.Dword(handler);
    out.Dword(0); // flags
    out.Word(0);  // priority
    out.Word(0);  // language
    out.Dword(0); // initial frames
    out.Dword(scale);
    out.Dword(rate);
    out.Dword(0); // start
    out.Dword(length);
    out.Dword(suggestedBuffer);
    out.Dword(0xFFFFFFFF); // quality: the default
    out.Dword(sampleSize);
    out.Word(0);
    out.Word(0);
    out.Word(static_cast<WORD>(width));
    out.Word(static_cast<WORD>(height));
    out.End(strh);
}

} // namespace

// Finish does nothing when the file is not open, so a container that was never created or is
// already finished is simply dropped.
CAviContainer::~CAviContainer() {
    Finish();
}

BOOL CAviContainer::Create(const std::string& path, DWORD rate, int width, int height) {
    if (m_file != nullptr || rate == 0 || width <= 0 || height <= 0 || width > 0xFFFF ||
        height > 0xFFFF) {
        return FALSE;
    }
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) {
        return FALSE;
    }
    // Full buffering with a 1 MiB buffer, so the many small chunk writes reach the disk in large
    // blocks.
    std::setvbuf(m_file, nullptr, _IOFBF, kFileBufferSize);
    m_rate = rate;
    m_width = width;
    m_height = height;
    // Data begins after the 12-byte movi list header ("LIST", size, "movi"), at 2048 + 12 = 2060.
    m_fileEnd = kMoviListOffset + 12;
    return WriteHeaders(m_fileEnd) ? TRUE : Fail();
}

// Refused once a frame has been written. WriteVideo refuses frames until a format is set, so this
// call must come between Create and the first frame. The headers are rewritten at once, so the
// file already describes the video stream.
BOOL CAviContainer::SetVideoFormat(DWORD handler, const std::vector<BYTE>& format) {
    if (m_file == nullptr || m_nextVideoSample != 0 || format.size() < sizeof(BITMAPINFOHEADER) ||
        format.size() > kMaxVideoFormatSize) {
        return FALSE;
    }
    m_videoHandler = handler;
    m_videoFormat = format;
    return WriteHeaders(m_fileEnd) ? TRUE : Fail();
}

// Checks that the new chunks plus the whole final idx1 chunk (old and new entries) stay within
// kMaxFileSize. For example, with m_fileEnd 2060, no entries and one 1000-byte frame: 2060 + 1008
// + 8 + 16 = 3092.
BOOL CAviContainer::Fits(std::uint64_t moviBytes, std::uint64_t indexEntries) const {
    std::uint64_t indexBytes = kChunkHeaderSize + (m_indexEntries + indexEntries) * kIndexEntrySize;
    return m_fileEnd + moviBytes + indexBytes <= kMaxFileSize;
}

BOOL CAviContainer::WriteVideo(std::uint64_t sample, const BYTE* data, DWORD size) {
    if (m_file == nullptr || m_videoFormat.empty() || sample < m_nextVideoSample) {
        return FALSE;
    }
    std::uint64_t gap = sample - m_nextVideoSample;
    // Each skipped position costs an 8-byte empty chunk. For example, going from next sample 5 to
    // sample 8 with 1001 bytes gives a gap of 3: 24 + 8 + 1001 + 1 = 1034 bytes and four index
    // entries.
    std::uint64_t bytes = gap * kChunkHeaderSize + kChunkHeaderSize + size + (size & 1);
    if (!Fits(bytes, gap + 1)) {
        // Running out of room finishes the file with what it already holds, instead of going
        // through Fail.
        Finish();
        return FALSE;
    }
    if (!WriteEmptyVideoChunks(gap) || !WriteChunk(kAviVideoChunk, AVIIF_KEYFRAME, data, size)) {
        return Fail();
    }
    m_nextVideoSample = sample + 1;
    ++m_videoFramesWritten;
    m_maxVideoChunk = std::max(m_maxVideoChunk, size);
    return TRUE;
}

// Only records the format; audio chunks follow through WriteAudio. A second call is refused.
// nBlockAlign must be nonzero because BuildHeaderList divides the audio byte count by it. cbSize
// is cleared because the strf chunk carries no extra bytes.
BOOL CAviContainer::StartAudio(const WAVEFORMATEX& format) {
    if (m_file == nullptr || m_hasAudio || format.nBlockAlign == 0 || format.nSamplesPerSec == 0) {
        return FALSE;
    }
    m_audioFormat = format;
    m_audioFormat.cbSize = 0;
    m_hasAudio = TRUE;
    return TRUE;
}

BOOL CAviContainer::WriteAudio(const BYTE* data, DWORD size) {
    if (m_file == nullptr || !m_hasAudio) {
        return FALSE;
    }
    if (!Fits(kChunkHeaderSize + size + (size & 1), 1)) {
        Finish();
        return FALSE;
    }
    if (!WriteChunk(kAviAudioChunk, AVIIF_KEYFRAME, data, size)) {
        return Fail();
    }
    // m_audioBytes later gives the audio stream length in blocks.
    m_audioBytes += size;
    m_maxAudioChunk = std::max(m_maxAudioChunk, size);
    return TRUE;
}

// m_fileEnd and the index advance only after header, data and pad byte are all written. A chunk
// cut short therefore lies past m_fileEnd, and Finish writes the index over it.
BOOL CAviContainer::WriteChunk(DWORD chunkId, DWORD flags, const BYTE* data, DWORD size) {
    BYTE header[8];
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<BYTE>(chunkId >> (8 * i));
        header[4 + i] = static_cast<BYTE>(size >> (8 * i));
    }
    static constexpr BYTE kPad = 0;
    if (std::fwrite(header, 1, sizeof header, m_file) != sizeof header ||
        (size != 0 && std::fwrite(data, 1, size, m_file) != size) ||
        ((size & 1) != 0 && std::fwrite(&kPad, 1, 1, m_file) != 1)) {
        return FALSE;
    }
    // Offsets count from the "movi" type word at 2048 + 8. The first chunk, at 2060, gets offset
    // 4.
    DWORD offset = static_cast<DWORD>(m_fileEnd - (kMoviListOffset + 8));
    m_index.push_back({chunkId, flags, offset, size, 1});
    ++m_indexEntries;
    m_fileEnd += kChunkHeaderSize + size + (size & 1);
    return TRUE;
}

// Writes count zero-size "00dc" chunks (id plus a zero size) but only one IndexRun. WriteIndex
// later expands that run into count entries, 8 bytes apart.
BOOL CAviContainer::WriteEmptyVideoChunks(std::uint64_t count) {
    if (count == 0) {
        return TRUE;
    }
    static constexpr BYTE kEmpty[8] = {'0', '0', 'd', 'c', 0, 0, 0, 0};
    for (std::uint64_t i = 0; i < count; ++i) {
        if (std::fwrite(kEmpty, 1, sizeof kEmpty, m_file) != sizeof kEmpty) {
            return FALSE;
        }
    }
    DWORD offset = static_cast<DWORD>(m_fileEnd - (kMoviListOffset + 8));
    m_index.push_back({kAviVideoChunk, 0, offset, 0, static_cast<DWORD>(count)});
    m_indexEntries += count;
    m_fileEnd += count * kChunkHeaderSize;
    return TRUE;
}

std::vector<BYTE> CAviContainer::BuildHeaderList() const {
    ByteWriter out;
    std::size_t hdrl = out.BeginList(MakeFourCC('h', 'd', 'r', 'l'));

    std::size_t avih = out.BeginChunk(MakeFourCC('a', 'v', 'i', 'h'));
    // Integer microseconds per frame: a rate of 30 gives 33333.
    out.Dword(1000000 / m_rate); // microseconds per frame
    DWORD bytesPerSecond =
        m_maxVideoChunk * m_rate + (m_hasAudio ? m_audioFormat.nAvgBytesPerSec : 0);
    out.Dword(bytesPerSecond);
    out.Dword(0); // padding granularity
    out.Dword(AVIF_HASINDEX);
    // The total frame count is the number of sample positions, including the empty chunks of gaps.
    out.Dword(static_cast<DWORD>(m_nextVideoSample));
    out.Dword(0); // initial frames
    out.Dword(m_hasAudio ? 2 : 1);
    // The suggested buffer is the largest chunk of either stream plus its 8-byte header.
    out.Dword(std::max(m_maxVideoChunk, m_maxAudioChunk) + static_cast<DWORD>(kChunkHeaderSize));
    out.Dword(static_cast<DWORD>(m_width));
    out.Dword(static_cast<DWORD>(m_height));
    for (int i = 0; i < 4; ++i) {
        out.Dword(0); // reserved
    }
    out.End(avih);

    std::size_t video = out.BeginList(MakeFourCC('s', 't', 'r', 'l'));
    WriteStreamHeader(out, MakeFourCC('v', 'i', 'd', 's'), m_videoHandler, 1, m_rate,
                      static_cast<DWORD>(m_nextVideoSample), m_maxVideoChunk, 0, m_width, m_height);
    std::size_t videoFormat = out.BeginChunk(MakeFourCC('s', 't', 'r', 'f'));
    out.Bytes(m_videoFormat);
    out.End(videoFormat);
    out.End(video);

    if (m_hasAudio) {
        const WAVEFORMATEX& format = m_audioFormat;
        std::size_t audio = out.BeginList(MakeFourCC('s', 't', 'r', 'l'));
        // The handler field of a PCM stream carries the block alignment, as written by the
        // recorder this file format was first made for; readers ignore it.
        WriteStreamHeader(out, MakeFourCC('a', 'u', 'd', 's'), format.nBlockAlign, 1,
                          format.nSamplesPerSec,
                          static_cast<DWORD>(m_audioBytes / format.nBlockAlign), m_maxAudioChunk,
                          format.nBlockAlign, 0, 0);
        // The 18-byte WAVEFORMATEX is written field by field, with cbSize 0.
        std::size_t audioFormat = out.BeginChunk(MakeFourCC('s', 't', 'r', 'f'));
        out.Word(format.wFormatTag);
        out.Word(format.nChannels);
        out.Dword(format.nSamplesPerSec);
        out.Dword(format.nAvgBytesPerSec);
        out.Word(format.nBlockAlign);
        out.Word(format.wBitsPerSample);
        out.Word(0);
        out.End(audioFormat);
        out.End(audio);
    }
    out.End(hdrl);
    return std::move(out.Result());
}

// While recording, riffEnd is m_fileEnd, so the RIFF and movi sizes always cover the chunks
// written so far. The JUNK chunk is stretched so the movi list header lands exactly at
// kMoviListOffset. The final seek back to m_fileEnd lets the next chunk append where the last one
// ended.
BOOL CAviContainer::WriteHeaders(std::uint64_t riffEnd) {
    ByteWriter out;
    out.Dword(kRiff);
    out.Dword(static_cast<DWORD>(riffEnd - 8));
    out.Dword(MakeFourCC('A', 'V', 'I', ' '));
    out.Bytes(BuildHeaderList());
    std::size_t junk = out.BeginChunk(kJunk);
    out.Result().resize(kMoviListOffset, 0);
    out.End(junk);
    out.Dword(kList);
    // The movi size counts from the type word, so it is m_fileEnd minus 2056.
    out.Dword(static_cast<DWORD>(m_fileEnd - (kMoviListOffset + 8)));
    out.Dword(MakeFourCC('m', 'o', 'v', 'i'));

    const std::vector<BYTE>& bytes = out.Result();
    return std::fseek(m_file, 0, SEEK_SET) == 0 &&
           std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size() &&
           std::fseek(m_file, static_cast<long>(m_fileEnd), SEEK_SET) == 0;
}

// The idx1 size field is known up front from m_indexEntries. Entries are built from the runs and
// flushed every 1 MiB, so memory stays bounded however long the recording is.
BOOL CAviContainer::WriteIndex() {
    ByteWriter out;
    out.Dword(MakeFourCC('i', 'd', 'x', '1'));
    out.Dword(static_cast<DWORD>(m_indexEntries * kIndexEntrySize));
    std::vector<BYTE>& bytes = out.Result();
    for (const IndexRun& run : m_index) {
        for (DWORD i = 0; i < run.count; ++i) {
            out.Dword(run.chunkId);
            out.Dword(run.flags);
            out.Dword(run.offset + i * static_cast<DWORD>(kChunkHeaderSize));
            out.Dword(run.size);
            if (bytes.size() >= kFileBufferSize) {
                if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size()) {
                    return FALSE;
                }
                bytes.clear();
            }
        }
    }
    return std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size();
}

BOOL CAviContainer::Finish() {
    if (m_file == nullptr) {
        return FALSE;
    }
    // A chunk cut short by a failed write is dropped: the index follows the last whole one.
    std::uint64_t riffEnd = m_fileEnd + kChunkHeaderSize + m_indexEntries * kIndexEntrySize;
    // The order matters. The index goes at m_fileEnd first, then the headers are rewritten with
    // the final sizes. Truncation to riffEnd drops any bytes of a cut-short chunk left beyond the
    // index.
    BOOL ok = std::fseek(m_file, static_cast<long>(m_fileEnd), SEEK_SET) == 0 && WriteIndex() &&
              WriteHeaders(riffEnd) && std::fflush(m_file) == 0 &&
              ::ftruncate(fileno(m_file), static_cast<off_t>(riffEnd)) == 0 &&
              ::fsync(fileno(m_file)) == 0;
    // The file is closed and m_file cleared even when an earlier step failed, so later writes are
    // refused and a second Finish returns FALSE.
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    return ok;
}

// Finishes what was written so far, then reports the failure to the caller.
BOOL CAviContainer::Fail() {
    Finish();
    return FALSE;
}

} // namespace qm
