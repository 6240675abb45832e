/*
 * Binds the page's checkboxes and edits to the event settings through m_fields, and fills the
 * folder fields from the sheet's copy of the capture settings. Each change goes through
 * OnControlChanged, which sets which controls are enabled and asks m_freeSpace about the typed
 * folder away from the GUI thread; ShowFreeSpace shows the answer. OnApply checks the counts and
 * the folder, normalizes both folder texts, writes everything inside the document's records Edit,
 * and commits the sheet's capture settings. OnAdvanced lets a dialog edit the document's records
 * directly, and restores a snapshot of the event settings if the dialog is cancelled.
 */
#include "settings/gui/prop_save_image.h"

#include "engine/app_services.h"
#include "engine/camera_settings_fields.h"
#include "engine/quillmere_doc.h"
#include "platform/folder_access.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/user_services.h"
#include "settings/gui/advanced_save_image_dlg.h"
#include "settings/gui/folder_browser.h"
#include "settings/gui/prop_sheet.h"

#include <cstdint>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

namespace {

// Indexed by image type, so the order must match GetChosenImageType: index 0 BMP, 1 JPG, 2 PNG.
// OnInitDialog selects kFormatRadios[type] and binds every entry to OnControlChanged.
const char* const kFormatRadios[] = {"IDC_SAVE_BMP", "IDC_SAVE_JPG", "IDC_SAVE_PNG"};

// True for empty text and for text made only of spaces and tabs. Any other character, including a
// newline, counts as content.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t") == std::string::npos;
}

// Edits hold wxString, while the settings, the folder check and the disk query take UTF-8
// std::string.
std::string Utf8(const wxString& text) {
    return text.ToStdString(wxConvUTF8);
}

// Only an absolute folder is asked about; the file system of a relative one is unknown.
bool IsCheckableFolder(const std::string& folder) {
    // IsBlank runs first, so front() is never called on an empty string. A folder of only spaces
    // is not asked about.
    return !IsBlank(folder) && folder.front() == '/';
}

// Returns nullopt when GetDiskFreeMB reports failure. This keeps an unreadable folder apart from
// one that really has 0 MB free.
std::optional<std::uint64_t> FreeMegabytes(const std::string& folder) {
    std::uint64_t freeMB = 0;
    if (!CAppServices::GetDiskFreeMB(folder, freeMB)) {
        return std::nullopt;
    }
    return freeMB;
}

// What the page's check asks of a folder, off the GUI thread.
template <class State> State AskFolder(const std::string& folder) {
    // Braced in member order: freeMB, then writeProblem. The state type is a template parameter
    // because FolderState is private to the page and is named only in the page's constructor.
    return {FreeMegabytes(folder), FolderWriteProblem(folder)};
}

} // namespace

// m_freeSpace is given the function that asks a folder and a callback that shows each answer. The
// callback ignores the folder it is passed and shows the state it receives.
CPropSaveImage::CPropSaveImage()
    : CPropertyPage(qm::gui::LoadText(IDS_TAB_SAVE_IMAGE), "IDD_PROP_SAVE_IMAGE"),
      m_freeSpace(
          AskFolder<FolderState>,
          [this](const std::string&, const FolderState& state) { ShowFreeSpace(state); },
          CFolderCheck<FolderState>::Reuse::kAskedAgain) {
    SetHasHelp(true);
}

// Check, Edit and Radio look up a child by its XRC name. The static_cast relies on the resource
// declaring that control with this type.
wxCheckBox* CPropSaveImage::Check(const char* name) const {
    return static_cast<wxCheckBox*>(FindWindow(XRCID(name)));
}

wxTextCtrl* CPropSaveImage::Edit(const char* name) const {
    return static_cast<wxTextCtrl*>(FindWindow(XRCID(name)));
}

wxRadioButton* CPropSaveImage::Radio(const char* name) const {
    return static_cast<wxRadioButton*>(FindWindow(XRCID(name)));
}

// For example "/data/pics" becomes "/data/pics/" and "/data/pics/" stays as it is. Blank text asks
// CheckImageDir, with an empty path, for this camera's folder.
std::string CPropSaveImage::NormalizeDirectory(const std::string& text,
                                               const CQuillmereDoc* camera) {
    if (IsBlank(text)) {
        return CQuillmereDoc::CheckImageDir("", camera);
    }
    return text.back() == '/' ? text : text + "/";
}

