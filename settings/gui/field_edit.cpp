#include "settings/gui/field_edit.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/user_services.h"

#include <charconv>
#include <cstdlib>
#include <wx/checkbox.h>
#include <wx/stattext.h>

namespace {

// The text of a label or check box beside an edit; empty for other windows.
std::string LabelText(wxWindow* window) {
    if (dynamic_cast<wxStaticText*>(window) || dynamic_cast<wxCheckBox*>(window)) {
        return static_cast<wxControl*>(window)->GetLabelText().utf8_string();
    }
    return {};
}

// How the user knows an edit: the texts before and after it ("Attach max ... images").
std::string EditName(const wxTextCtrl* edit) {
    const std::string before = LabelText(edit->GetPrevSibling());
    const std::string after = LabelText(edit->GetNextSibling());
    if (before.empty() || after.empty()) {
        return before + after;
    }
    return before + " ... " + after;
}

bool ParseCount(const wxString& text, int& count) {
    const std::string digits = text.Strip(wxString::both).utf8_string();
    const char* end = digits.data() + digits.size();
    const auto [rest, error] = std::from_chars(digits.data(), end, count);
    return !digits.empty() && error == std::errc() && rest == end;
}

} // namespace

long long ParseIntegerText(const std::string& text) {
    // strtoll gives 0 for a text without a number and its own limits on overflow, which the
    // field's range then narrows.
    return std::strtoll(text.c_str(), nullptr, 10);
}

bool TakeCountEdit(wxTextCtrl* edit, int min, int max, int& value) {
    int count = 0;
    if (ParseCount(edit->GetValue(), count) && count >= min && count <= max) {
        value = count;
        return true;
    }
    if (!edit->IsEnabled()) {
        WriteNumberEdit(edit, value);
        return true;
    }
    qm::MessageBox(qm::FormatString(IDS_COUNT_RANGE, EditName(edit).c_str(), min, max),
                   qm::MB_OK | qm::MB_ICONEXCLAMATION);
    edit->SetFocus();
    edit->SelectAll();
    return false;
}
