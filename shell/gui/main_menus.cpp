#include "shell/gui/main_menus.h"

#include "engine/capture_control.h"
#include "engine/quillmere_doc.h"
#include "shell/gui/shell_ids.h"

#include <wx/docview.h>
#include <wx/menu.h>

namespace {

wxMenu* MakeViewMenu() {
    auto* menu = new wxMenu;
    menu->AppendCheckItem(MenuIdOf(ID_VIEW_TOOLBAR), "&Toolbar");
    menu->AppendCheckItem(MenuIdOf(ID_VIEW_STATUS_BAR), "&Status Bar");
    return menu;
}

wxMenu* MakeToolsMenu() {
    auto* menu = new wxMenu;
    menu->Append(MenuIdOf(ID_PROGRAM_SETTINGS), "Program &Settings...");
    menu->Append(MenuIdOf(ID_CHECK_FOR_UPDATE), "&Check for new version...");
    return menu;
}

wxMenu* MakeHelpMenu(bool withUpdate) {
    auto* menu = new wxMenu;
    menu->Append(wxID_HELP, "&Help");
    if (withUpdate) {
        menu->Append(MenuIdOf(ID_CHECK_FOR_UPDATE), "&Check for new version...");
    }
    menu->Append(wxID_ABOUT, "&About Quillmere...");
    return menu;
}

} // namespace

wxMenuBar* MakeFrameMenuBar(wxDocManager& manager) {
    auto* file = new wxMenu;
    file->Append(wxID_NEW, "&New\tCtrl+N");
    file->Append(wxID_OPEN, "&Open...\tCtrl+O");
    file->Append(wxID_PRINT_SETUP, "P&rint Setup...");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "E&xit");
    manager.FileHistoryUseMenu(file);
    manager.FileHistoryAddFilesToMenu(file);

    auto* bar = new wxMenuBar;
    bar->Append(file, "&Configuration");
    bar->Append(MakeViewMenu(), "&View");
    bar->Append(MakeToolsMenu(), "&Tools");
    bar->Append(MakeHelpMenu(true), "&Help");
    return bar;
}

wxMenuBar* MakeCameraMenuBar(wxDocManager& manager, wxMenu*& fileMenu) {
    fileMenu = new wxMenu;
    fileMenu->Append(wxID_NEW, "&New\tCtrl+N");
    fileMenu->Append(wxID_OPEN, "&Open...\tCtrl+O");
    fileMenu->Append(wxID_CLOSE, "&Close");
    fileMenu->Append(wxID_SAVE, "&Save\tCtrl+S");
    fileMenu->Append(wxID_SAVEAS, "Save &As...");
    fileMenu->Append(MenuIdOf(ID_CAMERA_SETTINGS), "Se&ttings...");
    fileMenu->AppendSeparator();
    fileMenu->Append(MenuIdOf(ID_FILE_PRINT), "&Print...\tCtrl+P");
    fileMenu->Append(MenuIdOf(ID_FILE_PRINT_PREVIEW), "Print Pre&view");
    fileMenu->Append(MenuIdOf(ID_FILE_PRINT_SETUP), "P&rint Setup...");
    fileMenu->AppendSeparator();
    fileMenu->Append(wxID_EXIT, "E&xit");
    manager.FileHistoryUseMenu(fileMenu);
    manager.FileHistoryAddFilesToMenu(fileMenu);

    auto* supervision = new wxMenu;
    supervision->AppendCheckItem(MenuIdOf(ID_START_SUPERVISION), "&Start Supervision\tF2");
    supervision->AppendCheckItem(MenuIdOf(ID_MONITOR_STOP), "S&top Supervision\tF3");
    supervision->Append(MenuIdOf(ID_SAVE_IMAGE), "Save &Image");
    supervision->AppendSeparator();
    supervision->Append(MenuIdOf(ID_START_ALL), "Start &All\tCtrl+F2");
    supervision->Append(MenuIdOf(ID_STOP_ALL), "Stop A&ll\tCtrl+F3");

    auto* edit = new wxMenu;
    edit->Append(MenuIdOf(ID_EDIT_COPY), "&Copy\tCtrl+C");
    edit->Append(MenuIdOf(ID_EDIT_DELETE), "&Delete\tDel");
    edit->Append(MenuIdOf(ID_EDIT_SELECT_ALL), "Select &All\tCtrl+A");
    edit->AppendSeparator();
    edit->Append(MenuIdOf(ID_CREATE_AVI), "C&reate AVI");
    edit->Append(MenuIdOf(ID_FILE_OPEN_SELECTED), "&Open\tCtrl+Enter");

    auto* bar = new wxMenuBar;
    bar->Append(fileMenu, "&Configuration");
    bar->Append(edit, "&Edit");
    bar->Append(supervision, "&Supervision");
    wxMenu* view = MakeViewMenu();
    view->AppendSeparator();
    view->AppendCheckItem(MenuIdOf(ID_VIEW_VIDEO_WINDOW), "&Video Window");
    view->AppendCheckItem(MenuIdOf(ID_VIEW_VIEW_WINDOW), "V&iew Window");
    view->Append(MenuIdOf(ID_CHANGE_VIEW), "&Change View");
    bar->Append(view, "&View");
    bar->Append(MakeToolsMenu(), "&Tools");
    bar->Append(MakeHelpMenu(false), "&Help");
    return bar;
}

void TakeCommandAlias(wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU || type == wxEVT_UPDATE_UI) {
        event.SetId(CommandIdOf(event.GetId()));
    }
}
