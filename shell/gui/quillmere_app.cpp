#include "shell/gui/quillmere_app.h"

#include "engine/error_log.h"
#include "engine/gui/capture_wnd.h"
#include "netservices/ftp_uploader.h"
#include "netservices/gui/http_server.h"
#include "netservices/http_server_settings.h"
#include "netservices/update_check.h"
#include "netservices/url_download.h"
#include "platform/dispatch.h"
#include "platform/gui/active_window.h"
#include "platform/gui/login_dialog.h"
#include "platform/gui/string_text.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/nmcli_ras.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "platform/toolkit_gl_probe.h"
#include "platform/user_services.h"
#include "platform/wave_player.h"
#include "shell/gui/about_dlg.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/close_rule.h"
#include "shell/gui/command_state_windows.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/message_box_service.h"
#include "shell/gui/multi_view_dlg.h"
#include "shell/gui/notice_service.h"
#include "shell/gui/program_resources.h"
#include "shell/gui/program_wiring.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/recent_file_history.h"
#include "shell/gui/replace_question.h"
#include "shell/gui/shell_ids.h"
#include "shell/language_catalog.h"
#include "shell/recovery_copies.h"
#include "shell/setup.h"
#include "shell/startup_cameras.h"
#include "shell/startup_steps.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <utility>
#include <wx/docview.h>
#include <wx/msgdlg.h>
#include <wx/socket.h>
#include <wx/taskbar.h>
#include <wx/weakref.h>

const char* const CQuillmereApp::kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

namespace {

constexpr int kHandOverTimeoutMs = 5000;
constexpr auto kAskAgainWhileClosing = std::chrono::milliseconds(250);
constexpr char kRecentSection[] = "Recent File List";
// The splash window stays at least this long, shown or not.
constexpr std::uint64_t kSplashMs = 4000;
constexpr char kOwnProgramFile[] = "/proc/self/exe";
// How often a missing camera file is looked for: a mount or a copy back is seen within this.
constexpr int kAwaitedCameraCheckMs = 2000;
// Set when this start's work went to the program already running.
bool g_handedOver = false;

DWORD ReadProgramDword(const char* name) {
    DWORD value = 0;
    CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadDword(name, value);
    return value;
}

int ShowMessageBox(const std::string& text, UINT style) {
    long wxStyle = wxOK;
    if ((style & 0x0F) == qm::MB_OKCANCEL) {
        wxStyle = wxOK | wxCANCEL;
    } else if ((style & 0x0F) == qm::MB_YESNOCANCEL) {
        wxStyle = wxYES_NO | wxCANCEL;
    } else if ((style & 0x0F) == qm::MB_YESNO) {
        wxStyle = wxYES_NO;
    }
    switch (style & 0xF0) {
    case qm::MB_ICONSTOP:
        wxStyle |= wxICON_ERROR;
        break;
    case qm::MB_ICONQUESTION:
        wxStyle |= wxICON_QUESTION;
        break;
    case qm::MB_ICONEXCLAMATION:
        wxStyle |= wxICON_WARNING;
        break;
    case qm::MB_ICONINFORMATION:
        wxStyle |= wxICON_INFORMATION;
        break;
    default:
        break;
    }
    switch (wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(CAppServices::GetAppTitle()),
                         wxStyle, CMainFrame::Get())) {
    case wxCANCEL:
        return qm::IDCANCEL;
    case wxYES:
        return qm::IDYES;
    case wxNO:
        return qm::IDNO;
    default:
        return qm::IDOK;
    }
}

SetupLocation ProgramLocation() {
    SetupLocation location;
    location.programFolder = qm::ProgramFolder();
    std::error_code error;
    location.programFile = std::filesystem::read_symlink("/proc/self/exe", error).string();
    return location;
}

} // namespace

CQuillmereApp::CQuillmereApp() : m_awaitedCamerasTimer(this) {
    Bind(wxEVT_TIMER, &CQuillmereApp::OnAwaitedCamerasTimer, this, m_awaitedCamerasTimer.GetId());
}

CQuillmereApp::~CQuillmereApp() = default;

bool CQuillmereApp::OnInit() {
    qm::EndToolkitGlProbeSkip();
    // The class library's own switches would take the program's "/a" and file names.
    return InitInstance() != FALSE;
}

