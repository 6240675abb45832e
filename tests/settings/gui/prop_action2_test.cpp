/*
 * Tests the second action page, where the user tries out mail, network messages and dial-in. It
 * covers a mail test over SMTP against a Python peer, a server that never answers, system mail
 * through a fake sendmail, a message sent to a UDP listener, a failed dial-in, and checking of the
 * attach count. SetUp writes mail settings into the document before CPropAction2 is built with its
 * dial-up manager, so the page shows them. Tests redirect the engine's transports, start a test
 * action, and spin the event loop through RunTest until the page says it is over; TearDown puts
 * back empty transports.
 */
#include "engine/action_transports.h"
#include "engine/keyword_expansion.h"
#include "netservices/dial_up_manager.h"
#include "netservices/network_transports.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "settings/gui/prop_action2.h"
#include "support/collected_messages.h"
#include "support/document_camera.h"
#include "support/fake_program.h"
#include "support/file_text.h"
#include "support/gui_events.h"
#include "support/mail_judge.h"
#include "support/peer_process.h"
#include "support/private_mounts.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"
#include "support/udp_listener.h"

#include <arpa/inet.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

using qm::test::IdleHandlers;
using qm::test::RunEventsUntil;

class PropAction2 : public ::testing::Test {
protected:
    void SetUp() override {
        // The page reads these settings when it is built, so the recipient and the attach count it
        // shows come from here.
        Doc().Records().Edit([&](CCameraRecordSet& records) {
            CEventSettings& events = records.m_eventSettings;
            events.m_sendMail = TRUE;
            events.m_useSmtp = TRUE;
            events.m_mailServer = "127.0.0.1";
            events.m_sender = "cam@example.org";
            events.m_mailRecipients = {"ops@example.org"};
            events.m_mailSubject = "Alarm &ImageShortName&";
            events.m_mailText = "Seen by &CameraName&";
            // A rejected Apply in the attach-count test must leave this 3 in place.
            events.m_picturesPerMail = 3;
        });
        m_page = new CPropAction2(&Doc(), &m_dialUp);
        // The mail's second part must carry these bytes.
        m_page->m_makeTestImage = [this] {
            return &m_camera.AddPicture(EVT_TIMER, 5, 0, "", "jpeg bytes");
        };
        m_sheet.AddPage(m_page);
        m_sheet.Show();
    }
    void TearDown() override {
        m_sheet.Destroy();
        // Empty transports keep one test's redirected SMTP port from reaching the next test.
        InstallActionTransports({});
    }
    CQuillmereDoc& Doc() { return m_camera.Doc(); }
    // The engine's transports with SMTP going to port instead of 25.
    void UseSmtpPort(int port) {
        CActionTransports transports = MakeNetworkTransports(m_dialUp);
        auto open = transports.openSmtp;
        // The port the page asks for is ignored, the test's port is used instead, and the server
        // name passes through unchanged.
        transports.openSmtp = [open, port](const std::string& server, int) {
            return open(server, port);
        };
        InstallActionTransports(transports);
    }
    void RunTest() {
        // Runs events and idle handlers until the page reports that its test is over, giving up
        // after 60 s.
        RunEventsUntil([this] { return !m_page->IsTestRunning(); }, std::chrono::seconds(60),
                       IdleHandlers::Run);
    }
    std::string Result() const {
        return m_page->FindWindow(CPropAction2::IDC_RESULT)->GetLabel().utf8_string();
    }

    qm::test::DocumentCamera m_camera;
    CDialUpManager m_dialUp;
    CPropertySheet& m_sheet = *new CPropertySheet(nullptr, "Sheet");
    CPropAction2* m_page = nullptr;
};

