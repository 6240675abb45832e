/*
 * Opens each of the program's windows and dialogs as a user would, and walks every page, tab or
 * tree item. At each stop it reports the faults FindLayoutFaults finds and writes a screenshot.
 * Each LayoutCase gives a walk function that receives the fixture and calls Visit, VisitPages or
 * VisitDialog. SetUp starts each case from an empty registry profile. The main window and its two
 * cameras are made only when Frame or Door is first asked for. TearDown closes the module window,
 * then the documents and then the frame, and resets the hooks that SetUp or the walk installed.
 */
#include "engine/command_ids.h"
#include "engine/gui/capture_wnd.h"
#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/gui/avi_options_dlg.h"
#include "imaging/gui/capture_controls_dlg.h"
#include "imaging/gui/capture_format_dlg.h"
#include "imaging/gui/capture_tuner_dlg.h"
#include "imaging/image.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/gui/login_dialog.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"
#include "settings/gui/advanced_save_image_dlg.h"
#include "settings/gui/change_resolution_dlg.h"
#include "settings/gui/image_mask_dlg.h"
#include "settings/gui/module_block_view.h"
#include "settings/gui/module_config_frame.h"
#include "settings/gui/module_tree.h"
#include "settings/gui/prog_prop_sheed.h"
#include "settings/gui/prop_save_image.h"
#include "settings/gui/prop_sheet.h"
#include "settings/gui/source_view_dlg.h"
#include "shell/gui/about_dlg.h"
#include "shell/gui/auto_update_dlg.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/create_avi_dlg.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/multi_view_dlg.h"
#include "shell/gui/notice_window.h"
#include "shell/gui/password_dlg.h"
#include "shell/gui/print_config_dlg.h"
#include "shell/gui/program_resources.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/settings_windows.h"
#include "shell/gui/tab_strip_wnd.h"
#include "shell/multiview_layout.h"
#include "shell/print_layout.h"
#include "support/gui_events.h"
#include "support/module_window_fixture.h"
#include "support/quiet_tray.h"
#include "support/temp_dir.h"
#include "window_layout_number_fields.h"
#include "window_layout_walker.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/docview.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {

// Registry key that SetUp deletes and then makes the profile, so no case sees another case's
// settings.
const std::string kProgramKey = "SOFTWARE\\Merrowin\\Quillmere";

// Declared ahead so that LayoutCase can hold a walk taking the fixture.
class WindowLayout;

// One window of the program: how it is opened and walked page by page.
struct LayoutCase {
    // Used both as the gtest case name and as the prefix of every screenshot.
    const char* name;
    std::function<void(WindowLayout&)> walk;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const LayoutCase& layoutCase, std::ostream* out) {
    *out << layoutCase.name;
}

// Paper for the print layout dialog, so that no printer is asked.
class A4Paper : public CPrinterPaper {
public:
    std::string GetDeviceName() const override { return "Printer"; }
    // Gives a fixed page size of 210 by 297 mm and reports success.
    bool GetPaperSize(int& widthMm, int& heightMm) const override {
        widthMm = 210;
        heightMm = 297;
        return true;
    }
    // Reports that no setup was run.
    bool RunSetup(wxWindow*) override { return false; }
};

// The program's windows as a user opens them: the main window with cameras "Front Door Entrance"
// and "Yard" on the test pattern (made when a window needs them), each window walked for layout
// faults on every page it has.
class WindowLayout : public testing::TestWithParam<LayoutCase> {
public:
    // Looks at the window as it shows now; page names what is on show.
    void Visit(wxWindow& window, const std::string& page) {
        // Three rounds let queued size and paint events settle before the window is measured.
        qm::test::RunEventRounds(3);
        // For example, the CaptureDialogs case with page "format" is named
        // "CaptureDialogs-format"; an empty page leaves just the case name.
        const std::string name = std::string(GetParam().name) + (page.empty() ? "" : "-" + page);
        // Each fault is its own failure, so one run lists them all.
        for (const std::string& fault : qm::test::FindLayoutFaults(window)) {
            ADD_FAILURE() << name << ": " << fault;
        }
        qm::test::WriteScreenshot(window, name);
    }

