#include "engine/manual_page.h"
#include "engine/quillmere_doc.h"
#include "netservices/update_check.h"
#include "platform/child_process.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "settings/gui/camera_settings_window.h"
#include "settings/gui/module_config_frame.h"
#include "settings/gui/prog_prop_sheed.h"
#include "shell/gui/auto_update_dlg.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/main_menus.h"
#include "shell/gui/notice_service.h"
#include "shell/gui/playback_dlg.h"
#include "shell/gui/qm_html_view.h"
#include "shell/gui/qm_list_view.h"
#include "shell/gui/qm_time_view.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/settings_windows.h"
#include "shell/gui/shell_ids.h"
#include "shell/gui/tab_strip_wnd.h"
#include "support/fake_program.h"
#include "support/file_text.h"
#include "support/gui_events.h"
#include "support/modal_dialog_log.h"
#include "support/quiet_tray.h"
#include "support/scoped_program_services.h"
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <vector>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

// Every menu item and tool bar button of the main window, with a camera window open and each of
// its views shown in turn, is either greyed or does something a test can see: a window opens, a
// file is written or opened, a setting or the camera's state changes.

namespace {

using namespace std::chrono_literals;
using qm::test::IdleHandlers;
using qm::test::RunEventRounds;
using qm::test::RunEventsUntil;

namespace fs = std::filesystem;

constexpr char kProgramKey[] = "SOFTWARE\\Merrowin\\Quillmere";

// What a user can see of the program; a command that changes none of it did nothing.
struct Seen {
    size_t dialogs = 0;
    size_t boxes = 0;
    size_t notices = 0;
    size_t opened = 0;
    size_t settingsWindows = 0;
    std::set<wxWindow*> windows;
    size_t cameras = 0;
    int tab = 0;
    bool running = false;
    bool videoPane = false;
    bool viewPane = false;
    bool toolBar = false;
    bool statusBar = false;
    int chartLevel = 0;
    std::time_t chartStart = 0;
    std::set<long> listSelection;
    int marked = 0;
    int deleting = 0;
    size_t records = 0;
    bool playing = false;
    const CImageEntry* shown = nullptr;
    std::string page;
    std::string pageSelection;
    std::map<std::string, ino_t> files;
    bool clipboard = false;

    auto Tie() const {
        return std::tie(dialogs, boxes, notices, opened, settingsWindows, windows, cameras, tab,
                        running, videoPane, viewPane, toolBar, statusBar, chartLevel, chartStart,
                        listSelection, marked, deleting, records, playing, shown, page,
                        pageSelection, files, clipboard);
    }
    bool operator==(const Seen& other) const { return Tie() == other.Tie(); }
};

// One menu item or tool: where it is and what it carries.
struct Control {
    std::string where; // "menu Edit/Copy" or "tool Print"
    int id = 0;
    wxMenu* menu = nullptr;
    wxAuiToolBar* bar = nullptr;
};

constexpr const char* kViews[] = {"list", "chart", "page"};

class MenuWalk : public testing::Test {
protected:
    void SetUp() override {
        CRegistry::DeleteKeyTree(HKEY_CURRENT_USER, kProgramKey);
        qm::SetProfileKey(kProgramKey);
        qm::ProgramServices services;
        services.user.messageBox = [this](const std::string&, UINT style) {
            ++m_boxes;
            const UINT buttons = style & 0x0F;
            return buttons == qm::MB_YESNO || buttons == qm::MB_YESNOCANCEL ? qm::IDNO : qm::IDOK;
        };
        services.user.notice = [this](const qm::Notice&) { ++m_notices; };
        m_services.emplace(services);
        m_noticeService.Release();
        // The program's own windows behind its commands, as its main function installs them.
        SettingsWindows windows;
        windows.programSettings = [this](wxWindow* parent, const std::string& caption) {
            ++m_settingsWindows;
            CProgPropSheed sheet(caption, parent, 0, {});
            sheet.ShowModal();
        };
        windows.cameraSettings = [this](CQuillmereDoc& doc, wxWindow* parent, int firstPage) {
            ++m_settingsWindows;
            RunCameraSettings(doc, parent, firstPage);
        };
        windows.moduleSettings = [this](CQuillmereDoc& doc, wxWindow* main) {
            ++m_settingsWindows;
            OpenModuleSettingsWindow(doc, main);
        };
        windows.checkForUpdate = [this](wxWindow* parent) {
            ++m_settingsWindows;
            UpdateCheckPlace place;
            place.folder = (m_dir / "program").string() + "/";
            place.ownVersion = "1.0";
            place.builtInAddresses = {};
            std::atomic<int> state{0};
            CAutoUpdateDlg dialog(parent, state, place);
            dialog.ShowModal();
        };
        InstallSettingsWindows(windows);

        new wxDocTemplate(&m_manager, "Camera", "*.qlm", "", "qlm", "Camera", "Camera view",
                          CLASSINFO(CQuillmereDocument), CLASSINFO(CQuillmereView));
        m_main = new CMainFrame(&m_manager, std::make_unique<qm::test::QuietTray>());
        m_main->Show();
        m_alive = m_main;
        fs::create_directories(m_dir / "program");
        for (const wxWindow* window : wxTopLevelWindows) {
            m_baseline.insert(const_cast<wxWindow*>(window));
        }
    }

