/*
 * Tests that the camera's alarm engine, once given the transports from MakeNetworkTransports,
 * sends mail over SMTP or through a sendmail program, sends a net-send datagram, and starts an
 * upload that dials in and hangs up. The fixture fills the event settings for one-picture mail;
 * each test then installs transports, queues or completes pictures, and checks what a local peer,
 * fake program, UDP listener or counter received. A transport can be wrapped before it is
 * installed, as the SMTP test does with openSmtp to redirect the port. Empty transports are
 * installed again at the end, so no later test reaches lambdas that refer to a finished test's
 * locals.
 */
#include "engine/action_handler.h"
#include "netservices/dial_up_manager.h"
#include "netservices/network_transports.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "support/fake_program.h"
#include "support/file_text.h"
#include "support/mail_judge.h"
#include "support/peer_process.h"
#include "support/test_camera.h"
#include "support/udp_listener.h"
#include "upload_test_run.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A camera whose alarm engine sends through the network services.
class AlarmOverNetwork : public testing::Test {
protected:
    AlarmOverNetwork() {
        // Sets each mail field the tests compare against, with one picture per mail, so of two
        // queued pictures only the first is attached.
        m_camera.Records().Edit([&](CCameraRecordSet& records) {
            CEventSettings& events = records.m_eventSettings;
            events.m_freeSpaceMinimum = 0;
            events.m_sendMail = TRUE;
            events.m_picturesPerMail = 1;
            events.m_sender = "cam@example.org";
            events.m_mailSubject = "Quillmere alert";
            events.m_mailText = "Motion at the gate.";
            events.m_mailRecipients = {"ops@example.org"};
        });
    }
    // The transports installed by a test can capture that test's locals by reference, like the
    // openSmtp wrapper, so they are replaced before those locals die.
    ~AlarmOverNetwork() override { InstallActionTransports({}); }

    // Two saved motion pictures queued for mail: more than one is saved, so one goes.
    CImageEntry* QueueTwoPictures() {
        CImageEntry* first = nullptr;
        for (int i = 0; i < 2; ++i) {
            // Consecutive timestamps give the two pictures distinct times; each is 32 by 24
            // pixels.
            auto entry = qm::test::NewTestPicture(m_camera, EVT_MOTION, 1734141786 + i, 32, 24);
            entry->Save(FMT_JPG);
            CImageEntry* record = entry.get();
            m_camera.AppendImage(std::move(entry));
            EXPECT_TRUE(Engine().QueueForMail(record));
            // Keeps the first record queued, the one the tests expect as the attachment.
            first = first ? first : record;
        }
        return first;
    }
    void SendQueuedMail() {
        // Joining waits until the mail thread has finished, so the files the tests read are
        // complete.
        Engine().StartMailThread();
        Engine().JoinMailThread();
    }
    CActionHandler& Engine() { return m_camera.m_actionHandler; }

    // Declared before m_camera, so it is destroyed after the camera.
    CDialUpManager m_dialUp;
    qm::test::TestCamera m_camera;
};

TEST_F(AlarmOverNetwork, SmtpMailReachesTheServerWithThePicture) {
    qm::test::TempDir out;
    qm::test::PeerProcess peer({"/usr/bin/python3",
                                (qm::test::SourceDir() / "tests/netservices/smtp_peer.py").string(),
                                out.Path().string()});
    ASSERT_NE(peer.Port(), 0);
    m_camera.Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_useSmtp = TRUE;
        records.m_eventSettings.m_mailServer = "127.0.0.1";
    });
    CActionTransports transports = MakeNetworkTransports(m_dialUp);
    // The engine asks for port 25; the test's server listens where the system put it.
    auto openSmtp = transports.openSmtp;
    // The port the engine passes is ignored; every connection goes to the peer's port.
    transports.openSmtp = [&](const std::string& server, int) {
        return openSmtp(server, peer.Port());
    };
    InstallActionTransports(transports);

    CImageEntry* first = QueueTwoPictures();
    SendQueuedMail();
    // The peer writes the envelope as the sender followed by each recipient, one per line.
    EXPECT_EQ(qm::test::ReadFile(out / "mail1.env"), "cam@example.org\nops@example.org\n");
    qm::test::JudgedMail judged = qm::test::JudgeMail(qm::test::ReadFile(out / "mail1.eml"));
    ASSERT_TRUE(judged.parsed) << judged.complaint;
    EXPECT_EQ(judged.header["Subject"], "Quillmere alert");
    // One text part and one picture, because m_picturesPerMail is 1.
    ASSERT_EQ(judged.parts.size(), 2u);
    EXPECT_EQ(judged.parts[0].content, "Motion at the gate.");
    EXPECT_EQ(judged.parts[1].fileName, first->BuildFileName());
    EXPECT_EQ(judged.parts[1].content, qm::test::ReadFile(first->GetFullPath()));
    // A sent mail clears the picture's mail-pending flag.
    EXPECT_EQ(first->m_flags.load() & IEF_MAILPENDING, 0);
}

