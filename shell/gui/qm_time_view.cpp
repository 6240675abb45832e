/*
 * Charts the camera's records over time in a scrolled window. The x axis is a time window at one
 * level from hour to year, and a mark's height is its counter relative to the largest counter.
 * Marks are coloured by event type and by selection, and the selection lives in the records
 * themselves, so other views see it. m_chart is the chart rectangle from the last screen draw: the
 * mouse hit tests and the caret depend on it, and printing swaps it only while drawing.
 * m_windowChosen tells whether the window still follows the records or the user has placed it by
 * zooming, paging or moving to a selected record. Store notifications arrive through OnUpdate and
 * become partial repaints, rescaling or re-placing the window. A band dragged with the mouse sets
 * the selection, and a double click selects the nearest record in every view.
 */
#include "shell/gui/qm_time_view.h"

#include "engine/app_services.h"
#include "engine/image_entry.h"
#include "engine/keyword_expansion.h"
#include "engine/quillmere_doc.h"
#include "platform/gui/string_text.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "shell/gui/close_rule.h"
#include "shell/gui/create_avi_command.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/main_menus.h"
#include "shell/gui/print_commands.h"
#include "shell/gui/shell_ids.h"
#include "shell/print_layout.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <wx/accel.h>
#include <wx/caret.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/print.h>
#include <wx/settings.h>

namespace {

constexpr int kTextGap = 5;
constexpr int kTitleGap = 2;
constexpr int kScreenDpi = 96;
constexpr int kLegendSample = 20;
// After a click or band selection, the cursor's time waits this many seconds before replacing that
// status text.
constexpr std::time_t kCursorTimeQuietSeconds = 5;
constexpr int kYDivisions = 10;
constexpr int kYThickPeriod = 5;
constexpr int kRemovedStripHalfWidth = 2;
// After a delete, the y scale does not fall below this counter.
constexpr unsigned kCounterAfterDelete = 100;

const wxColour kGridColour(192, 192, 192);

// The chart's texts in a Swiss font of one text unit.
wxFont ChartFont(int unit) {
    // The size gives only a height in pixels, so texts grow with the area's text unit.
    return wxFont(wxFontInfo(wxSize(0, unit)).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
}

bool InBand(const wxRect& band, int x, int y) {
    // Both edges are inclusive, because GetRight and GetBottom are the last pixel inside.
    return x >= band.x && x < band.GetRight() + 1 && y >= band.y && y < band.GetBottom() + 1;
}

// The chart prints on one page, drawn by the view into the printer's device context.
class CTimeViewPrintout : public wxPrintout {
public:
    explicit CTimeViewPrintout(CQMTimeView& view) : wxPrintout("TimeView"), m_view(view) {}

    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* selFrom, int* selTo) override {
        *minPage = *maxPage = *selFrom = *selTo = 1;
    }
    bool OnPrintPage(int page) override {
        wxDC* dc = GetDC();
        // Only the first page exists.
        if (!dc || page != 1) {
            return false;
        }
        const PrinterPage printed = FitPrintoutToPage(*this);
        // The title sits at the top margin, and the chart's area starts below it and stays inside
        // the margins.
        const int title = DrawPrintPageTitle(*dc, m_view.GetPrintPageTitle(), printed.width,
                                             printed.MarginY(), printed.dpiY);
        m_view.OnPrint(*dc,
                       ChartRect{printed.MarginX(), printed.MarginY() + title,
                                 printed.width - printed.MarginX(),
                                 printed.height - printed.MarginY()},
                       printed.dpiY);
        return true;
    }

private:
    CQMTimeView& m_view;
};

} // namespace

