#pragma once

#include "engine/image_store.h"
#include "shell/time_chart.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>
#include <wx/overlay.h>
#include <wx/pen.h>
#include <wx/scrolwin.h>
#include <wx/string.h>

class CImageEntry;
class CQuillmereDoc;
class wxDC;
class wxPrintout;

// The time chart of a camera's stored pictures: time along x over an hour, day, week, month or
// year, each record's counter as a bar, timer and trigger pictures marked apart. The user pages,
// zooms, selects with a rubber band, shows a record by double-clicking it and deletes the
// selection; the chart also prints on one page.
class CQMTimeView : public wxScrolledWindow, public CImageStoreView {
public:
    static constexpr int kMinimumWidth = 500;
    static constexpr int kMinimumHeight = 200;

    CQMTimeView(wxWindow* parent, int id, CQuillmereDoc& doc);
    ~CQMTimeView() override;

    void OnInitialUpdate();
    void OnActivateView(bool activate);
    void OnUpdate(CImageStoreView* sender, LPARAM hint, CStoreObject* object) override;
    void OnDraw(wxDC& dc) override;
    // The page's drawing rectangle is the device context's size; no gradient.
    // dpi: the page's resolution, which the chart's lines follow.
    void OnPrint(wxDC& dc, const ChartRect& page, int dpi);
    std::string GetPrintPageTitle() const;
    // A one-page printout of the chart, owned by the caller.
    wxPrintout* OnPreparePrinting();

    void SetupAxes(std::time_t reference, int level);
    // index -1 draws every record, else only that record of the camera's list.
    void DrawPoints(wxDC& dc, int index);
    // Makes the record current (null: none) and places the caret on it.
    void SelectImage(CImageEntry* record);

    // Selects exactly the records whose bar top or base lies in the band (chart coordinates)
    // and reports the count, as the end of a rubber band does.
    void ApplyBand(const wxRect& band);
    // The moment under a chart position, as right and double clicks take it.
    std::time_t TimeUnderPoint(int x) const { return ChartTimeAt(m_chart, m_axes, x); }

    void OnZoomIn();
    void OnZoomOut();
    void OnNextPage();
    void OnPreviousPage();
    void OnDelete();
    void OnSelectAll();
    // The selected records, in the camera's order, become a video.
    void OnCreateAvi();
    bool CanZoomIn() const { return m_level > kChartHour; }
    bool CanZoomOut() const { return m_level < kChartYear; }
    bool CanPageNext() const;
    bool CanPagePrevious() const;
    // The double click's choice: the record nearest to the moment, the later of two as near.
    CImageEntry* FindNearestRecord(std::time_t time) const;
    void ShowRecordAt(const wxPoint& chartPoint);

    int GetLevel() const { return m_level; }
    std::time_t GetReferenceTime() const { return m_reference; }
    const ChartAxes& GetAxes() const { return m_axes; }
    const ChartRect& GetChartRect() const { return m_chart; }
    CImageEntry* GetCurrentRecord() const { return m_current; }
    unsigned GetLargestCounter() const { return m_largestCounter; }
    const std::string& GetStatusText() const { return m_statusText; }

    // The playback pane's latched button is released before paging and showing a record.
    void SetPlaybackRelease(std::function<void()> release) {
        m_releasePlayback = std::move(release);
    }
    // Tests fix the clock.
    void SetClock(std::function<std::time_t()> now) { m_now = std::move(now); }

private:
    // A text of the chart and the top left corner it is drawn at.
    struct ChartText {
        wxString text;
        wxPoint at;
    };

    void DrawChart(wxDC& dc, const ChartRect& area, bool printing);
    // The drawing area of a printed page, reduced until the chart's texts fit on the page.
    ChartRect PrintArea(wxDC& dc, const ChartRect& page, const ChartRect& screen) const;
    // The box the chart drawn into area covers with its texts.
    ChartRect TextBox(wxDC& dc, const ChartRect& area) const;
    std::vector<ChartText> LayOutTexts(wxDC& dc, const ChartRect& chart, int unit) const;
    void DrawGradient(wxDC& dc, const ChartRect& area) const;
    void DrawGrid(wxDC& dc) const;
    void DrawTexts(wxDC& dc) const;
    void DrawLegend(wxDC& dc) const;
    void DrawAxes(wxDC& dc) const;
    const wxPen& PenOf(const CImageEntry& record) const;
    wxPen Widened(const wxPen& pen) const;
    void PlaceCaret(bool mayMoveWindow = true);
    void CreateCaret();
    void HideCaret();
    void RecountLargest();
    void PlaceWindowOnRecords();
    void FollowRecords();
    void ShowStatus(const std::string& text);
    std::time_t Now() const { return m_now(); }
    wxPoint ChartPosition(const wxPoint& client) const;
    void ReleasePlayback();

    void OnShow(wxShowEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLButtonDown(wxMouseEvent& event);
    void OnLButtonUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnRButtonDown(wxMouseEvent& event);
    void OnLButtonDblClk(wxMouseEvent& event);
    bool TryBefore(wxEvent& event) override;
    void OnMenuCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    CQuillmereDoc& m_doc;
    ChartRect m_chart;
    CImageEntry* m_current = nullptr;
    std::time_t m_reference = 0;
    int m_level = kChartHour;
    ChartAxes m_axes;
    std::vector<std::string> m_yLabels;
    std::string m_yTitle;
    int m_textUnit = 15;
    // Of the marks and the legend's samples: one pixel on the screen, more on a printer's page.
    int m_lineWidth = 1;
    wxPen m_red, m_green, m_blue, m_cyan, m_magenta, m_yellow;
    unsigned m_largestCounter = 1;
    std::time_t m_lastClick = 0;

    bool m_missedHints = false;
    // The user moved the chart (zoom, paging, a record outside it): it no longer follows the
    // camera's records.
    bool m_windowChosen = false;
    bool m_banding = false;
    wxPoint m_bandStart;
    wxPoint m_bandEnd;
    wxOverlay m_bandOverlay;
    std::string m_statusText;
    std::function<void()> m_releasePlayback;
    std::function<std::time_t()> m_now;
};
