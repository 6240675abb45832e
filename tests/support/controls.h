#pragma once

#include <wx/event.h>
#include <wx/toplevel.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

namespace qm::test {

// The control of a page or dialog made from XRC, by its name there; null when it is not there or
// of another type.
template <typename Control> Control* Find(wxWindow* page, const char* name) {
    return dynamic_cast<Control*>(page->FindWindow(XRCID(name)));
}

// The dialog of that type that runs modally now, if any.
template <typename Window> Window* FindModal() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* found = dynamic_cast<Window*>(window); found && found->IsModal()) {
            return found;
        }
    }
    return nullptr;
}

// A control's event as the user's click or typing makes it.
inline void Send(wxWindow* control, wxEventType type, int value = 0) {
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
}

} // namespace qm::test
