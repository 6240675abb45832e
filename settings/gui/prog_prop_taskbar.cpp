/*
 * Shows and stores the tray icon settings: whether the icon shows, which of four pictures stands
 * for each of three states, and the tray password. OnInitDialog reads the profile key into the
 * controls and into m_iconChoice and m_iconId; the Change buttons pick a picture through a popup
 * menu, and the icon buttons draw the chosen one. OnApply writes everything through one
 * CProgramKeyWrites and then asks the main frame to reload. The two password flags decide whether
 * the stored hash is kept, replaced or deleted.
 */
#include "settings/gui/prog_prop_taskbar.h"

#include "netservices/http_password.h"
#include "platform/gui/string_text.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table_format.h"
#include "settings/gui/stored_password.h"
#include "settings/program_key_writes.h"
#include "shell/gui/link_button.h"
#include "shell/gui/tray_icon_window.h"
#include "shell/program_password.h"
#include "shell/tray_icon.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kBorder = 6;
// Wide enough for the three tabs and a web root path.
constexpr int kPageWidth = 480;
constexpr int kIconSize = 16;
constexpr int kIconButtonWidth = 28;
constexpr int kChoices = 4;
// Menu item ids start above the stock ids; a choice is its item id minus this base.
constexpr int kFirstIconMenuId = wxID_HIGHEST + 1;
constexpr const char* kChoiceValues[CProgPropTaskbar::kIconRows] = {"IconPassive", "IconActive",
                                                                    "IconDetection"};
constexpr UINT kRowLabels[CProgPropTaskbar::kIconRows] = {
    IDS_TASKBAR_NOT_ACTIVE, IDS_TASKBAR_ACTIVATED, IDS_TASKBAR_MOTION};

} // namespace

CProgPropTaskbar::CProgPropTaskbar(std::function<void()> reloadTaskbar)
    : CPropertyPage(qm::gui::LoadText(IDS_TASKBAR_PAGE)),
      m_runIconMenu([this](wxMenu& menu, int row) { return RunIconMenu(menu, row); }),
      m_reloadTaskbar(std::move(reloadTaskbar)) {
    SetHasHelp(true);
}

void CProgPropTaskbar::CreateControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->SetMinSize(wxSize(kPageWidth, -1));
    m_enableIcon =
        new wxCheckBox(this, IDC_ENABLE_ICON, qm::gui::LoadText(IDS_TASKBAR_ENABLE_ICON));
    top->Add(m_enableIcon, 0, wxALL, kBorder);
    auto* icons =
        new wxStaticBoxSizer(wxVERTICAL, this, qm::gui::LoadText(IDS_TASKBAR_ICON_IMAGES));
    icons->GetStaticBox()->SetId(IDC_ICON_IMAGES);
    // Three columns per row: the drawn icon, its label, which takes the spare width, and the
    // Change button.
    auto* grid = new wxFlexGridSizer(3, kBorder, 2 * kBorder);
    grid->AddGrowableCol(1);
    for (int row = 0; row < kIconRows; ++row) {
        m_iconButton[row] = new CLinkButton(
            icons->GetStaticBox(), IDC_ICON_FIRST + row,
            wxSize(kIconButtonWidth, kIconSize + kBorder),
            [this, row](wxDC& dc, const wxRect& rect, bool) { OnDrawItem(row, dc, rect); });
        grid->Add(m_iconButton[row], 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxStaticText(icons->GetStaticBox(), IDC_LABEL_FIRST + row,
                                   qm::gui::LoadText(kRowLabels[row])),
                  0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxButton(icons->GetStaticBox(), IDC_CHANGE_FIRST + row,
                               qm::gui::LoadText(IDS_TASKBAR_CHANGE)));
    }
    icons->Add(grid, 0, wxEXPAND | wxALL, kBorder);
    top->Add(icons, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);
    m_usePassword =
        new wxCheckBox(this, IDC_USE_PASSWORD, qm::gui::LoadText(IDS_TASKBAR_USE_PASSWORD));
    top->Add(m_usePassword, 0, wxALL, kBorder);
    m_password = new wxTextCtrl(this, IDC_PASSWORD, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_PASSWORD);
    top->Add(m_password, 0, wxEXPAND | wxLEFT | wxRIGHT, 4 * kBorder);
    top->Add(new wxButton(this, IDC_RESET, qm::gui::LoadText(IDS_SETTINGS_RESET)), 0, wxALL,
             kBorder);
    SetSizer(top);

    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateControls(); }, IDC_ENABLE_ICON);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateControls(); }, IDC_USE_PASSWORD);
    // Only typing sets the edited flag: ChangeValue, used for the placeholder, sends no text
    // event.
    m_password->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_passwordEdited = true;
        UpdateControls();
    });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); }, IDC_RESET);
    for (int row = 0; row < kIconRows; ++row) {
        Bind(
            wxEVT_BUTTON, [this, row](wxCommandEvent&) { OnChangeIcon(row); },
            IDC_CHANGE_FIRST + row);
    }
}

bool CProgPropTaskbar::OnInitDialog() {
    const CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    DWORD disabled = 0;
    key.ReadDword("DisableTaskbarIcon", disabled);
    // The icon is on when the stored value is 0.
    m_enableIcon->SetValue(disabled == 0);
    // An older form of the password becomes its hash here; the page never sees the password.
    m_hasStoredPassword = !LoadProgramPasswordHash().empty();
    m_usePassword->SetValue(m_hasStoredPassword);
    m_password->ChangeValue(m_hasStoredPassword ? kStoredPasswordPlaceholder : "");
    m_passwordEdited = false;
    for (int row = 0; row < kIconRows; ++row) {
        DWORD choice = static_cast<DWORD>(row);
        key.ReadDword(kChoiceValues[row], choice);
        // A stored choice of 4 or more falls back to the row's own default; row 2 reading 7 gets
        // 2.
        m_iconChoice[row] = choice < kChoices ? static_cast<int>(choice) : row;
        LoadIcon(row);
    }
    UpdateControls();
    // Nothing changed yet; OK still applies the page.
    SetModified(false);
    return true;
}

