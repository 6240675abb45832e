/*
 * Tests the multiview page of the program settings and the layout editor it holds. The
 * MultiviewPage fixture makes two documents with camera paths, seeds the multiview registry key,
 * opens the page in a real property sheet and compares what Apply writes back through
 * StoredValues. The LayoutEditor fixture puts a CLayoutEditCtrl on a frame, drives its hit testing
 * and dragging in surface pixels, and checks the results in virtual screen units. Each sheet is
 * opened and closed with a yield, so building and deferred destruction finish before the checks.
 */
#include "engine/quillmere_doc.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "settings/gui/prog_prop_multi_view.h"
#include "shell/gui/layout_edit_ctrl.h"
#include "shell/multiview_layout.h"
#include "support/collected_messages.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/utils.h>

namespace {

// Reads the raw strings the page stored, so two snapshots compare with ==. Only three cells are
// read, and Enable becomes an empty string when absent, so a missing value differs from a stored
// 0.
std::map<std::string, std::string> StoredValues() {
    CRegistry key(MultiviewKey(), HKEY_CURRENT_USER);
    std::map<std::string, std::string> values;
    for (const char* name : {"Rect", "Doc_0", "Rect_0", "Doc_1", "Rect_1", "Doc_2", "Rect_2"}) {
        values[name] = key.ReadString(name);
    }
    DWORD enable = 0;
    values["Enable"] = key.ReadDword("Enable", enable) ? std::to_string(enable) : "";
    return values;
}

class MultiviewPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any sheet opens, so MultiviewKey and the page use the same program key.
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        // The two documents live in m_cameras for the whole test, and the page lists them as the
        // open cameras.
        for (const char* path : {"/cams/Front.qlm", "/cams/Back.qlm"}) {
            m_cameras.push_back(std::make_unique<CQuillmereDoc>());
            m_cameras.back()->SetPathName(path);
        }
    }
    void TearDown() override { CloseSheet(); }

    CProgPropMultiView& OpenSheet() {
        // The sheet owns its page, and Destroy in CloseSheet frees both; the raw pointers are only
        // reset there.
        m_sheet = new CPropertySheet(nullptr, "Program Settings");
        m_page = new CProgPropMultiView;
        m_sheet->AddPage(m_page);
        // Showing the sheet and yielding lets the page build its controls and load the stored
        // layout before the caller looks at it.
        m_sheet->Show();
        wxYield();
        return *m_page;
    }
    void CloseSheet() {
        if (m_sheet) {
            m_sheet->Destroy();
            m_sheet = nullptr;
            // Destroy defers deleting a top-level window; the yield runs that deletion, so the
            // next OpenSheet starts with a fresh page.
            wxYield();
        }
    }
    void ApplyAndClose() {
        // A failed Apply returns from this helper before CloseSheet, and TearDown then closes the
        // sheet.
        ASSERT_TRUE(m_sheet->PressApply());
        CloseSheet();
    }

    std::vector<std::unique_ptr<CQuillmereDoc>> m_cameras;
    CPropertySheet* m_sheet = nullptr;
    CProgPropMultiView* m_page = nullptr;
};

// Opening and applying once converted every cell to the editor's pixels and back, shrinking it.
TEST_F(MultiviewPage, OpeningAndApplyingTenTimesKeepsTheStoredLayout) {
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(MultiviewKey());
    key.WriteDword("Enable", 1);
    key.WriteString("Rect", "RECT(101,57,744,299)");
    key.WriteString("Doc_0", "/cams/Front.qlm");
    key.WriteString("Rect_0", "RECT(0,0,323,241)");
    key.WriteString("Doc_1", "/cams/Back.qlm");
    key.WriteString("Rect_1", "RECT(323,1,643,242)");
    const auto before = StoredValues();
    // Each round opens a fresh page on what the previous Apply stored, so any drift in a cell
    // builds up and shows against the first snapshot.
    for (int round = 0; round < 10; ++round) {
        CProgPropMultiView& page = OpenSheet();
        ASSERT_EQ(page.GetEditor()->GetCount(), 2);
        EXPECT_TRUE(page.GetEnableBox()->GetValue());
        ApplyAndClose();
        EXPECT_EQ(StoredValues(), before) << "round " << round;
    }
}

