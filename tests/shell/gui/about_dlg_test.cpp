/*
 * Tests CAboutDlg against the profile key in the current user's registry. It covers which link
 * addresses the dialog takes from the settings, which of them reach xdg-open, the colour warning
 * that replaces the picture on shallow displays, drawing at small sizes, and that showing the
 * dialog logs nothing. SetUp points the profile at kProgramKey, loads program resources and fixes
 * the display depth at 24 bits; TearDown clears that source. Outside programs are replaced by
 * FakeProgram scripts that append their argument count and first argument to a record file, which
 * WaitForRecord reads back.
 */
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "shell/gui/about_dlg.h"
#include "shell/gui/program_resources.h"
#include "support/fake_program.h"
#include "support/file_text.h"
#include "support/gui_events.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <wx/log.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {

using qm::test::FakeProgram;
namespace fs = std::filesystem;

// SetUp makes this the profile key and creates it, so values the tests write land where the dialog
// reads them.
const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

// What a started program recorded, once it had time to write its lines (or nothing).
std::string WaitForRecord(const fs::path& record, size_t lines) {
    std::string text;
    // Polls up to 250 times, 20 ms apart (about five seconds). It returns what is there even with
    // fewer lines, so the caller's expectation shows the partial record.
    for (int i = 0; i < 250; ++i) {
        text = qm::test::ReadFile(record);
        if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) {
            break;
        }
        wxMilliSleep(20);
    }
    return text;
}

class AboutDlgTest : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
        AddProgramResources();
        // 24 bits is above the warning range, so every test that does not set its own depth gets
        // the picture.
        CAboutDlg::SetDisplayDepthSource([] { return 24; });
    }
    void TearDown() override { CAboutDlg::SetDisplayDepthSource({}); }

    CRegistry m_key{HKEY_CURRENT_USER};
};

TEST_F(AboutDlgTest, LinkAddressesPreferTheLanguagesThenThePlainValueElseNone) {
    struct Row {
        const char* localization;
        const char* languageValue; // "WWWAddress_de", or "WWWAddress_" without a language
        const char* plainValue;
        const char* expected;
    };
    // The language value "WWWAddress_<Localization>" wins, then plain "WWWAddress", else the
    // result is empty. An empty Localization looks up "WWWAddress_".
    constexpr Row kRows[] = {
        {"de", "https://de.test/", "https://plain.test/", "https://de.test/"},
        {"de", "", "https://plain.test/", "https://plain.test/"},
        {"de", "", "", ""},
        {"", "https://underscore.test/", "https://plain.test/", "https://underscore.test/"},
        {"", "", "https://plain.test/", "https://plain.test/"},
    };
    CAboutDlg about(nullptr);
    for (const Row& row : kRows) {
        m_key.WriteString("Localization", row.localization);
        const std::string languageName = std::string("WWWAddress_") + row.localization;
        // All three names are cleared on each row, so a value written for an earlier row cannot
        // decide a later one.
        for (const std::string& name : {std::string("WWWAddress_de"), std::string("WWWAddress_"),
                                        std::string("WWWAddress")}) {
            m_key.DeleteValue(name);
        }
        // An empty string in the row means the value is left absent, not written empty.
        if (*row.languageValue) {
            m_key.WriteString(languageName, row.languageValue);
        }
        if (*row.plainValue) {
            m_key.WriteString("WWWAddress", row.plainValue);
        }
        // One dialog serves every row, so GetLinkUrl must read the settings when called, not when
        // the dialog was built.
        EXPECT_EQ(about.GetLinkUrl(CAboutDlg::IDC_WWW), row.expected)
            << row.localization << " " << row.languageValue << " " << row.plainValue;
    }
    m_key.WriteString("MailAddress", "me@cams.test");
    EXPECT_EQ(about.GetLinkUrl(CAboutDlg::IDC_MAILTO), "me@cams.test");
    m_key.DeleteValue("MailAddress");
    EXPECT_EQ(about.GetLinkUrl(CAboutDlg::IDC_MAILTO), "");
}