void CProgPropTaskbar::LoadIcon(int row) {
    m_iconId[row] = TrayIconIdOfChoice(m_iconChoice[row], row);
}

void CProgPropTaskbar::OnReset() {
    m_enableIcon->SetValue(true);
    // The typed password and edited flag stay, but with the box unchecked Apply deletes the stored
    // password.
    m_usePassword->SetValue(false);
    for (int row = 0; row < kIconRows; ++row) {
        m_iconChoice[row] = row;
        LoadIcon(row);
    }
    // Called directly because SetValue on the check boxes sends no event; it also marks the page
    // changed.
    UpdateControls();
}

void CProgPropTaskbar::UpdateControls() {
    // Any call marks the page changed, so OnInitDialog clears the flag after its own call.
    SetModified(true);
    const bool icon = m_enableIcon->GetValue();
    for (int row = 0; row < kIconRows; ++row) {
        FindWindow(IDC_CHANGE_FIRST + row)->Enable(icon);
        FindWindow(IDC_LABEL_FIRST + row)->Enable(icon);
        m_iconButton[row]->Refresh();
    }
    FindWindow(IDC_ICON_IMAGES)->Enable(icon);
    m_password->Enable(m_usePassword->GetValue());
}

void CProgPropTaskbar::OnChangeIcon(int row) {
    wxMenu menu;
    for (int choice = 0; choice < kChoices; ++choice) {
        wxMenuItem* item = new wxMenuItem(&menu, kFirstIconMenuId + choice,
                                          qm::FormatString(IDS_TRAY_ICON_CHOICE, choice + 1),
                                          wxEmptyString, wxITEM_CHECK);
        wxBitmap picture;
        picture.CopyFromIcon(MakeTrayIconPicture(TrayIconIdOfChoice(choice, row)));
        item->SetBitmap(picture);
        menu.Append(item);
        item->Check(choice == m_iconChoice[row]);
    }
    const int chosen = m_runIconMenu(menu, row) - kFirstIconMenuId;
    // wxID_NONE or any id outside the four items leaves the choice alone, as does picking the
    // current one, which keeps the page unmodified. Example: the third item answers base+2, so
    // chosen is 2.
    if (chosen < 0 || chosen >= kChoices || chosen == m_iconChoice[row]) {
        return;
    }
    m_iconChoice[row] = chosen;
    LoadIcon(row);
    m_iconButton[row]->Refresh();
    SetModified(true);
}

int CProgPropTaskbar::RunIconMenu(wxMenu& menu, int row) {
    const wxWindow* change = FindWindow(IDC_CHANGE_FIRST + row);
    // The menu opens just under the row's Change button, from its position plus its height.
    return GetPopupMenuSelectionFromUser(menu, change->GetPosition() +
                                                   wxPoint(0, change->GetSize().GetHeight()));
}

void CProgPropTaskbar::OnDrawItem(int row, wxDC& dc, const wxRect& rect) {
    // Nothing is drawn while the icon is off or before the check box exists.
    if (!m_enableIcon || !m_enableIcon->GetValue()) {
        return;
    }
    // Centred vertically: in a 22 pixel high rectangle the 16 pixel icon starts 3 pixels down.
    dc.DrawIcon(MakeTrayIconPicture(m_iconId[row]), rect.GetLeft(),
                rect.GetTop() + (rect.GetHeight() - kIconSize) / 2);
}

bool CProgPropTaskbar::OnApply() {
    CProgramKeyWrites writes;
    CRegistry& key = writes.Key();
    writes.Note(key.WriteDword("DisableTaskbarIcon", m_enableIcon->GetValue() ? 0 : 1));
    const std::string typed = m_password->GetValue().utf8_string();
    // The stored hash is kept only when the box is checked, a hash was stored and nothing was
    // typed since, so the placeholder is never hashed. A checked box with an empty edit deletes
    // the password, as an unchecked one does.
    const bool keepStored = m_usePassword->GetValue() && m_hasStoredPassword && !m_passwordEdited;
    if (keepStored) {
        // The stored hash stays as it is.
    } else if (m_usePassword->GetValue() && !typed.empty()) {
        writes.Note(key.WriteString("Password", HashHttpPassword(typed)));
    } else {
        key.DeleteValue("Password");
    }
    for (int row = 0; row < kIconRows; ++row) {
        writes.Note(key.WriteDword(kChoiceValues[row], static_cast<DWORD>(m_iconChoice[row])));
    }
    // What was typed stays on the page until it is saved.
    if (!writes.Finish()) {
        // A failed write leaves the page's flags as they were, and Apply is refused.
        return false;
    }
    // The flags now match what is stored, and the placeholder replaces the typed text without
    // setting the edited flag.
    m_hasStoredPassword = keepStored || (m_usePassword->GetValue() && !typed.empty());
    m_passwordEdited = false;
    if (m_hasStoredPassword) {
        m_password->ChangeValue(kStoredPasswordPlaceholder);
    }
    if (m_reloadTaskbar) {
        m_reloadTaskbar();
    }
    return CPropertyPage::OnApply();
}
