/*
 * Checks the settings records of a camera document: the built-in defaults from SetDefaults and
 * what it keeps, reading and writing the timer period as text, finding and fixing the image
 * folder, and Backup with Restore. Records() hands out the capture, event, switch, upload and HTML
 * records for reading, while Edit changes them through a lambda given the whole record set.
 * NumberField and TextField let each group of defaults be checked in one loop that names the field
 * on failure.
 */
#include "engine/quillmere_doc.h"
#include "platform/string_table.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace {

struct NumberField {
    const char* name;
    // long long holds every numeric field type used here, so one table can compare them all.
    long long actual;
    long long expected;
};

struct TextField {
    const char* name;
    std::string actual;
    std::string expected;
};

TEST(SettingsRecords, NewCameraHasTheBuiltInDefaults) {
    CQuillmereDoc doc;
    doc.SetDefaults();
    const CCaptureSettings& c = doc.Records().Capture();
    const CEventSettings& e = doc.Records().Events();
    const CSwitchSettings& s = doc.Records().Switches();
    const CUploadSettings& u = doc.Records().Upload();
    const CHtmlSettings& h = doc.Records().Html();

    const NumberField numbers[] = {
        {"source type", c.m_sourceType, 0},
        {"input", c.m_input, -1},
        {"channel", c.m_channel, -1},
        {"height", c.m_height, 240},
        {"width", c.m_width, 320},
        {"depth", c.m_depth, 24},
        {"use sub-folder", c.m_useSubFolder, 1},
        {"motion detection", c.m_motionDetection, 1},
        {"set frame rate", c.m_setFrameRate, 1},
        {"alarm limit", c.m_alarmLimit, 3},
        {"motion offset", c.m_motionOffset, 10},
        {"threshold", c.m_motionThreshold, 0},
        {"check period", c.m_motionCheckPeriod, 500},
        {"settle time", c.m_channelSettleTime, 300},
        {"inactivity time", c.m_inactivityTime, 600},
        {"inactivity kept", c.m_inactivityImagesKept, 100},
        {"after motion", c.m_recordingAfterMotion, 5000},
        {"reconnect", c.m_reconnectAfter, 20},
        {"buffer type", c.m_bufferType, 1},
        {"play sound", e.m_playSound, 1},
        {"post-alarm", e.m_postAlarmPictures, 5},
        {"pre-alarm", e.m_preAlarmPictures, 0},
        {"limit timer", e.m_limitTimerPictures, 1},
        {"motion kept", e.m_motionPicturesKept, 100},
        {"timer kept", e.m_timerPicturesKept, 10},
        {"timer period", e.m_timerPeriod, 10000},
        {"during motion", e.m_picturePeriodDuringMotion, -1},
        {"image type", e.m_imageType, 1},
        {"quality", e.m_jpegQuality, 30},
        {"add title", e.m_addTitle, 1},
        {"background", e.m_backgroundColor, 16777215},
        {"text colour", e.m_textColor, 16711680},
        {"title position", e.m_titlePosition, 4},
        {"transparent", e.m_transparentColor, 16711935},
        {"logo x", e.m_logoPosition.x, 10},
        {"logo y", e.m_logoPosition.y, 10},
        {"alignment", e.m_textAlignment, 1},
        {"MB remain", e.m_freeSpaceMinimum, 5},
        {"max age", e.m_maximumAge, 60},
        {"by size", e.m_deleteBySize, 1},
        {"minimise limit", e.m_minimizeRateLimit, 600},
        {"mail limit on", e.m_mailRateLimitOn, 1},
        {"mail limit", e.m_mailRateLimit, 600},
        {"per mail", e.m_picturesPerMail, 5},
        {"use SMTP", e.m_useSmtp, 0},
        {"run limit", e.m_runRateLimit, 60},
        {"send limit", e.m_netSendRateLimit, 600},
        {"trigger period", s.m_triggerPollPeriod, 500},
        {"trigger hold", s.m_triggerHold, 10},
        {"pre-trigger", s.m_preTriggerPictures, 0},
        {"upload limit on", u.m_rateLimitOn, 1},
        {"upload limit", u.m_rateLimit, 600},
        {"upload on", u.m_uploadOn, 0},
        {"delete old", u.m_deleteOldFiles, 1},
        {"static names", h.m_staticNames, 1},
    };
    for (const auto& field : numbers) {
        EXPECT_EQ(field.actual, field.expected) << field.name;
    }

    // The mail and net send texts both come from string 2050 of the string table, and the template
    // path is built on the program folder. These expectations therefore follow the installed
    // strings and location.
    const TextField texts[] = {
        {"sub-folder", c.m_subFolderTemplate, "&CurrentTime%y%m%d&/"},
        {"sound", e.m_soundFile, "Camera.wav"},
        {"motion static", e.m_motionStaticName, "qlm_md"},
        {"timer static", e.m_timerStaticName, "qlm_ts"},
        {"title", e.m_titleText, "&ImageTime%d.%m.%y %H:%M:%S&"},
        {"logo", e.m_logoFile, "logo.bmp"},
        {"subject", e.m_mailSubject, "Quillmere alert"},
        {"mail text", e.m_mailText, qm::LoadString(2050)},
        {"net send text", e.m_netSendText, qm::LoadString(2050)},
        {"sender", e.m_sender, qm::LoadString(2079)},
        {"upload user", u.m_userName, "LoginName"},
        {"page", h.m_pageName, "Destination.htm"},
        {"template", h.m_templateFile, qm::ProgramFolder() + "Source.htm"},
    };
    for (const auto& field : texts) {
        EXPECT_EQ(field.actual, field.expected) << field.name;
    }
    // The two spaces before &CameraName& are part of the expected default mail text.
    EXPECT_NE(e.m_mailText.find("in front of  &CameraName&"), std::string::npos);
    EXPECT_FALSE(e.m_sender.empty());
    // Dots and plus signs in the program folder are escaped so they match literally. After the
    // folder must come Images, optional digits and a slash, since the number depends on which
    // names are already taken.
    EXPECT_TRUE(std::regex_match(
        c.m_imageDir,
        std::regex(std::regex_replace(qm::ProgramFolder(), std::regex(R"([.+])"), R"(\$&)") +
                   R"(Images\d*/)")))
        << c.m_imageDir;
    // The defaults also point the capture record back at its document and leave no live settings
    // window.
    EXPECT_EQ(c.m_pDoc, &doc);
    EXPECT_EQ(c.m_liveSettingsWnd, nullptr);
    EXPECT_GT(e.m_titleFont.lfHeight, 0);
    EXPECT_GT(std::strlen(e.m_titleFont.lfFaceName), 0u);
}

