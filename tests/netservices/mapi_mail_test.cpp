/*
 * Tests how CMapiMail hands a message to sendmail. FakeProgram puts a scripted program named
 * "sendmail" where the mail code runs it, and its Read returns files the script wrote beside
 * itself. The first test records the arguments and standard input and parses the message with
 * JudgeMail. The second makes sendmail fail, die or hang and expects the send error. The third
 * hides every sendmail and expects the no-mail-system error. TakeError returns the pending error
 * and clears it, so a second call gives 0.
 */
#include "netservices/mapi_mail.h"
#include "support/fake_program.h"
#include "support/mail_judge.h"
#include "support/private_mounts.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace std::chrono_literals;
using qm::test::FakeProgram;
using qm::test::JudgedMail;
using qm::test::JudgeMail;
using qm::test::TempDir;
using testing::HasSubstr;
using testing::Not;

// Records its arguments and its input beside itself.
constexpr char kRecordingSendmail[] =
    "dir=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$dir/args\"\ncat > \"$dir/input\"\n";

TEST(MapiMail, MessageGoesToSendmailWithUnixLineEndsAndNoSender) {
    FakeProgram sendmail("sendmail", kRecordingSendmail);
    TempDir pictures;
    std::string picture = (pictures / "M20261214.jpg").string();
    std::ofstream(picture, std::ios::binary) << std::string("\xff\xd8\xff\xe0 jpeg", 9);

    CMapiMail mail;
    EXPECT_EQ(mail.TakeError(), 0);
    mail.SetSubject("Quillmere alert");
    // The lone "." line would end the message for a sendmail run without -i; the test checks that
    // it gets through.
    mail.SetNoteText("Motion at the gate.\n.\nSecond line");
    mail.AddRecipient("ops@example.org");
    // One recipient has no name and one has a display name; the expected To value shows the
    // unnamed one in angle brackets after a blank.
    mail.AddRecipient("Boss <boss@example.org>");
    mail.AddAttachment(picture);
    ASSERT_TRUE(mail.Send());
    EXPECT_EQ(mail.TakeError(), 0);

    // The script writes one argument per line, so "-t\n-i\n" means exactly these two arguments and
    // no recipient on the command line.
    EXPECT_EQ(sendmail.Read("args"), "-t\n-i\n");
    std::string input = sendmail.Read("input");
    EXPECT_THAT(input, Not(HasSubstr("\r")));
    EXPECT_THAT(input, Not(HasSubstr("From:")));
    // The ".": -i keeps it from ending the input.
    EXPECT_THAT(input, HasSubstr("\n.\n"));
    JudgedMail judged = JudgeMail(input);
    ASSERT_TRUE(judged.parsed) << judged.complaint;
    EXPECT_EQ(judged.header["To"], " <ops@example.org> | Boss <boss@example.org>");
    EXPECT_EQ(judged.header["Subject"], "Quillmere alert");
    ASSERT_EQ(judged.parts.size(), 2u);
    EXPECT_EQ(judged.parts[0].content, "Motion at the gate.\n.\nSecond line");
    EXPECT_EQ(judged.parts[1].fileName, "M20261214.jpg");
    EXPECT_EQ(judged.parts[1].content, std::string("\xff\xd8\xff\xe0 jpeg", 9));
}

TEST(MapiMail, FailingOrHungSendmailGivesTheSendError) {
    // Three failures: an exit status of 1 after reading the input, a kill by signal, and a sleep
    // far past the 300 ms timeout set below.
    for (const char* script : {"cat > /dev/null; exit 1", "kill -KILL $$", "exec sleep 600"}) {
        FakeProgram sendmail("sendmail", script);
        CMapiMail mail;
        mail.SetTimeout(300ms);
        mail.AddRecipient("ops@example.org");
        mail.SetNoteText("text");
        EXPECT_FALSE(mail.Send()) << script;
        EXPECT_EQ(mail.TakeError(), kMapiErrorSendFailed) << script;
        // The error was taken by the line before, so none is left.
        EXPECT_EQ(mail.TakeError(), 0);
    }
}

TEST(MapiMail, WithoutSendmailTheMailSystemIsUnavailable) {
    // The machine's own sendmail, where it has one, is hidden from a run of the test of its own.
    if (qm::test::RunInPrivateMounts()) {
        return;
    }
    // Hides the usual sendmail paths, so that only the search path could still supply one.
    qm::test::HideFiles({"/usr/sbin/sendmail", "/usr/lib/sendmail"});
    TempDir empty;
    // The empty folder is the search path only while the mail object is built; it is restored
    // before Send, yet Send still reports no mail system, so the lookup happens at construction.
    std::optional<qm::test::ScopedPath> noPrograms(std::in_place, empty.Path().string());
    CMapiMail mail;
    noPrograms.reset();
    mail.AddRecipient("ops@example.org");
    EXPECT_FALSE(mail.Send());
    EXPECT_EQ(mail.TakeError(), kMapiErrorNoMailSystem);
}

} // namespace
