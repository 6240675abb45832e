/*
 * Tests the upload page, CPropFTP. It covers the test upload and the dial-in test, how the page
 * converts a target between FTP, LAN and local forms, which fields OK stores, how FTP server names
 * are checked, the template viewer, and example hints. FakeNmcli puts a shell script named nmcli
 * first on PATH, so the dial-in code runs against profile files in a temporary folder and every up
 * and down is logged. The PropFtp fixture runs for a folder target and for a passive FTP target.
 * It points the camera's stored target elsewhere, so only the target typed into the page can
 * receive a test upload. A test is started by sending a button event and waited on by pumping
 * events while the page reports it running.
 */
#include "engine/action_transports.h"
#include "netservices/dial_up_manager.h"
#include "netservices/network_transports.h"
#include "netservices/upload_test_run.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/gui/prop_ftp.h"
#include "settings/gui/source_view_dlg.h"
#include "support/collected_messages.h"
#include "support/controls.h"
#include "support/gui_events.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace {

namespace fs = std::filesystem;
using qm::test::DocumentUploadRun;
using qm::test::UploadMode;

// A NetworkManager that keeps its profiles and active links in files beside itself and records
// each "up" and "down" it is asked for in "calls".
constexpr char kFakeNmcli[] = R"(#!/bin/sh
dir=$(dirname "$0")
if [ "$1" = "-t" ]; then
    if [ "$6" = "--active" ]; then cat "$dir/active"; else cat "$dir/profiles"; fi
    exit 0
fi
if [ "$1" = "--wait" ]; then shift 2; fi
echo "$2 $4" >> "$dir/calls"
case "$2" in
up) grep "^$4:" "$dir/profiles" >> "$dir/active" ;;
down) grep -v "^$4:" "$dir/active" > "$dir/active.new"; mv "$dir/active.new" "$dir/active" ;;
esac
)";

// Owns the temporary folder that holds the script and its profiles and active files. The script
// answers "-t" listing calls from those files, reading active links when the sixth argument is
// "--active". It skips a leading "--wait" and its value, then appends "up NAME" or "down NAME" to
// calls while adding that profile's line to active or removing it. Only Wired starts active, so
// dialling Mobile shows up as a change.
class FakeNmcli {
public:
    // PATH is saved before being overwritten so the destructor can restore it. The script's folder
    // goes first, so this nmcli is found before any installed one.
    FakeNmcli() : m_previousPath(std::getenv("PATH")) {
        const auto script = m_dir.Path() / "nmcli";
        std::ofstream(script) << kFakeNmcli;
        // owner_all makes the script executable for the user running the test.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        std::ofstream(m_dir.Path() / "profiles") << "Wired:802-3-ethernet\nMobile:gsm\nWork:vpn\n";
        std::ofstream(m_dir.Path() / "active") << "Wired:802-3-ethernet\n";
        setenv("PATH", (m_dir.Path().string() + ":" + m_previousPath).c_str(), 1);
        // Dial-up counts as available only while this object lives; the destructor sets it back.
        CQuillmereDoc::SetDialUpAvailable(TRUE);
    }
    ~FakeNmcli() {
        setenv("PATH", m_previousPath.c_str(), 1);
        CQuillmereDoc::SetDialUpAvailable(FALSE);
    }
    // Holds one "verb name" line for each up or down, in the order they were called.
    std::string Calls() const { return qm::test::ReadFile(m_dir.Path() / "calls"); }

private:
    qm::test::TempDir m_dir;
    std::string m_previousPath;
};

