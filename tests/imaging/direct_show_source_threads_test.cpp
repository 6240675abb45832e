#include "imaging/direct_show_source.h"
#include "imaging/image.h"
#include "imaging/image_source_client.h"
#include "imaging/tuner_channel_plan.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/dispatch_queue.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/tick_clock.h"

#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

using qm::test::SourceClient;

constexpr int kTuner = 0;
constexpr int kComposite = 1;
constexpr int kSVideo = 2;

// What one camera received: the stamps of its frames.
struct Received {
    std::vector<CTestPatternStamp> stamps;
};

// Cameras on the built-in test pattern, one device shared by all, frames drawn one at a time
// on the test's command and handed over as the event loop would.
class SharedDevice : public ::testing::Test {
protected:
    void SetUp() override {
        qm::SetTickSource([this] { return m_now.load(); });
        CTestPatternDevice::ResetSettings();
        CTestPatternDevice::UseSteppedClock(true);
        SetTunerChannelPlan("North America Broadcast");
    }
    void TearDown() override {
        m_source.reset();
        CTestPatternDevice::UseSteppedClock(false);
        qm::SetTickSource({});
    }

    SourceClient& AddCamera(int input, int channel, int settleMs = 0) {
        auto client = std::make_unique<SourceClient>(1000);
        CImageSourceSettings& settings = client->m_settings;
        settings.m_deviceName = "test pattern";
        settings.m_sourceType = 2;
        settings.m_width = 160;
        settings.m_height = 120;
        settings.m_setFrameRate = FALSE;
        settings.m_input = input;
        settings.m_channel = channel;
        settings.m_channelSettleTime = settleMs;
        SourceClient* camera = client.get();
        Received* received = &m_received[camera];
        camera->m_onNewFrame = [camera, received] {
            CTestPatternStamp stamp;
            if (camera->m_currentFrame &&
                ReadTestPatternStamp(*camera->m_currentFrame->GetDIB(),
                                     camera->m_currentFrame->GetBits(), stamp)) {
                received->stamps.push_back(stamp);
            }
        };
        if (!m_source) {
            m_source = std::make_unique<CDirectShowSource>(camera);
            EXPECT_TRUE(m_source->Open()) << m_source->GetErrorText();
        } else {
            m_source->AddClient(camera);
        }
        // Every camera hears of the device's frames through the first one, as windows do.
        for (auto& other : m_cameras) {
            other->m_onFileReady = nullptr;
        }
        m_cameras.push_back(std::move(client));
        for (auto& each : m_cameras) {
            each->m_onFileReady = [this] { m_source->OnFileReady(); };
        }
        return *camera;
    }

    // One frame of the device handed over; the cameras in waiting ask for one first.
    void Frame(const std::vector<SourceClient*>& waiting) {
        for (SourceClient* camera : waiting) {
            camera->m_waiting = TRUE;
        }
        CTestPatternDevice::StepClock();
        m_queue.RunPending();
    }

    std::vector<SourceClient*> All() {
        std::vector<SourceClient*> all;
        for (auto& camera : m_cameras) {
            all.push_back(camera.get());
        }
        return all;
    }

    qm::DispatchQueue m_queue;
    std::atomic<std::uint64_t> m_now{1000000};
    std::vector<std::unique_ptr<SourceClient>> m_cameras;
    std::map<const SourceClient*, Received> m_received;
    std::unique_ptr<CDirectShowSource> m_source;
};

int ChannelOf(const CTestPatternStamp& stamp) {
    int channel = -1;
    FrequencyToChannel(GetTunerChannelPlan(), stamp.frequency, false, channel);
    return channel;
}

TEST_F(SharedDevice, ACameraWantingAnyInputTakesEveryFrameAndTheDeviceIsNeverSwitched) {
    SourceClient& camera = AddCamera(-1, -1);
    EXPECT_EQ(camera.m_settings.m_input, kComposite); // the first composite route
    for (int i = 0; i < 5; ++i) {
        Frame({&camera});
    }
    const auto& stamps = m_received[&camera].stamps;
    ASSERT_EQ(stamps.size(), 5u);
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        EXPECT_EQ(stamps[i].counter, stamps[i - 1].counter + 1);
        EXPECT_EQ(stamps[i].input, kComposite);
    }
    EXPECT_EQ(camera.m_settings.m_width, 160);
    EXPECT_EQ(camera.m_settings.m_depth, 24);
}

// Two cameras on composite and two on S-Video, in alternating order: every camera is served,
// each only with frames of its own input.
TEST_F(SharedDevice, CamerasOfTwoInputsTakeTurnsAndNoneStarves) {
    SourceClient& d = AddCamera(kSVideo, -1);
    SourceClient& c = AddCamera(kComposite, -1);
    SourceClient& b = AddCamera(kSVideo, -1);
    SourceClient& a = AddCamera(kComposite, -1);
    for (int i = 0; i < 40; ++i) {
        std::vector<SourceClient*> waiting;
        for (SourceClient* camera : All()) {
            if (!camera->m_waiting) {
                waiting.push_back(camera);
            }
        }
        Frame(waiting);
    }
    for (const SourceClient* camera : {&a, &b, &c, &d}) {
        const auto& stamps = m_received[camera].stamps;
        EXPECT_GE(stamps.size(), 15u) << "input " << camera->m_settings.m_input;
        for (const CTestPatternStamp& stamp : stamps) {
            EXPECT_EQ(stamp.input, camera->m_settings.m_input);
        }
    }
}

