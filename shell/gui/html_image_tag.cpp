/*
 * Builds and draws the pictures of IMG tags in the HTML view. CHtmlImageTagHandler reads the tag's
 * size, alignment, map, id and alt text, opens the picture through the parser unless a side is
 * zero, and inserts a CHtmlImageCell into the current container. The cell's constructor gives a
 * missing picture its placeholder sides. Layout turns the asked size, the pixel scale and the
 * picture's proportions into whole pixels and a descent. Draw paints from m_bitmap, which it
 * rebuilds only when the size it needs changes.
 */
#include "shell/gui/html_image_tag.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <wx/artprov.h>
#include <wx/dc.h>
#include <wx/filesys.h>
#include <wx/log.h>

namespace {

// The box wx gives a picture it could not read: without a size from the tag, and for the side
// the tag leaves out.
constexpr int kMissingWidth = 29;
constexpr int kMissingHeight = 31;
constexpr int kMissingFramedWidth = 31;
constexpr int kMissingFramedHeight = 33;
// A side larger than any screen or sheet is kept to this, so that the layout's sums stay in range.
constexpr double kLargestSide = 1 << 20;

// Rounds a computed side to whole pixels within [0, kLargestSide]; a side left at -1 becomes 0,
// and 2000000.0 becomes 1048576.
int Side(double length) {
    return static_cast<int>(std::lround(std::clamp(length, 0.0, kLargestSide)));
}

} // namespace

CHtmlImageCell::CHtmlImageCell(const wxImage& picture, HtmlImageSize asked, double scale, int align,
                               const wxString& mapName)
    : m_picture(picture), m_asked(asked), m_scale(scale), m_align(align),
      m_missing(!picture.IsOk() && !asked.IsZeroSized()), m_mapName(mapName) {
    // A missing picture keeps the tag's sides and takes the placeholder size only for the sides it
    // lacks: width 100 alone gives 100 by 33 with a frame, no size at all gives 29 by 31 without
    // one. A zero-sized picture is never read, so it is not counted as missing.
    const bool sized =
        asked.width != HtmlImageSize::kNotGiven || asked.height != HtmlImageSize::kNotGiven;
    m_framed = m_missing && sized;
    if (m_missing) {
        if (m_asked.width == HtmlImageSize::kNotGiven) {
            m_asked.width = sized ? kMissingFramedWidth : kMissingWidth;
        }
        if (m_asked.height == HtmlImageSize::kNotGiven) {
            m_asked.height = sized ? kMissingFramedHeight : kMissingHeight;
        }
    }
    // When printing, the page break is moved above the picture instead of cutting through it.
    SetCanLiveOnPagebreak(false);
}

// A percent width is taken from the container width passed in and is not multiplied by m_scale
// (50% of 600 gives 300); pixel sides are. A missing picture always has both sides by now, so only
// a readable picture reaches the proportion step.
void CHtmlImageCell::Layout(int width) {
    double drawnWidth = -1;
    double drawnHeight = -1;
    if (m_asked.width != HtmlImageSize::kNotGiven) {
        drawnWidth =
            m_asked.widthInPercent ? width * m_asked.width / 100.0 : m_asked.width * m_scale;
    }
    if (m_asked.height != HtmlImageSize::kNotGiven) {
        drawnHeight = m_asked.height * m_scale;
    }
    if (m_asked.IsZeroSized()) {
        drawnWidth = 0;
        drawnHeight = 0;
    } else if (m_picture.IsOk()) {
        const wxSize own = m_picture.GetSize();
        if (drawnWidth < 0 && drawnHeight < 0) {
            drawnWidth = own.x * m_scale;
            drawnHeight = own.y * m_scale;
        } else if (drawnHeight < 0) {
            // Only the width is known, so the height follows the picture's proportions: a 200 by
            // 100 picture asked 50 wide is drawn 25 high.
            drawnHeight = drawnWidth * own.y / own.x;
        } else if (drawnWidth < 0) {
            drawnWidth = drawnHeight * own.x / own.y;
        }
    }
    m_Width = Side(drawnWidth);
    m_Height = Side(drawnHeight);
    // The descent is how far the cell reaches below the text baseline: the whole height hangs the
    // picture from the line's top, half centres it, and 0 sets it on the baseline.
    switch (m_align) {
    case wxHTML_ALIGN_TOP:
        m_Descent = m_Height;
        break;
    case wxHTML_ALIGN_CENTER:
        m_Descent = m_Height / 2;
        break;
    default:
        m_Descent = 0;
        break;
    }
    // The base Layout runs after m_Width and m_Height are set, so it works with the new size.
    wxHtmlCell::Layout(width);
}

