#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/dispatch_queue.h"
#include "shell/gui/pane_float.h"
#include "shell/gui/picture_ctrl.h"
#include "shell/gui/playback_dlg.h"
#include "shell/gui/qm_list_view.h"
#include "support/camera_pages.h"
#include "support/gui_events.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <wx/listctrl.h>
#include <wx/statusbr.h>

namespace {

// Two cameras in one main window, "Yard" on the page in front and "Door" behind it, whose
// playback panes follow the newest picture. Each picture's width tells it apart: a saved file
// keeps its width through any format. The list views' workers are stopped, so the records stay
// as the test made them.
class PlaybackBehindPage : public testing::Test {
protected:
    void SetUp() override {
        m_pages.emplace();
        m_main = m_pages->Main();
        m_main->SetSize(40, 40, 900, 700);
        m_main->Show();
        m_door = OpenCamera("Door");
        m_yard = OpenCamera("Yard");
        ASSERT_TRUE(m_door && m_yard);
        // The main window's focus, once it comes, goes back to the page it was last in.
        m_yard->Activate();
        ASSERT_TRUE(qm::test::RunEventsUntil(
            [&] {
                return m_main->IsActive() && m_main->GetActiveChild() == m_yard &&
                       IsLaidOut(*m_yard) && IsLaidOut(*m_door);
            },
            std::chrono::seconds(20), qm::test::IdleHandlers::Run));
    }
    void TearDown() override { m_pages.reset(); }

    CChildFrame* OpenCamera(const std::string& name) {
        CQuillmereView* view = m_pages->Open(name, m_pages->Dir() / name);
        if (!view) {
            return nullptr;
        }
        view->GetChildFrame()->GetListView()->ControlWorkerThread(CQMListView::kStopWorker);
        return view->GetChildFrame();
    }
    static CQuillmereDoc& CameraOf(CChildFrame& child) {
        return static_cast<CQuillmereDocument*>(child.GetDocument())->GetCamera();
    }
    static bool IsLaidOut(CChildFrame& child) {
        return child.GetPlaybackPane()->GetPictureCtrl()->GetClientSize().x > 0;
    }
    // A new picture in memory, announced as the capture window's new records are.
    static CImageEntry* AddPicture(CChildFrame& child, int width) {
        CQuillmereDoc& camera = CameraOf(child);
        auto entry = std::make_unique<CImageEntry>();
        EXPECT_TRUE(entry->InitNew(&camera, nullptr, 1734141786 + width, EVT_TIMER, 0));
        auto picture = std::make_unique<CImage>();
        picture->Create(width, 30, 24, -1);
        entry->SetImage(std::move(picture));
        CImageEntry* added = entry.get();
        camera.AppendImage(std::move(entry));
        camera.NotifyViews(nullptr, HINT_IMAGEADDED, added);
        return added;
    }
    // 1 while the pane shows nothing.
    static int ShownWidth(CChildFrame& child) {
        return child.GetPlaybackPane()->GetPictureCtrl()->GetImageWidth();
    }
    // Runs the events until the picture of the camera was painted once more.
    bool PaintedAfter(CChildFrame& child, const std::function<void()>& step) {
        int paints = 0;
        CPictureCtrl* picture = child.GetPlaybackPane()->GetPictureCtrl();
        const auto count = [&paints](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        };
        picture->Bind(wxEVT_PAINT, count);
        step();
        const bool painted = qm::test::RunEventsUntil(
            [&] { return paints > 0; }, std::chrono::seconds(20), qm::test::IdleHandlers::Run);
        picture->Unbind(wxEVT_PAINT, count);
        return painted;
    }

    qm::DispatchQueue m_queue;
    std::optional<qm::test::CameraPages> m_pages;
    CMainFrame* m_main = nullptr;
    CChildFrame* m_door = nullptr;
    CChildFrame* m_yard = nullptr;
};

// The ways a pane behind comes into view: its camera's page brought to the front, or the pane
// detached into a window of its own.
enum class Way { BroughtToTheFront, Detached };

class PlaybackComingIntoView : public PlaybackBehindPage, public testing::WithParamInterface<Way> {
protected:
    void Show(CChildFrame& child) {
        if (GetParam() == Way::BroughtToTheFront) {
            child.Activate();
        } else {
            qm::gui::TogglePaneFloating(child.GetDockManager(), *child.GetPlaybackPane());
        }
    }
};

// The pane shows the newest picture it was told of as soon as it is seen, and the list behind
// has chosen that picture's row meanwhile, as it does in front.
TEST_P(PlaybackComingIntoView, NewPicturesWaitUntilThePaneIsSeenAndTheNewestThenShows) {
    AddPicture(*m_yard, 40);
    EXPECT_EQ(ShownWidth(*m_yard), 40) << "the pane in front shows a new picture at once";

    AddPicture(*m_door, 40);
    AddPicture(*m_door, 48);
    CImageEntry* newest = AddPicture(*m_door, 56);
    qm::test::RunEventRounds(5);
    EXPECT_EQ(ShownWidth(*m_door), 1) << "the pane behind loaded a picture no one saw";
    EXPECT_EQ(m_door->GetPlaybackPane()->GetCurrentRecord(), newest);
    wxListCtrl* rows = m_door->GetListView()->GetListCtrl();
    EXPECT_EQ(rows->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED),
              rows->GetItemCount() - 1);

    ASSERT_TRUE(PaintedAfter(*m_door, [&] { Show(*m_door); }));
    EXPECT_EQ(ShownWidth(*m_door), 56);