TEST(SettingsRecords, DefaultsKeepTheCaptureWindowThatHoldsTheRecord) {
    CQuillmereDoc doc;
    // The cast only supplies a distinct pointer value to compare; the test never uses it as a
    // window.
    auto* window = reinterpret_cast<CCaptureWnd*>(&doc);
    doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_pCaptureWnd = window;
        records.m_captureSettings.m_deviceName = "Test Pattern";
        records.m_captureSettings.m_downloadPassword = "secret";
    });
    // SetDefaults keeps the capture window pointer but empties the device name and the download
    // password.
    doc.SetDefaults();
    EXPECT_EQ(doc.Records().Capture().m_pCaptureWnd, window);
    EXPECT_EQ(doc.Records().Capture().m_deviceName, "");
    EXPECT_EQ(doc.Records().Capture().m_downloadPassword, "");
}

TEST(SettingsRecords, TimerPeriodReadsSecondsWithPointOrComma) {
    const struct {
        const char* text;
        int milliseconds;
    } cases[] = {
        {"10.000000", 10000}, {"0,5", 500},   {"2,5", 2500}, {"0.05", 10000},
        {"0", 10000},         {"0.1", 100},   {" 3", 3000},  {"abc", 10000},
        {"", 10000},          {"nan", 10000}, {"-5", 10000}, {"1e30", INT_MAX},
    };
    // Seconds are read with a point or a comma, so 0,5 gives 500 ms and 2,5 gives 2500 ms. 0.1 s
    // is kept as 100 ms, but 0.05, 0, negative, empty and non-number texts give 10000, and 1e30 is
    // clamped to INT_MAX.
    for (const auto& c : cases) {
        EXPECT_EQ(TimerPeriodFromText(c.text), c.milliseconds) << c.text;
    }
    // The period is written back as seconds with a point and six decimals.
    EXPECT_EQ(TimerPeriodToText(10000), "10.000000");
    EXPECT_EQ(TimerPeriodToText(2500), "2.500000");
}

