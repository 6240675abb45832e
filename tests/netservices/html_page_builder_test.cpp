/*
 * Checks how CHtmlPageBuilder::ReplaceKeywords turns &Tag& keywords into a camera's values. A
 * TestCamera, a fixed clock, a list view that answers an image count and one motion picture record
 * in a day folder give every tag a known value. Expand makes a fresh builder for each call and
 * checks that the builder's m_text holds the text it returned. The cases cover unknown tags and
 * stray ampersands, picture tags with no record, upload names, rotation, running state, a missing
 * list view and a builder bound to no camera. A last test checks that GetLocalIPAddress gives
 * dotted IPv4 or nothing.
 */
#include "engine/image_entry.h"
#include "engine/image_folder.h"
#include "netservices/html_page_builder.h"
#include "platform/dispatch_queue.h"
#include "platform/local_address.h"
#include "platform/tick_clock.h"
#include "platform/window_messages.h"
#include "support/temp_dir.h"
#include "support/test_camera.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>

namespace {

constexpr std::time_t kNow = 1734185106;         // 2024-12-14 14:05:06 UTC
constexpr std::time_t kCaptureTime = 1734141786; // 2024-12-14 02:03:06 UTC

// Stands in for the camera's list view. It answers 7 to UM_GETIMAGECOUNT and 0 to any other
// message, which is where &NbrOfImages& gets "7 pictures".
class ImageCountView : public qm::MessageTarget {
public:
    LRESULT OnMessage(UINT message, WPARAM, LPARAM) override {
        return message == UM_GETIMAGECOUNT ? 7 : 0;
    }
    qm::WindowHandle m_handle{*this};
};

// One camera, "Garage.QLM", with a list view of seven pictures and one motion picture in the
// day folder "241214/"; the clock stands at 14:05:06 UTC.
class KeywordExpander : public testing::Test {
protected:
    void SetUp() override {
        // The time source is replaced before any expansion, so &CurrentTime gives the same text on
        // every run.
        qm::SetTimeSource([] { return kNow; });
        m_camera.SetTitle("Garage.QLM");
        m_camera.SetTitleHeight(20);
        m_camera.SetListView(m_view.m_handle.Get());
        m_camera.Records().Edit([&](CCameraRecordSet& records) {
            records.m_htmlSettings.m_pageName = "cam.htm";
            records.m_captureSettings.m_imageDir = "/srv/cam/";
        });
        // The record sits in m_day and m_day sits under m_top. &SubFolder& and the folder part of
        // &ImageName& come from this chain as the day folder's name plus a slash.
        m_day.m_pParent = &m_top;
        m_day.m_name = "241214";
        m_record.m_pFolder = &m_day;
        m_record.m_eventType = EVT_MOTION;
        m_record.m_counter = 4821;
        m_record.m_time = kCaptureTime;
        m_record.m_subIndex = CImageEntry::kNoSubIndex;
        m_record.m_format = FMT_JPG;
        // With both flags set, &Pre/Post& gives "<>"; PrePostMarksFollowTheFlags checks each flag
        // alone.
        m_record.m_flags = IEF_PREEVENT | IEF_POSTEVENT;
        m_record.m_uploadName = "image007.jpg";
    }
    // An empty function puts the normal clock back, so later tests don't see the fixed time.
    void TearDown() override { qm::SetTimeSource({}); }

    std::string Expand(const std::string& text, const CImageEntry* record = nullptr,
                       BOOL uploadNames = FALSE) {
        // A new builder on each call means no state carries from one case to the next.
        CHtmlPageBuilder builder(&m_camera);
        std::string result = builder.ReplaceKeywords(text, record, uploadNames);
        EXPECT_EQ(builder.m_text, result);
        return result;
    }

