#include "engine/camera_records.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The GUI thread changes the image folder and the page name together while workers read them as
// the upload does: every read sees both from the same change, whichever way it reads.
TEST(CameraRecordsThreads, ReadersSeeEachEditWhole) {
    CCameraRecords records;
    std::atomic<bool> editing{true};
    auto matches = [](const CCameraRecordSet& set) {
        return set.m_captureSettings.m_imageDir + "page.htm" == set.m_htmlSettings.m_pageName;
    };
    // The records start as one change left them, so that a read before the first edit is whole.
    records.Edit([](CCameraRecordSet& set) {
        set.m_captureSettings.m_imageDir = "/srv/cameras/";
        set.m_htmlSettings.m_pageName = "/srv/cameras/page.htm";
    });
    std::vector<std::thread> readers;
    std::vector<int> mismatches(3, 0);
    readers.emplace_back([&] {
        while (editing.load()) {
            mismatches[0] += matches(records.Copy()) ? 0 : 1;
        }
    });
    readers.emplace_back([&] {
        while (editing.load()) {
            mismatches[1] += records.Read(matches) ? 0 : 1;
        }
    });
    readers.emplace_back([&] {
        while (editing.load()) {
            const CCaptureSettings capture = records.Capture();
            mismatches[2] += capture.m_imageDir.empty() || capture.m_imageDir.back() == '/' ? 0 : 1;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // Long enough that a torn copy could not pass for a whole one.
        const std::string folder = "/srv/cameras/" + std::string(40, 'a' + i % 26) + "/";
        records.Edit([&](CCameraRecordSet& set) {
            set.m_captureSettings.m_imageDir = folder;
            set.m_htmlSettings.m_pageName = folder + "page.htm";
        });
    }
    editing.store(false);
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(3, 0));
}

// The module window's Cancel: Restore brings back what Backup saw, while workers keep reading.
TEST(CameraRecordsThreads, RestoreWhileWorkersReadGivesBackTheBackup) {
    CCameraRecords records;
    records.Edit([](CCameraRecordSet& set) { set.m_eventSettings.m_titleText = "before"; });
    records.Backup();
    std::atomic<bool> running{true};
    std::thread reader([&] {
        while (running.load()) {
            const std::string title = records.Events().m_titleText;
            ASSERT_TRUE(title == "before" || title.starts_with("typed ")) << title;
        }
    });
    for (int i = 0; i < 500; ++i) {
        records.Edit([&](CCameraRecordSet& set) {
            set.m_eventSettings.m_titleText = "typed " + std::to_string(i);
        });
    }
    records.Restore();
    running.store(false);
    reader.join();
    EXPECT_EQ(records.Events().m_titleText, "before");
    EXPECT_EQ(records.EventBackup().m_titleText, "before");
}

} // namespace
