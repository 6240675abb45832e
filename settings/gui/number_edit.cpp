#include "settings/gui/number_edit.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/user_services.h"
#include "shell/duration_text.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

namespace {

using Kind = NumberRule::Kind;

// One edit named to the user at a time: the message box takes the focus from the others.
bool s_telling = false;
// The edit named and given the focus back, until it loses the focus. Another wrong edit that
// loses the focus to it meanwhile was left by the program, not by the user, and is not named:
// two wrong edits would otherwise hand the focus and a message to each other without end.
wxWeakRef<wxTextCtrl> s_named;

// The text of a label, check box or radio button beside an edit, without the spaces that set it
// off from the edit; empty for other windows.
std::string LabelText(wxWindow* window) {
    if (dynamic_cast<wxStaticText*>(window) || dynamic_cast<wxCheckBox*>(window) ||
        dynamic_cast<wxRadioButton*>(window)) {
        return static_cast<wxControl*>(window)->GetLabelText().Strip(wxString::both).utf8_string();
    }
    return {};
}

// How the user knows an edit: the texts before and after it ("Attach max ... images").
std::string EditName(const wxTextCtrl* edit) {
    const std::string before = LabelText(edit->GetPrevSibling());
    // What follows an edit on a line of its own begins the next line, and names another setting.
    wxWindow* next = edit->GetNextSibling();
    const bool nextOnItsLine = next && next->GetRect().GetTop() <= edit->GetRect().GetBottom() &&
                               next->GetRect().GetBottom() >= edit->GetRect().GetTop();
    const std::string after = nextOnItsLine ? LabelText(next) : std::string();
    if (before.empty() || after.empty()) {
        return before + after;
    }
    return before + " ... " + after;
}

std::optional<long long> ReadWhole(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const char* begin = text.data() + first + (text[first] == '+' ? 1 : 0);
    const char* end = text.data() + last + 1;
    long long value = 0;
    const auto [rest, error] = std::from_chars(begin, end, value);
    if (begin == end || error != std::errc() || rest != end) {
        return std::nullopt;
    }
    return value;
}

// "h:mm" or "hh:mm", in minutes from midnight; the range is the rule's to judge.
std::optional<long long> ReadTimeOfDay(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const std::string time = text.substr(first, last + 1 - first);
    const size_t colon = time.find(':');
    const auto digits = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (colon == std::string::npos || colon < 1 || colon > 2 || time.size() != colon + 3 ||
        !digits(time.substr(0, colon)) || !digits(time.substr(colon + 1))) {
        return std::nullopt;
    }
    const long long minutes = std::stoll(time.substr(colon + 1));
    if (minutes >= 60) {
        return std::nullopt;
    }
    return std::stoll(time.substr(0, colon)) * 60 + minutes;
}

std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool ChecksItself(const wxWindow* window) {
    const int id = window->GetId();
    return id == wxID_OK || id == wxID_CANCEL || id == wxID_APPLY;
}

} // namespace

std::optional<long long> ReadNumber(Kind kind, const std::string& text) {
    switch (kind) {
    case Kind::kTimeOfDay:
        return ReadTimeOfDay(text);
    case Kind::kMilliseconds:
        return ReadDuration(text, true);
    case Kind::kSeconds:
        return ReadDuration(text, false);
    case Kind::kWholeSecondsOfMilliseconds:
        if (const auto seconds = ReadDuration(text, false)) {
            return *seconds * 1000;
        }
        return std::nullopt;
    case Kind::kWhole:
        break;
    }
    return ReadWhole(text);
}

std::string FormatNumber(Kind kind, long long value) {
    switch (kind) {
    case Kind::kTimeOfDay: {
        const auto twoDigits = [](long long part) {
            return (part < 10 ? "0" : "") + std::to_string(part);
        };
        return twoDigits(value / 60) + ":" + twoDigits(value % 60);
    }
    case Kind::kMilliseconds:
        return FormatDuration(static_cast<long>(value), true);
    case Kind::kSeconds:
        return FormatDuration(static_cast<long>(value), false);
    case Kind::kWholeSecondsOfMilliseconds:
        return FormatDuration(static_cast<long>(value / 1000), false);
    case Kind::kWhole:
        break;
    }
    return std::to_string(value);
}

