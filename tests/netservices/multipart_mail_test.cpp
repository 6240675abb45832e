/*
 * Tests building a MIME mail. CMultipartMail lays out the header and body with a fixed boundary,
 * and COutgoingMail parses recipient lists. CMimeTextPart wraps lines, CMimeAttachment writes
 * base64 lines, CMailPartRegistry finds part handlers and CBase64Codec encodes and decodes.
 * Messages are checked byte for byte, or read back with JudgeMail, which must parse them and gives
 * the header fields and the decoded parts. The helpers write files into a temporary folder, make
 * test bytes, run Prepare before fetching header and body, and set the time zone for a single
 * test.
 */
#include "netservices/base64_codec.h"
#include "netservices/mail_part_registry.h"
#include "netservices/mime_attachment.h"
#include "netservices/mime_text_part.h"
#include "netservices/multipart_mail.h"
#include "platform/child_process.h"
#include "support/mail_judge.h"
#include "support/temp_dir.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using qm::test::JudgedMail;
using qm::test::JudgeMail;
using qm::test::TempDir;
using testing::HasSubstr;
using testing::MatchesRegex;

// The boundary the mail writes between parts, used to build the expected body.
constexpr char kBoundary[] = "QLM_MAIL_PaRt_BoUnDaRy_05151998";

std::string WriteFile(const TempDir& dir, const std::string& name, const std::string& data) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << data;
    return path;
}

// Makes a repeatable byte pattern. Because 37 is odd, any 256 bytes in a row hold every value
// once, zero and high bytes included. For example, i = 0 gives 11, i = 1 gives 48 and i = 7 gives
// 270 & 0xFF = 14.
std::string Bytes(size_t count) {
    std::string data;
    for (size_t i = 0; i < count; ++i) {
        data += static_cast<char>((i * 37 + 11) & 0xFF);
    }
    return data;
}

// EXPECT instead of ASSERT, because a helper returning a value cannot use ASSERT; the caller still
// gets whatever header and body there are.
std::string Prepared(CMultipartMail& mail) {
    EXPECT_TRUE(mail.Prepare());
    return mail.GetHeader() + mail.GetBody();
}

// Sets TZ for the object's lifetime, and calls tzset so that local time conversions see the change
// at once. The destructor puts back the old value, or removes TZ if there was none.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            m_old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (m_old.empty()) {
            unsetenv("TZ");
        } else {
            setenv("TZ", m_old.c_str(), 1);
        }
        tzset();
    }

private:
    std::string m_old;
};

TEST(MultipartMail, HeaderAndBodyAreLaidOutByteForByte) {
    TempDir dir;
    CMultipartMail mail;
    mail.SetSender("cam@example.org");
    mail.SetSubject("Quillmere alert");
    mail.AddRecipients("Jo Doe <jo@example.org>; ann@example.org");
    // A Bcc recipient must appear in no header line, as the expected header below shows.
    mail.AddRecipient("hidden@example.org", "", kMailBcc);
    mail.SetBody("Motion at the door.");
    mail.AddPart(WriteFile(dir, "M1.jpg", "abc"), kMailPartFile, "");

    ASSERT_TRUE(mail.Prepare());
    EXPECT_THAT(mail.GetHeader(),
                MatchesRegex("From: cam@example.org\r\n"
                             "To: Jo Doe <jo@example.org>,< ann@example.org>\r\n"
                             "Cc: \r\n"
                             "Date: [A-Z][a-z][a-z], [0-9]{2} [A-Z][a-z][a-z] [0-9]{4} "
                             "[0-9]{2}:[0-9]{2}:[0-9]{2} [-+][0-9]{4}\r\n"
                             "Subject: Quillmere alert\r\n"
                             "X-Mailer: Quillmere Mail\r\n"
                             "MIME-Version: 1.0\r\n"
                             "Content-Type: multipart/mixed; "
                             "boundary=QLM_MAIL_PaRt_BoUnDaRy_05151998\r\n\r\n"));
    // "abc" is three bytes and encodes to the four characters "YWJj". The attachment's lines end
    // with a blank line, and the closing boundary carries two extra dashes.
    EXPECT_EQ(mail.GetBody(), std::string("This is a multi-part message in MIME format.\r\n\r\n") +
                                  "--" + kBoundary + "\r\n" +
                                  "Content-Type: text/plain\r\n"
                                  "Content-Transfer-Encoding: 7Bit\r\n\r\n"
                                  "Motion at the door.\r\n" +
                                  "--" + kBoundary + "\r\n" +
                                  "Content-Type: application/octet-stream; file=M1.jpg\r\n"
                                  "Content-Transfer-Encoding: base64\r\n"
                                  "Content-Disposition: attachment; filename=M1.jpg\r\n\r\n"
                                  "YWJj\r\n\r\n" +
                                  "--" + kBoundary + "--\r\n");
}

