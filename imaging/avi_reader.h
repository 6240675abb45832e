#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CImage;

// Reads the AVI 1.0 files of our recorder (and other AVI files of the same kinds): one video
// stream of "MJPG" or uncompressed DIB frames, optionally one PCM audio stream. The frames are
// found through "idx1"; a recording cut short before its index was written is read from what
// its "movi" list holds. An empty chunk is a frame that keeps the previous picture, so every
// sample position has a time: position x scale / rate of the stream header.
class CAviReader {
public:
    enum class Frame { Picture, Empty, Failed };

    CAviReader() = default;
    ~CAviReader();
    CAviReader(const CAviReader&) = delete;
    CAviReader& operator=(const CAviReader&) = delete;

    // FALSE for a file that is not an AVI file of these kinds, or whose headers lie about it;
    // GetError() then says why.
    BOOL Open(const std::string& path);
    void Close();
    const std::string& GetError() const { return m_error; }

    BOOL HasVideo() const { return m_videoFormat.biWidth > 0; }
    int GetWidth() const { return m_videoFormat.biWidth; }
    int GetHeight() const {
        return m_videoFormat.biHeight < 0 ? -m_videoFormat.biHeight : m_videoFormat.biHeight;
    }
    // Sample positions of the video stream, empty ones included.
    std::size_t GetFrameCount() const { return m_videoChunks.size(); }
    // When the frame at a position is due, in milliseconds from the start.
    std::uint64_t GetFrameTime(std::size_t frame) const;
    // Decodes the frame at a position into a new image (a bottom-up DIB) put in image. Empty: the
    // position holds no picture and image is left as it was. Failed: the chunk cannot be read
    // or decoded; image is left as it was.
    Frame ReadFrame(std::size_t frame, std::unique_ptr<CImage>& image);

    BOOL HasAudio() const { return !m_audioChunks.empty() && m_audioFormat.nBlockAlign > 0; }
    const WAVEFORMATEX& GetAudioFormat() const { return m_audioFormat; }
    // The whole audio stream's samples, whole sample frames only.
    std::vector<BYTE> ReadAudio();

private:
    struct Chunk {
        std::uint64_t offset; // of the chunk's data
        DWORD size;
    };
    struct StreamHeader {
        DWORD type = 0;
        DWORD handler = 0;
        DWORD scale = 0;
        DWORD rate = 0;
        DWORD start = 0;
    };

    BOOL Fail(const std::string& error);
    BOOL ReadHeaderList(std::uint64_t offset, std::uint64_t size);
    BOOL ReadStreamList(std::uint64_t offset, std::uint64_t size, int stream);
    BOOL ReadIndex(std::uint64_t offset, std::uint64_t size);
    void ScanMovi();
    // Files either count idx1 offsets from the "movi" type or from the file's start.
    BOOL IndexBase(std::uint64_t firstOffset, DWORD firstId, std::uint64_t& base);
    void AddChunk(DWORD id, std::uint64_t offset, DWORD size);
    BOOL ReadAt(std::uint64_t offset, void* buffer, std::size_t size);
    BOOL ReadChunkData(const Chunk& chunk, std::vector<BYTE>& data);
    std::unique_ptr<CImage> DecodeDib(const std::vector<BYTE>& data) const;
    std::unique_ptr<CImage> DecodeMjpg(const std::vector<BYTE>& data) const;

    std::FILE* m_file = nullptr;
    std::uint64_t m_fileSize = 0;
    std::string m_error;
    std::uint64_t m_moviType = 0; // offset of the "movi" list's type
    std::uint64_t m_moviEnd = 0;
    int m_videoStream = -1;
    int m_audioStream = -1;
    StreamHeader m_videoHeader;
    BITMAPINFOHEADER m_videoFormat{};
    std::vector<RGBQUAD> m_palette;
    WAVEFORMATEX m_audioFormat{};
    std::vector<Chunk> m_videoChunks;
    std::vector<Chunk> m_audioChunks;
    std::vector<BYTE> m_buffer;
};
