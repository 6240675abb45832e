/*
 * Runs the worker that writes a list of pictures into an AVI, and the free functions for its frame
 * rate and status texts. Each job test creates pictures with ImageMagick's convert and fills a
 * CCreateAviJob with the paths, a CAviWriter and a window handle. It then calls
 * CreateAviThreadProc directly on the test thread and afterwards runs the dispatch queue, so the
 * UM_CREATEAVISTATUS messages the worker posted reach StatusRecorder. The written file is then
 * checked with ffprobe-based helpers for its size, rate, frame count and decode errors.
 */
#include "imaging/avi_writer.h"
#include "imaging/image.h"
#include "platform/child_process.h"
#include "platform/dispatch.h"
#include "platform/dispatch_queue.h"
#include "platform/window_messages.h"
#include "shell/create_avi_job.h"
#include "support/avi_probe.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// What the dialog would hear from the worker.
class StatusRecorder : public qm::MessageTarget {
public:
    // Keeps only the latest status. The tests read wParam as the picture index and lParam as the
    // status code, for example (4, kAviFinished) after four pictures.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == UM_CREATEAVISTATUS) {
            last = {static_cast<int>(wParam), static_cast<int>(lParam)};
        }
        return 0;
    }
    // (-1, -1) means no status has been delivered yet.
    std::pair<int, int> last{-1, -1};
};

class CreateAviJob : public ::testing::Test {
protected:
    // A solid-colour picture by ImageMagick, size "WxH".
    std::string Picture(const std::string& name, const std::string& size,
                        const std::string& colour) {
        const std::string path = (m_dir / name).string();
        // The path is returned even if convert failed; the expectation then reports convert's
        // error output.
        const auto result = qm::RunChildProcess({"convert", "-size", size, "xc:" + colour, path},
                                                "", std::chrono::seconds(20));
        EXPECT_TRUE(result.ExitedWith(0)) << result.errors;
        return path;
    }
    // Runs the job into an AVI and returns what ffprobe says of it.
    qm::test::ProbeResult Run(std::vector<std::string> paths, int width, int height,
                              UINT rate = 5) {
        {
            // The writer lives only in this block, so it is destroyed before the queue runs and
            // before ffprobe reads the file. The job's raw pointer to it must not be used after
            // the block ends.
            CAviWriter writer(m_avi, nullptr, rate, width, height);
            EXPECT_TRUE(writer.IsOK());
            m_job.m_imagePaths = std::move(paths);
            m_job.m_writer = &writer;
            m_job.m_dialog = m_handle.Get();
            // The worker runs synchronously here. The statuses it posts wait in m_queue until
            // RunPending.
            m_result = CreateAviThreadProc(m_job);
        }
        // Until this call m_status.last still holds (-1, -1).
        m_queue.RunPending();
        return qm::test::ProbeAvi(m_avi);
    }

    qm::test::TempDir m_dir;
    std::string m_avi = (m_dir / "out.avi").string();
    qm::DispatchQueue m_queue;
    StatusRecorder m_status;
    // Members initialise in declaration order, so m_status (and m_dir, which m_avi uses) already
    // exist when this handle is built from them.
    qm::WindowHandle m_handle{m_status};
    CCreateAviJob m_job;
    // Starts at a value no test expects, so a Run that never stores the worker's result cannot
    // pass.
    DWORD m_result = 99;
};

TEST(CreateAviRate, OnePictureForEachCheckPeriodWithTheMonitoringFloor) {
    // Pairs of check period and expected frames per second: 1000/period, capped at 100 and never
    // below 1. So 40 gives 25, 500 gives 2, 1500 gives 1, and 5 (which would be 200), 0 and
    // negative periods all give 100.
    const std::pair<int, int> cases[] = {{0, 100}, {-20, 100}, {5, 100}, {40, 25},
                                         {500, 2}, {1000, 1},  {1500, 1}};
    for (const auto& [timer, rate] : cases) {
        EXPECT_EQ(CreateAviFrameRate(timer), rate) << timer;
    }
}

TEST(CreateAviRate, StatusTextsNameThePictureInLowerCase) {
    // The index passed in is zero-based and the text is one-based: index 2 of 10 reads "Image 3 of
    // 10". The refused-frame text carries no number.
    EXPECT_EQ(CreateAviStatusText(kAviWriting, 2, 10), "Image 3 of 10");
    EXPECT_EQ(CreateAviStatusText(kAviCannotRead, 2, 10), "Error: Could not read image 3 of 10");
    EXPECT_EQ(CreateAviStatusText(kAviSizeChanged, 0, 1),
              "Error: Format has changed on image 1 of 1");
    EXPECT_EQ(CreateAviStatusText(kAviFrameRefused, 4, 10), "Error: Format not accepted");
}