struct RecipientCase {
    const char* text;
    BOOL result;
    std::vector<std::pair<std::string, std::string>> added; // address, name
};

// Display names keep their blanks as written ("Ann " and " Bob"). A trailing ";" or empty text
// adds an empty recipient. At the first malformed piece parsing stops with FALSE, and the
// recipients added before it stay. Text after a closing ">" is ignored.
TEST(OutgoingMail, AddRecipientsParsesPiecesUntilTheFirstMalformedOne) {
    const RecipientCase cases[] = {
        {"a@x", TRUE, {{"a@x", ""}}},
        {"Ann <a@x>", TRUE, {{"a@x", "Ann "}}},
        {"a@x;b@y", TRUE, {{"a@x", ""}, {"b@y", ""}}},
        {"a@x; Bob<b@y> ", TRUE, {{"a@x", ""}, {"b@y", " Bob"}}},
        {"a@x;", TRUE, {{"a@x", ""}, {"", ""}}},
        {"", TRUE, {{"", ""}}},
        {"a@x;Bad <b@y;c@z", FALSE, {{"a@x", ""}}},
        {"a@x;Bad >b@y<;c@z", FALSE, {{"a@x", ""}}},
        {"<a@x>junk", TRUE, {{"a@x", ""}}},
    };
    for (const RecipientCase& c : cases) {
        COutgoingMail mail;
        EXPECT_EQ(mail.AddRecipients(c.text, kMailCc), c.result) << c.text;
        ASSERT_EQ(mail.GetRecipientCount(kMailCc), static_cast<int>(c.added.size())) << c.text;
        // Recipients go only to the kind that was asked for.
        EXPECT_EQ(mail.GetRecipientCount(kMailTo), 0);
        for (size_t i = 0; i < c.added.size(); ++i) {
            std::string address, name;
            ASSERT_TRUE(mail.GetRecipient(static_cast<int>(i), address, name, kMailCc));
            EXPECT_EQ(address, c.added[i].first) << c.text;
            EXPECT_EQ(name, c.added[i].second) << c.text;
        }
        std::string address, name;
        // An index one past the last recipient must fail.
        EXPECT_FALSE(mail.GetRecipient(static_cast<int>(c.added.size()), address, name, kMailCc));
    }
}

// At width 76, "hundred" repeats "word ", so its blanks sit at 4, 9, ..., 74, 79. The last blank
// that keeps the line within 76 is at 74. The line is cut there, the blank is dropped and the rest
// starts at 75. A word longer than the width is left whole, and a run of blanks becomes one break.
TEST(MimeTextPart, WrapLinesBreaksOnlyAtBlanksOfTheLineItBreaks) {
    std::string word76(76, 'w');
    std::string hundred;
    while (hundred.size() < 100) {
        hundred += "word ";
    }
    hundred.resize(100);
    const struct {
        std::string text;
        std::string wrapped;
    } cases[] = {
        {"short line\r\nanother", "short line\r\nanother"},
        {word76, word76},
        {word76 + " x", word76 + "\r\nx"},
        {hundred, hundred.substr(0, 74) + "\r\n" + hundred.substr(75)},
        // A long word is left whole; the earlier line is not broken again and no empty line
        // appears.
        {"a b\r\n" + std::string(90, 'L') + " tail", "a b\r\n" + std::string(90, 'L') + "\r\ntail"},
        {std::string(90, 'L'), std::string(90, 'L')},
        {"   " + std::string(80, 'L') + " x", "   " + std::string(80, 'L') + "\r\nx"},
        {std::string(70, 'a') + "      " + std::string(10, 'b'),
         std::string(70, 'a') + "\r\n" + std::string(10, 'b')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CMimeTextPart::WrapLines(c.text, 76), c.wrapped) << c.text;
    }
}

