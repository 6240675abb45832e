#include "engine/image_entry.h"
#include "list_view_fixture.h"
#include "platform/child_process.h"
#include "platform/dispatch.h"
#include "platform/window_messages.h"
#include "shell/gui/playback_dlg.h"
#include "shell/gui/shell_ids.h"
#include "shell/gui/tab_strip_wnd.h"
#include "support/file_text.h"
#include "support/private_mounts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <wx/cmndata.h>
#include <wx/print.h>

namespace {

using qm::test::ListViewWindow;

// The program's own names: motion pictures carry their level, a same-second pair its index.
const char* const kNames[] = {
    "qv_26-12-15_10-00-05_40.jpg", "qv_26-12-15_10-00-05.0_70.jpg", "ts_26-12-15_09-00-00.jpg",
    "av_26-12-15_11-00-00.avi",    "us_26-12-15_08-00-00.jpg",
};

TEST(ListView, RowsFollowTheStoreSortByEachColumnAndNewRecordsKeepTheOrder) {
    ListViewWindow window;
    for (const char* name : kNames) {
        window.AddEmptyFile(name);
    }
    window.Open();
    ASSERT_EQ(window.List().GetItemCount(), 5);
    EXPECT_EQ(window.View().GetSort(), 2);
    EXPECT_EQ(window.RowNames().front(), "us_26-12-15_08-00-00.jpg");
    EXPECT_EQ(window.List().GetItemText(4, 2).utf8_string(), "0");

    window.View().OnColumnClick(0);
    EXPECT_EQ(window.RowNames(),
              (std::vector<std::string>{"av_26-12-15_11-00-00.avi", "qv_26-12-15_10-00-05_40.jpg",
                                        "qv_26-12-15_10-00-05.0_70.jpg", "ts_26-12-15_09-00-00.jpg",
                                        "us_26-12-15_08-00-00.jpg"}));
    window.View().OnColumnClick(0);
    EXPECT_EQ(window.RowNames().front(), "us_26-12-15_08-00-00.jpg");
    EXPECT_EQ(window.View().GetSort(), -1);

    // A new motion picture of 10:00:05 lands beside its pair in the reversed name order.
    auto entry = std::make_unique<CImageEntry>();
    ASSERT_TRUE(entry->ParseFileName(window.Camera().GetImages().front()->m_pFolder,
                                     "qv_26-12-15_10-00-05.1_20.jpg"));
    CImageEntry* added = entry.get();
    window.Camera().AppendImage(std::move(entry));
    window.Camera().NotifyViews(nullptr, HINT_IMAGEADDED, added);
    EXPECT_EQ(window.RowNames()[2], "qv_26-12-15_10-00-05.1_20.jpg");

    window.View().OnColumnClick(2);
    EXPECT_EQ(window.View().GetSort(), 3);
    EXPECT_EQ(window.RowNames().back(), "qv_26-12-15_10-00-05.0_70.jpg");
    window.Pump(300);

    // Viewing a row brings the hidden playback pane out.
    wxAuiManager& dock = window.Frame().GetDockManager();
    wxAuiPaneInfo& pane = dock.GetPane(window.Frame().GetPlaybackPane());
    pane.Hide();
    dock.Update();
    window.SelectRows({0});
    window.Command(ID_LIST_VIEW);
    EXPECT_TRUE(pane.IsShown());
    // The viewed picture stays in the pane when a new one comes: the latest-picture latch let go.
    CImageEntry* viewed = window.View().GetRows()[0];
    EXPECT_EQ(window.Frame().GetPlaybackPane()->GetCurrentRecord(), viewed);
    auto later = std::make_unique<CImageEntry>();
    ASSERT_TRUE(later->ParseFileName(viewed->m_pFolder, "us_26-12-15_12-00-00.jpg"));
    added = later.get();
    window.Camera().AppendImage(std::move(later));
    window.Camera().NotifyViews(nullptr, HINT_IMAGEADDED, added);
    EXPECT_EQ(window.Frame().GetPlaybackPane()->GetCurrentRecord(), viewed);
}

TEST(ListView, DeletedRowsGoAtOnceAndTheirFilesWhenTheWorkerHandsThemBack) {
    ListViewWindow window;
    std::vector<std::string> paths;
    for (const char* name : kNames) {
        paths.push_back(window.AddEmptyFile(name));
    }
    window.Open();
    ASSERT_TRUE(window.View().IsWorkerRunning());
    window.SelectRows({0, 2});
    const std::string first = window.RowNames()[0];
    const std::string third = window.RowNames()[2];
    window.Command(ID_EDIT_DELETE);
    EXPECT_EQ(window.List().GetItemCount(), 3);
    for (const auto& name : window.RowNames()) {
        EXPECT_NE(name, first);
        EXPECT_NE(name, third);
    }
    EXPECT_TRUE(window.PumpUntil([&] {
        return !std::filesystem::exists(window.Images() / first) &&
               !std::filesystem::exists(window.Images() / third);
    }));
    EXPECT_EQ(window.Camera().GetImages().size(), 3u);
    EXPECT_EQ(window.List().GetItemCount(), 3);
    EXPECT_EQ(qm::SendMessage(window.Camera().GetListView(), UM_GETIMAGECOUNT, 0, 0), 3);
}

std::string StatusText() {
    return CMainFrame::Get()->GetStatusBar()->GetStatusText(0).utf8_string();
}

// After a delete the next row has the focus but is not chosen: Delete again deletes nothing.
TEST(ListView, DeleteFocusesTheNextRowWithoutSelectingIt) {
    ListViewWindow window;
    for (const char* name : kNames) {
        window.AddEmptyFile(name);
    }
    window.Open();
    window.SelectRows({1});
    const std::vector<std::string> names = window.RowNames();
    window.Command(ID_EDIT_DELETE);
    ASSERT_EQ(window.List().GetItemCount(), 4);
    EXPECT_EQ(window.List().GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 1);
    EXPECT_EQ(window.RowNames()[1], names[2]);
    EXPECT_EQ(window.List().GetSelectedItemCount(), 0);
    EXPECT_EQ(StatusText(), "Image 2 of 4") << "the focused row, in the View Window";
    window.Command(ID_EDIT_DELETE);
    EXPECT_EQ(window.List().GetItemCount(), 4);
    EXPECT_TRUE(
        window.PumpUntil([&] { return !std::filesystem::exists(window.Images() / names[1]); }));
    for (size_t row = 0; row < names.size(); ++row) {
        EXPECT_EQ(std::filesystem::exists(window.Images() / names[row]), row != 1) << names[row];
    }
}

// The retention removes the picture the View Window shows: the next row takes its place, in the
// pane and in the status bar, whose number then names the row shown.
TEST(ListView, ThePictureTheRetentionRemovesLeavesTheViewWindowForTheNextRow) {
    ListViewWindow window;
    for (const char* name : kNames) {
        window.AddEmptyFile(name);
    }
    window.Open();
    window.View().ControlWorkerThread(CQMListView::kStopWorker);
    window.SelectRows({1});
    window.Command(ID_LIST_VIEW);
    const std::vector<std::string> names = window.RowNames();
    CPlaybackDlg* pane = window.Frame().GetPlaybackPane();
    auto* shown = const_cast<CImageEntry*>(pane->GetCurrentRecord());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(StatusText(), "Image 2 of 5");

    shown->m_flags.fetch_or(IEF_DELETE);
    qm::SendMessage(window.Camera().GetListView(), UM_IMAGEDONE, reinterpret_cast<WPARAM>(shown),
                    -1);
    ASSERT_EQ(window.RowNames().size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(window.Images() / names[1]));
    ASSERT_NE(pane->GetCurrentRecord(), nullptr);
    EXPECT_EQ(std::filesystem::path(pane->GetCurrentRecord()->GetFullPath()).filename(), names[2]);
    EXPECT_EQ(window.FocusedRow(), 1);
    EXPECT_EQ(StatusText(), "Image 2 of 4");
}

// The image folder is removed behind the program's back, or moved away and made again: the
// rows of the pictures that went with it leave the list and the status bar's count; a picture
// that is in the folder again keeps its row.
TEST(ListView, PicturesGoneWithTheirFolderLeaveTheList) {
    for (const bool madeAgain : {false, true}) {
        SCOPED_TRACE(madeAgain ? "moved away and made again" : "removed");
        ListViewWindow window;
        for (const char* name : kNames) {
            window.AddEmptyFile(name);
        }
        window.Open();
        ASSERT_TRUE(window.View().IsWorkerRunning());
        const std::filesystem::path kept = window.Images() / kNames[2];
        const std::filesystem::path away = window.Images().string() + ".away";
        std::filesystem::rename(window.Images(), away);
        if (madeAgain) {
            std::filesystem::create_directories(window.Images());
            std::filesystem::copy_file(away / kNames[2], kept);
        }

        const size_t left = madeAgain ? 1 : 0;
        EXPECT_TRUE(window.PumpUntil([&] { return window.RowNames().size() == left; }))
            << window.RowNames().size() << " rows";
        EXPECT_EQ(window.Camera().GetImages().size(), left);
        if (madeAgain) {
            EXPECT_EQ(window.RowNames(), std::vector<std::string>{kNames[2]});
            window.SelectRows({0});
            window.Command(ID_LIST_VIEW);
            EXPECT_EQ(StatusText(), "Image 1 of 1");
        }
        EXPECT_EQ(qm::SendMessage(window.Camera().GetListView(), UM_GETIMAGECOUNT, 0, 0),
                  static_cast<LRESULT>(left));
        std::filesystem::remove_all(away);
    }
}

// The image folder is a disk that goes away and comes back while the camera runs: its pictures
// leave the list while it is away, and once it is back they are listed again, with those put on
// it meanwhile, and the count limit keeps the folder within it.
TEST(ListView, PicturesOfAnImageFolderWhoseDiskCameBackAreListedAgainWithinTheLimit) {
    if (qm::test::RunInPrivateMounts()) {
        return;
    }
    const std::vector<std::string> timer = {"ts_26-12-15_09-00-00.jpg", "ts_26-12-15_09-00-01.jpg",
                                            "ts_26-12-15_09-00-02.jpg", "ts_26-12-15_09-00-03.jpg",
                                            "ts_26-12-15_09-00-04.jpg", "ts_26-12-15_09-00-05.jpg"};
    ListViewWindow window;
    const std::filesystem::path disk = window.Images().string() + ".disk";
    qm::test::MountSmallDisk(disk, 1 << 20);
    qm::test::BindFolder(disk, window.Images());
    window.AddEmptyFile(timer[0]);
    window.AddEmptyFile(timer[1]);
    window.Open();
    window.Camera().Records().Edit([](CCameraRecordSet& records) {
        records.m_eventSettings.m_limitTimerPictures = TRUE;
        records.m_eventSettings.m_timerPicturesKept = 3;
    });
    const auto stored = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(disk)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // The reader runs in the application's idle time.
    const auto pumpUntil = [&](const std::function<bool()>& done) {
        return window.PumpUntil([&] {
            while (window.Camera().OnIdle()) {
            }
            return done();
        });
    };
    ASSERT_TRUE(pumpUntil([&] {
        return window.RowNames() == std::vector<std::string>{timer[0], timer[1]};
    })) << ::testing::PrintToString(window.RowNames())
        << " listed, " << ::testing::PrintToString(stored()) << " stored";

    qm::test::Unmount(window.Images());
    EXPECT_TRUE(pumpUntil([&] { return window.RowNames().empty(); }))
        << window.RowNames().size() << " rows";
    for (size_t i = 2; i < timer.size(); ++i) {
        std::ofstream(disk / timer[i]).put('x');
    }
    qm::test::BindFolder(disk, window.Images());

    const std::vector<std::string> newest(timer.end() - 3, timer.end());
    std::vector<std::string> onDisk;
    EXPECT_TRUE(pumpUntil([&] {
        onDisk = stored();
        return window.RowNames() == newest && onDisk == newest;
    })) << ::testing::PrintToString(window.RowNames())
        << " listed, " << ::testing::PrintToString(onDisk) << " stored";
    EXPECT_EQ(qm::SendMessage(window.Camera().GetListView(), UM_GETIMAGECOUNT, 0, 0), 3);
    qm::test::Unmount(window.Images());
    qm::test::Unmount(disk);
}

// How the image folder is replaced under the running camera, with one picture more: in one step
// by a copy of itself; as a disk that is taken away and comes back; or moved away, a new empty
// folder made in its place and the pictures copied back into it one by one, as
// `mv Images Images.old && mkdir Images && cp -a Images.old/. Images/` does.
struct FolderReplacement {
    const char* name;
    enum { kExchangedWithACopy, kDiskAwayAndBack, kCopiedBackOneByOne } how;
};

void PrintTo(const FolderReplacement& replacement, std::ostream* out) {
    *out << replacement.name;
}

class FolderReadAgain : public testing::TestWithParam<FolderReplacement> {};

// The camera takes a timer picture every second, and a motion burst that has not yet reached its
// alarm holds its first picture, in a folder node of the reading that goes, while the folder is
// read again; then the alarm comes. Each round the folder's pictures are listed again, the
// alarm's picture is written into the folder read, and the limits keep the folder. Pictures
// copied back are all listed once the copy is over, and none is deleted unless a limit takes it.
TEST_P(FolderReadAgain, UnderARunningCameraListsItsPicturesAndWritesTheAlarmThatFollows) {
    const FolderReplacement& replacement = GetParam();
    const bool onADisk = replacement.how == FolderReplacement::kDiskAwayAndBack;
    if (onADisk && qm::test::RunInPrivateMounts()) {
        return;
    }
    constexpr size_t kMotionKept = 2;
    constexpr size_t kTimerKept = 10; // the camera's default
    ListViewWindow window;
    const std::filesystem::path disk = window.Images().string() + ".disk";
    if (onADisk) {
        // Room above the free space the camera keeps.
        qm::test::MountSmallDisk(disk, 64 << 20);
        qm::test::BindFolder(disk, window.Images());
    }
    window.Open(
        "UseSubDirectory = 0\nUse Timer = 1\nTimer = 1\nContinuously = 0\nSave Last Only = 1\n"
        "Nbr Of Saved Images = " +
        std::to_string(kMotionKept) +
        "\n[Capture Settings]\nDevice Name = Test Pattern\nSourceType = 1\n"
        "DoMotionDetection = 0\nMaxTrouble = 1\n");
    CActionHandler& alarms = window.Camera().m_actionHandler;
    ASSERT_TRUE(alarms.IsRunning() || alarms.Start());
    const auto files = [&](const std::string& prefix) {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(window.Images(), error)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(prefix) && !name.ends_with(".tmp")) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto listed = [&](const std::vector<std::string>& names) {
        const std::vector<std::string> rows = window.RowNames();
        return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
            return std::find(rows.begin(), rows.end(), name) != rows.end();
        });
    };
    // The reader runs in the application's idle time.
    const auto pumpUntil = [&](const std::function<bool()>& done) {
        return window.PumpUntil([&] {
            while (window.Camera().OnIdle()) {
            }
            return done();
        });
    };

    std::vector<std::string> addedSoFar;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(pumpUntil([&] { return files("ts_").size() >= 2; }));
        alarms.OnMotionFrame(50);
        // One more picture than the camera knows of, under a name it never gives.
        const std::string added = "us_26-12-15_08-00-0" + std::to_string(round) + ".jpg";
        if (onADisk) {
            const std::vector<std::string> before = files("ts_");
            qm::test::Unmount(window.Images());
            // Away until the camera has seen it go: its pictures leave the list.
            ASSERT_TRUE(pumpUntil([&] {
                const std::vector<std::string> rows = window.RowNames();
                return std::none_of(before.begin(), before.end(), [&](const std::string& name) {
                    return std::find(rows.begin(), rows.end(), name) != rows.end();
                });
            }));
            std::ofstream(disk / added).put('x');
            qm::test::BindFolder(disk, window.Images());
        } else if (replacement.how == FolderReplacement::kCopiedBackOneByOne) {
            const std::filesystem::path old = window.Images().string() + ".old";
            std::filesystem::rename(window.Images(), old);
            std::ofstream(old / added).put('x');
            std::filesystem::create_directory(window.Images());
            for (const auto& entry : std::filesystem::directory_iterator(old)) {
                const std::filesystem::path copy = window.Images() / entry.path().filename();
                std::error_code gone;
                std::filesystem::copy_file(entry.path(), copy, gone);
                std::filesystem::last_write_time(copy, entry.last_write_time(gone), gone);
                window.Pump(100);
            }
            std::filesystem::remove_all(old);
        } else {
            const std::filesystem::path copy = window.Images().string() + ".copy";
            std::filesystem::create_directory(copy);
            for (const auto& entry : std::filesystem::directory_iterator(window.Images())) {
                // As with cp, a picture written or removed meanwhile may be missed.
                std::error_code gone;
                std::filesystem::copy(entry.path(), copy / entry.path().filename(), gone);
            }
            std::ofstream(copy / added).put('x');
            ASSERT_EQ(renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, window.Images().c_str(),
                                RENAME_EXCHANGE),
                      0)
                << std::strerror(errno);
            std::filesystem::remove_all(copy);
        }
        ASSERT_TRUE(pumpUntil([&] { return listed({added}); }))
            << ::testing::PrintToString(window.RowNames());
        addedSoFar.push_back(added);
        // No limit applies to them: each is on the disk.
        EXPECT_EQ(files("us_"), addedSoFar);
        std::vector<std::string> stored;
        EXPECT_TRUE(pumpUntil([&] {
            stored = files("ts_");
            return listed(stored);
        })) << ::testing::PrintToString(stored)
            << " stored, " << ::testing::PrintToString(window.RowNames()) << " listed";

        // The alarm: its picture goes to the worker, which writes it.
        alarms.OnMotionFrame(50);
        for (int check = 0; check <= CActionHandler::kHoldOffChecks; ++check) {
            alarms.OnMotionFrame(0);
        }
        EXPECT_TRUE(pumpUntil([&] {
            const std::vector<std::string> motion = files("qv_");
            return motion.size() >= std::min<size_t>(round + 1, kMotionKept) && listed(motion);
        })) << ::testing::PrintToString(files("qv_"));
    }
    std::vector<std::string> timer;
    EXPECT_TRUE(pumpUntil([&] {
        timer = files("ts_");
        return files("qv_").size() == kMotionKept && timer.size() <= kTimerKept && listed(timer);
    })) << ::testing::PrintToString(timer);
    alarms.Stop();
    if (onADisk) {
        window.View().ControlWorkerThread(CQMListView::kStopWorker);
        qm::test::Unmount(window.Images());
        qm::test::Unmount(disk);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderReadAgain,
    testing::Values(FolderReplacement{"ReplacedByACopy", FolderReplacement::kExchangedWithACopy},
                    FolderReplacement{"ItsDiskAwayAndBack", FolderReplacement::kDiskAwayAndBack},
                    FolderReplacement{"MovedAwayAndCopiedBackOneByOne",
                                      FolderReplacement::kCopiedBackOneByOne}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListView, StoppingTheWorkerReturnsAndAWorkerThatEndedMayStartAgain) {
    ListViewWindow window;
    window.AddEmptyFile(kNames[0]);
    window.Open();
    for (int i = 0; i < 3; ++i) {
        window.View().ControlWorkerThread(CQMListView::kStopWorker);
        EXPECT_FALSE(window.View().IsWorkerRunning());
        window.View().ControlWorkerThread(CQMListView::kStartWorker);
        EXPECT_TRUE(window.View().IsWorkerRunning());
    }
}

// Nobody needs to answer: every pass of the worker is a notice of one kind for this camera,
// which the notices count in the one on screen, and monitoring stops at once.
TEST(ListView, DiskFullStopsMonitoringAndIsANoticeOfOneKind) {
    ListViewWindow window;
    window.Open();
    window.Camera().m_actionHandler.SetRunning(TRUE);
    const HWND list = window.Camera().GetListView();
    qm::PostMessage(list, UM_DISKFULL, 12, 0);
    qm::PostMessage(list, UM_DISKFULL, 12, 0);
    window.Pump(300);
    EXPECT_TRUE(window.m_messages.empty()) << "no box waits for a click";
    ASSERT_EQ(window.m_notices.size(), 2u);
    for (const qm::Notice& notice : window.m_notices) {
        EXPECT_EQ(notice.kind, window.m_notices[0].kind);
        EXPECT_EQ(notice.camera, window.Camera().GetTitle());
        EXPECT_NE(notice.text.find("12 MB"), std::string::npos) << notice.text;
    }
    EXPECT_FALSE(window.Camera().m_actionHandler.IsRunning());
}

std::vector<long> MarkedRows(const std::vector<CImageEntry*>& rows) {
    std::vector<long> marked;
    for (size_t row = 0; row < rows.size(); ++row) {
        if (rows[row]->m_selected) {
            marked.push_back(static_cast<long>(row));
        }
    }
    return marked;
}

// The list's selection leaves as the records' marks when another tab comes up, what the chart
// marked comes back as selected rows, and the playback pane's picture is the focused row, shown.
TEST(ListView, SelectionTravelsAsRecordMarksBetweenTheCameraTabs) {
    ListViewWindow window;
    for (int i = 0; i < 60; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "us_26-12-15_09-%02d-00.jpg", i);
        window.AddEmptyFile(name);
    }
    window.Open();
    const std::vector<CImageEntry*> rows = window.View().GetRows();
    ASSERT_EQ(rows.size(), 60u);
    CTabStripWnd& tabs = *window.Frame().GetTabStrip();
    window.SelectRows({1, 3});

    // The camera window's own activation passes the same view on both sides.
    window.View().OnActivateView(false, &window.View(), &window.View());
    EXPECT_TRUE(MarkedRows(rows).empty());

    window.Command(ID_CHANGE_VIEW);
    ASSERT_EQ(tabs.GetActiveTab(), 1);
    EXPECT_EQ(MarkedRows(rows), (std::vector<long>{1, 3}));

    // In the chart the user marks other pictures and views one far down the list, which lets
    // go of the pane's latest-picture latch.
    rows[1]->m_selected = false;
    rows[4]->m_selected = true;
    window.Frame().GetPlaybackPane()->SetButtonState(0);
    window.Camera().NotifyViews(nullptr, HINT_SELECTIMAGE, rows[55]);
    window.Command(ID_CHANGE_VIEW);
    ASSERT_EQ(tabs.GetActiveTab(), 2);
    EXPECT_EQ(MarkedRows(rows), (std::vector<long>{3, 4}));

    window.Command(ID_CHANGE_VIEW);
    ASSERT_EQ(tabs.GetActiveTab(), 0);
    EXPECT_EQ(window.SelectedRows(), (std::vector<long>{3, 4}));
    EXPECT_TRUE(MarkedRows(rows).empty());
    EXPECT_EQ(window.List().GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 55);
    window.Pump(300);
    const long top = window.List().GetTopItem();
    EXPECT_LE(top, 55);
    EXPECT_GT(top + window.List().GetCountPerPage(), 55);
    // Selecting the rows again does not take the pane off its picture.
    EXPECT_EQ(window.Frame().GetPlaybackPane()->GetCurrentRecord(), rows[55]);
    EXPECT_EQ(CMainFrame::Get()->GetStatusBar()->GetStatusText(0).utf8_string(),
              "2 of 60 selected");

    // Nor does a new picture, after which the list selects its rows anew.
    ASSERT_TRUE(window.AddRecord("us_26-12-15_10-00-00.jpg"));
    EXPECT_EQ(window.SelectedRows(), (std::vector<long>{3, 4}));
    EXPECT_EQ(window.Frame().GetPlaybackPane()->GetCurrentRecord(), rows[55]);
}

