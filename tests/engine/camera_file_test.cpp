/*
 * Checks that ReadCameraFile and WriteCameraFile carry a camera's settings between a CIniFile and
 * a CQuillmereDoc. The fixture writes the test's text to a temporary file and loads it into its
 * CIniFile. It then reads that into a document that starts from SetDefaults, and reports the
 * CameraFileProblems the reading found. Written serialises the whole document into a fresh
 * CIniFile and fetches one key back. KeyLines parses saved files without CIniFile, so the written
 * text is compared as it lies on disk. The cases cover full round trips, section order, value
 * conversions, schedule numbering, rejected numbers, escaped multi-line text and lines the format
 * does not know.
 */
#include "engine/app_services.h"
#include "engine/camera_file.h"
#include "engine/ini_file.h"
#include "engine/password_scrambler.h"
#include "engine/quillmere_doc.h"
#include "platform/text_escape.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

using KeyName = std::pair<std::string, std::string>;

// The fixture sets every key of the format to a value that is not its default.
std::filesystem::path EveryKeyFile() {
    return qm::test::SourceDir() / "tests/engine/fixtures/every_key.qlm";
}

// (section, key) -> value of every key line, read independently of CIniFile.
std::map<KeyName, std::string> KeyLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::map<KeyName, std::string> keys;
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        // Saved files end lines with CRLF, so stripping the '\r' lets their lines compare equal to
        // the fixture's LF lines.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with("[")) {
            // Drops the first and last character, so "[AVI]" gives "AVI"; this relies on the '\r'
            // having been stripped already.
            section = line.substr(1, line.size() - 2);
        } else if (size_t equals = line.find(" ="); equals != std::string::npos) {
            // The value starts two characters past " =", so "Width = 800" has equals 5 and gives "
            // 800". Lines with no " =", such as comments, are skipped.
            std::string value = line.substr(equals + 2);
            // The leading blank is dropped, so " 800" becomes "800", while "Time 1 =" gives "". A
            // repeated key keeps the later line's value.
            keys[{section, line.substr(0, equals)}] = value.empty() ? value : value.substr(1);
        }
    }
    return keys;
}

class CameraFile : public ::testing::Test {
protected:
    // Keys a test's text leaves out keep their default values, and several tests compare against
    // those defaults.
    CameraFile() { m_doc.SetDefaults(); }

    // Reads lines as a camera file into the document.
    CameraFileProblems Read(const std::string& text) {
        // The temporary stream is flushed and closed at the end of this statement, before Load
        // opens the file.
        std::ofstream(m_dir / "camera.qlm") << text;
        // Each call reloads the same m_file, so a second Read in one test replaces the first text.
        EXPECT_TRUE(m_file.Load((m_dir / "camera.qlm").string()));
        return ReadCameraFile(m_file, m_doc);
    }

    // Builds a fresh CIniFile on every call, so the value reflects the document as it is now and
    // not m_file's earlier lines. A missing key fails the expectation and returns "".
    std::string Written(const std::string& section, const std::string& key) {
        CIniFile out;
        WriteCameraFile(m_doc, out);
        std::string value;
        EXPECT_TRUE(out.ReadString(section, key, value)) << section << " " << key;
        return value;
    }

    qm::test::TempDir m_dir;
    CIniFile m_file;
    CQuillmereDoc m_doc;
};

