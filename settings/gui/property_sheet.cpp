#include "settings/gui/property_sheet.h"

#include "platform/gui/xrc_resources.h"

#include <algorithm>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combo.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

namespace {

constexpr int kPageBorder = 6;

// The drop-down list that shows its items around the window a key went to, if any.
wxComboCtrl* OpenDropDownAround(wxObject* keyTarget) {
    for (auto* window = dynamic_cast<wxWindow*>(keyTarget); window; window = window->GetParent()) {
        if (auto* combo = dynamic_cast<wxComboCtrl*>(window); combo && combo->IsPopupShown()) {
            return combo;
        }
    }
    return nullptr;
}

} // namespace

CPropertyPage::CPropertyPage(const wxString& caption, const wxString& xrcPanel)
    : m_caption(caption), m_xrcPanel(xrcPanel) {}

void CPropertyPage::Attach(CPropertySheet* sheet, wxWindow* book) {
    m_sheet = sheet;
    Create(book, wxID_ANY);
}

void CPropertyPage::EnsureControls() {
    if (m_controlsMade) {
        return;
    }
    m_controlsMade = true;
    CreateControls();
    // A page not yet placed in its book is smaller than its controls; laid out at that size,
    // controls such as the calendar ask GTK for negative sizes.
    wxSize size = GetSize();
    size.IncTo(GetBestSize());
    SetSize(size);
    Layout();
}

void CPropertyPage::EnsureBuilt() {
    if (m_built) {
        return;
    }
    m_built = true;
    EnsureControls();
    OnInitDialog();
    Layout();
}

void CPropertyPage::CreateControls() {
    if (m_xrcPanel.empty()) {
        return;
    }
    qm::gui::EnsureXrcResourcesLoaded();
    wxPanel* content = wxXmlResource::Get()->LoadPanel(this, m_xrcPanel);
    if (!content) {
        return;
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(content, 1, wxEXPAND | wxALL, kPageBorder);
    SetSizer(sizer);
}

std::string CPropertyPage::EditText(int id) const {
    return static_cast<wxTextCtrl*>(FindWindow(id))->GetValue().utf8_string();
}

bool CPropertyPage::Checked(int id) const {
    return static_cast<wxCheckBox*>(FindWindow(id))->GetValue();
}

void CPropertyPage::ShowText(int id, const std::string& text) {
    static_cast<wxTextCtrl*>(FindWindow(id))->ChangeValue(wxString::FromUTF8(text));
}

void CPropertyPage::ShowCheck(int id, bool on) {
    Check(id)->SetValue(on);
}

wxTextCtrl* CPropertyPage::Edit(int id) const {
    return static_cast<wxTextCtrl*>(FindWindow(id));
}

wxCheckBox* CPropertyPage::Check(int id) const {
    return static_cast<wxCheckBox*>(FindWindow(id));
}

void CPropertyPage::SetModified(bool changed) {
    if (m_modified == changed) {
        return;
    }
    m_modified = changed;
    if (m_sheet) {
        m_sheet->PageModifiedChanged();
    }
}

bool CPropertyPage::OnApply() {
    SetModified(false);
    return true;
}

CPropertySheet::CPropertySheet(wxWindow* parent, const wxString& caption, int firstPage)
    : wxPropertySheetDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
                            wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_firstPage(firstPage) {
    GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, &CPropertySheet::OnPageChanging, this);
    GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &CPropertySheet::OnPageChanged, this);
    Bind(wxEVT_BUTTON, &CPropertySheet::OnButton, this);
    Bind(wxEVT_CHAR_HOOK, &CPropertySheet::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CPropertySheet::OnClose, this);
    Bind(wxEVT_INIT_DIALOG, &CPropertySheet::OnInitDialogEvent, this);
}

CPropertySheet::~CPropertySheet() {
    DestroyPages();
}

