#include "settings/gui/module_mail.h"

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {
constexpr int kEventList = 1202;
constexpr int kEventTextBase = 6000;
constexpr int kEventCount = 4;
constexpr int kCheckedAtStart = 2; // "Motion Detection Inactivity"
} // namespace

std::string CModuleMailSettings::GetModulName() {
    return Text(5100);
}

void CModuleMailSettings::CreateControls(wxBoxSizer& page) {
    wxBoxSizer* row = AddRow(page);
    AddLabel(*row, 5000);
    AddRadio(*row, 1058, true);
    AddRadio(*row, 1059, false);
    row = AddRow(page);
    AddEdit(*row, 5001, 1007);
    AddEdit(*row, 5002, 1060);
    row = AddRow(page);
    AddEdit(*row, 5003, 1193);
    // The password is masked, and this page stores nothing.
    AddEdit(*row, 5004, 1194, 5005, wxTE_PASSWORD);
    row = AddRow(page);
    AddChoice(*row, 5006, 1013, false);
    AddButton(*row, 1015);
    AddButton(*row, 1016);
    AddCheck(*AddRow(page), 1034);
    AddLabel(*AddRow(page), 5007);
    auto* events = new wxCheckListBox(this, kEventList, wxDefaultPosition, wxSize(260, 80));
    AddRow(page)->Add(events, 0);
    events->Bind(wxEVT_LISTBOX, &CModule::ReportChange, this);
    events->Bind(wxEVT_CHECKLISTBOX, &CModule::ReportChange, this);
    AddEdit(*AddRow(page), 5008, 1061);
    AddEdit(*AddRow(page), 5009, 1079, 0, wxTE_MULTILINE);
    row = AddRow(page);
    AddCheck(*row, 1018);
    AddEdit(*row, 0, 1173, 5010);
    row = AddRow(page);
    AddCheck(*row, 1010);
    AddEdit(*row, 0, 1078);
    AddEdit(*AddRow(page), 0, 1017, 0, wxTE_MULTILINE, false);
    AddButton(*AddRow(page), 1012);
}

void CModuleMailSettings::OnInitialUpdate() {
    CModule::OnInitialUpdate();
    auto* events = Ctl<wxCheckListBox>(kEventList);
    events->Clear();
    for (int i = 0; i < kEventCount; ++i) {
        events->Append(wxString::FromUTF8(Text(kEventTextBase + i)));
    }
    events->Check(kCheckedAtStart);
    events->SetSelection(0);
    OnUpdate();
}

void CModuleMailSettings::OnUpdate() {
    if (!FindWindow(1058)) {
        return;
    }
    Ctl<wxRadioButton>(1058)->SetValue(true);
    EnableControls();
    CModule::OnUpdate();
}

void CModuleMailSettings::OnSettingChanged() {
    EnableControls();
    CModule::OnSettingChanged();
}

void CModuleMailSettings::EnableControls() {
    const bool smtp = Ctl<wxRadioButton>(1059)->GetValue();
    for (int id : {1007, 1060, 1193, 1194}) {
        FindWindow(id)->Enable(smtp);
    }
    auto* events = Ctl<wxCheckListBox>(kEventList);
    const int selected = events->GetSelection();
    const bool selectedChecked = selected != wxNOT_FOUND && events->IsChecked(selected);
    for (int id : {1018, 1173, 1061, 1079, 1012}) {
        FindWindow(id)->Enable(selectedChecked);
    }
    bool anyChecked = false;
    for (unsigned i = 0; i < events->GetCount(); ++i) {
        anyChecked = anyChecked || events->IsChecked(i);
    }
    FindWindow(1078)->Enable(anyChecked);
    FindWindow(1010)->Enable(anyChecked);
}

std::string CModuleDialUp::GetModulName() {
    return Text(5100);
}

void CModuleDialUp::CreateControls(wxBoxSizer& page) {
    AddChoice(*AddRow(page), 5000, 1036, false);
    AddEdit(*AddRow(page), 5001, 1041, 0, 0, false);
    AddEdit(*AddRow(page), 5002, 1042, 0, wxTE_PASSWORD, false);
    AddEdit(*AddRow(page), 5003, 1043, 0, 0, false);
    AddLabel(*AddRow(page), 1040);
    AddButton(*AddRow(page), 1044);
    AddLabel(*AddRow(page), 5004);
}