TEST_F(PropAction2, SmtpTestSendsExpandedTextsAndThePicture) {
    qm::test::TempDir out;
    // The peer writes each mail it receives into the folder; the test reads them back as mail1.eml
    // and mail2.eml.
    qm::test::PeerProcess peer({"/usr/bin/python3",
                                (qm::test::SourceDir() / "tests/netservices/smtp_peer.py").string(),
                                out.Path().string()});
    UseSmtpPort(peer.Port());
    EXPECT_EQ(static_cast<wxComboBox*>(m_page->FindWindow(CPropAction2::IDC_ADDRESSES))->GetValue(),
              "ops@example.org");
    // No computer yet: the example is the hint, no text of the list.
    auto* computers = static_cast<wxComboBox*>(m_page->FindWindow(CPropAction2::IDC_COMPUTERS));
    EXPECT_EQ(computers->GetValue(), "");
    EXPECT_EQ(computers->GetHint(), "ComputerName");
    m_page->OnTestMail();
    // While the test mail runs the whole sheet is disabled, and it is enabled again once the run
    // ends.
    EXPECT_FALSE(m_sheet.IsEnabled());
    RunTest();
    EXPECT_TRUE(m_sheet.IsEnabled());
    EXPECT_EQ(Result(), "Mail successful sent.");
    qm::test::JudgedMail judged = qm::test::JudgeMail(qm::test::ReadFile(out.Path() / "mail1.eml"));
    ASSERT_TRUE(judged.parsed) << judged.complaint;
    // &ImageShortName& in the subject becomes the name of the test picture.
    EXPECT_EQ(judged.header["Subject"], "Alarm ts_24-12-14_02-03-11.jpg");
    // The first part is the expanded text and the second is the attached picture.
    ASSERT_EQ(judged.parts.size(), 2u);
    EXPECT_EQ(judged.parts[0].content, "Seen by Cam");
    EXPECT_EQ(judged.parts[1].content, "jpeg bytes");

    // With attach cleared, the second mail has only the text part, and Apply then stores 0
    // pictures per mail in place of 3.
    static_cast<wxCheckBox*>(m_page->FindWindow(CPropAction2::IDC_ATTACH))->SetValue(false);
    m_page->OnTestMail();
    RunTest();
    judged = qm::test::JudgeMail(qm::test::ReadFile(out.Path() / "mail2.eml"));
    ASSERT_TRUE(judged.parsed) << judged.complaint;
    EXPECT_EQ(judged.parts.size(), 1u);
    ASSERT_TRUE(m_sheet.PressApply());
    EXPECT_EQ(Doc().Records().Events().m_picturesPerMail, 0);
}

TEST_F(PropAction2, ASilentServerLeavesTheProgramRunningAndEndsWithAnError) {
    // A listening socket on a port of the kernel's choosing: sin_port stays zero, and getsockname
    // reads back the port that was picked.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof local;
    getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
    UseSmtpPort(ntohs(local.sin_port));

    // A 10 ms timer counts ticks; reaching five of them while the mail test waits shows the event
    // loop keeps running.
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    timer.Start(10);
    m_page->OnTestMail();
    // The page's SMTP connection is accepted here, but nothing is ever sent on it, so no greeting
    // arrives.
    const int accepted = accept(listener, nullptr, nullptr);
    RunEventsUntil([&] { return ticks >= 5; }, std::chrono::seconds(60), IdleHandlers::Run);
    // Five ticks later the test must still be running, waiting on the silent server.
    EXPECT_TRUE(m_page->IsTestRunning());
    // Closing both sockets ends the connection, so the run must finish with an error text rather
    // than the success text.
    close(accepted);
    close(listener);
    RunTest();
    EXPECT_FALSE(Result().empty());
    EXPECT_NE(Result(), "Mail successful sent.");
}

// One system-mail case: the body of a fake sendmail script, or none, and the result text the page
// must show.
struct SendmailCase {
    const char* script; // null: no sendmail at all
    const char* result;
};

// Gives each case a readable name in test output.
void PrintTo(const SendmailCase& c, std::ostream* out) {
    if (c.script) {
        *out << "sendmail running \"" << c.script << '"';
    } else {
        *out << "no sendmail";
    }
}

class PropAction2Sendmail : public PropAction2,
                            public ::testing::WithParamInterface<SendmailCase> {};