class PropFtp : public ::testing::TestWithParam<UploadMode> {
protected:
    // m_run is built from the parameter, so each test runs once for every UploadMode. Network
    // transports are installed with this fixture's dial-up manager before any page exists.
    PropFtp() : m_run(GetParam()) {
        InstallActionTransports(MakeNetworkTransports(m_dialUp));
        // The camera's stored target is elsewhere: the test uploads to the page's.
        m_run.ChangeSettings([this](CCameraRecordSet& records) {
            // The stored server is kept in m_target so the test can type it into the page.
            m_target = records.m_uploadSettings.m_server;
            records.m_uploadSettings.m_server = "/nowhere";
            // Mobile becomes the dial-in entry that the page selects.
            records.m_rasSettings.m_entry = "Mobile";
        });
    }
    ~PropFtp() override {
        // The sheet was created with new and is ended with Destroy. The transports are reset to an
        // empty set so later tests start without them.
        m_sheet.Destroy();
        InstallActionTransports({});
    }

    void Open() {
        // The page gets the camera's document and the same dial-up manager that was passed to
        // MakeNetworkTransports in the constructor.
        m_page = new CPropFTP(&m_run.Camera().Doc(), &m_dialUp);
        m_sheet.AddPage(m_page);
        m_sheet.Show();
    }
    wxTextCtrl* Edit(int id) const { return static_cast<wxTextCtrl*>(m_page->FindWindow(id)); }
    // Builds and processes the click event a button sends, with the button as its source, so the
    // page's handler runs without real input.
    void Press(int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(m_page->FindWindow(id));
        m_page->FindWindow(id)->ProcessWindowEvent(click);
    }
    // AnswerWhile gets a predicate that pumps one round of events and returns whether the page's
    // test is still running, so the wait ends when the test finishes.
    void RunTest() {
        m_run.AnswerWhile([this] {
            qm::test::RunEventRounds(1);
            return m_page->IsTestRunning();
        });
    }

    // Declared first so that PATH and dial-up availability are set before the run and the manager
    // are built, and restored only after both are gone.
    FakeNmcli m_nmcli;
    DocumentUploadRun m_run;
    CDialUpManager m_dialUp;
    std::string m_target;
    // A reference to a sheet made with new; the destructor ends it with Destroy.
    CPropertySheet& m_sheet = *new CPropertySheet(nullptr, "Sheet");
    CPropFTP* m_page = nullptr;
};

TEST_P(PropFtp, UploadTestSendsThePagesTargetShowsTheLogAndKeepsTheCameraTarget) {
    // One timer picture, which the test upload must send.
    m_run.AddTimerPicture(1);
    Open();
    Edit(CPropFTP::IDC_SERVER)->SetValue(m_target);
    Press(CPropFTP::IDC_TEST_UPLOAD);
    // The sheet is disabled while the test upload runs and enabled again when it ends.
    EXPECT_FALSE(m_sheet.IsEnabled());
    RunTest();
    EXPECT_TRUE(m_sheet.IsEnabled());
    // The page's static names: the newest picture under its fixed name.
    EXPECT_EQ(m_run.TargetFiles()["qlm_ts.jpg"], "picture 1")
        << Edit(CPropFTP::IDC_LOG)->GetValue().utf8_string();
    const std::string log = Edit(CPropFTP::IDC_LOG)->GetValue().utf8_string();
    EXPECT_FALSE(log.empty());
    // The page's log shows exactly the upload job's log text, and the text "secret" never appears
    // in it.
    EXPECT_EQ(log, m_run.Camera().Doc().m_actionHandler.GetUploadJob()->GetLogText());
    EXPECT_EQ(log.find("secret"), std::string::npos);
    // The camera's stored target is still "/nowhere", so the test used the page's target without
    // storing it.
    EXPECT_EQ(m_run.Camera().Doc().Records().Upload().m_server, "/nowhere");
}