    // Every page of a sheet, in tab order; the sheet keeps its size from page to page.
    void VisitPages(CPropertySheet& sheet) {
        // Taken before the first page, so a page that grows the sheet fails its comparison.
        const wxSize size = sheet.GetSize();
        for (int page = 0; page < sheet.GetPageCount(); ++page) {
            ASSERT_TRUE(sheet.SetActivePage(page));
            const std::string caption = sheet.GetPage(page)->GetCaption().utf8_string();
            Visit(sheet, caption);
            EXPECT_EQ(sheet.GetSize(), size) << caption;
        }
    }

    // A modeless run of a dialog the program shows modally.
    template <class Dialog> void VisitDialog(Dialog& dialog, const std::string& page = "") {
        // Sends the init event that ShowModal would send, so the controls hold their data when
        // shown modelessly.
        dialog.InitDialog();
        dialog.Show();
        Visit(dialog, page);
        dialog.Hide();
    }

    CMainFrame& Frame() {
        // Lazily makes the main window and both cameras on first use; later calls reuse them.
        if (!m_frame) {
            OpenMainWindow();
        }
        return *m_frame;
    }
    CQuillmereDoc& Door() {
        // Called for its side effect, so that m_door is set before it is read.
        Frame();
        return *m_door;
    }
    CChildFrame& CameraWindow(CQuillmereDoc& camera) {
        return *qm::test::ModuleWindowFixture::FrameOf(camera);
    }
    CConfigFrame* OpenModuleWindow() {
        // The camera window's menu command reaches the moduleSettings hook installed in
        // OpenMainWindow, which stores the window it opens; the result is null when no window
        // opened.
        wxCommandEvent command(wxEVT_MENU, ID_MODULE_SETTINGS);
        CameraWindow(Door()).GetEventHandler()->ProcessEvent(command);
        qm::test::RunEventRounds(3);
        return m_moduleWindow;
    }
    void CloseModuleWindow() {
        if (m_moduleWindow) {
            // Forced close, and cleared so TearDown does not close it twice.
            m_moduleWindow->Close(true);
            m_moduleWindow = nullptr;
            qm::test::RunEventRounds(3);
        }
    }

protected:
    void SetUp() override {
        CRegistry::DeleteKeyTree(HKEY_CURRENT_USER, kProgramKey);
        qm::SetProfileKey(kProgramKey);
        AddProgramResources();
        // A fixed depth makes the About dialog show the same text on any display.
        CAboutDlg::SetDisplayDepthSource([] { return 24; });
    }

    void TearDown() override {
        CloseModuleWindow();
        // Clearing the modified flag keeps CloseDocuments from asking to save.
        for (wxDocument* document : m_manager.GetDocumentsVector()) {
            document->Modify(false);
        }
        m_manager.CloseDocuments(true);
        // Deleted only after its documents are closed.
        delete m_frame;
        qm::test::RunEventRounds(3);
        InstallSettingsWindows(SettingsWindows{});
        // Resets the hook so later tests read the real display depth.
        CAboutDlg::SetDisplayDepthSource({});
    }

private:
    // Motion pictures of an hour ago with the longest names the camera gives: a picture number
    // in its second and a large count of changes.
    static void WriteMotionPictures(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        for (const int secondsAgo : {3600, 3590}) {
            // Two pictures, an hour and ten seconds apart from each other, so their names differ
            // in the second.
            const std::time_t taken = std::time(nullptr) - secondsAgo;
            std::tm local{};
            // Local time, as the camera's own file names use.
            localtime_r(&taken, &local);
            char name[64];
            std::strftime(name, sizeof name, "qv_%y-%m-%d_%H-%M-%S.12_3456789.jpg", &local);
            const std::string file = (folder / name).string();
            // The convert command writes a small gray picture; a nonzero exit fails this and stops
            // the loop.
            ASSERT_EQ(std::system(("convert -size 32x24 xc:gray '" + file + "'").c_str()), 0);
        }
    }

