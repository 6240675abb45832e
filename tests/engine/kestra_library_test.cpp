/*
 * Tests CKestraLibrary against the file-fed ALSA test device. It covers filling combo boxes with
 * capture devices and formats, refusing capture on an unknown device or format, and binding the
 * shared library's entry points all or none. ComboBox stands in for a real combo box through three
 * callbacks on a void pointer. The fixture declares the device before loading the library.
 */
#include "engine/kestra_library.h"
#include "kestra_test_device.h"
#include "platform/string_table.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct ComboBox {
    // The three callbacks clear the items, append one and return its index, and select an index.
    // The void pointer handed back to each is this object.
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
    // -1 means nothing is selected, which is what the tests expect when no entry matches.
    int selected = -1;
};

class KestraLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        // Declared before anything opens ALSA, which reads its configuration once per process.
        qm::test::DeclareKestraTestDevice(qm::test::KestraTestSamples());
        ASSERT_TRUE(m_library.Load());
    }

    CKestraLibrary m_library;
};

TEST_F(KestraLibraryTest, ListsCaptureDevicesAndSelectsTheGivenOne) {
    void* object = m_library.KESTRA_CreateObject();
    ASSERT_NE(object, nullptr);
    ComboBox devices;
    // The stale entry checks that filling clears the list first.
    devices.items = {"stale entry"};
    ASSERT_TRUE(
        m_library.KESTRA_FillDeviceList(object, devices.Handle(), qm::test::kKestraTestDevice));
    // Besides the test device, the list must hold ALSA's 'null' device.
    EXPECT_NE(std::find(devices.items.begin(), devices.items.end(), "null"), devices.items.end());
    ASSERT_GE(devices.selected, 0);
    EXPECT_EQ(devices.items[devices.selected], qm::test::kKestraTestDevice);
    EXPECT_EQ(std::find(devices.items.begin(), devices.items.end(), "stale entry"),
              devices.items.end());
    m_library.KESTRA_CloseKestra(object);
}

TEST_F(KestraLibraryTest, ListsTheFormatsTheDeviceAccepts) {
    void* object = m_library.KESTRA_CreateObject();
    ComboBox formats;
    ASSERT_TRUE(m_library.KESTRA_FillFormatList(
        object, formats.Handle(), qm::test::kKestraTestDevice, "44100 Hz, 16 Bit, Stereo"));
    ASSERT_GE(formats.selected, 0);
    EXPECT_EQ(formats.items[formats.selected], "44100 Hz, 16 Bit, Stereo");
    EXPECT_NE(std::find(formats.items.begin(), formats.items.end(), qm::test::kKestraTestFormat),
              formats.items.end());

    ComboBox none;
    // A null format selects nothing but lists the same formats as before.
    ASSERT_TRUE(m_library.KESTRA_FillFormatList(object, none.Handle(), qm::test::kKestraTestDevice,
                                                nullptr));
    EXPECT_EQ(none.selected, -1);
    EXPECT_EQ(none.items, formats.items);

    ComboBox missing;
    // An unknown device still succeeds, with an empty list.
    ASSERT_TRUE(m_library.KESTRA_FillFormatList(object, missing.Handle(), "no such device", ""));
    EXPECT_TRUE(missing.items.empty());
    m_library.KESTRA_CloseKestra(object);
}

TEST_F(KestraLibraryTest, CaptureDoesNotStartWithAnUnknownDeviceOrFormat) {
    void* object = m_library.KESTRA_CreateObject();
    EXPECT_FALSE(
        m_library.KESTRA_CreateBuffer(object, "no such device", qm::test::kKestraTestFormat));
    // 'fast, loud' is no format text. '8000 Hz, 12 Bit, Mono' is well formed but, unlike the test
    // format's 16 bits, is expected to be refused.
    EXPECT_FALSE(m_library.KESTRA_CreateBuffer(object, qm::test::kKestraTestDevice, "fast, loud"));
    EXPECT_FALSE(m_library.KESTRA_CreateBuffer(object, qm::test::kKestraTestDevice,
                                               "8000 Hz, 12 Bit, Mono"));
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
        // CreateObject gives null unless every entry point is bound, and the calls that follow
        // must accept that null object.
        void* object = library.KESTRA_CreateObject();
        EXPECT_EQ(object != nullptr, c.bound == TRUE) << c.path;
        WAVEFORMATEX format{};
        // GetFormat fails even on a bound library, since no buffer was created for this object.
        EXPECT_FALSE(library.KESTRA_GetFormat(object, &format)) << c.path;
        library.KESTRA_CloseKestra(object);
    }
}

} // namespace