int CQuillmereApp::OnExit() {
    return ExitInstance();
}

int CQuillmereApp::ProcessStatus(int entryStatus) {
    return g_handedOver ? EXIT_SUCCESS : entryStatus;
}

BOOL CQuillmereApp::InitInstance() {
    qm::gui::AskOnlyCommandStateWindows();
    AskBeforeReplacingWithMessageBoxes();
    m_dispatch = std::make_unique<qm::gui::WxDispatch>();
    m_loginQuestions = std::make_unique<qm::gui::LoginQuestionService>();
    m_messageBoxes = std::make_unique<CMessageBoxService>(ShowMessageBox);
    m_notices = std::make_unique<CNoticeService>(WriteErrorLog,
                                                 []() -> wxWindow* { return CMainFrame::Get(); });
    AddProgramResources();
    // Until everything is wired, start-up's own messages need the message boxes.
    qm::InstallUserServices({m_messageBoxes->BoxFunction(), {}, m_notices->NoticeFunction()});
    if (!wxSocketBase::Initialize()) {
        qm::MessageBox(qm::LoadString(IDS_SOCKETS_FAILED), qm::MB_ICONSTOP);
        return FALSE;
    }
    qm::SetProfileKey(kProgramKey);

    m_dialUpAvailable = !ReadProgramDword("DisableRasDll") && qm::RasAvailable();
    LoadLanguageCatalog(
        GetAppDir(), CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadString("Localization"));

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(argv[i].utf8_string());
    }
    std::error_code error;
    m_commandLine = ParseCommandLine(arguments, std::filesystem::current_path(error).string());

    if (HandOverToRunningInstance()) {
        g_handedOver = true;
        return FALSE;
    }
    if (m_commandLine.deinstall) {
        qm::RunStartupStep("uninstall", [] {
            UninstallProgram(ProgramLocation(), GetAppTitle());
            return true;
        });
        return FALSE;
    }
    if (m_commandLine.install) {
        qm::RunStartupStep("install", [] {
            InstallProgram(ProgramLocation(), GetAppTitle(),
                           [] { RegUpdate(GetAppDir() + kUpdateInfoFileName); });
            return true;
        });
    }
    qm::RunStartupStep("sound library", [this] { return m_soundLibrary.Load() != FALSE; });
    // Relative names in camera files, such as "Camera.wav" and "logo.bmp", mean the program's.
    std::filesystem::current_path(GetAppDir(), error);
    qm::RunStartupStep("splash", [this] {
        ShowSplash();
        return true;
    });

    m_docManager = new CQuillmereDocManager;
    m_docManager->SetMaxDocsOpen(1000);
    new wxDocTemplate(m_docManager, qm::gui::LoadText(40200), "*.qlm", "", "qlm",
                      "Quillmere camera", "Camera view", CLASSINFO(CQuillmereDocument),
                      CLASSINFO(CQuillmereView));
    LoadRecentFiles();

    m_mainFrame = new CMainFrame(m_docManager);
    SetTopWindow(m_mainFrame);
    m_mainFrame->SetCloseWatcher([this](bool closing) {
        if (closing) {
            NoteCloseAsked();
        } else {
            OnCloseCancelled();
        }
    });
    // A close asked from here on cuts the start-up short and comes once it is over, in the
    // event loop, where the main window's close ends the program.
    CCloseHold starting([this] { NoteCloseAsked(); });
    // The desktop opens camera files with the program that last started.
    qm::RunStartupStep("document type", [] {
        RegisterCameraFileType();
        return true;
    });
    m_multiView = new CMultiViewDlg;
    qm::RunStartupStep("services", [this] {
        InstallProgramServices();
        return true;
    });
    m_closeSignals.Start([this] { OnCloseSignal(); });

    const bool opened = OpenStartupCameras(
        m_commandLine,
        {[this](const std::string& path) {
             return qm::RunStartupStep("open " + path, [&] { return OpenCamera(path); });
         },
         [this] { return qm::RunStartupStep("new camera", [this] { return NewCamera(); }); }});
    CloseSplash();
    if (!opened) {
        return FALSE;
    }
    qm::RunStartupStep("main window", [this] {
        ShowMainWindow();
        return true;
    });
    TellWhenSettingsCannotBeSaved();
    TellOfRecoveryCopies();
    FinishStartup();
    StartAutoUpdate();
    if (ReadProgramDword("HTTPServer")) {
        qm::RunStartupStep("web server", [this] { return StartHttpServer() != FALSE; });
    }
    m_multiView->Reload();
    m_multiView->KeepClearOf(m_mainFrame->GetScreenRect());
    WatchAwaitedCameras();
    // Every camera runs and the web server answers: now the start-up may tell what it met.
    m_notices->Release();
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        if (RunIdleWork()) {
            event.RequestMore();
        }
    });
    return TRUE;
}

