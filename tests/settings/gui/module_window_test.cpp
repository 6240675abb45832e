#include "platform/atomic_file.h"
#include "settings/gui/module_block_view.h"
#include "settings/gui/module_mail.h"
#include "settings/gui/module_motion.h"
#include "settings/gui/module_program_link.h"
#include "settings/gui/module_source.h"
#include "settings/gui/source_preview.h"
#include "support/command_output.h"
#include "support/module_window_fixture.h"
#include "support/x_window_id.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

namespace {

using qm::test::RunText;

using namespace std::chrono_literals;
using ModuleWindow = qm::test::ModuleWindowFixture;
using qm::test::IdleHandlers;
using qm::test::RunEventsFor;

// Waits for done while the program runs (a loaded display is slow), within a bound.
bool RunProgramUntil(const std::function<bool()>& done) {
    return qm::test::RunEventsUntil(done, 10s, IdleHandlers::Run);
}

// What the window manager is told of a window's icon: width, height and pixels.
std::string WindowIconProperty(const wxFrame& window) {
    const std::string id = qm::test::XWindowIdOf(window);
    return id.empty() ? std::string() : RunText("xprop -id " + id + " _NET_WM_ICON");
}

TEST_F(ModuleWindow, OpensOnTheSendersImageSourceWithBothCamerasInTheTree) {
    OpenWindowFrom(*b);
    EXPECT_FALSE(m_frame->IsEnabled()) << "the main window waits while the window is open";
    EXPECT_EQ(Caption(), "Settings - " + b->GetTitle() + " - Image Source");
    EXPECT_NE(WindowIconProperty(*m_window).find("Icon (16 x 16)"), std::string::npos)
        << "the window carries the program's icon";
    EXPECT_TRUE(Tree().IsExpanded(FindItem(b->GetTitle())));
    EXPECT_FALSE(Tree().IsExpanded(FindItem(a->GetTitle())));
    CModule* shown = m_window->GetPageFrame()->GetActivePage();
    ASSERT_TRUE(dynamic_cast<CModuleSource*>(shown));
    EXPECT_EQ(shown->GetDocument(), b);

    // A group shows its first page, so that the page left does not stay under it.
    Select("Event Settings", a);
    EXPECT_TRUE(dynamic_cast<CModuleMotion*>(m_window->GetPageFrame()->GetActivePage()));
    EXPECT_EQ(m_window->GetPageFrame()->GetActivePage()->GetDocument(), a);
    Select("Global Program Settings");
    EXPECT_TRUE(dynamic_cast<CModuleDialUp*>(m_window->GetPageFrame()->GetActivePage()));

    // A page without a name of its own is named by its item.
    Select("Mask", a);
    EXPECT_EQ(Caption(), "Settings - " + a->GetTitle() + " - Mask");
    CModule* dialUp = Select("Dial Up Settings");
    ASSERT_NE(dialUp, nullptr);
    EXPECT_EQ(m_window->GetPageFrame()->GetActivePage(), dialUp);
    EXPECT_EQ(Caption(), "Settings - Dial Up Settings");

    CloseWindow();
    EXPECT_TRUE(m_frame->IsEnabled());
}

// The program-wide items whose settings live in the program settings sheet show a page that
// opens it, over the module window.
TEST_F(ModuleWindow, ProgramWideItemsShowAPageThatOpensTheProgramSettings) {
    std::vector<wxWindow*> sheetParents;
    SettingsWindows windows = GetSettingsWindows();
    windows.programSettings = [&](wxWindow* parent, const std::string&) {
        sheetParents.push_back(parent);
    };
    InstallSettingsWindows(windows);
    OpenWindowFrom(*a);
    for (const char* item : {"Taskbar Icon", "HTML Server", "Multiview"}) {
        CModule* page = Select(item);
        ASSERT_TRUE(dynamic_cast<CModuleProgramLink*>(page)) << item;
        EXPECT_EQ(m_window->GetPageFrame()->GetActivePage(), page) << item;
        EXPECT_EQ(Caption(), std::string("Settings - ") + item);
        // Its id is also the main window's playback Stop, which must not reach it.
        wxWindow* open = page->FindWindow(CModuleProgramLink::IDC_OPEN_SHEET);
        m_window->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_TRUE(open->IsEnabled()) << item;
        wxCommandEvent click(wxEVT_BUTTON, CModuleProgramLink::IDC_OPEN_SHEET);
        open->ProcessWindowEvent(click);
    }
    EXPECT_EQ(sheetParents, (std::vector<wxWindow*>(3, m_window)));
}

TEST_F(ModuleWindow, BlocksFollowTheSelectedPageAndClicksStepThroughTheCameras) {
    OpenWindowFrom(*b);
    auto highlighted = [this] {
        std::vector<int> ids;
        CModule* page = Tree().GetSelectedPage();
        for (const CBlockView::Block& block : CBlockView::GetBlocks()) {
            if (block.m_id && page && page->HasBlock(block.m_id)) {
                ids.push_back(block.m_id);
            }
        }
        return ids;
    };
    EXPECT_EQ(highlighted(), std::vector<int>{1011});
    Select("Save Image", b);
    EXPECT_EQ(highlighted(), std::vector<int>{1015});
    Select("AVI Settings", b);
    EXPECT_TRUE(highlighted().empty()) << "no block of the diagram stands for the recording";

    auto centre = [](int blockId) {
        const RECT r = CBlockView::GetBlockRect(blockId);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    CBlockView& blocks = *m_window->GetBlockView();
    blocks.OnLButtonDown(centre(1011));
    CModule* first = Tree().GetSelectedPage();
    ASSERT_TRUE(dynamic_cast<CModuleSource*>(first));
    blocks.OnLButtonDown(centre(1011));
    CModule* second = Tree().GetSelectedPage();
    ASSERT_TRUE(dynamic_cast<CModuleSource*>(second));
    EXPECT_NE(first->GetDocument(), second->GetDocument());
    blocks.OnLButtonDown(centre(1011));
    EXPECT_EQ(Tree().GetSelectedPage(), first) << "after the last camera the first comes again";

    // No page edits the background: the first item is chosen.
    const wxTreeItemId firstItem = FindItem(a->GetTitle());
    Select("Motion Detection", b);
    blocks.OnLButtonDown(POINT{2, 300});
    EXPECT_EQ(Tree().GetSelection(), firstItem);
}

// The image source page's preview: the test pattern (4:3) in a 176 x 144 area fills its width,
// with button-face bands above and below; without a camera window, button face only.
TEST_F(ModuleWindow, SourcePreviewKeepsTheFramesAspect) {
    ASSERT_TRUE(RunProgramUntil([this] { return CaptureOf(*b)->GetCurrentImage() != nullptr; }));
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    struct Case {
        CCaptureWnd* capture;
        int aspect;
        bool pictureInMiddle;
    };
    for (const Case& c : {Case{CaptureOf(*b), 1333, true}, Case{nullptr, 0, false}}) {
        wxBitmap bitmap(176, 144, 24);
        int aspect = 0;
        {
            wxMemoryDC dc(bitmap);
            DrawSourcePreview(dc, bitmap.GetSize(), c.capture, aspect);
        }
        const wxImage drawn = bitmap.ConvertToImage();
        auto at = [&](int x, int y) {
            return wxColour(drawn.GetRed(x, y), drawn.GetGreen(x, y), drawn.GetBlue(x, y));
        };
        EXPECT_EQ(aspect, c.aspect);
        EXPECT_EQ(at(88, 2), face) << "band above";
        EXPECT_EQ(at(88, 141), face) << "band below";
        EXPECT_EQ(at(2, 72) != face, c.pictureInMiddle) << "the picture spans the width";
    }
}

// The pictures in a folder that ImageMagick reads as JPEG files. A picture the image worker is
// still writing lies under its temporary name, which no camera lists, and is not one yet.
std::vector<std::string> JpegFiles(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file() &&
            qm::AtomicFileTarget(entry.path().filename().string()).empty() &&
            RunText("identify -format %m '" + entry.path().string() + "' 2>/dev/null") == "JPEG") {
            files.push_back(entry.path().string());
        }
    }
    return files;
}

