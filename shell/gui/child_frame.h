#pragma once

#include "platform/gui/message_event.h"
#include "shell/gui/video_pane_dlg.h"

#include <wx/aui/framemanager.h>
#include <wx/docmdi.h>

class CCaptureWnd;
class CPlaybackDlg;
class CQMListView;
class CQuillmereDocument;
class CTabStripWnd;
class wxMenu;

// The window of one camera inside the main frame: the video pane and the playback pane dock
// around the tab strip of the camera's views. It routes the camera commands of the menu to the
// panes, runs the settings round trip, and takes the camera's work down in order on closing.
class CChildFrame : public wxDocMDIChildFrame {
public:
    static constexpr int kTabStripId = 4677;

    CChildFrame(CQuillmereDocument& document, wxView* view);
    ~CChildFrame() override;

    // Tests host a capture window of their own (one with a test source).
    static void SetCaptureWndFactory(CVideoPaneDlg::CaptureWndFactory factory);

    CCaptureWnd* GetCaptureWnd() const;
    CVideoPaneDlg* GetVideoPane() const { return m_videoPane; }
    CPlaybackDlg* GetPlaybackPane() const { return m_playbackPane; }
    CTabStripWnd* GetTabStrip() const { return m_tabStrip; }
    CQMListView* GetListView() const { return m_listView; }
    wxAuiManager& GetDockManager() { return m_dock; }
    // Stops the camera and its work and takes the capture window down, before the camera goes.
    void ReleaseCamera();

    // The camera settings sheet on a page (its index), with the camera's work stopped around it.
    void OpenSettings(int firstPage);

    // Commands posted by the document (the settings of a new camera).
    LRESULT OnCommandMessage(WPARAM wParam, LPARAM lParam);

protected:
    bool TryBefore(wxEvent& event) override;

private:
    void CreatePanes();
    void CreateTabs();
    // Tells the list view that its tab was left or entered.
    void ActivateListView(int index, int previous);
    bool OfferToActiveView(wxEvent& event);
    void OnFirstSize(wxSizeEvent& event);
    void RestoreLayout();
    void SaveLayout();
    void ForwardToVideoPane(wxCommandEvent& event);
    void ForwardToPlaybackPane(wxCommandEvent& event);
    void OnOpenConfigWindow(wxCommandEvent& event);
    // The main frame shows this camera's upload state and the menu of its active view.
    void OnActivated();
    void OnUpdatePlaybackStep(wxUpdateUIEvent& event);
    void OnUpdateChangeView(wxUpdateUIEvent& event);
    void OnUpdatePlaybackStop(wxUpdateUIEvent& event);
    void OnUpdatePlaybackPlay(wxUpdateUIEvent& event);
    void OnSettings(wxCommandEvent& event);
    void RestoreDocumentSource(CCaptureWnd& capture);
    void OnTogglePane(wxCommandEvent& event);
    void OnSaveImage(wxCommandEvent& event);
    void OnChangeView(wxCommandEvent& event);
    void OnUpdateStart(wxUpdateUIEvent& event);
    void OnUpdateStop(wxUpdateUIEvent& event);
    void OnUpdateSaveImage(wxUpdateUIEvent& event);
    void OnUpdateSettingsWindow(wxUpdateUIEvent& event);
    void OnUpdatePaneToggle(wxUpdateUIEvent& event);

    qm::gui::WindowMessageTarget m_messages{*this};
    CQuillmereDocument& m_document;
    wxAuiManager m_dock;
    CPlaybackDlg* m_playbackPane = nullptr;
    CVideoPaneDlg* m_videoPane = nullptr;
    CTabStripWnd* m_tabStrip = nullptr;
    CQMListView* m_listView = nullptr;
    wxMenu* m_fileMenu = nullptr;
    std::string m_defaultLayout;
    bool m_laidOut = false;
    bool m_released = false;

    wxDECLARE_EVENT_TABLE();
};
