/*
 * Edits a print layout in a modal dialog: the paper of the shared printer data, the image count,
 * the cells' aspect, two titles, and the printed area, shown as a rectangle with eight handles
 * dragged over a scaled picture of the sheet. CPrinterPaper reads and sets up the printer data
 * that AppPrintData holds. Each change follows one path: TakeFromControls reads the edits into the
 * members, FitSheetPicture rescales the sheet and its usable area, and RecalcGrid lets
 * ChoosePrintGrid pick lines, columns and cell size for the rectangle. TransferToControls then
 * writes the numbers back, with m_filling set while it does. OK turns the rectangle into margins
 * and writes the layout.
 */
#include "shell/gui/print_config_dlg.h"

#include "engine/manual_page.h"
#include "platform/gui/string_text.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/cmndata.h>
#include <wx/dcclient.h>
#include <wx/docview.h>
#include <wx/panel.h>
#include <wx/paper.h>
#include <wx/printdlg.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The sheet picture is a square this many pixels wide, and the sheet is fitted inside it; the
// rectangle, the cells and the grid are all measured in these screen pixels.
constexpr int kSheetSide = 220;
// Room in the title field beside its text: the field's borders and the cursor.
constexpr int kTitleFieldPadding = 24;
// Indexes into m_numbers, in the order the edits are built and filled; those from kLinesEdit on
// are read-only results of the grid.
constexpr int kPaperWidthEdit = 0;
constexpr int kPaperHeightEdit = 1;
constexpr int kAspectWidthEdit = 2;
constexpr int kAspectHeightEdit = 3;
constexpr int kLinesEdit = 4;
constexpr int kColumnsEdit = 5;

// A number of at least 1 from an edit, else the value it had.
int PositiveNumber(const wxTextCtrl* edit, int previous) {
    long value = 0;
    // ToLong fails on empty or non-numeric text, so such text also keeps the previous value; the
    // upper bound keeps the cast to int exact.
    if (edit && edit->GetValue().ToLong(&value) && value >= 1 && value <= 100000) {
        return static_cast<int>(value);
    }
    return previous;
}

// TrackRect holds four edges, while wxRect holds a corner and a size.
wxRect ToRect(const TrackRect& rect) {
    return {rect.left, rect.top, rect.Width(), rect.Height()};
}

} // namespace

wxPrintData& AppPrintData() {
    // With a document manager the print data is its page setup data, so page setup and printing
    // share one printer and paper; without one, a static copy serves for the program's run.
    if (wxDocManager* manager = wxDocManager::GetDocumentManager()) {
        return manager->GetPageSetupDialogData().GetPrintData();
    }
    static wxPrintData data;
    return data;
}

std::string CPrinterPaper::GetDeviceName() const {
    const wxString name = AppPrintData().GetPrinterName();
    // An empty printer name stands for the system's default printer, shown with a loaded text.
    return name.empty() ? qm::LoadString(IDS_DEFAULT_PRINTER) : name.utf8_string();
}

bool CPrinterPaper::GetPaperSize(int& widthMm, int& heightMm) const {
    const wxPrintData& data = AppPrintData();
    wxSize size = data.GetPaperSize();
    // Print data that carries only a paper id gets its size from the paper database, which holds
    // tenths of a millimetre: 2100 by 2970 becomes 210 by 297.
    if ((size.x <= 0 || size.y <= 0) && wxThePrintPaperDatabase) {
        if (const wxPrintPaperType* type =
                wxThePrintPaperDatabase->FindPaperType(data.GetPaperId())) {
            size = type->GetSize() / 10;
        }
    }
    // Sizes come portrait, so landscape swaps them: 210 by 297 becomes 297 by 210.
    if (data.GetOrientation() == wxLANDSCAPE) {
        std::swap(size.x, size.y);
    }
    widthMm = size.x;
    heightMm = size.y;
    return widthMm > 0 && heightMm > 0;
}

