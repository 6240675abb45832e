#include "settings/gui/schedule_editor.h"

#include "platform/gui/xrc_resources.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "settings/gui/range_calendar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

namespace {

constexpr int kSpinIds[] = {CScheduleEditor::IDC_START_HOURS, CScheduleEditor::IDC_START_MINUTES,
                            CScheduleEditor::IDC_STOP_HOURS, CScheduleEditor::IDC_STOP_MINUTES};
constexpr size_t kMaxTimeTextLength = 5;
constexpr int kHoursWrap = 25; // 0 to 24, 24 being the end of the day
constexpr int kMinutesWrap = 60;
constexpr int kListMargin = 8;

// A column title: the table text with its "%s" taken out ("Start %s" gives "Start ").
wxString ColumnTitle(UINT id) {
    std::string text = qm::LoadString(id);
    const size_t placeholder = text.find("%s");
    if (placeholder != std::string::npos) {
        text.erase(placeholder, 2);
    }
    return wxString::FromUTF8(text);
}

// A signed decimal number at the start of the text; 0 when it begins with none.
int LeadingNumber(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

int Wrap(int value, int modulus) {
    return ((value % modulus) + modulus) % modulus;
}

// Minutes from midnight of a time the entry formats ("%H:%M", or "24:00").
long long TimeOfDay(const std::string& text) {
    return ReadNumber(NumberRule::Kind::kTimeOfDay, text).value_or(0);
}

wxDateTime DayOf(std::time_t time) {
    const wxDateTime local(static_cast<time_t>(time));
    return wxDateTime(local.GetDay(), local.GetMonth(), local.GetYear());
}

} // namespace

CScheduleEditor::CScheduleEditor(wxWindow* parent) {
    qm::gui::EnsureXrcResourcesLoaded();
    wxXmlResource::Get()->LoadPanel(this, parent, "SCHEDULE_EDITOR");
    m_list = static_cast<wxListCtrl*>(FindWindow(IDC_LIST));
    // The layout holds a place for the calendar, which the resource cannot build.
    wxWindow* place = FindWindow(IDC_CALENDAR);
    m_calendar = new CRangeCalendar(place, wxID_ANY);
    m_calendar->SetMaxSelCount(kMaxDateRangeDays);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_calendar, 1, wxEXPAND);
    place->SetSizer(sizer);
    place->SetMinSize(m_calendar->GetBestSize());
    Layout();
    m_startTime.emplace(Edit(IDC_START), kTimeOfDayRule);
    m_stopTime.emplace(Edit(IDC_STOP), kTimeOfDayRule);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, IDC_ADD);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_DELETE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { WriteBack(); }, IDC_MODIFY);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { WriteBack(); }, IDC_MONDAY,
        IDC_MONDAY + CScheduleEntry::kDayCount - 1);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { WriteBack(); }, IDC_START);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { WriteBack(); }, IDC_STOP);
    Bind(QM_EVT_CALENDAR_RANGE, [this](wxCommandEvent&) { WriteBack(); });
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnModeDays(); }, IDC_DAY);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnModeWeekdays(); }, IDC_WEEKDAYS);
    for (int id : kSpinIds) {
        auto* spin = static_cast<wxSpinButton*>(FindWindow(id));
        // The control only proposes a step; its own value goes back to the middle of its range
        // so that both arrows always answer. Not from inside its own event: the toolkit then
        // takes the value it had before as a second change, back the other way.
        spin->SetRange(-1000, 1000);
        spin->SetValue(0);
        auto step = [this, id, spin](int delta) {
            OnSpin(id, delta);
            CallAfter([spin = wxWeakRef<wxSpinButton>(spin)] {
                if (spin) {
                    spin->SetValue(0);
                }
            });
        };
        // The toolkit draws the arrows as "+" and "-" (the Up and Down keys alike): each steps
        // the way it says.
        spin->Bind(wxEVT_SPIN_UP, [step](wxSpinEvent&) { step(+1); });
        spin->Bind(wxEVT_SPIN_DOWN, [step](wxSpinEvent&) { step(-1); });
    }
    // Keyboard and mouse alike: a selection that moved without showing its entry would have the
    // next write-back copy the old entry's values into it.
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { ShowSelectedEntry(); });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { ShowSelectedEntry(); });
}

CScheduleEditor::~CScheduleEditor() = default;

wxCheckBox* CScheduleEditor::DayCheck(int day) const {
    return static_cast<wxCheckBox*>(FindWindow(IDC_MONDAY + day));
}

wxTextCtrl* CScheduleEditor::Edit(int id) const {
    return static_cast<wxTextCtrl*>(FindWindow(id));
}

