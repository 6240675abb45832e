/*
 * Gives the pages bound to the camera settings field table their shared behaviour. A fill writes a
 * local copy of the camera's records into the controls. A change reads the capture, event and
 * switch records back into the live set at once. Apply reads the upload, page and dial-up records
 * and the document's own fields. m_updating brackets each fill, so notifications that controls
 * raise while being filled are not taken as edits. The file also builds the sheet link and the
 * file browse button.
 */
#include "settings/gui/module_bound_page.h"

#include "engine/quillmere_doc.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "settings/gui/prop_sheet.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
constexpr int kSheetNoteText = 7000;
constexpr int kNoteWidth = 420;

// Walks the sheet's pages until it meets the asked-for page or reaches the contents page, which
// ends the walk. A page that is not found opens the sheet at index 0.
int SheetPageIndex(ManualPage page) {
    int index = 0;
    while (CPropSheet::GetManualPage(index) != page &&
           CPropSheet::GetManualPage(index) != ManualPage::kContents) {
        ++index;
    }
    return CPropSheet::GetManualPage(index) == page ? index : 0;
}
} // namespace

CModuleBoundPage::CModuleBoundPage(int templateId, std::vector<int> blockIds)
    : CModule(templateId), m_blockIds(std::move(blockIds)) {}

void CModuleBoundPage::GetBlockIds(std::vector<int>& ids) {
    ids.insert(ids.end(), m_blockIds.begin(), m_blockIds.end());
}

void CModuleBoundPage::AddSheetLink(wxSizer& page, ManualPage sheetPage) {
    auto* note = new wxStaticText(this, IDC_SHEET_NOTE, wxString::FromUTF8(Text(kSheetNoteText)));
    note->Wrap(kNoteWidth);
    AddRow(page)->Add(note, 0, wxALIGN_CENTER_VERTICAL);
    auto* open =
        new wxButton(this, IDC_OPEN_SHEET, qm::gui::LoadText(IDS_MODULE_OPEN_CAMERA_SETTINGS));
    AddRow(page)->Add(open);
    // The host and the document are checked at the time of the click, because either may be unset
    // by then.
    open->Bind(wxEVT_BUTTON, [this, sheetPage](wxCommandEvent&) {
        if (GetHost() && GetDocument()) {
            GetHost()->OpenCameraSettings(*GetDocument(), SheetPageIndex(sheetPage));
        }
    });
}

void CModuleBoundPage::AddBrowse(wxSizer& sizer, int id, int editId, UINT filter) {
    // The edit's current text opens the dialog as its default file. SetValue, unlike ChangeValue,
    // sends a text event, so a chosen path goes the same way as typed text.
    AddButton(sizer, id)->Bind(wxEVT_BUTTON, [this, editId, filter](wxCommandEvent&) {
        auto* edit = Ctl<wxTextCtrl>(editId);
        wxFileDialog dialog(this, wxString(), wxString(), edit->GetValue(),
                            qm::gui::LoadText(filter), wxFD_OPEN);
        if (dialog.ShowModal() == wxID_OK) {
            edit->SetValue(dialog.GetPath());
        }
    });
}

void CModuleBoundPage::EnableIf(int id, bool enable) {
    // A control the page lacks is skipped, so EnableControls may name ids that are not present.
    if (wxWindow* control = FindWindow(id)) {
        control->Enable(enable);
    }
}

bool CModuleBoundPage::IsChecked(int id) const {
    const auto* check = Ctl<wxCheckBox>(id);
    return check && check->GetValue();
}

void CModuleBoundPage::OnUpdate() {
    Fill(true);
    CModule::OnUpdate();
}

void CModuleBoundPage::Fill(bool withApplied) {
    CQuillmereDoc* doc = GetDocument();
    // Nothing is filled before the page's window exists; that window is made the first time the
    // page is shown.
    if (!doc || !GetHandle()) {
        return;
    }
    // Must stay set until the final step below, because OnSettingChanged ignores every
    // notification while it is true.
    m_updating = true;
    const CCameraRecordSet records = doc->Records().Copy();
    m_fields.Write(records.m_captureSettings);
    m_fields.Write(records.m_eventSettings);
    m_fields.Write(records.m_switchSettings);
    WriteOwnControls(records);
    // On activation withApplied is false, so edits that wait for Apply keep what the user typed.
    if (withApplied) {
        m_fields.Write(records.m_uploadSettings);
        m_fields.Write(records.m_htmlSettings);
        m_fields.Write(records.m_rasSettings);
        m_fields.Write(*doc);
    }
    // Runs after all writes, so IsChecked sees the filled values.
    EnableControls();
    m_updating = false;
}

void CModuleBoundPage::OnSettingChanged() {
    CQuillmereDoc* doc = GetDocument();
    // Changes that arrive during a fill, or on a page with no camera, write nothing and do not
    // enable Apply.
    if (m_updating || !doc) {
        return;
    }
    // Only the live records are taken here; fields that wait for Apply stay in the controls until
    // ApplyToDocument.
    doc->Records().Edit([&](CCameraRecordSet& records) {
        m_fields.Read(records.m_captureSettings);
        m_fields.Read(records.m_eventSettings);
        m_fields.Read(records.m_switchSettings);
        ReadOwnControls(records);
    });
    EnableControls();
    CModule::OnSettingChanged();
}

void CModuleBoundPage::ApplyToDocument() {
    CQuillmereDoc* doc = GetDocument();
    if (!doc || !GetHandle()) {
        return;
    }
    doc->Records().Edit([&](CCameraRecordSet& records) {
        m_fields.Read(records.m_uploadSettings);
        m_fields.Read(records.m_htmlSettings);
        m_fields.Read(records.m_rasSettings);
    });
    // The document's own fields are read outside Edit because they are not part of the record set.
    m_fields.Read(*doc);
}

// Another page may have changed what this page shows and the camera follows; what waits for
// Apply stays as typed.
void CModuleBoundPage::OnActivateView(bool activate) {
    if (activate) {
        Fill(false);
    }
    CModule::OnActivateView(activate);
}
