/*
 * Checks CHtmlPageBuilder::BuildPage, which reads a template file, expands it and writes the page.
 * Table blocks between <!TableEntryStart ...> and <!TableEntryEnd> repeat for each selected
 * picture, and blocks between <!DocListStart> and <!DocListEnd> repeat for each open document.
 * Build writes the template, builds the page with a builder bound to the test camera, keeps the
 * builder's image list copy in m_images and returns the page text. The tests cover the Max, Start
 * and Type attributes, upload names and where their marks go, damaged templates, failures that
 * must keep the previous page, notices for unreadable templates, and GetTagAttribute's parsing.
 */
#include "engine/image_store_camera.h"
#include "engine/quillmere_doc.h"
#include "netservices/html_page_builder.h"
#include "netservices/image_list_copy.h"
#include "platform/dispatch_queue.h"
#include "support/scoped_engine_services.h"
#include "support/test_camera.h"

#include <gtest/gtest.h>

namespace {

using qm::test::ReadBytes;

class PageBuilder : public testing::Test {
protected:
    // Writes the template and builds the camera's page from it; the page's text.
    std::string Build(const std::string& text, BOOL uploadNames = FALSE) {
        std::ofstream(Template(), std::ios::binary) << text;
        CHtmlPageBuilder builder(&m_camera);
        // A return of 0 is success; other returns are string ids such as IDS_CANNOT_READ_SOURCE.
        EXPECT_EQ(builder.BuildPage(Template(), Output(), uploadNames), 0u) << text;
        // The copy outlives the builder, so tests can inspect upload marks or read records after
        // the camera has freed its own.
        m_images = builder.GetImageList();
        return ReadBytes(Output());
    }
    std::string Template() const { return (m_files / "page.tpl").string(); }
    std::string Output() const { return (m_files / "page.htm").string(); }

    // Twelve pictures, the counter giving their place; one marked for deletion and one not
    // saved yet, which no table lists.
    void AddMixedPictures() {
        const int types[] = {EVT_TIMER,      EVT_MOTION,    EVT_TIMER, EVT_AVI,
                             EVT_TIMER,      EVT_SNAPSHOT,  EVT_TIMER, EVT_TRIGGER,
                             EVT_INACTIVITY, EVT_TEMPORARY, EVT_TIMER, EVT_MOTION};
        for (int i = 0; i < 12; ++i) {
            std::uint16_t flags = i == 2 ? IEF_DELETE : i == 6 ? IEF_SAVEPENDING : 0;
            m_camera.AddPicture(types[i], i, flags);
        }
    }

