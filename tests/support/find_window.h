#pragma once

#include <wx/textctrl.h>
#include <wx/window.h>

namespace qm::test {

// The first text field below window, depth first; null when there is none.
inline wxTextCtrl* FindTextField(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* field = dynamic_cast<wxTextCtrl*>(child)) {
            return field;
        }
        if (wxTextCtrl* field = FindTextField(child)) {
            return field;
        }
    }
    return nullptr;
}

} // namespace qm::test