// A camera not open has no rectangle on the page, but Apply keeps its cell for the next time it
// is open.
TEST_F(MultiviewPage, ClosedCamerasAreNotShownButKeptAndPathsCompareWithCase) {
    CRegistry key(HKEY_CURRENT_USER);
    key.Create(MultiviewKey());
    // Three cells: one for a path no document has, one that differs from an open camera only in
    // letter case, and one that matches /cams/Back.qlm exactly.
    key.WriteString("Rect", "RECT(0,0,640,240)");
    key.WriteString("Doc_0", "/cams/Closed.qlm");
    key.WriteString("Rect_0", "RECT(0,0,320,240)");
    key.WriteString("Doc_1", "/cams/back.qlm");
    key.WriteString("Rect_1", "RECT(320,0,640,240)");
    key.WriteString("Doc_2", "/cams/Back.qlm");
    key.WriteString("Rect_2", "RECT(320,0,640,240)");
    CProgPropMultiView& page = OpenSheet();
    // Only the exact match is shown; the lowercase entry does not pick up the open /cams/Back.qlm.
    ASSERT_EQ(page.GetEditor()->GetCount(), 1);
    EXPECT_EQ(page.GetEditor()->GetDocument(0), m_cameras[1].get());
    EXPECT_EQ(page.GetEditor()->GetRect(0).left, 320);
    wxArrayInt selected;
    EXPECT_EQ(page.GetDocumentList()->GetSelections(selected), 1);
    ApplyAndClose();
    const auto values = StoredValues();
    // After Apply the open camera's cell comes first, then the cells of cameras not open in their
    // stored order, each path as written.
    EXPECT_EQ(values.at("Rect"), "RECT(0,0,640,240)");
    EXPECT_EQ(values.at("Doc_0"), "/cams/Back.qlm");
    EXPECT_EQ(values.at("Rect_0"), "RECT(320,0,640,240)");
    EXPECT_EQ(values.at("Doc_1"), "/cams/Closed.qlm");
    EXPECT_EQ(values.at("Rect_1"), "RECT(0,0,320,240)");
    EXPECT_EQ(values.at("Doc_2"), "/cams/back.qlm");
    EXPECT_EQ(values.at("Rect_2"), "RECT(320,0,640,240)");
}

TEST_F(MultiviewPage, ChoosingCamerasAddsAndRemovesTheirRectangles) {
    CProgPropMultiView& page = OpenSheet();
    ASSERT_EQ(page.GetDocumentList()->GetCount(), 2u);
    // SetSelection sends no selection event, so OnSelChangeDocuments is called by hand; on this
    // list the second call adds to the first, giving two cameras.
    page.GetDocumentList()->SetSelection(0);
    page.GetDocumentList()->SetSelection(1);
    page.OnSelChangeDocuments();
    ASSERT_EQ(page.GetEditor()->GetCount(), 2);
    EXPECT_EQ(page.GetEditor()->GetRect(1).right, 320);
    EXPECT_EQ(page.GetEditor()->GetRect(1).bottom, 240);
    EXPECT_TRUE(page.IsModified());
    // Deselecting the first camera removes its cell, and the remaining cell moves to index 0.
    page.GetDocumentList()->Deselect(0);
    page.OnSelChangeDocuments();
    ASSERT_EQ(page.GetEditor()->GetCount(), 1);
    EXPECT_EQ(page.GetEditor()->GetDocument(0), m_cameras[1].get());
}

TEST_F(MultiviewPage, ApplyingWithNoCameraWritesTheEmptyBoundingBox) {
    OpenSheet();
    m_page->GetEnableBox()->SetValue(true);
    ApplyAndClose();
    const wxSize screen = wxGetDisplaySize();
    const auto values = StoredValues();
    // With no cell, the box keeps its starting corners: the screen size for left and top, zero for
    // right and bottom.
    EXPECT_EQ(values.at("Rect"),
              "RECT(" + std::to_string(screen.x) + "," + std::to_string(screen.y) + ",0,0)");
    EXPECT_EQ(values.at("Doc_0"), "");
    EXPECT_EQ(values.at("Enable"), "1");
}