CQMTimeView::CQMTimeView(wxWindow* parent, int id, CQuillmereDoc& doc)
    : wxScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      m_doc(doc), m_now([] { return std::time(nullptr); }) {
    // The toolkit does not erase the background before a paint; the chart draws its own.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_SHOW, &CQMTimeView::OnShow, this);
    Bind(wxEVT_SIZE, &CQMTimeView::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CQMTimeView::OnLButtonDown, this);
    Bind(wxEVT_LEFT_UP, &CQMTimeView::OnLButtonUp, this);
    Bind(wxEVT_MOTION, &CQMTimeView::OnMouseMove, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CQMTimeView::OnCaptureLost, this);
    Bind(wxEVT_RIGHT_DOWN, &CQMTimeView::OnRButtonDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CQMTimeView::OnLButtonDblClk, this);
    for (UINT command : {ID_CHART_ZOOM_IN, ID_CHART_ZOOM_OUT, ID_CHART_NEXT_PAGE,
                         ID_CHART_PREVIOUS_PAGE, ID_EDIT_DELETE, ID_EDIT_SELECT_ALL, ID_CREATE_AVI,
                         ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW}) {
        Bind(wxEVT_MENU, &CQMTimeView::OnMenuCommand, this, static_cast<int>(command));
        Bind(wxEVT_UPDATE_UI, &CQMTimeView::OnUpdateCommand, this, static_cast<int>(command));
    }
    wxAcceleratorEntry keys[] = {
        {wxACCEL_NORMAL, WXK_DELETE, MenuIdOf(ID_EDIT_DELETE)},
        {wxACCEL_CTRL, 'A', MenuIdOf(ID_EDIT_SELECT_ALL)},
    };
    // Delete and Ctrl+A send the commands' alias numbers, which TryBefore turns back into the ones
    // bound above.
    SetAcceleratorTable(wxAcceleratorTable(2, keys));
    for (int i = 0; i <= kYDivisions; ++i) {
        // Eleven labels, 0 to 100 in steps of 10, one for each horizontal grid line and for both
        // ends.
        m_yLabels.push_back(std::to_string(i * 10));
    }
    m_yTitle = qm::LoadString(IDS_CHART_CHANGES) + " (%)";
    m_red = wxPen(wxColour(255, 0, 0));
    m_green = wxPen(wxColour(0, 255, 0));
    m_blue = wxPen(wxColour(0, 0, 255));
    m_cyan = wxPen(wxColour(0, 255, 255));
    m_magenta = wxPen(wxColour(255, 0, 255));
    m_yellow = wxPen(wxColour(255, 255, 0));
    // Paired with RemoveView in the destructor, so the document never notifies a view that is
    // gone.
    m_doc.AddView(this);
}

CQMTimeView::~CQMTimeView() {
    m_doc.RemoveView(this);
}

void CQMTimeView::OnInitialUpdate() {
    // Scrolling moves one pixel per unit over a virtual area of at least the minimum chart size.
    SetScrollbars(1, 1, kMinimumWidth, kMinimumHeight);
    RecountLargest();
    PlaceWindowOnRecords();
}

// Charts the first record's time at a level that reaches the present; without records the current
// hour.
void CQMTimeView::PlaceWindowOnRecords() {
    // Placing the window on the records hands it back to the records: later store changes move it
    // again.
    m_windowChosen = false;
    int level = kChartHour;
    std::time_t reference = Now();
    const auto& images = m_doc.GetImages();
    // With two records or fewer, the window shows the present hour.
    if (images.size() > 2) {
        reference = images.front()->m_time;
        const std::time_t age = Now() - reference;
        const long long days = age / 86400;
        const long long hours = age / 3600;
        // For example, a first record 10 days old gives a month, one 30 hours old gives a day (30
        // − 24 > 1), and one 90 minutes old keeps the hour.
        if (days > 30) {
            level = kChartYear;
        } else if (days > 7) {
            level = kChartMonth;
        } else if (days > 1) {
            level = kChartWeek;
        } else if (hours - 24 * days > 1) {
            level = kChartDay;
        }
    }
    SetupAxes(reference, level);
    // If the window still ends before now, it widens by one level, once only, so it may still fall
    // short of the present.
    if (m_axes.start + m_axes.length < Now() && m_level < kChartYear) {
        SetupAxes(reference, m_level + 1);
    }
}

// Until the user moves the chart it follows the camera: the pictures are read after the view is
// made and new ones arrive later, and a window fixed at the opening hour would leave them out.
void CQMTimeView::FollowRecords() {
    if (!m_windowChosen) {
        PlaceWindowOnRecords();
    }
}

void CQMTimeView::RecountLargest() {
    // The scale starts at 1, so it has a positive value even without records.
    unsigned largest = 1;
    for (const auto& record : m_doc.GetImages()) {
        largest = std::max(largest, static_cast<unsigned>(record->m_counter));
    }
    m_largestCounter = largest;
}

void CQMTimeView::SetupAxes(std::time_t reference, int level) {
    m_reference = reference;
    // Zooming past either end stays at the hour or the year.
    m_level = std::clamp(level, static_cast<int>(kChartHour), static_cast<int>(kChartYear));
    m_axes = MakeChartAxes(reference, m_level);
    // The caret's old position no longer matches the new axes, so it is hidden until PlaceCaret
    // shows it again.
    HideCaret();
    Refresh(false);
}

void CQMTimeView::OnActivateView(bool activate) {
    if (activate) {
        CreateCaret();
        PlaceCaret();
    }
}

void CQMTimeView::CreateCaret() {
    // The caret is as wide as a system border, at least one pixel, and as tall as the chart.
    const int width = std::max(1, wxSystemSettings::GetMetric(wxSYS_BORDER_X));
    SetCaret(new wxCaret(this, width, std::max(1, m_chart.Height())));
}

