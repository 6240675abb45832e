/*
 * Keeps a selected range of whole days beside the control's own current date. Clicks arrive as
 * selection-changed events and go through SelectDay, which checks the limit, stores the range and
 * notifies the parent. m_moving is set around each SetDate the class makes itself, so any event it
 * raises is not taken as a click.
 */
#include "settings/gui/range_calendar.h"

#include <cmath>
#include <cstdlib>
#include <wx/settings.h>
#include <wx/utils.h>

wxDEFINE_EVENT(QM_EVT_CALENDAR_RANGE, wxCommandEvent);

namespace {

wxDateTime DayOf(const wxDateTime& time) {
    return wxDateTime(time.GetDay(), time.GetMonth(), time.GetYear());
}

// Whole days, also across a change of daylight saving time.
long DaysBetween(const wxDateTime& from, const wxDateTime& to) {
    return std::lround(to.GetJDN() - from.GetJDN());
}

} // namespace

CRangeCalendar::CRangeCalendar(wxWindow* parent, wxWindowID id)
    : wxGenericCalendarCtrl(parent, id, wxDateTime::Today(), wxDefaultPosition, wxDefaultSize,
                            wxCAL_MONDAY_FIRST | wxCAL_SHOW_SURROUNDING_WEEKS),
      m_first(wxDateTime::Today()), m_last(m_first), m_anchor(m_first) {
    Bind(wxEVT_CALENDAR_SEL_CHANGED, &CRangeCalendar::OnDateChanged, this);
    Bind(wxEVT_CALENDAR_PAGE_CHANGED, &CRangeCalendar::OnPageChanged, this);
    MarkRange();
}

void CRangeCalendar::SetSelRange(const wxDateTime& first, const wxDateTime& last) {
    wxDateTime from = DayOf(first);
    wxDateTime to = DayOf(last);
    if (to < from) {
        std::swap(from, to);
    }
    m_first = from;
    m_last = to;
    m_anchor = from;
    m_moving = true;
    SetDate(to);
    m_moving = false;
    MarkRange();
}

void CRangeCalendar::GetSelRange(wxDateTime& first, wxDateTime& last) const {
    first = m_first;
    last = m_last;
}

void CRangeCalendar::SelectDay(const wxDateTime& day, bool extend) {
    const wxDateTime anchor = m_anchor;
    const wxDateTime from = extend ? anchor : DayOf(day);
    // Days are counted inclusive: from 1 Jan, a Shift+click on 1 Mar gives 59 + 1 = 60, accepted
    // with a limit of 60, while 2 Mar is refused.
    if (std::abs(DaysBetween(from, DayOf(day))) + 1 > m_maxDays) {
        m_moving = true;
        // Moves the control's current date back to the end of the kept range.
        SetDate(m_last);
        m_moving = false;
        return;
    }
    SetSelRange(from, day);
    // SetSelRange set the anchor to the earlier end; this puts back the day measured from. Anchor
    // 10 May, Shift+click on 5 May: range 5 to 10 May, anchor still 10 May.
    m_anchor = from;
    wxCommandEvent notify(QM_EVT_CALENDAR_RANGE, GetId());
    notify.SetEventObject(this);
    // A command event, so it travels up to the parent window.
    ProcessWindowEvent(notify);
}

void CRangeCalendar::OnDateChanged(wxCalendarEvent& event) {
    if (!m_moving) {
        SelectDay(event.GetDate(), wxGetMouseState().ShiftDown());
    }
}

void CRangeCalendar::OnPageChanged(wxCalendarEvent& event) {
    MarkRange();
    event.Skip();
}

void CRangeCalendar::MarkRange() {
    const wxDateTime shown = GetDate();
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour highlightText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    const int days = wxDateTime::GetNumberOfDays(shown.GetMonth(), shown.GetYear());
    // Attributes are kept per day number, not per date, so every day of the shown month is set or
    // reset; otherwise a month change would keep the previous month's highlights.
    for (int day = 1; day <= days; ++day) {
        const wxDateTime date(day, shown.GetMonth(), shown.GetYear());
        if (date.IsBetween(m_first, m_last)) {
            SetAttr(day, new wxCalendarDateAttr(highlightText, highlight));
        } else {
            ResetAttr(day);
        }
    }
    Refresh();
}
