#include "engine/kestra_library.h"
#include "platform/string_table.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>

namespace {

constexpr char kTestDevice[] = "kestratest";
constexpr char kTestFormat[] = "8000 Hz, 16 Bit, Mono";

struct ComboBox {
    KestraComboBox Handle() {
        return {this, [](void* self) { static_cast<ComboBox*>(self)->items.clear(); },
                [](void* self, const char* text) {
                    auto& items = static_cast<ComboBox*>(self)->items;
                    items.emplace_back(text);
                    return static_cast<int>(items.size()) - 1;
                },
                [](void* self, int index) { static_cast<ComboBox*>(self)->selected = index; }};
    }
    std::vector<std::string> items;
    int selected = -1;
};

// Collects what the library delivers on its capture thread.
struct Receiver {
    KestraNotifyWnd Handle() {
        return {this, [](void* self, UINT message, WPARAM wParam, LPARAM lParam) {
                    static_cast<Receiver*>(self)->OnMessage(message, wParam, lParam);
                }};
    }
    void OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
        std::lock_guard lock(mutex);
        messages.push_back(message);
        lengths.push_back(lParam);
        auto* data = reinterpret_cast<const BYTE*>(wParam);
        bytes.insert(bytes.end(), data, data + lParam);
        arrived.notify_all();
    }
    bool WaitForBytes(std::size_t count) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(20),
                                [&] { return bytes.size() >= count; });
    }
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<UINT> messages;
    std::vector<LPARAM> lengths;
    std::vector<BYTE> bytes;
};

// A capture device fed from a file, declared in the test's own ALSA configuration. ALSA reads its
// configuration once per process, so both live in the process's private HOME.
class KestraLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::path home = std::getenv("HOME");
        for (std::size_t i = 0; i < m_input.size(); ++i) {
            m_input[i] = static_cast<BYTE>(i * 13 + i / 256);
        }
        std::ofstream(home / "kestra_input.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(m_input.data()),
                   static_cast<std::streamsize>(m_input.size()));
        std::ofstream(home / ".asoundrc")
            << "pcm." << kTestDevice << " {\n"
            << "  type file\n  slave.pcm \"null\"\n  file \"/dev/null\"\n"
            << "  infile \"" << (home / "kestra_input.raw").string() << "\"\n  format \"raw\"\n"
            << "  hint { show on description \"file-fed test source\" }\n}\n";
        ASSERT_TRUE(m_library.Load());
    }

    std::vector<BYTE> m_input = std::vector<BYTE>(16000); // one second of 8000 Hz 16-bit mono
    CKestraLibrary m_library;
};

TEST_F(KestraLibraryTest, ListsCaptureDevicesAndSelectsTheGivenOne) {
    void* object = m_library.KESTRA_CreateObject();
    ASSERT_NE(object, nullptr);
    ComboBox devices;
    devices.items = {"stale entry"};
    ASSERT_TRUE(m_library.KESTRA_FillDeviceList(object, devices.Handle(), kTestDevice));
    EXPECT_NE(std::find(devices.items.begin(), devices.items.end(), "null"), devices.items.end());
    ASSERT_GE(devices.selected, 0);
    EXPECT_EQ(devices.items[devices.selected], kTestDevice);
    EXPECT_EQ(std::find(devices.items.begin(), devices.items.end(), "stale entry"),
              devices.items.end());
    m_library.KESTRA_CloseKestra(object);
}

