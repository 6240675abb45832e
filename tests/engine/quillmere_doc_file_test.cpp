/*
 * Tests how CQuillmereDoc creates, opens, saves and copies camera files inside a temporary folder.
 * Opening covers the template file, registry values, the mask and logo found beside the file, and
 * damaged or oversized files. Saving covers the size limit, file permissions, mask files, the
 * AutoStart and Open registry lists, and the startup entry. The fixture collects every message box
 * and notice, so tests can check what the user is told and whether anything waits for a click. The
 * last test checks that the pending work list survives closing and reopening a camera.
 */
#include "action_handler_fake_capture.h"
#include "engine/app_services.h"
#include "engine/image_worker.h"
#include "engine/password_scrambler.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/desktop_entry.h"
#include "platform/dispatch_queue.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/user_services.h"
#include "support/scoped_engine_services.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Reads the file in binary mode, so the CRLF line ends written by a save stay visible.
std::string ReadText(const fs::path& path) {
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// A camera opened and saved in a private folder, with the messages it shows collected.
class CameraDocument : public ::testing::Test {
protected:
    // The template path points into this test's folder; it exists only once a test writes
    // Default.qm.
    CameraDocument() {
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        CQuillmereDoc::SetTemplateFile((m_dir / "Default.qm").string());
    }
    // Clears the template path, so later tests do not read a file from this removed folder.
    ~CameraDocument() override { CQuillmereDoc::SetTemplateFile(""); }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }
    // A camera file whose images lie in the test's folder.
    void WriteCamera(const std::string& name, const std::string& more = {}) const {
        // The lines in more continue the [Save Image] section unless they open a section of their
        // own.
        Write(name, "[Save Image]\nDirectory = " + Path("images") + "\n" + more);
    }
    // Reads AutoStart1, AutoStart2 and so on, and stops at the first empty value, so a gap ends
    // the list.
    std::vector<std::string> AutoStartList() const {
        CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
        std::vector<std::string> list;
        for (int number = 1;; ++number) {
            std::string entry = key.ReadString("AutoStart" + std::to_string(number));
            if (entry.empty()) {
                return list;
            }
            list.push_back(entry);
        }
    }

    qm::test::TempDir m_dir;
    // What the user is told, by box or by notice; the boxes alone, which wait for a click.
    std::vector<std::string> m_messages;
    std::vector<std::string> m_boxes;
    // Message boxes answer IDOK as if clicked, and are recorded in both vectors; notices go into
    // m_messages only.
    qm::test::ScopedEngineServices m_wired{
        {.user = {
             .messageBox =
                 [this](const std::string& text, UINT) {
                     m_messages.push_back(text);
                     m_boxes.push_back(text);
                     return qm::IDOK;
                 },
             .notice = [this](const qm::Notice& notice) { m_messages.push_back(notice.text); }}}};
};

TEST_F(CameraDocument, NewCameraTakesTheTemplateAndKeepsItsForeignLines) {
    // Comment is a line the program does not know, and it must survive the save. The template's
    // image folder is not taken, as the check below shows.
    Write("Default.qm", "[Send Mail]\nSMTP = 1\nComment=kept\n[Save Image]\nDirectory = /srv/x\n");
    CQuillmereDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.Records().Events().m_useSmtp);
    EXPECT_TRUE(
        doc.Records().Capture().m_imageDir.starts_with(CAppServices::GetAppDir() + "Images"));

    doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_imageDir = Path("images/"); });
    // A save clears the modified flag and writes every line with CRLF, including the foreign line.
    ASSERT_TRUE(doc.OnSaveDocument(Path("Door.qlm")));
    EXPECT_FALSE(doc.IsModified());
    const std::string text = ReadText(m_dir / "Door.qlm");
    EXPECT_NE(text.find("[Send Mail]\r\n"), std::string::npos);
    EXPECT_NE(text.find("SMTP = 1\r\n"), std::string::npos);
    EXPECT_NE(text.find("Comment=kept\r\n"), std::string::npos);
}

