/*
 * Gives window tests two camera documents on the test pattern, opened in a real main frame, and
 * helpers to open the module settings window from a camera window, find and select pages in its
 * tree, and flip check boxes. SetUp installs a settings-window opener that keeps the window it
 * opens in m_window, so OpenWindowFrom can check that the command reached it. TearDown closes that
 * window, clears the modified flags and closes the documents before deleting the frame. Helpers
 * run a few event rounds after each action, so queued events are handled before the test looks.
 */
#pragma once

#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "platform/gui/wx_dispatch.h"
#include "platform/registry_profile.h"
#include "settings/gui/module.h"
#include "settings/gui/module_config_frame.h"
#include "settings/gui/module_tree.h"
#include "shell/gui/child_frame.h"
#include "shell/gui/main_frame.h"
#include "shell/gui/qm_list_view.h"
#include "shell/gui/quillmere_document.h"
#include "shell/gui/settings_windows.h"
#include "support/gui_events.h"
#include "support/quiet_tray.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <wx/checkbox.h>
#include <wx/docview.h>

namespace qm::test {

// Cameras A and B on the test pattern, each in its camera window of the main frame; the module
// settings window is opened as the camera window's command opens it.
class ModuleWindowFixture : public testing::Test {
public:
    // The camera window that shows camera.
    static CChildFrame* FrameOf(CQuillmereDoc& camera) {
        // The document's first view is the one whose child frame shows the camera.
        auto* view =
            static_cast<CQuillmereView*>(CQuillmereDocument::FromCamera(&camera)->GetFirstView());
        return view->GetChildFrame();
    }

    // Flips a check box of a page as the user's click does.
    static void Toggle(CModule& page, int id) {
        // The cast gives null when the id names no check box, and the assertion then ends the
        // helper.
        auto* box = dynamic_cast<wxCheckBox*>(page.FindWindow(id));
        ASSERT_NE(box, nullptr);
        // SetValue sends no event, so the check box event is built with the new value and
        // processed by hand, as a click delivers it.
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetEventObject(box);
        event.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(event);
    }

protected:
    void SetUp() override {
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        // Starts from an empty set, then installs one whose moduleSettings opener records the
        // window that the command opens.
        InstallSettingsWindows(SettingsWindows{});
        SettingsWindows windows;
        windows.moduleSettings = [this](CQuillmereDoc& doc, wxWindow* main) {
            m_window = OpenModuleSettingsWindow(doc, main);
        };
        InstallSettingsWindows(windows);
        // The template registers itself with m_manager, which owns it; it maps .qlm files to the
        // camera document and view classes.
        new wxDocTemplate(&m_manager, "Camera", "*.qlm", "", "qlm", "Camera", "Camera view",
                          CLASSINFO(CQuillmereDocument), CLASSINFO(CQuillmereView));
        m_frame = new CMainFrame(&m_manager, std::make_unique<QuietTray>());
        m_frame->Show();
        a = OpenCamera("A");
        b = OpenCamera("B");
        // Three rounds let the frames created for both cameras handle their pending events.
        RunEventRounds(3);
    }

    void TearDown() override {
        // The settings window closes first, while the cameras it shows still exist.
        CloseWindow();
        // Applied changes mark a camera modified; nothing is saved here.
        for (wxDocument* document : m_manager.GetDocumentsVector()) {
            // With the flag cleared, CloseDocuments(true) closes each document without asking to
            // save.
            document->Modify(false);
        }
        m_manager.CloseDocuments(true);
        delete m_frame;
        // Resetting the openers leaves none that captures this fixture after it is gone.
        InstallSettingsWindows(SettingsWindows{});
    }

    CQuillmereDoc* OpenCamera(const std::string& name) {
        const std::string path = (m_dir / (name + ".qlm")).string();
        // Writes a minimal camera file whose images folder lies in m_dir and ends in a slash; for
        // example, "A" gives <m_dir>/AImages/.
        std::ofstream(path) << "[Capture Settings]\nDevice Name = Test Pattern\nSourceType = 2\n"
                            << "[Save Image]\nDirectory = " << (m_dir / (name + "Images")).string()
                            << "/\n";
        wxDocument* document = m_manager.CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT);
        EXPECT_TRUE(document);
        // Null when the document did not open; the expectation above has already failed in that
        // case.
        return document ? &static_cast<CQuillmereDocument*>(document)->GetCamera() : nullptr;
    }

    static CCaptureWnd* CaptureOf(CQuillmereDoc& camera) {
        return camera.Records().GetCaptureWnd();
    }

    // Command 32833 to the camera window of camera.
    void OpenWindowFrom(CQuillmereDoc& camera) {
        wxCommandEvent command(wxEVT_MENU, ID_MODULE_SETTINGS);
        FrameOf(camera)->GetEventHandler()->ProcessEvent(command);
        // Only the installed opener sets m_window, so null means the command did not reach it.
        ASSERT_NE(m_window, nullptr);
        RunEventRounds(3);
    }

    void CloseWindow() {
        if (m_window) {
            m_window->Close(true);
            // Clearing the pointer keeps TearDown from closing the same window twice.
            m_window = nullptr;
        }
        RunEventRounds(3);
    }

    CLeftView& Tree() { return *m_window->GetTree(); }

    // The item of a page by its text under a camera's item (or the root for null).
    wxTreeItemId FindItem(const std::string& text, CQuillmereDoc* camera = nullptr) {
        // With a camera, matches are sought only below that camera's item; without one, inCamera
        // is true and every item of the tree can match.
        return FindItemUnder(Tree().GetRootItem(), text, camera, camera == nullptr);
    }

    wxTreeItemId FindItemUnder(const wxTreeItemId& item, const std::string& text,
                               CQuillmereDoc* camera, bool inCamera) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = Tree().GetFirstChild(item, cookie); child.IsOk();
             child = Tree().GetNextChild(item, cookie)) {
            const std::string label = Tree().GetItemText(child).utf8_string();
            bool here = inCamera;
            // At the root with a camera, a child counts as "here" only when its label equals the
            // camera's title, that is, when it is the camera's own item.
            if (item == Tree().GetRootItem() && camera) {
                here = label == camera->GetTitle();
            }
            // The camera's own item is never returned itself, even if its label equals text. For
            // example, FindItem("Image", a) returns only an "Image" item under A's item.
            if (here && label == text && !(item == Tree().GetRootItem() && camera)) {
                return child;
            }
            // Every root child is descended into, but below a child that is not "here" nothing
            // matches and the search goes no deeper.
            if (here || item == Tree().GetRootItem()) {
                const wxTreeItemId found = FindItemUnder(child, text, camera, here);
                if (found.IsOk()) {
                    return found;
                }
            }
        }
        // An invalid id when nothing matches; callers check IsOk.
        return wxTreeItemId();
    }

    CModule* Select(const std::string& text, CQuillmereDoc* camera = nullptr) {
        const wxTreeItemId item = FindItem(text, camera);
        EXPECT_TRUE(item.IsOk()) << text;
        if (!item.IsOk()) {
            return nullptr;
        }
        Tree().SelectItem(item);
        // One round lets the tree's selection event switch the page before it is read.
        RunEventRounds(1);
        return Tree().GetSelectedPage();
    }

    std::string Caption() const { return m_window->GetTitle().utf8_string(); }

    qm::gui::WxDispatch m_dispatch;
    qm::test::TempDir m_dir;
    wxDocManager m_manager;
    CMainFrame* m_frame = nullptr;
    CConfigFrame* m_window = nullptr;
    CQuillmereDoc* a = nullptr;
    CQuillmereDoc* b = nullptr;
};

} // namespace qm::test