void CPropertySheet::DestroyPages() {
    if (m_pages.empty()) {
        return;
    }
    // Deleting pages moves the selection; no page may be built or activated on the way out.
    GetBookCtrl()->Unbind(wxEVT_BOOKCTRL_PAGE_CHANGING, &CPropertySheet::OnPageChanging, this);
    GetBookCtrl()->Unbind(wxEVT_BOOKCTRL_PAGE_CHANGED, &CPropertySheet::OnPageChanged, this);
    GetBookCtrl()->DeleteAllPages();
    m_pages.clear();
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    page->Attach(this, GetBookCtrl());
    m_pages.push_back(page);
    GetBookCtrl()->AddPage(page, page->GetCaption());
    m_activeIndex = GetBookCtrl()->GetSelection();
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    auto found = std::find(m_pages.begin(), m_pages.end(), page);
    return found == m_pages.end() ? -1 : static_cast<int>(found - m_pages.begin());
}

int CPropertySheet::GetActiveIndex() const {
    return m_activeIndex;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return GetPage(GetActiveIndex());
}

bool CPropertySheet::SetActivePage(int index) {
    if (!GetPage(index)) {
        return false;
    }
    if (index != GetActiveIndex()) {
        // ChangeSelection sends no events: ask the leaving page as a tab click would.
        CPropertyPage* leaving = GetActivePage();
        if (leaving && leaving->IsBuilt() && !leaving->OnKillActive()) {
            return false;
        }
        GetBookCtrl()->ChangeSelection(static_cast<size_t>(index));
        m_activeIndex = index;
        Activate(GetPage(index));
    }
    return true;
}

void CPropertySheet::Prepare() {
    if (m_prepared) {
        return;
    }
    m_prepared = true;
    const bool anyHelp =
        std::any_of(m_pages.begin(), m_pages.end(), [](auto* page) { return page->HasHelp(); });
    CreateButtons(wxOK | wxCANCEL | wxAPPLY | (anyHelp ? wxHELP : 0));
    if (wxWindow* apply = FindWindow(wxID_APPLY)) {
        apply->Disable();
    }
    // The sheet takes the size of its largest page at once, as a user expects of tabs: every
    // page's controls exist before it is sized, though a page reads its records only when shown.
    for (CPropertyPage* page : m_pages) {
        page->EnsureControls();
    }
    const int first = GetPage(m_firstPage) ? m_firstPage : 0;
    if (CPropertyPage* page = GetPage(first)) {
        GetBookCtrl()->ChangeSelection(static_cast<size_t>(first));
        m_activeIndex = first;
        page->EnsureBuilt();
    }
    LayoutDialog();
    if (CPropertyPage* page = GetActivePage()) {
        page->OnSetActive();
    }
    PageModifiedChanged();
}

int CPropertySheet::ShowModal() {
    Prepare();
    return wxPropertySheetDialog::ShowModal();
}

bool CPropertySheet::Show(bool show) {
    if (show) {
        Prepare();
    }
    return wxPropertySheetDialog::Show(show);
}

// Showing the dialog fills every validated edit of the pages built so far once more, and each
// fill raises the edit's change event; nothing the user did, so the pages keep their marks.
void CPropertySheet::OnInitDialogEvent(wxInitDialogEvent& event) {
    std::vector<bool> modified;
    for (const CPropertyPage* page : m_pages) {
        modified.push_back(page->IsModified());
    }
    wxPropertySheetDialog::OnInitDialog(event);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        m_pages[i]->SetModified(modified[i]);
    }
}

void CPropertySheet::Activate(CPropertyPage* page) {
    if (!page) {
        return;
    }
    if (!page->IsBuilt()) {
        page->EnsureBuilt();
        GrowToFit(page);
    }
    page->OnSetActive();
}

