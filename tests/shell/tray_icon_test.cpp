/*
 * Tests CTrayIcon against a recording host that logs each tray call as text, such as "add 128
 * Quillmere" or "modify 143", with settings read from the program's key under HKEY_CURRENT_USER.
 * SetUp points the profile at that key and creates it, so values a test writes are what
 * LoadSettings reads.
 */
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "shell/tray_icon.h"
#include "support/recording_tray.h"

#include <gtest/gtest.h>

namespace {

const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

class TrayIcon : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey(kProgramKey);
        m_key.Create(kProgramKey);
    }
    CRegistry m_key{HKEY_CURRENT_USER};
    qm::test::RecordingTray<> m_host;
};

TEST_F(TrayIcon, StatesShowTheirPicturesOnceEachAndThreeShowsTheCurrentAgain) {
    CTrayIcon icon(m_host, "Quillmere");
    icon.LoadSettings();
    icon.Add();
    icon.SetState(1);
    // Repeating state 1 adds no call; state 3 shows the current picture 129 again, and the
    // out-of-range 7 shows 128 and leaves state 0.
    icon.SetState(1);
    icon.SetState(2);
    icon.SetState(3);
    icon.SetState(7);
    EXPECT_EQ(m_host.calls,
              (std::vector<std::string>{"modify 128", "add 128 Quillmere", "modify 143",
                                        "modify 129", "modify 129", "modify 128"}));
    EXPECT_EQ(icon.GetState(), 0);
}

TEST_F(TrayIcon, ChosenPicturesApplyAndChoicesOutsideTheFourGiveTheDefault) {
    // Choice 3 maps state 0 to 169, out-of-range 9 leaves state 1 at 143, and choice 0 gives
    // detection 128 instead of its default 129.
    m_key.WriteDword("IconPassive", 3);
    m_key.WriteDword("IconActive", 9);
    m_key.WriteDword("IconDetection", 0);
    CTrayIcon icon(m_host, std::string(200, 'q'));
    icon.LoadSettings();
    EXPECT_EQ(icon.GetIconId(0), 169);
    EXPECT_EQ(icon.GetIconId(1), 143);
    EXPECT_EQ(icon.GetIconId(2), 128);
    icon.Add();
    EXPECT_EQ(m_host.calls.back(), "add 169 " + std::string(127, 'q')) << "the tip is cut";
}

TEST_F(TrayIcon, WhileDisabledRequestsAreIgnoredAndReenablingShowsTheLastRecordedState) {
    CTrayIcon icon(m_host, "Q");
    icon.LoadSettings();
    icon.SetState(1);
    // Disabling removes the icon and the state 2 request meanwhile is not kept, so reenabling
    // shows state 1, recorded before.
    m_key.WriteDword("DisableTaskbarIcon", 1);
    m_host.calls.clear();
    icon.LoadSettings();
    icon.SetState(2);
    EXPECT_FALSE(icon.Add());
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"remove"}));

    m_key.WriteDword("DisableTaskbarIcon", 0);
    m_host.calls.clear();
    icon.LoadSettings();
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"add 128 Q", "modify 143"}));
}

} // namespace