struct CNumberEdit::State {
    wxTextCtrl* edit;
    NumberRule rule;
    wxString shownText;
    std::optional<long long> shownValue;

    std::string Text() const { return edit->GetValue().utf8_string(); }

    std::optional<long long> TypedValue() const {
        const auto value = ReadNumber(rule.kind, Text());
        if (value && *value >= rule.min && *value <= rule.max) {
            return value;
        }
        return std::nullopt;
    }

    std::optional<long long> Value() const {
        if (edit->GetValue() == shownText) {
            return shownValue;
        }
        return TypedValue();
    }

    void Tell() const {
        s_telling = true;
        const std::string name = EditName(edit);
        if (rule.kind == Kind::kWhole) {
            qm::MessageBox(qm::FormatString(IDS_COUNT_RANGE, name.c_str(),
                                            std::to_string(rule.min).c_str(),
                                            std::to_string(rule.max).c_str()),
                           qm::MB_OK | qm::MB_ICONEXCLAMATION);
        } else {
            qm::MessageBox(qm::FormatString(
                               rule.kind == Kind::kTimeOfDay ? IDS_TIME_RANGE : IDS_DURATION_RANGE,
                               name.c_str(), Trimmed(FormatNumber(rule.kind, rule.min)).c_str(),
                               Trimmed(FormatNumber(rule.kind, rule.max)).c_str()),
                           qm::MB_OK | qm::MB_ICONEXCLAMATION);
        }
        s_telling = false;
        s_named = edit;
        edit->SetFocus();
        edit->SelectAll();
    }

    // After the focus went elsewhere: what was typed in the edit's own format, or the edit named
    // when the user stays in its window. OK, Apply and Cancel see to the edit themselves, and
    // another program taking the focus is no reason to interrupt.
    void Left() const {
        const wxWindow* focus = wxWindow::FindFocus();
        if (focus != edit && s_named == edit) {
            s_named = nullptr;
        }
        if (edit->GetValue() == shownText || !edit->IsEnabled()) {
            return;
        }
        if (const auto value = TypedValue()) {
            edit->ChangeValue(wxString::FromUTF8(FormatNumber(rule.kind, *value)));
            return;
        }
        if (!s_telling && focus && focus != edit && focus != s_named && !ChecksItself(focus) &&
            wxGetTopLevelParent(const_cast<wxWindow*>(focus)) == wxGetTopLevelParent(edit) &&
            edit->IsShownOnScreen()) {
            Tell();
        }
    }
};

CNumberEdit::CNumberEdit(wxTextCtrl* edit, const NumberRule& rule)
    : m_state(std::make_shared<State>(State{edit, rule, edit->GetValue(), std::nullopt})) {
    edit->Bind(wxEVT_KILL_FOCUS, [state = m_state](wxFocusEvent& event) {
        event.Skip();
        state->edit->CallAfter([state] { state->Left(); });
    });
}

void CNumberEdit::SetRule(const NumberRule& rule) {
    m_state->rule = rule;
}

void CNumberEdit::Show(long long value) const {
    m_state->shownText = wxString::FromUTF8(FormatNumber(m_state->rule.kind, value));
    m_state->shownValue = value;
    m_state->edit->ChangeValue(m_state->shownText);
}

std::optional<long long> CNumberEdit::Value() const {
    return m_state->Value();
}

bool CNumberEdit::Take() const {
    if (m_state->Value()) {
        return true;
    }
    if (!m_state->edit->IsEnabled()) {
        m_state->edit->ChangeValue(m_state->shownText);
        return true;
    }
    m_state->Tell();
    return false;
}

wxTextCtrl* CNumberEdit::Edit() const {
    return m_state->edit;
}
