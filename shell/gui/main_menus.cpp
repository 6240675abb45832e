/*
 * Builds the program's menus from tables of Item lines. MakeMenu turns each table into a wxMenu,
 * appending a separator, check item or normal item per line, and it drops the key text of keys
 * that must stay frame accelerators. There are two bars: the frame's bar while no camera is open,
 * and the camera bar with Edit, Supervision and a view popup that SetViewMenu later swaps by
 * position. Items carry menu aliases from MenuIdOf, and TakeCommandAlias maps an event's alias
 * back to the command id. ToolTipOf derives toolbar tips from the same strings.
 */
#include "shell/gui/main_menus.h"

#include "platform/gui/string_text.h"
#include "platform/string_table.h"
#include "shell/gui/shell_ids.h"

#include <initializer_list>
#include <wx/docview.h>
#include <wx/menu.h>

namespace {

// How MakeMenu appends a line: as a plain item, a check item or a separator.
enum class Kind { Normal, Check, Separator };

// One menu line: the id it carries (a class library id, or a command's menu alias) and its text.
struct Item {
    int menuId;
    UINT textId;
    Kind kind = Kind::Normal;
};

// A separator line uses neither its id nor its text.
constexpr Item kSeparator{0, 0, Kind::Separator};

// A menu's own accelerators would take their keys from every text field of the frame, so a key
// that types a character ("V") is only the frame's accelerator, which the address box can swap
// away; function keys and keys with Ctrl stay on the menu.
wxString MenuText(UINT textId) {
    const wxString text = qm::gui::LoadText(textId);
    const wxString key = text.AfterFirst('\t');
    // The key is whatever follows the first tab. For instance "&Delete\tDel" becomes "&Delete",
    // while "Copy\tCtrl+C" and "Play\tF9" keep their keys; text without a tab is returned whole.
    if (key.empty() || key.StartsWith("F") || key.Contains("+")) {
        return text;
    }
    return text.BeforeFirst('\t');
}

wxMenu* MakeMenu(std::initializer_list<Item> items) {
    // The new menu is the caller's, which normally hands it to a menu bar.
    auto* menu = new wxMenu;
    for (const Item& item : items) {
        switch (item.kind) {
        case Kind::Separator:
            menu->AppendSeparator();
            break;
        case Kind::Check:
            menu->AppendCheckItem(item.menuId, MenuText(item.textId));
            break;
        case Kind::Normal:
            menu->Append(item.menuId, MenuText(item.textId));
            break;
        }
    }
    return menu;
}

// Lines that several menus share.
const Item kToolBar{MenuIdOf(ID_VIEW_TOOLBAR), IDS_MENU_TOOLBAR, Kind::Check};
const Item kStatusBar{MenuIdOf(ID_VIEW_STATUS_BAR), IDS_MENU_STATUS_BAR, Kind::Check};
const Item kProgramSettings{MenuIdOf(ID_PROGRAM_SETTINGS), IDS_MENU_PROGRAM_SETTINGS};
const Item kCheckForUpdate{MenuIdOf(ID_CHECK_FOR_UPDATE), IDS_MENU_CHECK_FOR_UPDATE};
const Item kHelp{wxID_HELP, IDS_MENU_HELP_TOPICS};
const Item kAbout{wxID_ABOUT, IDS_MENU_ABOUT};
const Item kLastNotices{MenuIdOf(ID_LAST_NOTICES), IDS_MENU_LAST_NOTICES};

// The recent files go before the separator that precedes Exit.
void AddRecentFiles(wxDocManager& manager, wxMenu* file) {
    // UseMenu registers the menu so later history changes update it; AddFilesToMenu puts the
    // current list in now.
    manager.FileHistoryUseMenu(file);
    manager.FileHistoryAddFilesToMenu(file);
}

} // namespace

