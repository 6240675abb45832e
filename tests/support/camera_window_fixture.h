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

// A capture window of class Window in parent, on doc's capture settings, as a camera's window
// is made.
template <class Window = CCaptureWnd>
Window* NewCaptureWindow(wxWindow* parent, CQuillmereDoc& doc) {
    auto* window = new Window(parent);
    window->SetConfig(doc);
    return window;
}

// Where the frame of a test's camera window lies and how it is drawn.
struct CameraFramePlace {
    wxPoint position{40, 40};
    wxSize size{320, 240};
    long style = wxDEFAULT_FRAME_STYLE;
};

// For tests that install no message back end: what the windows post goes nowhere.
struct NoDispatch {};

// A camera with defaults whose pictures go into a folder of its own, and its capture window of
// class Window filling a frame of its own (not shown); window messages go through Dispatch.
template <class Window = CCaptureWnd, class Dispatch = qm::DispatchQueue>
class CameraWindowOf : public ::testing::Test {
protected:
    explicit CameraWindowOf(CameraFramePlace place = {}) : m_place(place) {}

    void SetUp() override {
        m_doc.SetDefaults();
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = ImageFolder().string() + "/";
        });
        std::filesystem::create_directories(ImageFolder());
        PrepareCamera();
        m_frame =
            new wxFrame(nullptr, wxID_ANY, "camera", m_place.position, m_place.size, m_place.style);
        m_window = AddWindow(m_doc);
        m_window->SetSize(m_frame->GetClientSize());
    }
    void TearDown() override { delete m_frame; }

    // What the test's camera needs before its window opens.
    virtual void PrepareCamera() {}

    // A window of another camera (or a second one of the same) in the same frame.
    Window* AddWindow(CQuillmereDoc& doc) { return NewCaptureWindow<Window>(m_frame, doc); }

    std::filesystem::path ImageFolder() const { return m_folder.Path() / "images"; }

    Dispatch m_queue;
    qm::test::TempDir m_folder;
    CQuillmereDoc m_doc;
    wxFrame* m_frame = nullptr;
    Window* m_window = nullptr;

private:
    CameraFramePlace m_place;
};

// A camera "Door.qlm" whose capture window shows the Test Pattern device drawing one frame at
// each NextFrame; the test opens the window's source.
class CameraWindow : public CameraWindowOf<> {
protected:
    void SetUp() override {
        CTestPatternDevice::ResetSettings();
        CTestPatternDevice::UseSteppedClock(true);
        CameraWindowOf::SetUp();
    }
    void PrepareCamera() override {
        m_cameraFile = (m_folder.Path() / "Door.qlm").string();
        m_doc.SetPathName(m_cameraFile);
        m_doc.Records().Edit(
            [](CCameraRecordSet& records) { records.m_captureSettings.m_useSubFolder = FALSE; });
        m_doc.ScanImageFolder("", nullptr);
    }
    void TearDown() override {
        CameraWindowOf::TearDown();
        CTestPatternDevice::UseSteppedClock(false);
    }

    // One frame request of the window and one frame of the device, handed over as the event
    // loop would.
    void NextFrame() {
        m_window->OnTimer(CCaptureWnd::kFrameTimerId);
        CTestPatternDevice::StepClock();
        m_queue.RunPending();
    }

    std::string m_cameraFile;
};

} // namespace qm::test