// The settings sheet of a new camera opens at once: its window is sent the settings command.
TEST_F(CameraDocument, NewCameraAsksItsWindowForTheSettings) {
    struct CameraWindow : qm::MessageTarget {
        // Records each message with its wParam, so the test can check what was sent.
        LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
            m_received.emplace_back(message, wParam);
            return 0;
        }
        std::vector<std::pair<UINT, WPARAM>> m_received;
    };
    qm::DispatchQueue queue;
    CameraWindow window;
    qm::WindowHandle handle(window);
    CQuillmereDoc doc;
    doc.SetCameraWindow(handle.Get());
    ASSERT_TRUE(doc.OnNewDocument());
    // OnNewDocument posts the command, so nothing arrives until the queue runs.
    EXPECT_TRUE(window.m_received.empty()) << "posted, not sent";
    queue.RunPending();
    // Exactly one command arrives, with the identifier the test expects.
    EXPECT_EQ(window.m_received, (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, 32771}}));

    WriteCamera("Door.qlm");
    ASSERT_TRUE(doc.OnOpenDocument(Path("Door.qlm")));
    queue.RunPending();
    // The count stays 1 after opening the camera.
    EXPECT_EQ(window.m_received.size(), 1u) << "an opened camera opens no sheet";
}

// "BufferType" is a program-wide value that every opening reads into the camera anew.
TEST_F(CameraDocument, BufferTypeOfTheProgramIsReadAtEachOpen) {
    // A line of that name in the camera file is not where it comes from.
    WriteCamera("Door.qlm", "[Capture Settings]\nBufferType = 2\n");
    CRegistry key(qm::GetProfileKey(), HKEY_CURRENT_USER);
    CQuillmereDoc doc;
    const struct {
        int stored; // -1: no value
        int read;
    } cases[] = {{-1, 1}, {2, 2}, {0, 0}, {-1, 1}};
    for (const auto& c : cases) {
        if (c.stored < 0) {
            key.DeleteValue("BufferType");
        } else {
            key.WriteSubKeyDword("BufferType", static_cast<DWORD>(c.stored), qm::GetProfileKey());
        }
        ASSERT_TRUE(doc.OnOpenDocument(Path("Door.qlm")));
        EXPECT_EQ(doc.Records().Capture().m_bufferType, c.read) << c.stored;
    }
}

TEST_F(CameraDocument, TemplateValuesShowWhereTheCameraFileIsSilent) {
    // The camera file's Type = 0 overrides the template's 2, while Quality and Subject, absent
    // from the camera file, come from the template.
    Write("Default.qm", "[Save Image]\nQuality = 77\nType = 2\n[Send Mail]\nSubject = Yard\n");
    WriteCamera("Yard.qlm", "Type = 0\n");
    CQuillmereDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("Yard.qlm")));
    EXPECT_EQ(doc.Records().Events().m_jpegQuality, 77);
    EXPECT_EQ(doc.Records().Events().m_imageType, 0);
    EXPECT_EQ(doc.Records().Events().m_mailSubject, "Yard");
    // Values taken from the template do not mark the camera modified and produce no message.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(CameraDocument, TwoNewCamerasNeverShareAnImageFolder) {
    CQuillmereDoc first;
    CQuillmereDoc second;
    ASSERT_TRUE(first.OnNewDocument());
    ASSERT_TRUE(second.OnNewDocument());
    // Each new camera gets its own image folder, even with no template written.
    EXPECT_NE(first.Records().Capture().m_imageDir, second.Records().Capture().m_imageDir);
}

TEST_F(CameraDocument, OpeningHandsTheSourceToTheCaptureWindow) {
    WriteCamera("Web.qlm", "[Capture Settings]\nDevice Name = WebCam:http://127.0.0.1/a.jpg\n");
    WriteCamera("Off.qlm", "[Capture Settings]\nDevice Name = cam\nDisconnect If Stopped = 1\n");
    CQuillmereDoc doc;
    qm::test::FakeCapture capture(doc);
    ASSERT_TRUE(doc.OnOpenDocument(Path("Web.qlm")));
    // The WebCam: prefix is removed before the name reaches the capture window.
    EXPECT_EQ(capture.m_deviceName, "http://127.0.0.1/a.jpg");
    EXPECT_EQ(capture.m_sourceType, 3);
    ASSERT_TRUE(doc.OnOpenDocument(Path("Off.qlm")));
    // The count stays 1 after both opens, so only one of the two opens opened its source.
    EXPECT_EQ(capture.m_sourceOpens, 1);
}

