#pragma once

#include "imaging/image.h"
#include "platform/gui/message_event.h"
#include "viewer/frame_fetcher.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>
#include <wx/docview.h>
#include <wx/timer.h>
#include <wx/window.h>

class COrlendisDoc;
class COrlendisView;

// The view's window: the picture fills it; it carries the fetch thread's messages.
class COrlendisCanvas : public wxWindow {
public:
    COrlendisCanvas(COrlendisView& view, wxWindow* parent);
    HWND GetSafeHwnd() const { return m_messageTarget.GetSafeHwnd(); }
    void ReleaseHandle() { m_messageTarget.Release(); }

private:
    LRESULT OnFetchDone(WPARAM wParam, LPARAM lParam);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonDblClk(wxMouseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);

    COrlendisView& m_view;
    qm::gui::WindowMessageTarget m_messageTarget{*this};
    wxDECLARE_EVENT_TABLE();
};

// Shows the live picture of the document's camera, fetched again and again at its rate, and
// counts good frames and failures in the status bar.
class COrlendisView : public wxView {
public:
    COrlendisView();
    ~COrlendisView() override;

    bool OnCreate(wxDocument* doc, long flags) override;
    bool OnClose(bool deleteWindow) override;
    void OnDraw(wxDC* dc) override;
    // The text broken at blanks into lines no wider than width where the words allow.
    static std::vector<wxString> WrapLines(wxDC& dc, const wxString& text, int width);
    void OnUpdate(wxView* sender, wxObject* hint) override;
    wxPrintout* OnCreatePrintout() override;
    void OnChangeFilename() override;

    virtual LRESULT OnDownloadDone(WPARAM wParam, LPARAM lParam);
    virtual void OnZoom(wxCommandEvent& event);
    virtual void OnUpdateZoom(wxUpdateUIEvent& event);

    void OnInitialUpdate();
    // 1 start the thread, 2 stop it, 3 fetch now; never waits for the network.
    void SetFetchState(int state);
    void GetZoomAndClientSize(float& zoomOut, int& width, int& height) const;
    bool FitFrameToImage(float zoomIn, int width, int height);
    void OnViewSized();

    COrlendisDoc* GetDocument() const;
    COrlendisCanvas* GetCanvas() const { return m_canvas; }
    bool HasPicture() const { return image && image->IsValid(); }
    const CImage* GetImage() const { return image.get(); }
    const std::string& GetStatusText() const { return statusText; }
    int GetFrameCount() const { return frameCount; }
    int GetFailureCount() const { return failureCount; }
    float GetZoom() const { return zoom; }

    // Connection bar notifications.
    void OnConnectionChanged();
    void OnRateReleased();
    void OnCameraSpin(int delta);
    void OnAlwaysOnTop(wxCommandEvent& event);
    void OnUpdateAlwaysOnTop(wxUpdateUIEvent& event);
    void OnViewTitleBar(wxCommandEvent& event);
    void OnUpdateViewTitleBar(wxUpdateUIEvent& event);

    // How each view's fetch thread reaches the server; the program sets it once at start-up.
    static void SetTransferFactory(qm::FrameTransferFactory factory);

    static constexpr int kRate100PauseMs = 50;
    static constexpr int kSlowestIntervalMs = 10000;
    static constexpr int kRetryAfterFailureMs = 1000;
    // How long the view waits after the last fetch before it asks for the next picture.
    int GetNextFetchDelayMs() const { return m_nextFetchDelayMs; }

private:
    void OnTimer(wxTimerEvent& event);
    void ResetCounters();
    void ShowCounters();
    bool LoadFetchedPicture();
    void FetchAfterCompletion(bool good);
    void FetchNow();

    std::string statusText;
    int requestedState = qm::FrameFetcher::kStopped;
    std::time_t counterStart = 0;
    int frameCount = 0;
    int failureCount = 0;
    int fitState = 0;
    float zoom = 1.0f;
    bool updatingBar = false;
    std::unique_ptr<CImage> image;

    COrlendisCanvas* m_canvas = nullptr;
    std::unique_ptr<qm::FrameFetcher> fetchThread;
    wxTimer m_fetchTimer;
    wxTimer m_pauseTimer;
    wxSize m_fittedClientSize;
    float m_pendingZoom = 0;
    int m_nextFetchDelayMs = 0;

    wxDECLARE_DYNAMIC_CLASS(COrlendisView);
    wxDECLARE_EVENT_TABLE();
};
