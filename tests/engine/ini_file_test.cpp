/*
 * Tests CIniFile's line-based model through files in a temporary folder. Loading trims lines and
 * drops blank ones. Keys match without regard to case or spacing, while section names match with
 * case. New keys go directly below their header and new sections at the end. Typed values, string
 * lists and fonts round-trip. Save replaces the file whole, with CRLF line ends and owner-only
 * permissions. WriteFile always uses the same file name, so each call overwrites the previous
 * input.
 */
#include "engine/ini_file.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

class IniFile : public testing::Test {
protected:
    std::string WriteFile(const std::string& text) {
        std::string path = (m_dir / "camera.qlm").string();
        // Binary mode keeps \n and \r\n exactly as given, so each case controls the line ends Load
        // sees.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    qm::test::TempDir m_dir;
    CIniFile m_ini;
};

TEST_F(IniFile, LoadTrimsLinesDropsBlankOnesAndKeepsAnUnterminatedLast) {
    // The same content with CRLF and with LF line ends; both must load alike. Leading and trailing
    // blanks and tabs are trimmed, blank and whitespace-only lines dropped, and the last line kept
    // even though it has no line end.
    for (const char* text : {"[A]\r\n  Timer = 500\t\r\n\r\n   \r\nnote\r\nlast=1",
                             "[A]\n  Timer = 500\t\n\n   \nnote\nlast=1"}) {
        ASSERT_TRUE(m_ini.Load(WriteFile(text)));
        std::string path = (m_dir / "out.qlm").string();
        ASSERT_TRUE(m_ini.Save(path));
        // Every line is saved with CRLF, the unterminated last one included. Trimming removed only
        // the outer blanks, so 'Timer = 500' keeps its inner spaces.
        EXPECT_EQ(ReadFile(path), "[A]\r\nTimer = 500\r\nnote\r\nlast=1\r\n");
    }
    // A failed Load leaves nothing of the earlier content: section A is gone afterwards.
    EXPECT_FALSE(m_ini.Load((m_dir / "missing.qlm").string()));
    EXPECT_EQ(m_ini.FindSection("A"), -1);
}

TEST_F(IniFile, KeysMatchWithoutCaseAndSpacingSectionsWithCase) {
    for (const char* line : {"Timer=500", "Timer = 500", "timer   =500"}) {
        // Two sections whose names differ only in case. The first is found only as 'Save Image',
        // the second only as 'save image', whichever spelling of the key is used.
        m_ini.Load(WriteFile(std::string("[Save Image]\n") + line + "\n[save image]\nTimer=1\n"));
        int value = 0;
        EXPECT_TRUE(m_ini.ReadInt("Save Image", "Timer", value)) << line;
        EXPECT_EQ(value, 500) << line;
        // A key spelled in another case replaces the existing line. The line is rewritten as 'key
        // = value' with the new spelling, as 'TIMER = 7' shows, while untouched lines keep their
        // text.
        m_ini.WriteInt("Save Image", "TIMER", 7);
        std::string text;
        EXPECT_TRUE(m_ini.ReadString("save image", "timer", text));
        EXPECT_EQ(text, "1");
        std::string path = (m_dir / "out.qlm").string();
        m_ini.Save(path);
        EXPECT_EQ(ReadFile(path), "[Save Image]\r\nTIMER = 7\r\n[save image]\r\nTimer=1\r\n");
    }
}

TEST_F(IniFile, SearchStopsAtTheNextHeaderAndSkipsLinesWithoutEquals) {
    // 'stray word' has no '=' and so is no key. [B]'s Key must not be found when searching section
    // A.
    m_ini.Load(WriteFile("[A]\nstray word\n[B]\nKey=1\n"));
    std::string value = "untouched";
    EXPECT_FALSE(m_ini.ReadString("A", "Key", value));
    EXPECT_FALSE(m_ini.ReadString("A", "stray word", value));
    EXPECT_FALSE(m_ini.ReadString("C", "Key", value));
    EXPECT_EQ(value, "untouched");
    // Line indexes count from 0 in the loaded file: 2 is [B], 1 is the stray line, and 9 lies past
    // the end.
    EXPECT_TRUE(m_ini.IsSectionLine(2));
    EXPECT_FALSE(m_ini.IsSectionLine(1));
    EXPECT_FALSE(m_ini.IsSectionLine(9));
}

TEST_F(IniFile, NewKeysGoDirectlyBelowTheHeaderAndNewSectionsAtTheEnd) {
    m_ini.Load(WriteFile("[Old]\nx=1\n"));
    // Each new key is inserted directly below its header, so keys written A, B, C are saved as C,
    // B, A.
    m_ini.WriteString("S", "A", "1");
    m_ini.WriteString("S", "B", "2");
    m_ini.WriteString("S", "C", "3");
    m_ini.WriteString("Old", "y", "2");
    // An empty section name is refused: WriteString fails and AddSection returns -1.
    EXPECT_FALSE(m_ini.WriteString("", "A", "1"));
    EXPECT_EQ(m_ini.AddSection(""), -1);
    std::string path = (m_dir / "out.qlm").string();
    m_ini.Save(path);
    // y = 2 went directly below [Old], ahead of x=1, and [S] was appended after the last line.
    EXPECT_EQ(ReadFile(path), "[Old]\r\ny = 2\r\nx=1\r\n[S]\r\nC = 3\r\nB = 2\r\nA = 1\r\n");
}

TEST_F(IniFile, TypedValuesRoundTrip) {
    // Floats are written with six decimals, as 10000.000000 shows.
    m_ini.WriteFloat("N", "Float", 10000.0f);
    m_ini.WriteFloat("N", "Half", 0.5f);
    // 4294967295 is stored as the signed text -1, yet ReadDword still returns the full unsigned
    // value.
    m_ini.WriteDword("N", "Dword", 4294967295u);
    m_ini.WriteLong("N", "Long", -42);
    m_ini.WritePoint("N", "Point", POINT{-3, 17});
    m_ini.WriteString("N", "Comma", "0,5");
    m_ini.WriteString("N", "BadPoint", "POINT(5,x)");

    std::string text;
    m_ini.ReadString("N", "Float", text);
    EXPECT_EQ(text, "10000.000000");
    m_ini.ReadString("N", "Dword", text);
    EXPECT_EQ(text, "-1");
    float single = 0;
    EXPECT_TRUE(m_ini.ReadFloat("N", "Half", single));
    EXPECT_EQ(single, 0.5f);
    // The same text '0,5' reads as 0 through ReadFloat but as 0.5 through ReadDouble, so the two
    // readers differ on a comma.
    EXPECT_TRUE(m_ini.ReadFloat("N", "Comma", single));
    EXPECT_EQ(single, 0.0f);
    double wide = 0;
    EXPECT_TRUE(m_ini.ReadDouble("N", "Comma", wide));
    EXPECT_EQ(wide, 0.5);
    DWORD dword = 0;
    EXPECT_TRUE(m_ini.ReadDword("N", "Dword", dword));
    EXPECT_EQ(dword, 4294967295u);
    LONG number = 0;
    EXPECT_TRUE(m_ini.ReadLong("N", "Long", number));
    EXPECT_EQ(number, -42);
    POINT point{};
    EXPECT_TRUE(m_ini.ReadPoint("N", "Point", point));
    EXPECT_EQ(point.x, -3);
    EXPECT_EQ(point.y, 17);
    // A point with an unreadable y still reads as true, giving x = 5 and y = 0.
    EXPECT_TRUE(m_ini.ReadPoint("N", "BadPoint", point));
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 0);
}

