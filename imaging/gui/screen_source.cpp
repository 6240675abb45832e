/*
 * Turns the X11 screen into an image source. Each frame request reads the whole root window from
 * the X server and samples it down by the divisor taken from the client's device name. The result
 * goes into a new 24-bit bottom-up frame, which may then be rotated, before becoming the client's
 * current frame and triggering a repaint. Open requests one frame for the first client, and Resume
 * does nothing. When GTK is not on X11, no frame is produced.
 */
#include "imaging/gui/screen_source.h"

#include "imaging/frame_conversion.h"
#include "imaging/image.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cctype>
#include <limits>
#include <wx/utils.h>

namespace {

constexpr int kMaxInterval = 10000;
constexpr int kDefaultDivisor = 2;
// Frames have three bytes per pixel, stored as blue, green, red.
constexpr int kFrameDepth = 24;

// X11's screen as GTK reaches it; null on Wayland, where the screen cannot be read.
Display* ScreenDisplay() {
    wxDisplayInfo info = wxGetDisplayInfo();
    return info.type == wxDisplayX11 ? static_cast<Display*>(info.dpy) : nullptr;
}

// The X server's image of the whole screen, children included. wx's screen device context is not
// used for this: under GTK 3 it keeps showing the screen as it was at its first use. The size is
// asked each time, since the screen may have been resized, and a request larger than the root
// window is an X error that ends the program.
struct ScreenImage {
    explicit ScreenImage(Display* display) {
        Window root = DefaultRootWindow(display);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, root, &attributes)) {
            // Grabs the root window from (0, 0) at its current size as a Z-format image. If either
            // call fails, image stays null and the destructor has nothing to free.
            image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes,
                              ZPixmap);
        }
    }
    ~ScreenImage() {
        if (image) {
            XDestroyImage(image);
        }
    }
    ScreenImage(const ScreenImage&) = delete;
    ScreenImage& operator=(const ScreenImage&) = delete;

    XImage* image = nullptr;
};

// Counts the zero bits below a colour mask's lowest set bit, which is the shift that moves the
// masked channel down to bit 0. For example, 0xFF00 gives 8, and a zero mask gives 0.
int MaskShift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Samples the screen into a 24-bit frame of width × height, nearest pixel, rows bottom-up.
std::unique_ptr<CImage> ScaleIntoFrame(XImage& screen, int width, int height) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = kFrameDepth;
    auto frame = std::make_unique<CImage>(&header);
    if (!frame->IsValid()) {
        return nullptr;
    }
    const int redShift = MaskShift(screen.red_mask);
    const int greenShift = MaskShift(screen.green_mask);
    const int blueShift = MaskShift(screen.blue_mask);
    // Fast path for screens whose pixels are four little-endian bytes of blue, green, red and one
    // unused byte, which is byte for byte the frame's order. Every other layout goes through
    // XGetPixel and the masks.
    const bool plainBgrx = screen.bits_per_pixel == 32 && screen.byte_order == LSBFirst &&
                           screen.red_mask == 0xFF0000 && screen.green_mask == 0xFF00 &&
                           screen.blue_mask == 0xFF;
    for (int row = 0; row < height; ++row) {
        BYTE* target = frame->GetBits() + static_cast<size_t>(row) * frame->GetEffWidth();
        // Frame row 0 is the bottom, so it samples near the screen's last row. For example, a
        // screen height of 1080 and a frame height of 540 give (540-1-0)*1080/540 = 1078. The
        // 64-bit product keeps large sizes from overflowing.
        int screenY =
            static_cast<int>(static_cast<long long>(height - 1 - row) * screen.height / height);
        for (int column = 0; column < width; ++column, target += 3) {
            int screenX = static_cast<int>(static_cast<long long>(column) * screen.width / width);
            if (plainBgrx) {
                const auto* pixel = reinterpret_cast<const BYTE*>(screen.data) +
                                    static_cast<size_t>(screenY) * screen.bytes_per_line +
                                    static_cast<size_t>(screenX) * 4;
                target[0] = pixel[0];
                target[1] = pixel[1];
                target[2] = pixel[2];
            } else {
                unsigned long pixel = XGetPixel(&screen, screenX, screenY);
                // Each channel is masked and shifted down, and the cast keeps its low eight bits.
                target[0] = static_cast<BYTE>((pixel & screen.blue_mask) >> blueShift);
                target[1] = static_cast<BYTE>((pixel & screen.green_mask) >> greenShift);
                target[2] = static_cast<BYTE>((pixel & screen.red_mask) >> redShift);
            }
        }
    }
    return frame;
}

} // namespace

int CScreenSource::GetMaxInterval() {
    return kMaxInterval;
}

int CScreenSource::GetType() {
    return kScreenSourceType;
}

BOOL CScreenSource::Open() {
    // Opening produces a frame for the first client at once; RequestFrame returns null without
    // doing anything when that client is null.
    RequestFrame(m_pFirstClient);
    return TRUE;
}

BOOL CScreenSource::Resume() {
    return TRUE;
}

BOOL CScreenSource::EnumDevices(std::vector<std::string>& names) {
    names.push_back("Screenshot");
    return TRUE;
}

// Reads only the leading decimal digits and caps the value at INT_MAX, so a long run of digits
// cannot overflow. For example, "4cam" gives 4, while "0" or a name starting with a letter gives
// 2.
int CScreenSource::GetDivisor(const std::string& deviceName) {
    long long divisor = 0;
    for (char c : deviceName) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            break;
        }
        divisor = std::min<long long>(divisor * 10 + (c - '0'), std::numeric_limits<int>::max());
    }
    return divisor < 1 ? kDefaultDivisor : static_cast<int>(divisor);
}

CImage* CScreenSource::RequestFrame(CImageSourceClient* client) {
    if (!client) {
        return nullptr;
    }
    const CImageSourceSettings* settings = client->GetSourceSettings();
    int divisor = GetDivisor(settings ? settings->m_deviceName : std::string());
    // The previous frame is dropped first, so every failure below leaves the client without a
    // frame.
    client->m_currentFrame.reset();

    Display* display = ScreenDisplay();
    if (!display) {
        return nullptr;
    }
    ScreenImage screen(display);
    if (!screen.image) {
        return nullptr;
    }
    // Integer division: a 1920×1080 screen with divisor 2 gives 960×540. A divisor larger than
    // either side gives 0 there, and no frame is made.
    int width = screen.image->width / divisor;
    int height = screen.image->height / divisor;
    if (width < 1 || height < 1) {
        return nullptr;
    }
    std::unique_ptr<CImage> frame = ScaleIntoFrame(*screen.image, width, height);
    int rotation = client->GetRotation();
    if (frame && rotation != 0) {
        // Rotation replaces the frame with a new image, and the check below also catches a null
        // result.
        frame = RotateMirrorImage(*frame->GetDIB(), frame->GetBits(), frame->GetImageSize(),
                                  rotation, nullptr);
    }
    if (!frame || !frame->IsValid()) {
        return nullptr;
    }
    // The frame is stored before the client is invalidated, so the repaint finds it; the returned
    // pointer stays owned by the client.
    client->m_currentFrame = std::move(frame);
    client->Invalidate(FALSE);
    return client->m_currentFrame.get();
}