bool CQuillmereApp::RunIdleWork() {
    static LONG idleCount = 0;
    return CAppServices::OnIdle(idleCount++) != FALSE;
}

// Everything the lower layers ask of the program, installed before any camera opens.
void CQuillmereApp::InstallProgramServices() {
    qm::ProgramServices services;
    services.user.messageBox = m_messageBoxes->BoxFunction();
    services.user.notice = m_notices->NoticeFunction();
    services.user.askLogin = m_loginQuestions->AskFunction();
    services.statusWindow = m_mainFrame->GetSafeHwnd();
    services.dialUpAvailable = m_dialUpAvailable;
    services.dialUpManager = &m_dialUp;
    services.multiviewWindow = m_multiView->GetSafeHwnd();
    services.alarm.soundLibrary = &m_soundLibrary;
    services.alarm.playSound = [](const std::string& file) { qm::PlayWaveFile(file); };
    services.alarm.minimizeForegroundWindow = [] { qm::gui::MinimizeActiveWindow(); };
    // Restoring may ask for the program password in a loop of its own: never inside the motion
    // check that raised the alarm, whose camera a close in that loop would take away.
    services.alarm.bringToForeground = [](CCameraContext& camera) {
        CMainFrame* main = CMainFrame::Get();
        if (!main) {
            return;
        }
        wxWeakRef<wxWindow> window;
        if (CQuillmereDocument* document = CQuillmereDocument::FromCamera(&camera)) {
            if (wxView* view = document->GetFirstView()) {
                window = view->GetFrame();
            }
        }
        main->CallAfter([main, window] {
            if (auto* frame = dynamic_cast<CChildFrame*>(window.get())) {
                frame->Activate();
            }
            main->OnRestore();
        });
    };
    services.alarm.setTrayIconState = [](int state) {
        if (CMainFrame* frame = CMainFrame::Get()) {
            frame->SetTrayIconState(state);
        }
    };
    qm::WireProgram(services);
}

void CQuillmereApp::RemoveProgramServices() {
    qm::UnwireProgram();
}

// With no tray icon to come back by, a later start shows the running instance instead.
bool CQuillmereApp::HandOverToRunningInstance() {
    // A camera file goes to the program that runs on the same settings, which opens it as
    // another camera: two programs would contend for the cameras, the web port and the list of
    // cameras to reopen. While that program closes, this start waits until it has ended (and
    // this one becomes the program) or its close was cancelled (and it takes the file).
    for (;;) {
        m_instance = std::make_unique<CSingleInstance>();
        if (m_instance->BecomeFirst(
                [this] { return TakeRestoreRequest(); },
                [this](const std::string& file) { return TakeOpenRequest(file); })) {
            return false;
        }
        m_instance.reset();
        if (m_commandLine.fileName.empty()) {
            break;
        }
        const CSingleInstance::OpenAnswer answer = CSingleInstance::AskFirstToOpen(
            CSingleInstance::DefaultFolder(), m_commandLine.fileName, kHandOverTimeoutMs);
        if (answer == CSingleInstance::OpenAnswer::Taken) {
            return true;
        }
        if (answer != CSingleInstance::OpenAnswer::Closing) {
            break;
        }
        std::this_thread::sleep_for(kAskAgainWhileClosing);
    }
    const bool noTray = ReadProgramDword("DisableTaskbarIcon") || !wxTaskBarIcon::IsAvailable();
    return noTray &&
           CSingleInstance::AskFirstToRestore(CSingleInstance::DefaultFolder(), kHandOverTimeoutMs);
}

