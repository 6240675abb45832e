/*
 * Keeps the user's AVI compression choice as the binary value "AVI_Compression" under the profile
 * key. Pack and Unpack turn AVICOMPRESSOPTIONS into a fixed little-endian layout and back.
 * AviCompressionInUse reads the value and stores the default when it is missing or the wrong size.
 * ChooseAviCompression starts from the stored or default options, shows the installed dialog, then
 * saves and returns the choice. When no dialog is installed, ShowAviOptionsDialog accepts the
 * options unchanged.
 */
#include "imaging/avi_compress_options.h"

#include "imaging/avi_container.h"
#include "platform/installed_hook.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"

namespace qm {

namespace {

constexpr char kValueName[] = "AVI_Compression";
constexpr DWORD kDefaultQuality = 7500;

// Set by InstallAviOptionsDialog and read by ShowAviOptionsDialog.
InstalledHook<AviOptionsDialog> g_dialog;

// Field order of the record; the four pointer and size fields sit between dwFlags and
// dwInterleaveEvery and stay zero.
constexpr std::size_t kInterleaveOffset = 40;

// Low byte first: 0x11223344 is stored as 44 33 22 11.
void PutDword(BYTE* at, DWORD value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<BYTE>(value >> (8 * i));
    }
}

DWORD GetDword(const BYTE* at) {
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) |
           (static_cast<DWORD>(at[2]) << 16) | (static_cast<DWORD>(at[3]) << 24);
}

} // namespace

std::array<BYTE, kAviCompressOptionsSize>
PackAviCompressOptions(const AVICOMPRESSOPTIONS& options) {
    // Zero-initialised, so the bytes between dwFlags and the interleave field, and any after it,
    // stay zero.
    std::array<BYTE, kAviCompressOptionsSize> bytes{};
    PutDword(&bytes[0], options.fccType);
    PutDword(&bytes[4], options.fccHandler);
    PutDword(&bytes[8], options.dwKeyFrameEvery);
    PutDword(&bytes[12], options.dwQuality);
    PutDword(&bytes[16], options.dwBytesPerSecond);
    PutDword(&bytes[20], options.dwFlags);
    PutDword(&bytes[kInterleaveOffset], options.dwInterleaveEvery);
    return bytes;
}

AVICOMPRESSOPTIONS
UnpackAviCompressOptions(const std::array<BYTE, kAviCompressOptionsSize>& bytes) {
    AVICOMPRESSOPTIONS options;
    options.fccType = GetDword(&bytes[0]);
    options.fccHandler = GetDword(&bytes[4]);
    options.dwKeyFrameEvery = GetDword(&bytes[8]);
    options.dwQuality = GetDword(&bytes[12]);
    options.dwBytesPerSecond = GetDword(&bytes[16]);
    options.dwFlags = GetDword(&bytes[20]);
    options.dwInterleaveEvery = GetDword(&bytes[kInterleaveOffset]);
    return options;
}

AVICOMPRESSOPTIONS DefaultAviCompressOptions() {
    AVICOMPRESSOPTIONS options;
    // Every frame is a key frame, with the MJPG handler that kCodecs offers.
    options.fccType = MakeFourCC('v', 'i', 'd', 's');
    options.fccHandler = MakeFourCC('M', 'J', 'P', 'G');
    options.dwKeyFrameEvery = 1;
    options.dwQuality = kDefaultQuality;
    options.dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES;
    return options;
}

BOOL ReadAviCompression(AVICOMPRESSOPTIONS& options) {
    CRegistry registry(GetProfileKey(), HKEY_CURRENT_USER);
    std::array<BYTE, kAviCompressOptionsSize> bytes{};
    // The buffer's size goes in and the count read comes back; a value of any other length is
    // refused and options is left untouched.
    DWORD size = static_cast<DWORD>(bytes.size());
    if (!registry.ReadBinary(kValueName, bytes.data(), size) || size != bytes.size()) {
        return FALSE;
    }
    options = UnpackAviCompressOptions(bytes);
    return TRUE;
}

BOOL WriteAviCompression(const AVICOMPRESSOPTIONS& options) {
    CRegistry registry(HKEY_CURRENT_USER);
    // Create reports failure as 0, while WriteBinary reports success as 0.
    if (registry.Create(GetProfileKey()) == 0) {
        return FALSE;
    }
    std::array<BYTE, kAviCompressOptionsSize> bytes = PackAviCompressOptions(options);
    return registry.WriteBinary(kValueName, bytes.data(), static_cast<DWORD>(bytes.size())) == 0;
}

AVICOMPRESSOPTIONS AviCompressionInUse() {
    AVICOMPRESSOPTIONS options;
    if (!ReadAviCompression(options)) {
        options = DefaultAviCompressOptions();
        // After first use the default is stored; a failed write is ignored.
        WriteAviCompression(options);
    }
    return options;
}

BOOL ChooseAviCompression(wxWindow* owner, AVICOMPRESSOPTIONS& options) {
    AVICOMPRESSOPTIONS chosen;
    if (!ReadAviCompression(chosen)) {
        chosen = DefaultAviCompressOptions();
    }
    // A cancelled dialog returns FALSE with options untouched and nothing written.
    if (!ShowAviOptionsDialog(owner, chosen)) {
        return FALSE;
    }
    WriteAviCompression(chosen);
    options = chosen;
    return TRUE;
}

void InstallAviOptionsDialog(AviOptionsDialog dialog) {
    g_dialog.Install(std::move(dialog));
}

BOOL ShowAviOptionsDialog(wxWindow* owner, AVICOMPRESSOPTIONS& options) {
    AviOptionsDialog dialog = g_dialog.Get();
    // No installed dialog counts as accepted, with the options unchanged.
    return dialog ? dialog(owner, options) : TRUE;
}

} // namespace qm