TEST_P(PropFtp, DialTestAndUploadTestShareOneDialAndOneHangUp) {
    Open();
    // Of the three profiles in the fake, two are listed, and the stored entry Mobile is selected.
    EXPECT_EQ(static_cast<wxListBox*>(m_page->FindWindow(CPropFTP::IDC_PHONEBOOK))->GetCount(), 2u);
    EXPECT_EQ(
        static_cast<wxListBox*>(m_page->FindWindow(CPropFTP::IDC_PHONEBOOK))->GetStringSelection(),
        "Mobile");
    Edit(CPropFTP::IDC_SERVER)->SetValue(m_target);
    static_cast<wxCheckBox*>(m_page->FindWindow(CPropFTP::IDC_UPLOAD_ON))->SetValue(true);
    static_cast<wxCheckBox*>(m_page->FindWindow(CPropFTP::IDC_USE_DIAL_IN))->SetValue(true);

    // The first press dials: HasDialled turns true and the button becomes "Dial Out". The upload
    // test then uses that link, and the second press hangs up. As a result nmcli sees one up and
    // one down, and the lock count returns to 0.
    Press(CPropFTP::IDC_TEST_DIAL_IN);
    RunTest();
    EXPECT_TRUE(CPropFTP::HasDialled());
    EXPECT_EQ(m_page->FindWindow(CPropFTP::IDC_TEST_DIAL_IN)->GetLabel(), "Dial Out");
    Press(CPropFTP::IDC_TEST_UPLOAD);
    RunTest();
    Press(CPropFTP::IDC_TEST_DIAL_IN);
    RunTest();
    EXPECT_FALSE(CPropFTP::HasDialled());
    EXPECT_EQ(m_nmcli.Calls(), "up Mobile\ndown Mobile\n");
    EXPECT_EQ(m_dialUp.GetLockCount(), 0);
}

TEST_P(PropFtp, UploadTestWithDialInHangsUpWhatItDialled) {
    Open();
    // With dial-in checked and no earlier dial, the upload test dials Mobile itself and hangs up
    // afterwards. The lock count returning to 0 shows that nothing stays held.
    Edit(CPropFTP::IDC_SERVER)->SetValue(m_target);
    static_cast<wxCheckBox*>(m_page->FindWindow(CPropFTP::IDC_USE_DIAL_IN))->SetValue(true);
    Press(CPropFTP::IDC_TEST_UPLOAD);
    RunTest();
    EXPECT_EQ(m_nmcli.Calls(), "up Mobile\ndown Mobile\n");
    EXPECT_EQ(m_dialUp.GetLockCount(), 0);
}

// Each PropFtp test runs for a folder target and for a passive FTP target, named by
// UploadModeName.
INSTANTIATE_TEST_SUITE_P(Settings, PropFtp,
                         ::testing::Values(UploadMode::Folder, UploadMode::PassiveFtp),
                         qm::test::UploadModeName);

// The document holds the share path \\srv\share and a folder written with backslashes, and none of
// the three radios is set for it at first.
TEST(PropFtpTargets, RadiosAndWindowsNames) {
    CQuillmereDoc doc;
    doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_uploadSettings.m_uploadOn = TRUE;
        records.m_uploadSettings.m_server = "\\\\srv\\share";
        records.m_uploadSettings.m_serverFolder = "a\\b";
    });
    // Made with new and ended with Destroy at the end. This page gets no dial-up manager.
    auto& sheet = *new CPropertySheet(nullptr, "Sheet");
    auto* page = new CPropFTP(&doc, nullptr);
    sheet.AddPage(page);
    sheet.Show();
    auto radio = [&](int id) { return static_cast<wxRadioButton*>(page->FindWindow(id)); };
    auto text = [&](int id) {
        return static_cast<wxTextCtrl*>(page->FindWindow(id))->GetValue().utf8_string();
    };
    EXPECT_FALSE(radio(CPropFTP::IDC_FTP)->GetValue());
    EXPECT_FALSE(radio(CPropFTP::IDC_LAN)->GetValue());
    EXPECT_FALSE(radio(CPropFTP::IDC_LOCAL)->GetValue());
    EXPECT_EQ(text(CPropFTP::IDC_SERVER), "\\\\srv\\share");
    EXPECT_EQ(text(CPropFTP::IDC_DIRECTORY), "a\\b");

    page->OnFtp();
    // Now an FTP address of the host the share named, whose separators become slashes.
    EXPECT_EQ(text(CPropFTP::IDC_SERVER), "ftp://srv/share");
    EXPECT_TRUE(radio(CPropFTP::IDC_FTP)->GetValue());
    // A typed server with an uppercase scheme still keeps the FTP radio set and the login enabled.
    // The directory is now shown with slashes and a trailing slash, so a\b becomes a/b/.
    static_cast<wxTextCtrl*>(page->FindWindow(CPropFTP::IDC_SERVER))->SetValue("FTP://host");
    EXPECT_TRUE(radio(CPropFTP::IDC_FTP)->GetValue());
    EXPECT_TRUE(page->FindWindow(CPropFTP::IDC_LOGIN)->IsEnabled()) << "an FTP target logs in";
    EXPECT_EQ(text(CPropFTP::IDC_DIRECTORY), "a/b/");
    page->OnLocal();
    EXPECT_EQ(text(CPropFTP::IDC_SERVER), "/host");
    EXPECT_TRUE(radio(CPropFTP::IDC_LOCAL)->GetValue());
    EXPECT_FALSE(page->FindWindow(CPropFTP::IDC_LOGIN)->IsEnabled());

    // The destination a\b\x.htm is stored as b\x.htm.
    static_cast<wxTextCtrl*>(page->FindWindow(CPropFTP::IDC_DESTINATION))->SetValue("a\\b\\x.htm");
    ASSERT_TRUE(sheet.PressApply());
    EXPECT_EQ(doc.Records().Html().m_pageName, "b\\x.htm");
    EXPECT_EQ(doc.Records().Upload().m_server, "/host");
    sheet.Destroy();
}

