/*
 * Exercises a camera's image store: the scan of the image folder and its sub-folders, the
 * idle-time reader that turns names into records, sorting, sub-folders made from a template, the
 * pending-work list Toto.txt written on closing and read on reopening, and removal of emptied
 * folders. Each test builds files with Touch, runs ScanAndRead (ScanImageFolder, then OnIdle until
 * it returns false) and checks the records, the files left on disk and, where a view is attached,
 * the hints it received. Tests that depend on dated folder names fix the clock with SetTimeSource
 * and set it back to nullptr before they end.
 */
#include "engine/image_store.h"
#include "engine/ini_file.h"
#include "engine/status_text.h"
#include "image_store_camera.h"
#include "platform/atomic_file.h"
#include "platform/dispatch_queue.h"
#include "platform/tick_clock.h"
#include "support/scoped_engine_services.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

namespace {

using qm::test::ImageStoreCamera;
namespace fs = std::filesystem;

constexpr std::time_t kCaptureTime = 1734141786; // 2024-12-14 02:03:06 UTC

void UseUtc() {
    setenv("TZ", "UTC", 1);
    tzset();
}

// Makes the parent folders first, so a path deep in a tree is written in one call; the content
// matters only where a test reads it back.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "picture";
}

// Keeps store order, so comparing with an expected vector checks both which records exist and how
// they are sorted.
std::vector<std::string> RelativePaths(const CImageStore& store) {
    std::vector<std::string> paths;
    for (const auto& entry : store.GetImages()) {
        paths.push_back(entry->GetRelativePath());
    }
    return paths;
}

// Keeps every update a view receives, hint and object at the same index, so a test can check the
// sequence of notifications.
class RecordingView : public CImageStoreView {
public:
    void OnUpdate(CImageStoreView*, LPARAM hint, CStoreObject* object) override {
        hints.push_back(hint);
        objects.push_back(object);
    }
    std::vector<LPARAM> hints;
    std::vector<CStoreObject*> objects;
};

// One scan over a mixed tree: program names are read from the top folder and sub-folders of any
// depth and sorted by capture time. A name with an upper-case prefix, other files, a hidden
// folder, a linked folder and a linked file give no record; a temporary (tm_) picture is deleted
// from disk instead of listed.
TEST(ImageStore, ScanReadsEveryFolderSortsByTimeAndIgnoresWhatIsNotThePrograms) {
    UseUtc();
    ImageStoreCamera camera;
    const fs::path dir = camera.Dir();
    qm::test::TempDir outside;
    Touch(outside / "ts_24-12-14_00-00-00.jpg");

    Touch(dir / "ts_24-12-14_02-03-06.jpg");
    Touch(dir / "241214/qv_24-12-14_01-00-00.1_300.jpg");
    Touch(dir / "241214/qv_24-12-14_01-00-00_200.jpg");
    Touch(dir / "2024/1213/us_24-12-13_23-59-59.png");
    Touch(dir / "2024/1213/notes.txt");
    Touch(dir / "TS_24-12-14_02-03-06.jpg");
    Touch(dir / ".thumbnails/ts_24-12-14_03-00-00.jpg");
    Touch(dir / "tm_24-12-14_02-03-06.bmp");
    fs::create_directory_symlink(outside.Path(), dir / "linked");
    fs::create_symlink(outside / "ts_24-12-14_00-00-00.jpg", dir / "ts_24-12-14_00-00-00.jpg");

    camera.ScanAndRead();

    // Time order: 12-13 23:59:59 first, then the two pictures of 01:00:00 with the un-indexed one
    // before .1, then 02:03:06.
    EXPECT_EQ(RelativePaths(camera.Doc()),
              (std::vector<std::string>{
                  "2024/1213/us_24-12-13_23-59-59.png", "241214/qv_24-12-14_01-00-00_200.jpg",
                  "241214/qv_24-12-14_01-00-00.1_300.jpg", "ts_24-12-14_02-03-06.jpg"}));
    std::set<std::string> folders;
    for (const auto& folder : camera.Doc().GetFolders()) {
        folders.insert(folder->GetPath());
        EXPECT_TRUE(folder->m_read);
    }
    // Neither the hidden folder nor the linked folder becomes a folder node.
    EXPECT_EQ(folders, (std::set<std::string>{"", "241214/", "2024/", "2024/1213/"}));
    EXPECT_EQ(camera.Doc().GetFolders().front()->GetPath(), "");
    EXPECT_EQ(camera.Doc().GetImageCountOfType(EVT_MOTION), 2);
    EXPECT_EQ(camera.Doc().GetImageCountOfType(EVT_TIMER), 1);
    EXPECT_EQ(camera.Doc().GetImageCountOfType(EVT_TEMPORARY), 0);

    // The temporary picture is gone although the test deletes nothing.
    EXPECT_FALSE(fs::exists(dir / "tm_24-12-14_02-03-06.bmp"));
    EXPECT_TRUE(fs::exists(dir / "2024/1213/notes.txt"));
    EXPECT_TRUE(fs::exists(dir / "TS_24-12-14_02-03-06.jpg"));
    // The scan does not touch the target of the link.
    EXPECT_TRUE(fs::exists(outside / "ts_24-12-14_00-00-00.jpg"));
}