    void TearDown() override {
        for (wxDocument* document : m_manager.GetDocumentsVector()) {
            document->Modify(false);
        }
        CloseOtherWindows();
        if (m_alive) {
            m_manager.CloseDocuments(true);
            delete m_main;
        }
        InstallSettingsWindows({});
        wxTheClipboard->Clear();
    }

    // A camera on the test pattern whose folder holds three user pictures.
    void OpenCamera(const std::string& name) {
        m_images = m_dir / (name + "Images");
        fs::create_directories(m_images);
        for (int i = 0; i < 3; ++i) {
            const std::string picture =
                (m_images / ("us_24-07-10_14-00-0" + std::to_string(i) + ".jpg")).string();
            qm::RunChildProcess({"convert", "-size", "64x48", "xc:blue", picture}, "",
                                std::chrono::seconds(20));
        }
        m_cameraFile = m_dir / (name + ".qlm");
        std::ofstream(m_cameraFile)
            << "[Capture Settings]\nDevice Name = Test Pattern\n"
            << "SourceType = 2\n[Save Image]\nDirectory = " << m_images.string() << "/\n";
        wxDocument* document =
            m_manager.CreateDocument(wxString::FromUTF8(m_cameraFile.string()), wxDOC_SILENT);
        ASSERT_TRUE(document);
        m_document = static_cast<CQuillmereDocument*>(document);
        m_frame = static_cast<CQuillmereView*>(document->GetFirstView())->GetChildFrame();
        while (Camera().OnIdle()) {
        }
        RunEventRounds(20);
    }

    CQuillmereDoc& Camera() const { return m_document->GetCamera(); }
    CTabStripWnd& Tabs() const { return *m_frame->GetTabStrip(); }

    // A camera window that closed may leave the other's activation unannounced: the view's
    // menu and bar are asked for as activation asks for them.
    void ShowView(int view) {
        m_frame->Activate();
        Tabs().SetActiveTab(view);
        m_main->SetViewMenu(view);
        RunEventRounds(5);
    }