// A camera never saved has no file to be found by: the user hears so, and the cells of the
// cameras after it are stored and come back.
TEST_F(MultiviewPage, AnUnsavedCameraIsToldOfAndTheCellsAfterItAreKept) {
    // Gathers what the user is told while it lives; Take returns the messages gathered so far.
    qm::test::CollectedMessages messages;
    // Made before the sheet opens, so it is in the document list; it has a title but no path.
    auto unsaved = std::make_unique<CQuillmereDoc>();
    unsaved->SetTitle("Garden");
    CProgPropMultiView& page = OpenSheet();
    // Chosen in this order, the unsaved camera's cell lies between the others.
    for (CQuillmereDoc* camera : {m_cameras[0].get(), unsaved.get(), m_cameras[1].get()}) {
        wxListBox& list = *page.GetDocumentList();
        // Adds the list entry whose client data is this camera; calling OnSelChangeDocuments after
        // each choice appends the cells in this order.
        for (unsigned item = 0; item < list.GetCount(); ++item) {
            if (list.GetClientData(item) == camera) {
                list.SetSelection(static_cast<int>(item));
            }
        }
        page.OnSelChangeDocuments();
    }
    ASSERT_EQ(page.GetEditor()->GetCount(), 3);
    ASSERT_EQ(page.GetEditor()->GetDocument(1), unsaved.get());
    ApplyAndClose();
    EXPECT_EQ(messages.Take(),
              std::vector<std::string>{"The camera \"Garden\" has not been saved yet, so "
                                       "its place in the multiview cannot be kept. Save "
                                       "the camera and apply again."});
    // Read back as a layout: the unsaved camera's cell is dropped, and the other two keep their
    // order.
    const MultiviewLayout stored = ReadMultiviewLayout();
    ASSERT_EQ(stored.cells.size(), 2u);
    EXPECT_EQ(stored.cells[0].path, "/cams/Front.qlm");
    EXPECT_EQ(stored.cells[1].path, "/cams/Back.qlm");
    // A fresh page shows both stored cameras.
    EXPECT_EQ(OpenSheet().GetEditor()->GetCount(), 2);
}

class LayoutEditor : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame = new wxFrame(nullptr, wxID_ANY, "editor", wxPoint(0, 0), wxSize(500, 400));
        new wxWindow(m_frame, 1179, wxPoint(0, 0), wxSize(414, 320));
        // Every expected value below uses that scale, for example a virtual x of 400 lies at 400 /
        // 4 + 7 = 107 surface pixels.
        m_editor = new CLayoutEditCtrl;
        // Surface 400 by 300 at (7, 7) for a virtual screen of 1600 by 1200: 4 units a pixel.
        ASSERT_TRUE(m_editor->Create(m_frame, 1179, 1600, 1200));
        m_frame->Show();
        wxYield();
    }
    void TearDown() override { delete m_frame; }

    // A whole drag in surface pixels; the zone and the rectangle are picked at from.
    void Drag(wxPoint from, wxPoint to) {
        m_editor->BeginDrag(from);
        m_editor->DragTo(to);
        m_editor->EndDrag();
    }

    wxFrame* m_frame = nullptr;
    CLayoutEditCtrl* m_editor = nullptr;
};

TEST_F(LayoutEditor, HitZonesLieSevenPixelsInsideTheEdges) {
    // A rectangle 400 units wide is 100 pixels, so this one spans 107 to 207, with its right and
    // bottom edges exclusive.
    ASSERT_EQ(m_editor->GetSurface(), wxRect(7, 7, 400, 300));
    m_editor->AddRect(400, 400, 400, 400); // surface (107,107)-(207,207)
    struct Case {
        wxPoint point;
        int zone;
    };
    // Along x, 107 to 113 is the left zone and 114 starts the middle; 201 to 206 is the right
    // zone; 106 and 207 are outside. Corners combine two edges.
    const Case cases[] = {
        {{150, 150}, CLayoutEditCtrl::kMove},       {{107, 150}, CLayoutEditCtrl::kLeft},
        {{113, 150}, CLayoutEditCtrl::kLeft},       {{114, 150}, CLayoutEditCtrl::kMove},
        {{200, 150}, CLayoutEditCtrl::kMove},       {{201, 150}, CLayoutEditCtrl::kRight},
        {{150, 108}, CLayoutEditCtrl::kTop},        {{150, 206}, CLayoutEditCtrl::kBottom},
        {{108, 108}, CLayoutEditCtrl::kTopLeft},    {{206, 108}, CLayoutEditCtrl::kTopRight},
        {{108, 206}, CLayoutEditCtrl::kBottomLeft}, {{206, 206}, CLayoutEditCtrl::kBottomRight},
        {{207, 150}, CLayoutEditCtrl::kNoZone},     {{106, 150}, CLayoutEditCtrl::kNoZone},
    };
    for (const Case& c : cases) {
        int zone = -1;
        const int hit = m_editor->HitTest(c.point, zone);
        EXPECT_EQ(zone, c.zone) << c.point.x << "," << c.point.y;
        // HitTest returns index 0 for any zone and -1 outside.
        EXPECT_EQ(hit, c.zone == CLayoutEditCtrl::kNoZone ? -1 : 0);
    }
    // With resizing off, a corner point reports a move.
    m_editor->SetResize(false);
    int zone = -1;
    m_editor->HitTest({108, 108}, zone);
    EXPECT_EQ(zone, CLayoutEditCtrl::kMove);
}