// A run killed while it wrote pictures leaves their unfinished files ("<picture>.XXXXXX") behind;
// the next scan removes those of the program's own names, unless a writer still holds one.
TEST(ImageStore, ScanRemovesUnfinishedPicturesOfAKilledRunButNotOneStillBeingWritten) {
    UseUtc();
    ImageStoreCamera camera;
    const fs::path dir = camera.Dir();
    Touch(dir / "qv_24-12-14_02-03-06_4821.jpg");
    // Program names followed by a dot and six characters, in the top folder and in a sub-folder.
    const std::vector<fs::path> leftovers = {dir / "qv_24-12-14_02-03-07_4821.jpg.AbC123",
                                             dir / "241214/ts_24-12-14_02-03-06.1.png.zz9ZZ0",
                                             dir / "ex_24-12-14_02-03-06.bmp.q0Q0q0"};
    for (const fs::path& leftover : leftovers) {
        Touch(leftover);
    }
    // Kept: a name that is not the program's, an upper-case prefix, and a suffix of five
    // characters.
    const std::vector<fs::path> others = {dir / "notes.txt.AbC123",
                                          dir / "TS_24-12-14_02-03-06.jpg.AbC123",
                                          dir / "qv_24-12-14_02-03-06_4821.jpg.AbC12"};
    for (const fs::path& other : others) {
        Touch(other);
    }
    const std::string written = (dir / "us_24-12-14_02-03-08.jpg").string();
    // An AtomicFile not yet committed has its unfinished file in the folder; the scan must leave
    // it, which the Commit below proves.
    qm::AtomicFile writer(written);
    ASSERT_TRUE(writer.Write("picture", 7));

    camera.ScanAndRead();

    // The picture still being written gives no record.
    EXPECT_EQ(RelativePaths(camera.Doc()),
              std::vector<std::string>{"qv_24-12-14_02-03-06_4821.jpg"});
    for (const fs::path& leftover : leftovers) {
        EXPECT_FALSE(fs::exists(leftover)) << leftover;
    }
    for (const fs::path& other : others) {
        EXPECT_TRUE(fs::exists(other)) << other;
    }
    EXPECT_TRUE(writer.Commit()) << "the picture being written is whole afterwards";
    EXPECT_EQ(qm::test::ReadBytes(written), "picture");
}

// idleCalls counts the scan plus each OnIdle that returned true; with five names that is 4, so the
// OnIdle that reads the fifth name is the one that returns false.
TEST(ImageStore, ReaderTakesOneNamePerIdleCall) {
    ImageStoreCamera camera;
    for (int second = 0; second < 5; ++second) {
        Touch(fs::path(camera.Dir()) / ("ts_24-12-14_02-03-0" + std::to_string(second) + ".jpg"));
    }
    RecordingView view;
    camera.Doc().AddView(&view);
    camera.Doc().ScanImageFolder("", nullptr);
    // The scan reads the first name; each idle call one more.
    int idleCalls = 1;
    while (camera.Doc().OnIdle()) {
        ++idleCalls;
    }
    EXPECT_EQ(idleCalls, 4);
    EXPECT_EQ(camera.Doc().GetImages().size(), 5u);
    // Told to drop everything when the scan starts, and to reload when the reader is done.
    EXPECT_EQ(view.hints, (std::vector<LPARAM>{0, 0}));
    camera.Doc().RemoveView(&view);
}