// The page shows every field of the camera's upload, page and dial-in records; OK stores what it
// shows and what was edited, the page's file name without its folder and the dial-in login only
// with a phonebook entry chosen. Each edit, the static names check too, enables Apply.
TEST(PropFtpFields, OkStoresWhatThePageShowsAndItsEdits) {
    // Every field the page shows gets a distinct value, so a value stored in the wrong field would
    // be caught.
    auto fill = [](CCameraRecordSet& records) {
        records.m_htmlSettings.m_templateFile = "/srv/templates/door.htm";
        records.m_htmlSettings.m_pageName = "door.htm";
        records.m_htmlSettings.m_staticNames = TRUE;
        CUploadSettings& upload = records.m_uploadSettings;
        upload.m_uploadOn = TRUE;
        upload.m_rateLimitOn = TRUE;
        upload.m_rateLimit = 90;
        upload.m_server = "ftp://cams.example";
        upload.m_serverFolder = "door/";
        upload.m_userName = "door";
        upload.m_password = "secret";
        upload.m_overDialUp = TRUE;
        CRasSettings& ras = records.m_rasSettings;
        ras.m_entry = "Mobile";
        ras.m_userName = "dialer";
        ras.m_password = "pin";
        ras.m_domain = "corp";
    };
    // Runs once with the fake nmcli, which lists the Mobile entry, and once without it, when no
    // phonebook entry can be chosen.
    for (const bool withEntry : {true, false}) {
        SCOPED_TRACE(withEntry ? "phonebook entry chosen" : "no phonebook");
        std::optional<FakeNmcli> nmcli;
        if (withEntry) {
            nmcli.emplace();
        }
        CQuillmereDoc doc;
        doc.Records().Edit(fill);
        auto& sheet = *new CPropertySheet(nullptr, "Sheet");
        auto* page = new CPropFTP(&doc, nullptr);
        sheet.AddPage(page);
        sheet.Show();
        auto edit = [&](int id) { return static_cast<wxTextCtrl*>(page->FindWindow(id)); };
        auto check = [&](int id) { return static_cast<wxCheckBox*>(page->FindWindow(id)); };
        // A rate limit of 90 is shown in words as "1 min 30 s".
        const std::pair<int, const char*> shown[] = {
            {CPropFTP::IDC_SOURCE_FILE, "/srv/templates/door.htm"},
            {CPropFTP::IDC_DESTINATION, "door.htm"},
            {CPropFTP::IDC_RATE_LIMIT, "1 min 30 s"},
            {CPropFTP::IDC_SERVER, "ftp://cams.example"},
            {CPropFTP::IDC_DIRECTORY, "door/"},
            {CPropFTP::IDC_LOGIN, "door"},
            {CPropFTP::IDC_PASSWORD, "secret"},
            {CPropFTP::IDC_RAS_USER, "dialer"},
            {CPropFTP::IDC_RAS_PASSWORD, "pin"},
            {CPropFTP::IDC_RAS_DOMAIN, "corp"},
        };
        for (const auto& [id, text] : shown) {
            EXPECT_EQ(edit(id)->GetValue().utf8_string(), text) << id;
        }
        for (int id : {CPropFTP::IDC_STATIC_NAMES, CPropFTP::IDC_UPLOAD_ON,
                       CPropFTP::IDC_RATE_LIMIT_ON, CPropFTP::IDC_USE_DIAL_IN}) {
            EXPECT_TRUE(check(id)->GetValue()) << id;
        }
        // Showing the stored values does not mark the page modified.
        EXPECT_FALSE(page->IsModified());

        // wxCheckBox::SetValue sends no event, so the click event is sent by hand, and that click
        // alone must mark the page modified.
        check(CPropFTP::IDC_STATIC_NAMES)->SetValue(false);
        wxCommandEvent click(wxEVT_CHECKBOX, CPropFTP::IDC_STATIC_NAMES);
        click.SetEventObject(check(CPropFTP::IDC_STATIC_NAMES));
        check(CPropFTP::IDC_STATIC_NAMES)->ProcessWindowEvent(click);
        EXPECT_TRUE(page->IsModified());
        // Each text SetValue sends a text event. "2 h" is stored as 7200 seconds, and
        // "pages/front.htm" is stored as "front.htm".
        edit(CPropFTP::IDC_DESTINATION)->SetValue("pages/front.htm");
        edit(CPropFTP::IDC_RATE_LIMIT)->SetValue("2 h");
        edit(CPropFTP::IDC_LOGIN)->SetValue("front");
        edit(CPropFTP::IDC_RAS_USER)->SetValue("caller");
        ASSERT_TRUE(sheet.PressOk());

        const CHtmlSettings html = doc.Records().Html();
        EXPECT_EQ(html.m_templateFile, "/srv/templates/door.htm");
        EXPECT_EQ(html.m_pageName, "front.htm");
        EXPECT_FALSE(html.m_staticNames);
        const CUploadSettings upload = doc.Records().Upload();
        EXPECT_TRUE(upload.m_uploadOn);
        EXPECT_TRUE(upload.m_rateLimitOn);
        EXPECT_EQ(upload.m_rateLimit, 7200);
        EXPECT_EQ(upload.m_server, "ftp://cams.example");
        EXPECT_EQ(upload.m_serverFolder, "door/");
        EXPECT_EQ(upload.m_userName, "front");
        EXPECT_EQ(upload.m_password, "secret");
        EXPECT_TRUE(upload.m_overDialUp);
        const CRasSettings ras = doc.Records().Ras();
        EXPECT_EQ(ras.m_entry, "Mobile");
        // The edited dial-in user is stored only when a phonebook entry exists; without one, the
        // stored "dialer" stays.
        EXPECT_EQ(ras.m_userName, withEntry ? "caller" : "dialer");
        EXPECT_EQ(ras.m_password, "pin");
        EXPECT_EQ(ras.m_domain, "corp");
        sheet.Destroy();
    }
}

