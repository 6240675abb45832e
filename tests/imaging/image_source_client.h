#pragma once

#include "imaging/image_source.h"
#include "platform/dispatch.h"

#include <functional>

namespace qm::test {

// A capture window as a source sees it, without a display: it counts what reaches it and hands
// UM_FILEREADY to a hook, as the capture window hands it to its source.
class SourceClient : public CImageSourceClient, public MessageTarget {
public:
    explicit SourceClient(int frameInterval = 200) : m_frameInterval(frameInterval) {}

    HWND GetSafeHwnd() const override { return m_handle.Get(); }
    const CImageSourceSettings* GetSourceSettings() const override { return &m_settings; }
    int GetFrameInterval() const override { return m_frameInterval; }
    void Invalidate(BOOL) override { ++m_invalidated; }
    void ChangeSourceSettings(const std::function<void(CImageSourceSettings&)>& change) override {
        change(m_settings);
    }

    LRESULT OnMessage(UINT message, WPARAM, LPARAM) override {
        if (message == UM_NEWFRAME) {
            ++m_newFrames;
            if (m_onNewFrame) {
                m_onNewFrame();
            }
        } else if (message == UM_FILEREADY && m_onFileReady) {
            m_onFileReady();
        }
        return 0;
    }

    CImageSourceSettings m_settings;
    int m_frameInterval;
    int m_newFrames = 0;
    int m_invalidated = 0;
    std::function<void()> m_onNewFrame;
    std::function<void()> m_onFileReady;
    WindowHandle m_handle{*this};
};

} // namespace qm::test
