#pragma once

#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/dispatch_queue.h"
#include "platform/string_ids.h"
#include "settings/gui/prop_sens.h"
#include "settings/gui/prop_sheet.h"
#include "support/temp_dir.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <wx/frame.h>
#include <wx/odcombo.h>
#include <wx/xrc/xmlres.h>

namespace qm::test {

constexpr int kDriverSourceType = 1;

// What a command prints, without its last line break.
inline std::string RunText(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) {
            output += buffer;
        }
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    return output;
}

inline int CountFiles(const std::filesystem::path& folder) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

// Red, green and blue of the pixel at (x, y) counted from the top.
inline std::array<int, 3> PixelFromTop(const CImage& image, int x, int y) {
    BYTE r = 0;
    BYTE g = 0;
    BYTE b = 0;
    image.GetPixelRGB(x, image.GetHeight() - 1 - y, r, g, b);
    return {r, g, b};
}

template <typename Control> Control* Find(wxWindow* page, const char* name) {
    return dynamic_cast<Control*>(page->FindWindow(XRCID(name)));
}

// The dialog of that type that runs modally now, if any.
template <typename Window> Window* FindModal() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* found = dynamic_cast<Window*>(window); found && found->IsModal()) {
            return found;
        }
    }
    return nullptr;
}

// A control's event as the user's click or typing makes it.
inline void Send(wxWindow* control, wxEventType type, int value = 0) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
}

// A camera "Door.qlm" on the Test Pattern device, with its window in a frame.
class CameraSheet : public ::testing::Test {
protected:
    void SetUp() override {
        CTestPatternDevice::ResetSettings();
        CTestPatternDevice::UseSteppedClock(true);
        m_doc.SetDefaults();
        m_cameraFile = (m_folder.Path() / "Door.qlm").string();
        m_doc.SetPathName(m_cameraFile);
        m_doc.m_captureSettings.m_imageDir = (m_folder.Path() / "images").string() + "/";
        m_doc.m_captureSettings.m_useSubFolder = FALSE;
        std::filesystem::create_directories(m_doc.m_captureSettings.m_imageDir);
        m_doc.ScanImageFolder("", nullptr);
        m_frame = new wxFrame(nullptr, wxID_ANY, "camera", wxPoint(40, 40), wxSize(320, 240));
        m_window = new CCaptureWnd(m_frame);
        m_window->SetConfig(&m_doc.m_captureSettings);
        m_window->SetSize(m_frame->GetClientSize());
        ASSERT_TRUE(m_window->SetSource("Test Pattern", kDriverSourceType));
        NextFrame();
        m_doc.SetModifiedFlag(FALSE);
    }
    void TearDown() override {
        m_sheet.reset();
        delete m_frame;
        CTestPatternDevice::UseSteppedClock(false);
    }

    void NextFrame() {
        m_window->OnTimer(CCaptureWnd::kFrameTimerId);
        CTestPatternDevice::StepClock();
        m_queue.RunPending();
    }

    CPropSheet& OpenSheet(int firstPage = 0) {
        m_sheet = std::make_unique<CPropSheet>(&m_doc, IDS_SETTINGS, m_frame, firstPage);
        m_sheet->Show();
        return *m_sheet;
    }

    wxOwnerDrawnComboBox* SourceList(CPropSheet& sheet) {
        return Find<wxOwnerDrawnComboBox>(sheet.m_pPropSens, "IDC_SOURCE");
    }
    wxOwnerDrawnComboBox* SourceList() { return SourceList(*m_sheet); }

    int IndexOf(CPropSheet& sheet, const wxString& text) {
        wxOwnerDrawnComboBox* list = SourceList(sheet);
        for (unsigned i = 0; i < list->GetCount(); ++i) {
            if (list->GetString(i) == text) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    int IndexOf(const wxString& text) { return IndexOf(*m_sheet, text); }

    void ChooseSource(CPropSheet& sheet, int index) {
        wxOwnerDrawnComboBox* list = SourceList(sheet);
        list->SetSelection(index);
        Send(list, wxEVT_COMBOBOX, index);
    }
    void ChooseSource(int index) { ChooseSource(*m_sheet, index); }

    qm::DispatchQueue m_queue;
    qm::test::TempDir m_folder;
    std::string m_cameraFile;
    CQuillmereDoc m_doc;
    wxFrame* m_frame = nullptr;
    CCaptureWnd* m_window = nullptr;
    std::unique_ptr<CPropSheet> m_sheet;
};

} // namespace qm::test