// A camera whose own upload runs to a throttled FTP server, and its upload page open beside it.
class PropFtpDuringCameraUpload : public ::testing::Test {
protected:
    // Network transports use this fixture's dial-up manager, and the destructor resets them.
    PropFtpDuringCameraUpload() { InstallActionTransports(MakeNetworkTransports(m_dialUp)); }
    ~PropFtpDuringCameraUpload() override {
        // m_sheet is still null if the test ended before Open.
        if (m_sheet) {
            m_sheet->Destroy();
        }
        InstallActionTransports({});
    }

    void Open() {
        m_sheet = new CPropertySheet(nullptr, "Sheet");
        m_page = new CPropFTP(&m_run.Camera().Doc(), &m_dialUp);
        m_sheet->AddPage(m_page);
        m_sheet->Show();
    }
    void PressTestUpload() {
        wxCommandEvent click(wxEVT_BUTTON, CPropFTP::IDC_TEST_UPLOAD);
        m_page->FindWindow(CPropFTP::IDC_TEST_UPLOAD)->ProcessWindowEvent(click);
    }
    std::string Log() const {
        return static_cast<wxTextCtrl*>(m_page->FindWindow(CPropFTP::IDC_LOG))
            ->GetValue()
            .utf8_string();
    }

    CDialUpManager m_dialUp;
    // 100 kB, which the server takes in at 20 kB/s: the camera's run lasts about five seconds.
    DocumentUploadRun m_run{UploadMode::PassiveFtp, "20000"};
    CPropertySheet* m_sheet = nullptr;
    CPropFTP* m_page = nullptr;
};

