/*
 * Edits a camera's time schedule through an editor that works on a copy. Showing the page loads
 * the camera's schedule into the editor, later updates reload it, and Apply copies the editor's
 * contents back. A page never shown has no copy, so updating, applying and validating leave the
 * camera alone.
 */
#include "settings/gui/module_time_switch.h"

#include "engine/quillmere_doc.h"
#include "settings/gui/schedule_editor.h"

#include <wx/sizer.h>

std::string CModuleTimeSwitch::GetModulName() {
    return Text(5100);
}

void CModuleTimeSwitch::GetBlockIds(std::vector<int>& ids) {
    ids.push_back(kBlockId);
}

void CModuleTimeSwitch::CreateControls(wxBoxSizer& page) {
    m_editor = new CScheduleEditor(this);
    m_editor->m_onChange = [this] { OnSettingChanged(); };
    page.Add(m_editor, 1, wxEXPAND | wxALL, 4);
}

BOOL CModuleTimeSwitch::InitModule() {
    if (CQuillmereDoc* doc = GetDocument()) {
        m_editor->SetUp(doc->m_schedule);
        // Set only when there is a document, so a page without one never writes a schedule back or
        // has its times checked.
        m_hasWorkingCopy = true;
    }
    // The set-up's own write-back reports a change: showing the page marks its camera edited.
    OnSettingChanged();
    return CModule::InitModule();
}

void CModuleTimeSwitch::OnUpdate() {
    CQuillmereDoc* doc = GetDocument();
    if (doc && m_hasWorkingCopy) {
        m_editor->SetUp(doc->m_schedule);
    }
}

void CModuleTimeSwitch::ApplyToDocument() {
    CQuillmereDoc* doc = GetDocument();
    if (!doc || !m_hasWorkingCopy) {
        return;
    }
    m_editor->CopyTo(doc->m_schedule);
}

bool CModuleTimeSwitch::TakeCounts() const {
    return CModule::TakeCounts() && (!m_hasWorkingCopy || m_editor->TakeTimes());
}