TEST_F(CameraDocument, MaskBesideTheFileIsLoadedAs24Bits) {
    WriteCamera("Door.qlm");
    // Makes a palette BMP named after the camera plus Mask.bmp, beside the camera file.
    ASSERT_EQ(std::system(
                  ("convert -size 16x8 xc:red -type Palette BMP3:" + Path("DoorMask.bmp")).c_str()),
              0);
    CQuillmereDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("Door.qlm")));
    ASSERT_NE(doc.GetMask(), nullptr);
    EXPECT_EQ(doc.GetMask()->GetDepth(), 24);
    EXPECT_EQ(doc.GetMask()->GetWidth(), 16);

    // Saved beside the file it is saved as.
    ASSERT_TRUE(doc.OnSaveDocument(Path("Gate.qlm")));
    CImage saved;
    ASSERT_TRUE(saved.Load(Path("GateMask.bmp")));
    EXPECT_EQ(saved.GetHeight(), 8);
}

// A copy of unsaved changes is the whole camera: opened, it has the same mask as the camera,
// from a mask under the copy's own name; the camera itself stays as it was.
TEST_F(CameraDocument, ACopyHoldsTheMaskUnderItsOwnNameAndOpensAsTheSameCamera) {
    WriteCamera("Door.qlm");
    const std::string painted = Path("painted.bmp");
    // Draws a painted rectangle on white, so the copy's mask can be told apart from a blank one.
    ASSERT_EQ(std::system(("convert -size 320x240 xc:white -fill 'rgb(0,36,255)' -draw "
                           "'rectangle 40,30 71,61' -type TrueColor BMP3:" +
                           painted)
                              .c_str()),
              0);
    CQuillmereDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("Door.qlm")));
    auto mask = std::make_unique<CImage>();
    ASSERT_TRUE(mask->Load(painted));
    doc.SetMask(std::move(mask));
    doc.m_autoStart = TRUE;
    doc.SetModifiedFlag(TRUE);

    const std::string copy = Path("Door (recovered).qlm");
    // The copy writes its mask under its own name. The compare call exits with 0 only when the two
    // images hold the same pixels.
    ASSERT_TRUE(doc.SaveCopy(copy));
    EXPECT_EQ(std::system(("compare -metric AE " + painted + " '" +
                           Path("Door (recovered)Mask.bmp") + "' null: 2>/dev/null")
                              .c_str()),
              0)
        << "the copy's mask is the camera's";
    // The copy leaves the camera alone: no mask file under the camera's name, the same path, still
    // modified, and no AutoStart entry although m_autoStart is TRUE.
    EXPECT_FALSE(fs::exists(m_dir / "DoorMask.bmp")) << "the camera's own mask file is untouched";
    EXPECT_EQ(doc.GetPathName(), Path("Door.qlm"));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(AutoStartList().empty());

    auto expectSameMask = [&](const std::string& file) {
        CQuillmereDoc opened;
        ASSERT_TRUE(opened.OnOpenDocument(file));
        ASSERT_NE(opened.GetMask(), nullptr);
        ASSERT_EQ(opened.GetMask()->GetWidth(), 320);
        // (50,40) lies inside the painted rectangle and (5,5) outside it, so both kinds of pixel
        // are compared.
        for (const auto& [x, y] : {std::pair{50, 40}, std::pair{5, 5}}) {
            BYTE want[3] = {};
            BYTE got[3] = {};
            doc.GetMask()->GetPixelRGB(x, y, want[0], want[1], want[2]);
            opened.GetMask()->GetPixelRGB(x, y, got[0], got[1], got[2]);
            EXPECT_TRUE(std::equal(got, got + 3, want)) << file << " at " << x << "," << y;
        }
    };
    expectSameMask(copy);

    // A mask as the mask dialog makes one, white, then painted.
    mask = std::make_unique<CImage>();
    // The second mask is built pixel by pixel in memory instead of loaded from a file, and the
    // copy must still reopen with the same pixels.
    ASSERT_TRUE(mask->Create(320, 240, 24, 0));
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const bool painted = x >= 34 && x < 66 && y >= 24 && y < 56;
            mask->SetPixelRGB(x, y, 255, painted ? 36 : 255, painted ? 0 : 255);
        }
    }
    doc.SetMask(std::move(mask));
    ASSERT_TRUE(doc.SaveCopy(Path("Door (recovered 2).qlm")));
    expectSameMask(Path("Door (recovered 2).qlm"));
    EXPECT_TRUE(m_messages.empty());
}