void CQuillmereApp::LoadRecentFiles() {
    wxFileHistory* history = m_docManager->GetFileHistory();
    for (int n = kRecentFiles; n >= 1; --n) {
        const std::string file =
            qm::GetProfileString(kRecentSection, qm::FormatString("File%d", n));
        if (!file.empty()) {
            history->AddFileToHistory(wxString::FromUTF8(file));
        }
    }
}

void CQuillmereApp::SaveRecentFiles() {
    wxFileHistory* history = m_docManager->GetFileHistory();
    for (int n = 1; n <= kRecentFiles; ++n) {
        const std::string entry = qm::FormatString("File%d", n);
        if (n <= static_cast<int>(history->GetCount())) {
            qm::WriteProfileString(
                kRecentSection, entry,
                history->GetHistoryFile(static_cast<size_t>(n - 1)).utf8_string());
        } else {
            qm::DeleteProfileEntry(kRecentSection, entry);
        }
    }
}

bool CQuillmereApp::OpenCamera(const std::string& path) {
    wxDocument* document = m_docManager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT);
    if (!document) {
        return false;
    }
    auto* camera = &static_cast<CQuillmereDocument*>(document)->GetCamera();
    qm::PostMessage(m_mainFrame->GetSafeHwnd(), UM_UPLOADSTATUS, reinterpret_cast<WPARAM>(camera),
                    0);
    return true;
}

bool CQuillmereApp::NewCamera() {
    return m_docManager->CreateDocument(wxEmptyString, wxDOC_NEW) != nullptr;
}

void CQuillmereApp::WatchAwaitedCameras() {
    if (!CamerasAwaited().empty()) {
        m_awaitedCamerasTimer.Start(kAwaitedCameraCheckMs);
    }
}

void CQuillmereApp::OnAwaitedCamerasTimer(wxTimerEvent&) {
    // Also while a dialog waits for the user (the notice that told of the missing file among
    // them): the camera is watched from the moment it is back. Not while the program closes,
    // which has recorded the cameras to open next time and stopped them: a cancelled close lets
    // the next check open it.
    const CMainFrame* frame = CMainFrame::Get();
    if (!frame || frame->IsBeingDeleted() || IsCloseAsked()) {
        return;
    }
    OpenCamerasThatAreBack([this](const std::string& path) { return OpenCamera(path); });
    if (CamerasAwaited().empty()) {
        m_awaitedCamerasTimer.Stop();
    }
}

// A read-only or full settings folder would lose every change of this run, the list of open
// cameras at the close among them: the user hears of it at once.
void CQuillmereApp::TellWhenSettingsCannotBeSaved() {
    const LONG error = qm::RegistryStore::CheckWritable(HKEY_CURRENT_USER);
    if (error != ERROR_SUCCESS) {
        qm::ShowNotice("settings not saved", {},
                       qm::FormatString(IDS_SETTINGS_NOT_SAVED,
                                        qm::RegistryStore::DescribeError(error).c_str()));
    }
}

// Changes that a close nobody answered kept in a copy: the user learns where they are.
void CQuillmereApp::TellOfRecoveryCopies() {
    for (const RecoveryCopy& kept : TakeRecoveryCopies()) {
        qm::ShowNotice(
            "changes recovered", kept.camera,
            qm::FormatString(IDS_CHANGES_RECOVERED, kept.camera.c_str(), kept.copy.c_str()));
    }
}

void CQuillmereApp::FinishStartup() {
    {
        std::lock_guard lock(m_startupMutex);
        m_starting = false;
    }
    CarryOutStartupRequests();
}

void CQuillmereApp::CarryOutStartupRequests() {
    bool restore = false;
    std::vector<std::string> files;
    {
        std::lock_guard lock(m_startupMutex);
        if (m_starting || m_closeAsked) {
            return;
        }
        restore = std::exchange(m_restoreAfterStartup, false);
        files = std::exchange(m_filesAfterStartup, {});
    }
    if (restore) {
        RestoreMainWindowLater();
    }
    for (std::string& file : files) {
        CallAfter([this, file = std::move(file)] { OpenHandedFile(file); });
    }
}

// On the hand-over thread. A request during the start-up (the splash time) is kept until the main
// window has been shown or hidden as the start-up wants, then carried out.
bool CQuillmereApp::TakeRestoreRequest() {
    {
        std::lock_guard lock(m_startupMutex);
        if (m_starting) {
            m_restoreAfterStartup = true;
            return true;
        }
    }
    const HWND frame = CMainFrame::GetAwayFrame();
    return frame && qm::PostMessage(frame, UM_TRAYNOTIFY, kTrayIconId, kTrayDoubleClick);
}

