#include "settings/gui/module_time_switch.h"

#include "engine/quillmere_doc.h"

#include <wx/listbox.h>
#include <wx/sizer.h>

namespace {
constexpr int kEntryList = 1139;
} // namespace

std::string CModuleTimeSwitch::GetModulName() {
    return Text(5100);
}

void CModuleTimeSwitch::GetBlockIds(std::vector<int>& ids) {
    ids.push_back(kBlockId);
}

void CModuleTimeSwitch::CreateControls(wxBoxSizer& page) {
    auto* list = new wxListBox(this, kEntryList, wxDefaultPosition, wxSize(320, 160));
    AddRow(page)->Add(list, 1, wxEXPAND);
}

BOOL CModuleTimeSwitch::InitModule() {
    CQuillmereDoc* doc = GetDocument();
    m_entries.clear();
    if (doc) {
        for (const auto& entry : doc->m_schedule) {
            m_entries.push_back(std::make_unique<CScheduleEntry>(*entry));
        }
        m_hasWorkingCopy = true;
    }
    FillList();
    // The set-up's own write-back reports a change: showing the page marks its camera edited.
    OnSettingChanged();
    return CModule::InitModule();
}

void CModuleTimeSwitch::FillList() {
    auto* list = Ctl<wxListBox>(kEntryList);
    list->Clear();
    for (const auto& entry : m_entries) {
        list->Append(
            wxString::FromUTF8(entry->Describe(true, true) + " - " + entry->Describe(false, true)));
    }
}

void CModuleTimeSwitch::ApplyToDocument() {
    CQuillmereDoc* doc = GetDocument();
    if (!doc || !m_hasWorkingCopy) {
        return;
    }
    auto lock = doc->LockSettings();
    doc->m_schedule.clear();
    for (const auto& entry : m_entries) {
        doc->m_schedule.push_back(std::make_unique<CScheduleEntry>(*entry));
    }
}
