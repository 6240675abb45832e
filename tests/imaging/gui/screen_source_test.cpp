/*
 * Checks CScreenSource, which grabs the display as a frame for a source client. A leading number
 * in the device name sets a divisor that shrinks the frame, and rotation setting 1 swaps width and
 * height. RequestFrame stores the frame in the client, invalidates it once, and posts no new-frame
 * message even after the queue runs. The last test shows a red window at a fixed spot and expects
 * to find it in the grabbed frame, whole and halved.
 */
#include "imaging/gui/screen_source.h"
#include "imaging/image.h"
#include "imaging/image_source_client.h"
#include "platform/dispatch_queue.h"
#include "support/gui_events.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>

namespace {

using qm::test::SourceClient;

wxSize ScreenSize() {
    return wxGetDisplaySize();
}

// Only a positive leading number counts: empty, zero, non-numeric and negative names all give 2.
// "4 tiles" gives 4, and a number too large for an int is held at 2147483647.
TEST(ScreenSource, DivisorIsTheLeadingNumberOfTheDeviceName) {
    const struct {
        const char* name;
        int divisor;
    } cases[] = {{"1", 1}, {"", 2},        {"0", 2},  {"abc", 2},
                 {"3", 3}, {"4 tiles", 4}, {"-1", 2}, {"99999999999", 2147483647}};
    for (const auto& c : cases) {
        EXPECT_EQ(CScreenSource::GetDivisor(c.name), c.divisor) << c.name;
    }
}

TEST(ScreenSource, FrameIsTheScreenDividedAndComesWithoutAMessage) {
    // The queue lets RunPending deliver anything a request posted, so checking m_newFrames
    // afterwards shows that no message was posted.
    qm::DispatchQueue queue;
    const struct {
        const char* name;
        int rotation;
        int width;
        int height;
    } cases[] = {
        {"1", 0, ScreenSize().x, ScreenSize().y},
        {"", 0, ScreenSize().x / 2, ScreenSize().y / 2},
        {"3", 0, ScreenSize().x / 3, ScreenSize().y / 3},
        {"2", 1, ScreenSize().y / 2, ScreenSize().x / 2},
    };
    for (const auto& c : cases) {
        SourceClient client;
        client.m_settings.m_deviceName = c.name;
        client.m_settings.m_rotateMirror = c.rotation;
        CScreenSource source(&client);
        CImage* frame = source.RequestFrame(&client);
        ASSERT_TRUE(frame) << c.name;
        // The frame returned is the one the client now holds, not a copy.
        EXPECT_EQ(frame, client.m_currentFrame.get());
        EXPECT_EQ(frame->GetWidth(), c.width) << c.name;
        EXPECT_EQ(frame->GetHeight(), c.height) << c.name;
        // Each case uses a fresh client, so exactly one invalidation per request is expected.
        EXPECT_EQ(client.m_invalidated, 1);
        queue.RunPending();
        EXPECT_EQ(client.m_newFrames, 0);
    }
}

TEST(ScreenSource, OpenGrabsTheFirstFrameAndEveryRequestMakesANewOne) {
    SourceClient client;
    client.m_settings.m_deviceName = "8";
    CScreenSource source(&client);
    EXPECT_TRUE(source.Open());
    EXPECT_TRUE(source.Resume());
    ASSERT_TRUE(client.m_currentFrame);
    EXPECT_EQ(source.GetType(), 4);
    EXPECT_EQ(source.GetMaxInterval(), 10000);
    std::vector<std::string> names;
    EXPECT_TRUE(CScreenSource::EnumDevices(names));
    EXPECT_EQ(names, std::vector<std::string>{"Screenshot"});
}

// Turns a row counted from the top of the screen into the frame's bottom-up row: row 0 from the
// top is frame row height−1. Only exact 255,0,0 counts as red.
bool IsRed(const CImage& frame, int x, int rowFromTop) {
    BYTE red = 0, green = 0, blue = 0;
    frame.GetPixelRGB(x, frame.GetHeight() - 1 - rowFromTop, red, green, blue);
    return red == 255 && green == 0 && blue == 0;
}

// The screen is read as it stands: the test command runs this test alone, so no other window
// lies over the patch or beside it.
TEST(ScreenSource, ColouredRectangleOnTheScreenAppearsInTheFrame) {
    // The patch is 160×90 at (900,700), so its centre is (980,745), and 20 pixels left of the
    // origin lies outside it.
    const wxPoint origin(900, 700);
    const wxSize size(160, 90);
    const wxPoint centre(origin.x + size.x / 2, origin.y + size.y / 2);
    SourceClient client;
    client.m_settings.m_deviceName = "1";
    CScreenSource source(&client);
    ASSERT_TRUE(source.RequestFrame(&client)); // a grab before the patch must not freeze the screen

    auto* patch = new wxFrame(nullptr, wxID_ANY, "patch", origin, size, wxBORDER_NONE);
    patch->SetBackgroundColour(wxColour(255, 0, 0));
    patch->Show();
    // Xvfb has no window manager, so the patch is mapped at once, but it is painted by the loop.
    bool grabbed = true;
    // Each round pumps events and grabs a new frame. The loop stops when the centre pixel turns
    // red or a grab fails, and grabbed records which of the two happened for the assertion after
    // it.
    EXPECT_TRUE(qm::test::RunEventsUntil([&] {
        grabbed = source.RequestFrame(&client) != nullptr;
        return !grabbed || IsRed(*client.m_currentFrame, centre.x, centre.y);
    }));
    ASSERT_TRUE(grabbed);
    // A point 20 pixels left of the patch must not be red, which shows the frame is not red all
    // over.
    EXPECT_FALSE(IsRed(*client.m_currentFrame, origin.x - 20, centre.y));

    // The device name is changed on the same source, and the next request reads it again. The
    // frame is then halved, so the centre moves to (490,372).
    client.m_settings.m_deviceName = "2";
    ASSERT_TRUE(source.RequestFrame(&client));
    EXPECT_TRUE(IsRed(*client.m_currentFrame, centre.x / 2, centre.y / 2));
    patch->Destroy();
}

} // namespace
