#include "shell/gui/main_frame.h"
#include "shell/gui/shell_ids.h"

#include <vector>
#include <wx/menu.h>

namespace {

struct ViewMenuItem {
    UINT command;
    const char* text;
};

struct ViewMenu {
    const char* title;
    std::vector<ViewMenuItem> items;
};

const ViewMenu& ViewMenuOf(int view) {
    static const ViewMenu kMenus[] = {
        {"&List View", {{ID_LIST_VIEW, "View"}, {ID_FILE_OPEN_SELECTED, "Open"}}},
        {"&TimeView",
         {{ID_CHART_ZOOM_IN, "Zoom In"},
          {ID_CHART_ZOOM_OUT, "Zoom Out"},
          {ID_CHART_PREVIOUS_PAGE, "Previous page"},
          {ID_CHART_NEXT_PAGE, "Next page"}}},
        {"&HTMLView",
         {{ID_HTML_NEXT, "Next"},
          {ID_HTML_PREVIOUS, "Previous"},
          {ID_HTML_REFRESH, "Refresh"},
          {ID_HTML_STOP, "Stop"},
          {ID_HTML_HOME, "Home"},
          {ID_HTML_OPEN, "Open"}}},
    };
    return kMenus[view < 1 ? 0 : view > 2 ? 2 : view];
}

// The popup after the "&Supervision" one, which starts with Save Image; -1 when there is none.
int FindViewPopup(const wxMenuBar& bar) {
    for (size_t i = 0; i + 1 < bar.GetMenuCount(); ++i) {
        const wxMenu* menu = bar.GetMenu(i);
        if (menu->GetMenuItemCount() > 0 &&
            menu->FindItemByPosition(0)->GetId() == MenuIdOf(ID_SAVE_IMAGE)) {
            return static_cast<int>(i + 1);
        }
    }
    return -1;
}

} // namespace

void CMainFrame::SetViewMenu(int view) {
    wxFrame* menuFrame = GetActiveChild() ? static_cast<wxFrame*>(GetActiveChild()) : this;
    wxMenuBar* bar = menuFrame->GetMenuBar() ? menuFrame->GetMenuBar() : GetMenuBar();
    const int position = bar ? FindViewPopup(*bar) : -1;
    if (position < 0) {
        return;
    }
    wxMenu* popup = bar->GetMenu(static_cast<size_t>(position));
    while (popup->GetMenuItemCount() > 0) {
        popup->Destroy(popup->FindItemByPosition(0));
    }
    const ViewMenu& menu = ViewMenuOf(view);
    for (const ViewMenuItem& item : menu.items) {
        popup->Append(MenuIdOf(static_cast<int>(item.command)), item.text);
    }
    bar->SetMenuLabel(static_cast<size_t>(position), menu.title);

    const bool toolBarShown = m_aui.GetPane(m_mainToolBar).IsShown();
    wxAuiPaneInfo& address = m_aui.GetPane(m_addressToolBar);
    wxAuiPaneInfo& timeChart = m_aui.GetPane(m_timeToolBar);
    address.Show(view == 2 && toolBarShown);
    timeChart.Show(view == 1 && toolBarShown);
    m_aui.Update();
    if (view == 1) {
        DockControlBarLeftOf(m_addressToolBar, m_mainToolBar);
    } else if (view == 2) {
        DockControlBarLeftOf(m_timeToolBar, m_mainToolBar);
    }
}