// A mask that cannot be written fails the save and the copy alike, before the camera file: the
// file keeps what it held rather than losing its mask without a word.
TEST_F(CameraDocument, AMaskThatCannotBeWrittenFailsTheSaveAndTheCopy) {
    WriteCamera("Door.qlm");
    const std::string before = ReadText(m_dir / "Door.qlm");
    CQuillmereDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("Door.qlm")));
    auto mask = std::make_unique<CImage>();
    ASSERT_TRUE(mask->Create(320, 240, 24, 0));
    doc.SetMask(std::move(mask));
    doc.SetModifiedFlag(TRUE);
    // A folder where each mask would go.
    fs::create_directory(m_dir / "DoorMask.bmp");
    fs::create_directory(m_dir / "Door (recovered)Mask.bmp");

    EXPECT_FALSE(doc.OnSaveDocument(Path("Door.qlm")));
    EXPECT_TRUE(doc.IsModified());
    // The mask is written before the camera file, so its failure leaves the camera file byte for
    // byte as it was.
    EXPECT_EQ(ReadText(m_dir / "Door.qlm"), before);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find(Path("DoorMask.bmp")), std::string::npos) << m_messages[0];

    EXPECT_FALSE(doc.SaveCopy(Path("Door (recovered).qlm")));
    EXPECT_FALSE(fs::exists(m_dir / "Door (recovered).qlm"));
    // A failed copy creates no camera file and adds no message.
    EXPECT_EQ(m_messages.size(), 1u) << "a copy tells nothing itself";
}

TEST_F(CameraDocument, UnreadableMaskAndLogoAreReportedAndLeftOut) {
    WriteCamera("Door.qlm", "Add Logo = 1\nLogo Image = " + Path("logo.png") + "\n");
    // A BMP signature followed by junk, so the mask file cannot be read as a picture.
    Write("DoorMask.bmp", std::string("BM\0\0junk", 9));
    Write("logo.png", "not a picture");
    CQuillmereDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("Door.qlm")));
    EXPECT_EQ(doc.GetMask(), nullptr);
    EXPECT_EQ(doc.GetLogo(), nullptr);
    // Both failures are reported as notices, the mask first and then the logo, and neither is
    // kept.
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_NE(m_messages[0].find("DoorMask.bmp"), std::string::npos);
    EXPECT_NE(m_messages[1].find("logo.png"), std::string::npos);
    EXPECT_TRUE(m_boxes.empty()) << "opening waits for nobody";
}

// A schedule line that cannot be used is named by its own key and said to be left out, which it
// is: the rest of the schedule runs, and the next save no longer holds it.
TEST_F(CameraDocument, AnUnusableScheduleEntryIsNamedByItsNumberAndToldAsLeftOut) {
    WriteCamera("Door.qlm", "[Time Activity]\nTime 1 = Mo: 08:00 - 09:00\nTime 2 = Tu: 08:00 - "
                            "09:00\nTime 3 = every day at noon\nTime 4 = We: 08:00 - 09:00\n");
    CQuillmereDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("Door.qlm")));
    // Of the four lines, only the unreadable Time 3 is dropped; the rest of the schedule stays.
    EXPECT_EQ(doc.m_schedule.size(), 3u);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("[Time Activity] Time 3"), std::string::npos) << m_messages[0];
    // The message must hold no unfilled %d and must not mention a default.
    EXPECT_EQ(m_messages[0].find("%d"), std::string::npos) << m_messages[0];
    EXPECT_EQ(m_messages[0].find("default"), std::string::npos) << m_messages[0];
    EXPECT_TRUE(m_boxes.empty()) << "opening waits for nobody";

    ASSERT_TRUE(doc.OnSaveDocument(Path("Door.qlm")));
    // Saving writes only the schedule that was kept, so the dropped text is gone from the file.
    EXPECT_EQ(ReadText(m_dir / "Door.qlm").find("every day at noon"), std::string::npos);
}