bool CPrinterPaper::RunSetup(wxWindow* parent) {
    wxPageSetupDialogData data(AppPrintData());
    wxPageSetupDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    // The dialog worked on its own copy; nothing reaches AppPrintData until the choice has been
    // checked.
    const wxPrintData& chosen = dialog.GetPageSetupDialogData().GetPrintData();
    const wxSize size = chosen.GetPaperSize();
    // A setup that reports no paper keeps the previous printer data.
    if (chosen.GetPaperId() == wxPAPER_NONE && (size.x <= 0 || size.y <= 0)) {
        return false;
    }
    // The choice is put in place first because GetPaperSize reads AppPrintData; a paper it cannot
    // size is undone, so every false return leaves the previous data in place.
    const wxPrintData previous = AppPrintData();
    AppPrintData() = chosen;
    int width = 0;
    int height = 0;
    if (!GetPaperSize(width, height)) {
        AppPrintData() = previous;
        return false;
    }
    return true;
}

int CMarginTracker::HitTest(int x, int y) const {
    // A point within half a handle of a handle's centre, on both axes, hits that handle.
    const int half = kHandleSize / 2;
    // Column 0 lies half a handle left of the rectangle, 1 midway and 2 half a handle right, and
    // the rows likewise. With left 20, right 100 and a handle of 6, the centres are 17, 60 and
    // 103.
    const int xs[3] = {m_rect.left - half, (m_rect.left + m_rect.right) / 2, m_rect.right + half};
    const int ys[3] = {m_rect.top - half, (m_rect.top + m_rect.bottom) / 2, m_rect.bottom + half};
    // Handle centres lie just outside the rectangle, in the class library's hit order.
    const std::pair<int, int> handles[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2},
                                           {1, 0}, {2, 1}, {1, 2}, {0, 1}};
    // The handles array is indexed by the hit code itself, so the codes from kHitTopLeft to
    // kHitLeft must run 0 to 7 in this order. Handles are tried before the inside, so a handle
    // reaching into the rectangle wins.
    for (int hit = kHitTopLeft; hit <= kHitLeft; ++hit) {
        const auto [column, line] = handles[hit];
        if (std::abs(x - xs[column]) <= half && std::abs(y - ys[line]) <= half) {
            return hit;
        }
    }
    // Half-open: a point on the right or bottom edge is not inside.
    if (x >= m_rect.left && x < m_rect.right && y >= m_rect.top && y < m_rect.bottom) {
        return kHitMiddle;
    }
    return kHitNothing;
}

void CMarginTracker::Draw(wxDC& dc) const {
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(ToRect(m_rect));
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    // Each square is placed by its top-left corner so that its centre is the one HitTest tests.
    // All eight lie just outside the rectangle, the four side handles centred along their side.
    const int xs[3] = {m_rect.left - kHandleSize, (m_rect.left + m_rect.right - kHandleSize) / 2,
                       m_rect.right};
    const int ys[3] = {m_rect.top - kHandleSize, (m_rect.top + m_rect.bottom - kHandleSize) / 2,
                       m_rect.bottom};
    for (int column = 0; column < 3; ++column) {
        for (int line = 0; line < 3; ++line) {
            // The centre cell is skipped, because the rectangle is moved by grabbing its inside.
            if (column != 1 || line != 1) {
                dc.DrawRectangle(xs[column], ys[line], kHandleSize, kHandleSize);
            }
        }
    }
}

CPrintConfigDlg::CPrintConfigDlg(wxWindow* parent, const PrintLayout& layout,
                                 std::unique_ptr<CPrinterPaper> paper)
    : wxDialog(parent, wxID_ANY, qm::gui::LoadText(IDS_PRINT_CONFIG_CAPTION)), m_layout(layout),
      m_paper(paper ? std::move(paper) : std::make_unique<CPrinterPaper>()) {
    ClampPrintLayout(m_layout);
    // Controls come first, since ReadPaper fills them. PlaceSheet fails when the printer data has
    // no paper; ShowModal then asks for one.
    BuildControls();
    m_control = {0, 0, kSheetSide, kSheetSide};
    PlaceSheet();
}

bool CPrintConfigDlg::PlaceSheet() {
    if (!ReadPaper()) {
        return false;
    }
    // FitSheetPicture sets the rectangle to the whole usable area, and the layout's margins then
    // replace it, so the dialog opens on the margins last saved.
    FitSheetPicture();
    m_tracker.m_rect = MarginsToRect(m_tracker.m_limits, m_layout);
    RecalcGrid();
    return true;
}

CPrintConfigDlg::~CPrintConfigDlg() = default;