TEST_F(PropFtpDuringCameraUpload, TestIsRefusedAndLeavesTheCameraUploadAlone) {
    // 100000 bytes, so at the throttled rate the camera's upload is still running when the page's
    // test is pressed.
    const std::string picture(100000, 'p');
    m_run.Camera().AddPicture(EVT_TIMER, 1, 0, "", picture);
    const CUploadSettings cameraTarget = m_run.Camera().Doc().Records().Upload();
    // The camera's own upload job, started directly rather than through the page.
    CUploadJob* job = m_run.Camera().Doc().m_actionHandler.MakeUploadJob();
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(job->StartUpload());
    // Waits until the target file appears or the job ends. The assertion below then requires the
    // job to still be running, so the two uploads really overlap.
    m_run.AnswerWhile(
        [&] { return job->IsRunning() && !fs::exists(m_run.Target() / "qlm_ts.jpg"); });
    ASSERT_TRUE(job->IsRunning()) << "the server took the picture in too fast";

    Open();
    // A second target with an "up" folder, where the page's test must not write while the camera
    // is uploading.
    qm::test::TempDir elsewhere;
    fs::create_directory(elsewhere.Path() / "up");
    static_cast<wxTextCtrl*>(m_page->FindWindow(CPropFTP::IDC_SERVER))
        ->SetValue(elsewhere.Path().string());
    // When pressed during the camera's upload, the test does not start: the sheet stays enabled,
    // the log holds only the busy text, and the camera's stored server is unchanged.
    PressTestUpload();
    EXPECT_FALSE(m_page->IsTestRunning());
    EXPECT_TRUE(m_sheet->IsEnabled());
    EXPECT_EQ(Log(), qm::LoadString(IDS_UPLOAD_TEST_BUSY));
    EXPECT_EQ(m_run.Camera().Doc().Records().Upload().m_server, cameraTarget.m_server);

    // Pumps events until the camera's job ends. The whole picture must then be at the camera's
    // target, and nothing in the page's target.
    m_run.AnswerWhile([&] {
        qm::test::RunEventRounds(1);
        return job->IsRunning() != FALSE;
    });
    EXPECT_EQ(m_run.TargetFiles()["qlm_ts.jpg"], picture);
    EXPECT_TRUE(fs::is_empty(elsewhere.Path() / "up"));
    // The page never switched the camera's run to logging.
    EXPECT_EQ(job->GetLogText(), "");

    // Once the camera's run has ended, the test runs to the page's target.
    PressTestUpload();
    // The second press starts a run, waited out the same way as in PropFtp::RunTest. The picture
    // then lands in the page's target under "up".
    m_run.AnswerWhile([&] {
        qm::test::RunEventRounds(1);
        return m_page->IsTestRunning();
    });
    EXPECT_NE(Log(), qm::LoadString(IDS_UPLOAD_TEST_BUSY));
    EXPECT_EQ(qm::test::ReadFile(elsewhere.Path() / "up" / "qlm_ts.jpg"), picture);
    EXPECT_EQ(m_run.Camera().Doc().Records().Upload().m_server, cameraTarget.m_server);
}

} // namespace