TEST_F(KestraLibraryTest, ListsTheFormatsTheDeviceAccepts) {
    void* object = m_library.KESTRA_CreateObject();
    ComboBox formats;
    ASSERT_TRUE(m_library.KESTRA_FillFormatList(object, formats.Handle(), kTestDevice,
                                                "44100 Hz, 16 Bit, Stereo"));
    ASSERT_GE(formats.selected, 0);
    EXPECT_EQ(formats.items[formats.selected], "44100 Hz, 16 Bit, Stereo");
    EXPECT_NE(std::find(formats.items.begin(), formats.items.end(), kTestFormat),
              formats.items.end());

    ComboBox none;
    ASSERT_TRUE(m_library.KESTRA_FillFormatList(object, none.Handle(), kTestDevice, nullptr));
    EXPECT_EQ(none.selected, -1);
    EXPECT_EQ(none.items, formats.items);

    ComboBox missing;
    ASSERT_TRUE(m_library.KESTRA_FillFormatList(object, missing.Handle(), "no such device", ""));
    EXPECT_TRUE(missing.items.empty());
    m_library.KESTRA_CloseKestra(object);
}

TEST_F(KestraLibraryTest, DeliversTheDevicesSamplesInWholeFrames) {
    void* object = m_library.KESTRA_CreateObject();
    WAVEFORMATEX format{};
    EXPECT_FALSE(m_library.KESTRA_GetFormat(object, &format)) << "nothing captured yet";
    ASSERT_TRUE(m_library.KESTRA_CreateBuffer(object, kTestDevice, kTestFormat));
    Receiver receiver;
    KestraNotifyWnd window = receiver.Handle();
    ASSERT_TRUE(m_library.KESTRA_SetNotifyWnd(object, &window));

    ASSERT_TRUE(receiver.WaitForBytes(4000));
    ASSERT_TRUE(m_library.KESTRA_GetFormat(object, &format));
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, 1);
    EXPECT_EQ(format.nSamplesPerSec, 8000u);
    EXPECT_EQ(format.nAvgBytesPerSec, 16000u);
    EXPECT_EQ(format.nBlockAlign, 2);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.cbSize, 0);
    m_library.KESTRA_CloseKestra(object);

    std::lock_guard lock(receiver.mutex);
    for (std::size_t i = 0; i < receiver.messages.size(); ++i) {
        EXPECT_EQ(receiver.messages[i], UM_AUDIODATA);
        EXPECT_EQ(receiver.lengths[i] % 2, 0) << "buffers hold whole sample frames";
    }
    std::size_t compared = std::min(receiver.bytes.size(), m_input.size());
    EXPECT_TRUE(std::equal(m_input.begin(), m_input.begin() + compared, receiver.bytes.begin()))
        << "the device's samples arrive unchanged and in order";
}

TEST_F(KestraLibraryTest, CaptureDoesNotStartWithAnUnknownDeviceOrFormat) {
    void* object = m_library.KESTRA_CreateObject();
    EXPECT_FALSE(m_library.KESTRA_CreateBuffer(object, "no such device", kTestFormat));
    EXPECT_FALSE(m_library.KESTRA_CreateBuffer(object, kTestDevice, "fast, loud"));
    EXPECT_FALSE(m_library.KESTRA_CreateBuffer(object, kTestDevice, "8000 Hz, 12 Bit, Mono"));
    m_library.KESTRA_CloseKestra(object);
}

TEST(KestraBinding, BindsAllNineEntryPointsOrNone) {
    struct Case {
        std::string path;
        BOOL bound;
    };
    const Case cases[] = {
        {CKestraLibrary::DefaultPath(), TRUE},
        {qm::ProgramFolder() + "libkestra_without_get_format.so", FALSE},
        {qm::ProgramFolder() + "no_such_library.so", FALSE},
    };
    for (const Case& c : cases) {
        CKestraLibrary library;
        EXPECT_EQ(library.Load(c.path), c.bound) << c.path;
        EXPECT_EQ(library.IsBound(), c.bound) << c.path;
        void* object = library.KESTRA_CreateObject();
        EXPECT_EQ(object != nullptr, c.bound == TRUE) << c.path;
        WAVEFORMATEX format{};
        EXPECT_FALSE(library.KESTRA_GetFormat(object, &format)) << c.path;
        library.KESTRA_CloseKestra(object);
    }
}

} // namespace