// Clearing the current record does not wait for the view to be shown: a resize or an activation
// would otherwise read a record the store has freed.
void CQMTimeView::OnUpdate(CImageStoreView*, LPARAM hint, CStoreObject* object) {
    auto* record = dynamic_cast<CImageEntry*>(object);
    // A null object means the whole store changed. A notification about another kind of object
    // leaves record null.
    if (!object || (hint == HINT_IMAGEREMOVED && record == m_current)) {
        m_current = nullptr;
    }
    if (!IsShownOnScreen()) {
        // A hidden view only remembers that it missed something; OnShow recounts and repaints.
        m_missedHints = true;
        return;
    }
    if (!object) {
        RecountLargest();
        FollowRecords();
        Refresh(false);
        return;
    }
    if (!record) {
        return;
    }
    if (hint == HINT_SELECTIMAGE) {
        SelectImage(record);
        return;
    }
    // A new record after the window's end moves a following window. A window the user placed stays
    // where it is.
    if (hint == HINT_IMAGEADDED && record->m_time >= m_axes.start + m_axes.length &&
        !m_windowChosen) {
        RecountLargest();
        FollowRecords();
        return;
    }
    // A new largest counter rescales every mark, so the whole chart is repainted.
    if (hint == HINT_IMAGEADDED && static_cast<unsigned>(record->m_counter) > m_largestCounter) {
        m_largestCounter = static_cast<unsigned>(record->m_counter);
        Refresh(false);
        return;
    }
    if (hint == HINT_IMAGEADDED || hint == HINT_IMAGEREMOVED) {
        // GTK draws only when painting: the record's strip is repainted instead of drawn at once.
        int x = 0;
        int y = 0;
        // The strip is five pixels wide around the record's x. It runs from one text unit above
        // the chart to one below, which covers the ticks of timer records.
        if (ChartPoint(m_chart, m_axes, m_largestCounter, record->m_time, record->m_counter, x,
                       y)) {
            const wxPoint topLeft =
                CalcScrolledPosition(wxPoint(x - kRemovedStripHalfWidth, m_chart.top - m_textUnit));
            RefreshRect(wxRect(topLeft.x, topLeft.y, 2 * kRemovedStripHalfWidth + 1,
                               m_chart.Height() + 2 * m_textUnit + 1),
                        false);
        }
    }
}

void CQMTimeView::OnShow(wxShowEvent& event) {
    // Skipping lets the base class and parents handle the show as well.
    event.Skip();
    if (!event.IsShown()) {
        return;
    }
    if (m_missedHints) {
        m_missedHints = false;
        RecountLargest();
        Refresh(false);
    }
    FollowRecords();
    // The caret is remade each time the view shows, at the chart's current height.
    OnActivateView(true);
}

void CQMTimeView::OnSize(wxSizeEvent& event) {
    event.Skip();
    // A resize moves the caret, but never moves the window to the current record.
    PlaceCaret(false);
}

void CQMTimeView::OnDraw(wxDC& dc) {
    const wxSize client = GetClientSize();
    DrawChart(dc, ChartScreenArea(client.x, client.y), false);
}

// A pixel wide line is a line on the screen but next to nothing on a printer's page: the marks
// and the legend's samples are as wide as a screen's pixel would print.
void CQMTimeView::OnPrint(wxDC& dc, const ChartRect& page, int dpi) {
    const wxSize client = GetClientSize();
    const ChartRect screen = ChartScreenArea(client.x, client.y);
    // At 600 dpi, lines become 6 pixels wide (600 / 96). The width goes back to 1 after printing,
    // so the screen draws stay thin.
    m_lineWidth = std::max(1, dpi / kScreenDpi);
    DrawChart(dc, PrintArea(dc, page, screen), true);
    m_lineWidth = 1;
}

// The chart keeps room for its texts in screen pixels, while the texts grow with the area: at a
// printer's resolution they reach past the area. The area is fitted again into the page less
// what they reach past it on each side; smaller, its texts reach less far, so they stay on the
// page.
ChartRect CQMTimeView::PrintArea(wxDC& dc, const ChartRect& page, const ChartRect& screen) const {
    // The area is fitted once and its texts are measured. The page is then shrunk by however far
    // they reach past each side, and the area is fitted again into what is left.
    const ChartRect area = FitPrintArea(page, screen.Width(), screen.Height());
    const ChartRect texts = TextBox(dc, area);
    const ChartRect inner{page.left + std::max(0, area.left - texts.left),
                          page.top + std::max(0, area.top - texts.top),
                          page.right - std::max(0, texts.right - area.right),
                          page.bottom - std::max(0, texts.bottom - area.bottom)};
    // If the texts would leave no room, the first fit is used, texts overhanging or not.
    if (inner.Width() <= 0 || inner.Height() <= 0) {
        return area;
    }
    return FitPrintArea(inner, screen.Width(), screen.Height());
}