    qm::DispatchQueue m_queue;
    qm::test::TestCamera m_camera;
    qm::test::TempDir m_files;
    std::shared_ptr<CImageListCopy> m_images;
};

// With no attributes, every picture except 2 and 6 is listed, oldest first. Max=3 keeps the newest
// three (9,10,11), and adding Start=2 skips the newest two first (7,8,9). Start without Max
// changes nothing. Names are matched in any case, and spaces may sit around =. An empty Max and an
// unknown Type are ignored. A negative Max lists nothing, an overlarge Max lists all, and an
// overlarge Start of either sign lists nothing.
TEST_F(PageBuilder, TablesListTheNewestSelectedPictures) {
    AddMixedPictures();
    const struct {
        std::string attributes;
        std::string listed;
    } cases[] = {
        {"", "0,1,3,4,5,7,8,9,10,11,"},
        {" Max=3", "9,10,11,"},
        {" max = 3 start=2", "7,8,9,"},
        {" Start=2", "0,1,3,4,5,7,8,9,10,11,"},
        {" Max= Type=zz", "0,1,3,4,5,7,8,9,10,11,"},
        {" Type=qv", "0,1,4,5,9,10,11,"},
        {" TYPE=EX", "0,4,5,7,8,10,"},
        {" type=av", "3,5,8,9,"},
        {" Type=ts", "0,1,4,5,7,8,9,10,11,"},
        {" Type=usual", "0,1,3,4,5,7,8,9,10,11,"},
        {" Max=-2", ""},
        {" Max=99999999999999999999", "0,1,3,4,5,7,8,9,10,11,"},
        {" Max=3 Start=99999999999999999999", ""},
        {" Max=3 Start=-99999999999999999999", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Build("[<!TableEntryStart" + c.attributes + ">&ImageChanges&,<!TableEntryEnd>]"),
                  "[" + c.listed + "]")
            << c.attributes;
    }
}

// Four timer pictures (0-3), one AVI (10) and one motion picture (11). The first table lists 2, 3
// and 11 as qlm_ts2, qlm_ts1 and qlm_md. When a second table in the same page lists them again,
// they keep those names and the older timers take ts5 and ts4, so no two pictures share a name.
TEST_F(PageBuilder, UploadNamesAreUniqueAndKeptAcrossTables) {
    for (int i = 0; i < 4; ++i) {
        m_camera.AddPicture(EVT_TIMER, i);
    }
    m_camera.AddPicture(EVT_AVI, 10);
    m_camera.AddPicture(EVT_MOTION, 11);
    const std::string table = "<!TableEntryStart Type=ts Max=3>&ImageName& <!TableEntryEnd>";
    EXPECT_EQ(Build(table, TRUE), "qlm_ts2.jpg qlm_ts1.jpg qlm_md.jpg ");
    EXPECT_EQ(Build("<!TableEntryStart Type=av>&ImageName& <!TableEntryEnd>", TRUE), "qlm_av.avi ");
    // Without a limit Start numbers nothing twice.
    EXPECT_EQ(Build("<!TableEntryStart Start=2>&ImageName& <!TableEntryEnd>", TRUE),
              "qlm_ts5.jpg qlm_ts4.jpg qlm_ts3.jpg qlm_ts2.jpg qlm_av1.avi qlm_md.jpg ");
    // The second table names the pictures of the first as the first did.
    EXPECT_EQ(Build(table + "| <!TableEntryStart>&ImageName& <!TableEntryEnd>", TRUE),
              "qlm_ts2.jpg qlm_ts1.jpg qlm_md.jpg | qlm_ts5.jpg qlm_ts4.jpg qlm_ts2.jpg "
              "qlm_ts1.jpg qlm_av1.avi qlm_md.jpg ");

    // With static names off, upload names are the pictures' own generated file names instead of
    // qlm_ names; Max=2 gives pictures 10 and 11.
    m_camera.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_htmlSettings.m_staticNames = FALSE; });
    EXPECT_EQ(Build("<!TableEntryStart Max=2>&ImageName& <!TableEntryEnd>", TRUE),
              "av_24-12-14_02-03-16.avi qv_24-12-14_02-03-17_11.jpg ");
}

// Only the picture listed under Max=1, the newer one, is marked and named, and only in the
// builder's copy. The camera's own records keep no flag and no upload name.
TEST_F(PageBuilder, UploadMarksGoToTheCopyNotTheCamera) {
    m_camera.AddPicture(EVT_TIMER, 0);
    m_camera.AddPicture(EVT_TIMER, 1);
    Build("<!TableEntryStart Max=1>&ImageName&<!TableEntryEnd>", TRUE);
    ASSERT_TRUE(m_images);
    const auto& copies = m_images->GetRecords();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_FALSE(copies[0]->m_flags & IEF_UPLOAD);
    EXPECT_TRUE(copies[1]->m_flags & IEF_UPLOAD);
    EXPECT_EQ(copies[1]->m_uploadName, "qlm_ts.jpg");
    for (const auto& record : m_camera.GetImages()) {
        EXPECT_EQ(record->m_flags.load(), 0);
        EXPECT_TRUE(record->m_uploadName.empty());
    }
}

