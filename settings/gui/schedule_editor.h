#pragma once

#include "engine/schedule_entry.h"
#include "settings/gui/number_edit.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <wx/panel.h>

class CRangeCalendar;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxRadioButton;
class wxSpinEvent;
class wxTextCtrl;

using ScheduleList = std::vector<std::unique_ptr<CScheduleEntry>>;

// The editor of a camera's "Time Activity" entries, shared by the camera sheet's timing page and
// the module window's time-switch page. It edits a working copy made at set-up; the camera's
// list changes only through CopyTo, so a cancelled window leaves it as it was.
class CScheduleEditor : public wxPanel {
public:
    static constexpr int IDC_LIST = 1088;
    static constexpr int IDC_DAY = 1089;
    static constexpr int IDC_WEEKDAYS = 1090;
    static constexpr int IDC_MONDAY = 1079; // to 1085, Sunday
    static constexpr int IDC_START = 1086;
    static constexpr int IDC_STOP = 1087;
    static constexpr int IDC_ADD = 1092;
    static constexpr int IDC_MODIFY = 1093;
    static constexpr int IDC_DELETE = 1094;
    static constexpr int IDC_CALENDAR = 1097;
    static constexpr int IDC_START_HOURS = 1100;
    static constexpr int IDC_START_MINUTES = 1101;
    static constexpr int IDC_STOP_HOURS = 1102;
    static constexpr int IDC_STOP_MINUTES = 1103;
    static constexpr int kMaxDateRangeDays = 60;

    // The controls come from the "SCHEDULE_EDITOR" panel of schedule_editor.xrc.
    explicit CScheduleEditor(wxWindow* parent);
    ~CScheduleEditor() override;

    // Called for every change of the working list or of an entry: the page's change report.
    std::function<void()> m_onChange;

    // Copies the camera's entries into the working list and shows them, no entry selected.
    void SetUp(const ScheduleList& schedule);
    // Replaces the camera's entries by fresh copies of the working ones.
    void CopyTo(ScheduleList& schedule) const;
    // For OK and Apply: false while a time edit of the chosen entry holds no time of the day;
    // the user is told which edit takes what (CNumberEdit::Take), and it gets the focus.
    bool TakeTimes() const;
    const ScheduleList& GetWorkingList() const { return m_working; }
    CRangeCalendar* GetCalendar() const { return m_calendar; }

    void OnAdd();
    void OnDelete();
    // Reads the controls into the selected entry; nothing while the page fills its controls.
    void WriteBack();
    void OnModeDays();
    void OnModeWeekdays();
    // An up-down control's step on its edit: +1 for its "+" arrow and the Up key, -1 for "-".
    void OnSpin(int spinId, int delta);
    // Shows the selected row's entry, or disables the entry controls when none is selected.
    void ShowSelectedEntry();

    // "hh:mm" after adding delta to the hours or to the minutes of a time text; hours wrap in
    // 0 to 24 and minutes in 0 to 59 without carrying.
    static std::string StepTime(const std::string& text, bool hours, int delta);

private:
    void FillList(const CScheduleEntry* select);
    void FitColumns();
    void ShowEntry(const CScheduleEntry* entry);
    // False, and the entry left as it was, while a time edit holds no time of the day.
    bool ReadControls(CScheduleEntry& entry) const;
    void ReportChange();
    CScheduleEntry* SelectedEntry() const;
    long SelectedRow() const;
    void EnableEntryControls(bool enable);
    void SetModeControls(bool days);
    wxCheckBox* DayCheck(int day) const;
    wxTextCtrl* Edit(int id) const;

    wxListCtrl* m_list = nullptr;
    CRangeCalendar* m_calendar = nullptr;
    ScheduleList m_working;
    std::optional<CNumberEdit> m_startTime;
    std::optional<CNumberEdit> m_stopTime;
    // Set while the controls are filled from an entry, so their change events do not write the
    // entry back.
    bool m_filling = false;
    int m_halfColumn = 0;
};