    void OpenMainWindow() {
        SettingsWindows windows;
        windows.moduleSettings = [this](CQuillmereDoc& doc, wxWindow* main) {
            // Captures this, so the window is reachable from OpenModuleWindow and TearDown.
            m_moduleWindow = OpenModuleSettingsWindow(doc, main);
        };
        InstallSettingsWindows(windows);
        // The template adds itself to m_manager, so CreateDocument on a .qlm path makes a
        // CQuillmereDocument.
        new wxDocTemplate(&m_manager, "Camera", "*.qlm", "", "qlm", "Camera", "Camera view",
                          CLASSINFO(CQuillmereDocument), CLASSINFO(CQuillmereView));
        m_frame = new CMainFrame(&m_manager, std::make_unique<qm::test::QuietTray>());
        // A fixed size makes every run lay out the same.
        m_frame->SetSize(wxSize(1000, 720));
        m_frame->Show();
        // Only the first camera is kept; the second is there so the main window shows two.
        m_door = OpenCamera("Front Door Entrance");
        OpenCamera("Yard");
        qm::test::RunEventRounds(3);
    }

    CQuillmereDoc* OpenCamera(const std::string& name) {
        const std::string path = (m_folder.Path() / (name + ".qlm")).string();
        // Pictures are written before the document opens, so the camera finds them in its folder.
        WriteMotionPictures(m_folder.Path() / (name + "Images"));
        // A settings file on the test pattern device, its images folder with a trailing slash, and
        // two time activity lines.
        std::ofstream(path)
            << "[Capture Settings]\nDevice Name = Test Pattern\nSourceType = 2\nTrigger = 279260\n"
            << "[Save Image]\nDirectory = " << (m_folder.Path() / (name + "Images")).string()
            << "/\n"
            << "[Time Activity]\nTime 1 = Mo, Tu, We, Th, Fr, Sa, Su: 08:00 - 18:00\n"
            << "Time 2 = 01.08.2024 - 15.08.2024: 20:00 - 06:00\n";
        // Opens silently, without asking the user anything.
        wxDocument* document = m_manager.CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT);
        EXPECT_TRUE(document);
        // A failed open is both a failure and a null result.
        return document ? &static_cast<CQuillmereDocument*>(document)->GetCamera() : nullptr;
    }

    // Declared first, so it is destroyed after the windows and documents that use it.
    qm::gui::WxDispatch m_dispatch;
    qm::test::TempDir m_folder;
    wxDocManager m_manager;
    // Owned here and deleted in TearDown.
    CMainFrame* m_frame = nullptr;
    // Owned by its document, not here.
    CQuillmereDoc* m_door = nullptr;
    // Set by the moduleSettings hook and cleared by CloseModuleWindow.
    CConfigFrame* m_moduleWindow = nullptr;
};

void WalkMainWindow(WindowLayout& test) {
    CChildFrame& camera = test.CameraWindow(test.Door());
    // The camera window must be active before its commands and tabs are used.
    camera.Activate();
    // The application's idle work reads the camera's folder one name at a time; then a few
    // snapshots, so that the list and the chart show pictures of both kinds.
    while (test.Door().OnIdle()) {
    }
    // A second apart on the wall clock the pictures take, so that their names differ.
    std::atomic<std::time_t> now = qm::CurrentTime();
    // Every snapshot reads this clock, not the wall clock.
    qm::SetTimeSource([&now] { return now.load(); });
    for (int picture = 0; picture < 3; ++picture) {
        wxCommandEvent command(wxEVT_MENU, ID_SAVE_IMAGE);
        camera.GetEventHandler()->ProcessEvent(command);
        // One second per snapshot, so the three names differ.
        ++now;
    }
    // Restores the real clock before anything else reads it.
    qm::SetTimeSource({});
    const auto& images = test.Door().GetImages();
    // Only the two written pictures count as motion; the three snapshots are not motion events.
    ASSERT_EQ(std::count_if(images.begin(), images.end(),
                            [](const auto& image) { return image->m_eventType == EVT_MOTION; }),
              2);
    CTabStripWnd& tabs = *camera.GetTabStrip();
    const char* const kTabs[] = {"list", "chart", "html"};
    for (int tab = 0; tab < tabs.GetTabCount(); ++tab) {
        // Each tab is shown and then visited under its name, e.g. "MainWindow-chart".
        tabs.SetActiveTab(tab);
        test.Visit(test.Frame(), kTabs[tab]);
    }
}