// The main frame's message pane and the camera's views, in the order they hear of the reader.
class ReaderProgress : public qm::MessageTarget, public CImageStoreView {
public:
    // The status text comes as a pointer to a string in wParam; other messages are ignored.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
        if (message == UM_SETSTATUSTEXT) {
            m_log.push_back(*reinterpret_cast<const std::string*>(wParam));
        }
        return 0;
    }
    // Logged into the same list as the status texts, so the order across both is checked.
    void OnUpdate(CImageStoreView*, LPARAM hint, CStoreObject*) override {
        m_log.push_back("views: hint " + std::to_string(hint));
    }
    std::vector<std::string> m_log;

private:
    // Members are built in order: the queue, then the handle for this target, then the services
    // wired to that handle as status window; they are destroyed in reverse.
    qm::DispatchQueue m_queue;
    qm::WindowHandle m_handle{*this};
    qm::test::ScopedEngineServices m_wired{{.statusWindow = m_handle.Get()}};
};

// The expected log fixes the order: the view hint at the start of the scan, a status line at 500
// and 1000 names, the sort and fill messages, the second hint to the views, then Ready. Every line
// but Ready starts with the document title.
TEST(ImageStore, ReaderReportsEvery500NamesThenSortsFillsAndIsReady) {
    UseUtc();
    ImageStoreCamera camera;
    camera.Doc().SetTitle("Gate.qlm");
    for (int i = 0; i < 1001; ++i) {
        const std::time_t time = kCaptureTime + i;
        char name[40];
        // One second apart from kCaptureTime, so all 1001 names differ; gmtime matches the UTC
        // time zone set above.
        std::strftime(name, sizeof name, "ts_%y-%m-%d_%H-%M-%S.jpg", std::gmtime(&time));
        Touch(fs::path(camera.Dir()) / name);
    }
    ReaderProgress progress;
    camera.Doc().AddView(&progress);
    camera.ScanAndRead();
    camera.Doc().RemoveView(&progress);
    EXPECT_EQ(progress.m_log,
              (std::vector<std::string>{"views: hint 0", "Gate.qlm: 500 images read",
                                        "Gate.qlm: 1000 images read", "Gate.qlm: Sort 1000 images",
                                        "Gate.qlm: Fill List", "views: hint 0", "Ready"}));
    EXPECT_EQ(camera.Doc().GetImages().size(), 1001u);
}

// CompareImageTime orders by time, and within a second puts the un-indexed picture before index 0
// before index 1; the type and counter comparators order by event type and counter.
TEST(ImageStore, TimeOrderPutsTheUnindexedPictureOfASecondFirst) {
    CImageEntry none, zero, one, later;
    none.m_time = zero.m_time = one.m_time = 100;
    later.m_time = 101;
    none.m_subIndex = CImageEntry::kNoSubIndex;
    zero.m_subIndex = 0;
    one.m_subIndex = 1;
    later.m_subIndex = CImageEntry::kNoSubIndex;
    EXPECT_LT(CompareImageTime(&none, &zero), 0);
    EXPECT_LT(CompareImageTime(&zero, &one), 0);
    EXPECT_LT(CompareImageTime(&one, &later), 0);
    EXPECT_EQ(CompareImageTime(&one, &one), 0);

    none.m_eventType = EVT_TIMER;
    later.m_eventType = EVT_MOTION;
    EXPECT_GT(CompareImageType(&none, &later), 0);
    none.m_counter = 7;
    later.m_counter = 3;
    EXPECT_GT(CompareImageCounter(&none, &later), 0);

    // The list view's columns; 0 and below sort descending.
    EXPECT_GT(CImageStore::CompareImages(&none, &later, 1), 0); // "ts_" after "qv_"
    // A negative column gives the reverse of the same positive column.
    EXPECT_LT(CImageStore::CompareImages(&none, &later, -1), 0);
    EXPECT_LT(CImageStore::CompareImages(&none, &later, 2), 0);
    EXPECT_GT(CImageStore::CompareImages(&none, &later, -2), 0);
    EXPECT_GT(CImageStore::CompareImages(&none, &later, 3), 0);
    EXPECT_EQ(CImageStore::CompareImages(&none, &later, 4), 0);
}

