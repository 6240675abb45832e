#include "settings/gui/module_config_frame.h"

#include "engine/quillmere_doc.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/gui/module_block_view.h"
#include "settings/gui/module_source.h"
#include "settings/gui/module_tree.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/qm_list_view.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/tray_icon_window.h"

#include <type_traits>
#include <wx/display.h>
#include <wx/utils.h>

namespace {

// The panes' own borders around their content, on both sides together.
constexpr int kPaneBorders = 8;

// The camera's window; null for a camera without one.
CChildFrame* CameraWindowOf(CQuillmereDoc& doc) {
    if (CQuillmereDocument* document = CQuillmereDocument::FromCamera(&doc)) {
        if (auto* view = dynamic_cast<CQuillmereView*>(document->GetFirstView())) {
            return view->GetChildFrame();
        }
    }
    return nullptr;
}

// The camera window's list view, which hosts the camera's image worker.
auto* ListViewOf(CQuillmereDoc& doc) {
    CChildFrame* frame = CameraWindowOf(doc);
    return frame ? frame->GetListView() : nullptr;
}

} // namespace

CRightFrame::CRightFrame(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    m_default = new CModule();
    m_default->CreatePage(this, 100);
    m_default->OnInitialUpdate();
    m_active = m_default;
    m_default->Show();
    Bind(wxEVT_SIZE, &CRightFrame::OnSize, this);
}

void CRightFrame::CreateModuleView(CModule* page) {
    if (!page->CreatePage(this, kPageWindowId)) {
        return;
    }
    page->OnInitialUpdate();
    page->Hide();
}

void CRightFrame::ShowModuleView(CModule* page) {
    if (!page->GetHandle()) {
        CreateModuleView(page);
        if (!page->GetHandle()) {
            return;
        }
    }
    if (page->GetParent() != this) {
        wxGetTopLevelParent(page)->Raise();
        return;
    }
    if (page == m_active) {
        return;
    }
    CModule* previous = m_active;
    if (previous) {
        previous->OnActivateView(false);
    }
    m_active = page;
    page->OnActivateView(true);
    page->SetSize(GetClientSize());
    page->Show();
    if (previous) {
        previous->Hide();
    }
}

void CRightFrame::RemoveModuleView(CModule* page) {
    if (page == m_active) {
        ShowModuleView(m_default);
    }
    delete page;
}

void CRightFrame::OnSize(wxSizeEvent& event) {
    if (m_active) {
        m_active->SetSize(GetClientSize());
    }
    event.Skip();
}

CRightSplitter::CRightSplitter(wxWindow* parent, CModulePageTree& tree)
    : wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE) {
    m_pageFrame = new CRightFrame(this);
    m_blockView = new CBlockView(this, tree);
    SplitHorizontally(m_pageFrame, m_blockView, kPageAreaHeight);
    SetMinimumPaneSize(40);
}

CConfigFrame::CConfigFrame(wxWindow* mainWindow, CQuillmereDoc* doc)
    : wxFrame(mainWindow, wxID_ANY, qm::gui::LoadText(IDS_MODULE_WINDOW_TITLE), wxDefaultPosition,
              wxSize(kWidth, kHeight), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_mainWindow(mainWindow), m_doc(doc) {
    // The pages' controls share their ids with the main window's commands (1001 is the playback's
    // Stop): their events stay in this window, or the main window would disable them.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    SetIcon(MakeTrayIconPicture(kProgramIconId));
    m_splitter =
        new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE);
    // The tree needs the page area and the page area's block view needs the tree: the block
    // view reaches the tree through the splitter once both exist.
    struct TreeRelay : CModulePageTree {
        CLeftView* tree = nullptr;
        CModule* GetSelectedPage() override { return tree ? tree->GetSelectedPage() : nullptr; }
        CModule* FindPageForBlock(int id, CModule* after) override {
            return tree ? tree->FindPageForBlock(id, after) : nullptr;
        }
        BOOL SelectPage(CModule* page) override { return tree ? tree->SelectPage(page) : FALSE; }
    };
    auto relay = std::make_shared<TreeRelay>();
    m_right = new CRightSplitter(m_splitter, *relay);
    m_tree = new CLeftView(m_splitter, *m_right->GetPageFrame(), *this, doc);
    relay->tree = m_tree;
    m_relay = relay;
    m_splitter->SplitVertically(m_tree, m_right, kTreeWidth);
    m_splitter->SetMinimumPaneSize(40);
    m_tree->m_onPageShown = [this](CModule* page) { OnPageShown(page); };

    std::vector<CModule*> pages;
    m_tree->CollectPages(pages);
    for (CModule* page : pages) {
        if (dynamic_cast<CModuleSource*>(page) && page->GetDocument() == doc) {
            m_tree->SelectPage(page);
        }
    }
    FitToContent();
    // The tree starts at its first item, with the page on show in sight.
    wxTreeItemIdValue cookie;
    m_tree->ScrollTo(m_tree->GetFirstChild(m_tree->GetRootItem(), cookie));
    if (m_tree->GetSelection().IsOk()) {
        m_tree->EnsureVisible(m_tree->GetSelection());
    }
    Bind(wxEVT_CLOSE_WINDOW, &CConfigFrame::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &CConfigFrame::OnCharHook, this);
    m_tree->SetFocus();
}