bool CPrintConfigDlg::ReadPaper() {
    int width = 0;
    int height = 0;
    if (!m_paper->GetPaperSize(width, height)) {
        return false;
    }
    m_paperWidth = width;
    m_paperHeight = height;
    m_printerName->SetLabel(wxString::FromUTF8(m_paper->GetDeviceName()));
    // The controls get the new paper size before any fit, because FitSheetPicture reads it back
    // from the edits.
    TransferToControls();
    return true;
}

// Without printer defaults (a fresh start) the printer is set up first; a paper chosen there
// opens the sheet, none cancels.
int CPrintConfigDlg::ShowModal() {
    int width = 0;
    int height = 0;
    // A paper already known skips setup. Otherwise a cancelled setup, or a paper PlaceSheet cannot
    // read, ends with wxID_CANCEL and the dialog never shows.
    if (!m_paper->GetPaperSize(width, height) &&
        (!m_paper->RunSetup(GetParent()) || !PlaceSheet())) {
        return wxID_CANCEL;
    }
    return wxDialog::ShowModal();
}

void CPrintConfigDlg::BuildControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* printer = new wxBoxSizer(wxHORIZONTAL);
    printer->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_PRINT_CONFIG_PRINTER)), 0,
                 wxALIGN_CENTER_VERTICAL);
    m_printerName = new wxStaticText(this, 1063, wxEmptyString);
    printer->Add(m_printerName, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    auto* settings = new wxButton(this, 1011, qm::gui::LoadText(IDS_PRINT_CONFIG_SETTINGS));
    settings->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrinterSettings(); });
    printer->Add(settings, 0, wxLEFT, 6);
    top->Add(printer, 0, wxEXPAND | wxALL, 8);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    m_sheetPicture = new wxPanel(this, 1073, wxDefaultPosition, wxSize(kSheetSide, kSheetSide));
    // The paint handler clears the whole panel itself, so no background erase is wanted.
    m_sheetPicture->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_sheetPicture->Bind(wxEVT_PAINT, &CPrintConfigDlg::OnPaintSheet, this);
    m_sheetPicture->Bind(wxEVT_LEFT_DOWN, &CPrintConfigDlg::OnSheetMouse, this);
    m_sheetPicture->Bind(wxEVT_LEFT_UP, &CPrintConfigDlg::OnSheetMouse, this);
    m_sheetPicture->Bind(wxEVT_MOTION, &CPrintConfigDlg::OnSheetMouse, this);
    middle->Add(m_sheetPicture, 0, wxALL, 4);

    auto* fields = new wxFlexGridSizer(2, 4, 6);
    const auto addRow = [this, fields](UINT label, wxWindow* control) {
        fields->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(label)), 0,
                    wxALIGN_CENTER_VERTICAL);
        fields->Add(control, 0, wxEXPAND);
    };
    auto* imagesRow = new wxBoxSizer(wxHORIZONTAL);
    m_images = new wxTextCtrl(this, 1007, wxEmptyString, wxDefaultPosition, wxSize(60, -1));
    auto* spin = new wxSpinButton(this, 1064, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // OnSpinImages resets the spin to 0 after each click, so its position after a click is the
    // step, +1 or -1; the wide range keeps it from stopping at an end.
    spin->SetRange(-1000, 1000);
    spin->SetValue(0);
    spin->Bind(wxEVT_SPIN, &CPrintConfigDlg::OnSpinImages, this);
    imagesRow->Add(m_images, 1);
    imagesRow->Add(spin, 0, wxLEFT, 2);
    fields->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_PRINT_CONFIG_IMAGES)), 0,
                wxALIGN_CENTER_VERTICAL);
    fields->Add(imagesRow, 0, wxEXPAND);
    const UINT labels[] = {IDS_PRINT_CONFIG_PAPER_WIDTH,  IDS_PRINT_CONFIG_PAPER_HEIGHT,
                           IDS_PRINT_CONFIG_ASPECT_WIDTH, IDS_PRINT_CONFIG_ASPECT_HEIGHT,
                           IDS_PRINT_CONFIG_LINES,        IDS_PRINT_CONFIG_COLUMNS};
    for (int i = 0; i < 6; ++i) {
        // Lines and columns are results of the grid, so only the four edits before them take
        // typing.
        const long style = i >= kLinesEdit ? wxTE_READONLY : 0;
        m_numbers[i] = new wxTextCtrl(this, 1067 + i, wxEmptyString, wxDefaultPosition,
                                      wxSize(60, -1), style | wxTE_PROCESS_ENTER);
        addRow(labels[i], m_numbers[i]);
        if (i < kLinesEdit) {
            // Paper and aspect edits take effect when the focus leaves them. The sheet is
            // refitted, which resets the rectangle to the whole usable area, and the grid is
            // chosen again.
            m_numbers[i]->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
                event.Skip();
                FitSheetPicture();
                RecalcGrid();
            });
        }
    }
    m_cellWidthText = new wxStaticText(this, 1074, wxEmptyString);
    m_cellHeightText = new wxStaticText(this, 1075, wxEmptyString);
    addRow(IDS_PRINT_CONFIG_CELL_WIDTH, m_cellWidthText);
    addRow(IDS_PRINT_CONFIG_CELL_HEIGHT, m_cellHeightText);
    middle->Add(fields, 1, wxALL, 4);
    top->Add(middle, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

    auto* titles = new wxFlexGridSizer(2, 4, 6);
    titles->AddGrowableCol(1);
    m_pageTitle = new wxTextCtrl(this, 1077, wxEmptyString, wxDefaultPosition, wxSize(360, -1));
    // Wide enough for the whole title, the program's long default among them.
    const int titleWidth = m_pageTitle->GetTextExtent(wxString::FromUTF8(m_layout.pageTitle)).x;
    m_pageTitle->SetMinSize(wxSize(std::max(360, titleWidth + kTitleFieldPadding), -1));
    m_imageTitle = new wxTextCtrl(this, 1076, wxEmptyString);
    titles->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_PRINT_CONFIG_PAGE_TITLE)), 0,
                wxALIGN_CENTER_VERTICAL);
    titles->Add(m_pageTitle, 1, wxEXPAND);
    titles->Add(new wxStaticText(this, wxID_ANY, qm::gui::LoadText(IDS_PRINT_CONFIG_IMAGE_TITLE)),
                0, wxALIGN_CENTER_VERTICAL);
    titles->Add(m_imageTitle, 1, wxEXPAND);
    top->Add(titles, 0, wxEXPAND | wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* help = new wxButton(this, 9, qm::gui::LoadText(IDS_PRINT_CONFIG_HELP));
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); });
    auto* ok = new wxButton(this, wxID_OK);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    buttons->Add(help);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL));
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    // Each keystroke in the images edit chooses the grid again; m_filling skips this while the
    // dialog writes the edits itself.
    m_images->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_filling) {
            RecalcGrid();
        }
    });
}