// With a two-level template the first new picture makes 2024 and 2024/1214 on disk and as folder
// nodes, each announced with HINT_FOLDERADDED, the last one being the picture's folder; the second
// picture of the day reuses it. The store then holds three folders, the top one included.
TEST(ImageStore, TwoLevelTemplateMakesBothFoldersAndNodes) {
    UseUtc();
    ImageStoreCamera camera;
    camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_useSubFolder = TRUE;
        records.m_captureSettings.m_subFolderTemplate = "&CurrentTime%Y&/&CurrentTime%m%d&/";
    });
    // The template's CurrentTime reads this source, so the folders are named for 2024-12-14.
    qm::SetTimeSource([] { return kCaptureTime; });
    camera.ScanAndRead();
    RecordingView view;
    camera.Doc().AddView(&view);

    auto first = camera.NewPicture(EVT_TIMER, kCaptureTime);
    auto second = camera.NewPicture(EVT_TIMER, kCaptureTime + 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetFolderPath(), "2024/1214/");
    EXPECT_EQ(second->m_pFolder, first->m_pFolder);
    EXPECT_TRUE(fs::is_directory(camera.Dir() + "2024/1214"));
    EXPECT_EQ(camera.Doc().GetFolders().size(), 3u);
    EXPECT_EQ(view.hints, (std::vector<LPARAM>{HINT_FOLDERADDED, HINT_FOLDERADDED}));
    EXPECT_EQ(dynamic_cast<CImageFolder*>(view.objects.back()), first->m_pFolder);
    ASSERT_TRUE(first->Save(FMT_JPG));
    camera.Doc().AppendImage(std::move(first));

    // A rescan finds the picture at its depth and frees the old nodes: the next new picture
    // must not reach the folder the store kept before.
    camera.ScanAndRead();
    EXPECT_EQ(RelativePaths(camera.Doc()),
              std::vector<std::string>{"2024/1214/ts_24-12-14_02-03-06.jpg"});
    auto third = camera.NewPicture(EVT_TIMER, kCaptureTime + 2);
    // The new picture must land in the folder node made by the rescan.
    EXPECT_EQ(third->m_pFolder, camera.Doc().GetImages().front()->m_pFolder);

    camera.Doc().RemoveView(&view);
    qm::SetTimeSource(nullptr);
}