TEST_F(CameraFile, EveryKeyIsReadAndWrittenBackUnchanged) {
    ASSERT_TRUE(m_file.Load(EveryKeyFile().string()));
    // Any() being false means the fixture had no dropped entries and no unusable values.
    EXPECT_FALSE(ReadCameraFile(m_file, m_doc).Any());

    CIniFile written;
    WriteCameraFile(m_doc, written);
    // Saves the output and reparses it with KeyLines, so the comparison does not depend on
    // CIniFile reading its own output.
    ASSERT_TRUE(written.Save((m_dir / "out.qlm").string()));
    auto expected = KeyLines(EveryKeyFile());
    auto actual = KeyLines(m_dir / "out.qlm");
    // Equal counts plus the contains check below mean no key is missing and none is added.
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [name, value] : expected) {
        const auto& [section, key] = name;
        ASSERT_TRUE(actual.contains(name)) << section << " " << key;
        if (name == KeyName("Gerneral", "Program")) {
            // The Program key is always written as the running version, whatever the fixture
            // holds.
            EXPECT_EQ(actual[name], kProgramFileVersion);
        } else if (value.starts_with("plain:")) {
            // A "plain:" value is read as clear text and written scrambled. The written line must
            // therefore unscramble to the text after the prefix and must differ from the fixture's
            // line.
            EXPECT_EQ(UnscramblePassword(actual[name]), value.substr(6)) << section << " " << key;
            EXPECT_NE(actual[name], value);
        } else {
            EXPECT_EQ(actual[name], value) << section << " " << key;
        }
    }

    // Spot checks that the values reached the document's fields, not just survived as text.
    EXPECT_EQ(m_doc.Records().Events().m_timerPeriod, 2500);
    EXPECT_TRUE(m_doc.Records().Capture().m_fixedThreshold);
    EXPECT_EQ(m_doc.Records().Capture().m_downloadPassword, "dl-secret");
    EXPECT_EQ(m_doc.Records().Ras().m_password, "ras-secret");
    EXPECT_EQ(m_doc.Records().Events().m_mailRecipients.size(), 2u);
    EXPECT_STREQ(m_doc.Records().Events().m_titleFont.lfFaceName, "DejaVu Serif");
    EXPECT_EQ(m_doc.m_schedule.size(), 2u);
    // The device control list is parsed into pairs of numbers, not kept as a single string.
    EXPECT_EQ(m_doc.Records().Capture().m_deviceControls,
              (std::vector<CDeviceControlSetting>{{9963776, 140}, {9963777, 90}}));
}

TEST_F(CameraFile, NewFileHoldsEverySectionInOrderWithGeneralFirst) {
    CIniFile written;
    // The document holds only the defaults here, so this is what a newly created camera file looks
    // like.
    WriteCameraFile(m_doc, written);
    ASSERT_TRUE(written.Save((m_dir / "new.qlm").string()));

    std::ifstream in(m_dir / "new.qlm");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // getline keeps the '\r' of each CRLF line, which is why every expected line ends in "\r".
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[Gerneral]\r");
    EXPECT_EQ(lines[1], "Auto Start = 0\r");
    EXPECT_EQ(lines[2], std::string("Program = ") + kProgramFileVersion + "\r");

    std::vector<std::string> sections;
    for (const std::string& line : lines) {
        if (line.starts_with("[")) {
            // size minus 3 removes the '[' and the trailing "]\r".
            sections.push_back(line.substr(1, line.size() - 3));
        }
    }
    const std::vector<std::string> expected = {"Gerneral",
                                               "Capture Settings",
                                               "Save Image",
                                               "Inactivity",
                                               "AVI",
                                               "Play Sound",
                                               "External Trigger",
                                               "External Switch",
                                               "Minimize Window",
                                               "Send Mail",
                                               "Run Program",
                                               "Send Message",
                                               "Set To Foreground",
                                               "Time Activity",
                                               "HTML Settings",
                                               "Upload Settings",
                                               "RAS Settings"};
    EXPECT_EQ(sections, expected);

    // Every key of the format is there (the fixture's schedule has two entries, a new one none).
    auto keys = KeyLines(m_dir / "new.qlm");
    for (const auto& [name, value] : KeyLines(EveryKeyFile())) {
        // A default document has no schedule entries, so only Time 1 is written, and it is empty.
        if (name.second != "Time 2" && name.second != "Time 3") {
            EXPECT_TRUE(keys.contains(name)) << name.first << " " << name.second;
        }
    }
    // The empty Time 1 is the end marker of the schedule.
    EXPECT_EQ(keys[KeyName("Time Activity", "Time 1")], "");
}