TEST_F(PageBuilder, PicturesRemovedAfterTheListWasTakenStayReadable) {
    // Rescanning an empty folder frees every record and folder the camera had. The copy must still
    // give the relative path from its own data.
    m_camera.AddPicture(EVT_TIMER, 0, 0, "day/");
    Build("<!TableEntryStart>&ImageName&<!TableEntryEnd>");
    m_camera.ScanImageFolder("", nullptr); // frees every record and folder
    ASSERT_TRUE(m_images);
    EXPECT_EQ(m_images->GetRecords().at(0)->GetRelativePath(), "day/ts_24-12-14_02-03-06.jpg");
}

// The open cameras, which the index lists, are the documents.
std::unique_ptr<CQuillmereDoc> OpenCamera(const std::string& title) {
    auto camera = std::make_unique<CQuillmereDoc>();
    camera->SetDefaults();
    camera->SetTitle(title);
    return camera;
}

// The index is built by a builder bound to no camera. Text outside the block stays unexpanded,
// &DocumentName& included, and the block repeats for each open document with its number from 1 and
// its camera name. The x=1 attribute changes nothing.
TEST_F(PageBuilder, IndexPageRepeatsItsBlockPerCamera) {
    const auto first = OpenCamera("Cam.qlm");
    const auto second = OpenCamera("Door.qlm");
    std::ofstream(Template(), std::ios::binary)
        << "&DocumentName& <!DocListStart x=1>[&DocumentNbr&:&CameraName&]<!DocListEnd> end";
    CHtmlPageBuilder index;
    ASSERT_EQ(index.BuildPage(Template(), Output()), 0u);
    EXPECT_EQ(ReadBytes(Output()), "&DocumentName& [1:Cam][2:Door] end");
}

