/*
 * Tests CSmtpConnection against two kinds of server. SmtpWithAiosmtpd starts smtp_peer.py, which
 * stores each accepted mail as an envelope file and a message file numbered from 1 and logs
 * commands to commands.txt; those tests cover Bcc handling, refused recipients, AUTH LOGIN, the
 * recipient check and STARTTLS with certificates made by openssl. The SmtpConnection tests use
 * ScriptedSmtpPeer for dialogues no real server would produce, namely replies split into bytes,
 * garbage, silence and closes midway, and check the exact error text and that the process's
 * descriptor count returns to what it was. Calls follow the order Connect, SendMail, Disconnect.
 */
#include "netservices/multipart_mail.h"
#include "netservices/smtp_connection.h"
#include "platform/child_process.h"
#include "scripted_smtp_peer.h"
#include "support/file_text.h"
#include "support/mail_judge.h"
#include "support/peer_process.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using qm::test::JudgedMail;
using qm::test::JudgeMail;
using qm::test::OpenDescriptorCount;
using qm::test::PeerProcess;
using qm::test::PeerSide;
using qm::test::ScriptedSmtpPeer;
using qm::test::TempDir;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

void FillAlert(CMultipartMail& mail, const std::string& recipients) {
    mail.SetSender("cam@example.org");
    mail.SetSubject("Quillmere alert");
    mail.AddRecipients(recipients);
    // Lines that begin with dots make the transport stuff them; the receiving side must see them
    // unchanged.
    mail.SetBody("Motion.\n.\n.hidden line\n..two dots");
}

class SmtpWithAiosmtpd : public testing::Test {
protected:
    void StartPeer(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = {
            "/usr/bin/python3", (qm::test::SourceDir() / "tests/netservices/smtp_peer.py").string(),
            m_out.Path().string()};
        // Extra arguments, such as a certificate and key, are passed on to the Python peer.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        m_peer = std::make_unique<PeerProcess>(arguments);
        // A port of 0 means the peer did not come up.
        ASSERT_NE(m_peer->Port(), 0);
    }
    std::string Envelope(int index) {
        return qm::test::ReadFile(m_out / ("mail" + std::to_string(index) + ".env"));
    }
    std::string Message(int index) {
        return qm::test::ReadFile(m_out / ("mail" + std::to_string(index) + ".eml"));
    }

    TempDir m_out;
    std::unique_ptr<PeerProcess> m_peer;
};

TEST_F(SmtpWithAiosmtpd, BccStaysInTheEnvelopeAndARefusedRecipientSparesTheOthers) {
    StartPeer();
    CSmtpConnection smtp("127.0.0.1", m_peer->Port());
    ASSERT_TRUE(smtp.Connect("", "")) << smtp.GetLastErrorText();
    CMultipartMail mail;
    // Recipients are separated by semicolons and may carry a display name.
    FillAlert(mail, "Ops <ops@example.org>;refused@example.org");
    mail.AddRecipient("boss@example.org", "Boss", kMailCc);
    mail.AddRecipient("secret@example.org", "Hidden", kMailBcc);
    ASSERT_TRUE(smtp.SendMail(mail)) << smtp.GetLastErrorText();
    EXPECT_TRUE(smtp.Disconnect());

    EXPECT_EQ(Envelope(1), "cam@example.org\nops@example.org\nboss@example.org\n"
                           "secret@example.org\n");
    std::string message = Message(1);
    EXPECT_THAT(message, Not(HasSubstr("secret@example.org")));
    EXPECT_THAT(message, Not(HasSubstr("Hidden")));
    JudgedMail judged = JudgeMail(message);
    ASSERT_TRUE(judged.parsed) << judged.complaint;
    EXPECT_EQ(judged.header["To"], "Ops <ops@example.org> |  <refused@example.org>");
    EXPECT_EQ(judged.header["Cc"], "Boss <boss@example.org>");
    ASSERT_EQ(judged.parts.size(), 1u);
    // The dots the transport doubled arrive single again.
    EXPECT_EQ(judged.parts[0].content, "Motion.\n.\n.hidden line\n..two dots");
}

