/*
 * Tests the "RECT(l,t,r,b)" text form and the multiview layout stored under the profile's registry
 * key. The layout is an Enable flag, a bounding Rect and numbered pairs of Doc_n and Rect_n.
 * Reading stops at the first pair that is missing or malformed. Writing stores cell rectangles
 * relative to the bounding box and clears the pair after the last cell.
 */
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "shell/multiview_layout.h"

#include <gtest/gtest.h>

namespace {

class MultiviewLayoutStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The profile key is set first and the multiview key created, so each test starts from a
        // key that exists.
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        m_key.Create(MultiviewKey());
    }
    CRegistry m_key{HKEY_CURRENT_USER};
};

TEST(MultiviewRectText, OnlyAWellFormedRectangleParses) {
    struct Case {
        const char* text;
        bool parses;
        RECT rect;
    };
    const Case cases[] = {
        {"RECT(1,2,3,4)", true, {1, 2, 3, 4}},
        {"RECT(-10,20,-3,400)", true, {-10, 20, -3, 400}},
        {"RECT(1280,1024,0,0)", true, {1280, 1024, 0, 0}},
        {"RECT(1,2,3,)", false, {}},
        {"RECT(1,2,3)", false, {}},
        {"RECT(1,2,3,4", false, {}},
        {"RECT(1,2,3,4)x", false, {}},
        {"rect(1,2,3,4)", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        // Pre-filled with 7s so that a parse which fails to write the rectangle shows up; left and
        // bottom are the fields checked.
        RECT rect{7, 7, 7, 7};
        EXPECT_EQ(ParseRectText(c.text, rect), c.parses) << c.text;
        if (c.parses) {
            EXPECT_EQ(rect.left, c.rect.left) << c.text;
            EXPECT_EQ(rect.bottom, c.rect.bottom) << c.text;
        }
    }
}

TEST_F(MultiviewLayoutStore, CellsEndAtTheFirstMissingOrMalformedOne) {
    m_key.WriteDword("Enable", 1);
    m_key.WriteString("Rect", "RECT(10,20,650,260)");
    m_key.WriteString("Doc_0", "/cams/a.qlm");
    m_key.WriteString("Rect_0", "RECT(0,0,320,240)");
    m_key.WriteString("Doc_1", "/cams/b.qlm");
    m_key.WriteString("Rect_1", "RECT(320,0,640,)");
    m_key.WriteString("Doc_2", "/cams/c.qlm");
    m_key.WriteString("Rect_2", "RECT(0,0,1,1)");
    // Rect_1 lacks its last value, so the list ends after cell 0 and Doc_2 is never reached.
    const MultiviewLayout layout = ReadMultiviewLayout();
    EXPECT_TRUE(layout.enabled);
    ASSERT_TRUE(layout.hasRect);
    EXPECT_EQ(layout.rect.right, 650);
    ASSERT_EQ(layout.cells.size(), 1u);
    EXPECT_EQ(layout.cells[0].path, "/cams/a.qlm");
}

TEST_F(MultiviewLayoutStore, WrittenCellsAreRelativeAndTheListEndsAfterThem) {
    m_key.WriteString("Doc_2", "/cams/old.qlm");
    m_key.WriteString("Rect_2", "RECT(0,0,5,5)");
    MultiviewLayout layout;
    layout.enabled = true;
    layout.rect = RECT{100, 50, 740, 290};
    layout.cells = {{"/cams/a.qlm", RECT{100, 50, 420, 290}},
                    {"/cams/b.qlm", RECT{420, 50, 740, 290}}};
    WriteMultiviewLayout(layout);
    CRegistry key(MultiviewKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(key.ReadString("Rect"), "RECT(100,50,740,290)");
    // Cell 1 is stored relative to the bounding box: 420-100, 50-50, 740-100 and 290-50 give
    // 320,0,640,240.
    EXPECT_EQ(key.ReadString("Rect_1"), "RECT(320,0,640,240)");
    // The Doc_2 left from before is emptied, so a later read stops after the two written cells.
    EXPECT_EQ(key.ReadString("Doc_2"), "");
    const MultiviewLayout read = ReadMultiviewLayout();
    ASSERT_EQ(read.cells.size(), 2u);
    EXPECT_EQ(read.cells[1].path, "/cams/b.qlm");
}

TEST_F(MultiviewLayoutStore, NoCellWritesTheEmptyBoundingBoxAndNoCells) {
    m_key.WriteString("Doc_0", "/cams/a.qlm");
    m_key.WriteString("Rect_0", "RECT(0,0,320,240)");
    MultiviewLayout layout;
    layout.rect = RECT{1280, 1024, 0, 0};
    WriteMultiviewLayout(layout);
    CRegistry key(MultiviewKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(key.ReadString("Rect"), "RECT(1280,1024,0,0)");
    // Filled with 7 so that the read must really store the 0 written for Enable.
    DWORD enable = 7;
    EXPECT_TRUE(key.ReadDword("Enable", enable));
    EXPECT_EQ(enable, 0u);
    EXPECT_TRUE(ReadMultiviewLayout().cells.empty());
}

} // namespace
