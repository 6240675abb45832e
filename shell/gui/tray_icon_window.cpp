/*
 * Puts the program's tray icon in the desktop's notification area through wxTaskBarIcon, drawing
 * each picture at run time. Double clicks and right-button presses reach CMainFrame::OnTrayNotify
 * as the tray's mouse messages, and commands from the popup menu go to the frame's own event
 * handling. Callers get the icon only as a CTrayMenuHost.
 */
#include "shell/gui/tray_icon_window.h"

#include "platform/dispatch.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/shell_ids.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/taskbar.h>

namespace {

// The four pictures: a camera lens in the colour of its state.
wxColour IconColour(int iconId) {
    // Ids without a case of their own, kProgramIconId among them, are drawn grey.
    switch (iconId) {
    case 143:
        return wxColour(0, 160, 0);
    case 129:
        return wxColour(220, 0, 0);
    case 169:
        return wxColour(0, 90, 220);
    default:
        return wxColour(128, 128, 128);
    }
}

class CDesktopTrayIcon : public CTrayMenuHost, public wxTaskBarIcon {
public:
    // A wxTaskBarIcon event is not a window event, so menu commands are passed on to the frame
    // explicitly.
    explicit CDesktopTrayIcon(wxWindow& frame) : m_frame(frame) {
        Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) { Notify(kTrayDoubleClick); });
        Bind(wxEVT_TASKBAR_RIGHT_DOWN,
             [this](wxTaskBarIconEvent&) { Notify(kTrayRightButtonDown); });
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { m_frame.ProcessWindowEvent(event); });
    }
    // Takes the icon off the desktop when the host is destroyed, so none is left after the frame's
    // host is gone.
    ~CDesktopTrayIcon() override { RemoveIcon(); }

    BOOL Add(int iconId, const std::string& tip) override {
        // The tip is kept so that Modify can change the picture and still show the same text.
        m_tip = tip;
        return SetIcon(MakeTrayIconPicture(iconId), wxString::FromUTF8(tip)) ? TRUE : FALSE;
    }
    BOOL Modify(int iconId) override {
        // Modify only changes an icon that is already installed; without one it installs nothing
        // and returns FALSE.
        return IsIconInstalled() && SetIcon(MakeTrayIconPicture(iconId), wxString::FromUTF8(m_tip))
                   ? TRUE
                   : FALSE;
    }
    BOOL Remove() override { return RemoveIcon() ? TRUE : FALSE; }
    void PopupMenu(wxMenu& menu) override { wxTaskBarIcon::PopupMenu(&menu); }

private:
    void Notify(LPARAM mouseMessage) {
        // Only a CMainFrame gets the mouse messages; any other frame window ignores them.
        if (auto* frame = dynamic_cast<CMainFrame*>(&m_frame)) {
            frame->OnTrayNotify(kTrayIconId, mouseMessage);
        }
    }

    wxWindow& m_frame;
    std::string m_tip;
};

} // namespace

wxIcon MakeTrayIconPicture(int iconId) {
    wxBitmap bitmap(16, 16, 32);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetPen(*wxWHITE_PEN);
        dc.SetBrush(wxBrush(IconColour(iconId)));
        dc.DrawRectangle(1, 4, 14, 10);
        dc.DrawCircle(8, 9, 3);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}

std::unique_ptr<CTrayMenuHost> MakeDesktopTrayIcon(wxWindow& frame) {
    return std::make_unique<CDesktopTrayIcon>(frame);
}