    Seen Look() const {
        Seen seen;
        seen.dialogs = m_dialogs.titles.size();
        seen.boxes = m_boxes;
        seen.notices = m_notices;
        seen.opened = m_opener.Read("opened").size();
        seen.settingsWindows = m_settingsWindows;
        for (wxWindow* window : wxTopLevelWindows) {
            if (!m_baseline.count(window) && window->IsShown()) {
                seen.windows.insert(window);
            }
        }
        seen.cameras = m_manager.GetDocumentsVector().size();
        if (!m_alive) {
            return seen;
        }
        seen.toolBar = m_main->GetMainToolBar()->IsShown();
        seen.statusBar = m_main->GetStatusBar() && m_main->GetStatusBar()->IsShown();
        if (seen.cameras == 0) {
            return seen;
        }
        seen.tab = Tabs().GetActiveTab();
        seen.running = Camera().m_actionHandler.IsRunning();
        seen.videoPane = m_frame->GetVideoPane()->IsShown();
        seen.viewPane = m_frame->GetPlaybackPane()->IsShown();
        if (auto* chart = dynamic_cast<CQMTimeView*>(Tabs().GetView(1))) {
            seen.chartLevel = chart->GetLevel();
            seen.chartStart = chart->GetAxes().start;
        }
        wxListCtrl* list = m_frame->GetListView()->GetListCtrl();
        for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
             row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
            seen.listSelection.insert(row);
        }
        for (const auto& record : Camera().GetImages()) {
            seen.marked += record->m_selected ? 1 : 0;
            seen.deleting += (record->m_flags.load() & IEF_DELETE) ? 1 : 0;
        }
        seen.records = Camera().GetImages().size();
        seen.playing = m_frame->GetPlaybackPane()->IsPlayLatched();
        seen.shown = m_frame->GetPlaybackPane()->GetCurrentRecord();
        if (auto* page = dynamic_cast<CQMHtmlView*>(Tabs().GetView(2))) {
            seen.page = page->GetLocation();
            seen.pageSelection = page->SelectionToText().utf8_string();
        }
        std::error_code error;
        for (const auto& file : fs::recursive_directory_iterator(m_dir.Path(), error)) {
            struct stat info {};
            if (stat(file.path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                seen.files[file.path().string()] = info.st_ino;
            }
        }
        seen.clipboard = wxTheClipboard->Open();
        if (seen.clipboard) {
            seen.clipboard = wxTheClipboard->IsSupported(wxDataFormat("text/uri-list")) ||
                             wxTheClipboard->IsSupported(wxDF_UNICODETEXT);
            wxTheClipboard->Close();
        }
        return seen;
    }

    // Puts back what would keep the walk from going on: windows a command opened, cameras it
    // made, the view shown, the bars.
    void Restore(int view) {
        CloseOtherWindows();
        for (wxDocument* document : m_manager.GetDocumentsVector()) {
            if (document != m_document) {
                document->Modify(false);
                document->Close();
                document->DeleteAllViews();
            }
        }
        RunEventRounds(5);
        if (!m_alive || m_manager.GetDocumentsVector().empty()) {
            return;
        }
        if (!m_main->GetMainToolBar()->IsShown()) {
            wxCommandEvent toggle(wxEVT_MENU, MenuIdOf(ID_VIEW_TOOLBAR));
            m_main->ProcessWindowEvent(toggle);
        }
        m_main->Enable();
        wxTheClipboard->Clear();
        ShowView(view);
        ChooseMiddlePicture();
    }

    // The playback pane shows the second of the three pictures and the first is chosen, so that
    // stepping back and on, to the first and to the latest, viewing the choice and choosing all
    // each change what is seen.
    void ChooseMiddlePicture() {
        CQMListView& view = *m_frame->GetListView();
        wxListCtrl* list = view.GetListCtrl();
        for (long row = 0; row < list->GetItemCount(); ++row) {
            list->SetItemState(row, row == 0 ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        }
        const std::vector<CImageEntry*>& rows = view.GetRows();
        for (size_t row = 0; row < rows.size(); ++row) {
            rows[row]->m_selected = row == 0;
        }
        if (rows.size() > 1) {
            Camera().NotifyViews(nullptr, HINT_SELECTIMAGE, rows[1]);
        }
        // The page reloads on the news first, on a worker: the walk goes on once it has loaded,
        // as a user waits for a page before using it.
        RunEventRounds(3);
        // The page's first line is chosen, so that copying has something and choosing all more;
        // the address box names another page than the one shown.
        if (auto* page = dynamic_cast<CQMHtmlView*>(Tabs().GetView(2)); page && page->IsShown()) {
            EXPECT_TRUE(RunEventsUntil([page] { return !page->IsBusy(); }, 5s, IdleHandlers::Run))
                << "the page loads";
            page->SelectLine(wxPoint(20, 20));
        }
        if (auto* address =
                dynamic_cast<wxComboBox*>(m_main->GetAddressToolBar()->FindWindow(1108))) {
            address->SetValue(wxString::FromUTF8(ManualPagePath(ManualPage::kContents)));
        }
    }

    void CloseOtherWindows() {
        for (wxWindow* window :
             std::vector<wxWindow*>(wxTopLevelWindows.begin(), wxTopLevelWindows.end())) {
            if (!m_baseline.count(window)) {
                window->Close(true);
            }
        }
        RunEventRounds(5);
    }

    // Every item of the menu bar the frame shows, submenus included, and every tool of the
    // frame's bars that are shown.
    std::vector<Control> Controls() const {
        std::vector<Control> controls;
        const std::pair<const char*, wxAuiToolBar*> bars[] = {
            {"tool ", m_main->GetMainToolBar()},
            {"address tool ", m_main->GetAddressToolBar()},
            {"chart tool ", m_main->GetTimeToolBar()}};
        for (const auto& [name, bar] : bars) {
            if (!bar->IsShown()) {
                continue;
            }
            for (size_t i = 0; i < bar->GetToolCount(); ++i) {
                wxAuiToolBarItem* tool = bar->FindToolByIndex(static_cast<int>(i));
                if (tool->GetKind() == wxITEM_NORMAL && tool->GetId() != wxID_ANY) {
                    controls.push_back(
                        {name + tool->GetLabel().utf8_string(), tool->GetId(), nullptr, bar});
                }
            }
        }
        wxMenuBar* bar = MenuBar();
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
            AddMenu(bar->GetMenu(i), "menu " + bar->GetMenuLabelText(i).utf8_string(), controls);
        }
        return controls;
    }

