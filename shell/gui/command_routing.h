#pragma once

#include <wx/event.h>

class wxWindow;

namespace qm::gui {

// Menu, toolbar and accelerator commands (wxEVT_MENU) and the questions for their enabled and
// checked states (wxEVT_UPDATE_UI) reach the main frame first. From its TryBefore it hands them,
// before its own event table, to the active camera window in the order of the class library the
// programs were written for: the active view, the document's command handler, the camera window
// (child frame). Then the main frame's own table answers, then the application (wx's default
// after a window). A handler that takes the event ends its way.
struct CommandRoute {
    wxEvtHandler* m_view = nullptr;
    wxEvtHandler* m_document = nullptr;
    wxWindow* m_childFrame = nullptr;
};

// True when a handler of the route took the event. Events of other types, and those sent from
// inside the child frame (they passed its windows on their way up), are left to the caller.
bool RouteCommand(wxEvent& event, const CommandRoute& route);

} // namespace qm::gui