void WalkCameraSettings(WindowLayout& test) {
    // The flags are set before the sheet is made, so it opens with every number edit enabled.
    qm::test::UseEveryNumberField(test.Door());
    CPropSheet sheet(&test.Door(), IDS_SETTINGS, &test.Frame(), 0);
    sheet.Show();
    test.VisitPages(sheet);
    // Runs after the layout visits, because it changes the stored values and leaves each edit at
    // its minimum.
    qm::test::CheckNumberFields(sheet, test.Door());
    {
        // Shown directly rather than through VisitDialog, and destroyed at the end of its block.
        CAdvancedSaveImageDlg dialog(sheet.m_pPropSaveImage, &sheet, test.Door().Records(), 1);
        dialog.Show();
        test.Visit(dialog, "advanced save image");
    }
    {
        CImageMaskDlg dialog(&sheet, &sheet.GetSettings(), CImageMaskDlg::MakeWorkingMask(nullptr));
        test.VisitDialog(dialog, "image mask");
    }
    {
        CChangeResolutionDlg dialog(&sheet);
        test.VisitDialog(dialog, "change resolution");
    }
    {
        // A small template with placeholders fills the viewer, so its text area has content to lay
        // out.
        CSourceViewDlg dialog(&sheet, "/srv/door/Door.htm",
                              "<html><body>\n<h1>&CameraName&</h1>\n<img src=\"&Image1&\">\n"
                              "</body></html>\n");
        test.VisitDialog(dialog, "view source");
    }
    // Cancel leaves the camera's records as the number checks stored them.
    sheet.PressCancel();
}

// What the module window's own layout must give at its opening size, beyond every control
// being whole: the diagram's texts inside their blocks, the tree's first item whole, and a
// page's buttons in sight without scrolling.
void CheckModuleWindowFits(CConfigFrame& window) {
    CBlockView& blocks = *window.GetBlockView();
    // The DC takes the view's font, so the text extents match what the view draws.
    wxClientDC dc(&blocks);
    dc.SetFont(blocks.GetFont());
    // The view's min size is taken as the whole diagram's size.
    const wxSize diagram = blocks.GetMinSize();
    EXPECT_GE(blocks.GetClientSize().x, diagram.x) << "the diagram is cut at the right";
    EXPECT_GE(blocks.GetClientSize().y, diagram.y) << "the diagram is cut at the bottom";
    for (const CBlockView::Block& block : CBlockView::GetBlocks()) {
        const wxString text = wxString::FromUTF8(qm::LoadString(block.m_textId));
        const wxSize extent = dc.GetMultiLineTextExtent(text);
        const RECT& r = block.m_rect;
        // A block's frame takes a pixel on each side; a label has none.
        const int frame = block.m_id ? 2 : 0;
        // For example, a framed block 100 pixels wide fits a text of at most 98 pixels.
        EXPECT_LE(extent.x, r.right - r.left - frame) << text;
        EXPECT_LE(extent.y, r.bottom - r.top - frame) << text;
    }
    CLeftView& tree = *window.GetTree();
    wxTreeItemIdValue cookie;
    wxRect first;
    // Fails when the tree has no item under its root.
    ASSERT_TRUE(tree.GetBoundingRect(tree.GetFirstChild(tree.GetRootItem(), cookie), first));
    EXPECT_GE(first.GetTop(), 0) << "the tree's first item is cut";
}

