/*
 * Checks that, when a camera's picture file is missing, the sheet's source preview and the
 * advanced save-image dialog's preview both draw the camera window's status text on the button
 * face. The fixture points the address at a file that does not exist and chooses the image file
 * source. It then steps one frame and waits until the camera window reports a status other than
 * downloading. Each preview is drawn into a 176 x 144 bitmap and judged by its share of
 * button-face pixels.
 */
#include "engine/gui/capture_wnd.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/gui/advanced_save_image_dlg.h"
#include "settings/gui/prop_save_image.h"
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

// Whether the drawing is text on the button face: mostly face, some pixels of another colour.
bool TextOnButtonFace(const wxBitmap& bitmap) {
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxImage drawn = bitmap.ConvertToImage();
    int faces = 0;
    for (int y = 0; y < drawn.GetHeight(); ++y) {
        for (int x = 0; x < drawn.GetWidth(); ++x) {
            faces +=
                wxColour(drawn.GetRed(x, y), drawn.GetGreen(x, y), drawn.GetBlue(x, y)) == face;
        }
    }
    // Text must leave more than half, but not all, of the pixels as face. For 176 x 144 = 25344
    // pixels, faces must be between 12673 and 25343. An empty face fill fails, and so does a full
    // picture.
    const int all = drawn.GetWidth() * drawn.GetHeight();
    return faces > all / 2 && faces < all;
}

// A camera whose picture file is not there, its camera window telling why.
class CameraWithoutPicture : public CameraSheet {
protected:
    void SetUp() override {
        CameraSheet::SetUp();
        CPropSheet& sheet = OpenSheet();
        const std::string missing = (m_folder.Path() / "gone.jpg").string();
        Find<wxTextCtrl>(sheet.m_pPropSens, "IDC_ADDRESS")->ChangeValue(missing);
        ChooseSource(IndexOf("Image File"));
        NextFrame();
        const std::string downloading = qm::LoadString(IDS_DOWNLOADING);
        // An empty status or the downloading text means the camera has not yet given its reason.
        // The test waits up to 30 seconds for anything else.
        ASSERT_TRUE(RunQueueUntil(
            m_queue,
            [&] {
                const std::string status = m_window->GetStatusText();
                return !status.empty() && status != downloading;
            },
            30s));
    }
};

// The previews of the sheet draw the camera window's reason on the button face where the
// camera gives no picture.
TEST_F(CameraWithoutPicture, ThePreviewsSayWhyTheCameraGivesNoPicture) {
    const wxSize area(176, 144);
    {
        wxBitmap bitmap(area, 24);
        // The aspect starts non-zero so that the check below proves the draw itself resets it to
        // 0.
        int aspect = 1333;
        {
            wxMemoryDC dc(bitmap);
            DrawSourcePreview(dc, area, m_window, aspect);
        }
        EXPECT_TRUE(TextOnButtonFace(bitmap)) << "motion page: " << m_window->GetStatusText();
        EXPECT_EQ(aspect, 0) << "the next picture erases the text";
    }
    {
        // The dialog draws from the same camera records as the sheet, so its preview meets the
        // same missing file.
        CAdvancedSaveImageDlg dialog(m_sheet->m_pPropSaveImage, m_sheet.get(), m_doc.Records(), 1);
        wxBitmap bitmap(area, 24);
        {
            wxMemoryDC dc(bitmap);
            dialog.DrawPreview(dc, area);
        }
        EXPECT_TRUE(TextOnButtonFace(bitmap)) << "advanced dialog: " << m_window->GetStatusText();
    }
}

} // namespace