TEST_F(CameraFile, ConversionsOnReading) {
    // With dial-up unavailable, "Use DialIn = 1" is read as off.
    CQuillmereDoc::SetDialUpAvailable(FALSE);
    Read("[Capture Settings]\nDevice Name = WebCam:http://cam.example.org/snap.jpg\n"
         "SourceType = 1\nTrigger = 0\n"
         "[Save Image]\nDirectory = /srv/cams/yard\nTimer = 2,5\n"
         "[Upload Settings]\nUse DialIn = 1\nPassword = plain:clear\n");
    const CCaptureSettings& capture = m_doc.Records().Capture();
    // The "WebCam:" prefix is stripped from the device name, and the source type is taken as 3
    // instead of the stored 1.
    EXPECT_EQ(capture.m_deviceName, "http://cam.example.org/snap.jpg");
    EXPECT_EQ(capture.m_sourceType, 3);
    // A trailing slash is appended to the image folder.
    EXPECT_EQ(capture.m_imageDir, "/srv/cams/yard/");
    EXPECT_FALSE(capture.m_fixedThreshold);
    // The timer is read as seconds with a decimal comma: "2,5" gives 2500 ms.
    EXPECT_EQ(m_doc.Records().Events().m_timerPeriod, 2500);
    EXPECT_FALSE(m_doc.Records().Upload().m_overDialUp);
    EXPECT_EQ(m_doc.Records().Upload().m_password, "clear");
    EXPECT_EQ(Written("Upload Settings", "Password"), ScramblePassword("clear"));

    // An empty Directory falls back to the document's default image folder, and Timer = 0 is
    // replaced by 10000 ms.
    Read("[Save Image]\nDirectory =\nTimer = 0\n");
    EXPECT_EQ(m_doc.Records().Capture().m_imageDir, CQuillmereDoc::GetDefaultImageDir(&m_doc));
    EXPECT_EQ(m_doc.Records().Events().m_timerPeriod, 10000);
}

TEST_F(CameraFile, ThresholdIsStoredOnlyWhileFixed) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_motionThreshold = 700; });
    // While the threshold is not fixed, Trigger is written as 0, even though the threshold is 700.
    EXPECT_EQ(Written("Capture Settings", "Trigger"), "0");
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_fixedThreshold = TRUE; });
    EXPECT_EQ(Written("Capture Settings", "Trigger"), "700");
    // A nonzero Trigger on reading turns the fixed threshold on.
    Read("[Capture Settings]\nTrigger = 700\n");
    EXPECT_TRUE(m_doc.Records().Capture().m_fixedThreshold);
}

TEST_F(CameraFile, ScheduleEntriesKeepTheirNumbersAndEndAtTheFirstEmptyOne) {
    // "Time 2" cannot be parsed, so it is dropped. The empty "Time 4" ends the reading, so "Time
    // 5" is neither kept nor reported.
    const CameraFileProblems problems =
        Read("[Time Activity]\nTime 1 = Mo, Tu: 22:00 - 06:00\nTime 2 = no times here\n"
             "Time 3 = 24.12.2024: 00:00 - 00:00\nTime 4 =\nTime 5 = Su: 10:00 - 11:00\n");
    ASSERT_EQ(m_doc.m_schedule.size(), 2u);
    EXPECT_EQ(problems.dropped, std::vector<std::string>{"[Time Activity] Time 2"})
        << "the entry left out, by its own key";
    EXPECT_TRUE(problems.unusable.empty()) << "nothing kept a default";
    // Kept entries are written under consecutive numbers from Time 1, so the file's Time 3 entry
    // becomes Time 2. The next number, Time 3, is written empty.
    EXPECT_EQ(Written("Time Activity", "Time 1"), "Mo, Tu: 22:00 - 06:00");
    EXPECT_EQ(Written("Time Activity", "Time 2"), "24.12.2024: 00:00 - 00:00");
    EXPECT_EQ(Written("Time Activity", "Time 3"), "");

    // Saved into the same lines, the stale entries after the end marker stay unread.
    WriteCameraFile(m_doc, m_file);
    EXPECT_FALSE(ReadCameraFile(m_file, m_doc).Any());
    EXPECT_EQ(m_doc.m_schedule.size(), 2u);
}

TEST_F(CameraFile, UnusableNumbersKeepTheirDefaultsAndAreReported) {
    const CameraFileProblems problems =
        Read("[Capture Settings]\nWidth = wide\nSourceType = 9\nHeigth = -5\n"
             "FramesPerSecond = nan\nMaxTrouble = 99999999999\n"
             "Device Controls = 9963776=140,9963777=bright\n"
             "[Save Image]\nQuality = 500\nSavePreEvent = 100000000\nType = 2\n"
             "[AVI]\nInclude next seconds = 1e9\n");
    // Problems are listed in the order the reader checks keys, not in the order of the file's
    // lines. The valid "Type = 2" is not listed.
    const std::vector<std::string> expected = {
        "[Capture Settings] SourceType", "[Capture Settings] Heigth",
        "[Capture Settings] Width",      "[Capture Settings] FramesPerSecond",
        "[Capture Settings] MaxTrouble", "[Capture Settings] Device Controls",
        "[AVI] Include next seconds",    "[Save Image] SavePreEvent",
        "[Save Image] Quality"};
    EXPECT_EQ(problems.unusable, expected);
    // A default-constructed CCaptureSettings supplies the values that rejected keys must leave in
    // place.
    const CCaptureSettings defaults;
    EXPECT_EQ(m_doc.Records().Capture().m_width, defaults.m_width);
    EXPECT_EQ(m_doc.Records().Capture().m_height, defaults.m_height);
    EXPECT_EQ(m_doc.Records().Capture().m_sourceType, defaults.m_sourceType);
    // One bad pair rejects the whole Device Controls list, including the valid first pair.
    EXPECT_TRUE(m_doc.Records().Capture().m_deviceControls.empty());
    // The rejected Quality and SavePreEvent leave 30 and 0, while the valid Type is taken.
    EXPECT_EQ(m_doc.Records().Events().m_jpegQuality, 30);
    EXPECT_EQ(m_doc.Records().Events().m_preAlarmPictures, 0);
    EXPECT_EQ(m_doc.Records().Events().m_imageType, 2);
}