TEST_F(CreateAviJob, EveryPictureBecomesOneFrameAtTheRate) {
    std::vector<std::string> paths;
    for (const char* colour : {"red", "lime", "blue", "white"}) {
        paths.push_back(Picture(std::string(colour) + ".jpg", "64x48", colour));
    }
    const auto probe = Run(paths, 64, 48, 2);
    EXPECT_EQ(m_result, 0u);
    EXPECT_EQ(m_job.m_exitCode.load(), 0);
    // After four pictures the final status carries 4, the count of pictures written, with
    // kAviFinished.
    EXPECT_EQ(m_status.last, std::make_pair(4, static_cast<int>(kAviFinished)));
    EXPECT_EQ(probe.at("streams.stream.0.width"), "64");
    EXPECT_EQ(probe.at("streams.stream.0.height"), "48");
    // A rate of 2 is reported by ffprobe as "2/1".
    EXPECT_EQ(probe.at("streams.stream.0.r_frame_rate"), "2/1");
    EXPECT_EQ(qm::test::PacketTimes(probe, 0).size(), 4u);
    EXPECT_EQ(qm::test::DecodeErrors(m_avi), "");
    // The first frame is the red picture (B,G,R).
    const auto first = qm::test::DecodeFirstFrameBgr(m_avi);
    ASSERT_GE(first.size(), 3u);
    // The bytes are in B,G,R order, so a red picture has its high value last.
    EXPECT_LT(first[0], 30);
    EXPECT_LT(first[1], 30);
    EXPECT_GT(first[2], 220);
}

TEST_F(CreateAviJob, APictureOfAnotherSizeStopsTheRunAfterTheFramesBefore) {
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        // Only the third picture (index 2) is 32x32. The run writes the two frames before it,
        // reports index 2 with kAviSizeChanged and returns 1.
        paths.push_back(
            Picture("p" + std::to_string(i) + ".png", i == 2 ? "32x32" : "64x48", "gray"));
    }
    const auto probe = Run(paths, 64, 48);
    EXPECT_EQ(m_result, 1u);
    EXPECT_EQ(m_status.last, std::make_pair(2, static_cast<int>(kAviSizeChanged)));
    EXPECT_EQ(qm::test::PacketTimes(probe, 0).size(), 2u);
    EXPECT_EQ(qm::test::DecodeErrors(m_avi), "");
}

TEST_F(CreateAviJob, ADamagedPictureStopsTheRunWithItsNumber) {
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(Picture("p" + std::to_string(i) + ".jpg", "64x48", "navy"));
    }
    // Cutting the third JPEG to 40 bytes makes it unreadable, so the run stops there after two
    // frames.
    std::filesystem::resize_file(paths[2], 40);
    const auto probe = Run(paths, 64, 48);
    EXPECT_EQ(m_result, 1u);
    EXPECT_EQ(m_status.last, std::make_pair(2, static_cast<int>(kAviCannotRead)));
    EXPECT_EQ(qm::test::PacketTimes(probe, 0).size(), 2u);
}

// Retention may delete a chosen picture before the run reaches it, and a selection may
// hold recordings: neither can be a frame, so both are counted and passed over.
TEST_F(CreateAviJob, RecordingsAndVanishedPicturesAreLeftOutAndCounted) {
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(Picture("p" + std::to_string(i) + ".jpg", "64x48", "navy"));
    }
    // The copy holds a valid JPEG, so it is left out because of its ".AVI" name, in upper case,
    // and not because of its content.
    paths[0] = (m_dir / "rec.AVI").string();
    std::filesystem::copy_file(paths[1], paths[0]);
    // The deleted picture is skipped rather than treated as an error: the result stays 0, two
    // entries count as left out, and three frames remain.
    std::filesystem::remove(paths[3]);
    const auto probe = Run(paths, 64, 48);
    EXPECT_EQ(m_result, 0u);
    EXPECT_EQ(m_job.m_leftOut, 2);
    EXPECT_EQ(qm::test::PacketTimes(probe, 0).size(), 3u);
    EXPECT_EQ(qm::test::DecodeErrors(m_avi), "");
}

} // namespace