TEST_F(SmtpWithAiosmtpd, AuthLoginPassesWithTheRightPasswordOnly) {
    StartPeer();
    CSmtpConnection good("127.0.0.1", m_peer->Port());
    ASSERT_TRUE(good.Connect("user", "secret")) << good.GetLastErrorText();
    CMultipartMail mail;
    FillAlert(mail, "ops@example.org");
    EXPECT_TRUE(good.SendMail(mail)) << good.GetLastErrorText();

    // Counted before the failed login, so a socket left open by the refused Connect would show up
    // as one more descriptor.
    int descriptors = OpenDescriptorCount();
    CSmtpConnection bad("127.0.0.1", m_peer->Port());
    EXPECT_FALSE(bad.Connect("user", "wrong"));
    EXPECT_EQ(bad.GetLastErrorText(), "535:SMTP server login failed");
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    // The refused password must not appear in the error text.
    EXPECT_THAT(bad.GetLastErrorText(), Not(HasSubstr("wrong")));
}

TEST_F(SmtpWithAiosmtpd, NoAuthIsTriedWithoutBothUserNameAndPassword) {
    StartPeer();
    // AUTH LOGIN with these would be refused, so a connection proves it was skipped.
    for (auto [user, password] : {std::pair{"user", ""}, std::pair{"", "secret"}}) {
        CSmtpConnection smtp("127.0.0.1", m_peer->Port());
        EXPECT_TRUE(smtp.Connect(user, password)) << smtp.GetLastErrorText();
    }
}

TEST_F(SmtpWithAiosmtpd, MessageWithoutToRecipientsIsRefusedBeforeSending) {
    StartPeer();
    CSmtpConnection smtp("127.0.0.1", m_peer->Port());
    CMultipartMail mail;
    FillAlert(mail, "");
    // Sending before Connect fails at once.
    EXPECT_FALSE(smtp.SendMail(mail));
    EXPECT_EQ(smtp.GetLastErrorText(), "Must be connected");

    ASSERT_TRUE(smtp.Connect("", ""));
    CMultipartMail ccOnly;
    ccOnly.SetSender("cam@example.org");
    ccOnly.AddRecipient("boss@example.org", "", kMailCc);
    // Cc alone is not enough: at least one To recipient is required, and nothing reaches the
    // server.
    EXPECT_FALSE(smtp.SendMail(ccOnly));
    EXPECT_EQ(smtp.GetLastErrorText(), "No Recipients");
    EXPECT_FALSE(std::filesystem::exists(m_out / "mail1.env"));
}

class TlsCertificate {
public:
    explicit TlsCertificate(const std::string& alternativeNames) {
        // Makes a self-signed certificate valid for two days, with the given subject alternative
        // names, in a temporary folder owned by the object.
        qm::ChildOutcome made = qm::RunChildProcess(
            {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
             "/CN=peer.test", "-addext", "subjectAltName=" + alternativeNames, "-keyout", Key(),
             "-out", Certificate()},
            "", 120s);
        EXPECT_TRUE(made.ExitedWith(0)) << made.errors;
    }
    std::string Certificate() const { return (m_dir / "cert.pem").string(); }
    std::string Key() const { return (m_dir / "key.pem").string(); }

private:
    TempDir m_dir;
};

TEST_F(SmtpWithAiosmtpd, StartTlsIsUsedWhenOfferedAndTheCertificateVerifies) {
    TlsCertificate certificate("IP:127.0.0.1");
    StartPeer({certificate.Certificate(), certificate.Key()});
    // OpenSSL reads trusted certificates from SSL_CERT_FILE, so this certificate now verifies for
    // 127.0.0.1.
    setenv("SSL_CERT_FILE", certificate.Certificate().c_str(), 1);
    CSmtpConnection smtp("127.0.0.1", m_peer->Port());
    ASSERT_TRUE(smtp.Connect("user", "secret")) << smtp.GetLastErrorText();
    CMultipartMail mail;
    FillAlert(mail, "ops@example.org");
    EXPECT_TRUE(smtp.SendMail(mail)) << smtp.GetLastErrorText();
    unsetenv("SSL_CERT_FILE");
    // One EHLO in clear text, then EHLO and MAIL only after TLS has started.
    EXPECT_EQ(qm::test::ReadFile(m_out / "commands.txt"), "EHLO clear\nEHLO tls\nMAIL tls\n");
}