// On the hand-over thread, as the restore request. A close under way may end the program, so the
// file is not kept for after it: the later start asks again.
CSingleInstance::OpenAnswer CQuillmereApp::TakeOpenRequest(const std::string& file) {
    {
        std::lock_guard lock(m_startupMutex);
        if (m_closeAsked) {
            return CSingleInstance::OpenAnswer::Closing;
        }
        if (m_starting) {
            m_filesAfterStartup.push_back(file);
            return CSingleInstance::OpenAnswer::Taken;
        }
    }
    CallAfter([this, file] { OpenHandedFile(file); });
    return CSingleInstance::OpenAnswer::Taken;
}

// A camera file that a later start handed over: opened as another camera, or the open one shown.
// A frame that is away comes back as it would for the start itself.
void CQuillmereApp::OpenHandedFile(const std::string& file) {
    {
        // Taken just before a close began: it opens should the close be cancelled.
        std::lock_guard lock(m_startupMutex);
        if (m_closeAsked) {
            m_filesAfterStartup.push_back(file);
            return;
        }
    }
    CMainFrame* frame = CMainFrame::Get();
    if (!frame || frame->IsBeingDeleted()) {
        return;
    }
    OpenCamera(file);
    if (CMainFrame::GetAwayFrame()) {
        frame->OnTrayNotify(kTrayIconId, kTrayDoubleClick);
    }
}

// The restore asks for the program password in a loop of its own, which may wait for hours: it
// comes once the start-up is over, with the cameras, the web server and the multiview running.
void CQuillmereApp::RestoreMainWindowLater() {
    CallAfter([this] {
        if (CMainFrame* frame = CMainFrame::Get(); frame && !IsCloseAsked()) {
            frame->OnTrayNotify(kTrayIconId, kTrayDoubleClick);
        }
    });
}

// A frame to be shown minimised starts hidden and locked: minimised frames leave the task bar.
void CQuillmereApp::ShowMainWindow() {
    const bool hasPassword =
        !CRegistry(qm::GetProfileKey(), HKEY_CURRENT_USER).ReadString("Password").empty();
    const bool quietStart = m_commandLine.autoStart && !m_commandLine.silent;
    if (hasPassword || quietStart) {
        m_mainFrame->Show(false);
    } else {
        m_mainFrame->Show(true);
    }
    if (!quietStart && !IsCloseAsked()) {
        if (hasPassword) {
            RestoreMainWindowLater();
        } else {
            m_mainFrame->OnTrayNotify(kTrayIconId, kTrayDoubleClick);
        }
    }
    m_mainFrame->Update();
}

// Shown modeless, or hidden when "Splash" is set; either way the start-up takes its time.
void CQuillmereApp::ShowSplash() {
    m_splash = new CAboutDlg(nullptr);
    m_splash->FindWindow(wxID_OK)->Hide();
    m_splash->InitDialog();
    m_splash->CentreOnScreen();
    if (!ReadProgramDword("Splash")) {
        m_splash->Show();
        m_splash->Raise();
        m_splash->Update();
    }
    m_splashShownAt = qm::TickCount();
    wxYield();
}

// The rest of the splash time is waited without handling events: a restore request from a later
// start must wait until the start-up has decided whether the main window shows. A close signal
// ends the wait.
void CQuillmereApp::CloseSplash() {
    if (!m_splash) {
        return;
    }
    // The step is taken even when the start-up outlasted the splash time, so that the order of
    // the steps does not depend on how long the cameras took to open.
    m_splash->Update();
    qm::RunStartupStep("splash time", [this] {
        const std::uint64_t waited = qm::TickCount() - m_splashShownAt;
        if (waited < kSplashMs) {
            std::unique_lock lock(m_startupMutex);
            m_closeAskedChanged.wait_for(lock, std::chrono::milliseconds(kSplashMs - waited),
                                         [this] { return m_closeAsked; });
        }
        return true;
    });
    m_splash->Destroy();
    m_splash = nullptr;
}