wxMenuBar* MakeFrameMenuBar(wxDocManager& manager) {
    wxMenu* file = MakeMenu({{wxID_NEW, IDS_MENU_NEW},
                             {wxID_OPEN, IDS_MENU_OPEN},
                             {wxID_PRINT_SETUP, IDS_MENU_PRINT_SETUP},
                             kSeparator,
                             {wxID_EXIT, IDS_MENU_EXIT}});
    AddRecentFiles(manager, file);

    auto* bar = new wxMenuBar;
    bar->Append(file, qm::gui::LoadText(IDS_MENU_CONFIGURATION));
    bar->Append(MakeMenu({kToolBar, kStatusBar}), qm::gui::LoadText(IDS_MENU_VIEW));
    bar->Append(MakeMenu({kProgramSettings, kCheckForUpdate}), qm::gui::LoadText(IDS_MENU_TOOLS));
    bar->Append(MakeMenu({kHelp, kLastNotices, kCheckForUpdate, kAbout}),
                qm::gui::LoadText(IDS_MENU_HELP));
    return bar;
}

wxMenu* MakeEditMenu() {
    return MakeMenu({{MenuIdOf(ID_EDIT_COPY), IDS_MENU_COPY},
                     {MenuIdOf(ID_EDIT_DELETE), IDS_MENU_DELETE},
                     {MenuIdOf(ID_EDIT_SELECT_ALL), IDS_MENU_SELECT_ALL},
                     kSeparator,
                     {MenuIdOf(ID_CREATE_AVI), IDS_MENU_CREATE_AVI},
                     {MenuIdOf(ID_FILE_OPEN_SELECTED), IDS_MENU_OPEN_SELECTED}});
}

wxMenuBar* MakeCameraMenuBar(wxDocManager& manager, wxMenu*& fileMenu) {
    // fileMenu is set before the bar takes the popup, so the caller keeps a pointer to a menu the
    // bar owns.
    fileMenu = MakeMenu({{wxID_NEW, IDS_MENU_NEW},
                         {wxID_OPEN, IDS_MENU_OPEN},
                         {wxID_CLOSE, IDS_MENU_CLOSE},
                         {wxID_SAVE, IDS_MENU_SAVE},
                         {wxID_SAVEAS, IDS_MENU_SAVE_AS},
                         kSeparator,
                         {MenuIdOf(ID_CAMERA_SETTINGS), IDS_MENU_CAMERA_SETTINGS},
                         {MenuIdOf(ID_MODULE_SETTINGS), IDS_MENU_MODULE_SETTINGS},
                         kSeparator,
                         {MenuIdOf(ID_FILE_PRINT), IDS_MENU_PRINT},
                         {MenuIdOf(ID_FILE_PRINT_PREVIEW), IDS_MENU_PRINT_PREVIEW},
                         {MenuIdOf(ID_FILE_PRINT_SETUP), IDS_MENU_PRINT_SETUP},
                         kSeparator,
                         {wxID_EXIT, IDS_MENU_EXIT}});
    AddRecentFiles(manager, fileMenu);

    auto* bar = new wxMenuBar;
    bar->Append(fileMenu, qm::gui::LoadText(IDS_MENU_CONFIGURATION));
    bar->Append(MakeEditMenu(), qm::gui::LoadText(IDS_MENU_EDIT));
    // ID_SAVE_IMAGE must stay the first item of this popup: SetViewMenu finds the popup by it and
    // replaces the one after it.
    bar->Append(MakeMenu({{MenuIdOf(ID_SAVE_IMAGE), IDS_MENU_SAVE_IMAGE},
                          {MenuIdOf(ID_START_SUPERVISION), IDS_MENU_START_SUPERVISION, Kind::Check},
                          {MenuIdOf(ID_MONITOR_STOP), IDS_MENU_STOP_SUPERVISION, Kind::Check},
                          kSeparator,
                          {MenuIdOf(ID_PLAYBACK_FIRST), IDS_MENU_PLAYBACK_FIRST},
                          {MenuIdOf(ID_PLAYBACK_PREVIOUS), IDS_MENU_PLAYBACK_PREVIOUS},
                          {MenuIdOf(ID_PLAYBACK_NEXT), IDS_MENU_PLAYBACK_NEXT},
                          {MenuIdOf(ID_PLAYBACK_LATEST), IDS_MENU_PLAYBACK_LATEST},
                          {MenuIdOf(ID_PLAYBACK_PLAY), IDS_MENU_PLAYBACK_PLAY},
                          {MenuIdOf(ID_PLAYBACK_STOP), IDS_MENU_PLAYBACK_STOP}}),
                qm::gui::LoadText(IDS_MENU_SUPERVISION));
    std::string viewTitle;
    // The bar starts with view 0, the list view's popup.
    wxMenu* viewPopup = MakeViewPopup(0, viewTitle);
    bar->Append(viewPopup, wxString::FromUTF8(viewTitle));
    bar->Append(MakeMenu({kToolBar,
                          kStatusBar,
                          kSeparator,
                          {MenuIdOf(ID_VIEW_VIDEO_WINDOW), IDS_MENU_VIDEO_WINDOW, Kind::Check},
                          {MenuIdOf(ID_VIEW_VIEW_WINDOW), IDS_MENU_VIEW_WINDOW, Kind::Check},
                          kSeparator,
                          {MenuIdOf(ID_CHANGE_VIEW), IDS_MENU_CHANGE_VIEW}}),
                qm::gui::LoadText(IDS_MENU_VIEW));
    bar->Append(MakeMenu({kProgramSettings, kCheckForUpdate}), qm::gui::LoadText(IDS_MENU_TOOLS));
    bar->Append(MakeMenu({kHelp, kLastNotices, kAbout}), qm::gui::LoadText(IDS_MENU_HELP));
    return bar;
}