TEST_F(CameraFile, MultiLineTextsComeBackAsTheyWereWritten) {
    // Leading and trailing blanks, CRLF, a tab, a backslash, a literal "\n" and a real newline
    // must all survive, because each line of the file holds one value.
    const std::string body = " Motion at the door\r\n\tsee C:\\new and \\n\nbye ";
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_mailText = body;
        records.m_eventSettings.m_netSendText = "one\ntwo";
    });
    WriteCameraFile(m_doc, m_file);
    ASSERT_TRUE(m_file.Save((m_dir / "lines.qlm").string()));

    // A separate document, so the texts can only have come from the saved file.
    CQuillmereDoc reopened;
    reopened.SetDefaults();
    CIniFile file;
    ASSERT_TRUE(file.Load((m_dir / "lines.qlm").string()));
    ReadCameraFile(file, reopened);
    EXPECT_EQ(reopened.Records().Events().m_mailText, body);
    EXPECT_EQ(reopened.Records().Events().m_netSendText, "one\ntwo");
}

TEST_F(CameraFile, ForeignLinesAndRepeatedKeysSurviveSaving) {
    // A comment line, a repeated Width, keys and a section the format does not know.
    Read("; made by hand\n[Capture Settings]\nWidth = 800\nWidth = 1024\nDownloadUser2 = second\n"
         "DownloadPassword2 = plain:two\n[My Notes]\nroom = cellar\n");
    // Of the repeated keys, the first one is read.
    EXPECT_EQ(m_doc.Records().Capture().m_width, 800);
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_width = 640; });
    WriteCameraFile(m_doc, m_file);
    // Writing twice must change only the first Width in place, add no duplicate lines and leave
    // the second Width alone.
    WriteCameraFile(m_doc, m_file);
    ASSERT_TRUE(m_file.Save((m_dir / "kept.qlm").string()));

    std::stringstream text;
    text << std::ifstream(m_dir / "kept.qlm").rdbuf();
    EXPECT_TRUE(text.str().starts_with("; made by hand\r\n[Capture Settings]\r\n"));
    EXPECT_NE(text.str().find("Width = 640\r\nWidth = 1024\r\n"), std::string::npos);
    // A key the format does not know is kept as it was, so its "plain:" value is not scrambled.
    EXPECT_NE(text.str().find("DownloadUser2 = second\r\nDownloadPassword2 = plain:two\r\n"),
              std::string::npos);
    EXPECT_NE(text.str().find("[My Notes]\r\nroom = cellar\r\n"), std::string::npos);
}

TEST(CameraFileText, EscapedLinesTable) {
    // Newline, CR and tab become escapes, a backslash is doubled, and a blank at either end
    // becomes "\s". Inner blanks and the empty string stay as they are.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"a\nb", "a\\nb"},
        {"a\r\nb", "a\\r\\nb"},
        {"tab\there", "tab\\there"},
        {"back\\slash", "back\\\\slash"},
        {" padded ", "\\spadded\\s"},
        {"inner blanks stay", "inner blanks stay"},
        {"", ""},
    };
    for (const auto& [plain, escaped] : cases) {
        EXPECT_EQ(qm::EscapeLineText(plain), escaped);
        // Each row must hold in both directions, so escaping and unescaping are inverses on these
        // texts.
        EXPECT_EQ(qm::UnescapeLineText(escaped), plain);
    }
    // What old files hold reads as it stands unless it is one of the escapes.
    EXPECT_EQ(qm::UnescapeLineText("C:\\Cams\\"), "C:\\Cams\\");
}

} // namespace
