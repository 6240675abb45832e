/*
 * Tests CPlaybackDlg on a CQuillmereDoc whose image folder is a temporary directory. Pictures are
 * added in memory and announced with HINT_IMAGEADDED. The pane's select and focus requests go to
 * the ListView class, which picks records in the store's order and announces each choice with
 * HINT_SELECTIMAGE. Each picture is a single blue, so Shown tells which record the pane's picture
 * control holds, and Latched tells which command the slide show follows. Slide-show steps run
 * through m_queue, which the play tests drain by hand.
 */
#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/avi_container.h"
#include "imaging/avi_writer.h"
#include "imaging/image.h"
#include "platform/dispatch_queue.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "shell/gui/pane_buttons.h"
#include "shell/gui/picture_ctrl.h"
#include "shell/gui/playback_dlg.h"
#include "support/temp_dir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/slider.h>

namespace {

using namespace std::chrono_literals;

// Returns the blue of the top-left pixel of a one-colour picture, or 0 when the control shows
// nothing.
BYTE BlueOf(const CImage* image) {
    BYTE red = 0, green = 0, blue = 0;
    if (image) {
        image->GetPixelRGB(0, 0, red, green, blue);
    }
    return blue;
}

// The list view as the pane uses it: selects relative to a record in the store's order and
// announces the selection to every view.
class ListView : public CImageStoreView {
public:
    explicit ListView(CQuillmereDoc& doc) : m_doc(doc) {}
    // Returns the first or last record of the store, or the record one after the given one for
    // kSelectNext, or one before it for any other value. A record not in the store leaves the
    // index at -1. With four records, next from the fourth gives 4 and previous from the first
    // gives -1; both return nullptr and notify no view.
    CImageEntry* Select(const CImageEntry* record, int which) {
        const auto& images = m_doc.GetImages();
        long index = -1;
        if (which == CPlaybackDlg::kSelectFirst) {
            index = images.empty() ? -1 : 0;
        } else if (which == CPlaybackDlg::kSelectLast) {
            index = static_cast<long>(images.size()) - 1;
        } else {
            for (size_t i = 0; i < images.size(); ++i) {
                if (images[i].get() == record) {
                    index = static_cast<long>(i) + (which == CPlaybackDlg::kSelectNext ? 1 : -1);
                }
            }
        }
        if (index < 0 || index >= static_cast<long>(images.size())) {
            return nullptr;
        }
        // Passing itself as the sender lets NotifyViews tell the other views, the pane among them,
        // of the choice.
        m_doc.NotifyViews(this, HINT_SELECTIMAGE, images[index].get());
        return images[index].get();
    }
    // Ignores every hint; this view only answers the pane's requests.
    void OnUpdate(CImageStoreView*, LPARAM, CStoreObject*) override {}

private:
    CQuillmereDoc& m_doc;
};

class PlaybackPane : public testing::Test {
protected:
    void SetUp() override {
        qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
        m_doc.SetDefaults();
        // Points the image folder at the temporary folder with no subfolder, so the scan below
        // finds it empty.
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = m_folder.Path().string() + "/";
            records.m_captureSettings.m_useSubFolder = FALSE;
        });
        // Calls OnIdle until it reports nothing left, which finishes the scan's work before the
        // pane is made.
        m_doc.ScanImageFolder("", nullptr);
        while (m_doc.OnIdle()) {
        }
        m_doc.AddView(&m_list);
        m_frame = new wxFrame(nullptr, wxID_ANY, "playback", {20, 20}, {360, 320});
        MakePane();
        m_frame->Show();
    }
    void TearDown() override {
        // Deleting the frame destroys the pane before the list view leaves the document.
        delete m_frame;
        m_doc.RemoveView(&m_list);
    }
    void MakePane() {
        // Each new pane reads its rate from the profile, and the rate test relies on this when it
        // makes a second pane.
        m_pane = new CPlaybackDlg(m_frame);
        m_pane->SetDocument(&m_doc);
        // The pane steps through the list by calling Select, and asks for the list's keyboard
        // focus through the second callback, which m_listFocused counts.
        m_pane->SetListView(
            [this](const CImageEntry* record, int which) { return m_list.Select(record, which); },
            [this] { ++m_listFocused; });
    }
    // A new picture of one blue in memory, announced as the image worker's caller does.
    CImageEntry* AddPicture(BYTE blue) {
        auto entry = std::make_unique<CImageEntry>();
        // Gives each record a time one higher than the last, so no two records share a time.
        EXPECT_TRUE(entry->InitNew(&m_doc, nullptr, 1734141786 + m_added++, EVT_TIMER, 0));
        auto picture = std::make_unique<CImage>();
        picture->Create(40, 30, 24, -1);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                picture->SetPixelRGB(x, y, 0, 0, blue);
            }
        }
        entry->SetImage(std::move(picture));
        CImageEntry* added = entry.get();
        m_doc.AppendImage(std::move(entry));
        m_doc.NotifyViews(nullptr, HINT_IMAGEADDED, added);
        return added;
    }
    void Command(UINT id) {
        wxCommandEvent command(wxEVT_MENU, static_cast<int>(id));
        m_pane->GetEventHandler()->ProcessEvent(command);
    }
    BYTE Shown() const { return BlueOf(m_pane->GetPictureCtrl()->GetShownImage()); }
    // Returns the command the slide show follows: ID_PLAYBACK_LATEST at the start,
    // ID_PLAYBACK_FIRST after First, and 0 once a single step leaves it.
    UINT Latched() const { return m_pane->GetSlideShow().GetLatched(); }

    qm::DispatchQueue m_queue;
    qm::test::TempDir m_folder;
    CQuillmereDoc m_doc;
    ListView m_list{m_doc};
    wxFrame* m_frame = nullptr;
    CPlaybackDlg* m_pane = nullptr;
    int m_added = 0;
    int m_listFocused = 0;
};

