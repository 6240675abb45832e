/*
 * Opens an AVI file and serves its frames and audio. Open walks the top-level chunks of RIFF "AVI
 * " and parses the first "hdrl" list. From it, it selects the first video stream it can decode
 * (Motion JPEG, or uncompressed at 8, 24 or 32 bits) and the first PCM audio stream, and it finds
 * "movi" and "idx1". Chunk positions come from idx1 when it checks out, otherwise from a scan of
 * movi, and are kept as offset/size lists per stream. ReadFrame decodes one video chunk by number,
 * and ReadAudio joins all audio chunks. Every read goes through ReadAt, which bounds it by the
 * file size.
 */
#include "imaging/avi_reader.h"

#include "imaging/avi_container.h"
#include "imaging/image.h"
#include "imaging/jpeg_codec.h"
#include "platform/capture/jpeg_huffman_tables.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

using qm::MakeFourCC;

// These are compared with little-endian reads of the file bytes, so "RIFF" in the file equals
// kRiff.
constexpr DWORD kRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr DWORD kList = MakeFourCC('L', 'I', 'S', 'T');
constexpr DWORD kAvi = MakeFourCC('A', 'V', 'I', ' ');
constexpr DWORD kHdrl = MakeFourCC('h', 'd', 'r', 'l');
constexpr DWORD kStrl = MakeFourCC('s', 't', 'r', 'l');
constexpr DWORD kStrh = MakeFourCC('s', 't', 'r', 'h');
constexpr DWORD kStrf = MakeFourCC('s', 't', 'r', 'f');
constexpr DWORD kMovi = MakeFourCC('m', 'o', 'v', 'i');
constexpr DWORD kRec = MakeFourCC('r', 'e', 'c', ' ');
constexpr DWORD kIdx1 = MakeFourCC('i', 'd', 'x', '1');
constexpr DWORD kVids = MakeFourCC('v', 'i', 'd', 's');
constexpr DWORD kAuds = MakeFourCC('a', 'u', 'd', 's');
constexpr DWORD kMjpg = MakeFourCC('M', 'J', 'P', 'G');
constexpr DWORD kDib = MakeFourCC('D', 'I', 'B', ' ');
constexpr DWORD kRgb = MakeFourCC('R', 'G', 'B', ' ');

constexpr std::uint64_t kChunkHeaderSize = 8;
constexpr std::uint64_t kIndexEntrySize = 16;
// Larger headers than these are lies: no header list of a file with two streams comes near.
constexpr std::uint64_t kMaxHeaderListSize = 1 << 20;
// A frame of 8192 x 8192 pixels at 32 bits; anything larger is a damaged size field.
constexpr DWORD kMaxChunkSize = 256u << 20;
// Limits the video format's width and the absolute value of its height.
constexpr LONG kMaxFrameSide = 16384;

DWORD Le32(const BYTE* bytes) {
    return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
           static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

// The stream number of a chunk id "00dc", "01wb": -1 when the first two characters are not
// digits.
int StreamOfChunk(DWORD id) {
    // The first character is the low byte. For "01wb", tens = '0' - '0' = 0 and ones = '1' - '0' =
    // 1, giving stream 1.
    const int tens = static_cast<int>(id & 0xFF) - '0';
    const int ones = static_cast<int>((id >> 8) & 0xFF) - '0';
    if (tens < 0 || tens > 9 || ones < 0 || ones > 9) {
        return -1;
    }
    return tens * 10 + ones;
}

// RIFF data is padded to even length: a 5-byte chunk occupies 6.
std::uint64_t Padded(std::uint64_t size) {
    return size + (size & 1);
}

} // namespace

CAviReader::~CAviReader() {
    Close();
}

