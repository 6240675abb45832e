#include "shell/gui/pane_float.h"

#include "platform/string_table.h"
#include "shell/gui/shell_ids.h"

#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

namespace qm::gui {

namespace {
constexpr int kFloatCaptionExtra = 15;
constexpr int kFullScreenExtra = 25;
} // namespace

void AppendPaneMenuItems(wxMenu& menu, const wxAuiManager* dock, wxWindow& pane) {
    menu.AppendCheckItem(MenuIdOf(ID_DETACH_WINDOW), qm::LoadString(IDS_MENU_DETACH_WINDOW));
    menu.AppendCheckItem(MenuIdOf(ID_ALWAYS_ON_TOP), qm::LoadString(IDS_MENU_ALWAYS_ON_TOP));
    menu.Append(MenuIdOf(ID_SIZE_FULL), qm::LoadString(IDS_MENU_SIZE_FULL));
    menu.Append(MenuIdOf(ID_SIZE_HALF), qm::LoadString(IDS_MENU_SIZE_HALF));
    menu.Append(MenuIdOf(ID_FULL_SCREEN), qm::LoadString(IDS_MENU_FULL_SCREEN));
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
    top->SetWindowStyle(top->GetWindowStyle() ^ wxSTAY_ON_TOP);
    top->Show();
}

void FloatPaneAtPictureSize(wxAuiManager& dock, wxWindow& pane, int pictureWidth, int pictureHeight,
                            int divisor, int buttonRow) {
    wxAuiPaneInfo& info = dock.GetPane(&pane);
    info.Float();
    const int width = pictureWidth / divisor;
    const int height = pictureHeight / divisor + buttonRow;
    info.FloatingSize(width, height + kFloatCaptionExtra);
    dock.Update();
    if (wxWindow* frame = wxGetTopLevelParent(&pane)) {
        frame->SetClientSize(width, height);
    }
}

void FloatPaneFullScreen(wxAuiManager& dock, wxWindow& pane) {
    wxAuiPaneInfo& info = dock.GetPane(&pane);
    info.Float();
    dock.Update();
    wxWindow* frame = wxGetTopLevelParent(&pane);
    if (!frame) {
        return;
    }
    frame->SetWindowStyle(frame->GetWindowStyle() | wxSTAY_ON_TOP);
    const int display = wxDisplay::GetFromWindow(frame);
    const wxRect screen = wxDisplay(static_cast<unsigned>(display < 0 ? 0 : display)).GetGeometry();
    frame->SetClientSize(screen.width, screen.height + kFullScreenExtra);
    // The client area, not the frame, starts at the screen's corner.
    frame->Move(screen.GetTopLeft() - (frame->ClientToScreen({0, 0}) - frame->GetScreenPosition()));
}

} // namespace qm::gui
