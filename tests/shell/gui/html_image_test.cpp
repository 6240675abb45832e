/*
 * Checks how the HTML view sizes picture cells from img tags, and how pictures come out when a
 * page is rendered for paper. SetUp writes real image files into the fixture's temporary folder. A
 * page built from the case table is opened through the view, and PictureCells walks the laid-out
 * cell tree to find each picture by its id, so its width and height can be compared with what a
 * browser would give. The print test renders through wxHtmlDCRenderer into a memory bitmap and
 * measures the red box it leaves.
 */
#include "html_view_fixture.h"
#include "shell/gui/html_image_tag.h"

#include <map>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/html/htmprint.h>
#include <wx/image.h>

namespace {

using qm::test::WriteAll;

// A picture of one colour, written by wx in the format its name says.
void WritePicture(const std::filesystem::path& path, int width, int height) {
    // The whole picture is red, so its drawn extent can later be found by colour. SaveFile picks
    // the format from the file's extension, so .png and .jpg files go through different handlers.
    wxImage picture(width, height);
    picture.SetRGB(wxRect(0, 0, width, height), 255, 0, 0);
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(path.string())));
}

// A JPEG cut off within its header, as a file half written or half fetched is.
void WriteDamagedJpeg(const std::filesystem::path& path) {
    WritePicture(path, 64, 64);
    // Keeping only the first 64 bytes cuts the JPEG short within its header, so it cannot be
    // decoded and the view falls back to its missing-art box (29 by 31 in the case table).
    std::filesystem::resize_file(path, 64);
}

// Follows siblings through GetNext and descends into each container's first child, so pictures
// nested in paragraphs and links are found at any depth.
std::map<wxString, const CHtmlImageCell*> PictureCells(const wxHtmlCell* cell) {
    std::map<wxString, const CHtmlImageCell*> pictures;
    for (; cell; cell = cell->GetNext()) {
        if (const auto* picture = dynamic_cast<const CHtmlImageCell*>(cell)) {
            // A repeated id met at this level overwrites the entry, while merge keeps an entry
            // already present, so the page gives every img an id of its own.
            pictures[picture->GetId()] = picture;
        } else if (const auto* container = dynamic_cast<const wxHtmlContainerCell*>(cell)) {
            pictures.merge(PictureCells(container->GetFirstChild()));
        }
    }
    return pictures;
}

class HtmlImage : public qm::test::HtmlViewTest {
protected:
    void SetUp() override {
        qm::test::HtmlViewTest::SetUp();
        // The image handlers must be registered before any SaveFile, or wx has no PNG or JPEG
        // writer; the three files then serve every case in the table.
        wxInitAllImageHandlers();
        WritePicture(m_dir / "wide.png", 320, 256);
        WritePicture(m_dir / "photo.jpg", 200, 100);
        WriteDamagedJpeg(m_dir / "cut.jpg");
    }
};

// One img case: the id the page gives it, the attributes pasted into the tag, and the cell size
// expected after layout.
struct PictureCase {
    const char* id;
    const char* tag;
    wxSize size;
};

// The sizes a browser gives; a picture it cannot show keeps wx's box for the missing art.
const PictureCase kPictureCases[] = {
    {"width", R"(src="wide.png" width="160")", {160, 128}},
    {"height", R"(src="wide.png" height="64")", {80, 64}},
    {"both", R"(src="wide.png" width="100" height="30")", {100, 30}},
    {"none", R"(src="wide.png")", {320, 256}},
    {"jpeg", R"(src="photo.jpg" width="100")", {100, 50}},
    {"zero", R"(src="wide.png" width="0")", {0, 0}},
    {"missing", R"(src="gone.png")", {29, 31}},
    {"missing-width", R"(src="gone.png" width="160")", {160, 33}},
    {"damaged", R"(src="cut.jpg")", {29, 31}},
    {"damaged-height", R"(src="cut.jpg" height="50")", {31, 50}},
};

