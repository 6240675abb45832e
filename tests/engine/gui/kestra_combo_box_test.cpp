/*
 * Checks that the library fills wxComboBox controls wrapped by MakeKestraComboBox: after a test
 * device is declared and the library loaded, it fills the device list, then the format list for
 * the device it selected, and the test checks both selections and that an older entry is gone.
 */
#include "../kestra_test_device.h"
#include "engine/gui/kestra_combo_box.h"
#include "engine/kestra_library.h"

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/frame.h>

namespace {

TEST(KestraComboBox, LibraryFillsTheComboAndSelectsTheStoredEntry) {
    qm::test::DeclareKestraTestDevice(qm::test::KestraTestSamples());
    CKestraLibrary library;
    ASSERT_TRUE(library.Load());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "sound");
    auto* devices = new wxComboBox(frame, wxID_ANY);
    // This entry predates the fill, which must clear it.
    devices->Append("left over");
    auto* formats = new wxComboBox(frame, wxID_ANY);

    void* object = library.KESTRA_CreateObject();
    ASSERT_TRUE(library.KESTRA_FillDeviceList(object, MakeKestraComboBox(*devices),
                                              qm::test::kKestraTestDevice));
    // The format list needs the device the first fill selected, so the fills run in this order.
    ASSERT_TRUE(library.KESTRA_FillFormatList(object, MakeKestraComboBox(*formats),
                                              devices->GetStringSelection().utf8_string(),
                                              qm::test::kKestraTestFormat));
    library.KESTRA_CloseKestra(object);

    EXPECT_EQ(devices->GetStringSelection(), qm::test::kKestraTestDevice);
    EXPECT_EQ(devices->FindString("left over"), wxNOT_FOUND);
    EXPECT_EQ(formats->GetStringSelection(), qm::test::kKestraTestFormat);
    frame->Destroy();
}

} // namespace