ChartRect CQMTimeView::TextBox(wxDC& dc, const ChartRect& area) const {
    const ChartRect chart = ChartInArea(area);
    ChartRect box = area;
    for (const ChartText& text : LayOutTexts(dc, chart, ChartAreaTextUnit(area))) {
        const wxSize size = dc.GetTextExtent(text.text);
        const wxRect covered(text.at, size);
        box.left = std::min(box.left, covered.GetLeft());
        box.top = std::min(box.top, covered.GetTop());
        // Right and bottom are kept one past the last covered pixel.
        box.right = std::max(box.right, covered.GetRight() + 1);
        box.bottom = std::max(box.bottom, covered.GetBottom() + 1);
    }
    return box;
}

// The page title the image list prints, from the same print layout.
std::string CQMTimeView::GetPrintPageTitle() const {
    // The saved print layout is read over defaults named after the application. Its page title has
    // its keywords expanded for this camera.
    PrintLayout layout = DefaultPrintLayout(CAppServices::GetAppTitle());
    ReadPrintLayout(layout);
    return ExpandKeywords(&m_doc, layout.pageTitle);
}

wxPrintout* CQMTimeView::OnPreparePrinting() {
    return new CTimeViewPrintout(*this);
}

void CQMTimeView::DrawChart(wxDC& dc, const ChartRect& area, bool printing) {
    if (!printing) {
        // Printed pages keep the paper's background, with no gradient.
        DrawGradient(dc, area);
    }
    m_textUnit = ChartAreaTextUnit(area);
    const ChartRect chart = ChartInArea(area);
    // The grid, texts and marks all read m_chart, so the new chart is set before them. When
    // printing, the screen chart is put back at the end, so hit tests and the caret keep their
    // values.
    const ChartRect screenChart = m_chart;
    m_chart = chart;
    DrawGrid(dc);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxBLACK);
    DrawTexts(dc);
    // The caret's height follows the chart, so a chart of another size gets a new caret.
    if (!printing && !(chart == screenChart)) {
        CreateCaret();
        PlaceCaret(false);
    }
    // The legend goes under the marks: the last minutes of the hour stand where it is.
    DrawLegend(dc);
    // -1 draws every record.
    DrawPoints(dc, -1);
    dc.SetPen(*wxBLACK_PEN);
    // The chart font is taken out of the device context after drawing.
    dc.SetFont(wxNullFont);
    if (printing) {
        m_chart = screenChart;
    }
}