void CScheduleEditor::SetUp(const ScheduleList& schedule) {
    const int width = m_list->GetClientSize().GetWidth() > 0 ? m_list->GetSize().GetWidth()
                                                             : m_list->GetBestSize().GetWidth();
    const int column = (width - kListMargin - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X)) / 2;
    m_halfColumn = column;
    m_list->DeleteAllColumns();
    m_list->InsertColumn(0, ColumnTitle(IDS_START_CAMERA), wxLIST_FORMAT_LEFT, column);
    m_list->InsertColumn(1, ColumnTitle(IDS_STOP_CAMERA), wxLIST_FORMAT_LEFT, column);

    // No entry is chosen yet: the controls show none, rather than greyed values of no entry.
    Edit(IDC_START)->ChangeValue("");
    Edit(IDC_STOP)->ChangeValue("");
    static_cast<wxRadioButton*>(FindWindow(IDC_WEEKDAYS))->SetValue(true);
    for (int day = 0; day < CScheduleEntry::kDayCount; ++day) {
        DayCheck(day)->SetValue(false);
    }
    OnModeWeekdays();

    m_working.clear();
    for (const auto& entry : schedule) {
        m_working.push_back(std::make_unique<CScheduleEntry>(*entry));
    }
    FillList(nullptr);
}

void CScheduleEditor::CopyTo(ScheduleList& schedule) const {
    schedule.clear();
    for (const auto& entry : m_working) {
        schedule.push_back(std::make_unique<CScheduleEntry>(*entry));
    }
}

bool CScheduleEditor::TakeTimes() const {
    return m_startTime->Take() && m_stopTime->Take();
}

void CScheduleEditor::ReportChange() {
    if (m_onChange) {
        m_onChange();
    }
}

