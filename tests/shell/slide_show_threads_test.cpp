/*
 * Runs CSlideShow's worker thread against a fake pane whose OnMessage plays the pane's part. On
 * WM_COMMAND it steps through a numbered list of pictures and latches or unlatches the show's
 * buttons. Commands reach the pane through a DispatchQueue that the test thread drains, so each
 * test decides when a command runs. That lets them check the order of shown pictures, stopping,
 * closing while a send is pending, and waiting on a playing clip. Two last tests check the
 * view-rate clamp and the latch bookkeeping with no pane.
 */
#include "platform/dispatch.h"
#include "platform/dispatch_queue.h"
#include "platform/window_messages.h"
#include "shell/slide_show.h"
#include "support/queue_events.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The pane as the show sees it: a list of pictures stepped by its commands, on the GUI thread
// (the test's thread, which runs the queue).
class FakePane : public qm::MessageTarget {
public:
    FakePane(int pictures, int current) : m_pictures(pictures), m_current(current) {}

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
        if (message != WM_COMMAND) {
            return 0;
        }
        // Every command is recorded before it is handled, so tests can check exactly which
        // commands the show sent.
        m_commands.push_back(static_cast<UINT>(wParam));
        switch (wParam) {
        case ID_PLAYBACK_NEXT:
            // Next at the last picture steps nothing, unlatches every button and returns 0.
            if (m_current + 1 >= m_pictures) {
                show->Latch(0);
                return 0;
            }
            m_shown.push_back(++m_current);
            // A step while Play is not latched still shows the picture but clears the latch.
            if (!show->IsLatched(ID_PLAYBACK_PLAY)) {
                show->Latch(0);
            }
            return 1;
        // First goes back to picture 0, records it as shown and latches First.
        case ID_PLAYBACK_FIRST:
            m_current = 0;
            m_shown.push_back(0);
            show->Latch(ID_PLAYBACK_FIRST);
            return 1;
        // Play latches itself and starts the show, returning 0.
        case ID_PLAYBACK_PLAY:
            show->Latch(ID_PLAYBACK_PLAY);
            show->Start();
            return 0;
        default:
            return 0;
        }
    }

    // The handle through which the show's commands reach OnMessage.
    qm::WindowHandle handle{*this};
    // Each test creates it after the pane, since the constructor takes the pane's handle.
    std::unique_ptr<CSlideShow> show;
    int m_pictures;
    int m_current;
    std::vector<int> m_shown;
    std::vector<UINT> m_commands;
};

class SlideShow : public testing::Test {
protected:
    // Drains the queue until the show's thread reports it has stopped, then runs whatever is still
    // pending so its effects are in place for the checks.
    void RunUntilEnded(CSlideShow& show) {
        EXPECT_TRUE(qm::test::RunQueueUntil(
            m_queue, [&] { return !show.IsRunning(); }, 20s));
        m_queue.RunPending();
    }

    qm::DispatchQueue m_queue;
};

TEST_F(SlideShow, PlayOnTheLastPictureStartsOverAndStopsAtTheLast) {
    FakePane pane(4, 3);
    pane.show = std::make_unique<CSlideShow>(pane.handle.Get(), nullptr);
    // A rate of 0 leaves no pause between pictures.
    pane.show->SetViewRate(0);
    pane.show->Latch(ID_PLAYBACK_PLAY);
    ASSERT_TRUE(pane.show->Start());
    RunUntilEnded(*pane.show);
    // Starting on the last of four pictures, the show goes back to 0 with First, steps through 1
    // to 3 with Next, and ends when Next at 3 is refused.
    EXPECT_EQ(pane.m_shown, (std::vector<int>{0, 1, 2, 3}));
    // Once the show has ended, no button is latched.
    EXPECT_EQ(pane.show->GetLatched(), 0u);
}

TEST_F(SlideShow, PlayInTheMiddleStepsToTheLastWithoutStartingOver) {
    FakePane pane(5, 2);
    pane.show = std::make_unique<CSlideShow>(pane.handle.Get(), nullptr);
    pane.show->SetViewRate(0);
    pane.show->Latch(ID_PLAYBACK_PLAY);
    ASSERT_TRUE(pane.show->Start());
    RunUntilEnded(*pane.show);
    // From picture 2 of 5, only 3 and 4 are shown; no First is sent.
    EXPECT_EQ(pane.m_shown, (std::vector<int>{3, 4}));
}

