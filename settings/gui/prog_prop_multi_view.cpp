/*
 * Edits the multiview layout: which open cameras it shows and where each one's cell sits on the
 * screen. CreateControls builds the check box, the list of open cameras and a placeholder;
 * OnInitDialog replaces the placeholder with a CLayoutEditCtrl sized to the screen and fills the
 * controls from the stored layout. Selecting cameras adds or removes their cells, and moves and
 * resizes in the editor only mark the page changed. OnApply writes the cells back and has an open
 * multiview window reload, keeping aside the cells of cameras not open now.
 */
#include "settings/gui/prog_prop_multi_view.h"

#include "engine/app_services.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/user_services.h"
#include "platform/window_messages.h"
#include "shell/gui/layout_edit_ctrl.h"
#include "shell/gui/multi_view_dlg.h"
#include "shell/multiview_layout.h"

#include <algorithm>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// Moving or resizing a cell only marks the page changed; the rectangles themselves are read from
// the editor in OnApply.
wxBEGIN_EVENT_TABLE(CProgPropMultiView, CPropertyPage)
    EVT_USER_MESSAGE(UM_LAYOUTMOVED, CProgPropMultiView::OnChange)
    EVT_USER_MESSAGE(UM_LAYOUTSIZED, CProgPropMultiView::OnChange)
wxEND_EVENT_TABLE()

namespace {

constexpr int kDefaultCellWidth = 320;
constexpr int kDefaultCellHeight = 240;
constexpr int kEditorWidth = 400;
constexpr int kEditorHeight = 300;
constexpr int kListWidth = 160;
// A list box row's margins and the box's frame beside an item's text.
constexpr int kListItemPadding = 28;

} // namespace

CProgPropMultiView::CProgPropMultiView() : CPropertyPage(qm::gui::LoadText(IDS_MULTIVIEW_PAGE)) {}

void CProgPropMultiView::CreateControls() {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    m_enable = new wxCheckBox(this, kEnableId, qm::gui::LoadText(IDS_MULTIVIEW_ENABLE));
    left->Add(m_enable, 0, wxALL, 5);
    left->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_MULTIVIEW_CAMERAS)), 0,
              wxLEFT | wxTOP, 5);
    // Wide enough for every open camera's title: the sheet takes its size before the list is
    // filled.
    int listWidth = kListWidth;
    for (CQuillmereDoc* doc = CAppServices::GetFirstDocument(); doc;
         doc = CAppServices::GetNextDocument(doc)) {
        // Example: a title 150 pixels wide needs 178, so the list grows from 160 to 178; shorter
        // titles leave it at 160.
        listWidth = std::max(listWidth, GetTextExtent(wxString::FromUTF8(doc->GetTitle())).x +
                                            kListItemPadding);
    }
    m_documents = new wxListBox(this, kDocumentsId, wxDefaultPosition, wxSize(listWidth, 200), 0,
                                nullptr, wxLB_EXTENDED);
    left->Add(m_documents, 1, wxEXPAND | wxALL, 5);
    sizer->Add(left, 0, wxEXPAND);
    sizer->Add(
        new wxWindow(this, kPlaceholderId, wxDefaultPosition, wxSize(kEditorWidth, kEditorHeight)),
        1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(sizer);
    m_enable->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnChange(0, 0); });
    m_documents->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { OnSelChangeDocuments(); });
}

CQuillmereDoc* CProgPropMultiView::DocumentOf(unsigned item) const {
    return static_cast<CQuillmereDoc*>(m_documents->GetClientData(item));
}

bool CProgPropMultiView::OnInitDialog() {
    Layout();
    const wxSize screen = wxGetDisplaySize();
    m_editor = new CLayoutEditCtrl;
    // The editor is given the display size, so its area stands for the whole screen.
    m_editor->Create(this, kPlaceholderId, screen.x, screen.y);
    const MultiviewLayout layout = ReadMultiviewLayout();
    m_enable->SetValue(layout.enabled);
    // Stored cells are offset by the layout's rectangle, or by the origin without one. Example:
    // left 100, top 50 and cell {0,0,320,240} give {100,50,420,290}, added at 100,50 with size 320
    // by 240.
    const RECT window = layout.hasRect ? layout.rect : RECT{0, 0, 320, 240};
    for (CQuillmereDoc* doc = CAppServices::GetFirstDocument(); doc;
         doc = CAppServices::GetNextDocument(doc)) {
        m_documents->Append(wxString::FromUTF8(doc->GetTitle()), doc);
    }
    // Cleared so a second initialisation does not keep cells twice.
    m_closedCells.clear();
    for (const MultiviewCell& cell : layout.cells) {
        const RECT onScreen{cell.rect.left + window.left, cell.rect.top + window.top,
                            cell.rect.right + window.left, cell.rect.bottom + window.top};
        bool open = false;
        // Only the first camera whose file path matches takes the cell, and it is selected in the
        // list.
        for (unsigned item = 0; item < m_documents->GetCount() && !open; ++item) {
            CQuillmereDoc* doc = DocumentOf(item);
            if (doc->GetPathName() != cell.path) {
                continue;
            }
            open = true;
            m_documents->SetSelection(item);
            m_editor->AddRect(onScreen.left, onScreen.top, onScreen.right - onScreen.left,
                              onScreen.bottom - onScreen.top, doc);
        }
        // A cell whose camera is not open is kept in screen coordinates for OnApply to write back.
        if (!open) {
            m_closedCells.push_back({cell.path, onScreen});
        }
    }
    return true;
}