// Rows of one shade are filled at once: there are at most 128 shades.
void CQMTimeView::DrawGradient(wxDC& dc, const ChartRect& area) const {
    const int rows = area.Height();
    if (rows <= 0) {
        return;
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    int row = 0;
    while (row < rows) {
        // Shades run from 0 at the top to at most 127 at the bottom, so the fill goes from (128,
        // 128, 255) towards white.
        const int shade = row * 128 / rows;
        int next = row + 1;
        // Rows of one shade are merged: a 512-row area gives 128 rectangles of 4 rows each.
        while (next < rows && next * 128 / rows == shade) {
            ++next;
        }
        dc.SetBrush(wxBrush(wxColour(128 + shade, 128 + shade, 255)));
        dc.DrawRectangle(area.left, area.top + row, area.Width(), next - row);
        row = next;
    }
    dc.SetBrush(wxNullBrush);
}

void CQMTimeView::DrawGrid(wxDC& dc) const {
    const wxPen thin(kGridColour, 1);
    const wxPen thick(kGridColour, 3);
    const ChartRect& c = m_chart;
    // Vertical lines start at i = 1, since x = left is the axis. Every thickPeriod-th line,
    // counted with the axes' offset, is three pixels wide.
    for (int i = 1; i <= m_axes.xDivisions; ++i) {
        const int x = c.left + c.Width() * i / m_axes.xDivisions;
        dc.SetPen((i + m_axes.xOffset) % m_axes.thickPeriod == 0 ? thick : thin);
        dc.DrawLine(x, c.top, x, c.bottom);
    }
    for (int i = 1; i <= kYDivisions; ++i) {
        // One line for every 10 %, thick at 50 % and 100 %.
        const int y = c.bottom - c.Height() * i / kYDivisions;
        dc.SetPen(i % kYThickPeriod == 0 ? thick : thin);
        dc.DrawLine(c.left, y, c.right, y);
    }
}

void CQMTimeView::DrawTexts(wxDC& dc) const {
    for (const ChartText& text : LayOutTexts(dc, m_chart, m_textUnit)) {
        dc.DrawText(text.text, text.at);
    }
}

// The y title stands above the chart's left edge, clear of the labels beside the chart: turned
// into their column it took the place of two of them. The font stays selected.
std::vector<CQMTimeView::ChartText> CQMTimeView::LayOutTexts(wxDC& dc, const ChartRect& c,
                                                             int unit) const {
    std::vector<ChartText> texts;
    // The chart font stays selected after the layout, and TextBox and DrawTexts measure and draw
    // with it.
    dc.SetFont(ChartFont(unit));
    const wxString yTitle = wxString::FromUTF8(m_yTitle);
    const wxSize titleSize = dc.GetTextExtent(yTitle);
    texts.push_back({yTitle, {c.left, c.top - titleSize.y - kTitleGap}});

    const int yLabels = static_cast<int>(m_yLabels.size());
    for (int i = 0; i < yLabels; ++i) {
        const wxString label = wxString::FromUTF8(m_yLabels[i]);
        const wxSize size = dc.GetTextExtent(label);
        // Label i stands at i / 10 of the height: "50" is level with the middle.
        const int y = c.bottom - c.Height() * i / (yLabels - 1);
        texts.push_back({label, {c.left - size.x - kTextGap, y - size.y / 2}});
    }

    const wxString xTitle = wxString::FromUTF8(m_axes.xTitle);
    const wxSize xTitleSize = dc.GetTextExtent(xTitle);
    // The x title is right-aligned, one text height plus a gap below the x labels' row.
    texts.push_back({xTitle, {c.right - xTitleSize.x, c.bottom + xTitleSize.y + kTextGap}});

    const int labels = static_cast<int>(m_axes.xLabels.size());
    if (labels < 2) {
        return texts;
    }
    int widest = 0;
    for (const std::string& label : m_axes.xLabels) {
        widest = std::max(widest, dc.GetTextExtent(wxString::FromUTF8(label)).x);
    }
    // If the labels do not fit side by side, every second one is drawn. For example, 25 labels 40
    // pixels wide need 1125 pixels, which is more than a chart 800 wide. The labels drawn keep
    // their own positions.
    const int step = c.Width() < (widest + kTextGap) * labels ? 2 : 1;
    for (int i = 0; i < labels; i += step) {
        const wxString label = wxString::FromUTF8(m_axes.xLabels[i]);
        const int x = c.left + c.Width() * i / (labels - 1);
        texts.push_back({label, {x - dc.GetTextExtent(label).x / 2, c.bottom + kTextGap}});
    }
    return texts;
}

void CQMTimeView::DrawLegend(wxDC& dc) const {
    const ChartRect& c = m_chart;
    const std::pair<UINT, const wxPen*> entries[] = {
        {IDS_LEGEND_MOTION, &m_red}, {IDS_LEGEND_TIMER, &m_green}, {IDS_LEGEND_TRIGGER, &m_blue}};
    int widest = 0;
    int height = 0;
    for (const auto& [id, pen] : entries) {
        const wxSize size = dc.GetTextExtent(qm::gui::LoadText(id));
        widest = std::max(widest, size.x);
        height = std::max(height, size.y);
    }
    const int column = widest + kTextGap;
    int k = 1;
    for (const auto& [id, pen] : entries) {
        // Entry k's text starts k text heights below the top. Its sample line is vertically
        // centred on the text and runs leftwards from a gap before it, scaled by the print line
        // width.
        dc.DrawText(qm::gui::LoadText(id), c.right - column, c.top + k * height);
        dc.SetPen(Widened(*pen));
        const int y = c.top + (2 * k + 1) * height / 2;
        const int sample = kLegendSample * m_lineWidth;
        dc.DrawLine(c.right - column - kTextGap, y, c.right - column - kTextGap - sample, y);
        ++k;
    }
}

void CQMTimeView::DrawAxes(wxDC& dc) const {
    dc.SetPen(wxPen(*wxBLACK, 3));
    dc.DrawLine(m_chart.left, m_chart.top, m_chart.left, m_chart.bottom);
    dc.DrawLine(m_chart.left, m_chart.bottom, m_chart.right, m_chart.bottom);
}

wxPen CQMTimeView::Widened(const wxPen& pen) const {
    wxPen widened(pen);
    widened.SetWidth(m_lineWidth);
    return widened;
}

const wxPen& CQMTimeView::PenOf(const CImageEntry& record) const {
    // Timer and trigger records have their own colours; every other type is charted as motion.
    switch (record.m_eventType) {
    case EVT_TIMER:
        return record.m_selected ? m_magenta : m_green;
    case EVT_TRIGGER:
        return record.m_selected ? m_yellow : m_blue;
    default:
        return record.m_selected ? m_cyan : m_red;
    }
}

// The pen changes only between records of another kind or selection, which keeps a chart of
// many records as cheap as its lines.
void CQMTimeView::DrawPoints(wxDC& dc, int index) {
    const auto& images = m_doc.GetImages();
    size_t first = 0;
    size_t end = images.size();
    if (index >= 0) {
        // An index past the end draws only the axes.
        if (static_cast<size_t>(index) >= images.size()) {
            DrawAxes(dc);
            return;
        }
        first = static_cast<size_t>(index);
        end = first + 1;
    }
    const wxPen* current = nullptr;
    for (size_t i = first; i < end; ++i) {
        const CImageEntry& record = *images[i];
        int x = 0;
        int y = 0;
        // Records marked for deletion and records outside the window draw nothing.
        if ((record.m_flags.load() & IEF_DELETE) ||
            !ChartPoint(m_chart, m_axes, m_largestCounter, record.m_time, record.m_counter, x, y)) {
            continue;
        }
        const wxPen& pen = PenOf(record);
        if (&pen != current) {
            dc.SetPen(Widened(pen));
            current = &pen;
        }
        // Timers get a tick one text unit long, centred on the bottom axis. Triggers get a line of
        // full height. Other records rise from the bottom to their counter's height.
        if (record.m_eventType == EVT_TIMER) {
            const int base = m_chart.bottom + m_textUnit / 2;
            dc.DrawLine(x, base, x, base - m_textUnit);
        } else if (record.m_eventType == EVT_TRIGGER) {
            dc.DrawLine(x, m_chart.bottom, x, m_chart.top);
        } else {
            dc.DrawLine(x, m_chart.bottom, x, y);
        }
    }
    // The axes are drawn last, over the marks.
    DrawAxes(dc);
}

// A record outside every window and one marked for deletion are unselected as well.
void CQMTimeView::ApplyBand(const wxRect& band) {
    for (const auto& entry : m_doc.GetImages()) {
        CImageEntry& record = *entry;
        int x = 0;
        int y = 0;
        const bool drawn =
            !(record.m_flags.load() & IEF_DELETE) &&
            ChartPoint(m_chart, m_axes, m_largestCounter, record.m_time, record.m_counter, x, y);
        // The band replaces the whole selection. A drawn record is selected when the band covers
        // either the top of its mark or its foot on the bottom axis.
        record.m_selected = drawn && (InBand(band, x, y) || InBand(band, x, m_chart.bottom));
    }
    Refresh(false);
    // Counts leave out records marked for deletion.
    int selected = 0;
    int total = 0;
    for (const auto& entry : m_doc.GetImages()) {
        if (!(entry->m_flags.load() & IEF_DELETE)) {
            ++total;
            selected += entry->m_selected ? 1 : 0;
        }
    }
    ShowStatus(qm::FormatString(IDS_IMAGE_COUNT, selected, total));
    // Starts the quiet period, so the selection count stays in the status bar.
    m_lastClick = Now();
}

void CQMTimeView::SelectImage(CImageEntry* record) {
    m_current = record;
    PlaceCaret();
}

// A record outside the window moves the window to it, once.
void CQMTimeView::PlaceCaret(bool mayMoveWindow) {
    wxCaret* caret = GetCaret();
    if (!IsShownOnScreen() || !caret) {
        return;
    }
    if (!m_current || m_axes.length <= 0) {
        HideCaret();
        return;
    }
    // A record a quarter of the way into the window lands a quarter of the chart's width from the
    // left edge.
    const int x =
        m_chart.left + static_cast<int>(static_cast<double>(m_current->m_time - m_axes.start) *
                                        m_chart.Width() / m_axes.length);
    if (x < m_chart.left || x > m_chart.right) {
        if (mayMoveWindow) {
            m_windowChosen = true;
            // The window is rebuilt from the record's time at the same level. The second call may
            // not move it, so the window moves at most once.
            SetupAxes(m_current->m_time, m_level);
            PlaceCaret(false);
        }
        return;
    }
    // The caret is placed in client coordinates, which follow the scroll position.
    caret->Move(CalcScrolledPosition(wxPoint(x, m_chart.top)));
    if (!caret->IsVisible()) {
        caret->Show();
    }
}

// wxCaret counts its hides and shows; the view only switches it.
void CQMTimeView::HideCaret() {
    wxCaret* caret = GetCaret();
    if (caret && caret->IsVisible()) {
        caret->Hide();
    }
}

void CQMTimeView::ShowStatus(const std::string& text) {
    m_statusText = text;
    if (CMainFrame* frame = CMainFrame::Get()) {
        // Without a main frame, the text is only kept in m_statusText.
        frame->SetStatusText(text);
    }
}

wxPoint CQMTimeView::ChartPosition(const wxPoint& client) const {
    return CalcUnscrolledPosition(client);
}

void CQMTimeView::ReleasePlayback() {
    if (m_releasePlayback) {
        m_releasePlayback();
    }
}

bool CQMTimeView::CanPageNext() const {
    // A next page exists only while the window ends before now.
    return m_axes.start + m_axes.length < Now();
}

bool CQMTimeView::CanPagePrevious() const {
    const auto& images = m_doc.GetImages();
    // A previous page exists only while the window starts after the front record.
    return !images.empty() && m_axes.start > images.front()->m_time;
}

void CQMTimeView::OnZoomIn() {
    if (CanZoomIn()) {
        m_windowChosen = true;
        SetupAxes(m_reference, m_level - 1);
    }
}

void CQMTimeView::OnZoomOut() {
    if (CanZoomOut()) {
        m_windowChosen = true;
        SetupAxes(m_reference, m_level + 1);
    }
}

void CQMTimeView::OnNextPage() {
    // Playback is released and the current record is cleared, so the caret hides on the new page.
    ReleasePlayback();
    SelectImage(nullptr);
    m_windowChosen = true;
    SetupAxes(PageChartReference(m_reference, m_level, 1), m_level);
}

void CQMTimeView::OnPreviousPage() {
    ReleasePlayback();
    SelectImage(nullptr);
    m_windowChosen = true;
    SetupAxes(PageChartReference(m_reference, m_level, -1), m_level);
}

void CQMTimeView::OnDelete() {
    // The scale is recounted from the records that are kept, with a floor of kCounterAfterDelete.
    m_largestCounter = kCounterAfterDelete;
    for (const auto& entry : m_doc.GetImages()) {
        if (entry->m_selected) {
            // Selected records are only flagged for deletion; from then on they are drawn no more,
            // and the image worker is restarted.
            entry->m_flags.fetch_or(IEF_DELETE);
        } else {
            m_largestCounter = std::max(m_largestCounter, static_cast<unsigned>(entry->m_counter));
        }
    }
    Refresh(false);
    m_doc.RestartImageWorker();
}

void CQMTimeView::OnSelectAll() {
    for (const auto& entry : m_doc.GetImages()) {
        entry->m_selected = true;
    }
    Refresh(false);
}

CImageEntry* CQMTimeView::FindNearestRecord(std::time_t time) const {
    CImageEntry* best = nullptr;
    long long bestDistance = 0;
    for (const auto& entry : m_doc.GetImages()) {
        // The walk stops as soon as the distance grows, which finds the nearest record only when
        // the records run in time order. For example, with times 10, 20, 30 and a target of 22,
        // the distances are 12, 2 and 8, so 20 is chosen. On a tie the later record wins, and with
        // no records the result is null.
        const long long distance = std::llabs(static_cast<long long>(entry->m_time - time));
        if (best && distance > bestDistance) {
            break;
        }
        best = entry.get();
        bestDistance = distance;
    }
    return best;
}

void CQMTimeView::ShowRecordAt(const wxPoint& chartPoint) {
    if (!m_chart.Contains(chartPoint.x, chartPoint.y)) {
        return;
    }
    CImageEntry* record = FindNearestRecord(TimeUnderPoint(chartPoint.x));
    if (!record) {
        return;
    }
    ReleasePlayback();
    // The other views hear of the selection before this view moves its own caret.
    m_doc.NotifyViews(this, HINT_SELECTIMAGE, record);
    SelectImage(record);
    ShowStatus(record->GetRelativePath());
    m_lastClick = Now();
}

void CQMTimeView::OnLButtonDown(wxMouseEvent& event) {
    SetFocus();
    // The band starts at a single point. Capturing the mouse keeps its release coming here even
    // outside the window.
    m_banding = true;
    m_bandStart = m_bandEnd = ChartPosition(event.GetPosition());
    if (!HasCapture()) {
        CaptureMouse();
    }
}

void CQMTimeView::OnLButtonUp(wxMouseEvent& event) {
    if (!m_banding) {
        event.Skip();
        return;
    }
    m_banding = false;
    if (HasCapture()) {
        ReleaseMouse();
    }
    {
        wxClientDC dc(this);
        // Clearing the overlay removes the band's rectangle from the screen.
        wxDCOverlay overlay(m_bandOverlay, &dc);
        overlay.Clear();
    }
    m_bandOverlay.Reset();
    m_bandEnd = ChartPosition(event.GetPosition());
    // The rectangle is built from both corners, so a band dragged in any direction covers the same
    // area.
    ApplyBand(wxRect(m_bandStart, m_bandEnd));
}

void CQMTimeView::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // A lost capture drops the band without changing the selection.
    m_banding = false;
    m_bandOverlay.Reset();
    Refresh(false);
}