void CQuillmereApp::OnCloseSignal() {
    NoteCloseAsked();
    CallAfter([] {
        NoteUnwatchedClose();
        if (CMainFrame* frame = CMainFrame::Get()) {
            frame->Close();
        }
    });
}

void CQuillmereApp::NoteCloseAsked() {
    {
        std::lock_guard lock(m_startupMutex);
        m_closeAsked = true;
    }
    m_closeAskedChanged.notify_all();
}

// A close that did not happen leaves the program as it was before it: a later start's camera
// file is taken again, and what came during the start-up for after it is carried out now.
void CQuillmereApp::OnCloseCancelled() {
    {
        std::lock_guard lock(m_startupMutex);
        m_closeAsked = false;
    }
    CarryOutStartupRequests();
}

bool CQuillmereApp::IsCloseAsked() {
    std::lock_guard lock(m_startupMutex);
    return m_closeAsked;
}

int CQuillmereApp::DownloadUrlToFile(const std::string& address, const std::string& localFile,
                                     HWND statusWindow) {
    return ::DownloadUrlToFile(address, localFile, statusWindow);
}

void CQuillmereApp::ShowDownloadStatus(HWND statusWindow, const std::string& text) {
    ::ShowDownloadStatus(statusWindow, text);
}

void CQuillmereApp::RegUpdate(const std::string& infoFile) {
    ::RegUpdate(infoFile);
}

// The start-up check asks on the GUI thread through the message boxes and reaches the main
// frame only by posting it the update command.
void CQuillmereApp::StartAutoUpdate() {
    if (!ReadProgramDword("StartAutoUpdate")) {
        return;
    }
    UpdateCheckPlace place;
    place.folder = GetAppDir();
    place.ownVersion = GetFileVersionText(kOwnProgramFile);
    const HWND frame = m_mainFrame->GetSafeHwnd();
    m_updateThread.Start([this, place, frame] {
        AutoUpdateThread(place, m_updateState, m_updateCancel,
                         {[](const std::string& question) {
                              return qm::MessageBox(question,
                                                    qm::MB_OKCANCEL | qm::MB_ICONQUESTION);
                          },
                          [frame] { qm::PostMessage(frame, WM_COMMAND, ID_CHECK_FOR_UPDATE); }});
    });
}

// A question still waiting is answered 0 once the message boxes are gone, which is Cancel.
void CQuillmereApp::StopAutoUpdate() {
    m_updateCancel = true;
    m_messageBoxes.reset();
    m_updateThread.Join();
}

BOOL CQuillmereApp::StartHttpServer() {
    return RemakeHttpServer(m_httpServer, &m_cameraDirectory) ? TRUE : FALSE;
}

void CQuillmereApp::StopHttpServer() {
    m_httpServer.reset();
}

BOOL CQuillmereApp::Dial(const std::string& entry, const std::string& userName,
                         const std::string& password, const std::string& domain,
                         std::string& resultText) {
    return m_dialUp.Dial(entry, userName, password, domain, resultText);
}

BOOL CQuillmereApp::DialIn(const CQuillmereDoc& document) {
    return m_dialUp.DialIn(document);
}

BOOL CQuillmereApp::HangUp() {
    return m_dialUp.HangUp();
}

int CQuillmereApp::ExitInstance() {
    m_shuttingDown = TRUE;
    m_awaitedCamerasTimer.Stop();
    if (m_multiView) {
        CCaptureWnd::SetMultiviewWindow(nullptr);
        m_multiView->Destroy();
        m_multiView = nullptr;
    }
    StopAutoUpdate();
    StopHttpServer();
    for (int locks = m_dialUp.GetLockCount(); locks > 0; --locks) {
        qm::RunStartupStep("hang up", [this] { return HangUp() != FALSE; });
    }
    if (m_docManager) {
        SaveRecentFiles();
        m_docManager->Clear(true);
        delete m_docManager;
        m_docManager = nullptr;
    }
    qm::RunStartupStep("unload sound library", [this] {
        m_soundLibrary.Unload();
        return true;
    });
    m_instance.reset();
    qm::RunStartupStep("remove services", [this] {
        RemoveProgramServices();
        return true;
    });
    m_loginQuestions.reset();
    m_notices.reset();
    m_dispatch.reset();
    return wxApp::OnExit();
}
