#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qm {

constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<BYTE>(a)) |
           (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) |
           (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}

// An AVI 1.0 file with one video stream and at most one PCM audio stream: RIFF "AVI ", the
// "hdrl" list, the "movi" list with the chunks in the order written, and the "idx1" index.
// Headers carry lengths and sizes, so they are written again when the file is finished; until
// then the file plays only as far as a tolerant reader gets.
class CAviContainer {
public:
    // AVI 1.0 offsets are 32 bits wide; staying below 1 GiB keeps every reader's arithmetic safe.
    static constexpr std::uint64_t kMaxFileSize = std::uint64_t{1} << 30;

    CAviContainer() = default;
    ~CAviContainer();
    CAviContainer(const CAviContainer&) = delete;
    CAviContainer& operator=(const CAviContainer&) = delete;

    // Creates (or replaces) the file. rate is the video samples per second.
    BOOL Create(const std::string& path, DWORD rate, int width, int height);

    // The video stream's compression code and format (a BITMAPINFOHEADER with its colour
    // table), fixed before the first frame.
    BOOL SetVideoFormat(DWORD handler, const std::vector<BYTE>& format);

    // Writes one frame at sample position `sample` (not below NextVideoSample()); positions in
    // between become empty chunks so that players hold the previous picture until this one.
    // FALSE when the write failed or would pass kMaxFileSize (the file is then finished).
    BOOL WriteVideo(std::uint64_t sample, const BYTE* data, DWORD size);

    // The audio stream is made by its first buffer; the format must stay the same after that.
    BOOL HasAudio() const { return m_hasAudio; }
    const WAVEFORMATEX& AudioFormat() const { return m_audioFormat; }
    BOOL StartAudio(const WAVEFORMATEX& format);
    BOOL WriteAudio(const BYTE* data, DWORD size);

    // Writes the index and the final headers and closes the file; TRUE when all of it reached
    // the disk. Later writes are refused.
    BOOL Finish();

    BOOL IsOpen() const { return m_file != nullptr; }
    std::uint64_t NextVideoSample() const { return m_nextVideoSample; }

private:
    // Runs of index entries: empty frames in a gap share one run, 8 bytes apart in the file.
    struct IndexRun {
        DWORD chunkId;
        DWORD flags;
        DWORD offset; // from the "movi" list type, as idx1 counts
        DWORD size;
        DWORD count;
    };

    BOOL Fits(std::uint64_t moviBytes, std::uint64_t indexEntries) const;
    BOOL WriteChunk(DWORD chunkId, DWORD flags, const BYTE* data, DWORD size);
    BOOL WriteEmptyVideoChunks(std::uint64_t count);
    BOOL WriteHeaders(std::uint64_t riffEnd);
    BOOL WriteIndex();
    std::vector<BYTE> BuildHeaderList() const;
    BOOL Fail();

    std::FILE* m_file = nullptr;
    DWORD m_rate = 0;
    int m_width = 0;
    int m_height = 0;
    DWORD m_videoHandler = 0;
    std::vector<BYTE> m_videoFormat;
    std::uint64_t m_nextVideoSample = 0;
    DWORD m_videoFramesWritten = 0;
    DWORD m_maxVideoChunk = 0;
    BOOL m_hasAudio = FALSE;
    WAVEFORMATEX m_audioFormat{};
    std::uint64_t m_audioBytes = 0;
    DWORD m_maxAudioChunk = 0;
    std::uint64_t m_fileEnd = 0;
    std::uint64_t m_indexEntries = 0;
    std::vector<IndexRun> m_index;
};

} // namespace qm