// Closing with pending work: a picture only in memory is saved, one marked for deletion is
// deleted, and one still waiting for its stamp is written to Toto.txt with its flags in the low
// bits and its format shifted left by 16.
TEST(ImageStore, PendingWorkSurvivesClosingAndIsDoneAfterReopening) {
    UseUtc();
    qm::test::TempDir dir;
    const std::string imageDir = dir.Path().string() + "/";
    {
        CQuillmereDoc doc;
        doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = imageDir;
            records.m_captureSettings.m_useSubFolder = FALSE;
            records.m_eventSettings.m_imageType = FMT_JPG;
        });
        doc.ScanImageFolder("", nullptr);
        while (doc.OnIdle()) {
        }
        // Buffer type 1: stamped, still in memory, saving left to the worker.
        auto inMemory = std::make_unique<CImageEntry>();
        ASSERT_TRUE(inMemory->InitNew(&doc, nullptr, kCaptureTime, EVT_MOTION, 900));
        inMemory->SetImage(qm::test::MakeGreyPicture(320, 240));
        inMemory->m_flags.fetch_or(IEF_SAVEPENDING | IEF_ACTIONSPENDING);
        // Buffer type 2: a raw bitmap on disk, stamping and saving left to the worker.
        auto raw = std::make_unique<CImageEntry>();
        ASSERT_TRUE(raw->InitNew(&doc, nullptr, kCaptureTime, EVT_TIMER, 0));
        raw->SetImage(qm::test::MakeGreyPicture(320, 240));
        ASSERT_TRUE(raw->Save(FMT_BMP));
        raw->m_flags.fetch_or(IEF_OVERLAYPENDING | IEF_SAVEPENDING);
        // Marked for deletion: goes with the camera.
        auto doomed = std::make_unique<CImageEntry>();
        ASSERT_TRUE(doomed->InitNew(&doc, nullptr, kCaptureTime, EVT_SNAPSHOT, 0));
        doomed->SetImage(qm::test::MakeGreyPicture(32, 24));
        ASSERT_TRUE(doomed->Save(FMT_PNG));
        doomed->m_flags.fetch_or(IEF_DELETE);
        doc.AppendImage(std::move(inMemory));
        doc.AppendImage(std::move(raw));
        doc.AppendImage(std::move(doomed));
    }
    EXPECT_TRUE(fs::exists(imageDir + "qv_24-12-14_02-03-06_900.jpg")); // saved on closing
    EXPECT_FALSE(fs::exists(imageDir + "us_24-12-14_02-03-06.png"));
    CIniFile list;
    ASSERT_TRUE(list.Load(imageDir + "Toto.txt"));
    int value = 0;
    ASSERT_TRUE(list.ReadInt("Todo", "ts_24-12-14_02-03-06.bmp", value));
    EXPECT_EQ(value, (IEF_OVERLAYPENDING | IEF_SAVEPENDING) | FMT_BMP << 16);
    EXPECT_FALSE(list.ReadInt("Todo", "qv_24-12-14_02-03-06_900.jpg", value));

    // A list written by hand or by an older program: unknown flags, a format that names no file
    // and a picture that is gone.
    list.WriteInt("Todo", "qv_24-12-14_02-03-06_900.jpg", 0x7FFFFF);
    // Names a picture that does not exist, so it gives no record.
    list.WriteInt("Todo", "ts_24-12-14_09-09-09.jpg", IEF_SAVEPENDING);
    ASSERT_TRUE(list.Save(imageDir + "Toto.txt"));

    // The title settings change the stamp applied below.
    ImageStoreCamera reopened; // another camera, pointed at the same folder
    reopened.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_imageDir = imageDir;
        records.m_eventSettings.m_titlePosition = 4;
        records.m_eventSettings.m_titleFont.lfHeight = 16;
    });
    reopened.ScanAndRead();
    // The list is deleted once read, and finding pending work asks for the worker to restart.
    EXPECT_FALSE(fs::exists(imageDir + "Toto.txt"));
    EXPECT_TRUE(reopened.Doc().m_restartWorker.IsSet());
    ASSERT_EQ(reopened.Doc().GetImages().size(), 2u);
    CImageEntry& motion = *reopened.Doc().GetImages()[0];
    CImageEntry& timer = *reopened.Doc().GetImages()[1];
    // Mail is off for this camera: the mark of a mail still to go is dropped.
    EXPECT_EQ(motion.m_flags.load(), IEF_KNOWN & ~IEF_MAILPENDING);
    EXPECT_EQ(motion.m_format, FMT_JPG);
    EXPECT_EQ(timer.m_flags.load(), IEF_OVERLAYPENDING | IEF_SAVEPENDING);
    EXPECT_EQ(timer.m_format, FMT_BMP);

    // The worker's part: stamp, then save in the camera's type.
    timer.ApplyOverlay();
    ASSERT_TRUE(timer.Save(FMT_JPG));
    EXPECT_FALSE(fs::exists(imageDir + "ts_24-12-14_02-03-06.bmp"));
    CImage done;
    ASSERT_TRUE(done.Load(imageDir + "ts_24-12-14_02-03-06.jpg"));
    // The picture was 240 rows; the 16 more match the title font height set for the reopened
    // camera.
    EXPECT_EQ(done.GetHeight(), 256);
    // Cleared so closing the reopened camera does no pending work for this record.
    motion.m_flags.store(0);
}