TEST_F(IniFile, StringListsSplitAtQuotes) {
    struct Case {
        const char* value;
        std::vector<std::string> items;
    } cases[] = {
        {"", {}},
        {"a\"\"b", {"a", "", "b"}},
        {"a\"b\"c\"", {"a", "b", "c"}},
    };
    // Items end at double quotes. An empty value gives no items, two quotes in a row give an empty
    // item, and a trailing quote adds no item. The stale entry checks that reading replaces the
    // vector rather than appending to it.
    for (const Case& c : cases) {
        m_ini.WriteString("L", "List", c.value);
        std::vector<std::string> items{"stale"};
        EXPECT_TRUE(m_ini.ReadStringList("L", "List", items));
        EXPECT_EQ(items, c.items) << c.value;
    }
    // Writing puts a quote after every item, the last one included.
    m_ini.WriteStringList("L", "List", {"a", "b", "c"});
    std::string text;
    m_ini.ReadString("L", "List", text);
    EXPECT_EQ(text, "a\"b\"c\"");
}

TEST_F(IniFile, FontsUseFourteenKeysAndCutTheFaceName) {
    // The initialisers follow LOGFONT's fields in order: height -12, weight 700, italic 1, charset
    // 255, out precision 3, clip precision 2, quality 1, pitch and family 34, then an empty face
    // name.
    LOGFONT font{-12, 0, 0, 0, 700, 1, 0, 0, 255, 3, 2, 1, 34, {}};
    std::string face(40, 'F');
    std::copy_n(face.begin(), 31, font.lfFaceName);
    m_ini.WriteFont("Title", "Font", font);
    // Overwrites the stored face with 40 characters. Reading must cut it to 31, leaving room for
    // the terminator that std::string reads up to.
    m_ini.WriteString("Title", "Font.lfFaceName", face);
    LOGFONT read{};
    EXPECT_TRUE(m_ini.ReadFont("Title", "Font", read));
    EXPECT_EQ(read.lfHeight, -12);
    EXPECT_EQ(read.lfWeight, 700);
    EXPECT_EQ(read.lfCharSet, 255);
    EXPECT_EQ(read.lfPitchAndFamily, 34);
    EXPECT_EQ(std::string(read.lfFaceName), std::string(31, 'F'));

    CIniFile partial;
    partial.WriteInt("Title", "Font.lfHeight", 9);
    LOGFONT half{};
    // With only one of the fourteen keys present, ReadFont fails but has still stored the height
    // it found.
    EXPECT_FALSE(partial.ReadFont("Title", "Font", half));
    EXPECT_EQ(half.lfHeight, 9);
}

