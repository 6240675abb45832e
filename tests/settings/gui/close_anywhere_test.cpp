#include "engine/command_ids.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/gui/avi_options_dlg.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "settings/gui/advanced_save_image_dlg.h"
#include "settings/gui/image_mask_dlg.h"
#include "settings/gui/prog_prop_sheed.h"
#include "settings/gui/program_settings_windows.h"
#include "settings/gui/prop_save_image.h"
#include "settings/gui/prop_sens.h"
#include "settings/gui/prop_sheet.h"
#include "shell/gui/about_dlg.h"
#include "shell/gui/auto_update_dlg.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/create_avi_command.h"
#include "shell/gui/create_avi_dlg.h"
#include "shell/gui/password_dlg.h"
#include "shell/gui/print_config_dlg.h"
#include "shell/gui/quillmere_document.h"
#include "support/controls.h"
#include "support/find_window.h"
#include "support/gui_events.h"
#include "support/program_in_process.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <wx/cmndata.h>
#include <wx/docview.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qm::test::IdleHandlers;
using qm::test::RunEventsUntil;

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";
constexpr char kPassword[] = "Gate 7";
constexpr auto kCloseLimit = 10s;
constexpr int kSaveImagePage = 2;

enum class CloseBy { Signal, TrayExit, MainWindowClose };

const char* NameOf(CloseBy by) {
    switch (by) {
    case CloseBy::Signal:
        return "Signal";
    case CloseBy::TrayExit:
        return "TrayExit";
    default:
        return "MainWindowClose";
    }
}

// Each way as it reaches the program: the signal from the watching thread, the tray menu's Exit
// as a command to the main window, the main window's own close.
void AskToClose(CloseBy by) {
    switch (by) {
    case CloseBy::Signal:
        std::thread([app = static_cast<CQuillmereApp*>(wxTheApp)] { app->OnCloseSignal(); }).join();
        break;
    case CloseBy::TrayExit: {
        wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
        exit.SetEventObject(CMainFrame::Get());
        CMainFrame::Get()->ProcessWindowEvent(exit);
        break;
    }
    case CloseBy::MainWindowClose:
        CMainFrame::Get()->Close();
        break;
    }
}

// The windows in which a close is asked, and how a user reaches each.
enum class Window {
    CameraSheet,
    AdvancedSaveImage,
    ImageMask,
    ProgramSettings,
    ModuleSettings,
    Update,
    About,
    CreateAvi,
    PrintLayout,
    StartupPassword,
    AlarmPassword,
};

struct WindowCase {
    const char* name;
    Window window;
};

void PrintTo(const WindowCase& window, std::ostream* out) {
    *out << window.name;
}

void PrintTo(CloseBy by, std::ostream* out) {
    *out << NameOf(by);
}

const WindowCase kWindows[] = {
    {"CameraSheet", Window::CameraSheet},
    {"AdvancedSaveImage", Window::AdvancedSaveImage},
    {"ImageMask", Window::ImageMask},
    {"ProgramSettings", Window::ProgramSettings},
    {"ModuleSettings", Window::ModuleSettings},
    {"Update", Window::Update},
    {"About", Window::About},
    {"CreateAvi", Window::CreateAvi},
    {"PrintLayout", Window::PrintLayout},
    {"StartupPassword", Window::StartupPassword},
    {"AlarmPassword", Window::AlarmPassword},
};

void Click(wxWindow* page, const char* button) {
    qm::test::Send(page->FindWindow(XRCID(button)), wxEVT_BUTTON);
}

// Lets every dialog show, except message boxes, which are answered Yes, and a password prompt
// that the test unlocks with. In the dialog of the case, once its own loop runs, the close is
// asked; a camera sheet of a nested case opens its page's dialog first.
class CloseInside : public wxModalDialogHook {
public:
    CloseInside(Window window, CloseBy by) : m_window(window), m_by(by) {}