// For example "//cam/%d" becomes "cam/%d/", while "", "/" and "///" all give an empty template.
// After the substr the text is never empty, so back() is always safe to call.
std::string CPropSaveImage::NormalizeSubDirectory(const std::string& text) {
    const size_t first = text.find_first_not_of('/');
    if (first == std::string::npos) {
        return std::string();
    }
    std::string folder = text.substr(first);
    return folder.back() == '/' ? folder : folder + "/";
}

// A checked BMP radio, and the case where no radio is checked, both give 0.
int CPropSaveImage::GetChosenImageType() const {
    if (Radio("IDC_SAVE_JPG")->GetValue()) {
        return 1;
    }
    return Radio("IDC_SAVE_PNG")->GetValue() ? 2 : 0;
}

// Fields are bound before Write, so Write can fill them. The change handlers are bound only after
// every value has been set.
bool CPropSaveImage::OnInitDialog() {
    CQuillmereDoc* doc = CPropSheet::FromPage(this)->GetDocument();
    const CCaptureSettings& copy = *CPropSheet::GetSheetSettings(this);
    m_fields.Bind(Check("IDC_SAVE_MOTION"), qm::kEventSaveImages);
    m_fields.Bind(Check("IDC_SAVE_PERIODIC"), qm::kEventTimerPictures);
    m_fields.Bind(Check("IDC_KEEP_MOTION"), qm::kEventLimitMotionPictures);
    m_fields.Bind(Check("IDC_KEEP_PERIODIC"), qm::kEventLimitTimerPictures);
    m_fields.Bind(Check("IDC_STATIC_MOTION"), qm::kEventStaticNameForMotion);
    m_fields.Bind(Check("IDC_STATIC_PERIODIC"), qm::kEventStaticNameForTimer);
    m_fields.Bind(Check("IDC_DELETE_OLD"), qm::kEventDeleteByAge);
    m_fields.BindDuration(Edit("IDC_PERIOD"), qm::kEventTimerPeriod, true);
    m_fields.Bind(Edit("IDC_POST_COUNT"), qm::kEventPostAlarmPictures);
    m_fields.Bind(Edit("IDC_PRE_COUNT"), qm::kEventPreAlarmPictures);
    m_fields.Bind(Edit("IDC_KEEP_MOTION_COUNT"), qm::kEventMotionPicturesKept);
    m_fields.Bind(Edit("IDC_KEEP_PERIODIC_COUNT"), qm::kEventTimerPicturesKept);
    m_fields.Bind(Edit("IDC_MB_REMAIN"), qm::kEventFreeSpaceMinimum);
    m_fields.Bind(Edit("IDC_DAYS"), qm::kEventMaximumAge);
    // The event fields come from the document's records, while the folder fields above and below
    // come from the sheet's copy of the capture settings.
    const CEventSettings events = doc->Records().Events();
    m_fields.Write(events);
    Check("IDC_USE_SUBDIRECTORY")->SetValue(copy.m_useSubFolder);
    Edit("IDC_DIRECTORY")->ChangeValue(wxString::FromUTF8(copy.m_imageDir));
    Edit("IDC_SUBDIRECTORY")->ChangeValue(wxString::FromUTF8(copy.m_subFolderTemplate));
    // A stored type outside 0..2 (for example 5) shows as BMP, which keeps the kFormatRadios index
    // inside the array.
    const int type = events.m_imageType >= 0 && events.m_imageType <= 2 ? events.m_imageType : 0;
    Radio(kFormatRadios[type])->SetValue(true);

    Check("IDC_USE_SUBDIRECTORY")->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        OnControlChanged();
    });
    for (const char* name : {"IDC_DIRECTORY", "IDC_SUBDIRECTORY"}) {
        Edit(name)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnControlChanged(); });
    }
    // Skip lets the default focus handling still run. Leaving the edit asks with RequestNow, where
    // typing asks with Request in OnControlChanged.
    Edit("IDC_DIRECTORY")->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        const std::string folder = Utf8(Edit("IDC_DIRECTORY")->GetValue());
        if (IsCheckableFolder(folder)) {
            m_freeSpace.RequestNow(folder);
        }
    });
    for (const char* name : kFormatRadios) {
        Radio(name)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnControlChanged(); });
    }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, XRCID("IDC_BROWSE"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdvanced(); }, XRCID("IDC_ADVANCED"));
    // Sets the enable states and the free-space line for the loaded values. OnControlChanged also
    // marks the page as modified, which the next line undoes.
    OnControlChanged();
    SetModified(false);
    return true;
}