bool Listed(const CQuillmereDoc& camera, const std::string& file) {
    const auto& images = camera.GetImages();
    return std::any_of(images.begin(), images.end(),
                       [&](const auto& image) { return image->GetFullPath() == file; });
}

// A monitoring camera stores its pictures while the window is open; once a new image folder
// is applied, its next pictures lie there and stand in its list.
TEST_F(ModuleWindow, PicturesAreStoredWhileItIsOpenAndAnAppliedFolderTakesTheNext) {
    a->Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_timerPictures = TRUE;
        records.m_eventSettings.m_timerPeriod = 100;
        records.m_eventSettings.m_imageType = 1;
    });
    ASSERT_TRUE(a->m_actionHandler.Start());
    OpenWindowFrom(*b);
    const std::filesystem::path oldFolder = m_dir / "AImages";
    EXPECT_TRUE(RunProgramUntil([&] { return JpegFiles(oldFolder).size() >= 2; }))
        << "pictures are written while the window is open";

    CModule* capture = Select("Capture Settings", a);
    ASSERT_NE(capture, nullptr);
    const std::filesystem::path newFolder = m_dir / "ANew";
    static_cast<wxTextCtrl*>(capture->FindWindow(1065))->SetValue(newFolder.string());
    capture->OnApply();
    EXPECT_EQ(a->GetImageDir(), newFolder.string() + "/");
    // Back on the other camera's page, camera A monitors again.
    Select("Image Source", b);
    EXPECT_TRUE(RunProgramUntil([&] {
        const auto files = JpegFiles(newFolder);
        return files.size() >= 2 && std::all_of(files.begin(), files.end(),
                                                [&](const auto& f) { return Listed(*a, f); });
    })) << "the new folder's pictures are the camera's";
    CloseWindow();
    a->m_actionHandler.Stop();
    for (const std::string& file : JpegFiles(newFolder)) {
        EXPECT_TRUE(Listed(*a, file)) << file;
    }
}

} // namespace

