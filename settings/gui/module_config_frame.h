#pragma once

#include "settings/gui/module.h"
#include "settings/gui/module_block_view.h"

#include <memory>
#include <string>
#include <vector>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/splitter.h>

class CBlockView;
class CLeftView;
class CQuillmereDoc;

// The page area of the module settings window: one page at a time, a plain page while none is
// chosen. The page on show is its camera's live settings window.
class CRightFrame : public wxPanel {
public:
    static constexpr int kPageWindowId = 9999;

    explicit CRightFrame(wxWindow* parent);

    // Makes the page's window when it has none; the page on show before is deactivated first.
    void ShowModuleView(CModule* page);
    // Deletes the page, showing the plain page first when it was on show.
    void RemoveModuleView(CModule* page);
    void CreateModuleView(CModule* page);
    CModule* GetActivePage() const { return m_active; }
    CModule* GetDefaultPage() const { return m_default; }

private:
    void OnSize(wxSizeEvent& event);

    CModule* m_default = nullptr;
    CModule* m_active = nullptr;
};

// The right pane: the page area above the block diagram.
class CRightSplitter : public wxSplitterWindow {
public:
    // Room for the tallest page's controls and buttons, the schedule's.
    static constexpr int kPageAreaHeight = 620;

    CRightSplitter(wxWindow* parent, CModulePageTree& tree);
    CRightFrame* GetPageFrame() const { return m_pageFrame; }
    CBlockView* GetBlockView() const { return m_blockView; }

private:
    CRightFrame* m_pageFrame;
    CBlockView* m_blockView;
};

// The module settings window: every open camera's pages in a tree, the page on show and the
// block diagram. The cameras go on storing pictures while it is open; closing undoes what was
// not applied.
class CConfigFrame : public wxFrame, public CModuleHost {
public:
    static constexpr int kTreeWidth = 240;
    static constexpr int kWidth = 920;
    static constexpr int kHeight = 550;
    // Room for the widest page.
    static constexpr int kPageAreaWidth = 680;

    // The pages of doc are expanded and its image source page is shown.
    CConfigFrame(wxWindow* mainWindow, CQuillmereDoc* doc);
    ~CConfigFrame() override;

    bool ApplyChanges(BOOL apply) override;
    void CloseSettingsWindow() override;
    void ChangeImageFolder(CQuillmereDoc& doc, const std::function<void()>& change) override;
    void OpenCameraSettings(CQuillmereDoc& doc, int sheetPage) override;

    // Ctrl+Tab: from the tree to the page on show, from anywhere else to the tree.
    void OnToggleFocus();

    CLeftView* GetTree() const { return m_tree; }
    CRightFrame* GetPageFrame() const { return m_right->GetPageFrame(); }
    CBlockView* GetBlockView() const { return m_right->GetBlockView(); }

private:
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnPageShown(CModule* page);
    void FitToContent();
    void CloseDown();
    void ForgetClosedCameras();

    wxWindow* m_mainWindow;
    CQuillmereDoc* m_doc;
    wxSplitterWindow* m_splitter = nullptr;
    CLeftView* m_tree = nullptr;
    CRightSplitter* m_right = nullptr;
    std::shared_ptr<CModulePageTree> m_relay;
    bool m_closed = false;
};

// Opens the module settings window over the main window, which stays disabled while it is open.
CConfigFrame* OpenModuleSettingsWindow(CQuillmereDoc& doc, wxWindow* mainWindow);