// Resets every piece of stream state so the reader can be reused. m_error is left alone so Fail
// can set it after closing.
void CAviReader::Close() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_fileSize = 0;
    m_moviType = 0;
    m_moviEnd = 0;
    m_videoStream = -1;
    m_audioStream = -1;
    m_videoHeader = {};
    m_videoFormat = {};
    m_palette.clear();
    m_audioFormat = {};
    m_videoChunks.clear();
    m_audioChunks.clear();
}

BOOL CAviReader::Fail(const std::string& error) {
    Close();
    m_error = error;
    return FALSE;
}

BOOL CAviReader::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
    // The checks are written as subtractions rather than offset + size, so huge values from
    // damaged size fields cannot wrap around. Offsets are also limited to what fseek's long can
    // take.
    if (offset > m_fileSize || size > m_fileSize - offset ||
        offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) {
        return FALSE;
    }
    return std::fseek(m_file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(buffer, 1, size, m_file) == size;
}

BOOL CAviReader::Open(const std::string& path) {
    Close();
    m_error.clear();
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) {
        return Fail("cannot open the file");
    }
    if (std::fseek(m_file, 0, SEEK_END) != 0) {
        return Fail("cannot read the file");
    }
    const long end = std::ftell(m_file);
    // If ftell fails the size becomes 0, and the following ReadAt of the RIFF header then fails.
    m_fileSize = end < 0 ? 0 : static_cast<std::uint64_t>(end);
    BYTE riff[12];
    if (!ReadAt(0, riff, sizeof riff) || Le32(riff) != kRiff || Le32(riff + 8) != kAvi) {
        return Fail("not an AVI file");
    }
    // A RIFF size beyond the file's end is a recording cut short: read what is there.
    const std::uint64_t riffEnd = std::min<std::uint64_t>(m_fileSize, Le32(riff + 4) + 8ull);
    bool haveHeaders = false;
    std::uint64_t indexOffset = 0;
    std::uint64_t indexSize = 0;
    // Only the first hdrl list, the first movi list and the first idx1 chunk are used. available
    // clamps each chunk to riffEnd, so a truncated movi or idx1 is still read as far as it goes.
    for (std::uint64_t at = 12; at + kChunkHeaderSize <= riffEnd;) {
        BYTE header[12];
        if (!ReadAt(at, header, kChunkHeaderSize)) {
            break;
        }
        const DWORD id = Le32(header);
        const std::uint64_t size = Le32(header + 4);
        const std::uint64_t data = at + kChunkHeaderSize;
        const std::uint64_t available = std::min(size, riffEnd - data);
        if (id == kList && available >= 4 && ReadAt(data, header + 8, 4)) {
            const DWORD type = Le32(header + 8);
            if (type == kHdrl && !haveHeaders) {
                // The whole header list is read into memory at once, so it must lie inside the
                // file and be at most 1 MiB.
                if (size > kMaxHeaderListSize || size > riffEnd - data) {
                    return Fail("damaged header list");
                }
                // ReadHeaderList starts after the "hdrl" type word. It reports its own failure
                // through Fail, so Open returns FALSE directly.
                if (!ReadHeaderList(data + 4, size - 4)) {
                    return FALSE;
                }
                haveHeaders = true;
            } else if (type == kMovi && m_moviType == 0) {
                // Index offsets are relative to the "movi" type word, so its position is kept. A
                // value of 0 means not found, since the type word can never sit at offset 0.
                m_moviType = data;
                m_moviEnd = data + available;
            }
        } else if (id == kIdx1 && indexSize == 0) {
            indexOffset = data;
            indexSize = available;
        }
        // Skipping uses the full size field; a size past riffEnd simply ends the loop.
        at = data + Padded(size);
    }
    if (!haveHeaders) {
        return Fail("no AVI headers");
    }
    if (m_videoStream < 0 && m_audioStream < 0) {
        return Fail("no video or PCM audio stream of a kind this reader plays");
    }
    if (m_moviType == 0) {
        return Fail("no movi list");
    }
    // The chunk lists are cleared before scanning because ReadIndex may have added entries before
    // it rejected the index.
    if (indexSize == 0 || !ReadIndex(indexOffset, indexSize)) {
        m_videoChunks.clear();
        m_audioChunks.clear();
        ScanMovi();
    }
    return TRUE;
}

