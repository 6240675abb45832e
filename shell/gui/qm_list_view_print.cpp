/*
 * Prints the list view's selected rows as a grid of pictures, lines by columns on each page.
 * CQMListPrintout hands the toolkit's printing loop to the view: it asks GetPrintPageCount for the
 * page range and, for each page, fits the printer's device context with FitPrintoutToPage and
 * calls OnPrint. OnPrint draws the page title, places the cells inside the layout's percentage
 * margins, and takes the cells' proportions from the first selected picture that loads. Each cell
 * holds the picture stretched to the cell, or a framed text for recordings and for files that do
 * not load, with the image title below it.
 */
#include "engine/keyword_expansion.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "shell/gui/print_commands.h"
#include "shell/gui/qm_list_view.h"

#include <algorithm>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/print.h>

namespace {

// Proportions used when no selected picture loads, for example when every selected row is a
// recording.
constexpr int kDefaultPictureWidth = 320;
constexpr int kDefaultPictureHeight = 200;

// The class library's printout over the list view's own page printing.
class CQMListPrintout : public wxPrintout {
public:
    // The print queue names the job after the camera.
    explicit CQMListPrintout(CQMListView& view)
        : wxPrintout(view.GetDocument() ? view.GetDocument()->GetUserReadableName() : wxString()),
          m_view(view) {}

    // Pages run from 1 to the count, which is worked out again from the current selection on each
    // call.
    bool HasPage(int page) override { return page >= 1 && page <= m_view.GetPrintPageCount(); }
    void GetPageInfo(int* minPage, int* maxPage, int* fromPage, int* toPage) override {
        // At least one page is reported, so the dialog's page range stays valid even with nothing
        // selected.
        const int pages = std::max(1, m_view.GetPrintPageCount());
        *minPage = 1;
        *maxPage = pages;
        *fromPage = 1;
        *toPage = pages;
    }

    // The page is drawn in the printer's pixels, which the preview scales to its window.
    bool OnPrintPage(int page) override {
        wxDC* dc = GetDC();
        if (!dc) {
            // Without a device context the page is not drawn, and returning false ends the
            // printing.
            return false;
        }
        const PrinterPage printed = FitPrintoutToPage(*this);
        m_view.OnPrint(*dc, page, printed.width, printed.height, printed.dpiX, printed.dpiY);
        return true;
    }

private:
    CQMListView& m_view;
};

// Stretched by the device context itself: printers and the preview scale logical units, which
// a bitmap drawn at its own size would not follow.
void DrawStretched(wxDC& dc, const CImage& picture, int x, int y, int width, int height) {
    wxBitmap bitmap = picture.MakeBitmap();
    if (!bitmap.IsOk()) {
        return;
    }
    wxMemoryDC source(bitmap);
    dc.StretchBlit(x, y, width, height, &source, 0, 0, bitmap.GetWidth(), bitmap.GetHeight());
}

bool IsRecording(const CImageEntry* record) {
    // Either the event type or the file format marks a record as a recording.
    return record->m_eventType == EVT_AVI || record->m_format == FMT_AVI;
}

// A cell without a picture to print says what stands there, in a frame of the picture's size.
void DrawPlaceholder(wxDC& dc, UINT textId, int x, int y, int width, int height) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(x, y, width, height);
    const wxString text = qm::gui::LoadText(textId);
    const wxSize size = dc.GetTextExtent(text);
    // The text is centred in the frame; a text wider than the frame starts left of it.
    dc.DrawText(text, x + (width - size.x) / 2, y + (height - size.y) / 2);
}

void DrawCell(wxDC& dc, const CImageEntry& record, int x, int y, int width, int height) {
    // A cell of zero or negative size draws nothing; the caller passes the cell size less one
    // pixel, which can reach zero.
    if (width <= 0 || height <= 0) {
        return;
    }
    CImage picture;
    if (IsRecording(&record)) {
        DrawPlaceholder(dc, IDS_PRINT_RECORDING, x, y, width, height);
    } else if (picture.Load(record.GetFullPath())) {
        DrawStretched(dc, picture, x, y, width, height);
    } else {
        DrawPlaceholder(dc, IDS_PRINT_PICTURE_MISSING, x, y, width, height);
    }
}

} // namespace

int CQMListView::GetPrintPageCount() const {
    return PrintPageCount(static_cast<int>(GetSelectedRows().size()), m_layout.lines,
                          m_layout.columns);
}

void CQMListView::OnPrint(wxDC& dc, int page, int width, int height, int dpiX, int dpiY) {
    // A copy is clamped, so the view's stored layout keeps the user's values.
    PrintLayout layout = m_layout;
    ClampPrintLayout(layout);
    const int lineHeight =
        DrawPrintPageTitle(dc, ExpandKeywords(&m_camera, layout.pageTitle), width, 0, dpiY);

    // Margins are percentages of the printable area: with a width of 4800 and a left of 10, the
    // cells start at 480. Top and bottom leave out the title line's height.
    const int left = width * layout.left / 100;
    const int right = width * layout.right / 100;
    const int top = (height - lineHeight) * layout.top / 100;
    const int bottom = (height - lineHeight) * layout.bottom / 100;
    const std::vector<long> selected = GetSelectedRows();
    // With nothing selected, the page carries only its title.
    if (selected.empty()) {
        return;
    }
    // The proportions come from the first picture that loads.
    int pictureWidth = kDefaultPictureWidth;
    int pictureHeight = kDefaultPictureHeight;
    // Each selected row's file may be loaded in turn until one gives a picture of non-zero size.
    for (long row : selected) {
        CImage picture;
        if (!IsRecording(m_rows[row]) && picture.Load(m_rows[row]->GetFullPath()) &&
            picture.GetWidth() > 0 && picture.GetHeight() > 0) {
            pictureWidth = picture.GetWidth();
            pictureHeight = picture.GetHeight();
            break;
        }
    }
    const PrintCells cells = FitPrintCells(right - left, bottom - top, layout.lines, layout.columns,
                                           lineHeight, pictureWidth, pictureHeight, dpiX, dpiY);
    for (int line = 0; line < layout.lines; ++line) {
        for (int column = 0; column < layout.columns; ++column) {
            const long n = column + layout.columns * (line + (page - 1L) * layout.lines);
            // When the selection runs out, the rest of the page stays empty.
            if (n >= static_cast<long>(selected.size())) {
                return;
            }
            const CImageEntry* record = m_rows[selected[n]];
            const int x = left + cells.offset + column * cells.cellWidth;
            // Each line is one cell high plus one title line, and the first line starts a title
            // line below the top margin.
            const int y = top + lineHeight + line * (cells.cellHeight + lineHeight);
            // One pixel less each way keeps a gap between neighbouring cells.
            DrawCell(dc, *record, x, y, cells.cellWidth - 1, cells.cellHeight - 1);
            dc.DrawText(wxString::FromUTF8(ExpandKeywords(&m_camera, layout.imageTitle, record)), x,
                        y + cells.cellHeight);
        }
    }
}

void CQMListView::OnFilePrint(bool prompt) {
    // The dialog's parent is the list's top-level window, or none without a list control. The
    // factory makes a fresh printout each time one is needed.
    PrintPages(
        m_list ? wxGetTopLevelParent(m_list) : nullptr,
        [this] { return new CQMListPrintout(*this); }, prompt);
}

void CQMListView::OnFilePrintPreview() {
    ShowPrintPreview(m_list ? wxGetTopLevelParent(m_list) : nullptr,
                     [this] { return new CQMListPrintout(*this); });
}
