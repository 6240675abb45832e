#include "engine/quillmere_doc.h"
#include "platform/string_ids.h"
#include "settings/gui/prop_ftp.h"
#include "settings/gui/prop_sheet.h"
#include "settings/gui/source_view_dlg.h"
#include "support/camera_sheet_fixture.h"
#include "support/controls.h"
#include "support/x_window_id.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <wx/app.h>
#include <wx/textctrl.h>

namespace {

using namespace qm::test;

// The ways a user closes the template viewer, as each reaches it: a click on its Close button,
// the window manager's request (the title bar's close box and Alt+F4 send the same), and Escape
// as a key the focused text gets.
enum class CloseWay { Button, WindowManager, Escape };

struct CloseCase {
    const char* name;
    CloseWay way;
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

void CloseViewer(CSourceViewDlg& view, CloseWay way) {
    switch (way) {
    case CloseWay::Button: {
        wxWindow* button = view.FindWindow(wxID_CLOSE);
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, wxID_CLOSE);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
        break;
    }
    case CloseWay::WindowManager:
        AskToCloseAsWindowManager(view);
        break;
    case CloseWay::Escape: {
        wxWindow* text = wxWindow::FindFocus();
        if (!text || wxGetTopLevelParent(text) != &view) {
            text = view.GetChildren().front();
        }
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_ESCAPE;
        key.SetEventObject(text);
        text->ProcessWindowEvent(key);
        break;
    }
    }
}

class SourceViewer : public CameraSheet, public testing::WithParamInterface<CloseCase> {};

// The sheet runs modally as the camera window runs it; View Source opens the template over it.
// Each way of closing ends the viewer alone: the sheet stays open with what was typed on it,
// and its OK then stores that.
TEST_P(SourceViewer, EachWayOfClosingEndsTheViewerAndLeavesTheSheetWithItsEdits) {
    const std::string path = (m_folder.Path() / "door.htm").string();
    std::ofstream(path) << "<html><body>&CameraName&</body></html>\n";
    CPropSheet sheet(&m_doc, IDS_SETTINGS, m_frame, 6);
    auto* page = dynamic_cast<CPropFTP*>(sheet.GetPage(6));
    ASSERT_NE(page, nullptr);
    std::string shownText;
    bool viewerLeftOpen = false;
    bool sheetOpenAfter = false;
    bool viewersAfter = false;
    wxTheApp->CallAfter([&] {
        static_cast<wxTextCtrl*>(page->FindWindow(CPropFTP::IDC_SOURCE_FILE))
            ->SetValue(wxString::FromUTF8(path));
        static_cast<wxTextCtrl*>(page->FindWindow(CPropFTP::IDC_DESTINATION))
            ->SetValue("typed.htm");
        wxTheApp->CallAfter([&] {
            if (auto* view = FindModal<CSourceViewDlg>()) {
                shownText = view->GetText();
                CloseViewer(*view, GetParam().way);
            }
            // A viewer that did not end is ended here, so that the test goes on to tell it.
            wxTheApp->CallAfter([&] {
                if (auto* view = FindModal<CSourceViewDlg>()) {
                    viewerLeftOpen = true;
                    view->EndModal(wxID_CANCEL);
                }
            });
        });
        wxWindow* button = page->FindWindow(CPropFTP::IDC_VIEW_SOURCE);
        Send(button, wxEVT_BUTTON);
        wxTheApp->CallAfter([&] {
            sheetOpenAfter = sheet.IsModal();
            for (wxWindow* window : wxTopLevelWindows) {
                viewersAfter |= dynamic_cast<CSourceViewDlg*>(window) && window->IsShown();
            }
            if (sheet.IsModal() && !sheet.PressOk()) {
                sheet.PressCancel();
            }
        });
    });
    const int result = sheet.ShowModal();
    EXPECT_EQ(shownText, "<html><body>&CameraName&</body></html>\n");
    EXPECT_FALSE(viewerLeftOpen);
    EXPECT_FALSE(viewersAfter);
    EXPECT_TRUE(sheetOpenAfter);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(m_doc.Records().Html().m_templateFile, path);
    EXPECT_EQ(m_doc.Records().Html().m_pageName, "typed.htm");
}

INSTANTIATE_TEST_SUITE_P(Ways, SourceViewer,
                         testing::Values(CloseCase{"Button", CloseWay::Button},
                                         CloseCase{"WindowManager", CloseWay::WindowManager},
                                         CloseCase{"Escape", CloseWay::Escape}),
                         [](const testing::TestParamInfo<CloseCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