// The same size at every opening, whichever page comes first: the page area as high as the
// tallest page's controls and buttons (a preview below them scrolls) and the whole block diagram,
// but no larger than the screen.
void CConfigFrame::FitToContent() {
    const wxSize blocks = GetBlockView()->GetMinSize();
    const int pageHeight = CRightSplitter::kPageAreaHeight;
    const wxSize right(std::max(kPageAreaWidth, blocks.x),
                       pageHeight + m_right->GetSashSize() + blocks.y);
    wxSize client(kTreeWidth + m_splitter->GetSashSize() + right.x, right.y);
    client +=
        m_splitter->GetSize() - m_splitter->GetClientSize() + wxSize(kPaneBorders, kPaneBorders);
    const wxRect screen = wxDisplay(this).GetClientArea();
    client.DecTo(screen.GetSize() - (GetSize() - GetClientSize()));
    SetClientSize(client);
    m_right->SetSashPosition(std::min(pageHeight, client.y - blocks.y - m_right->GetSashSize()));
}

CConfigFrame::~CConfigFrame() {
    CloseDown();
}

void CConfigFrame::ChangeImageFolder(CQuillmereDoc& doc, const std::function<void()>& change) {
    auto* list = ListViewOf(doc);
    using ListView = std::remove_pointer_t<decltype(list)>;
    if (list) {
        list->ControlWorkerThread(ListView::kStopWorker);
    }
    const std::string previous = doc.GetImageDir();
    change();
    if (doc.GetImageDir() != previous) {
        wxBusyCursor wait;
        doc.ChangeImageFolder(previous);
    }
    if (list) {
        list->ControlWorkerThread(ListView::kStartWorker);
    }
}

void CConfigFrame::OpenCameraSettings(CQuillmereDoc& doc, int sheetPage) {
    CChildFrame* cameraWindow = CameraWindowOf(doc);
    if (!cameraWindow) {
        return;
    }
    if (!ApplyChanges(TRUE)) {
        return;
    }
    // The page on show gives up being the camera's live settings window while the sheet runs.
    CModule* shown = GetPageFrame()->GetActivePage();
    shown->OnActivateView(false);
    cameraWindow->OpenSettings(sheetPage);
    // What the sheet stored is what Cancel comes back to.
    doc.Records().Backup();
    std::vector<CModule*> pages;
    m_tree->CollectPages(pages);
    for (CModule* page : pages) {
        if (page->GetDocument() == &doc && page->GetHandle()) {
            page->OnUpdate();
        }
    }
    shown->OnActivateView(true);
}

bool CConfigFrame::ApplyChanges(BOOL apply) {
    return m_tree->ApplyChanges(apply);
}

void CConfigFrame::CloseSettingsWindow() {
    // A page's own button asks: the page goes with the window, so not while it answers.
    CallAfter([this] { Close(); });
}

void CConfigFrame::OnPageShown(CModule* page) {
    const std::string name = page->GetModulName();
    const std::string caption =
        page->GetDocument()
            ? qm::FormatString(IDS_MODULE_CAPTION, page->GetDocument()->GetTitle().c_str(),
                               name.c_str())
            : qm::FormatString(IDS_MODULE_CAPTION_NO_DOCUMENT, name.c_str());
    SetTitle(wxString::FromUTF8(caption));
    GetBlockView()->Refresh();
}

void CConfigFrame::OnToggleFocus() {
    if (m_tree->HasFocus()) {
        CModule* page = GetPageFrame()->GetActivePage();
        if (page) {
            page->SetFocus();
            // A page gives the focus on to its first control.
            if (!page->GetChildren().empty()) {
                for (wxWindow* child : page->GetChildren()) {
                    if (child->IsShown() && child->IsEnabled() && child->AcceptsFocus()) {
                        child->SetFocus();
                        break;
                    }
                }
            }
        }
    } else {
        m_tree->SetFocus();
    }
}

void CConfigFrame::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_TAB && event.ControlDown()) {
        OnToggleFocus();
        return;
    }
    event.Skip();
}

void CConfigFrame::OnClose(wxCloseEvent&) {
    CloseDown();
    Destroy();
}

void CConfigFrame::CloseDown() {
    if (m_closed) {
        return;
    }
    m_closed = true;
    ForgetClosedCameras();
    // The page on show gives up being its camera's live settings window first.
    GetPageFrame()->ShowModuleView(GetPageFrame()->GetDefaultPage());
    if (m_mainWindow) {
        m_mainWindow->Enable();
        m_mainWindow->Raise();
    }
    m_tree->ApplyChanges(FALSE);
    m_tree->DeletePages();
}

// A camera closed while the window was open is gone: its pages must not revert it.
void CConfigFrame::ForgetClosedCameras() {
    const std::vector<CQuillmereDoc*> open = CQuillmereDoc::GetOpenDocuments();
    std::vector<CModule*> pages;
    m_tree->CollectPages(pages);
    for (CModule* page : pages) {
        CQuillmereDoc* doc = page->GetDocument();
        if (doc && std::find(open.begin(), open.end(), doc) == open.end()) {
            page->SetDocument(nullptr);
        }
    }
}

CConfigFrame* OpenModuleSettingsWindow(CQuillmereDoc& doc, wxWindow* mainWindow) {
    auto* frame = new CConfigFrame(mainWindow, &doc);
    if (mainWindow) {
        mainWindow->Disable();
        frame->CentreOnParent();
    }
    frame->Show();
    return frame;
}
