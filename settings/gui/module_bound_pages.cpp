/*
 * Builds the controls of each bound page, binding each one to its field in the camera settings
 * table. Each EnableControls overlays rules on those controls. A page's main check box enables its
 * options, and a limit check box also enables its count or duration edit. Most pages end with a
 * link to the page of the camera settings sheet that holds the rest of their settings. Captions
 * come from the template by control id; label ids such as 1005 or 1007 are only captions and are
 * never enabled or disabled.
 */
#include "settings/gui/module_bound_pages.h"

#include "engine/camera_settings_fields.h"
#include "platform/string_ids.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {
// The check box that stands for the one event an action follows: a motion.
constexpr int kOnMotion = 1100;
} // namespace

void CModuleCameraStart::CreateControls(wxBoxSizer& page) {
    m_fields.Bind(AddCheck(*AddRow(page), 1001), qm::kDocAutoStart);
    wxBoxSizer* row = AddRow(page);
    // Label 1003 stands before edit 1004 and label 1005 after it.
    m_fields.BindDuration(AddEdit(*row, 1003, 1004, 1005), qm::kCaptureStartDelay, false);
    AddSheetLink(page, ManualPage::kActivityTiming);
}

void CModuleScheduledCapture::CreateControls(wxBoxSizer& page) {
    wxBoxSizer* row = AddRow(page);
    m_fields.Bind(AddCheck(*row, 1001), qm::kEventTimerPictures);
    // Label id 0 puts no label before the edit; the check box beside it serves as the caption.
    m_fields.BindDuration(AddEdit(*row, 0, 1002), qm::kEventTimerPeriod, true);
    row = AddRow(page);
    m_fields.Bind(AddCheck(*row, 1003), qm::kEventLimitTimerPictures);
    m_fields.Bind(AddEdit(*row, 0, 1004, 1005), qm::kEventTimerPicturesKept);
    m_fields.Bind(AddCheck(*AddRow(page), 1006), qm::kEventStaticNameForTimer);
}

// For example, with 1001 cleared every option is off whatever 1003 holds; with 1001 set and 1003
// cleared, only the count edit 1004 stays off.
void CModuleScheduledCapture::EnableControls() {
    const bool periodical = IsChecked(1001);
    EnableIf(1002, periodical);
    EnableIf(1003, periodical);
    EnableIf(1004, periodical && IsChecked(1003));
    EnableIf(1006, periodical);
}

void CModuleSaveImage::CreateControls(wxBoxSizer& page) {
    m_fields.Bind(AddCheck(*AddRow(page), 1001), qm::kEventSaveImages);
    m_fields.Bind(AddEdit(*AddRow(page), 1002, 1003, 1004), qm::kEventPostAlarmPictures);
    m_fields.Bind(AddEdit(*AddRow(page), 1005, 1006, 1007), qm::kEventPreAlarmPictures);
    wxBoxSizer* row = AddRow(page);
    m_fields.Bind(AddCheck(*row, 1008), qm::kEventLimitMotionPictures);
    m_fields.Bind(AddEdit(*row, 0, 1009), qm::kEventMotionPicturesKept);
    m_fields.Bind(AddCheck(*AddRow(page), 1010), qm::kEventStaticNameForMotion);
    m_fields.Bind(AddCheck(*AddRow(page), 1011), qm::kCaptureInactivityOn);
}

void CModuleSaveImage::EnableControls() {
    const bool onMotion = IsChecked(1001);
    // 1011 is left out, so the inactivity check stays enabled whether or not images are saved.
    for (int id : {1003, 1006, 1008, 1010}) {
        EnableIf(id, onMotion);
    }
    EnableIf(1009, onMotion && IsChecked(1008));
}

void CModuleAvi::CreateControls(wxBoxSizer& page) {
    m_fields.Bind(AddCheck(*AddRow(page), 1001), qm::kCaptureAlarmRecording);
    m_fields.BindWholeSeconds(AddEdit(*AddRow(page), 1003, 1004), qm::kCaptureRecordingAfterMotion);
    m_fields.Bind(AddCheck(*AddRow(page), 1006), qm::kCaptureRecordSound);
    AddSheetLink(page, ManualPage::kAvi);
}

// The length edit and the sound check both follow the recording check.
void CModuleAvi::EnableControls() {
    EnableIf(1004, IsChecked(1001));
    EnableIf(1006, IsChecked(1001));
}

void CModuleMessage::CreateControls(wxBoxSizer& page) {
    wxBoxSizer* row = AddRow(page);
    // The row is the label 1005 followed by the motion check box that switches the message on.
    AddLabel(*row, 1005);
    m_fields.Bind(AddCheck(*row, kOnMotion), qm::kEventNetSend);
    m_fields.Bind(AddWideEdit(*AddRow(page), 1007, 1008, wxTE_MULTILINE), qm::kEventNetSendText);
    row = AddRow(page);
    m_fields.Bind(AddCheck(*row, 1009), qm::kEventNetSendRateLimitOn);
    m_fields.BindDuration(AddEdit(*row, 0, 1010), qm::kEventNetSendRateLimit, false);
    AddSheetLink(page, ManualPage::kMessageAndMail);
}