void CheckPageFits(CConfigFrame& window, const std::string& page) {
    CModule* shown = window.GetPageFrame()->GetActivePage();
    // Every page is expected to carry an Apply button; its bottom edge marks where the page's
    // buttons end.
    wxWindow* apply = shown->FindWindow(CModule::IDC_APPLY);
    ASSERT_NE(apply, nullptr) << page;
    EXPECT_LE(apply->GetRect().GetBottom(), shown->GetClientSize().y)
        << page << ": the page's buttons lie below the window's opening size";
    // A folder, file or text shows whole in its edit.
    for (wxWindow* child : shown->GetChildren()) {
        auto* edit = dynamic_cast<wxTextCtrl*>(child);
        // Hidden edits and multi-line texts are left out; only a visible one-line value must fit
        // its width.
        if (edit && edit->IsShown() && !edit->IsMultiLine()) {
            EXPECT_LE(edit->GetTextExtent(edit->GetValue()).x, edit->GetClientSize().x)
                << page << ": " << edit->GetValue().utf8_string();
        }
    }
}

void WalkModuleWindow(WindowLayout& test) {
    // The window opens at the same size each time.
    wxSize opening;
    // The first opening sets the size, and the second must match it.
    for (int time = 0; time < 2; ++time) {
        CConfigFrame* window = test.OpenModuleWindow();
        ASSERT_NE(window, nullptr);
        if (time > 0) {
            EXPECT_EQ(window->GetSize(), opening);
        }
        opening = window->GetSize();
        test.CloseModuleWindow();
    }
    CConfigFrame* window = test.OpenModuleWindow();
    ASSERT_NE(window, nullptr);
    CheckModuleWindowFits(*window);
    CLeftView& tree = *window->GetTree();
    // Held in a std::function, so the lambda can call itself for each child.
    std::function<void(const wxTreeItemId&, const std::string&)> visitUnder =
        [&](const wxTreeItemId& parent, const std::string& path) {
            wxTreeItemIdValue cookie;
            for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
                 item = tree.GetNextChild(parent, cookie)) {
                // Page names join the item texts along the path with "-", e.g. "Group-Item".
                const std::string page = path + tree.GetItemText(item).utf8_string();
                // Selecting the item is what switches the page frame's active page.
                tree.SelectItem(item);
                // Every item switches the page: its own, or for a group the first beneath it.
                CModule* shown = window->GetPageFrame()->GetActivePage();
                ASSERT_NE(shown, nullptr) << page;
                // A null own page marks a group, which must have children to show a page from.
                if (CModule* own = tree.GetSelectedPage()) {
                    EXPECT_EQ(shown, own) << page;
                } else {
                    EXPECT_TRUE(tree.ItemHasChildren(item)) << page << " shows no page";
                }
                test.Visit(*window, page);
                EXPECT_EQ(window->GetSize(), opening) << page;
                CheckPageFits(*window, page);
                // Descends depth first, so each group's children follow it.
                visitUnder(item, page + "-");
            }
        };
    visitUnder(tree.GetRootItem(), "");
    test.CloseModuleWindow();
}

void WalkProgramSettings(WindowLayout& test) {
    // Empty targets, so the sheet is laid out with nothing to store into.
    CProgPropSheed sheet("Program Settings", &test.Frame(), 0, ProgramSettingsTargets{});
    sheet.Show();
    test.VisitPages(sheet);
    sheet.PressCancel();
}

void WalkMultiview(WindowLayout& test) {
    MultiviewLayout layout;
    layout.enabled = true;
    layout.hasRect = true;
    // A window 640 by 240 at (600, 100) holding one 320 by 240 cell of the front door camera.
    layout.rect = RECT{600, 100, 1240, 340};
    layout.cells = {{test.Door().GetPathName(), RECT{0, 0, 320, 240}}};
    // Written before the dialog reads it in Reload.
    WriteMultiviewLayout(layout);
    CMultiViewDlg window;
    window.Reload();
    test.Visit(window, "");
    // A modeless window is destroyed rather than left for the frame.
    window.Destroy();
}