TEST_F(LayoutEditor, DragMovesOnlyItsRectangleAndKeepsItOnTheSurface) {
    m_editor->AddRect(0, 0, 320, 240);
    m_editor->AddRect(800, 400, 320, 240); // surface (207,107)-(287,167)
    // A move of 10 by 5 pixels is 40 by 20 units: left goes from 800 to 840, top from 400 to 420,
    // right from 1120 to 1160; rectangle 0 stays put.
    Drag({240, 130}, {250, 135});
    EXPECT_EQ(m_editor->GetRect(0).left, 0);
    EXPECT_EQ(m_editor->GetRect(0).right, 320);
    EXPECT_EQ(m_editor->GetRect(1).left, 840);
    EXPECT_EQ(m_editor->GetRect(1).top, 420);
    EXPECT_EQ(m_editor->GetRect(1).right, 1160);
    // Dragged past the surface, the rectangle stops at the lower right and keeps its size, so left
    // = 1600 - 320 = 1280.
    Drag({240, 130}, {1000, 1000});
    EXPECT_EQ(m_editor->GetRect(1).right, 1600);
    EXPECT_EQ(m_editor->GetRect(1).bottom, 1200);
    EXPECT_EQ(m_editor->GetRect(1).left, 1600 - 320);
    // The rectangle now covers pixels 327 to 407 by 247 to 307, so (360, 280) still hits it;
    // dragged far up and left, it stops at the origin.
    Drag({360, 280}, {-500, -500});
    EXPECT_EQ(m_editor->GetRect(1).left, 0);
    EXPECT_EQ(m_editor->GetRect(1).top, 0);
    EXPECT_EQ(m_editor->GetRect(1).right, 320);
}

TEST_F(LayoutEditor, EdgesStopSevenPixelsBeforeTheOppositeOneAndAtTheSurface) {
    m_editor->AddRect(400, 400, 400, 400); // surface (107,107)-(207,207)
    // The right edge is at 800 units, and 7 pixels of 4 units each stop the left edge at 800 - 28
    // = 772.
    Drag({108, 150}, {400, 150});          // left edge far right
    EXPECT_EQ(m_editor->GetRect(0).left, 800 - 28);
    // Starts one pixel inside the left edge wherever it now is; dragged off the surface, the edge
    // stops at 0.
    Drag({m_editor->SurfaceRect(0).x + 1, 150}, {-100, 150});
    EXPECT_EQ(m_editor->GetRect(0).left, 0);
    Drag({150, 206}, {150, -100}); // bottom edge up past the top
    // The top stays at 400, so the bottom stops 28 units below it.
    EXPECT_EQ(m_editor->GetRect(0).bottom, 400 + 28);
    Drag({206, 108}, {1000, -1000}); // top-right corner out of the surface
    EXPECT_EQ(m_editor->GetRect(0).right, 1600);
    EXPECT_EQ(m_editor->GetRect(0).top, 0);
}

TEST_F(LayoutEditor, WithOneRectangleAClickBesideItBringsItThere) {
    m_editor->AddRect(0, 0, 320, 240);
    // (307, 207) is on the surface but outside the only rectangle; its top-left jumps there: (300,
    // 200) pixels times 4 gives (1200, 800), and the 320-unit width is kept.
    m_editor->BeginDrag({307, 207});
    EXPECT_EQ(m_editor->GetDraggedIndex(), 0);
    EXPECT_EQ(m_editor->GetRect(0).left, 1200);
    EXPECT_EQ(m_editor->GetRect(0).top, 800);
    EXPECT_EQ(m_editor->GetRect(0).right, 1520);
    m_editor->EndDrag();
    m_editor->AddRect(0, 0, 100, 100);
    // With two rectangles, a click on empty surface picks none.
    m_editor->BeginDrag({400, 300});
    EXPECT_EQ(m_editor->GetDraggedIndex(), -1);
}

} // namespace
