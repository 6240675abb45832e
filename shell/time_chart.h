#pragma once

#include <ctime>
#include <string>
#include <vector>

// The plain arithmetic of the time chart: its calendar windows, the English texts of its axes,
// and where a record or a moment stands in the chart. Windows and paging follow the local
// calendar, so a 23- or 25-hour day, a month and a leap year all have their true lengths.

enum ChartLevel { kChartHour = 1, kChartDay, kChartWeek, kChartMonth, kChartYear };

struct ChartRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const ChartRect&) const = default;
};

// One zoom window with its grid and texts.
struct ChartAxes {
    std::time_t start = 0;
    std::time_t length = 0; // seconds up to the next window's start
    int xDivisions = 0;
    int thickPeriod = 0;
    int xOffset = 0;
    std::vector<std::string> xLabels;
    std::string xTitle;
};

// The window of a level that holds reference (level clamped to 1..5).
ChartAxes MakeChartAxes(std::time_t reference, int level);
// The reference one calendar unit later (direction 1) or earlier (-1): an hour is 3,600 s; a day,
// week, month or year keeps the time of day, and a day of the month the target lacks becomes its
// last day.
std::time_t PageChartReference(std::time_t reference, int level, int direction);

// A time in English, whatever the process locale: strftime formats, plus "%#x" for
// "Sunday, October 27, 2024", "%#c" for that and the time, "%#d" for the day without a zero.
std::string FormatChartTime(const std::string& format, std::time_t time);

// Text unit of a drawing area of that height: its thirtieth, 15 when that is below 30.
int ChartTextUnit(int areaHeight);
// The plotting rectangle of a drawing area: 20 pixels in from its edges, less a text unit on
// the left and right and two below for the labels.
ChartRect ChartInArea(const ChartRect& area);
// The text unit of a drawing area.
int ChartAreaTextUnit(const ChartRect& area);
// The drawing area of a client area, which counts as at least 500 by 200.
ChartRect ChartScreenArea(int clientWidth, int clientHeight);
// The plotting rectangle of a client area.
ChartRect ChartRectangle(int clientWidth, int clientHeight);
// The drawing area of a printed page: the page reduced to the screen area's proportions and
// centred in it.
ChartRect FitPrintArea(const ChartRect& page, int screenWidth, int screenHeight);

// Where a record stands: false for one captured at or outside the window's ends.
bool ChartPoint(const ChartRect& chart, const ChartAxes& axes, unsigned largestCounter,
                std::time_t captureTime, int counter, int& x, int& y);
// The moment under chart x.
std::time_t ChartTimeAt(const ChartRect& chart, const ChartAxes& axes, int x);
