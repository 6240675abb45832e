#pragma once

#include "platform/capture/capture_device.h"
#include "platform/dispatch.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The hand-over of a capture device's frames to the GUI thread. The device's streaming thread
// copies a frame into the one pending buffer and posts UM_FILEREADY to the notify window; while a
// frame waits there, newer ones are dropped, so a busy GUI thread gets at most one frame per
// delivery and never a queue of them. During a settling time after the device was switched to
// another input or channel, frames are ignored. A raw frame in a buffer the device lends is not
// copied: the grabber keeps the loan, and the GUI thread reads the device's buffer itself. The
// frame lock guards everything here; a loan is given back under it (the device's loan lock
// comes after it).
class CSampleGrabberCB : public CCaptureSink {
public:
    // The window that hears of pending frames (the source's first client); a frame pending for
    // the previous one is dropped.
    void SetNotifyWindow(HWND window);
    // Frames are ignored until the tick (0: none are).
    void SettleUntil(std::uint64_t tick);
    // Drops a pending frame, so nothing captured before is handed out later.
    void Discard();
    // Whether frames of the formats that convert by rows are kept raw, for the GUI thread to
    // convert (off at first).
    void AcceptRawFrames(bool accept);
    // On the GUI thread: swaps the pending frame into frame; false when none is pending. A raw
    // frame gives its device format in rawFormat (which a converted frame leaves empty). A frame
    // in a lent buffer goes into loan, which the caller ends as soon as it has read the frame,
    // and before it stops the device; without loan it is copied into frame.
    bool TakeFrame(std::vector<BYTE>& frame, BITMAPINFOHEADER& header,
                   std::optional<CCaptureFormat>* rawFormat = nullptr,
                   CCaptureLoan* loan = nullptr);
    // Whether a frame came that could not be converted, since the last call.
    bool TakeUnconvertible();
    // The error text of a stream that ended, once.
    std::optional<std::string> TakeStreamError();
    // On the GUI thread, what a source's OnFileReady takes: a stream's end or an unconvertible
    // frame becomes errorText, then the pending frame is taken as TakeFrame does.
    bool TakeDelivery(std::vector<BYTE>& frame, BITMAPINFOHEADER& header, std::string& errorText,
                      std::optional<CCaptureFormat>* rawFormat = nullptr,
                      CCaptureLoan* loan = nullptr);

    // On the streaming thread: copies the sample unless one is pending or the device settles.
    long BufferCB(double sampleTime, const BYTE* buffer, long length);

    void OnCaptureFrame(const BITMAPINFOHEADER& header, const BYTE* bits,
                        std::size_t length) override;
    bool OnCaptureRawFrame(const CCaptureFormat& format, CCaptureLoan& frame) override;
    // A pending frame in a lent buffer is copied, so that it is still handed over.
    void RecallLoans() override;
    void OnCaptureError(const std::string& text) override;
    void OnUnconvertibleFrame() override;
    // False while a frame is pending or the device settles: BufferCB would drop the frame.
    bool WantsFrame() override;

private:
    // Under the frame lock: no frame is pending any more.
    void DropPending();
    // Under the frame lock: whether a frame arriving now is kept (none pending, not settling).
    bool KeepsNextFrame();
    void Announce(HWND window);

    std::mutex m_frameLock;
    HWND m_notifyWindow = nullptr;
    std::uint64_t m_settleUntil = 0;
    bool m_pending = false;
    bool m_unconvertible = false;
    bool m_acceptRaw = false;
    std::optional<CCaptureFormat> m_sampleRawFormat;
    std::optional<CCaptureFormat> m_pendingRawFormat;
    std::vector<BYTE> m_pendingFrame;
    CCaptureLoan m_pendingLoan; // holds the pending frame instead of m_pendingFrame when lent
    BITMAPINFOHEADER m_sampleHeader{};
    BITMAPINFOHEADER m_pendingHeader{};
    std::optional<std::string> m_streamError;
};
