/*
 * The binder's untemplated part: TakeCounts walks the bindings in order until a take refuses, and
 * ReportChanges ties each control's edit event to the page's handler.
 */
#include "settings/gui/field_binder.h"

CFieldBinder::CFieldBinder(std::function<void()> onChange) : m_onChange(std::move(onChange)) {}

bool CFieldBinder::TakeCounts() const {
    for (const Binding& binding : m_bindings) {
        if (binding.m_take && !binding.m_take()) {
            return false;
        }
    }
    return true;
}

void CFieldBinder::ReportChanges(wxCheckBox* check) const {
    if (m_onChange) {
        // The handler is captured by copy, so the control keeps it without holding the binder.
        check->Bind(wxEVT_CHECKBOX, [onChange = m_onChange](wxCommandEvent&) { onChange(); });
    }
}

void CFieldBinder::ReportChanges(wxChoice* choice) const {
    if (m_onChange) {
        choice->Bind(wxEVT_CHOICE, [onChange = m_onChange](wxCommandEvent&) { onChange(); });
    }
}

void CFieldBinder::ReportChanges(wxTextCtrl* edit) const {
    if (m_onChange) {
        edit->Bind(wxEVT_TEXT, [onChange = m_onChange](wxCommandEvent&) { onChange(); });
    }
}

void CFieldBinder::ShowText(wxTextCtrl* edit, const std::string& text) {
    // ChangeValue, unlike SetValue, sends no text event, so filling an edit reports no change.
    edit->ChangeValue(wxString::FromUTF8(text));
}

std::string CFieldBinder::EditText(const wxTextCtrl* edit) {
    return edit->GetValue().utf8_string();
}