// Save-type checkboxes gate everything else. With only periodic saving checked, the folder, format
// and space controls are enabled, but the motion counts are not. A keep-count edit needs both its
// save checkbox and its keep checkbox checked.
void CPropSaveImage::OnControlChanged() {
    const bool motion = Check("IDC_SAVE_MOTION")->GetValue();
    const bool periodic = Check("IDC_SAVE_PERIODIC")->GetValue();
    const bool keepMotion = Check("IDC_KEEP_MOTION")->GetValue();
    const bool keepPeriodic = Check("IDC_KEEP_PERIODIC")->GetValue();
    Edit("IDC_PERIOD")->Enable(periodic);
    for (const char* name : {"IDC_DIRECTORY", "IDC_BROWSE", "IDC_SAVE_BMP", "IDC_SAVE_JPG",
                             "IDC_SAVE_PNG", "IDC_MB_REMAIN"}) {
        FindWindow(XRCID(name))->Enable(motion || periodic);
    }
    for (const char* name :
         {"IDC_POST_COUNT", "IDC_PRE_COUNT", "IDC_KEEP_MOTION", "IDC_STATIC_MOTION"}) {
        FindWindow(XRCID(name))->Enable(motion);
    }
    // For example, motion on with keep-motion off leaves the motion count edit disabled.
    Edit("IDC_KEEP_MOTION_COUNT")->Enable(motion && keepMotion);
    Check("IDC_KEEP_PERIODIC")->Enable(periodic);
    Check("IDC_STATIC_PERIODIC")->Enable(periodic);
    Edit("IDC_KEEP_PERIODIC_COUNT")->Enable(periodic && keepPeriodic);
    Edit("IDC_DAYS")->Enable(Check("IDC_DELETE_OLD")->GetValue());
    const std::string folder = Utf8(Edit("IDC_DIRECTORY")->GetValue());
    const bool checkable = IsCheckableFolder(folder);
    // Shows any answer already known for this folder right away. A blank or relative folder clears
    // the line and is never asked about.
    ShowFreeSpace(checkable ? m_freeSpace.Known(folder) : std::nullopt);
    if (checkable) {
        m_freeSpace.Request(folder);
    }
    // Runs on every control change, including the ones m_fields reports, so any edit enables
    // Apply.
    SetModified();
}

// Empty until the folder's answer arrived, and for a folder whose space cannot be read; why
// pictures cannot be written there instead of a space they could not use.
void CPropSaveImage::ShowFreeSpace(const std::optional<FolderState>& state) {
    auto* freeSpace = static_cast<wxStaticText*>(FindWindow(XRCID("IDC_FREE_SPACE")));
    // A write problem takes precedence over the free space, because the space is of no use if
    // nothing can be written there.
    if (state && !state->writeProblem.empty()) {
        freeSpace->SetLabel(wxString::FromUTF8(
            qm::FormatString(IDS_FOLDER_NOT_WRITABLE, state->writeProblem.c_str())));
    } else if (state && state->freeMB) {
        // The format string takes an int, so the megabyte count is cast down from 64 bits.
        freeSpace->SetLabel(qm::FormatString(IDS_FREE_SPACE, static_cast<int>(*state->freeMB)));
    } else {
        freeSpace->SetLabel(wxString());
    }
}

bool CPropSaveImage::TakeFolder(const std::string& folder) {
    const bool inUse =
        Check("IDC_SAVE_MOTION")->GetValue() || Check("IDC_SAVE_PERIODIC")->GetValue();
    // A folder is not checked when neither save checkbox is on or when the path is not absolute.
    if (!inUse || !IsCheckableFolder(folder)) {
        return true;
    }
    const auto state = m_freeSpace.Await(folder, kFolderAnswerWait);
    // Only a known write problem refuses the folder. A low free space alone never blocks Apply.
    if (!state || state->writeProblem.empty()) {
        return true;
    }
    ShowFreeSpace(state);
    qm::MessageBox(
        qm::FormatString(IDS_FOLDER_REFUSED, folder.c_str(), state->writeProblem.c_str()),
        qm::MB_OK | qm::MB_ICONEXCLAMATION);
    // Focuses the edit and selects its whole text, so the user can type a different folder at
    // once.
    Edit("IDC_DIRECTORY")->SetFocus();
    Edit("IDC_DIRECTORY")->SelectAll();
    return false;
}

