#pragma once

#include "imaging/avi_compress_options.h"
#include "platform/win_types.h"

#include <memory>
#include <string>
#include <vector>

class CImage;
class wxBitmap;
class wxWindow;

namespace qm {
class CAviContainer;
struct AviCodec;
} // namespace qm

// Writes an AVI file with one video stream, compressed by the codec the user chose (kept in
// "AVI_Compression"; until one is chosen, the default, which is then kept), and optionally one
// PCM audio stream. Frames come with a time in
// milliseconds from the start of the recording, which becomes their sample position, so frames
// taken at irregular times play at the times they were taken. Any failure makes the writer not
// OK for good; the file is finished, playable with what it holds, when the writer is deleted.
class CAviWriter {
public:
    // frameRate: video samples per second. With both fixed sizes above 0 the file is opened at
    // once; -1 accepts frames of any size (the first one fixes it).
    CAviWriter(const std::string& fileName, wxWindow* owner, UINT frameRate, int fixedWidth = -1,
               int fixedHeight = -1, BOOL ask = FALSE);
    virtual ~CAviWriter();
    CAviWriter(const CAviWriter&) = delete;
    CAviWriter& operator=(const CAviWriter&) = delete;

    // Creates the file and its video stream; asks for the compression options only when told to
    // (a cancelled dialog makes the writer not OK and makes no file).
    BOOL Open(int width, int height, BOOL ask);

    // TRUE when the frame was written, or skipped because its time does not reach the next
    // sample; time 0 appends at the next sample. FALSE when refused (a size or depth other
    // than the stream's; the writer stays OK) or failed.
    virtual BOOL AddImage(const CImage* image, DWORD time);
    // The same for a bitmap of the toolkit (defined in imaging/gui).
    BOOL AddBitmap(const wxBitmap* bitmap, DWORD time);
    // Appends sound to the audio stream, made by the first call. FALSE before the file is open,
    // for a format other than the stream's and for data that is not whole sample frames.
    BOOL AddAudio(const WAVEFORMATEX* format, const BYTE* data, DWORD length);

    virtual BOOL IsOK() const { return m_ok; }
    virtual BOOL IsOpen() const;

private:
    BOOL AddFrame(const CImage& image, DWORD time);
    BOOL Fail();

    wxWindow* m_owner;
    UINT m_frameRate;
    std::string m_fileName;
    int m_fixedWidth;
    int m_fixedHeight;
    std::unique_ptr<qm::CAviContainer> m_file;
    AVICOMPRESSOPTIONS m_options;
    const qm::AviCodec* m_codec = nullptr;
    // The stream's frame size, fixed when the file opens, and the depth of its first frame.
    int m_streamWidth = 0;
    int m_streamHeight = 0;
    int m_streamDepth = 0;
    BOOL m_ok = TRUE;
    std::vector<BYTE> m_sample;
};

// The name of the compressor stored in "AVI_Compression"; FALSE when none is stored or it is
// not one of ours.
BOOL GetAviCompressorName(std::string& name);
// The name of the compressor the next recording uses: the stored one, or else the default's;
// empty when the stored one is not ours.
std::string AviCompressorNameInUse();
