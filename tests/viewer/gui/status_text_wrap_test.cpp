#include "viewer/gui/orlendis_view.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace {

// A window shrunk to a 320-pixel picture shows an error text whole: every line fits, and the
// lines together are the text.
TEST(StatusTextWrap, ALongErrorTextFitsInLinesThatHoldEveryWord) {
    wxBitmap bitmap(320, 240);
    wxMemoryDC dc(bitmap);
    const wxString text = "The answer of the server is not a picture. A wrong password gives the "
                          "login page instead of the picture: check the password in the toolbar.";
    const int width = 312;
    ASSERT_GT(dc.GetTextExtent(text).x, width);

    const std::vector<wxString> lines = COrlendisView::WrapLines(dc, text, width);
    EXPECT_GT(lines.size(), 1u);
    wxString joined;
    for (const wxString& line : lines) {
        EXPECT_LE(dc.GetTextExtent(line).x, width) << line;
        joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(COrlendisView::WrapLines(dc, "Loading...", width),
              std::vector<wxString>{"Loading..."});
}

} // namespace
