#pragma once

#include "platform/gui/message_event.h"
#include "shell/gui/pane_float.h"

#include <functional>
#include <wx/panel.h>
#include <wx/timer.h>

class CCaptureWnd;
class CPaneButtons;
class wxAuiManager;

// The content of a camera window's video pane: the camera's capture window at the image's
// aspect ratio above a row of buttons (Save Image, Start, Stop). Every way of starting
// supervision (its button, the camera window, the tray menu, the web server's switch) comes here
// as the Start command, so each honours the camera's start delay; the image worker's posted Stop
// command arrives through the pane's message handle.
class CVideoPaneDlg : public wxPanel {
public:
    using CaptureWndFactory = std::function<CCaptureWnd*(wxWindow* parent)>;
    static constexpr int kStartTimerId = 5;
    static constexpr int kStartTickMs = 500;
    static constexpr int kButtonRowHeight = 25;
    static constexpr double kDefaultAspect = 1.5;

    // makeCaptureWnd: the capture window to host; a plain CCaptureWnd when empty.
    CVideoPaneDlg(wxWindow* parent, const CaptureWndFactory& makeCaptureWnd = {});
    ~CVideoPaneDlg() override;

    CCaptureWnd* GetCaptureWnd() const { return m_captureWnd; }
    HWND GetSafeHwnd() const { return m_messages.GetSafeHwnd(); }
    CPaneButtons* GetButtons() const { return m_buttons; }
    int GetStartCountdown() const { return m_startCountdown; }
    bool IsStartTimerRunning() const { return m_startTimer.IsRunning(); }
    // The docking manager of the camera window, for the context menu's floating commands.
    void SetDockManager(wxAuiManager* manager) { m_dock = manager; }

    void OnStartSupervision(wxCommandEvent& event);
    void OnStopSupervision(wxCommandEvent& event);
    void OnSaveImage(wxCommandEvent& event);
    // One 500 ms tick of a delayed start.
    void OnTimer();
    // Lays the capture window and the buttons out for a client size.
    void LayOut(const wxSize& client);
    // Whether a button is drawn latched: Start while running and blinking during a count-down,
    // Stop while stopped.
    bool IsButtonLit(int id) const;
    // Takes the capture window and its messages down; before the camera goes.
    void ReleaseCamera();

private:
    bool IsMonitoring() const;
    void StartNow();
    void RepaintStartStop();
    void OnSize(wxSizeEvent& event);
    bool TryBefore(wxEvent& event) override;
    void OnRightDown(wxMouseEvent& event);
    void OnDetachWindow(wxCommandEvent& event);
    void OnAlwaysOnTop(wxCommandEvent& event);
    void OnSizeFull(wxCommandEvent& event);
    void OnSizeHalf(wxCommandEvent& event);
    void OnFullScreen(wxCommandEvent& event);
    void OnOverlay(wxCommandEvent& event);
    void FloatAtImageSize(int divisor);
    LRESULT OnCommandMessage(WPARAM wParam, LPARAM lParam);

    qm::gui::WindowMessageTarget m_messages{*this};
    int m_startCountdown = 0;
    CCaptureWnd* m_captureWnd = nullptr;
    CPaneButtons* m_buttons = nullptr;
    wxTimer m_startTimer{this, kStartTimerId};
    wxAuiManager* m_dock = nullptr;
    qm::gui::PaneFloatPlace m_floatPlace;

    wxDECLARE_EVENT_TABLE();
};
