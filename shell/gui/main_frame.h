#pragma once

#include "platform/gui/keyboard_locks.h"
#include "platform/gui/message_event.h"
#include "shell/gui/tray_icon_window.h"
#include "shell/tray_icon.h"

#include <functional>
#include <memory>
#include <string>
#include <wx/aui/aui.h>
#include <wx/docmdi.h>
#include <wx/timer.h>

class CPasswordDlg;
class CQuillmereDoc;
class wxGauge;

// The one top-level window of the program: the camera windows are its children. It owns the
// toolbars, the status bar with the upload progress, the tray icon and the program password,
// and the document check timer that runs every camera's schedule and switch check.
class CMainFrame : public wxDocMDIParentFrame {
public:
    // trayIcon null: the desktop's notification area.
    CMainFrame(wxDocManager* manager, std::unique_ptr<CTrayMenuHost> trayIcon = nullptr);
    ~CMainFrame() override;

    // The main frame while it exists.
    static CMainFrame* Get();
    HWND GetSafeHwnd() const { return m_messages.GetSafeHwnd(); }

    // The message pane.
    void SetStatusText(const std::string& text);
    // 0 no camera runs, 1 one runs, 2 motion, 3 the current state again.
    void SetTrayIconState(int state);
    // Tray settings and the program password, read again after the settings changed them.
    void LoadTaskbarSettings();
    BOOL AddTrayIcon();
    BOOL RemoveTrayIcon();
    const CTrayIcon& GetTrayIcon() const { return m_trayIcon; }

    // Shows the frame; after it was minimised or hidden, only with the program password.
    void OnRestore();
    // The tray icon's mouse messages; also sent by a later start of the program.
    LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnRestoreMessage(WPARAM wParam, LPARAM lParam);
    // A command posted by a worker (wParam the command id), routed as a menu command.
    LRESULT OnCommandMessage(WPARAM wParam, LPARAM lParam);
    // wParam the camera whose upload changed, or none.
    virtual LRESULT ShowUploadStatus(WPARAM wParam, LPARAM lParam);
    // wParam points to the text.
    virtual LRESULT OnSetStatusText(WPARAM wParam, LPARAM lParam);

    // The tray menu as it would show now: a Start or Stop item per camera above Restore and
    // Exit, the latest opened at the top; only the first nine cameras can be switched.
    std::unique_ptr<wxMenu> MakeTrayMenu() const;
    void OnStartStopDocument(int id);
    // The module settings window, its pages of doc shown first.
    void OpenSettingsWindow(CQuillmereDoc& doc);
    void OnStartAll();
    void OnStopAll();
    // Timer 10: the schedules and switches, and the tray icon's running state.
    void OnCheckTimer();
    int GetCheckPeriodMs() const { return m_checkPeriodMs; }

    // Hiding the frame locks it: only the program password shows it again.
    bool Show(bool show = true) override;
    bool IsLocked() const { return m_locked; }
    // Whether the frame is minimised or hidden.
    bool IsAway() const { return m_away; }
    // The main frame's handle while it is minimised or hidden, else null; any thread may ask
    // (a later start does, from the hand-over thread).
    static HWND GetAwayFrame();

    // Asks for the password, told whether the last entry was wrong: wxID_OK with the text,
    // else wxID_CANCEL. Tests put their own answers here; by default the password dialog asks.
    using PasswordPrompt = std::function<int(std::string& entered, bool afterWrongEntry)>;
    void SetPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }
    // The dialog of a prompt that is running, brought to the front by a second request.
    bool IsPasswordPromptRunning() const { return m_promptRunning; }

    // Told when the frame's close begins (true) and when a save prompt's Cancel ends it (false).
    using CloseWatcher = std::function<void(bool closing)>;
    void SetCloseWatcher(CloseWatcher watcher) { m_closeWatcher = std::move(watcher); }

    wxGauge* GetUploadGauge() const { return m_uploadGauge; }
    wxAuiToolBar* GetMainToolBar() const { return m_mainToolBar; }
    wxAuiToolBar* GetAddressToolBar() const { return m_addressToolBar; }
    wxAuiToolBar* GetTimeToolBar() const { return m_timeToolBar; }
    // Docks bar in the same row immediately right of leftOf.
    void DockControlBarLeftOf(wxAuiToolBar* bar, wxAuiToolBar* leftOf);
    // The active camera window's view popup and the toolbars of its view: 0 the picture list,
    // 1 the time chart, 2 the HTML view.
    void SetViewMenu(int view);
    // The Caps, Num and Scroll Lock panes as the keyboard's indicators stand (read again after
    // a key press, otherwise a few times a second at most).
    void UpdateKeyIndicators();