TEST_F(PlaybackPane, FollowsTheNewestPictureUntilPreviousIsPressed) {
    EXPECT_EQ(Latched(), ID_PLAYBACK_LATEST);
    AddPicture(10);
    EXPECT_EQ(Shown(), 10);
    CImageEntry* second = AddPicture(20);
    EXPECT_EQ(Shown(), 20);
    EXPECT_EQ(m_pane->GetCurrentRecord(), second);
    // Stepping back from 20 shows 10 and drops the latch, so the picture with blue 30 is stored
    // but not shown.
    Command(ID_PLAYBACK_PREVIOUS);
    EXPECT_EQ(Shown(), 10);
    EXPECT_EQ(Latched(), 0u);
    AddPicture(30);
    EXPECT_EQ(Shown(), 10);
}

TEST_F(PlaybackPane, TheFourStepsFollowTheList) {
    for (BYTE blue : {10, 20, 30, 40}) {
        AddPicture(blue);
    }
    // The table traces blues 10 to 40. First shows 10 and latches on it; Next and Previous move
    // one record and unlatch; Latest shows 40 and latches; Previous from the first picture stays
    // on 10.
    const struct {
        UINT command;
        BYTE shown;
        UINT latched;
    } steps[] = {{ID_PLAYBACK_FIRST, 10, ID_PLAYBACK_FIRST},
                 {ID_PLAYBACK_NEXT, 20, 0},
                 {ID_PLAYBACK_NEXT, 30, 0},
                 {ID_PLAYBACK_PREVIOUS, 20, 0},
                 {ID_PLAYBACK_LATEST, 40, ID_PLAYBACK_LATEST},
                 {ID_PLAYBACK_PREVIOUS, 30, 0},
                 {ID_PLAYBACK_FIRST, 10, ID_PLAYBACK_FIRST},
                 {ID_PLAYBACK_PREVIOUS, 10, 0}};
    for (const auto& step : steps) {
        Command(step.command);
        EXPECT_EQ(Shown(), step.shown) << step.command;
        EXPECT_EQ(Latched(), step.latched) << step.command;
    }
    // Following the first picture, a new picture changes nothing shown.
    Command(ID_PLAYBACK_FIRST);
    AddPicture(50);
    EXPECT_EQ(Shown(), 10);
}

TEST_F(PlaybackPane, ARemovedOrReloadedRecordIsNeverSteppedFromAgain) {
    AddPicture(10);
    CImageEntry* second = AddPicture(20);
    Command(ID_PLAYBACK_PREVIOUS);
    Command(ID_PLAYBACK_NEXT);
    ASSERT_EQ(m_pane->GetCurrentRecord(), second);
    // The pane forgets a removed record, so a later step cannot start from a record the store no
    // longer holds.
    m_doc.NotifyViews(nullptr, HINT_IMAGEREMOVED, second);
    EXPECT_EQ(m_pane->GetCurrentRecord(), nullptr);
    Command(ID_PLAYBACK_FIRST);
    ASSERT_NE(m_pane->GetCurrentRecord(), nullptr);
    Command(ID_PLAYBACK_PREVIOUS);
    // A hint of 0 with no object also clears the current record.
    m_doc.NotifyViews(nullptr, 0, nullptr);
    EXPECT_EQ(m_pane->GetCurrentRecord(), nullptr);
    const int focused = m_listFocused;
    // With no current record, Next cannot step, so it hands the keyboard to the list once instead.
    Command(ID_PLAYBACK_NEXT);
    EXPECT_EQ(m_listFocused, focused + 1);
}

