#pragma once

#include <wx/calctrl.h>
#include <wx/datetime.h>
#include <wx/generic/calctrlg.h>

// Sent to the calendar's parent when the selected range changed (the page's "selection made"
// notification).
wxDECLARE_EVENT(QM_EVT_CALENDAR_RANGE, wxCommandEvent);

// A month calendar that selects a range of days: a click selects one day, which starts the
// range; a click with Shift held ends it there. A range longer than the limit is refused and the
// old one stays. The selected days are drawn highlighted.
class CRangeCalendar : public wxGenericCalendarCtrl {
public:
    static constexpr int kDefaultMaxDays = 60;

    CRangeCalendar(wxWindow* parent, wxWindowID id);

    void SetMaxSelCount(int days) { m_maxDays = days; }
    int GetMaxSelCount() const { return m_maxDays; }
    // The ends may come in either order. The limit holds for the user's clicks only, so an entry
    // made longer elsewhere is still shown whole.
    void SetSelRange(const wxDateTime& first, const wxDateTime& last);
    void GetSelRange(wxDateTime& first, wxDateTime& last) const;
    // What a click on a day does; extend is true with Shift held. A range over the limit is
    // refused: the old one stays.
    void SelectDay(const wxDateTime& day, bool extend);

private:
    void OnDateChanged(wxCalendarEvent& event);
    void OnPageChanged(wxCalendarEvent& event);
    void MarkRange();

    wxDateTime m_first;
    wxDateTime m_last;
    // The day the next Shift+click measures from.
    wxDateTime m_anchor;
    int m_maxDays = kDefaultMaxDays;
    bool m_moving = false;
};
