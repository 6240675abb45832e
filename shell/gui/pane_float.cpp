/*
 * Carries out the pane context-menu commands through the AUI manager and the pane's top-level
 * window. AppendPaneMenuItems sets the check and enabled states from whether the pane floats and
 * whether that window stays on top. Both float functions float the pane, call Update so the
 * floating frame exists, then work on that frame. FloatPaneFullScreen records the frame's position
 * in the shared PaneFloatPlace, and FloatPaneAtPictureSize later reads it to put the window back.
 */
#include "shell/gui/pane_float.h"

#include "platform/string_table.h"
#include "shell/gui/shell_ids.h"

#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

namespace qm::gui {

namespace {
// Added to the floating size given to the AUI manager; the client size is then set exactly on the
// frame.
constexpr int kFloatCaptionExtra = 15;

bool IsOnScreen(const wxPoint& point) {
    // wxDefaultPosition means no place was kept, so it never counts as on screen.
    return point != wxDefaultPosition && wxDisplay::GetFromPoint(point) != wxNOT_FOUND;
}

wxDisplay DisplayOf(const wxWindow& frame) {
    const int display = wxDisplay::GetFromWindow(&frame);
    // A window that stands on no display gets the first display instead of a negative index.
    return wxDisplay(static_cast<unsigned>(display < 0 ? 0 : display));
}
} // namespace

void AppendPaneMenuItems(wxMenu& menu, const wxAuiManager* dock, wxWindow& pane) {
    menu.AppendCheckItem(MenuIdOf(ID_DETACH_WINDOW), qm::LoadString(IDS_MENU_DETACH_WINDOW));
    menu.AppendCheckItem(MenuIdOf(ID_ALWAYS_ON_TOP), qm::LoadString(IDS_MENU_ALWAYS_ON_TOP));
    menu.Append(MenuIdOf(ID_SIZE_FULL), qm::LoadString(IDS_MENU_SIZE_FULL));
    menu.Append(MenuIdOf(ID_SIZE_HALF), qm::LoadString(IDS_MENU_SIZE_HALF));
    menu.Append(MenuIdOf(ID_FULL_SCREEN), qm::LoadString(IDS_MENU_FULL_SCREEN));
    // GetPane is not const, hence the cast. Without a manager the pane counts as docked, and
    // "Always On Top" is disabled and unchecked.
    const bool floating = dock && const_cast<wxAuiManager*>(dock)->GetPane(&pane).IsFloating();
    menu.Check(MenuIdOf(ID_DETACH_WINDOW), floating);
    menu.Enable(MenuIdOf(ID_ALWAYS_ON_TOP), floating);
    menu.Check(MenuIdOf(ID_ALWAYS_ON_TOP),
               floating && (wxGetTopLevelParent(&pane)->GetWindowStyle() & wxSTAY_ON_TOP));
}

void TogglePaneFloating(wxAuiManager& dock, wxWindow& pane) {
    wxAuiPaneInfo& info = dock.GetPane(&pane);
    if (info.IsFloating()) {
        info.Dock();
    } else {
        info.Float();
    }
    dock.Update();
}

void TogglePaneOnTop(wxWindow& pane) {
    wxWindow* top = wxGetTopLevelParent(&pane);
    if (!top) {
        return;
    }
    // XOR flips only the stay-on-top bit and keeps the rest of the style.
    top->SetWindowStyle(top->GetWindowStyle() ^ wxSTAY_ON_TOP);
    top->Show();
}

void FloatPaneAtPictureSize(wxAuiManager& dock, wxWindow& pane, int pictureWidth, int pictureHeight,
                            int divisor, int buttonRow, const PaneFloatPlace& place) {
    wxAuiPaneInfo& info = dock.GetPane(&pane);
    info.Float();
    // For example, a 640x480 picture, divisor 2 and a 22-pixel button row give a client of 320x262
    // and a floating size of 320x277.
    const int width = pictureWidth / divisor;
    const int height = pictureHeight / divisor + buttonRow;
    info.FloatingSize(width, height + kFloatCaptionExtra);
    dock.Update();
    auto* frame = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(&pane));
    if (!frame) {
        return;
    }
    const bool wasFullScreen = frame->IsFullScreen();
    // Full screen is left first, so the client size set next applies to the normal window.
    if (wasFullScreen) {
        frame->ShowFullScreen(false);
    }
    frame->SetClientSize(width, height);
    // A window on screen and not coming out of full screen keeps its position; otherwise the kept
    // place is used, or else the top-left of its display's client area.
    if (wasFullScreen || !IsOnScreen(frame->GetPosition())) {
        frame->Move(IsOnScreen(place.beforeFullScreen)
                        ? place.beforeFullScreen
                        : DisplayOf(*frame).GetClientArea().GetTopLeft());
    }
}

void FloatPaneFullScreen(wxAuiManager& dock, wxWindow& pane, PaneFloatPlace& place) {
    wxAuiPaneInfo& info = dock.GetPane(&pane);
    info.Float();
    dock.Update();
    auto* frame = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(&pane));
    if (!frame) {
        return;
    }
    // The stay-on-top bit stays set after leaving full screen until it is toggled off.
    frame->SetWindowStyle(frame->GetWindowStyle() | wxSTAY_ON_TOP);
    // A second "Full Screen" keeps the place before the first.
    if (!frame->IsFullScreen() && IsOnScreen(frame->GetPosition())) {
        place.beforeFullScreen = frame->GetPosition();
    }
    // The window manager's full-screen state: the window covers exactly the screen it stands on,
    // which a window manager would not let a window larger than the screen do.
    frame->ShowFullScreen(true);
}

} // namespace qm::gui