void CQMTimeView::OnMouseMove(wxMouseEvent& event) {
    event.Skip();
    const wxPoint point = ChartPosition(event.GetPosition());
    if (m_banding) {
        m_bandEnd = point;
        wxClientDC dc(this);
        wxDCOverlay overlay(m_bandOverlay, &dc);
        overlay.Clear();
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // The overlay is drawn in client coordinates, so the band's start is converted back from
        // chart coordinates.
        dc.DrawRectangle(wxRect(CalcScrolledPosition(m_bandStart), event.GetPosition()));
        return;
    }
    // The time under the cursor shows only inside the chart, once the quiet period after a click
    // has passed.
    if (m_chart.Contains(point.x, point.y) && Now() - m_lastClick > kCursorTimeQuietSeconds) {
        ShowStatus(FormatChartTime("%#c", TimeUnderPoint(point.x)));
    }
}

void CQMTimeView::OnRButtonDown(wxMouseEvent& event) {
    const wxPoint point = ChartPosition(event.GetPosition());
    if (m_chart.Contains(point.x, point.y)) {
        // A right click inside the chart sets the reference time, and zooming from the menu then
        // starts from there.
        m_reference = TimeUnderPoint(point.x);
    }
    wxMenu menu;
    menu.Append(MenuIdOf(ID_CHART_ZOOM_IN), qm::gui::LoadText(IDS_MENU_ZOOM_IN))
        ->Enable(CanZoomIn());
    menu.Append(MenuIdOf(ID_CHART_ZOOM_OUT), qm::gui::LoadText(IDS_MENU_ZOOM_OUT))
        ->Enable(CanZoomOut());
    menu.Append(MenuIdOf(ID_CHART_NEXT_PAGE), qm::gui::LoadText(IDS_MENU_NEXT_PAGE))
        ->Enable(CanPageNext());
    menu.Append(MenuIdOf(ID_CHART_PREVIOUS_PAGE), qm::gui::LoadText(IDS_MENU_PREVIOUS_PAGE))
        ->Enable(CanPagePrevious());
    menu.AppendSeparator();
    menu.Append(MenuIdOf(ID_EDIT_DELETE), qm::gui::LoadText(IDS_MENU_DELETE));
    menu.Append(MenuIdOf(ID_EDIT_SELECT_ALL), qm::gui::LoadText(IDS_MENU_SELECT_ALL));
    menu.Append(MenuIdOf(ID_CREATE_AVI), qm::gui::LoadText(IDS_MENU_CREATE_AVI));
    PopupMenuHeld(*this, menu, event.GetPosition());
}