void CPrintConfigDlg::TransferToControls() {
    m_filling = true;
    m_images->ChangeValue(wxString::Format("%d", m_layout.images));
    m_pageTitle->ChangeValue(wxString::FromUTF8(m_layout.pageTitle));
    m_imageTitle->ChangeValue(wxString::FromUTF8(m_layout.imageTitle));
    const int values[6] = {m_paperWidth,   m_paperHeight,  m_aspectWidth,
                           m_aspectHeight, m_layout.lines, m_layout.columns};
    for (int i = 0; i < 6; ++i) {
        m_numbers[i]->ChangeValue(wxString::Format("%d", values[i]));
    }
    m_cellWidthText->SetLabel(wxString::Format("%d", m_cellWidth));
    m_cellHeightText->SetLabel(wxString::Format("%d", m_cellHeight));
    m_filling = false;
}

// Values below 1 are refused: the edit shows the previous one again.
void CPrintConfigDlg::TakeFromControls() {
    long images = 1;
    // Text that is not a number keeps the previous count; a number is clamped to 1 through
    // kMaxPrintGrid, so 0 becomes 1.
    if (!m_images->GetValue().ToLong(&images)) {
        images = m_layout.images;
    }
    m_layout.images = static_cast<int>(std::clamp<long>(images, 1, kMaxPrintGrid));
    m_paperWidth = PositiveNumber(m_numbers[kPaperWidthEdit], m_paperWidth);
    m_paperHeight = PositiveNumber(m_numbers[kPaperHeightEdit], m_paperHeight);
    m_aspectWidth = PositiveNumber(m_numbers[kAspectWidthEdit], m_aspectWidth);
    m_aspectHeight = PositiveNumber(m_numbers[kAspectHeightEdit], m_aspectHeight);
    m_layout.pageTitle = m_pageTitle->GetValue().utf8_string();
    m_layout.imageTitle = m_imageTitle->GetValue().utf8_string();
}