// A fake xdg-open first on PATH logs each call's arguments, one line each.
class FakeOpener {
public:
    FakeOpener() : m_previous(std::getenv("PATH") ? std::getenv("PATH") : "") {
        const auto script = m_dir / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '"
                              << (m_dir / "log").string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", (m_dir.Path().string() + ":" + m_previous).c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", m_previous.c_str(), 1); }
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        std::istringstream in(qm::test::ReadFile(m_dir / "log"));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    qm::test::TempDir m_dir;
    std::string m_previous;
};

TEST(ListView, TenOpenAtOnceElevenAskFirstAndEachPathIsOneArgument) {
    ListViewWindow window;
    for (int i = 0; i < 11; ++i) {
        window.AddEmptyFile("us_26-12-15_09-00-" + std::string(i < 10 ? "0" : "") +
                            std::to_string(i) + ".jpg");
    }
    window.Open();
    FakeOpener opener;
    window.SelectRows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    window.Command(ID_FILE_OPEN_SELECTED);
    EXPECT_TRUE(window.m_messages.empty());
    ASSERT_TRUE(window.PumpUntil([&] { return opener.Calls().size() == 10; }));
    const auto calls = opener.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "1|" + (window.Images() / "us_26-12-15_09-00-00.jpg").string()),
              calls.end());

    window.SelectRows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    window.Command(ID_FILE_OPEN_SELECTED);
    ASSERT_EQ(window.m_messages.size(), 1u);
    EXPECT_EQ(window.m_messages[0], "Do you realy want to open 11 images?");
    window.Pump(300);
    EXPECT_EQ(opener.Calls().size(), 10u);
}