TEST_F(IniFile, KeyEnumerationEndsOnDuplicateAndPrefixKeys) {
    m_ini.Load(WriteFile("[Todo]\nCamera=1\nCam=2\n=3\nnote\nCam=4\nB=5\nCamera=6\n[Next]\nX=1\n"));
    std::vector<std::string> keys;
    std::string key;
    // The expected keys are Camera, Cam and B. The empty key, the line without '=', and the later
    // Cam and Camera are not returned. The assertion inside stops a loop that would never end.
    while (m_ini.GetNextKey("Todo", key)) {
        keys.push_back(key);
        ASSERT_LT(keys.size(), 10u) << "the enumeration does not end";
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"Camera", "Cam", "B"}));
    key.clear();
    EXPECT_FALSE(m_ini.GetNextKey("Empty", key)) << "the list starts with a header";
}

TEST_F(IniFile, SaveReplacesTheFileWholeAndPrivately) {
    std::string path = WriteFile("old contents\n");
    m_ini.WriteString("Capture Settings", "DownloadPassword1", "AbCd");
    ASSERT_TRUE(m_ini.Save(path));
    // The old contents are replaced entirely, not merged. The file holds a download password, and
    // the test expects mode 0600.
    EXPECT_EQ(ReadFile(path), "[Capture Settings]\r\nDownloadPassword1 = AbCd\r\n");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A save into a folder that does not exist fails and leaves the earlier file as it was. It
    // also leaves no stray file behind: the folder still holds exactly one entry.
    EXPECT_FALSE(m_ini.Save((m_dir / "no such folder" / "x.qlm").string()));
    EXPECT_EQ(ReadFile(path), "[Capture Settings]\r\nDownloadPassword1 = AbCd\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