namespace {

// A key typed on the X display, as a user types it, into the window.
void TypeKey(const wxFrame& window, const std::string& key) {
    const std::string command =
        "xdotool windowfocus --sync " + qm::test::XWindowIdOf(window) + " key " + key;
    ASSERT_EQ(std::system(command.c_str()), 0);
}

void TypeCtrlTab(const wxFrame& window) {
    TypeKey(window, "ctrl+Tab");
}

// F2 is the main window's key for starting the active camera. Typed into the module window it
// reaches no table of the main window; typed into the main window after the close, it does.
TEST_F(ModuleWindow, TheMainWindowsKeysRestWhileTheWindowIsOpen) {
    b->m_actionHandler.Stop();
    OpenWindowFrom(*b);
    m_window->Raise();
    Tree().SetFocus();
    RunEventsFor(300ms, IdleHandlers::Run);
    TypeKey(*m_window, "F2");
    RunEventsFor(500ms, IdleHandlers::Run);
    EXPECT_FALSE(b->m_actionHandler.IsRunning());
    CloseWindow();
    m_frame->Raise();
    RunEventsFor(300ms, IdleHandlers::Run);
    TypeKey(*m_frame, "F2");
    EXPECT_TRUE(RunProgramUntil([this] { return b->m_actionHandler.IsRunning() != FALSE; }))
        << "the key reaches the main window once it is back";
}

TEST_F(ModuleWindow, CtrlTabAlternatesTheFocusBetweenTreeAndPage) {
    OpenWindowFrom(*b);
    m_window->Raise();
    Tree().SetFocus();
    RunEventsFor(300ms, IdleHandlers::Run);
    CModule* page = m_window->GetPageFrame()->GetActivePage();
    auto focusIsOnPage = [page] {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
            if (w == page) {
                return true;
            }
        }
        return false;
    };
    TypeCtrlTab(*m_window);
    EXPECT_TRUE(RunProgramUntil(focusIsOnPage));
    TypeCtrlTab(*m_window);
    EXPECT_TRUE(RunProgramUntil([this] { return wxWindow::FindFocus() == &Tree(); }));
}

} // namespace
