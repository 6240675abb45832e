/*
 * A fake capture window for engine tests: it paints a uniform grey frame, builds image entries
 * from that frame on request, and registers itself with the document while it lives. Start and
 * Stop pass the running state on to the document's action handler, and the public fields record
 * the source set, the number of opens and the parent commands for later checks. The frame counter
 * goes up with each painted frame, while a dropped frame makes entries fail and the frame number
 * read 0.
 */
#pragma once

#include "engine/capture_control.h"
#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {

// Stands in for a camera's capture window: its current frame is a picture the test paints,
// and it names itself to the document while it lives.
class FakeCapture : public CCaptureControl {
public:
    explicit FakeCapture(CQuillmereDoc& doc) : m_doc(doc) {
        // Paints a frame in the constructor, so the first frame number a test sees is 1.
        SetFrame(64, 48, 0x40);
        doc.SetCaptureControl(this);
    }
    ~FakeCapture() { m_doc.SetCaptureControl(nullptr); }

    void SetFrame(int width, int height, BYTE grey) {
        m_frame = std::make_unique<CImage>();
        m_frame->Create(width, height, 24, -1);
        // Every byte of the 24-bit buffer gets the same value, so each pixel is the same grey in
        // all three channels.
        std::fill(m_frame->GetBits(), m_frame->GetBits() + m_frame->GetImageSize(), grey);
        ++m_frameNumber;
    }
    // After this, NewImageEntry returns null and GetFrameNumber returns 0 until SetFrame paints
    // again.
    void DropFrame() { m_frame.reset(); }

    BOOL SetSource(const std::string& deviceName, int sourceType) override {
        m_deviceName = deviceName;
        m_sourceType = sourceType;
        ++m_sourceOpens;
        return TRUE;
    }
    BOOL Start() override {
        // Post-alarm pictures are cleared before the handler is told it runs; with m_canStart
        // false, Start fails and leaves the handler not running.
        m_doc.m_actionHandler.ClearPostAlarmPictures();
        m_doc.m_actionHandler.SetRunning(m_canStart);
        return m_canStart;
    }
    void Stop(BOOL) override { m_doc.m_actionHandler.SetRunning(FALSE); }
    CImageEntry* NewImageEntry(int eventType, int counter) override {
        if (!m_frame) {
            return nullptr;
        }
        auto entry = std::make_unique<CImageEntry>();
        // The entry takes the current fake-clock time; when InitNew fails, the unique_ptr deletes
        // it, and on success the caller owns the raw pointer.
        if (!entry->InitNew(&m_doc, m_frame.get(), qm::CurrentTime(), eventType, counter)) {
            return nullptr;
        }
        return entry.release();
    }
    std::uint64_t GetFrameNumber() const override { return m_frame ? m_frameNumber : 0; }
    void SendParentCommand(UINT id) override { m_parentCommands.push_back(id); }
    int GetFrameInterval() override { return kFrameInterval; }
    HWND GetSafeHwnd() const override { return nullptr; }
    void InvalidateParent(BOOL) override {}

    static constexpr int kFrameInterval = 100;

    BOOL m_canStart = TRUE;
    std::string m_deviceName;
    int m_sourceType = -1;
    int m_sourceOpens = 0;
    std::vector<UINT> m_parentCommands;

private:
    CQuillmereDoc& m_doc;
    std::unique_ptr<CImage> m_frame;
    std::uint64_t m_frameNumber = 0;
};

} // namespace qm::test