TEST_F(SharedDevice, TunerCamerasGetTheirOwnChannelsAfterTheSettlingTime) {
    SourceClient& b = AddCamera(kTuner, 9, 200);
    SourceClient& a = AddCamera(kTuner, 5, 200);
    // The device opened for a, the first client, so it is on channel 5.
    Frame({&a, &b});
    ASSERT_EQ(m_received[&a].stamps.size(), 1u);
    EXPECT_EQ(ChannelOf(m_received[&a].stamps[0]), 5);
    EXPECT_TRUE(b.m_waiting);
    // Switched to 9 for b: frames of the settling time are ignored.
    Frame({});
    Frame({});
    EXPECT_TRUE(m_received[&b].stamps.empty());
    m_now += 200;
    Frame({&a});
    ASSERT_EQ(m_received[&b].stamps.size(), 1u);
    EXPECT_EQ(ChannelOf(m_received[&b].stamps[0]), 9);
    EXPECT_EQ(m_received[&a].stamps.size(), 1u);
    // And back to 5 for a, which waits again.
    m_now += 200;
    Frame({});
    Frame({});
    ASSERT_EQ(m_received[&a].stamps.size(), 2u);
    EXPECT_EQ(ChannelOf(m_received[&a].stamps[1]), 5);
}

TEST_F(SharedDevice, WithNoMatchingCameraNothingIsHandedOutAndTheFirstWaitingGetsTheDevice) {
    SourceClient& other = AddCamera(kSVideo, -1);
    SourceClient& first = AddCamera(kComposite, -1);
    first.m_running = FALSE;
    Frame({});
    Frame({&other});
    EXPECT_TRUE(m_received[&other].stamps.empty());
    Frame({});
    ASSERT_EQ(m_received[&other].stamps.size(), 1u);
    EXPECT_EQ(m_received[&other].stamps[0].input, kSVideo);
    EXPECT_TRUE(m_received[&first].stamps.empty()); // it never asked
}

TEST_F(SharedDevice, ARefusedInputIsReportedAndDoesNotHoldUpTheOthers) {
    SourceClient& good = AddCamera(kComposite, -1);
    SourceClient& refused = AddCamera(kSVideo, -1);
    refused.m_settings.m_input = 7; // no such input
    // The first frame finds the device on S-Video and tries input 7 in vain; the second
    // switches to composite for the good camera.
    Frame({&good, &refused});
    Frame({&good, &refused});
    const std::size_t before = m_received[&good].stamps.size();
    for (int i = 0; i < 6; ++i) {
        Frame({&good, &refused});
    }
    EXPECT_EQ(m_received[&good].stamps.size(), before + 6);
    EXPECT_TRUE(m_received[&refused].stamps.empty());
    // Reported to the refused camera alone.
    EXPECT_EQ(m_source->GetClientErrorText(refused), "The device refused input 7.");
    EXPECT_EQ(m_source->GetClientErrorText(good), "");
    // A new wish is tried again.
    refused.m_settings.m_input = kSVideo;
    Frame({&good});
    Frame({});
    EXPECT_EQ(m_received[&refused].stamps.size(), 1u);
}

TEST_F(SharedDevice, ALeavingCameraOrAClosedSourceLeavesNoFrameToHandOut) {
    SourceClient& staying = AddCamera(kComposite, -1);
    SourceClient& leaving = AddCamera(kComposite, -1);
    staying.m_waiting = TRUE;
    CTestPatternDevice::StepClock(); // pending, not yet handed out
    m_source->RemoveClient(&leaving);
    m_queue.RunPending();
    EXPECT_TRUE(m_received[&staying].stamps.empty());

    CTestPatternDevice::StepClock();
    m_source->Close();
    m_queue.RunPending();
    EXPECT_TRUE(m_received[&staying].stamps.empty());
}

TEST_F(SharedDevice, ASecondSourceFindsTheDeviceBusyAndJoinsTheFirst) {
    SourceClient& first = AddCamera(kComposite, -1);
    SourceClient second;
    second.m_settings = first.m_settings;
    second.m_settings.m_input = kSVideo;
    CDirectShowSource own(&second);
    EXPECT_FALSE(own.Open());
    EXPECT_EQ(own.GetErrorText(), "Could not connect capture pin #0 to grabber.\r\nIs the capture "
                                  "device being used by another application?");
    m_source->AddClient(&second);
    second.m_onFileReady = [this] { m_source->OnFileReady(); };
    for (int i = 0; i < 6; ++i) {
        Frame({&first, &second});
    }
    EXPECT_FALSE(m_received[&first].stamps.empty());
    EXPECT_EQ(second.m_settings.m_input, kSVideo);
    m_source->RemoveClient(&second);
}

} // namespace
