#pragma once

#include "platform/win_types.h"

#include <array>
#include <functional>

class wxWindow;

// The video compression chosen by the user, as the registry value "AVI_Compression" holds it: a
// 44-byte little-endian record whose pointer and size fields (format and parameters) are always
// zero here, since our codecs take no extra format or parameter block.
struct AVICOMPRESSOPTIONS {
    DWORD fccType = 0;
    DWORD fccHandler = 0;
    DWORD dwKeyFrameEvery = 0;
    DWORD dwQuality = 0; // 0 to 10000
    DWORD dwBytesPerSecond = 0;
    DWORD dwFlags = 0;
    DWORD dwInterleaveEvery = 0;
};

constexpr DWORD AVICOMPRESSF_INTERLEAVE = 0x00000001;
constexpr DWORD AVICOMPRESSF_DATARATE = 0x00000002;
constexpr DWORD AVICOMPRESSF_KEYFRAMES = 0x00000004;
constexpr DWORD AVICOMPRESSF_VALID = 0x00000008;

namespace qm {

constexpr std::size_t kAviCompressOptionsSize = 44;

std::array<BYTE, kAviCompressOptionsSize> PackAviCompressOptions(const AVICOMPRESSOPTIONS& options);
AVICOMPRESSOPTIONS UnpackAviCompressOptions(const std::array<BYTE, kAviCompressOptionsSize>& bytes);

// What a new choice starts from: Motion JPEG at quality 75, every frame a key frame.
AVICOMPRESSOPTIONS DefaultAviCompressOptions();

// "AVI_Compression" under the program key; FALSE when it is missing or not a whole record.
BOOL ReadAviCompression(AVICOMPRESSOPTIONS& options);
BOOL WriteAviCompression(const AVICOMPRESSOPTIONS& options);

// The compression recordings use: the stored choice, or else the default, which is then stored
// as the choice (and so shown as the one in use).
AVICOMPRESSOPTIONS AviCompressionInUse();
// Asks the user, starting from the compression in use, and stores the choice; FALSE when the
// user cancelled, which changes nothing.
BOOL ChooseAviCompression(wxWindow* owner, AVICOMPRESSOPTIONS& options);

// The compression-options dialog: starts from `options` and changes them; FALSE when the user
// cancelled. The GUI installs it at start-up (imaging/gui); without one the options are taken
// as they are, as if confirmed.
using AviOptionsDialog = std::function<BOOL(wxWindow* owner, AVICOMPRESSOPTIONS& options)>;
void InstallAviOptionsDialog(AviOptionsDialog dialog);
BOOL ShowAviOptionsDialog(wxWindow* owner, AVICOMPRESSOPTIONS& options);

} // namespace qm