namespace {

// A page of its own on a camera that uploads, for what the user types.
class PropFtpTyping : public ::testing::Test {
protected:
    // m_page is built by its member initializer before these records are edited, and the page is
    // added and shown only afterwards.
    PropFtpTyping() {
        m_doc.Records().Edit([](CCameraRecordSet& records) {
            records.m_uploadSettings.m_uploadOn = TRUE;
            records.m_uploadSettings.m_server = "ftp://cams.local";
            records.m_uploadSettings.m_serverFolder = "";
        });
        m_sheet.AddPage(m_page);
        m_sheet.Show();
    }
    ~PropFtpTyping() override { m_sheet.Destroy(); }

    wxTextCtrl* Edit(int id) const { return static_cast<wxTextCtrl*>(m_page->FindWindow(id)); }
    // One key after the other at the caret, as typing puts them.
    void Type(int id, const std::string& keys) {
        Edit(id)->SetFocus();
        for (const char key : keys) {
            // WriteText inserts at the caret, one character per call, so the page sees each
            // intermediate text.
            Edit(id)->WriteText(wxString(key));
        }
    }

    CQuillmereDoc m_doc;
    CPropertySheet& m_sheet = *new CPropertySheet(nullptr, "Sheet");
    CPropFTP* m_page = new CPropFTP(&m_doc, nullptr);
};

// The directory is written in its stored form only once the user has left it and at OK: typed
// key by key it holds what was typed.
TEST_F(PropFtpTyping, TheDirectoryTypedKeyByKeyHoldsWhatWasTyped) {
    // The typed backslash stays as typed while editing. Apply converts it to a slash and adds a
    // trailing one, storing "/up/cams/door/" and showing that in the field.
    Type(CPropFTP::IDC_DIRECTORY, "/up/cams\\door");
    EXPECT_EQ(Edit(CPropFTP::IDC_DIRECTORY)->GetValue(), "/up/cams\\door");
    ASSERT_TRUE(m_sheet.PressApply());
    EXPECT_EQ(m_doc.Records().Upload().m_serverFolder, "/up/cams/door/");
    EXPECT_EQ(Edit(CPropFTP::IDC_DIRECTORY)->GetValue(), "/up/cams/door/");
}

// OK refuses an upload to an FTP name that holds no usable host or port, and names it; a folder
// pressed into FTP gives no host made of its path.
TEST_F(PropFtpTyping, AServerNameWithoutAUsableHostIsRefused) {
    qm::test::CollectedMessages messages;
    // Refused: a host containing a space and "!" with port 99999, a valid host with port 99999,
    // and no host at all. Taken: a host with a port and a path, and a bracketed IPv6 address with
    // port 21.
    const struct {
        const char* server;
        bool taken;
    } cases[] = {
        {"ftp://bad host!!:99999", false},    {"ftp://cams.local:99999", false}, {"ftp://", false},
        {"ftp://cams.local:2121/door", true}, {"ftp://[::1]:21", true},
    };
    for (const auto& c : cases) {
        Edit(CPropFTP::IDC_SERVER)->SetValue(c.server);
        EXPECT_EQ(m_sheet.PressApply(), c.taken) << c.server;
        EXPECT_EQ(messages.Take().size(), c.taken ? 0u : 1u) << c.server;
        // A refused name leaves the earlier stored server in place, so the equality holds only for
        // names that were taken.
        EXPECT_EQ(m_doc.Records().Upload().m_server == c.server, c.taken) << c.server;
    }
    Edit(CPropFTP::IDC_SERVER)->SetValue("/mnt/pictures");
    m_page->OnFtp();
    EXPECT_EQ(Edit(CPropFTP::IDC_SERVER)->GetValue(), "ftp://");
}

// "View Source" opens the template's text in a window of its own over the page; a template that
// cannot be read is named to the user instead.
TEST_F(PropFtpTyping, ViewSourceOpensTheTemplate) {
    qm::test::TempDir folder;
    const std::string path = (folder.Path() / "door.htm").string();
    std::ofstream(path) << "<html><body>&CameraName&</body></html>\n";
    qm::test::CollectedMessages messages;
    int opened = 0;
    std::string text;
    std::string title;
    // Runs through CallAfter while OnViewSource shows its modal dialog. It records the dialog's
    // text and title and then closes it, which lets OnViewSource return.
    auto look = [&] {
        if (auto* view = qm::test::FindModal<CSourceViewDlg>()) {
            ++opened;
            text = view->GetText();
            title = view->GetTitle().utf8_string();
            view->Close();
        }
    };
    Edit(CPropFTP::IDC_SOURCE_FILE)->SetValue(path);
    wxTheApp->CallAfter(look);
    m_page->OnViewSource();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(text, "<html><body>&CameraName&</body></html>\n");
    // The title is the file name without its folder.
    EXPECT_EQ(title, "door.htm");
    EXPECT_EQ(messages.Take(), std::vector<std::string>{});

    Edit(CPropFTP::IDC_SOURCE_FILE)->SetValue(path + ".missing");
    wxTheApp->CallAfter(look);
    m_page->OnViewSource();
    // No dialog opens for the missing file, so pumping events runs the queued look here. opened
    // stays 1, and exactly one message is shown.
    qm::test::RunEventRounds(2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(messages.Take().size(), 1u);
}

// The dial-in login and its test belong to a phonebook entry: greyed while none is listed.
TEST(PropFtpDialIn, TheLoginAndItsTestAreGreyedWithoutAPhonebookEntry) {
    // Without the fake nmcli no entry is listed, and the dial-in user, password, domain and test
    // button are greyed; with it, they are enabled.
    for (const bool listed : {false, true}) {
        std::optional<FakeNmcli> nmcli;
        if (listed) {
            nmcli.emplace();
        }
        CQuillmereDoc doc;
        auto& sheet = *new CPropertySheet(nullptr, "Sheet");
        auto* page = new CPropFTP(&doc, nullptr);
        sheet.AddPage(page);
        sheet.Show();
        for (int id : {CPropFTP::IDC_RAS_USER, CPropFTP::IDC_RAS_PASSWORD, CPropFTP::IDC_RAS_DOMAIN,
                       CPropFTP::IDC_TEST_DIAL_IN}) {
            EXPECT_EQ(page->FindWindow(id)->IsEnabled(), listed) << id;
        }
        sheet.Destroy();
    }
}

// The examples a new camera holds are the edits' hints, not their texts, and are not stored as
// if the user had typed them.
TEST(PropFtpExamples, ExampleValuesAreHintsAndNotStored) {
    CQuillmereDoc doc;
    auto& sheet = *new CPropertySheet(nullptr, "Sheet");
    auto* page = new CPropFTP(&doc, nullptr);
    sheet.AddPage(page);
    sheet.Show();
    // A new document shows these values only as hints, so the edits' values are empty.
    const std::pair<int, const char*> examples[] = {{CPropFTP::IDC_SERVER, "/mnt/ServerName"},
                                                    {CPropFTP::IDC_LOGIN, "LoginName"}};
    for (const auto& [id, example] : examples) {
        auto* edit = static_cast<wxTextCtrl*>(page->FindWindow(id));
        EXPECT_EQ(edit->GetValue(), "") << example;
        EXPECT_EQ(edit->GetHint(), example);
    }
    // SetModified makes OK write the page back, and the stored server and login stay empty rather
    // than taking the hint texts.
    page->SetModified();
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(doc.Records().Upload().m_server, "");
    EXPECT_EQ(doc.Records().Upload().m_userName, "");
    sheet.Destroy();
}

} // namespace