    // The menu bar the frame shows: the active camera window's.
    wxMenuBar* MenuBar() const {
        return m_manager.GetDocumentsVector().empty() ? m_main->GetMenuBar()
                                                      : m_frame->GetMenuBar();
    }

    static void AddMenu(wxMenu* menu, const std::string& where, std::vector<Control>& controls) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator()) {
                continue;
            }
            const std::string path = where + "/" + item->GetItemLabelText().utf8_string();
            if (item->IsSubMenu()) {
                AddMenu(item->GetSubMenu(), path, controls);
            } else {
                controls.push_back({path, item->GetId(), menu, nullptr});
            }
        }
    }

    bool IsEnabled(const Control& control) {
        if (control.menu) {
            MenuBar()->UpdateMenus();
            return control.menu->IsEnabled(control.id);
        }
        control.bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
        RunEventRounds(2);
        return control.bar->GetToolEnabled(control.id);
    }

    // Runs the control as a click does; true when something took the command.
    bool Click(const Control& control) {
        if (control.menu) {
            wxMenuItem* item = control.menu->FindItem(control.id);
            return control.menu->SendEvent(control.id,
                                           item->IsCheckable() ? !item->IsChecked() : -1);
        }
        wxCommandEvent command(wxEVT_MENU, control.id);
        command.SetEventObject(control.bar);
        return control.bar->GetEventHandler()->ProcessEvent(command);
    }

    // Walks the controls of a view: each greyed one is noted, each other one must be taken and
    // change what the user sees. Closing and ending come last, after every view.
    // A command may rebuild the menus (a view's popup follows the view): each control is found
    // again by where it is before it is used.
    void Walk(int view, const std::set<int>& last) {
        SCOPED_TRACE(kViews[view]);
        Restore(view);
        std::vector<std::string> places;
        for (const Control& control : Controls()) {
            places.push_back(control.where);
        }
        for (const std::string& place : places) {
            std::optional<Control> found;
            for (const Control& control : Controls()) {
                if (control.where == place) {
                    found = control;
                }
            }
            EXPECT_TRUE(found) << place << " went away";
            if (!found) {
                continue;
            }
            const Control& control = *found;
            if (last.count(control.id)) {
                continue;
            }
            if (!IsEnabled(control)) {
                m_greyed[view].insert(control.where);
                continue;
            }
            const Seen before = Look();
            EXPECT_TRUE(Click(control)) << control.where << " reaches no handler";
            m_used[view].insert(control.where);
            // The recent-file entry of the camera shown only brings its window, which is in
            // front already, to the front.
            if (control.id >= wxID_FILE1 && control.id <= wxID_FILE9 &&
                control.where.find(m_cameraFile.filename().string()) != std::string::npos) {
                Restore(view);
                continue;
            }
            // A program the command starts may take its time to write what it was given.
            EXPECT_TRUE(RunEventsUntil([&] { return !(Look() == before); }, 5s, IdleHandlers::Run))
                << control.where << " did nothing to be seen (page selection \""
                << before.pageSelection << "\")";
            Restore(view);
        }
    }

    qm::gui::WxDispatch m_dispatch;
    // The notices of the run, which a command of the Help menu shows again.
    CNoticeService m_noticeService{[](const std::string&) {}, [this] { return m_main; }};
    qm::test::TempDir m_dir;
    qm::test::FakeProgram m_opener{"xdg-open", R"(echo "$1" >> "$(dirname "$0")/opened")"};
    qm::test::ModalDialogLog m_dialogs;
    std::optional<qm::test::ScopedProgramServices> m_services;
    size_t m_boxes = 0;
    size_t m_notices = 0;
    size_t m_settingsWindows = 0;
    wxDocManager m_manager;
    CMainFrame* m_main = nullptr;
    wxWeakRef<CMainFrame> m_alive;
    std::set<wxWindow*> m_baseline;
    fs::path m_images;
    fs::path m_cameraFile;
    CQuillmereDocument* m_document = nullptr;
    CChildFrame* m_frame = nullptr;
    std::map<int, std::set<std::string>> m_greyed;
    std::map<int, std::set<std::string>> m_used;
};