void CQMTimeView::OnLButtonDblClk(wxMouseEvent& event) {
    ShowRecordAt(ChartPosition(event.GetPosition()));
    event.Skip();
}

void CQMTimeView::OnCreateAvi() {
    std::vector<std::string> paths;
    for (const auto& record : m_doc.GetImages()) {
        if (record->m_selected) {
            paths.push_back(record->GetFullPath());
        }
    }
    // The selected records' files go to the video command together with the camera's motion check
    // period.
    RunCreateAviCommand(wxGetTopLevelParent(this), std::move(paths),
                        m_doc.Records().Capture().m_motionCheckPeriod);
}

// The frame routes commands by their number; the view's own menu and keys carry the alias.
bool CQMTimeView::TryBefore(wxEvent& event) {
    // The alias is resolved before the normal handler search, so the handlers bound in the
    // constructor catch it.
    TakeCommandAlias(event);
    return wxScrolledWindow::TryBefore(event);
}

void CQMTimeView::OnMenuCommand(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id == static_cast<int>(ID_CHART_ZOOM_IN)) {
        OnZoomIn();
    } else if (id == static_cast<int>(ID_CHART_ZOOM_OUT)) {
        OnZoomOut();
    } else if (id == static_cast<int>(ID_CHART_NEXT_PAGE)) {
        OnNextPage();
    } else if (id == static_cast<int>(ID_CHART_PREVIOUS_PAGE)) {
        OnPreviousPage();
    } else if (id == static_cast<int>(ID_EDIT_DELETE)) {
        OnDelete();
    } else if (id == static_cast<int>(ID_EDIT_SELECT_ALL)) {
        OnSelectAll();
    } else if (id == static_cast<int>(ID_CREATE_AVI)) {
        OnCreateAvi();
    } else if (id == static_cast<int>(ID_FILE_PRINT_PREVIEW)) {
        ShowPrintPreview(wxGetTopLevelParent(this), [this] { return OnPreparePrinting(); });
    } else if (id == static_cast<int>(ID_FILE_PRINT) ||
               id == static_cast<int>(ID_FILE_PRINT_DIRECT)) {
        // ID_FILE_PRINT shows the print dialog, and ID_FILE_PRINT_DIRECT prints without it.
        PrintPages(
            wxGetTopLevelParent(this), [this] { return OnPreparePrinting(); },
            id == static_cast<int>(ID_FILE_PRINT));
    }
}

void CQMTimeView::OnUpdateCommand(wxUpdateUIEvent& event) {
    const int id = event.GetId();
    if (id == static_cast<int>(ID_CHART_ZOOM_IN)) {
        event.Enable(CanZoomIn());
    } else if (id == static_cast<int>(ID_CHART_ZOOM_OUT)) {
        event.Enable(CanZoomOut());
    } else if (id == static_cast<int>(ID_CHART_NEXT_PAGE)) {
        event.Enable(CanPageNext());
    } else if (id == static_cast<int>(ID_CHART_PREVIOUS_PAGE)) {
        event.Enable(CanPagePrevious());
    } else {
        // Commands without a condition are always enabled.
        event.Enable(true);
    }
}