TEST(MimeAttachment, FiftyFourByteChunksGiveTheSpecifiedLines) {
    CMimeAttachment attachment;
    // 54 bytes make exactly 72 base64 characters. Each full 54-byte chunk ends with CRLF, then the
    // rest (here empty) gets CRLF and one more CRLF follows. With 55 bytes the rest is one byte,
    // "AA==". With no bytes only the two final CRLFs remain.
    EXPECT_EQ(attachment.EncodeFile(std::string(54, '\0')), std::string(72, 'A') + "\r\n\r\n\r\n");
    std::string fiftyFive = attachment.EncodeFile(std::string(55, '\0'));
    EXPECT_EQ(fiftyFive, std::string(72, 'A') + "\r\nAA==\r\n\r\n");
    EXPECT_EQ(attachment.EncodeFile(""), "\r\n\r\n");
}

TEST(MultipartMail, PythonReadsEveryAttachmentByteIdentical) {
    TempDir dir;
    std::string jpeg = (dir / "cam01.jpg").string();
    // Makes a real JPEG with the external "convert" tool, within a 60 second limit.
    ASSERT_TRUE(qm::RunChildProcess({"convert", "-size", "64x48", "plasma:", jpeg}, "",
                                    std::chrono::seconds(60))
                    .ExitedWith(0));
    CMultipartMail mail;
    mail.SetSender("cam@example.org");
    mail.AddRecipients("ops@example.org");
    std::vector<std::pair<std::string, std::string>> files; // name, content
    // The sizes 0, 1, 53, 54 and 55 sit around the 54-byte chunk of one base64 line.
    for (size_t size : {0, 1, 53, 54, 55}) {
        std::string name = "pic" + std::to_string(size) + ".bin";
        files.push_back({name, Bytes(size)});
        mail.AddPart(WriteFile(dir, name, Bytes(size)), kMailPartFile, "");
    }
    std::ifstream in(jpeg, std::ios::binary);
    files.push_back({"cam01.jpg", std::string(std::istreambuf_iterator<char>(in), {})});
    // The path is given with blanks around it; the part's file name must still come out as
    // "cam01.jpg".
    mail.AddPart(" " + jpeg + "  ", kMailPartFile, "");

    JudgedMail judged = JudgeMail(Prepared(mail));
    ASSERT_TRUE(judged.parsed) << judged.complaint;
    EXPECT_EQ(judged.header["Content-Type"], "multipart/mixed");
    // Without text the first part is the first attachment.
    ASSERT_EQ(judged.parts.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(judged.parts[i].contentType, "application/octet-stream");
        EXPECT_EQ(judged.parts[i].fileName, files[i].first);
        EXPECT_EQ(judged.parts[i].content, files[i].second) << files[i].first;
    }
}

// Neither a missing file nor a folder may give a part with half its data.
TEST(MultipartMail, UnreadableAttachmentLeavesAnEmptyPartInsteadOfACutOne) {
    TempDir dir;
    CMultipartMail mail;
    mail.SetSender("cam@example.org");
    mail.AddRecipients("ops@example.org");
    mail.SetBody("see below");
    mail.AddPart((dir / "missing.jpg").string(), kMailPartFile, "");
    mail.AddPart(dir.Path().string(), kMailPartFile, ""); // a folder: opens, but reads fail
    mail.AddPart(WriteFile(dir, "ok.jpg", "fine"), kMailPartFile, "");
    std::string message = Prepared(mail);
    // Three boundary lines in a row: the missing file and the folder each leave only their
    // boundary line, and the third is followed by the readable file's part.
    EXPECT_THAT(message, HasSubstr(std::string("--") + kBoundary + "\r\n--" + kBoundary + "\r\n--" +
                                   kBoundary + "\r\nContent-Type: application"));
    JudgedMail judged = JudgeMail(message);
    ASSERT_TRUE(judged.parsed) << judged.complaint;
    // A part with nothing after its boundary line is no part to the reader.
    ASSERT_EQ(judged.parts.size(), 2u);
    EXPECT_EQ(judged.parts[0].content, "see below");
    EXPECT_EQ(judged.parts[1].content, "fine");
}