long CScheduleEditor::SelectedRow() const {
    return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

CScheduleEntry* CScheduleEditor::SelectedEntry() const {
    const long row = SelectedRow();
    return row < 0 ? nullptr : reinterpret_cast<CScheduleEntry*>(m_list->GetItemData(row));
}

void CScheduleEditor::FillList(const CScheduleEntry* select) {
    m_filling = true;
    m_list->DeleteAllItems();
    long selectRow = -1;
    for (const auto& entry : m_working) {
        const long row = m_list->InsertItem(m_list->GetItemCount(),
                                            wxString::FromUTF8(entry->Describe(true, true)));
        m_list->SetItem(row, 1, wxString::FromUTF8(entry->Describe(false, true)));
        m_list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(entry.get()));
        if (entry.get() == select) {
            selectRow = row;
        }
    }
    if (selectRow >= 0) {
        m_list->SetItemState(selectRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    m_filling = false;
    FitColumns();
    const bool any = m_list->GetItemCount() > 0;
    FindWindow(IDC_MODIFY)->Enable(any);
    FindWindow(IDC_DELETE)->Enable(any);
    ShowEntry(nullptr);
}

void CScheduleEditor::EnableEntryControls(bool enable) {
    for (int id : {IDC_WEEKDAYS, IDC_DAY, IDC_START, IDC_STOP, IDC_DELETE}) {
        FindWindow(id)->Enable(enable);
    }
    for (int id : kSpinIds) {
        FindWindow(id)->Enable(enable);
    }
    for (int day = 0; day < CScheduleEntry::kDayCount; ++day) {
        DayCheck(day)->Enable(enable);
    }
    m_calendar->Enable(enable);
}

void CScheduleEditor::ShowEntry(const CScheduleEntry* entry) {
    EnableEntryControls(entry != nullptr);
    if (!entry) {
        return;
    }
    std::string stopText = entry->FormatTime(false);
    if (entry->m_weekdayMode) {
        // The end of the day, kept as the next midnight.
        if (stopText == "00:00") {
            stopText = "24:00";
        }
        static_cast<wxRadioButton*>(FindWindow(IDC_WEEKDAYS))->SetValue(true);
        SetModeControls(false);
        for (int day = 0; day < CScheduleEntry::kDayCount; ++day) {
            DayCheck(day)->SetValue(entry->m_days[day] != FALSE);
        }
        m_calendar->SetSelRange(wxDateTime::Today(), wxDateTime::Today());
    } else {
        static_cast<wxRadioButton*>(FindWindow(IDC_DAY))->SetValue(true);
        SetModeControls(true);
        // An end at midnight, or one the entry moved past midnight because it lies before the
        // start, belongs to the day before: shown as its own day, reading the controls back
        // would push the range a day further at every edit.
        const wxDateTime from(static_cast<time_t>(entry->m_from));
        const wxDateTime to(static_cast<time_t>(entry->m_to));
        wxDateTime lastDay = DayOf(entry->m_to);
        if (lastDay > DayOf(entry->m_from)) {
            if (to.GetHour() == 0 && to.GetMinute() == 0) {
                lastDay -= wxDateSpan::Day();
                stopText = "24:00";
            } else if (to - wxDateSpan::Day() < from) {
                lastDay -= wxDateSpan::Day();
            }
        }
        m_calendar->SetSelRange(DayOf(entry->m_from), lastDay);
    }
    m_startTime->Show(TimeOfDay(entry->FormatTime(true)));
    m_stopTime->Show(TimeOfDay(stopText));
}

void CScheduleEditor::ShowSelectedEntry() {
    if (m_filling) {
        return;
    }
    m_filling = true;
    ShowEntry(SelectedEntry());
    m_filling = false;
}

bool CScheduleEditor::ReadControls(CScheduleEntry& entry) const {
    const auto start = m_startTime->Value();
    const auto stop = m_stopTime->Value();
    if (!start || !stop) {
        return false;
    }
    if (static_cast<wxRadioButton*>(FindWindow(IDC_DAY))->GetValue()) {
        wxDateTime first;
        wxDateTime last;
        m_calendar->GetSelRange(first, last);
        entry.m_from = first.GetTicks();
        entry.m_to = last.GetTicks();
        entry.m_weekdayMode = FALSE;
    } else {
        for (int day = 0; day < CScheduleEntry::kDayCount; ++day) {
            entry.m_days[day] = DayCheck(day)->GetValue() ? TRUE : FALSE;
        }
        entry.m_weekdayMode = TRUE;
    }
    entry.ParseTime(FormatNumber(NumberRule::Kind::kTimeOfDay, *start), true);
    entry.ParseTime(FormatNumber(NumberRule::Kind::kTimeOfDay, *stop), false);
    return true;
}

void CScheduleEditor::OnAdd() {
    // Before any entry was shown the controls hold none: the first is every day, all day.
    if (Edit(IDC_START)->IsEmpty() && Edit(IDC_STOP)->IsEmpty()) {
        m_startTime->Show(kTimeOfDayRule.min);
        m_stopTime->Show(kTimeOfDayRule.max);
        for (int day = 0; day < CScheduleEntry::kDayCount; ++day) {
            DayCheck(day)->SetValue(true);
        }
    }
    // No entry with a time that was not typed.
    auto entry = std::make_unique<CScheduleEntry>();
    if (!TakeTimes() || !ReadControls(*entry)) {
        return;
    }
    const CScheduleEntry* added = entry.get();
    m_working.push_back(std::move(entry));
    FillList(added);
    m_filling = true;
    ShowEntry(added);
    m_filling = false;
    ReportChange();
}

void CScheduleEditor::OnDelete() {
    if (const CScheduleEntry* selected = SelectedEntry()) {
        std::erase_if(m_working, [selected](const auto& entry) { return entry.get() == selected; });
    }
    FillList(nullptr);
    ReportChange();
}

void CScheduleEditor::WriteBack() {
    if (m_filling) {
        return;
    }
    // With no entry chosen the controls only propose the next Add: the schedule stays as it is.
    const long row = SelectedRow();
    if (row < 0) {
        return;
    }
    // A time being typed, or mistyped, leaves the entry as it was until it reads as one.
    CScheduleEntry& entry = *SelectedEntry();
    if (!ReadControls(entry)) {
        return;
    }
    m_list->SetItem(row, 0, wxString::FromUTF8(entry.Describe(true, true)));
    m_list->SetItem(row, 1, wxString::FromUTF8(entry.Describe(false, true)));
    FitColumns();
    ReportChange();
}

// Each column takes half the list, or more where an entry's text needs it: an entry of every
// weekday is longer than half a list, and a cut one no longer shows its time.
void CScheduleEditor::FitColumns() {
    for (int column = 0; column < 2; ++column) {
        int widest = m_halfColumn;
        for (long row = 0; row < m_list->GetItemCount(); ++row) {
            widest = std::max(widest, m_list->GetTextExtent(m_list->GetItemText(row, column)).x +
                                          2 * kListMargin);
        }
        m_list->SetColumnWidth(column, widest);
    }
}

void CScheduleEditor::SetModeControls(bool days) {
    m_calendar->Enable(days);
    for (int day = 0; day < CScheduleEntry::kDayCount; ++day) {
        DayCheck(day)->Enable(!days);
    }
}

void CScheduleEditor::OnModeDays() {
    SetModeControls(true);
    WriteBack();
}

void CScheduleEditor::OnModeWeekdays() {
    SetModeControls(false);
    WriteBack();
}

void CScheduleEditor::OnSpin(int spinId, int delta) {
    const bool start = spinId == IDC_START_HOURS || spinId == IDC_START_MINUTES;
    const bool hours = spinId == IDC_START_HOURS || spinId == IDC_STOP_HOURS;
    wxTextCtrl* edit = Edit(start ? IDC_START : IDC_STOP);
    // SetValue raises the edit's change event, so the write-back follows.
    edit->SetValue(StepTime(edit->GetValue().utf8_string(), hours, delta));
}

std::string CScheduleEditor::StepTime(const std::string& text, bool hours, int delta) {
    const std::string head = text.substr(0, kMaxTimeTextLength);
    size_t separator = head.find('.');
    if (separator == std::string::npos) {
        separator = head.find(':');
    }
    if (separator == std::string::npos) {
        separator = head.find(',');
    }
    int hourValue = LeadingNumber(head.substr(0, separator));
    int minuteValue =
        separator == std::string::npos ? 0 : LeadingNumber(head.substr(separator + 1));
    (hours ? hourValue : minuteValue) += delta;
    char formatted[16];
    std::snprintf(formatted, sizeof formatted, "%02d:%02d", Wrap(hourValue, kHoursWrap),
                  Wrap(minuteValue, kMinutesWrap));
    return formatted;
}