// Play with a recording chosen plays the recording again, as a double-click does, and starts no
// slide show of the pictures around it.
TEST_F(PlaybackPane, PlayWithARecordingChosenPlaysTheRecording) {
    AddPicture(10);
    auto entry = std::make_unique<CImageEntry>();
    // The recording is appended without being announced, so only the select hint below brings it
    // to the pane.
    ASSERT_TRUE(entry->InitNew(&m_doc, nullptr, 1734141900, EVT_AVI, 0));
    AVICOMPRESSOPTIONS options = qm::DefaultAviCompressOptions();
    options.fccHandler = qm::MakeFourCC('D', 'I', 'B', ' ');
    ASSERT_TRUE(qm::WriteAviCompression(options));
    {
        CAviWriter writer(entry->GetFullPath(), nullptr, 10, 32, 24);
        auto frame = std::make_unique<CImage>();
        frame->Create(32, 24, 24, -1);
        // Frames at 0 and 3000 ms keep the recording playing for three seconds, longer than the
        // checks below take.
        for (DWORD time : {0u, 3000u}) {
            ASSERT_TRUE(writer.AddImage(frame.get(), time));
        }
    }
    CImageEntry* recording = entry.get();
    m_doc.AppendImage(std::move(entry));
    // Previous from the only announced picture finds nothing before it and drops the latch before
    // the recording is selected.
    Command(ID_PLAYBACK_PREVIOUS);
    m_doc.NotifyViews(nullptr, HINT_SELECTIMAGE, recording);
    ASSERT_EQ(m_pane->GetCurrentRecord(), recording);
    // Clearing the control first means IsPlaying below can only be true if Play itself started the
    // recording.
    m_pane->GetPictureCtrl()->LoadFile("");

    Command(ID_PLAYBACK_PLAY);
    EXPECT_TRUE(m_pane->GetPictureCtrl()->IsPlaying());
    EXPECT_FALSE(m_pane->GetSlideShow().IsRunning());
    EXPECT_EQ(m_pane->GetCurrentRecord(), recording);
}

TEST_F(PlaybackPane, PlayOnTheLastPictureStartsOverAndStopsAtTheLast) {
    for (BYTE blue : {10, 20, 30}) {
        AddPicture(blue);
    }
    // The slider's top value, once released, sets a view rate of 0, which is asserted before the
    // show starts.
    m_pane->GetRateSlider()->SetValue(CSlideShow::kMaxViewRate);
    m_pane->OnRateReleased();
    ASSERT_EQ(m_pane->GetSlideShow().GetViewRate(), 0);
    std::vector<BYTE> shown;
    Command(ID_PLAYBACK_PLAY);
    EXPECT_TRUE(m_pane->GetRateSlider()->IsShown());
    EXPECT_FALSE(m_pane->GetNavigationButtons()->IsShown());
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (m_pane->GetSlideShow().IsRunning() && std::chrono::steady_clock::now() < deadline) {
        // RunNext waits up to 10 ms for a queued step. A blue is recorded only when it differs
        // from the last one, so each picture appears once in the sequence.
        if (m_queue.RunNext(10ms) && (shown.empty() || shown.back() != Shown())) {
            shown.push_back(Shown());
        }
    }
    // Runs whatever the show's end left queued before the latch and buttons are checked.
    m_queue.RunPending();
    // From the last picture back to the first, then on to the last.
    EXPECT_EQ(shown, (std::vector<BYTE>{30, 10, 20, 30}));
    EXPECT_EQ(Shown(), 30);
    EXPECT_EQ(Latched(), 0u);
    EXPECT_TRUE(m_pane->GetNavigationButtons()->IsShown());
    EXPECT_FALSE(m_pane->GetRateSlider()->IsShown());
}

TEST_F(PlaybackPane, ClosingDuringPlayEndsTheShow) {
    // 200 pictures keep the show running long after its first step.
    for (int i = 0; i < 200; ++i) {
        AddPicture(static_cast<BYTE>(i));
    }
    Command(ID_PLAYBACK_FIRST);
    m_pane->GetRateSlider()->SetValue(CSlideShow::kMaxViewRate);
    m_pane->OnRateReleased();
    Command(ID_PLAYBACK_PLAY);
    // Waits for the first step, so the show is running when the camera is released.
    ASSERT_TRUE(m_queue.RunNext(60s));
    m_pane->ReleaseCamera();
    EXPECT_FALSE(m_pane->GetSlideShow().IsRunning());
    EXPECT_EQ(m_pane->GetCurrentRecord(), nullptr);
}

TEST_F(PlaybackPane, TheRateIsKeptForTheNextWindowAndClampedWhenRead) {
    // Slider 1500 gives rate 500; the new pane made below reads rate 500 back and sets its slider
    // to 1500 again.
    m_pane->GetRateSlider()->SetValue(1500);
    m_pane->OnRateReleased();
    EXPECT_EQ(m_pane->GetSlideShow().GetViewRate(), 500);
    m_pane->Destroy();
    MakePane();
    EXPECT_EQ(m_pane->GetSlideShow().GetViewRate(), 500);
    EXPECT_EQ(m_pane->GetRateSlider()->GetValue(), 1500);

    // Values written straight to the registry are clamped when read: 5000 reads as 2000 and
    // 0xFFFFFFFF as 0.
    for (const auto& [stored, read] : {std::pair<DWORD, int>{5000, 2000}, {0xFFFFFFFF, 0}}) {
        m_pane->Destroy();
        CRegistry key(HKEY_CURRENT_USER);
        ASSERT_TRUE(key.Create(qm::GetProfileKey()));
        key.WriteDword("ViewRate", stored);
        MakePane();
        EXPECT_EQ(m_pane->GetSlideShow().GetViewRate(), read) << stored;
        // Detaches the pane from the document before the next pass, or TearDown, destroys it.
        m_pane->SetDocument(nullptr);
    }
}

} // namespace
