/*
 * Builds the email settings page and moves its values to and from the camera's event settings
 * record. Most controls are tied to record fields by m_fields bindings made while the page is
 * built. The mail-system radio pair, the attach check box and the attach count are moved by hand
 * in WriteOwnControls and ReadOwnControls. EnableControls greys fields by the chosen mail system
 * and the motion check box. The dial-up page is built the same way but is bound to no record.
 */
#include "settings/gui/module_mail.h"

#include "engine/camera_settings_fields.h"
#include "settings/gui/prop_action2.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace {
// The check box that stands for the one event a mail follows: a motion.
constexpr int kOnMotion = 1100;
} // namespace

std::string CModuleMailSettings::GetModulName() {
    return Text(5100);
}

void CModuleMailSettings::CreateControls(wxBoxSizer& page) {
    wxBoxSizer* row = AddRow(page);
    AddLabel(*row, 5000);
    AddRadio(*row, IDC_SYSTEM_MAIL, true);
    AddRadio(*row, IDC_SMTP, false);
    m_fields.Bind(AddWideEdit(*AddRow(page), 5001, 1007), qm::kEventMailServer);
    m_fields.Bind(AddWideEdit(*AddRow(page), 5002, 1060), qm::kEventSender);
    row = AddRow(page);
    m_fields.Bind(AddEdit(*row, 5003, 1193), qm::kEventMailUser);
    m_fields.Bind(AddEdit(*row, 5004, 1194, 5005, wxTE_PASSWORD), qm::kEventMailPassword);
    m_fields.Bind(AddCheck(*AddRow(page), 1034), qm::kEventMailOverDialUp);
    row = AddRow(page);
    AddLabel(*row, 5007);
    m_fields.Bind(AddCheck(*row, kOnMotion), qm::kEventSendMail);
    m_fields.Bind(AddWideEdit(*AddRow(page), 5008, 1061), qm::kEventMailSubject);
    m_fields.Bind(AddWideEdit(*AddRow(page), 5009, 1079, wxTE_MULTILINE), qm::kEventMailText);
    row = AddRow(page);
    AddCheck(*row, IDC_ATTACH);
    // The attach count is not bound through m_fields: it keeps its own whole-number range from
    // CPropAction2, and the two hand-written methods move it to and from m_picturesPerMail.
    m_attachCount.emplace(AddEdit(*row, 0, IDC_ATTACH_COUNT, 5010),
                          NumberRule{NumberRule::Kind::kWhole, CPropAction2::kMinAttachCount,
                                     CPropAction2::kMaxAttachCount});
    row = AddRow(page);
    m_fields.Bind(AddCheck(*row, 1010), qm::kEventMailRateLimitOn);
    m_fields.BindDuration(AddEdit(*row, 0, 1078), qm::kEventMailRateLimit, false);
    AddSheetLink(page, ManualPage::kMessageAndMail);
}

void CModuleMailSettings::WriteOwnControls(const CCameraRecordSet& records) {
    const CEventSettings& events = records.m_eventSettings;
    // The stored flag chooses which of the two radios is set.
    Ctl<wxRadioButton>(events.m_useSmtp ? IDC_SMTP : IDC_SYSTEM_MAIL)->SetValue(true);
    // A count of zero means nothing is attached. For 0 the box is cleared and the edit shows
    // kDefaultAttachCount, so the edit never shows 0; for 3 the box is ticked and the edit shows
    // 3.
    Ctl<wxCheckBox>(IDC_ATTACH)->SetValue(events.m_picturesPerMail != 0);
    m_attachCount->Show(events.m_picturesPerMail != 0 ? events.m_picturesPerMail
                                                      : CPropAction2::kDefaultAttachCount);
}

void CModuleMailSettings::ReadOwnControls(CCameraRecordSet& records) {
    CEventSettings& events = records.m_eventSettings;
    events.m_useSmtp = Ctl<wxRadioButton>(IDC_SMTP)->GetValue() ? TRUE : FALSE;
    // An unticked box writes 0. A ticked box with no valid number leaves the stored count as it
    // was. So a stored 0 stays 0, and attaching stays off, until a valid count is typed.
    if (!IsChecked(IDC_ATTACH)) {
        events.m_picturesPerMail = 0;
    } else if (const auto count = m_attachCount->Value()) {
        events.m_picturesPerMail = static_cast<int>(*count);
    }
}

bool CModuleMailSettings::TakeCounts() const {
    // The && stops at the first failure: if the base page's counts fail, the attach count's Take
    // is never called.
    return CModuleBoundPage::TakeCounts() && m_attachCount->Take();
}

// The server and login fields need SMTP. The subject, text, attach and rate-limit boxes need the
// motion box. The count and the limit's duration also need their own check box.
void CModuleMailSettings::EnableControls() {
    const bool smtp = Ctl<wxRadioButton>(IDC_SMTP)->GetValue();
    for (int id : {1007, 1060, 1193, 1194}) {
        EnableIf(id, smtp);
    }
    const bool send = IsChecked(kOnMotion);
    for (int id : {1061, 1079, IDC_ATTACH, 1010}) {
        EnableIf(id, send);
    }
    EnableIf(IDC_ATTACH_COUNT, send && IsChecked(IDC_ATTACH));
    EnableIf(1078, send && IsChecked(1010));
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
    // The login and its test belong to a connection: greyed while none is chosen, as on the
    // camera settings sheet.
    const bool connection = Ctl<wxChoice>(1036)->GetSelection() != wxNOT_FOUND;
    for (int id : {1041, 1042, 1043, 1044}) {
        FindWindow(id)->Enable(connection);
    }
}