TEST_F(SmtpWithAiosmtpd, FailedCertificateCheckStopsInsteadOfFallingBackToClearText) {
    TlsCertificate untrusted("IP:127.0.0.1");
    TlsCertificate otherName("DNS:elsewhere.test");
    StartPeer({otherName.Certificate(), otherName.Key()});
    for (const char* trusted : {"", "other name"}) {
        if (*trusted) {
            setenv("SSL_CERT_FILE", otherName.Certificate().c_str(), 1);
        }
        int descriptors = OpenDescriptorCount();
        CSmtpConnection smtp("127.0.0.1", m_peer->Port());
        EXPECT_FALSE(smtp.Connect("user", "secret"));
        EXPECT_THAT(smtp.GetLastErrorText(),
                    StartsWith("Secure connection to the SMTP server failed: "));
        EXPECT_EQ(OpenDescriptorCount(), descriptors);
    }
    unsetenv("SSL_CERT_FILE");
    // Each attempt stops after the first EHLO; no mail is sent in clear text after TLS fails.
    EXPECT_EQ(qm::test::ReadFile(m_out / "commands.txt"), "EHLO clear\nEHLO clear\n");
}

TEST(SmtpConnection, StuffDotsDoublesEveryLeadingDot) {
    // Only a dot at the start of a line is doubled: in "a.b\r\n..c" the inner dot stays and the
    // line ".." becomes "...".
    const std::pair<std::string, std::string> cases[] = {
        {".", ".."},
        {".first\r\nsecond\r\n", "..first\r\nsecond\r\n"},
        {"a\r\n.\r\nb", "a\r\n..\r\nb"},
        {"a.b\r\n..c\r\n", "a.b\r\n...c\r\n"},
        {"no dots", "no dots"},
    };
    for (const auto& [body, stuffed] : cases) {
        EXPECT_EQ(CSmtpConnection::StuffDots(body), stuffed) << body;
    }
}

// A full dialogue in which every reply may come split into bytes.
void ServeOneMail(PeerSide& peer, bool trickle, std::string* data) {
    // Trickling sends each byte as its own packet, so the client has to gather replies across many
    // reads.
    auto reply = [&](const std::string& text) { trickle ? peer.Trickle(text) : peer.Send(text); };
    // Multi-line replies keep their hyphenated lines until the last; the extension starttlsx is
    // not STARTTLS, and the script expects no TLS.
    reply("220-peer.test ESMTP\r\n220-second greeting line\r\n220 ready\r\n");
    // Each ReadLine consumes one client command; its content is not checked.
    peer.ReadLine();
    reply("250-peer.test\r\n250-SIZE 1000000\r\n250-starttlsx\r\n250\r\n");
    peer.ReadLine();
    reply("250 sender ok\r\n");
    peer.ReadLine();
    reply("250 rcpt ok\r\n");
    peer.ReadLine();
    reply("354 go ahead\r\n");
    *data = peer.ReadData();
    reply("250 queued\r\n");
    peer.ReadLine();
    reply("221 bye\r\n");
}

TEST(SmtpConnection, MultiLineAndByteByByteRepliesStayInStep) {
    for (bool trickle : {false, true}) {
        std::string data;
        ScriptedSmtpPeer peer([&](PeerSide& side) { ServeOneMail(side, trickle, &data); });
        CSmtpConnection smtp("127.0.0.1", peer.Port());
        ASSERT_TRUE(smtp.Connect("", "")) << smtp.GetLastErrorText();
        CMultipartMail mail;
        FillAlert(mail, "ops@example.org");
        EXPECT_TRUE(smtp.SendMail(mail)) << smtp.GetLastErrorText();
        EXPECT_TRUE(smtp.Disconnect()) << smtp.GetLastErrorText();
        peer.Join();
        // Dots at the start of lines arrive doubled on the wire: ".hidden" as "..hidden" and
        // "..two" as "...two".
        EXPECT_THAT(data, HasSubstr("\r\n..hidden line\r\n...two dots\r\n"));
        // The data ends with an empty line before the terminating dot line.
        EXPECT_THAT(data, testing::EndsWith("\r\n\r\n.\r\n"));
    }
}

struct RefusalCase {
    const char* name;
    std::function<void(PeerSide&)> script;
    const char* error;
};

