/*
 * Runs the image worker and the mail thread while this thread keeps adding pictures and queuing
 * them for mail. It then expects every picture's flags to end at 0 and at least one mail to have
 * been sent. A counting mail transport is installed for the whole run. It is removed only after
 * the camera's scope has closed, by which time the worker has been joined.
 */
#include "image_worker_view.h"
#include "platform/tick_clock.h"

#include <gtest/gtest.h>
#include <mutex>

namespace {

// The GUI thread adds pictures and queues them for mail while the worker completes them and
// the mail thread sends them: every flag change and the mail queue are shared.
TEST(ImageWorkerThreads, PicturesAddedWhileTheWorkerAndTheMailThreadRun) {
    std::mutex mutex;
    int mails = 0;
    CActionTransports transports;
    transports.sendMapi = [&](const CAlarmMail&) -> UINT {
        // The mail thread calls this transport, so the count is taken under the lock. The check at
        // the end reads the count only after JoinMailThread.
        std::lock_guard lock(mutex);
        ++mails;
        return 0;
    };
    InstallActionTransports(transports);
    {
        qm::test::WorkerCamera camera;
        camera.Doc().Records().Edit([&](CCameraRecordSet& records) {
            CEventSettings& events = records.m_eventSettings;
            events.m_freeSpaceMinimum = 0;
            events.m_limitTimerPictures = FALSE;
            events.m_sendMail = TRUE;
            events.m_mailRateLimitOn = FALSE;
            events.m_picturesPerMail = 2;
            events.m_mailRecipients = {"guard@example.com"};
        });
        camera.StartWorker();

        std::vector<CImageEntry*> added;
        for (int i = 0; i < 12; ++i) {
            auto entry = camera.NewPicture(EVT_MOTION, qm::CurrentTime() - 100 + i, 16, 16);
            CImageEntry* record = camera.Add(std::move(entry), IEF_SAVEPENDING);
            camera.Doc().m_actionHandler.QueueForMail(record);
            added.push_back(record);
            // Runs what the worker has queued for this thread after each add, so the worker is
            // answered while pictures are still arriving.
            camera.m_queue.RunPending();
        }
        // Waits until no picture still has IEF_SAVEPENDING. RunUntil gives up after 60 seconds and
        // returns false.
        ASSERT_TRUE(camera.RunUntil([&] {
            for (const CImageEntry* record : added) {
                if (record->m_flags.load() & IEF_SAVEPENDING) {
                    return false;
                }
            }
            return true;
        }));
        camera.StopWorker();
        camera.Doc().m_actionHandler.JoinMailThread();
        for (const CImageEntry* record : added) {
            // With the worker stopped and the mail thread joined, a flag value of 0 means nothing
            // is left for either thread.
            EXPECT_EQ(record->m_flags.load(), 0);
        }
    }
    EXPECT_GT(mails, 0);
    // The transport's lambda captures this test's locals by reference, so it must not stay
    // installed after they are gone.
    InstallActionTransports({});
}

} // namespace