void CHtmlImageCell::Draw(wxDC& dc, int x, int y, int, int, wxHtmlRenderingInfo&) {
    const wxRect box(x + m_PosX, y + m_PosY, m_Width, m_Height);
    // A zero-sized box, or one clamped to 0, draws nothing, not even the missing-image art.
    if (box.IsEmpty()) {
        return;
    }
    if (m_missing) {
        DrawMissing(dc, box);
        return;
    }
    const wxSize own = m_picture.GetSize();
    // The test compares areas. When the cell's area is at most the picture's, the bitmap is scaled
    // once to the cell's size. Otherwise the picture is kept at its own size and the device
    // context enlarges it.
    const bool shrunk =
        static_cast<double>(m_Width) * m_Height <= static_cast<double>(own.x) * own.y;
    const wxSize bitmapSize = shrunk ? box.GetSize() : own;
    // The cached bitmap is rebuilt only when it is absent or of another size, so a new layout size
    // rescales once and later repaints reuse it.
    if (!m_bitmap.IsOk() || m_bitmap.GetSize() != bitmapSize) {
        m_bitmap =
            bitmapSize == own
                ? wxBitmap(m_picture)
                : wxBitmap(m_picture.Scale(bitmapSize.x, bitmapSize.y, wxIMAGE_QUALITY_HIGH));
    }
    if (bitmapSize == box.GetSize()) {
        dc.DrawBitmap(m_bitmap, box.GetPosition(), true);
        return;
    }
    // Enlarging through the user scale divides the position by the same factors, so the picture
    // still lands at the box's corner. A 100 by 50 picture drawn 200 by 100 at x 40 gives factors
    // of 2 and is drawn at 20 in scaled units. The caller's scale is restored afterwards.
    const double scaleX = static_cast<double>(m_Width) / own.x;
    const double scaleY = static_cast<double>(m_Height) / own.y;
    double userX = 1;
    double userY = 1;
    dc.GetUserScale(&userX, &userY);
    dc.SetUserScale(userX * scaleX, userY * scaleY);
    dc.DrawBitmap(m_bitmap, static_cast<int>(std::lround(box.x / scaleX)),
                  static_cast<int>(std::lround(box.y / scaleY)), true);
    dc.SetUserScale(userX, userY);
}

// The frame shows the asked box; the art, loaded once into m_bitmap, sits one pixel inside its
// top-left corner and is clipped to the box, so a small box shows only part of it. If the art
// cannot be had, only the frame is drawn.
void CHtmlImageCell::DrawMissing(wxDC& dc, const wxRect& box) {
    if (m_framed) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawRectangle(box);
    }
    if (!m_bitmap.IsOk()) {
        m_bitmap = wxArtProvider::GetBitmap(wxART_MISSING_IMAGE);
    }
    if (m_bitmap.IsOk()) {
        wxDCClipper clip(dc, box);
        dc.DrawBitmap(m_bitmap, box.x + 1, box.y + 1, true);
    }
}

// An image map can be anywhere in the page, so the search starts from the root cell. A found map
// decides by the point's position. Without one, the cell's own link applies, which is that of any
// enclosing anchor.
wxHtmlLinkInfo* CHtmlImageCell::GetLink(int x, int y) const {
    if (!m_mapName.empty()) {
        const wxHtmlCell* root = this;
        while (root->GetParent()) {
            root = root->GetParent();
        }
        if (const wxHtmlCell* map = root->Find(wxHTML_COND_ISIMAGEMAP, &m_mapName)) {
            return map->GetLink(x, y);
        }
    }
    return wxHtmlCell::GetLink(x, y);
}

bool CHtmlImageTagHandler::HandleTag(const wxHtmlTag& tag) {
    wxString source;
    // Without SRC no cell is made at all.
    if (!tag.GetParamAsString("SRC", &source)) {
        return false;
    }
    HtmlImageSize asked;
    int width = 0;
    bool percent = false;
    // A percent width is held to 0..100. A negative pixel width or height is ignored and leaves
    // that side kNotGiven, to be derived in Layout.
    if (tag.GetParamAsIntOrPercent("WIDTH", &width, percent) && (percent || width >= 0)) {
        asked.width = percent ? std::clamp(width, 0, 100) : width;
        asked.widthInPercent = percent;
    }
    int height = 0;
    if (tag.GetParamAsInt("HEIGHT", &height) && height >= 0) {
        asked.height = height;
    }
    wxImage picture;
    if (!asked.IsZeroSized()) {
        // The file closes when the unique_ptr goes out of scope after the load. A file that cannot
        // be opened leaves the picture not IsOk, which marks the cell missing.
        const std::unique_ptr<wxFSFile> file(m_WParser->OpenURL(wxHTML_URL_IMAGE, source));
        if (file && file->GetStream()) {
            // A damaged picture shows the missing-image art; its log would only say so again.
            wxLogNull quiet;
            picture.LoadFile(*file->GetStream(), wxBITMAP_TYPE_ANY);
        }
    }
    int align = wxHTML_ALIGN_BOTTOM;
    wxString alignName;
    // The name is compared in upper case. TEXTTOP hangs the picture from the top, CENTER and
    // ABSCENTER centre it, and any other name keeps the bottom alignment.
    if (tag.GetParamAsString("ALIGN", &alignName)) {
        alignName.MakeUpper();
        if (alignName == "TEXTTOP") {
            align = wxHTML_ALIGN_TOP;
        } else if (alignName == "CENTER" || alignName == "ABSCENTER") {
            align = wxHTML_ALIGN_CENTER;
        }
    }
    wxString mapName = tag.GetParam("USEMAP");
    // USEMAP names the map as a fragment, while the map cell is found by its bare name.
    if (mapName.StartsWith("#")) {
        mapName.erase(0, 1);
    }
    auto* cell = new CHtmlImageCell(picture, asked, m_WParser->GetPixelScale(), align, mapName);
    // The cell takes the parser's current state, such as the open link, before it is inserted.
    m_WParser->ApplyStateToCell(cell);
    m_WParser->StopCollapsingSpaces();
    cell->SetId(tag.GetParam("id"));
    cell->SetAlt(tag.GetParam("alt"));
    m_WParser->GetContainer()->InsertCell(cell);
    // IMG has no content, so there is nothing inside the tag for the parser to handle further.
    return false;
}