// No made-up address stands in for one the settings do not hold: such a link is left out.
TEST_F(AboutDlgTest, OnlyLinksWithAnAddressAreShown) {
    // Starts from no language, no web address and no mail address.
    for (const char* name : {"Localization", "WWWAddress", "MailAddress"}) {
        m_key.DeleteValue(name);
    }
    m_key.WriteString("MailAddress", "me@cams.test");
    CAboutDlg about(nullptr);
    // Without a web address its link is hidden. The mail link shows the address itself as its
    // label.
    EXPECT_FALSE(about.FindWindow(CAboutDlg::IDC_WWW)->IsShown());
    wxWindow* mail = about.FindWindow(CAboutDlg::IDC_MAILTO);
    EXPECT_TRUE(mail->IsShown());
    EXPECT_EQ(mail->GetLabel(), "me@cams.test");
    m_key.DeleteValue("MailAddress");
}

// A fake xdg-open first on PATH records each call's arguments, each between brackets.
TEST_F(AboutDlgTest, OnlyWebAndMailAddressesReachTheDesktopAsOneArgument) {
    // The script appends "$#[$1]" as a line to "opened" next to itself, so each call shows its
    // argument count and first argument.
    const FakeProgram opener("xdg-open", R"(echo "$#[$1]" >> "$(dirname "$0")/opened")");
    const fs::path record = opener.Folder() / "opened";
    struct Row {
        const char* web;
        const char* mail;
    };
    constexpr Row kRows[] = {
        {"https://a.test/x y", "x@y"},       {"file:///etc/passwd", "x@y?body=hi"},
        {"/usr/bin/xterm", "-x@y"},          {"javascript:x", "x y@z"},
        {"HTTPS://b.test/", "javascript:x"}, {"http://", "x@y/z"},
    };
    CAboutDlg about(nullptr);
    for (const Row& row : kRows) {
        m_key.WriteString("WWWAddress", row.web);
        m_key.WriteString("MailAddress", row.mail);
        about.OnWww();
        about.OnMailTo();
    }
    const std::string opened = WaitForRecord(record, 3);
    // The order of detached programs is not fixed; the set of calls is.
    for (const char* call : {"1[mailto:x@y]\n", "1[HTTPS://b.test/]\n", "1[mailto:-x@y]\n"}) {
        EXPECT_NE(opened.find(call), std::string::npos) << opened;
    }
    // Exactly three lines: none of the nine refused addresses reached the opener.
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 3) << opened;
}