wxMenu* MakeViewPopup(int view, std::string& title) {
    // Any view other than 1 or 2 gets the list view's popup.
    switch (view) {
    case 1:
        title = qm::LoadString(IDS_MENU_TIME_VIEW);
        return MakeMenu({{MenuIdOf(ID_CHART_ZOOM_IN), IDS_MENU_ZOOM_IN},
                         {MenuIdOf(ID_CHART_ZOOM_OUT), IDS_MENU_ZOOM_OUT},
                         {MenuIdOf(ID_CHART_PREVIOUS_PAGE), IDS_MENU_PREVIOUS_PAGE},
                         {MenuIdOf(ID_CHART_NEXT_PAGE), IDS_MENU_NEXT_PAGE}});
    case 2:
        title = qm::LoadString(IDS_MENU_HTML_VIEW);
        return MakeMenu({{MenuIdOf(ID_HTML_NEXT), IDS_MENU_HTML_NEXT},
                         {MenuIdOf(ID_HTML_PREVIOUS), IDS_MENU_HTML_PREVIOUS},
                         {MenuIdOf(ID_HTML_REFRESH), IDS_MENU_HTML_REFRESH},
                         {MenuIdOf(ID_HTML_STOP), IDS_MENU_HTML_STOP},
                         {MenuIdOf(ID_HTML_HOME), IDS_MENU_HTML_HOME},
                         {MenuIdOf(ID_HTML_OPEN), IDS_MENU_HTML_OPEN}});
    default:
        title = qm::LoadString(IDS_MENU_LIST_VIEW);
        return MakeMenu({{MenuIdOf(ID_LIST_VIEW), IDS_MENU_VIEW_SELECTED},
                         {MenuIdOf(ID_FILE_OPEN_SELECTED), IDS_MENU_OPEN_SELECTED}});
    }
}

std::string ToolTipOf(unsigned textId) {
    std::string tip;
    // Example: "&Save image...\tF4" gives "Save image": the ampersand is skipped, copying stops at
    // the tab, and then the trailing dots are removed.
    for (char c : qm::LoadString(textId)) {
        if (c == '\t') {
            break;
        }
        if (c != '&') {
            tip += c;
        }
    }
    while (!tip.empty() && tip.back() == '.') {
        tip.pop_back();
    }
    return tip;
}

void TakeCommandAlias(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    // Only menu and update-UI events are remapped; other event types keep their ids.
    if (type == wxEVT_MENU || type == wxEVT_UPDATE_UI) {
        event.SetId(CommandIdOf(event.GetId()));
    }
}