protected:
    bool TryBefore(wxEvent& event) override;
    // A menu item or tool that nothing answered is greyed: no command of it would do anything.
    bool TryAfter(wxEvent& event) override;
    static bool IsToolBarCommand(const wxAuiToolBar& bar, int id);
    // The class library's idle work of the frame, then the keyboard lock panes.
    void OnInternalIdle() override;

private:
    void CreateBars();
    void InstallFrameAccelerators();
    void ApplyStoredPosition();
    void SaveBarsAndPosition();
    // Shows text in the upload pane, which grows to show it whole.
    void SetUploadPaneText(const std::string& text);
    void PlaceUploadGauge();
    int AskPassword(std::string& entered, bool afterWrongEntry);
    // The cameras stopped by a close, started again when a save prompt cancels it.
    void OnCloseWindow(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnCommandStartStop(wxCommandEvent& event);
    void OnToggleToolBar(wxCommandEvent& event);
    void OnToggleStatusBar(wxCommandEvent& event);
    void DoGiveHelp(const wxString& text, bool show) override;
    void OnProgramSettings(wxCommandEvent& event);
    void OnCheckForUpdate(wxCommandEvent& event);
    void OnLastNotices(wxCommandEvent& event);
    void OnUpdateCheckForUpdate(wxUpdateUIEvent& event);
    void OnUpdateProgramSettings(wxUpdateUIEvent& event);
    void OnUpdateToggleToolBar(wxUpdateUIEvent& event);
    void OnUpdateToggleStatusBar(wxUpdateUIEvent& event);
    void OnUpdateAlwaysAvailable(wxUpdateUIEvent& event);
    void OnHelpFinder(wxCommandEvent& event);
    void OnAppAbout(wxCommandEvent& event);
    // Camera files dropped on the frame open as cameras.
    void OnDropFiles(wxDropFilesEvent& event);
    void OnUpdateRestore(wxUpdateUIEvent& event);
    void SetAway(bool away);

    qm::gui::WindowMessageTarget m_messages{*this};
    wxAuiManager m_aui;
    std::unique_ptr<CTrayMenuHost> m_trayHost;
    CTrayIcon m_trayIcon;
    wxAuiToolBar* m_mainToolBar = nullptr;
    wxAuiToolBar* m_addressToolBar = nullptr;
    wxAuiToolBar* m_timeToolBar = nullptr;
    wxGauge* m_uploadGauge = nullptr;
    // The frame's borders as the toolkit guessed them before the window manager told the real
    // ones: a stored size counts them, so that the next start makes the same window again.
    wxSize m_guessedBorders;
    wxTimer m_checkTimer;
    int m_checkPeriodMs = 0;
    // The lock panes are refreshed at every idle time, the X server asked only now and then.
    qm::gui::KeyboardLocksCache m_keyboardLocks;
    std::string m_programPassword; // its hash; empty when none is set
    bool m_locked = false;
    bool m_away = false;
    bool m_promptRunning = false;
    // From the close's start to its end or cancel, save prompts included.
    bool m_closing = false;
    CPasswordDlg* m_passwordDlg = nullptr;
    PasswordPrompt m_passwordPrompt;
    CloseWatcher m_closeWatcher;

    wxDECLARE_EVENT_TABLE();
};