// The pages are made one by one, so the dialog learns a page's size only when it first shows;
// it grows for a larger page and never shrinks under the user.
void CPropertySheet::GrowToFit(CPropertyPage* page) {
    const wxSize wanted = page->GetBestSize();
    const wxSize have = page->GetSize();
    if (wanted.x <= have.x && wanted.y <= have.y) {
        return;
    }
    const wxSize grow(std::max(0, wanted.x - have.x), std::max(0, wanted.y - have.y));
    SetSize(GetSize() + grow);
    SetMinSize(GetSize());
    Layout();
}

void CPropertySheet::OnPageChanging(wxBookCtrlEvent& event) {
    if (event.GetEventObject() != GetBookCtrl()) {
        event.Skip();
        return;
    }
    CPropertyPage* leaving = GetPage(event.GetOldSelection());
    if (leaving && leaving->IsBuilt() && !leaving->OnKillActive()) {
        event.Veto();
        // GTK switches a programmatically selected tab even when the change is vetoed: put the
        // refusing page back once the switch is done.
        CallAfter([this] {
            if (GetBookCtrl()->GetSelection() != m_activeIndex) {
                GetBookCtrl()->ChangeSelection(static_cast<size_t>(m_activeIndex));
            }
        });
    }
}

void CPropertySheet::OnPageChanged(wxBookCtrlEvent& event) {
    if (event.GetEventObject() != GetBookCtrl()) {
        event.Skip();
        return;
    }
    m_activeIndex = event.GetSelection();
    Activate(GetPage(event.GetSelection()));
}

bool CPropertySheet::ApplyPages() {
    CPropertyPage* active = GetActivePage();
    if (active && active->IsBuilt() && !active->OnKillActive()) {
        return false;
    }
    for (CPropertyPage* page : m_pages) {
        if (page->IsBuilt() && !page->OnApply()) {
            SetActivePage(GetPageIndex(page));
            return false;
        }
    }
    PageModifiedChanged();
    return true;
}

bool CPropertySheet::PressOk() {
    if (!ApplyPages()) {
        return false;
    }
    if (IsModal()) {
        EndModal(wxID_OK);
    } else {
        SetReturnCode(wxID_OK);
        Hide();
    }
    return true;
}

bool CPropertySheet::PressApply() {
    return ApplyPages();
}

void CPropertySheet::PressCancel() {
    for (CPropertyPage* page : m_pages) {
        if (page->IsBuilt()) {
            page->OnCancel();
        }
    }
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    } else {
        SetReturnCode(wxID_CANCEL);
        Hide();
    }
}

void CPropertySheet::PageModifiedChanged() {
    wxWindow* apply = FindWindow(wxID_APPLY);
    if (!apply) {
        return;
    }
    apply->Enable(
        std::any_of(m_pages.begin(), m_pages.end(), [](auto* page) { return page->IsModified(); }));
}

void CPropertySheet::OnHelpInfo() {
    ShowHelp();
}

void CPropertySheet::OnButton(wxCommandEvent& event) {
    // A page's own buttons are the page's business.
    auto* button = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!button || button->GetParent() != this) {
        event.Skip();
        return;
    }
    switch (event.GetId()) {
    case wxID_OK:
        PressOk();
        return;
    case wxID_APPLY:
        PressApply();
        return;
    case wxID_CANCEL:
        PressCancel();
        return;
    case wxID_HELP:
        ShowHelp();
        return;
    default:
        event.Skip();
    }
}

void CPropertySheet::OnCharHook(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_F1 && !event.HasAnyModifiers()) {
        OnHelpInfo();
        return;
    }
    if (event.GetKeyCode() == WXK_ESCAPE) {
        // In an open drop-down list Escape takes back the list only, as everywhere else.
        if (wxComboCtrl* list = OpenDropDownAround(event.GetEventObject())) {
            list->Dismiss();
            return;
        }
        PressCancel();
        return;
    }
    event.Skip();
}

void CPropertySheet::OnClose(wxCloseEvent&) {
    PressCancel();
}