void CPrintConfigDlg::FitSheetPicture() {
    TakeFromControls();
    // FitSheet places a sheet of the paper's size inside m_control. The usable area of that sheet
    // becomes the limits that margins are measured within, and the rectangle starts as all of it.
    m_sheet = FitSheet(m_control, m_paperWidth, m_paperHeight);
    m_tracker.m_limits = UsableSheetArea(m_sheet);
    m_tracker.m_rect = m_tracker.m_limits;
    m_sheetPicture->Refresh();
    TransferToControls();
}

void CPrintConfigDlg::RecalcGrid() {
    TakeFromControls();
    // The grid fits m_layout.images cells of the aspect m_aspectWidth to m_aspectHeight, spaced by
    // m_gap, into the rectangle's picture pixels.
    const PrintGrid grid =
        ChoosePrintGrid(m_layout.images, m_tracker.m_rect.Width(), m_tracker.m_rect.Height(),
                        m_aspectWidth, m_aspectHeight, m_gap);
    m_layout.lines = grid.lines;
    m_layout.columns = grid.columns;
    m_cellWidth = grid.cellWidth;
    m_cellHeight = grid.cellHeight;
    // An empty field, for example, leaves the previous count to the grid but stays empty instead
    // of jumping back while the user types.
    const wxString typed = m_images->GetValue();
    TransferToControls();
    // The user's typing stays as typed; the clamped number is what the grid used.
    m_filling = true;
    m_images->ChangeValue(typed);
    m_filling = false;
    m_sheetPicture->Refresh();
}

void CPrintConfigDlg::OnSpinImages(wxSpinEvent& event) {
    long images = 1;
    m_images->GetValue().ToLong(&images);
    // The spin's position is the step, so 5 images and an up click give 6; the result is clamped
    // like a typed count.
    images = std::clamp<long>(images + event.GetPosition(), 1, kMaxPrintGrid);
    // Back to 0, so the next click is again a step of one.
    static_cast<wxSpinButton*>(event.GetEventObject())->SetValue(0);
    // ChangeValue sends no text event, so the grid is chosen here directly.
    m_images->ChangeValue(wxString::Format("%ld", images));
    RecalcGrid();
}

void CPrintConfigDlg::OnPrinterSettings() {
    // The paper and the printer name change only when setup succeeds; the controls are refreshed
    // either way.
    if (m_paper->RunSetup(this)) {
        int width = 0;
        int height = 0;
        if (m_paper->GetPaperSize(width, height)) {
            m_paperWidth = width;
            m_paperHeight = height;
        }
        m_printerName->SetLabel(wxString::FromUTF8(m_paper->GetDeviceName()));
    }
    // The edits get the new paper size before FitSheetPicture reads them back; in the other order,
    // the old size left in the edits would overwrite it. The refit also sets the rectangle to the
    // new sheet's whole usable area.
    TransferToControls();
    FitSheetPicture();
    RecalcGrid();
}

// Applies an offset, measured from the drag's start, to the rectangle: the hit decides which edges
// move, and the middle moves all four. The right handle dragged 15 pixels right moves only the
// right edge, from 100 to 115.
void CPrintConfigDlg::DragTracker(int hit, int dx, int dy) {
    TrackRect rect = m_tracker.m_rect;
    const bool left = hit == kHitTopLeft || hit == kHitBottomLeft || hit == kHitLeft;
    const bool right = hit == kHitTopRight || hit == kHitBottomRight || hit == kHitRight;
    const bool top = hit == kHitTopLeft || hit == kHitTopRight || hit == kHitTop;
    const bool bottom = hit == kHitBottomLeft || hit == kHitBottomRight || hit == kHitBottom;
    if (hit == kHitMiddle) {
        rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    }
    rect.left += left ? dx : 0;
    rect.right += right ? dx : 0;
    rect.top += top ? dy : 0;
    rect.bottom += bottom ? dy : 0;
    // AdjustRect may change the candidate before the comparison, and the grid is chosen again only
    // when the rectangle really changed.
    m_tracker.AdjustRect(hit, rect);
    if (!(rect == m_tracker.m_rect)) {
        m_tracker.m_rect = rect;
        RecalcGrid();
    }
}