void CPropSaveImage::OnBrowse() {
    CInitialFolderBrowser browser(this);
    browser.SetFlags(CFolderBrowser::BIF_RETURNONLYFSDIRS | CFolderBrowser::BIF_STATUSTEXT);
    browser.SetInitialFolder(Edit("IDC_DIRECTORY")->GetValue());
    browser.SetTitle(wxString());
    if (browser.DoBrowse()) {
        // SetValue, unlike ChangeValue, raises wxEVT_TEXT. That runs OnControlChanged, which
        // re-enables the controls and asks about the new folder.
        Edit("IDC_DIRECTORY")->SetValue(browser.GetPath());
    }
}

// Nothing is written unless both the counts and the folder pass. The edits then show the
// normalized text that was stored.
bool CPropSaveImage::OnApply() {
    CPropSheet* sheet = CPropSheet::FromPage(this);
    CQuillmereDoc* doc = sheet->GetDocument();
    CCaptureSettings& copy = sheet->GetSettings();
    // Normalized before TakeFolder, so the check asks about the exact path that will be saved, for
    // example with its trailing "/".
    const std::string directory = NormalizeDirectory(Utf8(Edit("IDC_DIRECTORY")->GetValue()), doc);
    // The counts are checked first, so a bad count refuses Apply without waiting on the folder
    // check.
    if (!m_fields.TakeCounts() || !TakeFolder(directory)) {
        return false;
    }
    // ChangeValue raises no text event, so showing the stored form does not mark the page as
    // modified again.
    Edit("IDC_DIRECTORY")->ChangeValue(wxString::FromUTF8(directory));
    const std::string subFolder = NormalizeSubDirectory(Utf8(Edit("IDC_SUBDIRECTORY")->GetValue()));
    Edit("IDC_SUBDIRECTORY")->ChangeValue(wxString::FromUTF8(subFolder));
    CEventSettings taken;
    doc->Records().Edit([&](CCameraRecordSet& records) {
        copy.m_imageDir = directory;
        copy.m_subFolderTemplate = subFolder;
        // An empty template forces the sub-folder off even when its box is checked; the box is
        // then unchecked below to match.
        copy.m_useSubFolder =
            !subFolder.empty() && Check("IDC_USE_SUBDIRECTORY")->GetValue() ? TRUE : FALSE;
        CEventSettings& events = records.m_eventSettings;
        m_fields.Read(events);
        events.m_imageType = GetChosenImageType();
        taken = events;
    });
    // The fields as they were taken, so the user sees what the camera will use.
    m_fields.Write(taken);
    // Reflects the case where the value was forced off, for example a checked box with an empty
    // template now shows unchecked.
    Check("IDC_USE_SUBDIRECTORY")->SetValue(copy.m_useSubFolder);
    sheet->CommitCaptureSettings();
    return CPropertyPage::OnApply();
}

// The backup keeps the camera's own format: only this page's Apply changes it, so a Cancel here
// followed by a Cancel of the sheet leaves it as it was. The dialog's quality controls follow
// the format chosen on the page.
void CPropSaveImage::OnAdvanced() {
    CPropSheet* sheet = CPropSheet::FromPage(this);
    CQuillmereDoc* doc = sheet->GetDocument();
    // Taken before the dialog opens, because the dialog edits doc->Records() directly.
    const CEventSettings backup = doc->Records().Events();
    CAdvancedSaveImageDlg dialog(this, sheet, doc->Records(), GetChosenImageType());
    if (dialog.ShowModal() == wxID_OK) {
        // On OK the records keep the dialog's changes, and only the document is marked as
        // modified.
        doc->SetModifiedFlag();
        return;
    }
    // On Cancel the snapshot is put back inside Edit. RebuildDocumentLogo runs afterwards, so it
    // sees the restored settings.
    doc->Records().Edit([&](CCameraRecordSet& records) { records.m_eventSettings = backup; });
    RebuildDocumentLogo(*doc);
}