    AddPicture(*m_door, 64);
    EXPECT_EQ(ShownWidth(*m_door), 64) << "the pane in view shows a new picture at once";
}

INSTANTIATE_TEST_SUITE_P(Ways, PlaybackComingIntoView,
                         testing::Values(Way::BroughtToTheFront, Way::Detached),
                         [](const testing::TestParamInfo<Way>& info) {
                             return info.param == Way::BroughtToTheFront ? "BroughtToTheFront"
                                                                         : "Detached";
                         });

// The list deletes a record after it has told the views, whose pointers to it then dangle: the
// pane takes the row in its place and never reads the deleted one.
TEST_F(PlaybackBehindPage, ARememberedPictureThatIsDeletedGivesWayAndIsNotReadAfter) {
    CImageEntry* kept = AddPicture(*m_door, 40);
    CImageEntry* doomed = AddPicture(*m_door, 48);
    ASSERT_EQ(ShownWidth(*m_door), 1);
    CQuillmereDoc& camera = CameraOf(*m_door);
    const long index = static_cast<long>(camera.GetImages().size()) - 1;
    ASSERT_EQ(camera.GetImages()[index].get(), doomed);
    doomed->m_flags.store(IEF_DELETE);
    m_door->GetListView()->OnImageDone(reinterpret_cast<WPARAM>(doomed), index);
    ASSERT_EQ(camera.GetImages().size(), 1u);
    EXPECT_EQ(m_door->GetPlaybackPane()->GetCurrentRecord(), kept);

    ASSERT_TRUE(PaintedAfter(*m_door, [&] { m_door->Activate(); }));
    EXPECT_EQ(ShownWidth(*m_door), 40) << "the picture left in the deleted one's place";
}

// A new reading of the image folder frees every record before the views hear of it.
TEST_F(PlaybackBehindPage, ARememberedPictureOfAFolderReadAgainIsNotReadAfter) {
    AddPicture(*m_door, 40);
    AddPicture(*m_door, 48);
    CQuillmereDoc& camera = CameraOf(*m_door);
    camera.ScanImageFolder("", nullptr);
    EXPECT_EQ(m_door->GetPlaybackPane()->GetCurrentRecord(), nullptr);

    ASSERT_TRUE(PaintedAfter(*m_door, [&] { m_door->Activate(); }));
    EXPECT_EQ(ShownWidth(*m_door), 1);
    while (camera.OnIdle()) {
    }
    AddPicture(*m_door, 56);
    EXPECT_EQ(ShownWidth(*m_door), 56);
}

// The pane's stop hands the keyboard to its camera's list only where that camera's page is the
// one in front: the user who watches another camera stays with it, and his keys do not go to a
// list he cannot see, whether the stop is pressed or a show behind ends by itself.
TEST_F(PlaybackBehindPage, AStopBehindLeavesThePageInFrontAndAStopInFrontFocusesTheList) {
    AddPicture(*m_door, 40);
    AddPicture(*m_door, 48);
    AddPicture(*m_yard, 40);
    const auto focus = [](wxWindow* window) {
        window->SetFocus();
        return qm::test::RunEventsUntil([&] { return wxWindow::FindFocus() == window; },
                                        std::chrono::seconds(20), qm::test::IdleHandlers::Run);
    };
    wxWindow* yardList = m_yard->GetListView()->GetListCtrl();
    const auto command = [](CChildFrame& child, UINT id) {
        wxCommandEvent event(wxEVT_MENU, static_cast<int>(id));
        child.GetPlaybackPane()->GetEventHandler()->ProcessEvent(event);
    };
    const struct {
        const char* way;
        UINT id;
    } stops[] = {{"the stop pressed", ID_PLAYBACK_STOP},
                 {"next after the last picture", ID_PLAYBACK_NEXT}};
    for (const auto& stop : stops) {
        ASSERT_TRUE(focus(yardList));
        command(*m_door, ID_PLAYBACK_LATEST);
        command(*m_door, stop.id);
        qm::test::RunEventRounds(10);
        EXPECT_EQ(m_main->GetActiveChild(), m_yard) << stop.way;
        EXPECT_TRUE(m_yard->IsShownOnScreen()) << stop.way;
        EXPECT_FALSE(m_door->IsShownOnScreen()) << stop.way;
        EXPECT_EQ(wxWindow::FindFocus(), yardList) << stop.way;
    }

    ASSERT_TRUE(focus(m_yard->GetPlaybackPane()->GetPictureCtrl()));
    command(*m_yard, ID_PLAYBACK_STOP);
    EXPECT_TRUE(qm::test::RunEventsUntil([&] { return wxWindow::FindFocus() == yardList; },
                                         std::chrono::seconds(20), qm::test::IdleHandlers::Run));
    EXPECT_EQ(m_main->GetActiveChild(), m_yard);
}

// The status bar speaks of the camera in front: a camera behind that follows its newest
// pictures, or steps through them, leaves it alone.
TEST_F(PlaybackBehindPage, ACameraBehindLeavesTheStatusBarToTheCameraInFront) {
    const auto statusText = [&] { return m_main->GetStatusBar()->GetStatusText(0).utf8_string(); };
    m_main->SetStatusText("Yard's own text");
    AddPicture(*m_door, 40);
    AddPicture(*m_door, 48);
    wxCommandEvent first(wxEVT_MENU, static_cast<int>(ID_PLAYBACK_FIRST));
    m_door->GetPlaybackPane()->GetEventHandler()->ProcessEvent(first);
    EXPECT_EQ(statusText(), "Yard's own text");

    AddPicture(*m_yard, 40);
    EXPECT_EQ(statusText(), "Image 1 of 1");
}

} // namespace