    bool unlockNextPrompt = false;
    // Where Create AVI is told to write.
    std::string aviFile;
    // The dialog of the case ran, and the close was asked inside it.
    bool askedInside = false;
    std::vector<std::string> messages;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            messages.push_back(box->GetMessage().utf8_string());
            return wxID_YES;
        }
        // A first AVI asks how to compress; the defaults do.
        if (dynamic_cast<CAviOptionsDlg*>(dialog)) {
            return wxID_OK;
        }
        if (dynamic_cast<CPasswordDlg*>(dialog) && unlockNextPrompt) {
            unlockNextPrompt = false;
            qm::test::FindTextField(dialog)->SetValue(kPassword);
            return wxID_OK;
        }
        if (auto* sheet = dynamic_cast<CPropSheet*>(dialog)) {
            if (m_window == Window::AdvancedSaveImage) {
                wxTheApp->CallAfter([sheet] {
                    sheet->SetActivePage(kSaveImagePage);
                    Click(sheet->m_pPropSaveImage, "IDC_ADVANCED");
                });
                return wxID_NONE;
            }
            if (m_window == Window::ImageMask) {
                wxTheApp->CallAfter([sheet] { Click(sheet->m_pPropSens, "IDC_MASK"); });
                return wxID_NONE;
            }
        }
        if (IsTheCasesDialog(dialog)) {
            wxTheApp->CallAfter([this] {
                askedInside = true;
                AskToClose(m_by);
            });
        }
        return wxID_NONE;
    }

private:
    bool IsTheCasesDialog(wxDialog* dialog) const {
        switch (m_window) {
        case Window::CameraSheet:
            return dynamic_cast<CPropSheet*>(dialog);
        case Window::AdvancedSaveImage:
            return dynamic_cast<CAdvancedSaveImageDlg*>(dialog);
        case Window::ImageMask:
            return dynamic_cast<CImageMaskDlg*>(dialog);
        case Window::ProgramSettings:
            return dynamic_cast<CProgPropSheed*>(dialog);
        case Window::Update:
            return dynamic_cast<CAutoUpdateDlg*>(dialog);
        case Window::About:
            return dynamic_cast<CAboutDlg*>(dialog);
        case Window::CreateAvi:
            return dynamic_cast<CCreateAviDlg*>(dialog);
        case Window::PrintLayout:
            return dynamic_cast<CPrintConfigDlg*>(dialog);
        case Window::StartupPassword:
        case Window::AlarmPassword:
            return dynamic_cast<CPasswordDlg*>(dialog);
        default:
            return false;
        }
    }

    Window m_window;
    CloseBy m_by;
};

class CloseAnywhere : public testing::TestWithParam<std::tuple<WindowCase, CloseBy>> {
protected:
    void SetUp() override {
        CRegistry::DeleteKeyTree(HKEY_CURRENT_USER, kProgramKey);
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
        // Nothing of the update check leaves the machine.
        m_key.WriteString("IniLocation", "http://127.0.0.1:9/none.ini");
        InstallSettingsWindows(ProgramSettingsWindows());
        m_camera = (m_dir / "Door.qlm").string();
        std::ofstream(m_camera) << "[Capture Settings]\nDevice Name = Test Pattern\n"
                                << "SourceType = 1\n[Save Image]\nDirectory = "
                                << (m_dir / "Images").string() << "/\n";
        m_key.WriteString("Open1", m_camera);
    }

    void TearDown() override {
        if (m_program.IsStarted() && CMainFrame::Get()) {
            CMainFrame::Get()->Close(true);
            m_program.Exit();
        }
        m_program.End();
        InstallSettingsWindows({});
        SetCreateAviTarget({});
    }

    static CChildFrame* CameraWindow() {
        CQuillmereDoc* camera = CQuillmereDoc::GetOpenDocuments().front();
        auto* view =
            dynamic_cast<CQuillmereView*>(CQuillmereDocument::FromCamera(camera)->GetFirstView());
        return view->GetChildFrame();
    }

    static void Command(wxWindow* window, UINT id) {
        wxCommandEvent command(wxEVT_MENU, static_cast<int>(id));
        command.SetEventObject(window);
        window->ProcessWindowEvent(command);
    }

    // A snapshot of the live picture, as F4 takes it; its file without the extension, which
    // the picture's format gives it once it is saved.
    static std::string TakePicture() {
        CQuillmereDoc* camera = CQuillmereDoc::GetOpenDocuments().front();
        CCaptureWnd* capture = CameraWindow()->GetCaptureWnd();
        EXPECT_TRUE(RunEventsUntil([capture] { return capture->GetCurrentImage() != nullptr; }, 30s,
                                   IdleHandlers::Run))
            << "the test pattern draws";
        const size_t before = camera->GetImages().size();
        Command(CameraWindow(), ID_SAVE_IMAGE);
        if (camera->GetImages().size() != before + 1) {
            ADD_FAILURE() << "no picture was taken";
            return {};
        }
        return fs::path(camera->GetImages().back()->GetFullPath()).replace_extension().string();
    }

    static bool IsOnDisk(const std::string& picture) {
        for (const auto& file : fs::directory_iterator(fs::path(picture).parent_path())) {
            if (file.path().stem() == fs::path(picture).filename() && file.file_size() > 0) {
                return true;
            }
        }
        return false;
    }