// One view a case: each walk takes long enough under the sanitizers that three in one test
// would come near the test command's time limit on a loaded machine.
class MenuWalkOfView : public MenuWalk, public testing::WithParamInterface<int> {};

TEST_P(MenuWalkOfView, EveryCommandIsGreyedOrDoesSomething) {
    OpenCamera("Door");
    ASSERT_TRUE(m_frame);
    const int view = GetParam();
    Walk(view, {wxID_CLOSE, wxID_EXIT});
    // What each view must offer, and what it greys because it has nothing to do it with.
    for (const char* used :
         {"menu Configuration/Settings...", "menu Configuration/Module Settings...",
          "menu Help/Help", "menu Tools/Program Settings...", "menu Tools/Check for new version...",
          "menu Supervision/Save Image", "menu Edit/Select All"}) {
        EXPECT_TRUE(m_used[view].count(used)) << used;
    }
    const std::vector<const char*> usedByView[] = {
        {"menu Edit/Copy", "menu Edit/Create AVI...", "menu Configuration/Print...",
         "menu Configuration/Print Setup..."},
        {"menu TimeView/Zoom Out", "menu Edit/Create AVI...", "menu Configuration/Print...",
         "menu Configuration/Print Preview", "tool Print"},
        {}};
    for (const char* used : usedByView[view]) {
        EXPECT_TRUE(m_used[view].count(used)) << used;
    }
    if (view == 1) {
        EXPECT_TRUE(m_greyed[1].count("menu Edit/Copy")) << "the chart has nothing to copy";
    }
    if (view == 2) {
        EXPECT_TRUE(m_greyed[2].count("menu HTMLView/Stop")) << "a page never loads for long";
    }

    // Closing the camera, then the program.
    const Seen open = Look();
    wxCommandEvent close(wxEVT_MENU, wxID_CLOSE);
    m_main->ProcessWindowEvent(close);
    RunEventRounds(5);
    EXPECT_EQ(Look().cameras, open.cameras - 1);
    wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
    m_main->ProcessWindowEvent(exit);
    RunEventRounds(5);
    EXPECT_FALSE(m_alive) << "Exit closed the main window";
}

INSTANTIATE_TEST_SUITE_P(Views, MenuWalkOfView, testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(kViews[info.param]); });

// "AutoUpdate" set to "disabled" keeps the update dialog out of reach.
TEST_F(MenuWalk, CheckForNewVersionIsGreyedWhileAutoUpdateIsDisabled) {
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(kProgramKey);
    key.WriteString("AutoUpdate", "Disabled");
    const auto item = [this] {
        for (const Control& control : Controls()) {
            if (control.id == MenuIdOf(ID_CHECK_FOR_UPDATE)) {
                return control;
            }
        }
        return Control{};
    };
    EXPECT_FALSE(IsEnabled(item()));
    wxCommandEvent posted(wxEVT_MENU, ID_CHECK_FOR_UPDATE);
    m_main->ProcessWindowEvent(posted);
    EXPECT_EQ(m_settingsWindows, 0u);
    key.WriteString("AutoUpdate", "");
    EXPECT_TRUE(IsEnabled(item()));
}

} // namespace