// The pending-work list is read in one pass however long it grew; one with lines that are not
// the program's is used for what it names, kept aside and told of, and one far too large is kept
// aside unread.
TEST(ImageStore, ALongPendingListIsAppliedAndAForeignOneIsKeptAsideAndTold) {
    UseUtc();
    // Gives the one existing picture IEF_SAVEPENDING with the JPEG format in the bits above 16.
    const std::string wanted =
        "ts_24-12-14_02-03-06.jpg = " + std::to_string(IEF_SAVEPENDING | FMT_JPG << 16) + "\r\n";
    std::string longList = "[Todo]\r\n";
    for (int line = 0; line < 50000; ++line) {
        // Fifty thousand lines for pictures that do not exist, all before the line that applies.
        longList += "gone/ts_24-12-14_02-03-06." + std::to_string(line) + ".jpg = 2\r\n";
    }
    std::string junk(512 * 1024, '\0');
    for (size_t i = 0; i < junk.size(); ++i) {
        // Bytes spread over all values so the block is not text.
        junk[i] = static_cast<char>((i * 7919 + 13) % 256);
    }
    struct Case {
        const char* what;
        std::string list; // empty: a sparse file far beyond the limit
        bool applied;
        const char* told; // a part of the message, or nullptr for none
    };
    const Case cases[] = {
        {"fifty thousand lines", longList + wanted, true, nullptr},
        {"junk before the entry", junk + "\n[Todo]\r\n" + wanted, true, "are not the program's"},
        {"far too large", "", false, "larger than 67108864 bytes"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::vector<std::string> told;
        // Routes user notices into told for this case only.
        qm::test::ScopedEngineServices wired{
            {.user = {.notice = [&](const qm::Notice& notice) { told.push_back(notice.text); }}}};
        ImageStoreCamera camera;
        const fs::path dir = camera.Dir();
        Touch(dir / "ts_24-12-14_02-03-06.jpg");
        if (test.list.empty()) {
            std::ofstream(dir / "Toto.txt") << "x";
            // A sparse 65 MiB file, over the 67108864-byte (64 MiB) limit the message names,
            // without writing its content.
            fs::resize_file(dir / "Toto.txt", 65 * 1024 * 1024);
        } else {
            std::ofstream(dir / "Toto.txt", std::ios::binary) << test.list;
        }

        camera.ScanAndRead();

        ASSERT_EQ(camera.Doc().GetImages().size(), 1u);
        // An applied list gives IEF_SAVEPENDING; one kept aside unread gives no flags.
        EXPECT_EQ(camera.Doc().GetImages()[0]->m_flags.load(), test.applied ? IEF_SAVEPENDING : 0);
        // In every case the list is gone from its name after the scan.
        EXPECT_FALSE(fs::exists(dir / "Toto.txt"));
        if (!test.told) {
            EXPECT_TRUE(told.empty());
            EXPECT_FALSE(fs::exists(dir / "Toto.txt.refused"));
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(test.told), std::string::npos) << told[0];
        // The notice names the path of the copy kept aside.
        EXPECT_NE(told[0].find((dir / "Toto.txt.refused").string()), std::string::npos) << told[0];
        if (!test.list.empty()) {
            EXPECT_EQ(qm::test::ReadBytes((dir / "Toto.txt.refused").string()), test.list);
        }
        // Cleared so closing the camera does no pending work.
        camera.Doc().GetImages()[0]->m_flags.store(0);
    }
}

// CloseImageStore removes empty sub-folders, keeps those holding files and the image folder
// itself, and empties the records and folder nodes; with nothing pending it leaves no Toto.txt.
TEST(ImageStore, ClosingRemovesEmptySubFoldersButKeepsTheImageFolder) {
    ImageStoreCamera camera;
    fs::create_directories(fs::path(camera.Dir()) / "241213");
    Touch(fs::path(camera.Dir()) / "241214/ts_24-12-14_02-03-06.jpg");
    camera.ScanAndRead();
    camera.Doc().CloseImageStore();
    EXPECT_FALSE(fs::exists(camera.Dir() + "241213"));
    EXPECT_TRUE(fs::exists(camera.Dir() + "241214/ts_24-12-14_02-03-06.jpg"));
    EXPECT_TRUE(camera.Doc().GetImages().empty());
    EXPECT_TRUE(camera.Doc().GetFolders().empty());

    camera.ScanAndRead();
    // The record goes first, then its file, so the sub-folder is empty by the time the store
    // closes.
    camera.Doc().RemoveImage(0);
    fs::remove(camera.Dir() + "241214/ts_24-12-14_02-03-06.jpg");
    camera.Doc().CloseImageStore();
    EXPECT_TRUE(fs::is_directory(camera.Dir()));
    EXPECT_FALSE(fs::exists(camera.Dir() + "241214"));
    EXPECT_FALSE(fs::exists(camera.Dir() + "Toto.txt"));
}

// What the list view does with a record the worker hands back for deletion: the file first.
void DeleteRecord(CImageStore& store, const CImageEntry* record) {
    const auto& images = store.GetImages();
    const auto found = std::find_if(images.begin(), images.end(),
                                    [&](const auto& image) { return image.get() == record; });
    ASSERT_NE(found, images.end());
    // The file goes before the record, so when RemoveImage looks at the folder it is already
    // without this picture.
    fs::remove(record->GetFullPath());
    store.RemoveImage(static_cast<int>(found - images.begin()));
}

// Finds the record by its relative path and deletes it as above.
void DeleteRecord(CImageStore& store, const std::string& relativePath) {
    const auto& images = store.GetImages();
    const auto found = std::find_if(images.begin(), images.end(), [&](const auto& image) {
        return image->GetRelativePath() == relativePath;
    });
    ASSERT_NE(found, images.end()) << relativePath;
    DeleteRecord(store, found->get());
}

void UseSubFolders(ImageStoreCamera& camera, const std::string& folderTemplate) {
    camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_useSubFolder = TRUE;
        records.m_captureSettings.m_subFolderTemplate = folderTemplate;
    });
}

