/*
 * Tests which language codes may name a catalog, and loading the catalog file "qlm.<code>" from a
 * folder as an overlay on the program's string table. A catalog is used only if its version line
 * matches the program's file version and every later line is an entry. TearDown clears the overlay
 * so no test's texts reach another.
 */
#include "engine/app_services.h"
#include "platform/string_table.h"
#include "shell/language_catalog.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(LanguageCatalog, OnlyPlainCodesNameACatalog) {
    // Accepted: two or three lower-case letters, or two lower-case letters, an underscore and two
    // capitals. Rejected: other lengths, capitals, path pieces and a trailing blank.
    for (const char* code : {"deu", "de", "pt_BR"}) {
        EXPECT_TRUE(IsPlainLanguageCode(code)) << code;
    }
    for (const char* code : {"", "d", "deut", "DEU", "../x", "de/../../etc", "de_br", "de "}) {
        EXPECT_FALSE(IsPlainLanguageCode(code)) << code;
    }
}

class LanguageCatalogFile : public testing::Test {
protected:
    void TearDown() override { qm::SetStringOverlay({}); }

    void WriteCatalog(const std::string& code, const std::string& text) {
        std::ofstream(m_dir / ("qlm." + code)) << text;
    }
    std::string Folder() const { return m_dir.Path().string() + "/"; }

    qm::test::TempDir m_dir;
};

TEST_F(LanguageCatalogFile, ACatalogOfTheProgramsVersionOverlaysTheTable) {
    // The table's own text is kept so the test can check that clearing the overlay brings it back.
    const std::string original = qm::LoadString(128);
    WriteCatalog("deu", std::string("# QuillmereFileVersion=") + kProgramFileVersion +
                            "\n128\tQuillmere (Deutsch)\n");
    ASSERT_TRUE(LoadLanguageCatalog(Folder(), "deu"));
    EXPECT_EQ(qm::LoadString(128), "Quillmere (Deutsch)");
    EXPECT_FALSE(qm::LoadString(101).empty()) << "texts it lacks come from the table";
    qm::SetStringOverlay({});
    EXPECT_EQ(qm::LoadString(128), original);
}

TEST_F(LanguageCatalogFile, AnotherVersionADamagedCatalogOrAnEmptyCodeIsNotUsed) {
    const std::string original = qm::LoadString(128);
    WriteCatalog("fra", "# QuillmereFileVersion=1.0.0.1\n128\tQuillmere (fr)\n");
    // The valid 128 line does not save this catalog: its bad line refuses the whole file, and the
    // original text below shows nothing of it was applied.
    WriteCatalog("ita", std::string("# QuillmereFileVersion=") + kProgramFileVersion +
                            "\n128\tQuillmere (it)\nnot an entry\n");
    WriteCatalog("", std::string("# QuillmereFileVersion=") + kProgramFileVersion + "\n128\tx\n");
    EXPECT_FALSE(LoadLanguageCatalog(Folder(), "fra"));
    EXPECT_FALSE(LoadLanguageCatalog(Folder(), "ita"));
    // A file named "qlm." with the right version exists, but an empty code is not a plain code and
    // is refused.
    EXPECT_FALSE(LoadLanguageCatalog(Folder(), ""));
    EXPECT_EQ(qm::LoadString(128), original);
}

} // namespace