TEST_F(CameraDocument, LogoIsLoadedWithItsTransparentColour) {
    // A 4×3 BMP logo is named in the camera file by its full path.
    ASSERT_EQ(std::system(("convert -size 4x3 xc:blue BMP3:" + Path("logo.bmp")).c_str()), 0);
    WriteCamera("Door.qlm", "Add Logo = 1\nLogo Image = " + Path("logo.bmp") + "\n");
    CQuillmereDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("Door.qlm")));
    ASSERT_NE(doc.GetLogo(), nullptr);
    EXPECT_EQ(doc.GetLogo()->GetWidth(), 4);
}

TEST_F(CameraDocument, DamagedFilesOpenWithDefaultsAndOversizedOnesAreRefused) {
    std::string junk(4096, '\0');
    for (size_t i = 0; i < junk.size(); ++i) {
        // Fills the buffer with a fixed pattern of bytes that includes NUL, so the file is not
        // text.
        junk[i] = static_cast<char>((i * 7919) % 251);
    }
    Write("junk.qlm", junk + std::string(200000, 'x') + "\n[Save Image]\nQuality = 900\n");
    CQuillmereDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("junk.qlm")));
    // Quality 900 is rejected and reported, so the default of 30 stays.
    EXPECT_EQ(doc.Records().Events().m_jpegQuality, 30);
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_NE(m_messages[0].find("not text"), std::string::npos);
    EXPECT_NE(m_messages[1].find("[Save Image] Quality"), std::string::npos);

    Write("huge.qlm", std::string(2 * 1024 * 1024, 'x'));
    // A file of 2 MiB is refused and reported, and the file is left unchanged; a missing file also
    // fails to open.
    EXPECT_FALSE(doc.OnOpenDocument(Path("huge.qlm")));
    EXPECT_EQ(m_messages.size(), 3u);
    EXPECT_EQ(ReadText(m_dir / "huge.qlm").size(), 2u * 1024 * 1024);
    EXPECT_FALSE(doc.OnOpenDocument(Path("missing.qlm")));
}

// A camera file emptied, cut short or filled with other bytes opens with what can be read of it,
// and the user is told which file and why; one over the size limit is refused with its reason.
TEST_F(CameraDocument, ADamagedCameraFileIsNamedWithItsReasonAndOpensWithWhatReads) {
    std::string random(3000, '\0');
    for (size_t i = 0; i < random.size(); ++i) {
        random[i] = static_cast<char>((i * 7919 + 13) % 256);
    }
    const std::string whole = "[Save Image]\nDirectory = " + Path("images") + "\nQuality = 75\n";
    struct Case {
        const char* what;
        std::string text;
        bool opens;
        const char* reason;
        int quality;
    };
    // The quality column shows what was read. Cutting off the last two characters leaves "Quality
    // = 7" with no line end; that line is dropped, so quality stays 30, not 7.
    const Case cases[] = {
        {"empty", "", true, "it is empty", 30},
        {"cut in the middle of a line", whole + "Type = 1\nTimer = 2", true,
         "ends in the middle of a line, as a file cut short does; that line was left out:\nTimer = "
         "2",
         75},
        {"a number cut short is not read", whole.substr(0, whole.size() - 2), true,
         "that line was left out:\nQuality = 7", 30},
        {"random bytes", random + "\n", true, "it holds bytes that are not text", 30},
        {"text without a section", "just some words\n", true,
         "it holds no section of a camera file", 30},
        {"over the size limit", whole + std::string(1024 * 1024, 'x') + "\n", false,
         "too large to be a camera file", 30},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Write("Door.qlm", test.text);
        m_messages.clear();
        CQuillmereDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(Path("Door.qlm")) != FALSE, test.opens);
        ASSERT_FALSE(m_messages.empty());
        EXPECT_NE(m_messages[0].find(Path("Door.qlm")), std::string::npos) << m_messages[0];
        EXPECT_NE(m_messages[0].find(test.reason), std::string::npos) << m_messages[0];
        EXPECT_TRUE(m_boxes.empty()) << "opening waits for nobody";
        EXPECT_EQ(doc.Records().Events().m_jpegQuality, test.quality);
        // Opening never rewrites a damaged file.
        EXPECT_EQ(ReadText(m_dir / "Door.qlm"), test.text) << "the file stays as it was";
    }

    Write("Door.qlm", whole);
    m_messages.clear();
    CQuillmereDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(Path("Door.qlm")));
    EXPECT_TRUE(m_messages.empty()) << "a whole file opens without a word";
}