// Tags with no closing > or no partner are copied as text: an unclosed Start, an End before a
// Start, and a trailing Start. A Start tag that runs into its End is removed together with it, and
// text after a NUL byte is dropped.
TEST_F(PageBuilder, DamagedTemplatesGiveTheirPages) {
    m_camera.AddPicture(EVT_TIMER, 0);
    const struct {
        std::string text;
        std::string page;
    } cases[] = {
        {"&CameraName& plain", "Cam plain"},
        {"a<!TableEntryStart b", "a<!TableEntryStart b"},
        {"a<!TableEntryEnd>b<!TableEntryStart>c", "a<!TableEntryEnd>b<!TableEntryStart>c"},
        {"a<!TableEntryStart<!TableEntryEnd>b", "ab"},
        {"a<!TableEntryStart x<!TableEntryEnd>b>", "ab>"},
        {"&CameraName&<!TableEntryStart", "Cam<!TableEntryStart"},
        {std::string("a\0b", 3), "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Build(c.text), c.page) << c.text;
    }

    // The index acts alike. A DocList pair whose end has no > is copied as it stands, and a pair
    // whose start tag runs into the end leaves only the text before it.
    const auto open = OpenCamera("Cam.qlm");
    std::ofstream(Template(), std::ios::binary) << "x<!DocListStart y<!DocListEnd";
    CHtmlPageBuilder index;
    ASSERT_EQ(index.BuildPage(Template(), Output()), 0u);
    EXPECT_EQ(ReadBytes(Output()), "x<!DocListStart y<!DocListEnd");
    std::ofstream(Template(), std::ios::binary) << "x<!DocListStart y<!DocListEnd>";
    ASSERT_EQ(index.BuildPage(Template(), Output()), 0u);
    EXPECT_EQ(ReadBytes(Output()), "x");
}

TEST_F(PageBuilder, NoListViewGivesAnEmptyTableAndSaysSo) {
    m_camera.AddPicture(EVT_TIMER, 0);
    m_camera.SetListView(nullptr);
    // The camera has a picture, but with no list view the table comes out empty and BuildPage
    // still returns 0. IsImageListMissing tells why no image list is given.
    std::ofstream(Template(), std::ios::binary) << "[<!TableEntryStart>x<!TableEntryEnd>]";
    CHtmlPageBuilder builder(&m_camera);
    ASSERT_EQ(builder.BuildPage(Template(), Output()), 0u);
    EXPECT_EQ(ReadBytes(Output()), "[]");
    EXPECT_TRUE(builder.IsImageListMissing());
    EXPECT_FALSE(builder.GetImageList());
}

// Every failure must leave the previous page's bytes. A missing or empty template gives
// IDS_CANNOT_READ_SOURCE. A page in a missing folder, or a write cut short by the file size limit,
// gives IDS_CANNOT_WRITE_HTML.
TEST_F(PageBuilder, FailuresLeaveThePreviousPage) {
    std::ofstream(Output(), std::ios::binary) << "previous page";
    std::ofstream(Template(), std::ios::binary) << "new page, longer than the size limit";
    CHtmlPageBuilder builder(&m_camera);

    EXPECT_EQ(builder.BuildPage((m_files / "missing.tpl").string(), Output()),
              IDS_CANNOT_READ_SOURCE);
    std::ofstream(m_files / "empty.tpl");
    EXPECT_EQ(builder.BuildPage((m_files / "empty.tpl").string(), Output()),
              IDS_CANNOT_READ_SOURCE);
    EXPECT_EQ(builder.BuildPage(Template(), (m_files / "missing" / "page.htm").string()),
              IDS_CANNOT_WRITE_HTML);
    {
        qm::test::FileSizeLimit limit;
        EXPECT_EQ(builder.BuildPage(Template(), Output()), IDS_CANNOT_WRITE_HTML);
    }
    EXPECT_EQ(ReadBytes(Output()), "previous page");
    // Only the output, the template and empty.tpl remain, so the failed writes left no other file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_files.Path()), {}), 3);
}

// However many pages ask for it, an unreadable template is told once; each template on its own.
TEST_F(PageBuilder, AnUnreadableTemplateIsToldOnceForEveryPageMadeFromIt) {
    std::vector<std::string> notices;
    // Notices are captured into a list instead of being shown, while ScopedEngineServices keeps
    // these services in place.
    qm::EngineServices services;
    services.user.notice = [&](const qm::Notice& notice) { notices.push_back(notice.text); };
    qm::test::ScopedEngineServices wired(services);
    const std::string missing = (m_files / "missing.tpl").string();
    const std::string empty = (m_files / "empty.tpl").string();
    std::ofstream(empty).close();
    CHtmlPageBuilder camera(&m_camera);
    CHtmlPageBuilder index;
    // Three rounds through two builders give just two notices, one naming missing.tpl and one
    // naming empty.tpl. An empty path adds none.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(camera.BuildPage(missing, Output()), IDS_CANNOT_READ_SOURCE);
        EXPECT_EQ(index.BuildPage(missing, Output()), IDS_CANNOT_READ_SOURCE);
        EXPECT_EQ(camera.BuildPage(empty, Output(), TRUE), IDS_CANNOT_READ_SOURCE);
        // No template chosen is no template gone missing.
        EXPECT_EQ(camera.BuildPage("", Output()), IDS_CANNOT_READ_SOURCE);
    }
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[0].find(missing), std::string::npos) << notices[0];
    EXPECT_NE(notices[1].find(empty), std::string::npos) << notices[1];
}

// The name matches in any case, and spaces or tabs may sit around =. The value ends at whitespace.
// A name with no =, an empty value and a name not present all give "", and START is never taken
// for Max.
TEST(TagAttribute, ReadsNameEqualsValue) {
    const struct {
        std::string attributes;
        std::string name;
        std::string value;
    } cases[] = {
        {" MAX=3 START=2", "Max", "3"},
        {" MAX = 3", "max", "3"},
        {" MAX\t=\t12 X", "MAX", "12"},
        {" MAX 3", "Max", ""},
        {" MAX=", "Max", ""},
        {" START=2", "Max", ""},
        {" TYPE=QV START=1", "Type", "QV"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CHtmlPageBuilder::GetTagAttribute(c.attributes, c.name), c.value) << c.attributes;
    }
}

} // namespace