// Streams are numbered in the order of their strl lists, which is the number carried in the first
// two characters of chunk ids. Any chunk that overruns the list rejects the file. Since at + 8 <=
// size, reading its id and size stays inside the buffer.
BOOL CAviReader::ReadHeaderList(std::uint64_t offset, std::uint64_t size) {
    std::vector<BYTE> list(static_cast<std::size_t>(size));
    if (!ReadAt(offset, list.data(), list.size())) {
        return Fail("damaged header list");
    }
    int stream = 0;
    for (std::uint64_t at = 0; at + kChunkHeaderSize <= size;) {
        const DWORD id = Le32(&list[at]);
        const std::uint64_t chunkSize = Le32(&list[at + 4]);
        const std::uint64_t data = at + kChunkHeaderSize;
        if (chunkSize > size - data) {
            return Fail("a header chunk runs past its list");
        }
        // chunkSize >= 4 guarantees the list type word is inside the chunk.
        if (id == kList && chunkSize >= 4 && Le32(&list[data]) == kStrl) {
            if (!ReadStreamList(offset + data + 4, chunkSize - 4, stream)) {
                return FALSE;
            }
            ++stream;
        }
        at = data + Padded(chunkSize);
    }
    return TRUE;
}

// A strf chunk is considered only after a strh chunk in the same list. From strh it takes type
// (offset 0), handler (4), scale (20), rate (24) and start (28, when present).
BOOL CAviReader::ReadStreamList(std::uint64_t offset, std::uint64_t size, int stream) {
    std::vector<BYTE> list(static_cast<std::size_t>(size));
    if (!ReadAt(offset, list.data(), list.size())) {
        return Fail("damaged stream list");
    }
    StreamHeader header;
    bool haveHeader = false;
    for (std::uint64_t at = 0; at + kChunkHeaderSize <= size;) {
        const DWORD id = Le32(&list[at]);
        const std::uint64_t chunkSize = Le32(&list[at + 4]);
        const std::uint64_t data = at + kChunkHeaderSize;
        if (chunkSize > size - data) {
            return Fail("a stream header runs past its list");
        }
        const BYTE* bytes = &list[data];
        if (id == kStrh && chunkSize >= 28) {
            header.type = Le32(bytes);
            header.handler = Le32(bytes + 4);
            header.scale = Le32(bytes + 20);
            header.rate = Le32(bytes + 24);
            header.start = chunkSize >= 32 ? Le32(bytes + 28) : 0;
            haveHeader = true;
        } else if (id == kStrf && haveHeader && header.type == kVids && m_videoStream < 0 &&
                   chunkSize >= sizeof(BITMAPINFOHEADER)) {
            // The frame rate is rate / scale; GetFrameTime divides by rate.
            if (header.scale == 0 || header.rate == 0) {
                return Fail("the video stream has no frame rate");
            }
            BITMAPINFOHEADER format;
            std::memcpy(&format, bytes, sizeof format);
            const DWORD compression = format.biCompression;
            // BI_RGB or the "DIB " and "RGB " codes count as uncompressed.
            const bool dib = compression == BI_RGB || compression == kDib || compression == kRgb;
            const bool depthOk =
                format.biBitCount == 8 || format.biBitCount == 24 || format.biBitCount == 32;
            // A negative biHeight means top-down rows, so the height is limited on both sides of
            // zero.
            if (format.biWidth <= 0 || format.biWidth > kMaxFrameSide || format.biHeight == 0 ||
                format.biHeight > kMaxFrameSide || format.biHeight < -kMaxFrameSide) {
                return Fail("the video stream has an impossible frame size");
            }
            // Other compressions leave m_videoStream unset, so a later video stream can still be
            // chosen.
            if (compression == kMjpg || (dib && depthOk)) {
                m_videoStream = stream;
                m_videoHeader = header;
                m_videoFormat = format;
                if (dib && format.biBitCount == 8) {
                    // biClrUsed 0 means 256 entries. For example, biClrUsed 16 copies 16 entries
                    // and leaves the other 240 of the 256-entry palette zero. The table begins
                    // biSize bytes into the format.
                    const std::size_t colours =
                        std::min<std::size_t>(format.biClrUsed ? format.biClrUsed : 256, 256);
                    const std::size_t room = (chunkSize - format.biSize) / sizeof(RGBQUAD);
                    if (format.biSize < sizeof format || format.biSize > chunkSize ||
                        room < colours) {
                        return Fail("the video stream's colour table is missing");
                    }
                    m_palette.resize(256, RGBQUAD{});
                    std::memcpy(m_palette.data(), bytes + format.biSize, colours * sizeof(RGBQUAD));
                }
            }
        } else if (id == kStrf && haveHeader && header.type == kAuds && m_audioStream < 0 &&
                   chunkSize >= 16) {
            WAVEFORMATEX format{};
            // Only the 16 bytes through wBitsPerSample are taken; cbSize stays 0.
            std::memcpy(&format, bytes, 16);
            // Block alignment must equal channels times bytes per sample: for example, 2 channels
            // at 16 bits give 4.
            const bool pcm = format.wFormatTag == WAVE_FORMAT_PCM && format.nChannels > 0 &&
                             format.nSamplesPerSec > 0 &&
                             (format.wBitsPerSample == 8 || format.wBitsPerSample == 16 ||
                              format.wBitsPerSample == 24 || format.wBitsPerSample == 32) &&
                             format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
            if (pcm) {
                m_audioStream = stream;
                m_audioFormat = format;
            }
        }
        at = data + Padded(chunkSize);
    }
    return TRUE;
}