TEST_P(PropAction2Sendmail, SystemMailResultTexts) {
    // Selecting this radio button sends the test mail through sendmail instead of SMTP.
    static_cast<wxRadioButton*>(m_page->FindWindow(CPropAction2::IDC_MAPI))->SetValue(true);
    std::optional<qm::test::FakeProgram> sendmail;
    std::optional<qm::test::ScopedPath> emptyPath;
    if (GetParam().script) {
        sendmail.emplace("sendmail", GetParam().script);
    } else {
        // The machine's own sendmail, where it has one, is hidden from a run of the test of its
        // own; PATH holds none either.
        if (qm::test::RunInPrivateMounts()) {
            return;
        }
        // The two usual sendmail paths are hidden and PATH points at a folder that does not exist,
        // so no sendmail can be found.
        qm::test::HideFiles({"/usr/sbin/sendmail", "/usr/lib/sendmail"});
        emptyPath.emplace("/nonexistent");
    }
    m_page->OnTestMail();
    RunTest();
    EXPECT_EQ(Result(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PropAction2Sendmail,
    ::testing::Values(SendmailCase{"cat > /dev/null", "Mail was succsessfully sent."},
                      SendmailCase{"cat > /dev/null; exit 1", "Send Mail failed to send message."},
                      SendmailCase{nullptr, "Could not initialize mail."}));

TEST_F(PropAction2, NetSendReachesAListener) {
    qm::test::UdpListener listener("127.0.0.1", 0);
    ASSERT_TRUE(listener.Bound());
    qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
    // NetSendPort under the profile key points the message at the listener's port.
    ASSERT_TRUE(CRegistry(HKEY_CURRENT_USER)
                    .WriteSubKeyDword("NetSendPort", listener.Port(), qm::GetProfileKey()));
    static_cast<wxTextCtrl*>(m_page->FindWindow(CPropAction2::IDC_MSG_TEXT))
        ->SetValue("Motion at &CameraName&");
    // Typed over the placeholder: the test takes the typed name.
    static_cast<wxComboBox*>(m_page->FindWindow(CPropAction2::IDC_COMPUTERS))
        ->SetValue("127.0.0.1");
    m_page->OnTestMessage();
    RunTest();
    const std::vector<std::string> datagrams = listener.Received();
    ASSERT_EQ(datagrams.size(), 1u);
    EXPECT_NE(datagrams[0].find("Motion at Cam"), std::string::npos);
    // After the test, the typed name is the only entry in the page's list of computers.
    EXPECT_EQ(m_page->m_computers.m_entries, std::vector<std::string>{"127.0.0.1"});
}

TEST_F(PropAction2, AFailedDialInIsNotHungUp) {
    // With -t the fake nmcli lists one connection, "Mobile", as gsm. Any other call is appended to
    // "calls" and exits with 4, so dialing in fails.
    qm::test::FakeProgram nmcli(
        "nmcli", "dir=$(dirname \"$0\")\nif [ \"$1\" = -t ]; then echo 'Mobile:gsm'; exit 0; fi\n"
                 "echo \"$*\" >> \"$dir/calls\"\nexit 4\n");
    // Dial-up is made available only for this test and is turned off again after the run.
    CQuillmereDoc::SetDialUpAvailable(TRUE);
    Doc().Records().Edit(
        [&](CCameraRecordSet& records) { records.m_rasSettings.m_entry = "Mobile"; });
    UseSmtpPort(1);
    static_cast<wxCheckBox*>(m_page->FindWindow(CPropAction2::IDC_MAIL_DIAL_IN))->SetValue(true);
    m_page->OnTestMail();
    RunTest();
    CQuillmereDoc::SetDialUpAvailable(FALSE);
    // The failed dial-in leaves no lock on the dial-up manager.
    EXPECT_EQ(m_dialUp.GetLockCount(), 0);
    // No call containing "down" reached nmcli, so nothing was hung up.
    EXPECT_EQ(nmcli.Read("calls").find("down"), std::string::npos) << nmcli.Read("calls");
}

// A cleared attach count stops OK with a word naming it while it is in use, and keeps the
// camera's count when attaching is off. Judged on the saved camera file.
TEST_F(PropAction2, AClearedAttachCountIsNamedWhileInUse) {
    // With attach on, an empty count is refused, 2 is then typed and saved. With attach off, the
    // empty field passes without a message and the file gets 0, as with the unchecked box in the
    // SMTP test.
    const struct {
        bool attach;
        int stored;
    } cases[] = {{true, 2}, {false, 0}};
    qm::test::CollectedMessages messages;
    qm::test::TempDir folder;
    const std::string file = (folder.Path() / "Door.qlm").string();
    auto* count = static_cast<wxTextCtrl*>(m_page->FindWindow(CPropAction2::IDC_ATTACH_COUNT));
    auto* attach = static_cast<wxCheckBox*>(m_page->FindWindow(CPropAction2::IDC_ATTACH));
    for (const auto& c : cases) {
        attach->SetValue(c.attach);
        // The box's SetValue raises no event, so UpdateControls sets the count field's state by
        // hand.
        m_page->UpdateControls();
        count->SetValue("");
        // Apply fails only while attach is on.
        EXPECT_EQ(m_sheet.PressApply(), !c.attach);
        if (c.attach) {
            EXPECT_EQ(messages.Take(),
                      std::vector<std::string>{"\"Attach max ... images\" takes a whole "
                                               "number from 1 to 100000. Please "
                                               "correct it."});
            EXPECT_EQ(Doc().Records().Events().m_picturesPerMail, 3);
            count->SetValue("2");
            EXPECT_TRUE(m_sheet.PressApply());
        } else {
            EXPECT_TRUE(messages.Take().empty());
        }
        // Saving and reopening checks the count that reaches the camera file, not just the
        // document in memory.
        ASSERT_TRUE(Doc().OnSaveDocument(file));
        CQuillmereDoc saved;
        ASSERT_TRUE(saved.OnOpenDocument(file));
        EXPECT_EQ(saved.Records().Events().m_picturesPerMail, c.stored) << c.attach;
    }
}

} // namespace