TEST(ListView, CopiedFilesReachAnotherProgramAsExactPaths) {
    ListViewWindow window;
    window.AddEmptyFile("ts_26-12-15_09-00-00.jpg");
    window.AddEmptyFile("ts_26-12-15_09-00-01.jpg");
    window.Open();
    window.SelectRows({0, 1});
    window.Command(ID_EDIT_COPY);
    // The folder's blanks and its non-ASCII letter arrive encoded.
    const std::string base =
        "file://" + window.Images().parent_path().string() + "/Bil%20der%20%C3%A4/";
    for (const auto& [target, expected] :
         {std::pair{"text/uri-list",
                    base + "ts_26-12-15_09-00-00.jpg\r\n" + base + "ts_26-12-15_09-00-01.jpg\r\n"},
          std::pair{"x-special/gnome-copied-files", "copy\n" + base + "ts_26-12-15_09-00-00.jpg\n" +
                                                        base + "ts_26-12-15_09-00-01.jpg"}}) {
        auto reading = std::async(std::launch::async, [target = std::string(target)] {
            return qm::RunChildProcess({"xclip", "-selection", "clipboard", "-t", target, "-o"}, "",
                                       std::chrono::seconds(10));
        });
        while (reading.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            window.Pump(10);
        }
        const auto result = reading.get();
        EXPECT_TRUE(result.ExitedWith(0)) << result.errors;
        EXPECT_EQ(result.output, expected);
    }
}

} // namespace