// Some writers count idx1 offsets from the movi type word and some from the file start. The
// candidate at which the first entry's id is found at its offset is chosen. For example, with movi
// type at 2056 and first offset 4, it checks for the id at 2060.
BOOL CAviReader::IndexBase(std::uint64_t firstOffset, DWORD firstId, std::uint64_t& base) {
    for (std::uint64_t candidate : {m_moviType, std::uint64_t{0}}) {
        BYTE id[4];
        if (ReadAt(candidate + firstOffset, id, sizeof id) && Le32(id) == firstId) {
            base = candidate;
            return TRUE;
        }
    }
    return FALSE;
}

// Keeps chunks of the selected streams only, in arrival order, which becomes the frame order.
// Video takes "dc" and "db" chunks, audio takes "wb". The stored offset is that of the data, past
// the 8-byte header.
void CAviReader::AddChunk(DWORD id, std::uint64_t offset, DWORD size) {
    const int stream = StreamOfChunk(id);
    if (stream < 0) {
        return;
    }
    const char kind[2] = {static_cast<char>(id >> 16), static_cast<char>(id >> 24)};
    const bool frame = kind[0] == 'd' && (kind[1] == 'c' || kind[1] == 'b');
    if (stream == m_videoStream && frame) {
        m_videoChunks.push_back({offset, size});
    } else if (stream == m_audioStream && kind[0] == 'w' && kind[1] == 'b') {
        m_audioChunks.push_back({offset, size});
    }
}