TEST_F(AlarmOverNetwork, MailGoesThroughTheSystemsMailSubmission) {
    // The fake program copies its standard input to a file named input beside itself.
    qm::test::FakeProgram sendmail("sendmail", "cat > \"$(dirname \"$0\")/input\"\n");
    InstallActionTransports(MakeNetworkTransports(m_dialUp));
    CImageEntry* first = QueueTwoPictures();
    SendQueuedMail();
    qm::test::JudgedMail judged = qm::test::JudgeMail(sendmail.Read("input"));
    ASSERT_TRUE(judged.parsed) << judged.complaint;
    EXPECT_EQ(judged.header["Subject"], "Quillmere alert");
    ASSERT_EQ(judged.parts.size(), 2u);
    EXPECT_EQ(judged.parts[1].content, qm::test::ReadFile(first->GetFullPath()));
}

TEST_F(AlarmOverNetwork, NetSendOfAMotionPictureReachesTheRecipient) {
    qm::test::UdpListener listener("127.0.0.1", 0);
    ASSERT_TRUE(listener.Bound());
    constexpr char kProgramKey[] = "SOFTWARE\\Merrowin\\Quillmere";
    qm::SetProfileKey(kProgramKey);
    CRegistry key(HKEY_CURRENT_USER);
    // The net-send port is read from the profile key, so writing the listener's port there sends
    // the datagram to the listener.
    ASSERT_TRUE(key.WriteSubKeyDword("NetSendPort", listener.Port(), kProgramKey));

    InstallActionTransports(MakeNetworkTransports(m_dialUp));
    m_camera.Records().Edit([&](CCameraRecordSet& records) {
        CEventSettings& events = records.m_eventSettings;
        events.m_sendMail = FALSE;
        events.m_netSend = TRUE;
        events.m_netSendText = "Motion at the door";
        events.m_netSendRecipients = {"127.0.0.1"};
    });
    auto entry = qm::test::NewTestPicture(m_camera, EVT_MOTION, 1734141786, 32, 24);
    entry->Save(FMT_JPG);
    // Marks the picture as having actions pending before CompleteImage handles it.
    entry->m_flags.store(IEF_ACTIONSPENDING);
    CImageEntry* record = entry.get();
    m_camera.AppendImage(std::move(entry));
    Engine().CompleteImage(record);

    const std::vector<std::string> datagrams = listener.Received();
    // Exactly one datagram for the single recipient.
    ASSERT_EQ(datagrams.size(), 1u);
    EXPECT_NE(datagrams[0].find("Motion at the door"), std::string::npos);
}

TEST(AlarmUpload, ADuePictureStartsTheCamerasUploadWhoseEndReleasesTheLine) {
    qm::test::UploadRun run(qm::test::UploadMode::Folder);
    const std::string picture = run.AddTimerPicture(0);
    int dials = 0;
    int hangUps = 0;
    CDialUpManager dialUp;
    CActionTransports transports = MakeNetworkTransports(dialUp);
    // Counters replace dialling and hanging up, so the test needs no modem line.
    transports.dialIn = [&](CCameraContext&) {
        ++dials;
        return TRUE;
    };
    transports.hangUp = [&] {
        ++hangUps;
        return TRUE;
    };
    InstallActionTransports(transports);
    run.ChangeSettings([](CCameraRecordSet& records) {
        records.m_uploadSettings.m_uploadOn = TRUE;
        records.m_uploadSettings.m_overDialUp = TRUE;
        records.m_eventSettings.m_freeSpaceMinimum = 0;
    });
    CActionHandler& engine = run.Camera().m_actionHandler;
    // The upload is marked due first, so completing a picture starts it and clears the due flag.
    engine.SetUploadDue();
    engine.CompleteImage(run.Camera().GetImages().front().get());
    EXPECT_FALSE(engine.IsUploadDue());
    // The test's target answers for as long as the upload job runs.
    run.AnswerWhile([&] { return engine.IsUploadRunning() != FALSE; });

    // Exactly one of these two names reaches the target.
    EXPECT_EQ(run.TargetFiles().count(picture) + run.TargetFiles().count("qlm_ts.jpg"), 1u);
    EXPECT_EQ(dials, 1);
    EXPECT_EQ(hangUps, 1);
    engine.DeleteUploadJob();
    // The lambdas above capture locals by reference, so they are uninstalled before the test ends.
    InstallActionTransports({});
}

} // namespace