// A Stop during the first picture's time ends the show; it does not start it over.
TEST_F(SlideShow, StopDuringTheFirstIntervalEndsTheShow) {
    FakePane pane(10, 0);
    pane.show = std::make_unique<CSlideShow>(pane.handle.Get(), nullptr);
    pane.show->SetViewRate(300);
    pane.show->Latch(ID_PLAYBACK_PLAY);
    ASSERT_TRUE(pane.show->Start());
    ASSERT_TRUE(m_queue.RunNext(60s)); // the first Next
    // Unlatching Play while the show waits out its 300 rate ends it before a second Next is sent.
    pane.show->Latch(0);
    RunUntilEnded(*pane.show);
    EXPECT_EQ(pane.m_shown, (std::vector<int>{1}));
    EXPECT_EQ(pane.m_commands, (std::vector<UINT>{ID_PLAYBACK_NEXT}));
}

// The pane closes while the thread waits in a send: closing answers it and joins.
TEST_F(SlideShow, ClosingDuringPlayDoesNotDeadlock) {
    FakePane pane(1000, 0);
    pane.show = std::make_unique<CSlideShow>(pane.handle.Get(), nullptr);
    pane.show->SetViewRate(0);
    pane.show->Latch(ID_PLAYBACK_PLAY);
    ASSERT_TRUE(pane.show->Start());
    // Five commands are handled, then the queue is left unrun while the thread waits to send the
    // next.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(m_queue.RunNext(60s));
    }
    pane.show->Close();
    EXPECT_FALSE(pane.show->IsRunning());
    // A closed show cannot be started again.
    EXPECT_FALSE(pane.show->Start());
    // The show stopped well before the last of its 1000 pictures.
    EXPECT_LT(pane.m_current, 999);
}

// A recording in the show plays out before the next picture.
TEST_F(SlideShow, ARecordingPlaysOutBeforeTheNextPicture) {
    FakePane pane(3, 0);
    std::atomic<int> clipChecks{0};
    std::atomic<bool> clipPlaying{true};
    // The clip callback reports playing on its first two calls and stopped from the third on.
    pane.show = std::make_unique<CSlideShow>(pane.handle.Get(), [&] {
        if (++clipChecks >= 3) {
            clipPlaying = false;
        }
        return clipPlaying.load();
    });
    pane.show->SetViewRate(0);
    pane.show->Latch(ID_PLAYBACK_PLAY);
    ASSERT_TRUE(pane.show->Start());
    ASSERT_TRUE(m_queue.RunNext(60s));
    EXPECT_EQ(pane.m_shown, (std::vector<int>{1}));
    // The second Next waits until the clip has ended.
    EXPECT_FALSE(m_queue.RunNext(150ms));
    RunUntilEnded(*pane.show);
    EXPECT_GE(clipChecks.load(), 3);
    EXPECT_EQ(pane.m_shown, (std::vector<int>{1, 2}));
}

TEST(SlideShowRate, RateOutsideTheSliderIsClamped) {
    CSlideShow show(nullptr, nullptr);
    // A new show starts with a rate of 200.
    EXPECT_EQ(show.GetViewRate(), 200);
    for (const auto& [given, kept] :
         {std::pair{-5L, 0}, {0L, 0}, {750L, 750}, {2000L, 2000}, {4000000000L, 2000}}) {
        show.SetViewRate(given);
        EXPECT_EQ(show.GetViewRate(), kept) << given;
    }
}

TEST(SlideShowLatch, AtMostOneButtonIsLatchedAndChangesAreReported) {
    CSlideShow show(nullptr, nullptr);
    std::vector<UINT> changed;
    // Latching Latest reports Latest. Latching Play then reports Latest, which it releases, and
    // then Play itself, so the callback hears each button whose state changes.
    show.Latch(ID_PLAYBACK_LATEST, [&](UINT id) { changed.push_back(id); });
    show.Latch(ID_PLAYBACK_PLAY, [&](UINT id) { changed.push_back(id); });
    EXPECT_EQ(show.GetLatched(), ID_PLAYBACK_PLAY);
    EXPECT_EQ(changed,
              (std::vector<UINT>{ID_PLAYBACK_LATEST, ID_PLAYBACK_LATEST, ID_PLAYBACK_PLAY}));
    show.Latch(0);
    EXPECT_EQ(show.GetLatched(), 0u);
}

} // namespace