    // Members are built in declaration order and destroyed in reverse, so m_queue outlives the
    // view, camera and records declared after it.
    qm::DispatchQueue m_queue;
    ImageCountView m_view;
    qm::test::TestCamera m_camera;
    CImageFolder m_top;
    CImageFolder m_day;
    CImageEntry m_record;
};

// Some worked cases: &CurrentTime with no closing & gives an empty string, and so does one with an
// empty format or a 130-character format. &CameraName& drops the title's extension. ExtFile turns
// CRLF into LF, and an empty, missing or unnamed file gives nothing. Lower-case, unknown, doubled
// or lone ampersand tags stay as written.
TEST_F(KeywordExpander, EveryTagGivesItsValue) {
    qm::test::TempDir folder;
    std::ofstream(folder / "snippet.txt", std::ios::binary) << "line 1\r\nline 2\n";
    std::ofstream(folder / "empty.txt");
    std::string snippet = (folder / "snippet.txt").string();
    std::string empty = (folder / "empty.txt").string();

    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"&CurrentTime%H:%M&", "14:05"},
        {"&CurrentTime%y%m%d&/", "241214/"},
        {"at &CurrentTime", "at "},
        {"[&CurrentTime&]", "[]"},
        {"&CurrentTime" + std::string(130, 'x') + "&", ""},
        {"&DocumentName&", "Garage.QLM"},
        {"&CameraName&", "Garage"},
        {"&DocumentNbr&,&DocumentNbr&,&DocumentNbr&", "1,1,1"},
        {"&ProtocolName&", "cam.htm"},
        {"&NbrOfImages& pictures", "7 pictures"},
        {"&Switcher&", "Start Garage.QLM"},
        {"&ExtFile:" + snippet + "&!", "line 1\nline 2\n!"},
        {"[&ExtFile:" + empty + "&]", "[]"},
        {"[&ExtFile:" + (folder / "missing.txt").string() + "&]", "[]"},
        {"[&ExtFile:&]", "[]"},
        {"&Width& x &Height&", "320 x 260"},
        {"&ImageName&", "241214/qv_24-12-14_02-03-06_4821.jpg"},
        {"&ImagePathName&&ImageName&", "/srv/cam/241214/qv_24-12-14_02-03-06_4821.jpg"},
        {"&SubFolder&", "241214/"},
        {"&ImageChanges&", "4821"},
        {"&ImageTime%d.%m.%y %H:%M:%S&", "14.12.24 02:03:06"},
        {"&ImageShortName&", "qv_24-12-14_02-03-06_4821.jpg"},
        {"&Pre/Post&", "<>"},
        {"&camera& &Unknown& && &", "&camera& &Unknown& && &"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Expand(c.text, &m_record), c.expected) << c.text;
    }
}

// Without a record, picture tags and their time format stay as written, but camera tags such as
// &Width& still expand.
TEST_F(KeywordExpander, PictureTagsStayWithoutARecord) {
    EXPECT_EQ(Expand("&ImageName& &ImageTime%H& &Pre/Post& &Width&"),
              "&ImageName& &ImageTime%H& &Pre/Post& 320");
}

TEST_F(KeywordExpander, UploadNamesReplaceThePicturePath) {
    // When upload names are asked for, the record's m_uploadName replaces the folder path and the
    // generated file name.
    EXPECT_EQ(Expand("&ImageName&", &m_record, TRUE), "image007.jpg");
}

TEST_F(KeywordExpander, PrePostMarksFollowTheFlags) {
    const struct {
        std::uint16_t flags;
        const char* expected;
    } cases[] = {{IEF_PREEVENT, "<"}, {IEF_POSTEVENT, ">"}, {IEF_SAVEPENDING, ""}};
    for (const auto& c : cases) {
        m_record.m_flags = c.flags;
        EXPECT_EQ(Expand("&Pre/Post&", &m_record), c.expected) << c.flags;
    }
}

TEST_F(KeywordExpander, QuarterTurnSwapsWidthAndHeight) {
    // The unrotated camera gives 320 x 260 in EveryTagGivesItsValue; with this rotate setting the
    // test expects 240 x 340.
    m_camera.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_rotateMirror = 1 | 4; });
    EXPECT_EQ(Expand("&Width&x&Height&"), "240x340");
}

// &Switcher& offers the opposite of the camera's state, followed by its title: Stop while running,
// Start otherwise.
TEST_F(KeywordExpander, RunningCameraOffersStop) {
    m_camera.SetTitle("Door");
    m_camera.m_actionHandler.SetRunning(TRUE);
    EXPECT_EQ(Expand("&Switcher&"), "Stop Door");
}

// The title that &DocumentName& puts in is not scanned again for &DocumentName&. The &Width& it
// brings is still replaced, so tags handled later work on the text already inserted.
TEST_F(KeywordExpander, InsertedValuesAreExpandedOnlyByLaterTags) {
    m_camera.SetTitle("x&DocumentName& &Width&");
    EXPECT_EQ(Expand("&DocumentName&"), "x&DocumentName& 320");
}

TEST_F(KeywordExpander, CameraWithoutListViewCountsNothing) {
    // With no list view there is nothing to ask for a count, so the tag gives an empty string, not
    // 0.
    m_camera.SetListView(nullptr);
    EXPECT_EQ(Expand("[&NbrOfImages&]"), "[]");
}

TEST_F(KeywordExpander, UnboundBuilderLeavesTheText) {
    // A builder bound to no camera has document number 0 and leaves camera tags unexpanded.
    CHtmlPageBuilder builder;
    EXPECT_EQ(builder.m_documentNumber, 0);
    EXPECT_EQ(builder.ReplaceKeywords("&DocumentName&"), "&DocumentName&");
}

TEST(LocalAddress, IsADottedIPv4AddressOrEmpty) {
    std::string address = GetLocalIPAddress();
    // The regex checks only the shape of four dot-separated numbers, not their ranges.
    EXPECT_TRUE(address.empty() || std::regex_match(address, std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
        << address;
}

} // namespace