TEST(SmtpConnection, BadPeersGiveAClearErrorAndLeaveNoDescriptorOpen) {
    const RefusalCase cases[] = {
        {"greeting not 220",
         [](PeerSide& p) {
             p.Send("554 go away\r\n");
             p.WaitForClose();
         },
         "Server didn't respond."},
        {"silent server", [](PeerSide& p) { p.WaitForClose(); }, "Server didn't respond."},
        {"EHLO and HELO refused",
         [](PeerSide& p) {
             p.Send("220 hi\r\n");
             p.ReadLine();
             p.Send("500 what\r\n");
             p.ReadLine();
             p.Send("500 what\r\n");
             p.WaitForClose();
         },
         "500:SMTP server error"},
        {"endless reply",
         [](PeerSide& p) {
             p.Send("220 hi\r\n");
             p.ReadLine();
             std::string lines;
             // Two hundred continuation lines with no final line make a reply that never ends.
             for (int i = 0; i < 200; ++i) {
                 lines += "250-more\r\n";
             }
             p.Send(lines);
             p.WaitForClose();
         },
         "0:SMTP server error"},
        {"endless line",
         [](PeerSide& p) {
             p.Send("220 hi\r\n");
             p.ReadLine();
             // Five thousand bytes without a CR LF, one line that never ends.
             p.Send(std::string(5000, 'x'));
             p.WaitForClose();
         },
         "Socket Error"},
        {"garbage reply",
         [](PeerSide& p) {
             p.Send("220 hi\r\n");
             p.ReadLine();
             // The garbage answers EHLO; the next command is accepted with 250, and the one after
             // that is refused with 535.
             p.Send("\x01\xff garbage\r\n");
             p.ReadLine();
             p.Send("250 fine\r\n");
             p.ReadLine();
             p.Send("535 no\r\n");
             p.WaitForClose();
         },
         "535:SMTP server didn't accept user name or password"},
        {"silent after the greeting",
         [](PeerSide& p) {
             p.Send("220 hi\r\n");
             p.WaitForClose();
         },
         "SMTP server did not answer in time."},
        {"closed during login",
         [](PeerSide& p) {
             p.Send("220 hi\r\n");
             p.ReadLine();
             p.Send("250 ok\r\n");
             p.ReadLine();
         },
         "Socket Error"},
    };
    for (const RefusalCase& c : cases) {
        int descriptors = OpenDescriptorCount();
        {
            ScriptedSmtpPeer peer(c.script);
            CSmtpConnection smtp("127.0.0.1", peer.Port());
            // Short timeouts keep the silent cases to a fraction of a second each.
            smtp.SetTimeouts(5s, 300ms, 300ms);
            EXPECT_FALSE(smtp.Connect("user", "secret")) << c.name;
            EXPECT_EQ(smtp.GetLastErrorText(), c.error) << c.name;
            // Waits until the script has returned and its side of the connection is closed.
            peer.Join();
        }
        EXPECT_EQ(OpenDescriptorCount(), descriptors) << c.name;
    }
}

TEST(SmtpConnection, ServerThatClosesDuringTheDataFailsTheMail) {
    for (bool silent : {false, true}) {
        // The peer accepts every command up to DATA, reads one line of the data, then either
        // closes at once or stays silent until the client closes.
        ScriptedSmtpPeer peer([silent](PeerSide& p) {
            p.Send("220 hi\r\n");
            p.ReadLine();
            p.Send("250 ok\r\n");
            p.ReadLine();
            p.Send("250 ok\r\n");
            p.ReadLine();
            p.Send("250 ok\r\n");
            p.ReadLine();
            p.Send("354 go\r\n");
            p.ReadLine();
            if (silent) {
                p.WaitForClose();
            }
        });
        CSmtpConnection smtp("127.0.0.1", peer.Port());
        smtp.SetTimeouts(5s, 5s, 300ms);
        ASSERT_TRUE(smtp.Connect("", ""));
        CMultipartMail mail;
        FillAlert(mail, "ops@example.org");
        EXPECT_FALSE(smtp.SendMail(mail));
        EXPECT_EQ(smtp.GetLastErrorText(),
                  silent ? "SMTP server did not answer in time." : "Socket Error");
        // The broken connection is already closed; hanging up waits for nothing.
        EXPECT_TRUE(smtp.Disconnect());
        peer.Join();
    }
}

TEST(SmtpConnection, UnreachableServerGivesTheConnectError) {
    // The temporary peer is destroyed at the end of this statement; its destructor ends the accept
    // and closes the listener, leaving the port unused.
    int port = ScriptedSmtpPeer([](PeerSide&) {}).Port();
    CSmtpConnection smtp("127.0.0.1", port); // nobody listens there any more
    EXPECT_FALSE(smtp.Connect("", ""));
    EXPECT_EQ(smtp.GetLastErrorText(), "Unable to connect to server");
}

} // namespace
