/*
 * Edits the camera's schedule and its auto-start flag. CreateControls puts a CScheduleEditor into
 * the SCHEDULE_PLACE panel. OnInitDialog loads both values from the document, and OnApply writes
 * them back only after the editor accepts its times. Any change in the editor or the checkbox
 * marks the page modified.
 */
#include "settings/gui/prop_date.h"

#include "engine/quillmere_doc.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "settings/gui/schedule_editor.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

CPropDate::CPropDate(CQuillmereDoc* doc)
    : CPropertyPage(qm::gui::LoadText(IDS_PAGE_ACTIVITY_TIMING), "IDD_PROP_DATE"), m_pDoc(doc) {
    SetHasHelp(true);
}

void CPropDate::CreateControls() {
    CPropertyPage::CreateControls();
    wxWindow* place = FindWindow(XRCID("SCHEDULE_PLACE"));
    m_editor = new CScheduleEditor(place);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_editor, 1, wxEXPAND);
    place->SetSizer(sizer);
    m_editor->m_onChange = [this] { SetModified(); };
    FindWindow(IDC_AUTO_START)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SetModified(); });
}

bool CPropDate::OnInitDialog() {
    m_editor->SetUp(m_pDoc->m_schedule);
    m_autoStart = m_pDoc->m_autoStart;
    ShowCheck(IDC_AUTO_START, m_autoStart != FALSE);
    return true;
}

bool CPropDate::OnApply() {
    // A false from TakeTimes refuses the Apply. Neither the document's schedule nor its auto-start
    // flag is touched.
    if (!m_editor->TakeTimes()) {
        return false;
    }
    m_autoStart = Checked(IDC_AUTO_START) ? TRUE : FALSE;
    m_editor->CopyTo(m_pDoc->m_schedule);
    m_pDoc->m_autoStart = m_autoStart;
    return CPropertyPage::OnApply();
}