// The real xdg-open (xdg-utils) hands an https address to the desktop entry the test's own data
// folder declares as its handler.
TEST_F(AboutDlgTest, TheRealXdgOpenPassesTheWebAddressToTheDesktopsHandler) {
    // XDG_DATA_HOME and XDG_CONFIG_HOME must be set by the test environment; the desktop entry and
    // MIME defaults are written under them.
    const fs::path data = std::getenv("XDG_DATA_HOME");
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    const FakeProgram handler("handler", R"(echo "$#[$1]" >> "$(dirname "$0")/handled")");
    const fs::path record = handler.Folder() / "handled";
    fs::create_directories(data / "applications");
    fs::create_directories(config);
    // Declares the fake handler for the https scheme and passes it the URL through %u. The
    // mimeapps.list below makes it the default.
    std::ofstream(data / "applications/qm-test-handler.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test handler\nExec="
        << (handler.Folder() / "handler").string() << " %u\nMimeType=x-scheme-handler/https;\n";
    std::ofstream(config / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=qm-test-handler.desktop\n";
    // Without these, xdg-open does not pick a desktop environment's own opener and falls back to
    // the MIME defaults written above.
    unsetenv("XDG_CURRENT_DESKTOP");
    unsetenv("DESKTOP_SESSION");
    m_key.WriteString("WWWAddress", "https://a.test/?q=1&r=2");
    CAboutDlg about(nullptr);
    about.OnWww();
    // The query with "&" arrives intact as a single argument.
    EXPECT_EQ(WaitForRecord(record, 1), "1[https://a.test/?q=1&r=2]\n");
}

TEST_F(AboutDlgTest, FewColoursShowTheWarningInsteadOfThePicture) {
    struct Row {
        int bits;
        bool warning;
    };
    // 8 and 4 bits warn, while 16 and 24 bits show the picture.
    constexpr Row kRows[] = {{8, true}, {4, true}, {16, false}, {24, false}};
    for (const Row& row : kRows) {
        CAboutDlg::SetDisplayDepthSource([&row] { return row.bits; });
        CAboutDlg about(nullptr);
        about.InitDialog();
        auto* warning = static_cast<wxStaticText*>(about.FindWindow(CAboutDlg::IDC_COLOUR_WARNING));
        EXPECT_EQ(warning->IsShown(), row.warning) << row.bits;
        if (row.warning) {
            EXPECT_EQ(warning->GetLabel().utf8_string(),
                      qm::FormatString(IDS_ABOUT_FEW_COLOURS, 1 << row.bits));
            EXPECT_EQ(about.picture, nullptr);
        } else {
            ASSERT_NE(about.picture, nullptr);
            EXPECT_EQ(about.picture->GetWidth(), 426);
            EXPECT_EQ(about.picture->GetHeight(), 84);
        }
    }
    EXPECT_NE(qm::FormatString(IDS_ABOUT_FEW_COLOURS, 256).find(" 256 colors"), std::string::npos);
}

TEST_F(AboutDlgTest, VersionLineAndDrawingAtAnySize) {
    CAboutDlg about(nullptr);
    about.InitDialog();
    const wxString version = about.FindWindow(CAboutDlg::IDC_VERSION)->GetLabel();
    EXPECT_TRUE(version.StartsWith("Version: ")) << version;
    about.Show();
    // These sizes have no expectations: drawing at any size, down to 5x5 and then without a
    // picture, must simply complete.
    for (const wxSize size : {wxSize(500, 500), wxSize(20, 200), wxSize(5, 5)}) {
        about.SetClientSize(size);
        about.Refresh();
        about.Update();
    }
    about.picture.reset();
    about.Refresh();
    about.Update();
}

// What wx reports while the dialogs show: the splash must not fill the console with it.
class RecordedLog : public wxLog {
public:
    std::string text;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override {
        text += message.utf8_string() + "\n";
    }
};

TEST_F(AboutDlgTest, TheSplashWithoutItsButtonShowsQuietlyAndAboutFocusesOk) {
    auto* log = new RecordedLog;
    // SetActiveTarget hands back the previous target, which the caller owns and deletes. From here
    // log belongs to wx until the last line swaps it out.
    delete wxLog::SetActiveTarget(log);
    {
        CAboutDlg splash(nullptr);
        // With its OK button hidden the dialog is shown the way the splash uses it.
        splash.FindWindow(wxID_OK)->Hide();
        splash.InitDialog();
        splash.Show();
        qm::test::RunEventsFor(std::chrono::milliseconds(300));
    }
    // More events after the splash is destroyed, so messages caused by its teardown are caught
    // too.
    qm::test::RunEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(log->text, "");

    CAboutDlg about(nullptr);
    about.InitDialog();
    about.Show();
    // Waits up to 60 s for any window to take focus, then requires it to be the OK button.
    qm::test::RunEventsUntil([&] { return wxWindow::FindFocus() != nullptr; },
                             std::chrono::seconds(60));
    EXPECT_EQ(wxWindow::FindFocus(), about.FindWindow(wxID_OK));
    // Restores logging to stderr and deletes RecordedLog, so log must not be used after this line.
    delete wxLog::SetActiveTarget(new wxLogStderr);
}

} // namespace