// An index that points outside the file, or at chunks other than it names, is not used: the
// movi list is read instead.
BOOL CAviReader::ReadIndex(std::uint64_t offset, std::uint64_t size) {
    // A trailing partial entry is ignored.
    const std::uint64_t entries = size / kIndexEntrySize;
    if (entries == 0) {
        return FALSE;
    }
    std::vector<BYTE> index(static_cast<std::size_t>(entries * kIndexEntrySize));
    if (!ReadAt(offset, index.data(), index.size())) {
        return FALSE;
    }
    std::uint64_t base = 0;
    // The base is chosen from the first entry alone and then applied to all entries.
    if (!IndexBase(Le32(&index[8]), Le32(&index[0]), base)) {
        return FALSE;
    }
    for (std::uint64_t i = 0; i < entries; ++i) {
        const BYTE* entry = &index[i * kIndexEntrySize];
        const DWORD id = Le32(entry);
        const std::uint64_t chunk = base + Le32(entry + 8);
        const DWORD chunkSize = Le32(entry + 12);
        // These entries name lists, not data chunks, so they are skipped.
        if (id == kList || id == kRec) {
            continue;
        }
        // A single entry outside the file rejects the whole index.
        if (chunk + kChunkHeaderSize > m_fileSize ||
            chunkSize > m_fileSize - chunk - kChunkHeaderSize) {
            return FALSE;
        }
        AddChunk(id, chunk + kChunkHeaderSize, chunkSize);
    }
    return TRUE;
}

// Also reads into "rec " lists, which interleaving writers put their chunks in.
void CAviReader::ScanMovi() {
    // Ranges still to scan are kept on a stack, starting just after the "movi" type word. Chunks
    // are taken from their headers, so an index is not needed.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> lists{{m_moviType + 4, m_moviEnd}};
    while (!lists.empty()) {
        auto [at, end] = lists.back();
        lists.pop_back();
        while (at + kChunkHeaderSize <= end) {
            BYTE header[12];
            if (!ReadAt(at, header, kChunkHeaderSize)) {
                return;
            }
            const DWORD id = Le32(header);
            const std::uint64_t size = Le32(header + 4);
            const std::uint64_t data = at + kChunkHeaderSize;
            if (id == kList) {
                if (size >= 4 && ReadAt(data, header + 8, 4) && Le32(header + 8) == kRec) {
                    // A rec list's range is clamped to the list that contains it.
                    lists.emplace_back(data + 4, std::min(end, data + size));
                }
            } else if (size <= end - data) {
                AddChunk(id, data, static_cast<DWORD>(size));
            } else {
                return; // the chunk the recording was writing when it was cut short
            }
            at = data + Padded(size);
        }
    }
}

// Milliseconds are (start + frame) * scale * 1000 / rate. For example, scale 1, rate 30 and frame
// 45 give 1500.
std::uint64_t CAviReader::GetFrameTime(std::size_t frame) const {
    const std::uint64_t position = m_videoHeader.start + static_cast<std::uint64_t>(frame);
    return m_videoHeader.rate ? position * m_videoHeader.scale * 1000 / m_videoHeader.rate : 0;
}

BOOL CAviReader::ReadChunkData(const Chunk& chunk, std::vector<BYTE>& data) {
    // Size fields above kMaxChunkSize are treated as damage, not allocated.
    if (chunk.size > kMaxChunkSize) {
        return FALSE;
    }
    data.resize(chunk.size);
    return ReadAt(chunk.offset, data.data(), data.size());
}

// image is replaced only when a picture is decoded. Zero-size chunks, such as the gap chunks
// CAviContainer writes, return Empty without reading.
CAviReader::Frame CAviReader::ReadFrame(std::size_t frame, std::unique_ptr<CImage>& image) {
    if (!m_file || frame >= m_videoChunks.size()) {
        return Frame::Failed;
    }
    const Chunk& chunk = m_videoChunks[frame];
    if (chunk.size == 0) {
        return Frame::Empty;
    }
    if (!ReadChunkData(chunk, m_buffer)) {
        return Frame::Failed;
    }
    std::unique_ptr<CImage> decoded =
        m_videoFormat.biCompression == kMjpg ? DecodeMjpg(m_buffer) : DecodeDib(m_buffer);
    if (!decoded) {
        return Frame::Failed;
    }
    image = std::move(decoded);
    return Frame::Picture;
}

