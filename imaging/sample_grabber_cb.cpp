/*
 * Hands frames from a capture device's streaming thread to the GUI thread through one pending slot
 * guarded by m_frameLock. The streaming callbacks fill the slot only when KeepsNextFrame allows
 * it, then post UM_FILEREADY after the lock is released; stream errors and unconvertible frames
 * are recorded and posted the same way. The GUI thread empties the slot with TakeFrame or
 * TakeDelivery, and SetNotifyWindow, SettleUntil and Discard clear it. A lent buffer stays in the
 * slot until TakeFrame hands it on, DropPending returns it, or RecallLoans copies it.
 */
#include "imaging/sample_grabber_cb.h"

#include "imaging/image_source.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

#include <cstring>

void CSampleGrabberCB::SetNotifyWindow(HWND window) {
    std::lock_guard lock(m_frameLock);
    // Setting the same window again keeps the pending frame.
    if (window != m_notifyWindow) {
        DropPending();
    }
    m_notifyWindow = window;
}

void CSampleGrabberCB::SettleUntil(std::uint64_t tick) {
    std::lock_guard lock(m_frameLock);
    DropPending();
    m_settleUntil = tick;
}

void CSampleGrabberCB::Discard() {
    std::lock_guard lock(m_frameLock);
    DropPending();
}

void CSampleGrabberCB::DropPending() {
    m_pending = false;
    m_pendingLoan.Return();
}

void CSampleGrabberCB::AcceptRawFrames(bool accept) {
    std::lock_guard lock(m_frameLock);
    m_acceptRaw = accept;
}

bool CSampleGrabberCB::TakeFrame(std::vector<BYTE>& frame, BITMAPINFOHEADER& header,
                                 std::optional<CCaptureFormat>* rawFormat, CCaptureLoan* loan) {
    std::lock_guard lock(m_frameLock);
    if (!m_pending) {
        return false;
    }
    if (!m_pendingLoan.IsLent()) {
        // Swapping leaves the caller's old vector behind as the buffer that BufferCB refills
        // later.
        frame.swap(m_pendingFrame);
    } else if (loan) {
        *loan = std::move(m_pendingLoan);
    } else {
        // Without a loan parameter, the bytes are copied and the loan is given back at once, still
        // under the lock.
        frame.assign(m_pendingLoan.GetBytes(),
                     m_pendingLoan.GetBytes() + m_pendingLoan.GetLength());
        m_pendingLoan.Return();
    }
    header = m_pendingHeader;
    if (rawFormat) {
        *rawFormat = m_pendingRawFormat;
    }
    m_pending = false;
    return true;
}

bool CSampleGrabberCB::TakeDelivery(std::vector<BYTE>& frame, BITMAPINFOHEADER& header,
                                    std::string& errorText,
                                    std::optional<CCaptureFormat>* rawFormat, CCaptureLoan* loan) {
    if (std::optional<std::string> error = TakeStreamError()) {
        errorText = *error;
    }
    // When both are set, the unconvertible text replaces the stream error; with neither, errorText
    // keeps its old value.
    if (TakeUnconvertible()) {
        errorText = qm::LoadString(IDS_DRIVER_CANNOT_SAVE_IMAGES);
    }
    return TakeFrame(frame, header, rawFormat, loan);
}

bool CSampleGrabberCB::TakeUnconvertible() {
    std::lock_guard lock(m_frameLock);
    const bool unconvertible = m_unconvertible;
    m_unconvertible = false;
    return unconvertible;
}

std::optional<std::string> CSampleGrabberCB::TakeStreamError() {
    std::lock_guard lock(m_frameLock);
    std::optional<std::string> error = std::move(m_streamError);
    m_streamError.reset();
    return error;
}

bool CSampleGrabberCB::KeepsNextFrame() {
    if (m_settleUntil != 0) {
        if (qm::TickCount() < m_settleUntil) {
            return false;
        }
        // Once the settling tick has passed it is cleared, so later calls skip the clock.
        m_settleUntil = 0;
    }
    return !m_pending;
}

