#pragma once

#include "platform/child_process.h"

#include <cairo/cairo-pdf.h>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/image.h>

namespace qm::test {

// Draws pages into a PDF file of sheets widthPoints by heightPoints, each page through a device
// context of its own as a printer's are, in the printer's pixels at dpi. drawPage draws page n
// (from 1) and says whether another page follows.
inline void DrawPdfPages(const std::string& path, int widthPoints, int heightPoints, int dpi,
                         const std::function<bool(wxDC&, int page)>& drawPage) {
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), widthPoints, heightPoints);
    cairo_t* cairo = cairo_create(surface);
    cairo_scale(cairo, 72.0 / dpi, 72.0 / dpi);
    bool more = true;
    for (int page = 1; more; ++page) {
        wxGCDC dc(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cairo));
        more = drawPage(dc, page);
        dc.GetGraphicsContext()->Flush();
        cairo_show_page(cairo);
    }
    cairo_destroy(cairo);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

// What one of poppler's tools (pdfinfo, pdftotext, pdftoppm) writes; the test fails where it
// fails.
inline std::string PopplerOutput(const std::vector<std::string>& arguments) {
    const auto result = qm::RunChildProcess(arguments, "", std::chrono::seconds(30));
    EXPECT_TRUE(result.ExitedWith(0)) << arguments[0] << ": " << result.errors;
    return result.output;
}

// The page count pdfinfo reads from the file; -1 when it cannot read one.
inline int PdfPageCount(const std::string& path) {
    const std::string info = PopplerOutput({"pdfinfo", path});
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// One page as pdftoppm renders it at 72 dots per inch, written beside prefix.
inline wxImage RenderPdfPage(const std::string& path, int page, const std::string& prefix) {
    PopplerOutput({"pdftoppm", "-r", "72", "-f", std::to_string(page), "-l", std::to_string(page),
                   "-singlefile", "-png", path, prefix});
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    wxImage image;
    EXPECT_TRUE(image.LoadFile(wxString::FromUTF8(prefix + ".png"), wxBITMAP_TYPE_PNG));
    return image;
}

} // namespace qm::test