    // Opens the case's window through the program's commands; a modal one returns once the
    // close has ended it.
    void Open(Window window) {
        switch (window) {
        case Window::CameraSheet:
        case Window::AdvancedSaveImage:
        case Window::ImageMask:
            Command(CameraWindow(), ID_CAMERA_SETTINGS);
            break;
        case Window::ProgramSettings:
            Command(CMainFrame::Get(), ID_PROGRAM_SETTINGS);
            break;
        case Window::ModuleSettings:
            Command(CameraWindow(), ID_MODULE_SETTINGS);
            AskToClose(std::get<1>(GetParam()));
            m_hook->askedInside = true;
            break;
        case Window::Update:
            Command(CMainFrame::Get(), ID_CHECK_FOR_UPDATE);
            break;
        case Window::About:
            Command(CMainFrame::Get(), wxID_ABOUT);
            break;
        case Window::CreateAvi:
            SetCreateAviTarget(m_hook->aviFile);
            Command(CameraWindow(), ID_EDIT_SELECT_ALL);
            Command(CameraWindow(), ID_CREATE_AVI);
            break;
        case Window::PrintLayout:
            // The sheet the test's display has no printer to give.
            AppPrintData().SetPaperId(wxPAPER_A4);
            Command(CameraWindow(), ID_FILE_PRINT_SETUP);
            break;
        case Window::AlarmPassword:
            RaiseAlarm();
            break;
        case Window::StartupPassword:
            break;
        }
    }

    // A motion check that confirms an alarm of a camera that brings the program to the front,
    // while the main window waits behind the program password.
    static void RaiseAlarm() {
        CMainFrame::Get()->Show(false);
        CQuillmereDoc* camera = CQuillmereDoc::GetOpenDocuments().front();
        camera->Records().Edit([&](CCameraRecordSet& records) {
            records.m_eventSettings.m_bringToForeground = TRUE;
            records.m_captureSettings.m_alarmLimit = 0;
        });
        camera->m_actionHandler.OnMotionFrame(camera->Records().Capture().m_motionThreshold + 1);
    }

    qm::test::TempDir m_dir;
    CRegistry m_key{HKEY_CURRENT_USER};
    std::string m_camera;
    std::unique_ptr<CloseInside> m_hook;
    qm::test::ProgramInProcess m_program;
};

// {every window that runs a loop of its own or holds the cameras} x {the close signal, the
// tray's Exit, the main window's close}: the program ends at once, nothing is freed under a
// window still at work (the sanitizers judge), and the camera and its pictures stay.
TEST_P(CloseAnywhere, EndsAtOnceAndKeepsTheCameraAndItsPictures) {
    const Window window = std::get<0>(GetParam()).window;
    m_hook = std::make_unique<CloseInside>(window, std::get<1>(GetParam()));
    m_hook->aviFile = (m_dir / "Door.avi").string();
    m_hook->Register();
    if (window == Window::StartupPassword || window == Window::AlarmPassword) {
        m_key.WriteString("Password", std::string("plain:") + kPassword);
        m_hook->unlockNextPrompt = window == Window::AlarmPassword;
    }

    ASSERT_TRUE(m_program.Start({}));
    std::string picture;
    if (window != Window::StartupPassword) {
        picture = TakePicture();
        if (window == Window::CreateAvi) {
            // Create AVI leaves out a picture whose file the worker has not written yet.
            ASSERT_TRUE(RunEventsUntil([&picture] { return IsOnDisk(picture); }, kCloseLimit,
                                       IdleHandlers::Run));
        }
        Open(window);
    }
    EXPECT_TRUE(RunEventsUntil([] { return !CMainFrame::Get(); }, kCloseLimit, IdleHandlers::Run))
        << "the program ends";
    EXPECT_TRUE(m_hook->askedInside) << "the close was asked while the window was open";
    if (!CMainFrame::Get()) {
        m_program.Exit();
    }
    m_hook->Unregister();

    EXPECT_EQ(m_key.ReadString("Open1"), m_camera) << "the camera opens again next time";
    EXPECT_GT(fs::file_size(m_camera), 0u);
    if (!picture.empty()) {
        EXPECT_TRUE(IsOnDisk(picture)) << picture;
    }
    EXPECT_TRUE(CQuillmereDoc::GetOpenDocuments().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, CloseAnywhere,
                         testing::Combine(testing::ValuesIn(kWindows),
                                          testing::Values(CloseBy::Signal, CloseBy::TrayExit,
                                                          CloseBy::MainWindowClose)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    NameOf(std::get<1>(info.param));
                         });

} // namespace