void CPrintConfigDlg::OnSheetMouse(wxMouseEvent& event) {
    const wxPoint point = event.GetPosition();
    if (event.LeftDown()) {
        m_dragHit = m_tracker.HitTest(point.x, point.y);
        if (m_dragHit != kHitNothing) {
            m_dragStart = point;
            m_dragRect = m_tracker.m_rect;
            // Capture keeps the drag's motion and release coming while the pointer is outside the
            // picture.
            m_sheetPicture->CaptureMouse();
        }
        return;
    }
    if (event.Dragging() && m_dragHit != kHitNothing) {
        // Each motion restores the rectangle as it was at the press and applies the whole offset
        // from the press point, so steps that AdjustRect cut short do not add up.
        m_tracker.m_rect = m_dragRect;
        DragTracker(m_dragHit, point.x - m_dragStart.x, point.y - m_dragStart.y);
        return;
    }
    if (event.LeftUp() && m_dragHit != kHitNothing) {
        m_dragHit = kHitNothing;
        if (m_sheetPicture->HasCapture()) {
            m_sheetPicture->ReleaseMouse();
        }
        return;
    }
    // Cursors in hit-code order, so a hit indexes the table: four corners, four sides, then the
    // middle. Outside the rectangle the default cursor returns.
    static const wxStockCursor kCursors[] = {
        wxCURSOR_SIZENWSE, wxCURSOR_SIZENESW, wxCURSOR_SIZENWSE, wxCURSOR_SIZENESW, wxCURSOR_SIZENS,
        wxCURSOR_SIZEWE,   wxCURSOR_SIZENS,   wxCURSOR_SIZEWE,   wxCURSOR_SIZING};
    const int hit = m_tracker.HitTest(point.x, point.y);
    m_sheetPicture->SetCursor(hit == kHitNothing ? wxNullCursor : wxCursor(kCursors[hit]));
}

void CPrintConfigDlg::OnPaintSheet(wxPaintEvent&) {
    wxPaintDC dc(m_sheetPicture);
    dc.SetBackground(wxBrush(m_sheetPicture->GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(ToRect(m_sheet));
    const TrackRect& area = m_tracker.m_rect;
    // Cells are clipped to the rectangle, so a grid larger than the rectangle is cut at its edges.
    dc.SetClippingRegion(ToRect(area));
    dc.SetBrush(wxBrush(wxColour(235, 235, 235)));
    dc.SetBackgroundMode(wxTRANSPARENT);
    const int columns = std::max(1, m_layout.columns);
    // The columns are centred across the rectangle, while rows start at its top and are m_gap
    // apart. With width 150 and 3 columns of 40 the offset is 15, and image 5 (k 4) sits at left +
    // 55, one cell height plus gap below the top.
    const int offset = (area.Width() - columns * m_cellWidth) / 2;
    for (int k = 0; k < m_layout.images; ++k) {
        const int x = area.left + offset + (k % columns) * m_cellWidth;
        const int y = area.top + (k / columns) * (m_cellHeight + m_gap);
        // One pixel smaller than the cell, so neighbouring cells' borders do not overlap.
        const wxRect box(x, y, std::max(0, m_cellWidth - 1), std::max(0, m_cellHeight - 1));
        dc.DrawRectangle(box);
        dc.DrawLabel(wxString::Format("%d", k + 1), box, wxALIGN_CENTER);
    }
    // The handles are drawn after the clip is removed, because they lie outside the rectangle.
    dc.DestroyClippingRegion();
    m_tracker.Draw(dc);
}

void CPrintConfigDlg::OnOK() {
    // Catches edits typed but not yet left, the titles and the image count among them.
    TakeFromControls();
    // Pixels back to percent lose a little each time, so an untouched rectangle keeps its
    // percentages instead of creeping smaller with every OK.
    if (!(m_tracker.m_rect == MarginsToRect(m_tracker.m_limits, m_layout))) {
        RectToMargins(m_tracker.m_limits, m_tracker.m_rect, m_layout);
    }
    // WritePrintLayout stores the layout before the dialog ends with wxID_OK.
    WritePrintLayout(m_layout);
    EndModal(wxID_OK);
}

void CPrintConfigDlg::OnHelp() {
    OpenManualPage(ManualPage::kPrintConfiguration);
}
