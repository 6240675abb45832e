/*
 * Checks that a builder on a worker thread can expand camera tags while the GUI thread keeps
 * changing that camera's title, width, page name and running state. The worker makes 200
 * expansions while the GUI thread's queue loop changes the settings on each turn, until the worker
 * ends. Each expansion asks the view for a count once.
 */
#include "netservices/html_page_builder.h"
#include "platform/dispatch_queue.h"
#include "platform/dispatch_wait.h"
#include "platform/window_messages.h"
#include "support/queue_events.h"
#include "support/test_camera.h"

#include <gtest/gtest.h>

namespace {

class ImageCountView : public qm::MessageTarget {
public:
    LRESULT OnMessage(UINT message, WPARAM, LPARAM) override {
        // Answers the running count, so the test can tell exactly how many times the count was
        // asked.
        return message == UM_GETIMAGECOUNT ? ++m_count : 0;
    }
    LRESULT m_count = 0;
    qm::WindowHandle m_handle{*this};
};

// A mail or upload thread expands texts while the GUI thread changes the camera's settings and
// answers the image count.
TEST(KeywordExpanderThreads, WorkerExpandsWhileTheGuiThreadChangesTheCamera) {
    qm::DispatchQueue queue;
    ImageCountView view;
    qm::test::TestCamera camera;
    camera.SetTitle("Door");
    camera.SetListView(view.m_handle.Get());

    constexpr int kRounds = 200;
    qm::WorkerThread worker;
    worker.Start([&] {
        CHtmlPageBuilder builder(&camera);
        for (int i = 0; i < kRounds; ++i) {
            std::string text =
                builder.ReplaceKeywords("&CameraName& &Width& &ProtocolName& &NbrOfImages&");
            EXPECT_FALSE(text.empty());
        }
    });

    // Between two answers the GUI thread changes the camera.
    int round = 0;
    EXPECT_TRUE(qm::test::RunQueueUntil(
        queue,
        [&] {
            // odd alternates between 0 and 1 on each turn, so all four settings switch together.
            const int odd = round++ % 2;
            camera.SetTitle(odd ? "Door" : "Garage");
            camera.Records().Edit([&](CCameraRecordSet& records) {
                records.m_captureSettings.m_width = 320 + odd;
                records.m_htmlSettings.m_pageName = odd ? "a.htm" : "b.htm";
            });
            camera.m_actionHandler.SetRunning(odd);
            return !worker.IsRunning();
        },
        std::chrono::seconds(60)));
    worker.Join();
    // 200 rounds with one &NbrOfImages& each must give exactly 200 asks.
    EXPECT_EQ(view.m_count, kRounds);
}

} // namespace
