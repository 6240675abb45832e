#pragma once

#include "engine/app_services.h"
#include "engine/kestra_library.h"
#include "netservices/dial_up_manager.h"
#include "netservices/http_document_camera.h"
#include "platform/dispatch_wait.h"
#include "shell/close_signals.h"
#include "shell/command_line.h"
#include "shell/single_instance.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/timer.h>

class CAboutDlg;
class CHttpServer;
class CMainFrame;
class CMultiViewDlg;
class CMessageBoxService;
class CNoticeService;
class wxDocManager;
namespace qm::gui {
class LoginQuestionService;
class WxDispatch;
} // namespace qm::gui

// The application: starts the program (the settings key, the optional libraries, the
// hand-over to a running instance, install switches, the camera template, the main frame, the
// cameras of the last run, the web server) and ends it in the reverse order.
class CQuillmereApp : public wxApp, public CAppServices {
public:
    CQuillmereApp();
    ~CQuillmereApp() override;

    bool OnInit() override;
    int OnExit() override;
    // TRUE when the program is to run.
    BOOL InitInstance();
    // What the process returns after the class library's entry returned entryStatus: a start
    // that handed its camera file or its restore to the running program did its work, although
    // it never ran.
    static int ProcessStatus(int entryStatus);
    int ExitInstance();

    // The dial-up line every camera shares.
    BOOL Dial(const std::string& entry, const std::string& userName, const std::string& password,
              const std::string& domain, std::string& resultText);
    BOOL DialIn(const CQuillmereDoc& document);
    BOOL HangUp();
    CDialUpManager& GetDialUpManager() { return m_dialUp; }
    CKestraLibrary& GetSoundLibrary() { return m_soundLibrary; }

    // Makes the web server from the stored settings, replacing a running one; also after the
    // program settings changed. TRUE when it listens.
    BOOL StartHttpServer();
    void StopHttpServer();
    CHttpServer* GetHttpServer() const { return m_httpServer.get(); }
    BOOL IsShuttingDown() const { return m_shuttingDown; }
    CMultiViewDlg* GetMultiViewWindow() const { return m_multiView; }
    const CCommandLine& GetCommandLine() const { return m_commandLine; }

    // Downloads for the program (the update check): netservices/url_download.h.
    static int DownloadUrlToFile(const std::string& address, const std::string& localFile,
                                 HWND statusWindow = nullptr);
    static void ShowDownloadStatus(HWND statusWindow, const std::string& text);
    // Applies the "[RegUpdate]" section of an update information file to the program key.
    static void RegUpdate(const std::string& infoFile);
    // 0, or kUpdateFound while a newer version is to be installed.
    std::atomic<int>& GetUpdateState() { return m_updateState; }
    // SIGINT or SIGTERM, on the watching thread: the main window closes, as by the Exit
    // command, but waits for mail and uploads only a few seconds, as nobody may be there to
    // press Cancel; during the start-up, the start-up is cut short first.
    void OnCloseSignal();

    // The program key path under HKEY_CURRENT_USER.
    static const char* const kProgramKey;

private:
    // The cameras' idle work, once per idle event of the application. Not named after the class
    // library's ProcessIdle, which would silently replace the idle work of every window (the
    // menus of the camera windows, the enabled states, the status panes).
    bool RunIdleWork();
    void InstallProgramServices();
    void RemoveProgramServices();
    bool HandOverToRunningInstance();
    void LoadRecentFiles();
    void SaveRecentFiles();
    void ShowMainWindow();
    void RestoreMainWindowLater();
    bool TakeRestoreRequest();
    CSingleInstance::OpenAnswer TakeOpenRequest(const std::string& file);
    void OpenHandedFile(const std::string& file);
    void TellWhenSettingsCannotBeSaved();
    void TellOfRecoveryCopies();
    // The start-up is over: a restore request and camera files that came meanwhile are carried
    // out now, unless a close was asked; then once it is cancelled.
    void FinishStartup();
    void CarryOutStartupRequests();
    // Any thread. A close is asked from a signal, during the start-up, or as the main window's
    // close begins, until that close is cancelled.
    void NoteCloseAsked();
    void OnCloseCancelled();
    bool IsCloseAsked();
    bool OpenCamera(const std::string& path);
    bool NewCamera();
    // Watches the cameras whose file was missing at the start until each is back and open.
    void WatchAwaitedCameras();
    void OnAwaitedCamerasTimer(wxTimerEvent& event);
    void ShowSplash();
    void CloseSplash();
    void StartAutoUpdate();
    void StopAutoUpdate();

    std::unique_ptr<qm::gui::WxDispatch> m_dispatch;
    std::unique_ptr<qm::gui::LoginQuestionService> m_loginQuestions;
    std::unique_ptr<CMessageBoxService> m_messageBoxes;
    std::unique_ptr<CNoticeService> m_notices;
    bool m_dialUpAvailable = false;
    std::unique_ptr<CHttpServer> m_httpServer;
    CDocumentCameraDirectory m_cameraDirectory;
    BOOL m_shuttingDown = FALSE;
    CCommandLine m_commandLine;
    CDialUpManager m_dialUp;
    CKestraLibrary m_soundLibrary;
    std::unique_ptr<CSingleInstance> m_instance;
    std::mutex m_startupMutex;
    bool m_starting = true;
    bool m_restoreAfterStartup = false;
    std::vector<std::string> m_filesAfterStartup; // handed over during the start-up or a close
    bool m_closeAsked = false;                    // under m_startupMutex
    std::condition_variable m_closeAskedChanged;
    CCloseSignalWatcher m_closeSignals;
    wxDocManager* m_docManager = nullptr;
    CMainFrame* m_mainFrame = nullptr;
    CMultiViewDlg* m_multiView = nullptr;
    CAboutDlg* m_splash = nullptr;
    std::uint64_t m_splashShownAt = 0;
    std::atomic<int> m_updateState{0};
    std::atomic<bool> m_updateCancel{false};
    qm::WorkerThread m_updateThread;
    wxTimer m_awaitedCamerasTimer;
};

wxDECLARE_APP(CQuillmereApp);
