/*
 * Edits a camera's local alarm actions: playing a sound, running a program with a rate limit, and
 * minimising or bringing the window forward. OnInitDialog binds each control to an event setting
 * through m_fields and fills it from the document's records; control changes come back through
 * OnControlChanged, which sets which controls are enabled. OnApply checks the counts and writes
 * the fields into the records; the Test button runs the program once.
 */
#include "settings/gui/prop_action1.h"

#include "engine/camera_settings_fields.h"
#include "engine/program_arguments.h"
#include "engine/quillmere_doc.h"
#include "platform/child_process.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

CPropAction1::CPropAction1(CQuillmereDoc* doc)
    : CPropertyPage(qm::gui::LoadText(IDS_PAGE_SOUND_PROGRAM), "IDD_PROP_ACTION1"), m_pDoc(doc) {}

bool CPropAction1::OnInitDialog() {
    // Set while binding and filling, so the binder's change callbacks neither mark the page
    // changed nor touch enable states early.
    m_initialising = true;
    m_fields.Bind(Check(IDC_PLAY_SOUND), qm::kEventPlaySound);
    m_fields.Bind(Edit(IDC_SOUND_FILE), qm::kEventSoundFile);
    m_fields.Bind(Check(IDC_RUN_PROGRAM), qm::kEventRunProgram);
    m_fields.Bind(Check(IDC_RATE_LIMIT_ON), qm::kEventRunRateLimitOn);
    m_fields.Bind(Edit(IDC_PARAMETER), qm::kEventCommandLine);
    m_fields.Bind(Edit(IDC_PROGRAM), qm::kEventProgram);
    m_fields.BindDuration(Edit(IDC_RATE_LIMIT), qm::kEventRunRateLimit, false);
    m_fields.Bind(Check(IDC_MINIMIZE), qm::kEventMinimizeForeground);
    m_fields.BindDuration(Edit(IDC_MINIMIZE_LIMIT), qm::kEventMinimizeRateLimit, false);
    m_fields.Bind(Check(IDC_FOREGROUND), qm::kEventBringToForeground);
    m_fields.Write(m_pDoc->Records().Events());

    FindWindow(IDC_BROWSE_SOUND)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseSound(); });
    FindWindow(IDC_BROWSE_PROGRAM)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        OnBrowseProgram();
    });
    FindWindow(IDC_TEST)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTestProgram(); });
    m_initialising = false;
    // One call sets the enable states, then the modified flag it set is cleared.
    OnControlChanged();
    SetModified(false);
    return true;
}

void CPropAction1::OnControlChanged() {
    if (m_initialising) {
        return;
    }
    const bool sound = Checked(IDC_PLAY_SOUND);
    const bool program = Checked(IDC_RUN_PROGRAM);
    FindWindow(IDC_SOUND_FILE)->Enable(sound);
    FindWindow(IDC_BROWSE_SOUND)->Enable(sound);
    // The minimise limit depends only on its own box, not on the program box.
    FindWindow(IDC_MINIMIZE_LIMIT)->Enable(Checked(IDC_MINIMIZE));
    FindWindow(IDC_RATE_LIMIT_ON)->Enable(program);
    FindWindow(IDC_RATE_LIMIT)->Enable(program && Checked(IDC_RATE_LIMIT_ON));
    for (int id : {IDC_PROGRAM, IDC_PARAMETER, IDC_BROWSE_PROGRAM, IDC_TEST}) {
        FindWindow(id)->Enable(program);
    }
    SetModified();
}

bool CPropAction1::OnApply() {
    // Refused counts leave the records untouched and fail the apply.
    if (!m_fields.TakeCounts()) {
        return false;
    }
    m_pDoc->Records().Edit(
        [&](CCameraRecordSet& records) { m_fields.Read(records.m_eventSettings); });
    return CPropertyPage::OnApply();
}

void CPropAction1::Browse(int id, UINT filter) {
    // The dialog opens on the current edit text.
    wxFileDialog dialog(this, wxString(), wxString(), wxString::FromUTF8(EditText(id)),
                        qm::gui::LoadText(filter), wxFD_OPEN);
    if (dialog.ShowModal() == wxID_OK) {
        static_cast<wxTextCtrl*>(FindWindow(id))->ChangeValue(dialog.GetPath());
    }
    // Marked changed also when the dialog was cancelled, as the page always did.
    SetModified();
}

void CPropAction1::OnBrowseSound() {
    Browse(IDC_SOUND_FILE, IDS_SOUND_FILES_FILTER);
}

void CPropAction1::OnBrowseProgram() {
    Browse(IDC_PROGRAM, IDS_PROGRAM_FILES_FILTER);
}

std::vector<std::string> CPropAction1::TestArguments(const CImageEntry* testImage) const {
    return BuildProgramArguments(m_pDoc, EditText(IDC_PROGRAM), EditText(IDC_PARAMETER), testImage);
}

void CPropAction1::OnTestProgram() {
    // Without a test image maker the run gets no picture.
    const CImageEntry* testImage = m_makeTestImage ? m_makeTestImage() : nullptr;
    const std::vector<std::string> arguments = TestArguments(testImage);
    // The first argument is the program; an empty one is reported like a failed start.
    if (arguments.front().empty() || !qm::StartDetachedProcess(arguments)) {
        qm::MessageBox(qm::LoadString(IDS_PROGRAM_TEST_FAILED), qm::MB_OK | qm::MB_ICONEXCLAMATION);
    }
}