// The rate limit edit 1010 needs both the send check and the limit check to be set.
void CModuleMessage::EnableControls() {
    const bool send = IsChecked(kOnMotion);
    EnableIf(1008, send);
    EnableIf(1009, send);
    EnableIf(1010, send && IsChecked(1009));
}

void CModuleRunProgram::CreateControls(wxBoxSizer& page) {
    wxBoxSizer* row = AddRow(page);
    AddLabel(*row, 1001);
    m_fields.Bind(AddCheck(*row, kOnMotion), qm::kEventRunProgram);
    row = AddRow(page);
    m_fields.Bind(AddWideEdit(*row, 1003, 1004), qm::kEventProgram);
    // The browse button shares the edit's row and writes the chosen file into edit 1004.
    AddBrowse(*row, 1005, 1004, IDS_PROGRAM_FILES_FILTER);
    m_fields.Bind(AddWideEdit(*AddRow(page), 1006, 1007), qm::kEventCommandLine);
    row = AddRow(page);
    m_fields.Bind(AddCheck(*row, 1008), qm::kEventRunRateLimitOn);
    m_fields.BindDuration(AddEdit(*row, 0, 1009), qm::kEventRunRateLimit, false);
    AddSheetLink(page, ManualPage::kSoundAndProgram);
}

void CModuleRunProgram::EnableControls() {
    const bool run = IsChecked(kOnMotion);
    for (int id : {1004, 1005, 1007, 1008}) {
        EnableIf(id, run);
    }
    EnableIf(1009, run && IsChecked(1008));
}

void CModuleOthers::CreateControls(wxBoxSizer& page) {
    AddLabel(*AddRow(page), 1001);
    wxBoxSizer* row = AddRow(page);
    AddLabel(*row, 1002);
    m_fields.Bind(AddCheck(*row, kOnMotion), qm::kEventPlaySound);
    row = AddRow(page);
    m_fields.Bind(AddWideEdit(*row, 1004, 1005), qm::kEventSoundFile);
    AddBrowse(*row, 1006, 1005, IDS_SOUND_FILES_FILTER);
    AddLabel(*AddRow(page), 1007);
    m_fields.Bind(AddCheck(*AddRow(page), 1008), qm::kEventMinimizeForeground);
    m_fields.BindDuration(AddEdit(*AddRow(page), 1009, 1010), qm::kEventMinimizeRateLimit, false);
    AddLabel(*AddRow(page), 1011);
    m_fields.Bind(AddCheck(*AddRow(page), 1012), qm::kEventBringToForeground);
}

// The sound file edit and its browse button follow the motion check, the minimize rate edit
// follows 1008, and 1012 is always enabled.
void CModuleOthers::EnableControls() {
    EnableIf(1005, IsChecked(kOnMotion));
    EnableIf(1006, IsChecked(kOnMotion));
    EnableIf(1010, IsChecked(1008));
}

void CModuleUploadStart::CreateControls(wxBoxSizer& page) {
    m_fields.Bind(AddCheck(*AddRow(page), 1001), qm::kUploadUploadOn);
    wxBoxSizer* row = AddRow(page);
    m_fields.Bind(AddCheck(*row, 1004), qm::kUploadRateLimitOn);
    m_fields.BindDuration(AddEdit(*row, 0, 1005), qm::kUploadRateLimit, false);
    AddSheetLink(page, ManualPage::kHtmlUploadDialIn);
}

// Example: with the upload check set and the limit check cleared, 1004 is enabled but 1005 is not.
void CModuleUploadStart::EnableControls() {
    EnableIf(1004, IsChecked(1001));
    EnableIf(1005, IsChecked(1001) && IsChecked(1004));
}

void CModuleUploadContents::CreateControls(wxBoxSizer& page) {
    AddLabel(*AddRow(page), 1003);
    wxBoxSizer* row = AddRow(page);
    m_fields.Bind(AddWideEdit(*row, 1004, 1005), qm::kHtmlTemplateFile);
    // The browse button 1006 fills the template file edit 1005 on the same row.
    AddBrowse(*row, 1006, 1005, IDS_TEMPLATE_FILES_FILTER);
    m_fields.Bind(AddWideEdit(*AddRow(page), 1008, 1009), qm::kHtmlPageName);
    m_fields.Bind(AddCheck(*AddRow(page), 1018), qm::kHtmlStaticNames);
    AddSheetLink(page, ManualPage::kHtmlUploadDialIn);
}

void CModuleUploadDestination::CreateControls(wxBoxSizer& page) {
    m_fields.Bind(AddCheck(*AddRow(page), 1001), qm::kUploadOverDialUp);
    m_fields.Bind(AddWideEdit(*AddRow(page), 1007, 1008), qm::kUploadServer);
    m_fields.Bind(AddWideEdit(*AddRow(page), 1009, 1010), qm::kUploadServerFolder);
    m_fields.Bind(AddEdit(*AddRow(page), 1011, 1012), qm::kUploadUserName);
    // wxTE_PASSWORD masks the typed text; the value is bound like any other upload field.
    m_fields.Bind(AddEdit(*AddRow(page), 1013, 1014, 0, wxTE_PASSWORD), qm::kUploadPassword);
    AddSheetLink(page, ManualPage::kHtmlUploadDialIn);
}
