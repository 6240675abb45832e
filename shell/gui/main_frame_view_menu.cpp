/*
 * Adapts the frame to the active camera's view. It shows the toolbar that view uses, docked left
 * of the main toolbar, and replaces the menu bar's view popup with the one MakeViewPopup builds.
 */
#include "shell/gui/main_frame.h"
#include "shell/gui/main_menus.h"
#include "shell/gui/shell_ids.h"

#include <string>
#include <wx/menu.h>

void CMainFrame::SetViewMenu(int view) {
    wxMDIChildFrame* child = GetActiveChild();
    wxMenuBar* bar = child ? child->GetMenuBar() : GetMenuBar();
    if (!bar) {
        return;
    }
    // The view popup follows the "Supervision" popup, the first whose first item saves a picture.
    size_t position = 0;
    // The search starts at menu 2 and stops before the last menu, so a following popup always
    // exists: a match at index 2 gives position 3.
    for (size_t i = 2; i + 1 < bar->GetMenuCount() && position == 0; ++i) {
        const wxMenuItemList& items = bar->GetMenu(i)->GetMenuItems();
        if (!items.empty() && items.front()->GetId() == MenuIdOf(ID_SAVE_IMAGE)) {
            position = i + 1;
        }
    }
    if (position == 0) {
        return;
    }
    // The view's extra toolbar is shown only when the main toolbar is shown.
    const bool mainBarShown = m_aui.GetPane(m_mainToolBar).IsShown();
    wxAuiPaneInfo& address = m_aui.GetPane(m_addressToolBar);
    wxAuiPaneInfo& chart = m_aui.GetPane(m_timeToolBar);
    switch (view) {
    case 1:
        address.Hide();
        chart.Show(mainBarShown);
        DockControlBarLeftOf(m_addressToolBar, m_mainToolBar);
        break;
    case 2:
        address.Show(mainBarShown);
        chart.Hide();
        DockControlBarLeftOf(m_timeToolBar, m_mainToolBar);
        break;
    default:
        address.Hide();
        chart.Hide();
        break;
    }
    m_aui.Update();
    std::string title;
    wxMenu* popup = MakeViewPopup(view, title);
    // Replace hands back the old popup, which the bar no longer owns, so it is deleted here.
    delete bar->Replace(position, popup, wxString::FromUTF8(title));
}