TEST(MultipartMail, Utf8TextAndSubjectAndLocalDateInAnyLocaleReadBackExactly) {
    // A POSIX time zone spec in which "-5:30" means 5 hours 30 minutes ahead of UTC, so the Date
    // must carry +05:30.
    ScopedTimeZone zone("<+0530>-5:30");
    CMultipartMail mail;
    mail.SetSender("cam@example.org");
    mail.AddRecipients("Ops <ops@example.org>");
    // Non-ASCII characters and more than 40 extra characters make a subject that must be encoded
    // and folded and still read back whole.
    std::string subject = "Bewegung vor der Tür – Kamera 北門 " + std::string(40, 'x') + " ü";
    mail.SetSubject(subject);
    // Has bare LF, bare CR and CRLF line ends, and one line of 1200 characters, which must be
    // split to keep every line short.
    std::string text =
        "Grüße aus dem Lager.\nZweite Zeile\rDritte Zeile\r\n" + std::string(1200, 'z');
    mail.SetBody(text);
    std::time_t before = std::time(nullptr);
    // Day and month names stay English whatever the locale: readers parse no others.
    std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    std::string message = Prepared(mail);
    std::setlocale(LC_ALL, oldLocale.c_str());

    JudgedMail judged = JudgeMail(message);
    ASSERT_TRUE(judged.parsed) << judged.complaint;
    EXPECT_EQ(judged.header["Subject"], subject);
    ASSERT_EQ(judged.parts.size(), 1u);
    EXPECT_EQ(judged.parts[0].charset, "utf-8");
    EXPECT_EQ(judged.parts[0].transferEncoding, "quoted-printable");
    // Python gives the decoded lines with bare LF.
    EXPECT_EQ(judged.parts[0].content,
              "Grüße aus dem Lager.\nZweite Zeile\nDritte Zeile\n" + std::string(1200, 'z'));
    // Walks every CRLF-ended line of the message and checks that none is longer than 998
    // characters.
    for (size_t start = 0, end; (end = message.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
        EXPECT_LE(end - start, 998u);
    }

    std::tm local{};
    std::time_t when = mail.GetDate();
    EXPECT_GE(when, before);
    localtime_r(&when, &local);
    char expected[40];
    // The expected Date is built from the mail's own date, converted in the +05:30 zone.
    std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%S+05:30", &local);
    EXPECT_EQ(judged.header["Date"], expected);
}

TEST(MultipartMail, LineBreaksInHeaderValuesCannotAddHeaderLines) {
    CMultipartMail mail;
    mail.SetSender("cam@example.org\r\nBcc: spy@example.org");
    mail.SetSubject("Alert\r\nBcc: spy@example.org\n\nbody");
    mail.AddRecipients("Ops\n <ops@example.org>");
    mail.SetBody("text");
    std::string message = Prepared(mail);
    std::string header = mail.GetHeader();
    // Each CR and each LF in a header value becomes a blank, so "\r\n" turns into two blanks and
    // no Bcc line can start.
    EXPECT_EQ(header.find("\r\nBcc"), std::string::npos);
    EXPECT_THAT(header, HasSubstr("\r\nSubject: Alert  Bcc: spy@example.org  body\r\n"));
    EXPECT_THAT(header, HasSubstr("\r\nTo: Ops  <ops@example.org>\r\n"));
    JudgedMail judged = JudgeMail(message);
    ASSERT_TRUE(judged.parsed) << judged.complaint;
}

TEST(MailPartRegistry, LookupsReturnTheFirstHandlerOfAType) {
    // Building a mail registers the default handlers in the process-wide registry, so this object
    // must exist before the lookups.
    CMultipartMail registersTheDefaults;
    CMailPartRegistry& registry = CMailPartRegistry::Instance();
    CMailPartHandler* text = registry.Find(kMailPartText);
    CMailPartHandler* file = registry.Find(kMailPartFile);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(text->GetContentType(), "text/plain");
    EXPECT_EQ(file->GetContentType(), "application/octet-stream");
    // A second text handler is registered and stays in the registry for later tests, but Find
    // still returns the first one.
    registry.Register(std::make_unique<CMimeTextPart>(20));
    EXPECT_EQ(registry.Find(kMailPartText), text);
    EXPECT_EQ(registry.Find(7), nullptr);
}

TEST(Base64Codec, EncodesAndDecodesTheStandardVectors) {
    CBase64Codec codec;
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe", "//4="},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(codec.Encode(plain), encoded);
        std::vector<BYTE> out;
        // Decode returns the number of bytes written to out, which is 0 for the empty string.
        EXPECT_EQ(codec.Decode(encoded, out), plain.size());
        EXPECT_EQ(std::string(out.begin(), out.end()), plain);
    }
    std::vector<BYTE> out;
    // With "=" in the middle the decode still gives 3 bytes, while a CRLF or "!" in the text makes
    // Decode return 0.
    EXPECT_EQ(codec.Decode("Zm=9v", out), 3u);
    EXPECT_EQ(codec.Decode("Zm9v\r\n", out), 0u);
    EXPECT_EQ(codec.Decode("Zm9v!", out), 0u);
}

} // namespace
