#pragma once

#include <wx/bitmap.h>
#include <wx/html/htmlcell.h>
#include <wx/html/winpars.h>
#include <wx/image.h>

// The size an IMG tag asks for; a side it does not give is kNotGiven.
struct HtmlImageSize {
    static constexpr int kNotGiven = -1;
    int width = kNotGiven;
    bool widthInPercent = false;
    int height = kNotGiven;

    // Pages hide things behind pictures of no size; such a picture is not even read.
    bool IsZeroSized() const { return width == 0 || height == 0; }
};

// A picture of a page at the size a browser gives it: a side the tag does not give follows the
// other in the picture's proportions (wx's own image cell keeps the picture's height when only
// a width in pixels is given). A picture that could not be read shows the missing-image art.
class CHtmlImageCell : public wxHtmlCell {
public:
    // picture not IsOk(): the file was missing or damaged. scale: layout pixels per page pixel.
    CHtmlImageCell(const wxImage& picture, HtmlImageSize asked, double scale, int align,
                   const wxString& mapName);

    void SetAlt(const wxString& alt) { m_alt = alt; }
    void Layout(int width) override;
    void Draw(wxDC& dc, int x, int y, int viewTop, int viewBottom,
              wxHtmlRenderingInfo& info) override;
    wxHtmlLinkInfo* GetLink(int x = 0, int y = 0) const override;
    // Copying a selection copies the picture's alternative text.
    wxString ConvertToText(wxHtmlSelection*) const override { return m_alt; }

private:
    void DrawMissing(wxDC& dc, const wxRect& box);

    wxImage m_picture;
    // What Draw draws: the picture scaled once for the cell's size when that is no larger than
    // the picture, else the picture itself, which the device context enlarges (no copy larger
    // than the picture is ever made, however large the tag asks it drawn).
    wxBitmap m_bitmap;
    HtmlImageSize m_asked;
    double m_scale;
    int m_align;
    bool m_missing;
    // A missing picture the tag gave a size for shows the box it would have filled.
    bool m_framed;
    wxString m_mapName;
    wxString m_alt;
};

// Makes a CHtmlImageCell for each IMG tag, the picture opened through the parser as wx's own
// handler opens it (so the window's file systems and its refusals apply).
class CHtmlImageTagHandler : public wxHtmlWinTagHandler {
public:
    wxString GetSupportedTags() override { return "IMG"; }
    bool HandleTag(const wxHtmlTag& tag) override;
};
