#pragma once

#include "platform/gui/keyboard_locks.h"
#include "platform/win_types.h"

#include <memory>
#include <string>
#include <wx/docview.h>

class COrlendisDoc;
class COrlendisView;
class CConnectionBar;
class wxMenu;
class wxMenuBar;

// The viewer's window: toolbar and connection bar above the picture, the frame counter below.
// It can lose its caption and menu so that only the picture remains, and stay above other
// windows; these choices and the window's place are kept for the next start.
class CMainFrame : public wxDocParentFrame {
public:
    // startedByNew: a window started by New stands 20 pixels right of and below the stored one.
    CMainFrame(wxDocManager* manager, bool startedByNew);
    ~CMainFrame() override;

    void SetViewWindow(wxWindow* view);
    COrlendisView* GetOrlendisView() const;

    void UpdateBarFromDocument(const COrlendisDoc& doc);
    void UpdateDocumentFromBar(COrlendisDoc& doc) const;
    void SetCameraNumber(int cameraNumber);

    // The window's restored rectangle, as ".olv" files and the settings keep it.
    RECT GetNormalRect() const;
    // Ignored when the rectangle lies on no screen.
    void SetNormalRect(const RECT& rect);

    bool IsTopmost() const { return topmost; }
    void SetTopmost(bool onTop);
    bool HasTitle() const { return m_hasTitle; }
    void ShowTitle(bool show);
    void BeginMoveDrag(const wxPoint& screenPoint);
    // The picture's right-button menu: the View menu with the sizes as a submenu.
    std::unique_ptr<wxMenu> MakeContextMenu() const;
    // The Caps, Num and Scroll Lock panes as the keyboard's indicators stand.
    void UpdateKeyIndicators();

    void OnFileNew(wxCommandEvent& event);
    void OnViewToolbar(wxCommandEvent& event);
    void OnViewMenu(wxCommandEvent& event);
    void OnViewStatusBar(wxCommandEvent& event);

    static constexpr int kNewWindowOffset = 20;
    // The program New starts; the running program's own file unless a test names another.
    static void SetNewWindowProgram(std::string program);

protected:
    // New starts another viewer; the class library's document manager, which sees commands
    // before the frame, would replace this window's document instead.
    bool TryBefore(wxEvent& event) override;

private:
    void OnCreate(bool startedByNew);
    void OnDestroy();
    wxMenuBar* MakeMenuBar() const;
    std::unique_ptr<wxMenu> MakeViewMenu() const;
    std::unique_ptr<wxMenu> MakeSizeMenu() const;
    void OnInternalIdle() override;
    void CreateBars();
    // Runs change, then sizes the window so that the picture keeps its size.
    template <typename Change> void KeepingPictureSize(Change change);
    void OnUpdateViewToolbar(wxUpdateUIEvent& event);
    void OnUpdateViewMenu(wxUpdateUIEvent& event);
    void OnUpdateViewStatusBar(wxUpdateUIEvent& event);
    void OnMoveOrSize(wxEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnServerOrPassword(wxCommandEvent& event);
    void OnRateChanged(wxScrollEvent& event);
    void OnSpin(wxSpinEvent& event);
    void OnAbout(wxCommandEvent& event);

    bool topmost = false;
    bool m_hasTitle = true;
    CConnectionBar* m_connectionBar = nullptr;
    wxWindow* m_viewWindow = nullptr;
    wxMenuBar* m_detachedMenuBar = nullptr;
    wxRect m_normalRect;
    qm::gui::KeyboardLocksCache m_keyboardLocks;

    wxDECLARE_EVENT_TABLE();
};
