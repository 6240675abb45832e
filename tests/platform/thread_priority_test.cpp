/*
 * Checks that setting Lowest on a worker thread raises that thread's nice value by 10 while the
 * calling thread's value stays unchanged.
 */
#include "platform/thread_priority.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(ThreadPriority, ALowerClassRaisesTheThreadsNiceValueOnly) {
    const int processNice = qm::GetCurrentThreadNice();
    int workerNice = 0;
    std::thread worker([&] {
        EXPECT_TRUE(qm::SetCurrentThreadPriority(qm::ThreadPriority::Lowest));
        workerNice = qm::GetCurrentThreadNice();
    });
    // Joining before the checks makes workerNice's write visible here.
    worker.join();
    EXPECT_EQ(workerNice, processNice + 10);
    EXPECT_EQ(qm::GetCurrentThreadNice(), processNice);
}

} // namespace
