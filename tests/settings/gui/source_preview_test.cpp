/*
 * Checks that an Image File source whose file is missing gives a reason in the camera window's
 * status text, and that drawing the source preview writes that reason onto the button face. The
 * test waits on the queue for the status, draws the preview into a bitmap and counts the pixels
 * that differ from the button face colour.
 */
#include "engine/gui/capture_wnd.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/gui/prop_sheet.h"
#include "settings/gui/source_preview.h"
#include "support/camera_sheet_fixture.h"
#include "support/queue_events.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

namespace {

using namespace qm::test;
using namespace std::chrono_literals;

// The pixels of the drawing that are not the button face.
int MarkedPixels(const wxBitmap& bitmap) {
    // Every pixel is compared with this colour, so an empty preview counts zero.
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxImage drawn = bitmap.ConvertToImage();
    int marked = 0;
    for (int y = 0; y < drawn.GetHeight(); ++y) {
        for (int x = 0; x < drawn.GetWidth(); ++x) {
            // The comparison gives 1 for each pixel unlike the face, so the sum is the count of
            // drawn pixels.
            marked +=
                wxColour(drawn.GetRed(x, y), drawn.GetGreen(x, y), drawn.GetBlue(x, y)) != face;
        }
    }
    return marked;
}

// A picture file that is not there: the camera window says why it has no picture, and so does
// the sheet's preview of it.
TEST_F(CameraSheet, ThePreviewSaysWhyTheSourceGivesNoPicture) {
    CPropSheet& sheet = OpenSheet();
    auto* preview = Find<wxWindow>(sheet.m_pPropSens, "IDC_PREVIEW");
    ASSERT_NE(preview, nullptr);
    const std::string missing = (m_folder.Path() / "gone.jpg").string();
    Find<wxTextCtrl>(sheet.m_pPropSens, "IDC_ADDRESS")->ChangeValue(missing);
    ChooseSource(IndexOf("Image File"));
    NextFrame();
    const std::string downloading = qm::LoadString(IDS_DOWNLOADING);
    // The status is empty at first and then shows the downloading text, so only a third text is
    // the reason; the wait gives up after 30 seconds.
    ASSERT_TRUE(RunQueueUntil(
        m_queue,
        [&] {
            const std::string status = m_window->GetStatusText();
            return !status.empty() && status != downloading;
        },
        30s));

    // The bitmap takes the preview's client size, so the text is laid out as the preview would lay
    // it out.
    wxBitmap bitmap(preview->GetClientSize(), 24);
    // A nonzero start shows that the draw itself sets the aspect to 0.
    int aspect = 1333;
    {
        wxMemoryDC dc(bitmap);
        DrawSourcePreview(dc, bitmap.GetSize(), m_window, aspect);
    }
    EXPECT_GT(MarkedPixels(bitmap), 0)
        << "the reason is written on the button face: " << m_window->GetStatusText();
    EXPECT_EQ(aspect, 0) << "the next picture erases the text";
}

} // namespace