TEST(SettingsRecords, ImageFolderGetsItsSeparator) {
    // A missing trailing slash is added, and one already present is not doubled.
    EXPECT_EQ(CQuillmereDoc::CheckImageDir("/srv/cam"), "/srv/cam/");
    EXPECT_EQ(CQuillmereDoc::CheckImageDir("/srv/cam/"), "/srv/cam/");
}

TEST(SettingsRecords, DefaultImageFolderIsTheFirstNameNotTakenAndReplacesAnEmptyOne) {
    std::string base = qm::ProgramFolder() + "Images";
    std::filesystem::path taken[] = {base, base + "1", base + "2"};
    bool made[3] = {};
    // create_directory returns false for a folder that already exists. So made records only the
    // folders this test creates, and cleanup leaves the others in place.
    for (int i = 0; i < 3; ++i) {
        made[i] = std::filesystem::create_directory(taken[i]);
    }
    // The temporary stream creates the file and closes it at the end of the statement.
    std::ofstream(base + "3"); // a file of that name counts too
    // Images through Images3 are taken, so the first free name is Images4. An empty folder setting
    // is replaced by that same default.
    EXPECT_EQ(CQuillmereDoc::GetDefaultImageDir(), base + "4/");
    EXPECT_EQ(CQuillmereDoc::CheckImageDir(""), base + "4/");
    // Using EXPECT rather than ASSERT above lets this cleanup run even when a check fails.
    std::filesystem::remove(base + "3");
    for (int i = 0; i < 3; ++i) {
        if (made[i]) {
            std::filesystem::remove(taken[i]);
        }
    }
}

TEST(SettingsRecords, BackupCopiesRestoreEveryChangedField) {
    CQuillmereDoc doc;
    doc.SetDefaults();
    doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_mailRecipients = {"a@example.com", "b@example.com"};
        records.m_eventSettings.m_netSendRecipients = {"desk"};
        std::strcpy(records.m_eventSettings.m_titleFont.lfFaceName, "Serif");
        records.m_eventSettings.m_titleFont.lfHeight = 22;
        records.m_eventSettings.m_titleFont.lfWeight = 400;
        records.m_switchSettings.m_preTriggerPictures = 3;
        records.m_captureSettings.m_width = 640;
    });
    // This copy is taken before Backup so the recipient lists can be compared after Restore.
    const CEventSettings before = doc.Records().Events();

    // Backup snapshots the records. The edits below change both lists, the font's face name array
    // and weight, and numbers in the switch and capture records.
    doc.Records().Backup();
    doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_mailRecipients = {"c@example.com"};
        records.m_eventSettings.m_netSendRecipients.clear();
        std::strcpy(records.m_eventSettings.m_titleFont.lfFaceName, "Mono");
        records.m_eventSettings.m_titleFont.lfWeight = 700;
        records.m_switchSettings.m_preTriggerPictures = 9;
        records.m_captureSettings.m_width = 160;
    });

    // Restore must bring back every changed field, including the face name copied with strcpy,
    // while keeping the unchanged height and leaving m_pDoc pointing at this document.
    doc.Records().Restore();
    EXPECT_EQ(doc.Records().Events().m_mailRecipients, before.m_mailRecipients);
    EXPECT_EQ(doc.Records().Events().m_netSendRecipients, before.m_netSendRecipients);
    EXPECT_STREQ(doc.Records().Events().m_titleFont.lfFaceName, "Serif");
    EXPECT_EQ(doc.Records().Events().m_titleFont.lfHeight, 22);
    EXPECT_EQ(doc.Records().Events().m_titleFont.lfWeight, 400);
    EXPECT_EQ(doc.Records().Switches().m_preTriggerPictures, 3);
    EXPECT_EQ(doc.Records().Capture().m_width, 640);
    EXPECT_EQ(doc.Records().Capture().m_pDoc, &doc);
}

} // namespace