void WalkAbout(WindowLayout& test) {
    CAboutDlg dialog(nullptr);
    test.VisitDialog(dialog);
}

void WalkCreateAvi(WindowLayout& test) {
    CCreateAviDlg dialog(nullptr, {}, 5);
    test.VisitDialog(dialog);
}

void WalkPrintLayout(WindowLayout& test) {
    CPrintConfigDlg dialog(nullptr, PrintLayout{}, std::make_unique<A4Paper>());
    test.VisitDialog(dialog);
}

void WalkUpdateCheck(WindowLayout& test) {
    std::atomic<int> state{0};
    CAutoUpdateDlg dialog(nullptr, state, UpdateCheckPlace{});
    test.VisitDialog(dialog);
}

void WalkPassword(WindowLayout& test) {
    CPasswordDlg dialog(nullptr);
    test.VisitDialog(dialog);
}

void WalkLogin(WindowLayout& test) {
    qm::gui::LoginDialog dialog(nullptr, {"http://camera.local:8080", "Camera"});
    test.VisitDialog(dialog);
}

void WalkAviOptions(WindowLayout& test) {
    CAviOptionsDlg dialog(nullptr, AVICOMPRESSOPTIONS{});
    test.VisitDialog(dialog);
}

void WalkNotices(WindowLayout& test) {
    const std::time_t now = std::time(nullptr);
    CNoticeBoard board;
    // One notice from just over a minute ago, followed by twelve of the same kind, one second
    // apart.
    board.Add({"logo", "Door", qm::FormatString(IDS_LOGO_UNREADABLE, "/srv/door/logo.png")},
              now - 61);
    for (int repeat = 0; repeat < 12; ++repeat) {
        board.Add({"disk full", "Door",
                   qm::FormatString(IDS_PICTURES_NOT_WRITTEN, "Door", "/srv/door/images/",
                                    "No space left on device")},
                  now - 60 + repeat);
    }
    CNoticeWindow window(nullptr, {});
    // Shows the board's entries as the window would list them.
    window.ShowEntries(board.Entries(), false);
    test.Visit(window, "");
    window.Destroy();
}

void WalkCaptureDialogs(WindowLayout& test) {
    CTestPatternDevice device;
    // The device must be open before the dialogs read its formats and controls, and is closed
    // after them.
    ASSERT_TRUE(device.Open());
    {
        CCaptureFormatDlg dialog(nullptr, device, {320, 240, 15});
        test.VisitDialog(dialog, "format");
    }
    {
        CCaptureControlsDlg dialog(nullptr, device, true);
        test.VisitDialog(dialog, "controls");
    }
    {
        CCaptureTunerDlg dialog(nullptr, {"Japan", 8});
        test.VisitDialog(dialog, "tuner");
    }
    device.Close();
}

TEST_P(WindowLayout, ShowsEveryControlWhole) {
    // Each case runs only its own walk; the fixture makes whatever that walk asks for.
    GetParam().walk(*this);
}

// Each case is named by its name field, so failures and screenshots share it.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowLayout,
    testing::Values(
        LayoutCase{"MainWindow", WalkMainWindow}, LayoutCase{"CameraSettings", WalkCameraSettings},
        LayoutCase{"ModuleWindow", WalkModuleWindow},
        LayoutCase{"ProgramSettings", WalkProgramSettings}, LayoutCase{"Multiview", WalkMultiview},
        LayoutCase{"About", WalkAbout}, LayoutCase{"CreateAvi", WalkCreateAvi},
        LayoutCase{"PrintLayout", WalkPrintLayout}, LayoutCase{"UpdateCheck", WalkUpdateCheck},
        LayoutCase{"Password", WalkPassword}, LayoutCase{"Login", WalkLogin},
        LayoutCase{"AviOptions", WalkAviOptions}, LayoutCase{"CaptureDialogs", WalkCaptureDialogs},
        LayoutCase{"Notices", WalkNotices}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

} // namespace