void CProgPropMultiView::OnSelChangeDocuments() {
    std::vector<CQuillmereDoc*> selected;
    for (unsigned item = 0; item < m_documents->GetCount(); ++item) {
        if (m_documents->IsSelected(item)) {
            selected.push_back(DocumentOf(item));
        }
    }
    // Backwards, so removing a cell does not shift the indices still to be checked.
    for (int i = m_editor->GetCount() - 1; i >= 0; --i) {
        if (std::find(selected.begin(), selected.end(), m_editor->GetDocument(i)) ==
            selected.end()) {
            m_editor->RemoveAt(i);
        }
    }
    for (CQuillmereDoc* doc : selected) {
        bool placed = false;
        for (int i = 0; i < m_editor->GetCount(); ++i) {
            placed = placed || m_editor->GetDocument(i) == doc;
        }
        if (placed) {
            continue;
        }
        const CCaptureWnd* window = doc->Records().GetCaptureWnd();
        const CImage* frame = window ? window->GetCurrentImage() : nullptr;
        // A new cell sits at the top left, sized to the camera's current frame, or 320 by 240
        // without a capture window, a frame or a nonzero frame size.
        if (frame && frame->GetWidth() > 0 && frame->GetHeight() > 0) {
            m_editor->AddRect(0, 0, frame->GetWidth(), frame->GetHeight(), doc);
        } else {
            m_editor->AddRect(0, 0, kDefaultCellWidth, kDefaultCellHeight, doc);
        }
    }
    SetModified();
}

LRESULT CProgPropMultiView::OnChange(WPARAM, LPARAM) {
    SetModified();
    return 0;
}

bool CProgPropMultiView::OnApply() {
    const wxSize screen = wxGetDisplaySize();
    MultiviewLayout layout;
    layout.enabled = m_enable->GetValue();
    // Starts inverted so cells on the screen set the bounds, then grows to their bounding box.
    // Example: {100,50,420,290} and {420,50,740,290} give {100,50,740,290}. With no cells it stays
    // inverted.
    layout.rect = RECT{screen.x, screen.y, 0, 0};
    auto widenTo = [&layout](const RECT& cell) {
        layout.rect.left = std::min(layout.rect.left, cell.left);
        layout.rect.top = std::min(layout.rect.top, cell.top);
        layout.rect.right = std::max(layout.rect.right, cell.right);
        layout.rect.bottom = std::max(layout.rect.bottom, cell.bottom);
    };
    for (int i = 0; i < m_editor->GetCount(); ++i) {
        const RECT cell = m_editor->GetRect(i);
        // The box is widened before the unsaved check, so a cell that is then skipped still counts
        // in it.
        widenTo(cell);
        // A camera is found again by its file: one never saved has none to store.
        CQuillmereDoc* camera = m_editor->GetDocument(i);
        if (camera->GetPathName().empty()) {
            qm::MessageBox(qm::FormatString(IDS_MULTIVIEW_UNSAVED, camera->GetTitle().c_str()),
                           qm::MB_OK | qm::MB_ICONEXCLAMATION);
            continue;
        }
        layout.cells.push_back({camera->GetPathName(), cell});
    }
    for (const MultiviewCell& cell : m_closedCells) {
        widenTo(cell.rect);
        layout.cells.push_back(cell);
    }
    WriteMultiviewLayout(layout);
    // Only an existing multiview window reloads; none is opened here.
    if (CMultiViewDlg* window = CMultiViewDlg::Get()) {
        window->Reload();
    }
    return CPropertyPage::OnApply();
}