TEST_F(CameraDocument, SavedFileIsPrivateAndAFailedSaveKeepsTheCameraModified) {
    CQuillmereDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_eventSettings.m_mailPassword = "secret"; });
    ASSERT_TRUE(doc.OnSaveDocument(Path("Door.qlm")));
    struct stat status {};
    ASSERT_EQ(stat(Path("Door.qlm").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadText(m_dir / "Door.qlm").find("secret"), std::string::npos);

    doc.SetModifiedFlag(TRUE);
    EXPECT_FALSE(doc.OnSaveDocument(Path("no such folder/Door.qlm")));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("no such folder/Door.qlm"), std::string::npos);
    EXPECT_NE(m_messages[0].find("No such file or directory"), std::string::npos);
}

TEST_F(CameraDocument, SaveThatWouldPassTheOpeningLimitIsRefusedBeforeWriting) {
    constexpr size_t kLimit = 1024 * 1024;
    // Foreign lines with LF endings: each gains a CR when saved.
    const std::string note = "n=" + std::string(998, 'v');
    auto padded = [&](size_t notes) {
        std::string text = "[Save Image]\nDirectory = " + Path("images") + "\n[Notes]\n";
        for (size_t i = 0; i < notes; ++i) {
            text += note + "\n";
        }
        return text;
    };
    Write("probe.qlm", padded(0));
    CQuillmereDoc probe;
    // Opening and saving a file with no notes measures empty, the saved size of everything except
    // the notes.
    ASSERT_TRUE(probe.OnOpenDocument(Path("probe.qlm")));
    ASSERT_TRUE(probe.OnSaveDocument(Path("probe.qlm")));
    const size_t empty = fs::file_size(m_dir / "probe.qlm");
    const size_t kNoteBytes = note.size() + 2;
    // fitting is how many whole notes fit under the limit, and tail is the bytes left over after
    // them.
    const size_t fitting = (kLimit - empty) / kNoteBytes;
    const size_t tail = kLimit - empty - fitting * kNoteBytes;

    struct Case {
        const char* what;
        size_t notes;
        std::string last; // one more foreign line that sets the last bytes
        bool saved;
    };
    const Case cases[] = {
        {"exactly the limit", fitting - 1, std::string(kNoteBytes + tail - 2, 'x'), true},
        {"one byte more", fitting - 1, std::string(kNoteBytes + tail - 1, 'x'), false},
        {"a file near the limit that grows by its CRs",
         (kLimit - padded(0).size()) / (note.size() + 1), "", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::string text = padded(test.notes) + test.last + "\n";
        ASSERT_LE(text.size(), kLimit) << "opening accepts it";
        Write("Door.qlm", text);
        m_messages.clear();
        CQuillmereDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("Door.qlm")));
        // A refused save happens before any writing: the file keeps its text, the camera stays
        // modified, and one message names the file.
        EXPECT_EQ(doc.OnSaveDocument(Path("Door.qlm")), test.saved);
        if (test.saved) {
            EXPECT_EQ(fs::file_size(m_dir / "Door.qlm"), kLimit);
            EXPECT_TRUE(m_messages.empty());
            CQuillmereDoc again;
            EXPECT_TRUE(again.OnOpenDocument(Path("Door.qlm")));
        } else {
            EXPECT_EQ(ReadText(m_dir / "Door.qlm"), text);
            EXPECT_TRUE(doc.IsModified());
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_NE(m_messages[0].find(Path("Door.qlm")), std::string::npos) << m_messages[0];
        }
    }
}