TEST_F(HtmlImage, PicturesGivenOneSideKeepTheirProportions) {
    std::string page = "<html><body>";
    for (const PictureCase& picture : kPictureCases) {
        // Each img carries its case id so PictureCells can find its cell after layout.
        page += std::string("<p><img id=\"") + picture.id + "\" " + picture.tag + "></p>";
    }
    // A percentage width depends on the width of the enclosing cell, so it is checked apart from
    // the table. The linked picture shows that a width inside an anchor still scales (80 of 320
    // gives 256 * 80 / 320 = 64) and keeps its link and alt text.
    page += R"(<p><img id="percent" src="wide.png" width="50%"></p>)"
            R"(<p><a href="other.htm"><img id="linked" src="wide.png" width="80" )"
            R"(alt="Camera 1"></a></p></body></html>)";
    WriteAll(m_dir / "pictures.htm", page);
    MakeView(false);
    Go((m_dir / "pictures.htm").string());
    ASSERT_TRUE(WaitIdle());
    // GetInternalRepresentation is the root cell of the laid-out page.
    const auto cells = PictureCells(m_view->GetInternalRepresentation());

    for (const PictureCase& picture : kPictureCases) {
        SCOPED_TRACE(picture.id);
        ASSERT_TRUE(cells.contains(picture.id));
        const CHtmlImageCell& cell = *cells.at(picture.id);
        EXPECT_EQ(wxSize(cell.GetWidth(), cell.GetHeight()), picture.size);
    }
    ASSERT_TRUE(cells.contains("percent"));
    const CHtmlImageCell& percent = *cells.at("percent");
    // The view is 700 wide, so half of its container is expected to exceed 200; the height follows
    // the 320 by 256 proportions within a pixel of rounding.
    EXPECT_GT(percent.GetWidth(), 200);
    EXPECT_NEAR(percent.GetWidth(), percent.GetParent()->GetWidth() / 2, 1);
    EXPECT_NEAR(percent.GetHeight(), percent.GetWidth() * 256 / 320, 1);

    ASSERT_TRUE(cells.contains("linked"));
    const CHtmlImageCell& linked = *cells.at("linked");
    EXPECT_EQ(wxSize(linked.GetWidth(), linked.GetHeight()), wxSize(80, 64));
    ASSERT_NE(linked.GetLink(), nullptr);
    EXPECT_EQ(linked.GetLink()->GetHref(), "other.htm");
    // The alt text is expected among the view's plain text.
    EXPECT_NE(m_view->ToText().Find("Camera 1"), wxNOT_FOUND);
}

// Pages laid out for paper take the same sizes; the picture is drawn filling its box whether
// it is shrunk or enlarged.
TEST_F(HtmlImage, PrintedPicturesAreDrawnAtTheirProportionalSize) {
    // A 200 by 100 picture: width 100 halves it to 100 by 50, and height 300 triples it to 600 by
    // 300, both within the 800 by 600 sheet.
    WritePicture(m_dir / "red.png", 200, 100);
    const PictureCase cases[] = {
        {"shrunk", R"(width="100")", {100, 50}},
        {"enlarged", R"(height="300")", {600, 300}},
    };
    for (const PictureCase& picture : cases) {
        SCOPED_TRACE(picture.id);
        wxBitmap sheet(800, 600, 24);
        wxMemoryDC dc(sheet);
        dc.SetBackground(*wxWHITE_BRUSH);
        // The sheet is cleared to white so that only the picture passes the red test below.
        dc.Clear();
        wxHtmlDCRenderer renderer;
        renderer.SetDC(&dc);
        renderer.SetSize(800, 600);
        renderer.SetHtmlText(std::string("<html><body><img src=\"red.png\" ") + picture.tag +
                                 "></body></html>",
                             wxString::FromUTF8(m_dir.Path().string() + "/"));
        renderer.Render(0, 0);
        // The bitmap is released from the DC before it is converted, since wx reads a bitmap that
        // is no longer selected into a DC.
        dc.SelectObject(wxNullBitmap);

        const wxImage drawn = sheet.ConvertToImage();
        // The bounding box starts inverted (left at the width, right at -1), so the first red
        // pixel sets all four edges.
        int left = drawn.GetWidth(), right = -1, top = drawn.GetHeight(), bottom = -1;
        for (int y = 0; y < drawn.GetHeight(); ++y) {
            for (int x = 0; x < drawn.GetWidth(); ++x) {
                if (drawn.GetRed(x, y) > 200 && drawn.GetGreen(x, y) < 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        // Two pixels of slack allow for rounding at the scaled picture's edges.
        EXPECT_NEAR(right - left + 1, picture.size.GetWidth(), 2);
        EXPECT_NEAR(bottom - top + 1, picture.size.GetHeight(), 2);
    }
}

} // namespace
