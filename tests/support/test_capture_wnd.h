#pragma once

#include "engine/gui/capture_wnd.h"
#include "imaging/image.h"
#include "imaging/image_source_client.h"

namespace qm::test {

constexpr int kTestSourceType = 7;

// A camera device that opens at once and hands over a frame only when the test says so, as a
// capture thread would. It counts how often the window opened and closed it.
class TestSource : public CImageSource {
public:
    using CImageSource::CImageSource;
    int GetType() override { return kTestSourceType; }
    int GetMaxInterval() override { return 500; }
    BOOL Open() override {
        ++m_opens;
        return TRUE;
    }
    void Close() override { ++m_closes; }
    BOOL Resume() override { return TRUE; }
    CImage* RequestFrame(CImageSourceClient*) override { return nullptr; }
    // A device that opens but whose stream ends at once, as a failing USB camera's does.
    BOOL HasStreamEnded() override { return m_streamEnded ? TRUE : FALSE; }

    void Deliver(const CImage& frame) {
        ServeClient(*m_pFirstClient, *frame.GetDIB(), frame.GetBits(), frame.GetImageSize(), 0);
    }

    int m_opens = 0;
    int m_closes = 0;
    bool m_streamEnded = false;
};

// A capture window whose source type kTestSourceType is the test's device.
class TestCaptureWnd : public CCaptureWnd {
public:
    using CCaptureWnd::CCaptureWnd;
    TestSource& Source() { return *static_cast<TestSource*>(GetSource()); }

protected:
    CImageSource* MakeSource(int type) override {
        return type == kTestSourceType ? new TestSource(this) : CCaptureWnd::MakeSource(type);
    }
};

} // namespace qm::test
