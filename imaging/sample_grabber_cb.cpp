#include "imaging/sample_grabber_cb.h"

#include "imaging/image_source.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

#include <cstring>

void CSampleGrabberCB::SetNotifyWindow(HWND window) {
    std::lock_guard lock(m_frameLock);
    if (window != m_notifyWindow) {
        m_pending = false;
    }
    m_notifyWindow = window;
}

void CSampleGrabberCB::SettleUntil(std::uint64_t tick) {
    std::lock_guard lock(m_frameLock);
    m_pending = false;
    m_settleUntil = tick;
}

void CSampleGrabberCB::Discard() {
    std::lock_guard lock(m_frameLock);
    m_pending = false;
}

void CSampleGrabberCB::AcceptRawFrames(bool accept) {
    std::lock_guard lock(m_frameLock);
    m_acceptRaw = accept;
}

bool CSampleGrabberCB::TakeFrame(std::vector<BYTE>& frame, BITMAPINFOHEADER& header,
                                 std::optional<CCaptureFormat>* rawFormat) {
    std::lock_guard lock(m_frameLock);
    if (!m_pending) {
        return false;
    }
    frame.swap(m_pendingFrame);
    header = m_pendingHeader;
    if (rawFormat) {
        *rawFormat = m_pendingRawFormat;
    }
    m_pending = false;
    return true;
}

bool CSampleGrabberCB::TakeDelivery(std::vector<BYTE>& frame, BITMAPINFOHEADER& header,
                                    std::string& errorText,
                                    std::optional<CCaptureFormat>* rawFormat) {
    if (std::optional<std::string> error = TakeStreamError()) {
        errorText = *error;
    }
    if (TakeUnconvertible()) {
        errorText = qm::LoadString(IDS_DRIVER_CANNOT_SAVE_IMAGES);
    }
    return TakeFrame(frame, header, rawFormat);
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

long CSampleGrabberCB::BufferCB(double, const BYTE* buffer, long length) {
    HWND window = nullptr;
    {
        std::lock_guard lock(m_frameLock);
        if (m_settleUntil != 0) {
            if (qm::TickCount() < m_settleUntil) {
                return 0;
            }
            m_settleUntil = 0;
        }
        if (m_pending || length <= 0) {
            return 0;
        }
        m_pendingFrame.resize(static_cast<std::size_t>(length));
        std::memcpy(m_pendingFrame.data(), buffer, static_cast<std::size_t>(length));
        m_pendingHeader = m_sampleHeader;
        m_pendingRawFormat = m_sampleRawFormat;
        m_pending = true;
        window = m_notifyWindow;
    }
    qm::PostMessage(window, UM_FILEREADY, 1, 0);
    return 0;
}

bool CSampleGrabberCB::WantsFrame() {
    std::lock_guard lock(m_frameLock);
    return !m_pending && (m_settleUntil == 0 || qm::TickCount() >= m_settleUntil);
}

void CSampleGrabberCB::OnCaptureFrame(const BITMAPINFOHEADER& header, const BYTE* bits,
                                      std::size_t length) {
    {
        std::lock_guard lock(m_frameLock);
        m_sampleHeader = header;
        m_sampleRawFormat.reset();
    }
    BufferCB(0, bits, static_cast<long>(length));
}

bool CSampleGrabberCB::OnCaptureRawFrame(const CCaptureFormat& format, const BYTE* raw,
                                         std::size_t length) {
    {
        std::lock_guard lock(m_frameLock);
        if (!m_acceptRaw) {
            return false;
        }
        m_sampleHeader = {};
        m_sampleRawFormat = format;
    }
    BufferCB(0, raw, static_cast<long>(length));
    return true;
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
        if (m_unconvertible) {
            return;
        }
        m_unconvertible = true;
        window = m_notifyWindow;
    }
    qm::PostMessage(window, UM_FILEREADY, 1, 0);
}