// EXPECT rather than ASSERT, since a gtest ASSERT cannot return from a function that returns a
// value.
std::unique_ptr<CImageEntry> SavedPicture(ImageStoreCamera& camera, std::time_t time) {
    auto picture = camera.NewPicture(EVT_TIMER, time);
    EXPECT_TRUE(picture && picture->Save(FMT_JPG));
    return picture;
}

// A camera that runs for months with pictures kept a few days: each past day's folder goes
// with its last picture, not only when the camera closes.
TEST(ImageStore, DeletingTheLastPictureOfAPastSubFolderRemovesTheEmptiedFolders) {
    UseUtc();
    ImageStoreCamera camera;
    UseSubFolders(camera, "&CurrentTime%Y&/&CurrentTime%m%d&/");
    const fs::path dir = camera.Dir();
    Touch(dir / "2023/1231/ts_23-12-31_02-03-06.jpg");
    Touch(dir / "2023/1231/notes.txt");
    Touch(dir / "2024/1212/ts_24-12-12_02-03-06.jpg");
    Touch(dir / "2024/1213/ts_24-12-13_02-03-06.jpg");
    Touch(dir / "2024/1213/ts_24-12-13_02-03-07.jpg");
    camera.ScanAndRead();
    // Set after the scan so the new picture's folder is 2024/1214.
    qm::SetTimeSource([] { return kCaptureTime; });
    camera.Doc().AppendImage(SavedPicture(camera, kCaptureTime));

    struct Step {
        const char* deleted;
        std::vector<const char*> gone;
        std::vector<const char*> kept;
    };
    const Step steps[] = {
        {"2024/1213/ts_24-12-13_02-03-06.jpg", {}, {"2024/1213"}},
        {"2024/1213/ts_24-12-13_02-03-07.jpg", {"2024/1213"}, {"2024", "2024/1212"}},
        // Another file keeps the folder, and so its parent.
        {"2023/1231/ts_23-12-31_02-03-06.jpg", {}, {"2023/1231"}},
        {"2024/1212/ts_24-12-12_02-03-06.jpg", {"2024/1212"}, {"2024/1214"}},
        // The folder of new pictures stays for the next one.
        {"2024/1214/ts_24-12-14_02-03-06.jpg", {}, {"2024/1214"}},
    };
    for (const Step& step : steps) {
        DeleteRecord(camera.Doc(), step.deleted);
        for (const char* folder : step.gone) {
            EXPECT_FALSE(fs::exists(dir / folder)) << step.deleted << ": " << folder;
        }
        for (const char* folder : step.kept) {
            EXPECT_TRUE(fs::is_directory(dir / folder)) << step.deleted << ": " << folder;
        }
    }
    EXPECT_TRUE(camera.Doc().GetImages().empty());
    qm::SetTimeSource(nullptr);
}

