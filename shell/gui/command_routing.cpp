/*
 * Passes each menu or update-UI event through the route's handlers with ProcessEventLocally, so
 * none of them forwards it to its parents or the application. IsInside keeps an event that already
 * came up through the child frame from going round a second time.
 */
#include "shell/gui/command_routing.h"

#include <wx/window.h>

namespace qm::gui {
namespace {

// Climbs from the event's source window through its parents; a source that is null or is not a
// window is never inside.
bool IsInside(wxObject* object, const wxWindow* frame) {
    for (const wxWindow* window = dynamic_cast<wxWindow*>(object); window;
         window = window->GetParent()) {
        if (window == frame) {
            return true;
        }
    }
    return false;
}

} // namespace

bool RouteCommand(wxEvent& event, const CommandRoute& route) {
    const wxEventType type = event.GetEventType();
    if ((type != wxEVT_MENU && type != wxEVT_UPDATE_UI) ||
        (route.m_childFrame && IsInside(event.GetEventObject(), route.m_childFrame))) {
        return false;
    }
    // Locally: the child frame's parent is the main frame, which is routing already.
    wxEvtHandler* const handlers[] = {route.m_view, route.m_document,
                                      route.m_childFrame ? route.m_childFrame->GetEventHandler()
                                                         : nullptr};
    // Null entries are skipped, such as a route with no view or no child frame.
    for (wxEvtHandler* handler : handlers) {
        if (handler && handler->ProcessEventLocally(event)) {
            return true;
        }
    }
    return false;
}

} // namespace qm::gui