void CSampleGrabberCB::Announce(HWND window) {
    qm::PostMessage(window, UM_FILEREADY, 1, 0);
}

// The window is read under the lock and the message is posted after the lock is released; the
// return value is 0 in every case.
long CSampleGrabberCB::BufferCB(double, const BYTE* buffer, long length) {
    HWND window = nullptr;
    {
        std::lock_guard lock(m_frameLock);
        // A sample of length 0 or less is dropped.
        if (!KeepsNextFrame() || length <= 0) {
            return 0;
        }
        m_pendingFrame.resize(static_cast<std::size_t>(length));
        std::memcpy(m_pendingFrame.data(), buffer, static_cast<std::size_t>(length));
        m_pendingHeader = m_sampleHeader;
        m_pendingRawFormat = m_sampleRawFormat;
        m_pending = true;
        window = m_notifyWindow;
    }
    Announce(window);
    return 0;
}

bool CSampleGrabberCB::WantsFrame() {
    std::lock_guard lock(m_frameLock);
    // Makes the same test as KeepsNextFrame but leaves the settling tick in place.
    return !m_pending && (m_settleUntil == 0 || qm::TickCount() >= m_settleUntil);
}

void CSampleGrabberCB::OnCaptureFrame(const BITMAPINFOHEADER& header, const BYTE* bits,
                                      std::size_t length) {
    {
        std::lock_guard lock(m_frameLock);
        // BufferCB copies this header into the pending slot; a converted frame carries no raw
        // format.
        m_sampleHeader = header;
        m_sampleRawFormat.reset();
    }
    BufferCB(0, bits, static_cast<long>(length));
}

bool CSampleGrabberCB::OnCaptureRawFrame(const CCaptureFormat& format, CCaptureLoan& frame) {
    HWND window = nullptr;
    bool kept = false;
    {
        std::lock_guard lock(m_frameLock);
        if (!m_acceptRaw) {
            return false;
        }
        // A raw frame carries no bitmap header.
        m_sampleHeader = {};
        m_sampleRawFormat = format;
        if (frame.IsLent()) {
            // A lent frame that is not kept stays in the caller's loan, untouched.
            if (!KeepsNextFrame() || frame.GetLength() == 0) {
                return true;
            }
            m_pendingLoan = std::move(frame);
            m_pendingHeader = m_sampleHeader;
            m_pendingRawFormat = m_sampleRawFormat;
            m_pending = kept = true;
            window = m_notifyWindow;
        }
    }
    if (kept) {
        Announce(window);
    } else {
        // A frame in a buffer that is not lent is copied by BufferCB, which takes the raw format
        // set above.
        BufferCB(0, frame.GetBytes(), static_cast<long>(frame.GetLength()));
    }
    return true;
}

void CSampleGrabberCB::RecallLoans() {
    std::lock_guard lock(m_frameLock);
    if (m_pendingLoan.IsLent()) {
        // Copying under the lock lets a later TakeFrame swap out the copy instead of the loan.
        m_pendingFrame.assign(m_pendingLoan.GetBytes(),
                              m_pendingLoan.GetBytes() + m_pendingLoan.GetLength());
        m_pendingLoan.Return();
    }
}

void CSampleGrabberCB::OnCaptureError(const std::string& text) {
    HWND window = nullptr;
    {
        std::lock_guard lock(m_frameLock);
        m_streamError = text;
        window = m_notifyWindow;
    }
    qm::PostMessage(window, UM_FILEREADY, 1, 0);
}

void CSampleGrabberCB::OnUnconvertibleFrame() {
    HWND window = nullptr;
    {
        std::lock_guard lock(m_frameLock);
        // Only the first unconvertible frame since the last TakeUnconvertible posts a message.
        if (m_unconvertible) {
            return;
        }
        m_unconvertible = true;
        window = m_notifyWindow;
    }
    qm::PostMessage(window, UM_FILEREADY, 1, 0);
}