// A folder stays while a picture still waits to be written into it, and a template that names
// a folder again (by the hour) finds it made again.
TEST(ImageStore, EmptiedSubFolderWaitsForItsUnwrittenPictureAndIsMadeAgainWhenNamedAgain) {
    // The template names folders by hour, so these pictures go to 02 and the next hour's to 03.
    UseUtc();
    ImageStoreCamera camera;
    UseSubFolders(camera, "&CurrentTime%H&/");
    const fs::path dir = camera.Dir();
    camera.ScanAndRead();
    std::time_t now = kCaptureTime;
    qm::SetTimeSource([&now] { return now; });
    camera.Doc().AppendImage(SavedPicture(camera, now));
    auto unwritten = camera.NewPicture(EVT_TIMER, now + 1);
    const CImageEntry* waiting = unwritten.get();
    camera.Doc().AppendImage(std::move(unwritten));
    now += 3600;
    camera.Doc().AppendImage(SavedPicture(camera, now));

    // The unwritten picture of 02 still waits, so its folder stays.
    DeleteRecord(camera.Doc(), "02/ts_24-12-14_02-03-06.jpg");
    EXPECT_TRUE(fs::is_directory(dir / "02"));
    // Its last record gone, 02 is removed.
    DeleteRecord(camera.Doc(), waiting);
    EXPECT_FALSE(fs::exists(dir / "02"));

    // A day after the first picture, the template names 02 again and the folder is made again.
    now += 23 * 3600;
    auto nextDay = camera.NewPicture(EVT_TIMER, now);
    ASSERT_TRUE(nextDay);
    EXPECT_EQ(nextDay->GetFolderPath(), "02/");
    EXPECT_TRUE(fs::is_directory(dir / "02"));
    qm::SetTimeSource(nullptr);
}

} // namespace

namespace {

// The image folder of a new camera, or one a user removed while the camera runs, is made again
// by the first picture instead of every picture failing to save.
TEST(ImageStore, PictureIsSavedWhenTheImageFolderIsMissing) {
    // Two folder levels are missing, with and without sub-folders.
    UseUtc();
    for (bool useSubFolder : {false, true}) {
        qm::test::TempDir dir;
        const std::string imageDir = (dir / "gone/Images").string() + "/";
        CQuillmereDoc doc;
        doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = imageDir;
            records.m_captureSettings.m_useSubFolder = useSubFolder ? TRUE : FALSE;
        });
        doc.ScanImageFolder("", nullptr);
        while (doc.OnIdle()) {
        }
        CImageEntry entry;
        ASSERT_TRUE(entry.InitNew(&doc, nullptr, kCaptureTime, EVT_SNAPSHOT, 0));
        entry.SetImage(qm::test::MakeGreyPicture(32, 24));
        ASSERT_TRUE(entry.Save(FMT_JPG)) << "sub-folders: " << useSubFolder;
        EXPECT_TRUE(fs::exists(entry.GetFullPath()));
    }
}

} // namespace

namespace {

// The folder setting already names the new folder when the records of the old one close: the
// picture only in memory, the pending work and its "Toto.txt" stay with the old folder, and the
// setting afterwards names the new one again.
TEST(ImageStore, ClosingAgainstTheOldFolderKeepsItsPicturesThere) {
    ImageStoreCamera camera;
    camera.ScanAndRead();
    std::unique_ptr<CImageEntry> entry = camera.NewPicture(EVT_TIMER, 1734141786);
    ASSERT_TRUE(entry);
    entry->m_flags.store(IEF_SAVEPENDING | IEF_OVERLAYPENDING);
    // The first 20 characters are the prefix and date-time, the same whatever extension the saved
    // file gets.
    const std::string stem = entry->BuildFileName(FMT_JPG).substr(0, 20);
    camera.Doc().AppendImage(std::move(entry));
    const std::string oldDir = camera.Dir();
    qm::test::TempDir newDir;
    camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_imageDir = newDir.Path().string() + "/";
    });

    // Closes against the old folder while the setting already names the new one.
    camera.Doc().CloseImageStore(oldDir);

    std::vector<std::string> names;
    for (const auto& file : fs::directory_iterator(oldDir)) {
        names.push_back(file.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // Exactly the list and the picture that was only in memory.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "Toto.txt");
    EXPECT_EQ(names[1].substr(0, 20), stem);
    EXPECT_TRUE(fs::is_empty(newDir.Path()));
    EXPECT_EQ(camera.Doc().GetImageDir(), newDir.Path().string() + "/");
}

} // namespace
