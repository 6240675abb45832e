#pragma once

#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/dispatch_queue.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <wx/frame.h>

namespace qm::test {

constexpr int kDriverSourceType = 1;

// A camera "Door.qlm" whose capture window lies in a frame of its own, with the Test Pattern
// device drawing one frame at each NextFrame; the test opens the window's source.
class CameraWindow : public ::testing::Test {
protected:
    void SetUp() override {
        CTestPatternDevice::ResetSettings();
        CTestPatternDevice::UseSteppedClock(true);
        m_doc.SetDefaults();
        m_cameraFile = (m_folder.Path() / "Door.qlm").string();
        m_doc.SetPathName(m_cameraFile);
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = (m_folder.Path() / "images").string() + "/";
            records.m_captureSettings.m_useSubFolder = FALSE;
        });
        std::filesystem::create_directories(m_doc.Records().Capture().m_imageDir);
        m_doc.ScanImageFolder("", nullptr);
        m_frame = new wxFrame(nullptr, wxID_ANY, "camera", wxPoint(40, 40), wxSize(320, 240));
        m_window = new CCaptureWnd(m_frame);
        m_window->SetConfig(m_doc);
        m_window->SetSize(m_frame->GetClientSize());
    }
    void TearDown() override {
        delete m_frame;
        CTestPatternDevice::UseSteppedClock(false);
    }

    // One frame request of the window and one frame of the device, handed over as the event
    // loop would.
    void NextFrame() {
        m_window->OnTimer(CCaptureWnd::kFrameTimerId);
        CTestPatternDevice::StepClock();
        m_queue.RunPending();
    }

    qm::DispatchQueue m_queue;
    qm::test::TempDir m_folder;
    std::string m_cameraFile;
    CQuillmereDoc m_doc;
    wxFrame* m_frame = nullptr;
    CCaptureWnd* m_window = nullptr;
};

} // namespace qm::test