// Rows are kept bottom-up as in every DIB of the program; a negative height marks a top-down
// stream, whose rows are turned over.
std::unique_ptr<CImage> CAviReader::DecodeDib(const std::vector<BYTE>& data) const {
    const int width = GetWidth();
    const int height = GetHeight();
    const int depth = m_videoFormat.biBitCount;
    // Rows are padded to 4 bytes. For example, width 101 at 24 bits gives (2424 + 31) / 32 * 4 =
    // 304 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * depth + 31) / 32) * 4;
    if (data.size() < stride * static_cast<std::size_t>(height)) {
        return nullptr;
    }
    // A BITMAPINFOHEADER with the stream's palette (empty except at 8 bits) describes the frame to
    // CImage.
    std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + m_palette.size() * sizeof(RGBQUAD));
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(depth);
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(stride * static_cast<std::size_t>(height));
    info.biClrUsed = static_cast<DWORD>(m_palette.size());
    std::memcpy(header.data(), &info, sizeof info);
    if (!m_palette.empty()) {
        std::memcpy(header.data() + sizeof info, m_palette.data(),
                    m_palette.size() * sizeof(RGBQUAD));
    }
    auto decoded =
        std::make_unique<CImage>(reinterpret_cast<const BITMAPINFOHEADER*>(header.data()));
    BYTE* bits = decoded->GetBits();
    // The row copy below relies on CImage's row width equalling stride.
    if (!decoded->IsValid() || !bits ||
        static_cast<std::size_t>(decoded->GetEffWidth()) != stride) {
        return nullptr;
    }
    const bool topDown = m_videoFormat.biHeight < 0;
    for (int row = 0; row < height; ++row) {
        // For example, with height 3 top-down, destination row 0 takes source row 2.
        const int source = topDown ? height - 1 - row : row;
        std::memcpy(bits + static_cast<std::size_t>(row) * stride,
                    data.data() + static_cast<std::size_t>(source) * stride, stride);
    }
    return decoded;
}

std::unique_ptr<CImage> CAviReader::DecodeMjpg(const std::vector<BYTE>& data) const {
    std::vector<BYTE> withTables;
    // When AddStandardHuffmanTables succeeds, its output in withTables is decoded in place of the
    // raw chunk.
    const std::vector<BYTE>& jpeg =
        AddStandardHuffmanTables(data.data(), data.size(), withTables) ? withTables : data;
    // fmemopen gives ReadJpeg a FILE over memory. It is opened read-only, so the const_cast only
    // satisfies the function's signature.
    std::FILE* stream = fmemopen(const_cast<BYTE*>(jpeg.data()), jpeg.size(), "rb");
    if (!stream) {
        return nullptr;
    }
    auto decoded = std::make_unique<CImage>();
    // The image is created before ReadJpeg reads into its implementation, and is kept only if it
    // is valid afterwards.
    const BOOL read =
        decoded->Create(1, 1, 24, kColorTypeByDepth) && ReadJpeg(stream, *decoded->GetImpl());
    std::fclose(stream);
    if (!read || !decoded->IsValid()) {
        return nullptr;
    }
    return decoded;
}

// Chunks that fail to read are skipped. Without an audio stream the result is empty.
std::vector<BYTE> CAviReader::ReadAudio() {
    std::vector<BYTE> samples;
    if (!HasAudio()) {
        return samples;
    }
    std::vector<BYTE> chunk;
    for (const Chunk& entry : m_audioChunks) {
        if (ReadChunkData(entry, chunk)) {
            samples.insert(samples.end(), chunk.begin(), chunk.end());
        }
    }
    // Trimmed to whole blocks: for example, 1003 bytes with 4-byte blocks become 1000.
    samples.resize(samples.size() - samples.size() % m_audioFormat.nBlockAlign);
    return samples;
}