TEST_F(CameraDocument, AutoStartListHoldsACameraOnceAndTheStartupEntryFollowsIt) {
    CQuillmereDoc door;
    CQuillmereDoc yard;
    ASSERT_TRUE(door.OnNewDocument());
    ASSERT_TRUE(yard.OnNewDocument());
    const fs::path entry = qm::AutostartFolder() / (CAppServices::GetAppTitle() + ".desktop");

    door.m_autoStart = TRUE;
    yard.m_autoStart = TRUE;
    ASSERT_TRUE(door.OnSaveDocument(Path("Door.qlm")));
    ASSERT_TRUE(yard.OnSaveDocument(Path("Yard.qlm")));
    ASSERT_TRUE(door.OnSaveDocument(Path("Door.qlm")));
    // Saving Door again moves it to the end, after Yard; it is not listed twice.
    EXPECT_EQ(AutoStartList(), (std::vector<std::string>{Path("Yard.qlm"), Path("Door.qlm")}));
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_NE(ReadText(entry).find("/a"), std::string::npos);

    door.m_autoStart = FALSE;
    yard.m_autoStart = FALSE;
    ASSERT_TRUE(door.OnSaveDocument(Path("Door.qlm")));
    // The startup entry remains while any camera is still on the list, and is removed with the
    // last one.
    EXPECT_TRUE(fs::exists(entry));
    ASSERT_TRUE(yard.OnSaveDocument(Path("Yard.qlm")));
    EXPECT_TRUE(AutoStartList().empty());
    EXPECT_FALSE(fs::exists(entry));
}

TEST_F(CameraDocument, UntitledCameraIsRecordedForReopeningWhenSaved) {
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(qm::GetProfileKey());
    // Open3 lies past a gap after Open1.
    key.WriteString("Open1", "/cams/a.qlm");
    key.WriteString("Open3", "/cams/stale.qlm");
    CQuillmereDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.m_untitledAtClose = TRUE;
    ASSERT_TRUE(doc.OnSaveDocument(Path("Door.qlm")));
    // The saved camera takes the next number after Open1, and the stale Open3 is cleared.
    EXPECT_EQ(key.ReadString("Open2"), Path("Door.qlm"));
    EXPECT_EQ(key.ReadString("Open3"), "");
}

TEST_F(CameraDocument, AFailedSaveLeavesTheStartAndReopenListsAlone) {
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(qm::GetProfileKey());
    CQuillmereDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.m_autoStart = TRUE;
    doc.m_untitledAtClose = TRUE;
    ASSERT_TRUE(doc.OnSaveDocument(Path("Door.qlm")));
    ASSERT_EQ(AutoStartList(), std::vector<std::string>{Path("Door.qlm")});
    ASSERT_EQ(key.ReadString("Open1"), Path("Door.qlm"));

    // A failed save changes neither list and adds no Open2.
    EXPECT_FALSE(doc.OnSaveDocument(Path("no such folder/Door.qlm")));
    EXPECT_EQ(AutoStartList(), std::vector<std::string>{Path("Door.qlm")});
    EXPECT_EQ(key.ReadString("Open1"), Path("Door.qlm"));
    EXPECT_EQ(key.ReadString("Open2"), "");
}

TEST_F(CameraDocument, PendingWorkSurvivesClosingAndReopening) {
    // With no subfolder and no title, the pictures go straight into the images folder.
    WriteCamera("Door.qlm", "UseSubDirectory = 0\nAdd Title = 0\n");
    fs::create_directory(m_dir / "images");
    {
        CQuillmereDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("Door.qlm")));
        qm::test::FakeCapture capture(doc);
        doc.Records().Edit(
            [&](CCameraRecordSet& records) { records.m_captureSettings.m_bufferType = 2; });
        // With buffer type 2, the two snapshots are handed to processing; the document is closed
        // at the end of this scope.
        doc.m_actionHandler.ProcessImage(capture.NewImageEntry(EVT_SNAPSHOT, 0));
        doc.m_actionHandler.ProcessImage(capture.NewImageEntry(EVT_SNAPSHOT, 0));
    }
    const std::string list = ReadText(m_dir / "images" / "Toto.txt");
    EXPECT_TRUE(list.starts_with("[Todo]\r\n"));
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3);

    CQuillmereDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(Path("Door.qlm")));
    // Runs idle work until none is left, so the reopened camera reads its list.
    while (reopened.OnIdle()) {
    }
    ASSERT_EQ(reopened.GetImages().size(), 2u);
    for (const auto& image : reopened.GetImages()) {
        EXPECT_EQ(image->m_flags.load() & (IEF_SAVEPENDING | IEF_OVERLAYPENDING),
                  IEF_SAVEPENDING | IEF_OVERLAYPENDING);
    }
    // Once the work is taken back, the list file is removed.
    EXPECT_FALSE(fs::exists(m_dir / "images" / "Toto.txt"));
}

} // namespace
