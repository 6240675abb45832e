/*
 * Tests every number and duration edit of the camera settings sheet against the range of its row.
 * NumberFields pairs each edit with its page, its lookup, its NumberRule and a reader of the
 * stored value. Entries builds the texts to type from a rule. CheckNumberFields types each one,
 * presses Apply, and compares Apply's answer, the stored value and the messages it collected.
 * CheckNumberFields asserts that each edit is enabled, and the flags UseEveryNumberField sets are
 * for that; the layout test calls it before it makes the sheet.
 */
#include "window_layout_number_fields.h"

#include "engine/camera_settings_fields.h"
#include "engine/quillmere_doc.h"
#include "settings/gui/number_edit.h"
#include "settings/gui/prop_action1.h"
#include "settings/gui/prop_action2.h"
#include "settings/gui/prop_avi.h"
#include "settings/gui/prop_ext.h"
#include "settings/gui/prop_ftp.h"
#include "settings/gui/prop_sheet.h"
#include "support/collected_messages.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

namespace qm::test {
namespace {

using Kind = NumberRule::Kind;

// One field: its page, its edit (by XRC name, or by id), the rule of its row and where the
// camera keeps it.
struct NumberField {
    // Index passed to both SetActivePage and GetPage.
    int page;
    // XRC name of the edit; when it is null, the edit is found by id instead.
    const char* name;
    // Read only when name is null.
    int id;
    // Kind and min/max that Apply must enforce; the same rule formats the edge texts.
    NumberRule rule;
    // Reads the field from a copy of the records as long long, so fields of any integer type
    // compare alike.
    std::function<long long(const CCameraRecordSet&)> stored;
};

// The record may extend the one that declares the row's member.
template <typename Kept, typename Record, typename Value>
std::function<long long(const CCameraRecordSet&)>
Stored(Kept CCameraRecordSet::*record, const qm::CameraSettingsField<Record, Value>& row) {
    // Captures both member pointers by value, so the reader outlives the row reference it was made
    // from.
    return [record, member = row.m_field](const CCameraRecordSet& records) {
        // The kept record is first viewed as the Record that declares the member, so the row's
        // member pointer applies even when Kept derives from it.
        return static_cast<long long>(static_cast<const Record&>(records.*record).*member);
    };
}

// The list is built anew on each call; page numbers run 0 to 6 in the sheet's page order.
std::vector<NumberField> NumberFields() {
    constexpr auto kCapture = &CCameraRecordSet::m_captureSettings;
    constexpr auto kEvents = &CCameraRecordSet::m_eventSettings;
    constexpr auto kSwitches = &CCameraRecordSet::m_switchSettings;
    constexpr auto kUpload = &CCameraRecordSet::m_uploadSettings;
    // The attach count has no settings row of its own here, so its range comes from the page's
    // constants; its value is still read from the pictures-per-mail row.
    const NumberRule attach{Kind::kWhole, CPropAction2::kMinAttachCount,
                            CPropAction2::kMaxAttachCount};
    return {
        {0, "IDC_COMPARE", 0, RuleOf(kCaptureMotionCheckPeriod, Kind::kMilliseconds),
         Stored(kCapture, kCaptureMotionCheckPeriod)},
        {0, "IDC_ROW1_VALUE", 0, RuleOf(kCaptureAlarmLimit, Kind::kWhole),
         Stored(kCapture, kCaptureAlarmLimit)},
        {0, "IDC_ROW2_VALUE", 0, RuleOf(kCaptureStartDelay, Kind::kSeconds),
         Stored(kCapture, kCaptureStartDelay)},
        {0, "IDC_FIXED_VALUE", 0, RuleOf(kCaptureMotionThreshold, Kind::kWhole),
         Stored(kCapture, kCaptureMotionThreshold)},
        {1, nullptr, CPropExt::IDC_PERIOD, RuleOf(kSwitchTriggerPollPeriod, Kind::kMilliseconds),
         Stored(kSwitches, kSwitchTriggerPollPeriod)},
        {1, nullptr, CPropExt::IDC_HOLD, RuleOf(kSwitchTriggerHold, Kind::kWhole),
         Stored(kSwitches, kSwitchTriggerHold)},
        {1, nullptr, CPropExt::IDC_PRE_EVENT, RuleOf(kSwitchPreTriggerPictures, Kind::kWhole),
         Stored(kSwitches, kSwitchPreTriggerPictures)},
        {1, nullptr, CPropExt::IDC_LATEST_COUNT, RuleOf(kSwitchTriggerPicturesKept, Kind::kWhole),
         Stored(kSwitches, kSwitchTriggerPicturesKept)},
        {2, "IDC_PERIOD", 0, RuleOf(kEventTimerPeriod, Kind::kMilliseconds),
         Stored(kEvents, kEventTimerPeriod)},
        {2, "IDC_POST_COUNT", 0, RuleOf(kEventPostAlarmPictures, Kind::kWhole),
         Stored(kEvents, kEventPostAlarmPictures)},
        {2, "IDC_PRE_COUNT", 0, RuleOf(kEventPreAlarmPictures, Kind::kWhole),
         Stored(kEvents, kEventPreAlarmPictures)},
        {2, "IDC_KEEP_MOTION_COUNT", 0, RuleOf(kEventMotionPicturesKept, Kind::kWhole),
         Stored(kEvents, kEventMotionPicturesKept)},
        {2, "IDC_KEEP_PERIODIC_COUNT", 0, RuleOf(kEventTimerPicturesKept, Kind::kWhole),
         Stored(kEvents, kEventTimerPicturesKept)},
        {2, "IDC_MB_REMAIN", 0, RuleOf(kEventFreeSpaceMinimum, Kind::kWhole),
         Stored(kEvents, kEventFreeSpaceMinimum)},
        {2, "IDC_DAYS", 0, RuleOf(kEventMaximumAge, Kind::kWhole),
         Stored(kEvents, kEventMaximumAge)},
        {3, nullptr, CPropAvi::IDC_INCLUDE_NEXT,
         RuleOf(kCaptureRecordingAfterMotion, Kind::kWholeSecondsOfMilliseconds),
         Stored(kCapture, kCaptureRecordingAfterMotion)},
        {4, nullptr, CPropAction1::IDC_RATE_LIMIT, RuleOf(kEventRunRateLimit, Kind::kSeconds),
         Stored(kEvents, kEventRunRateLimit)},
        {4, nullptr, CPropAction1::IDC_MINIMIZE_LIMIT,
         RuleOf(kEventMinimizeRateLimit, Kind::kSeconds), Stored(kEvents, kEventMinimizeRateLimit)},
        {5, nullptr, CPropAction2::IDC_MAIL_RATE_LIMIT, RuleOf(kEventMailRateLimit, Kind::kSeconds),
         Stored(kEvents, kEventMailRateLimit)},
        {5, nullptr, CPropAction2::IDC_MSG_RATE_LIMIT,
         RuleOf(kEventNetSendRateLimit, Kind::kSeconds), Stored(kEvents, kEventNetSendRateLimit)},
        {5, nullptr, CPropAction2::IDC_ATTACH_COUNT, attach,
         Stored(kEvents, kEventPicturesPerMail)},
        {6, nullptr, CPropFTP::IDC_RATE_LIMIT, RuleOf(kUploadRateLimit, Kind::kSeconds),
         Stored(kUpload, kUploadRateLimit)},
    };
}

// One text to type, whether Apply must take it, and the value expected in the camera when it does.
struct Entry {
    std::string text;
    bool taken;
    // Ignored when taken is false; the value from before the text is expected then.
    long long value;
};

// Each edge case is the same for every field, and only the range texts depend on the rule.
std::vector<Entry> Entries(const NumberRule& rule) {
    // For this kind, the value just past an edge is 1000 away in the rule's units; every other
    // kind uses 1. For example, a max of 60000 makes the rejected entry 61000.
    const long long step = rule.kind == Kind::kWholeSecondsOfMilliseconds ? 1000 : 1;
    // Eight texts are typed: letters, a negative number, one beyond any 32-bit int and an empty
    // text are all rejected; the two edges are taken as their own values; one step beyond each
    // edge is rejected.
    return {
        {"abc", false, 0},
        {"-5", false, 0},
        {"99999999999", false, 0},
        {"", false, 0},
        {FormatNumber(rule.kind, rule.min), true, rule.min},
        {FormatNumber(rule.kind, rule.max), true, rule.max},
        {FormatNumber(rule.kind, rule.min - step), false, 0},
        {FormatNumber(rule.kind, rule.max + step), false, 0},
    };
}

} // namespace

// Turns on, in one edit of the records, every switch that enables a number edit, and gives nonzero
// counts to the fields that need them.
void UseEveryNumberField(CQuillmereDoc& camera) {
    camera.Records().Edit([](CCameraRecordSet& records) {
        CCaptureSettings& capture = records.m_captureSettings;
        capture.m_motionDetection = TRUE;
        capture.m_fixedThreshold = TRUE;
        capture.m_alarmRecording = TRUE;
        CEventSettings& events = records.m_eventSettings;
        events.m_saveImages = TRUE;
        events.m_timerPictures = TRUE;
        events.m_limitMotionPictures = TRUE;
        events.m_limitTimerPictures = TRUE;
        events.m_deleteByAge = TRUE;
        events.m_runProgram = TRUE;
        events.m_runRateLimitOn = TRUE;
        events.m_minimizeForeground = TRUE;
        events.m_sendMail = TRUE;
        events.m_mailRateLimitOn = TRUE;
        events.m_picturesPerMail = 3;
        events.m_netSend = TRUE;
        events.m_netSendRateLimitOn = TRUE;
        records.m_switchSettings.m_triggerFlags = 1;
        records.m_switchSettings.m_triggerPicturesKept = 20;
        records.m_uploadSettings.m_uploadOn = TRUE;
        records.m_uploadSettings.m_rateLimitOn = TRUE;
    });
}

void CheckNumberFields(CPropSheet& sheet, CQuillmereDoc& camera) {
    // Gathers the messages shown while it lives; Take hands them over and empties it, so each
    // entry sees only its own.
    CollectedMessages messages;
    for (const NumberField& field : NumberFields()) {
        // The page must be active before its edit is looked up and tested as enabled.
        ASSERT_TRUE(sheet.SetActivePage(field.page));
        CPropertyPage* page = sheet.GetPage(field.page);
        auto* edit =
            static_cast<wxTextCtrl*>(page->FindWindow(field.name ? XRCID(field.name) : field.id));
        // Names the field in failure output by its XRC name or else by its numeric id.
        const std::string label = field.name ? field.name : std::to_string(field.id);
        ASSERT_NE(edit, nullptr) << label;
        ASSERT_TRUE(edit->IsEnabled()) << label;
        // Drops trailing spaces from a formatted edge; a text of spaces only becomes empty,
        // because npos plus one is 0.
        const auto trimmed = [](std::string text) {
            return text.erase(text.find_last_not_of(' ') + 1);
        };
        // The range as it must appear inside the message, e.g. " from 1 to 100".
        const std::string range = " from " +
                                  trimmed(FormatNumber(field.rule.kind, field.rule.min)) + " to " +
                                  trimmed(FormatNumber(field.rule.kind, field.rule.max));
        for (const Entry& entry : Entries(field.rule)) {
            const std::string name = label + " \"" + entry.text + "\"";
            // Read before typing, so a rejected text can be checked to leave the camera's value
            // unchanged.
            const long long before = field.stored(camera.Records().Copy());
            edit->SetValue(wxString::FromUTF8(entry.text));
            // PressApply returns true only when every edit on the sheet was accepted and stored.
            EXPECT_EQ(sheet.PressApply(), entry.taken) << name;
            const long long after = field.stored(camera.Records().Copy());
            EXPECT_EQ(after, entry.taken ? entry.value : before) << name;
            const std::vector<std::string> shown = messages.Take();
            if (entry.taken) {
                EXPECT_EQ(shown, std::vector<std::string>{}) << name;
                continue;
            }
            // A rejected text must raise exactly one message, not none and not one per field.
            ASSERT_EQ(shown.size(), 1u) << name;
            // The field by the texts beside it, and its range as the user types it.
            EXPECT_EQ(shown[0].rfind("\"\"", 0), std::string::npos) << name << ": " << shown[0];
            EXPECT_NE(shown[0].find(range), std::string::npos) << name << ": " << shown[0];
            // The int limit must not leak into the message as the range.
            EXPECT_EQ(shown[0].find("2147483647"), std::string::npos) << name;
        }
        // The last entry leaves an out-of-range text in the edit; without this reset, every later
        // Apply would fail on this field.
        edit->SetValue(wxString::FromUTF8(FormatNumber(field.rule.kind, field.rule.min)));
        ASSERT_TRUE(sheet.PressApply()) << label;
    }
}

} // namespace qm::test
