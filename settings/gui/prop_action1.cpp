#include "settings/gui/prop_action1.h"

#include "engine/program_arguments.h"
#include "engine/quillmere_doc.h"
#include "platform/child_process.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"
#include "shell/duration_text.h"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

namespace {

constexpr int kEdits[] = {CPropAction1::IDC_SOUND_FILE, CPropAction1::IDC_RATE_LIMIT,
                          CPropAction1::IDC_PARAMETER, CPropAction1::IDC_PROGRAM,
                          CPropAction1::IDC_MINIMIZE_LIMIT};
constexpr int kChecks[] = {CPropAction1::IDC_PLAY_SOUND, CPropAction1::IDC_RUN_PROGRAM,
                           CPropAction1::IDC_RATE_LIMIT_ON, CPropAction1::IDC_MINIMIZE,
                           CPropAction1::IDC_FOREGROUND};

} // namespace

CPropAction1::CPropAction1(CQuillmereDoc* doc)
    : CPropertyPage(qm::gui::LoadText(IDS_PAGE_SOUND_PROGRAM), "IDD_PROP_ACTION1"), m_pDoc(doc) {}

bool CPropAction1::OnInitDialog() {
    m_initialising = true;
    CEventSettings settings = m_pDoc->Records().Events();
    ShowCheck(IDC_PLAY_SOUND, settings.m_playSound);
    ShowText(IDC_SOUND_FILE, settings.m_soundFile);
    ShowCheck(IDC_RUN_PROGRAM, settings.m_runProgram);
    ShowCheck(IDC_RATE_LIMIT_ON, settings.m_runRateLimitOn);
    ShowText(IDC_PARAMETER, settings.m_commandLine);
    ShowText(IDC_PROGRAM, settings.m_program);
    ShowText(IDC_RATE_LIMIT, FormatDuration(settings.m_runRateLimit, false));
    ShowCheck(IDC_MINIMIZE, settings.m_minimizeForeground);
    ShowText(IDC_MINIMIZE_LIMIT, FormatDuration(settings.m_minimizeRateLimit, false));
    ShowCheck(IDC_FOREGROUND, settings.m_bringToForeground);

    for (int id : kEdits) {
        FindWindow(id)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnControlChanged(); });
    }
    for (int id : kChecks) {
        FindWindow(id)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnControlChanged(); });
    }
    FindWindow(IDC_BROWSE_SOUND)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseSound(); });
    FindWindow(IDC_BROWSE_PROGRAM)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        OnBrowseProgram();
    });
    FindWindow(IDC_TEST)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTestProgram(); });
    m_initialising = false;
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
    FindWindow(IDC_MINIMIZE_LIMIT)->Enable(Checked(IDC_MINIMIZE));
    FindWindow(IDC_RATE_LIMIT_ON)->Enable(program);
    FindWindow(IDC_RATE_LIMIT)->Enable(program && Checked(IDC_RATE_LIMIT_ON));
    for (int id : {IDC_PROGRAM, IDC_PARAMETER, IDC_BROWSE_PROGRAM, IDC_TEST}) {
        FindWindow(id)->Enable(program);
    }
    SetModified();
}

bool CPropAction1::OnApply() {
    m_pDoc->Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& settings = records.m_eventSettings;
        settings.m_playSound = Checked(IDC_PLAY_SOUND) ? TRUE : FALSE;
        settings.m_soundFile = EditText(IDC_SOUND_FILE);
        settings.m_runProgram = Checked(IDC_RUN_PROGRAM) ? TRUE : FALSE;
        settings.m_runRateLimitOn = Checked(IDC_RATE_LIMIT_ON) ? TRUE : FALSE;
        settings.m_commandLine = EditText(IDC_PARAMETER);
        settings.m_program = EditText(IDC_PROGRAM);
        settings.m_runRateLimit = static_cast<int>(ParseDuration(EditText(IDC_RATE_LIMIT), false));
        settings.m_minimizeForeground = Checked(IDC_MINIMIZE) ? TRUE : FALSE;
        settings.m_minimizeRateLimit =
            static_cast<int>(ParseDuration(EditText(IDC_MINIMIZE_LIMIT), false));
        settings.m_bringToForeground = Checked(IDC_FOREGROUND) ? TRUE : FALSE;
    });
    return CPropertyPage::OnApply();
}

void CPropAction1::Browse(int id, UINT filter) {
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
    const CImageEntry* testImage = m_makeTestImage ? m_makeTestImage() : nullptr;
    const std::vector<std::string> arguments = TestArguments(testImage);
    if (arguments.front().empty() || !qm::StartDetachedProcess(arguments)) {
        qm::MessageBox(qm::LoadString(IDS_PROGRAM_TEST_FAILED), qm::MB_OK | qm::MB_ICONEXCLAMATION);
    }
}
