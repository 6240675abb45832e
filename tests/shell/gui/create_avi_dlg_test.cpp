/*
 * These tests drive the AVI creation dialog over six solid-colour 80x60 PNGs made by an external
 * convert program. A writer factory swaps in SeamWriter, which can refuse one chosen frame and
 * slow every frame down. The fake xdg-open records each file it is asked to open, and message
 * boxes are captured rather than shown. With these, the tests check full runs, a restart after a
 * refusal, cancelling mid-run, the suggested target name, an empty list, and the messages about
 * left-out items.
 */
#include "imaging/avi_writer.h"
#include "imaging/image.h"
#include "platform/child_process.h"
#include "platform/gui/wx_dispatch.h"
#include "shell/gui/create_avi_dlg.h"
#include "support/avi_probe.h"
#include "support/fake_program.h"
#include "support/gui_events.h"
#include "support/scoped_program_services.h"
#include "support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <wx/app.h>

namespace {

// Refuses the frames the test names, and may take its time over each.
class SeamWriter : public CAviWriter {
public:
    using CAviWriter::CAviWriter;
    // The delay comes first, so the dialog sees every frame take its time, refused or not.
    BOOL AddImage(const CImage* image, DWORD time) override {
        std::this_thread::sleep_for(delay);
        // The counter counts down on every call. With refuseAt 2, frames 0 and 1 are written and
        // the third is refused; with -1 it only goes further below zero, so nothing is refused.
        if (refuseAt-- == 0) {
            return FALSE;
        }
        return CAviWriter::AddImage(image, time);
    }
    int refuseAt = -1;
    std::chrono::milliseconds delay{0};
};

class CreateAvi : public ::testing::Test {
protected:
    void SetUp() override {
        // Windows an earlier test closed go first: their timers would run in this modal loop.
        wxTheApp->ProcessIdle();
        // The probes later expect width 80 and one packet per picture, so there are six frames in
        // a full run.
        for (int i = 0; i < 6; ++i) {
            const std::string path = (m_dir / ("p" + std::to_string(i) + ".png")).string();
            const char* const colours[] = {"red", "lime", "blue", "white", "black", "gray"};
            qm::RunChildProcess(
                {"convert", "-size", "80x60", std::string("xc:") + colours[i], path}, "",
                std::chrono::seconds(20));
            m_paths.push_back(path);
        }
        // std::exchange hands the pending refusal to the next writer only and resets it to -1, so
        // a second writer made by a restart refuses nothing. m_writers counts how many writers
        // were made.
        CCreateAviDlg::SetWriterFactory([this](const std::string& file, wxWindow* owner, UINT rate,
                                               int width, int height, BOOL ask) {
            auto writer = std::make_unique<SeamWriter>(file, owner, rate, width, height, ask);
            writer->refuseAt = std::exchange(m_refuseAt, -1);
            writer->delay = m_delay;
            ++m_writers;
            return writer;
        });
    }
    // Clearing the factory lets later tests get the dialog's own writer.
    void TearDown() override { CCreateAviDlg::SetWriterFactory({}); }
    // The first file the file opener was asked to open.
    std::string Opened() const {
        const std::string opened = m_opener.Read("opened");
        // The fake opener appends one line per call. If nothing was opened, find returns npos and
        // the whole empty text comes back.
        return opened.substr(0, opened.find('\n'));
    }
    void PumpUntil(const std::function<bool()>& done) {
        qm::test::RunEventsUntil(done, std::chrono::seconds(10), qm::test::IdleHandlers::Run);
    }

    qm::ProgramServices Services() {
        qm::ProgramServices services;
        // Each message is recorded and answered with OK, so no modal box blocks the test.
        services.user.messageBox = [this](const std::string& text, UINT) {
            m_messages.push_back(text);
            return qm::IDOK;
        };
        return services;
    }

    std::vector<std::string> m_messages;
    qm::gui::WxDispatch m_dispatch;
    // Built from Services(), which captures this and pushes into m_messages, declared earlier and
    // so already constructed.
    qm::test::ScopedProgramServices m_services{Services()};
    qm::test::TempDir m_dir;
    // The script appends its first argument to a file named "opened" beside itself, which Opened
    // reads.
    qm::test::FakeProgram m_opener{"xdg-open", R"(echo "$1" >> "$(dirname "$0")/opened")"};
    std::vector<std::string> m_paths;
    // This relies on m_dir being declared, and so initialised, before it.
    std::string m_avi = (m_dir / "out.avi").string();
    int m_refuseAt = -1;
    std::chrono::milliseconds m_delay{0};
    int m_writers = 0;
};

// A rate of 4 shows up in the probe as the frame rate "4/1". Run ends with wxID_CANCEL even after
// a whole run.
TEST_F(CreateAvi, AWholeRunWritesEveryPictureAndOpensTheFile) {
    CCreateAviDlg dialog(nullptr, m_paths, 4);
    dialog.SetTargetPath(m_avi);
    dialog.CallAfter([&] { dialog.OnOK(); });
    EXPECT_EQ(dialog.Run(), wxID_CANCEL);
    const auto probe = qm::test::ProbeAvi(m_avi);
    EXPECT_EQ(qm::test::PacketTimes(probe, 0).size(), 6u);
    EXPECT_EQ(probe.at("streams.stream.0.r_frame_rate"), "4/1");
    EXPECT_EQ(probe.at("streams.stream.0.width"), "80");
    // The file is opened later, through the event loop, so the test pumps events until the opener
    // has been called.
    PumpUntil([&] { return !Opened().empty(); });
    EXPECT_EQ(Opened(), m_avi);
}

TEST_F(CreateAvi, AfterARefusedFrameStartWritesEachPictureOnceIntoAFreshFile) {
    // The first writer refuses the third frame. The status then shows the error and start becomes
    // enabled again.
    m_refuseAt = 2;
    CCreateAviDlg dialog(nullptr, m_paths, 5);
    dialog.SetTargetPath(m_avi);
    dialog.CallAfter([&] {
        dialog.OnOK();
        PumpUntil([&] { return dialog.IsStartEnabled(); });
        EXPECT_EQ(dialog.GetStatusText(), "Error: Format not accepted");
        dialog.OnOK();
    });
    dialog.Run();
    // The second start made a fresh writer, and its file holds all six frames and decodes cleanly.
    EXPECT_EQ(m_writers, 2);
    const auto probe = qm::test::ProbeAvi(m_avi);
    EXPECT_EQ(qm::test::PacketTimes(probe, 0).size(), 6u);
    EXPECT_EQ(qm::test::DecodeErrors(m_avi), "");
}

TEST_F(CreateAvi, CancelDuringTheRunLeavesADecodableFileThatIsNotOpened) {
    // At 150 ms per frame, the cancel lands while the run is still going.
    m_delay = std::chrono::milliseconds(150);
    CCreateAviDlg dialog(nullptr, m_paths, 5);
    dialog.SetTargetPath(m_avi);
    dialog.CallAfter([&] {
        dialog.OnOK();
        PumpUntil([&] { return dialog.GetStatusText() == "Image 3 of 6"; });
        dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(dialog.Run(), wxID_CANCEL);
    const auto probe = qm::test::ProbeAvi(m_avi);
    const size_t frames = qm::test::PacketTimes(probe, 0).size();
    EXPECT_GE(frames, 2u);
    EXPECT_LT(frames, 6u);
    EXPECT_EQ(qm::test::DecodeErrors(m_avi), "");
    // Events run a while longer to show that the opener is not called late.
    qm::test::RunEventsFor(std::chrono::milliseconds(200), qm::test::IdleHandlers::Run);
    EXPECT_EQ(Opened(), "");
}

// The save dialog starts beside the first picture, named after the time it was saved.
TEST_F(CreateAvi, TheSaveDialogSuggestsTheFirstPicturesFolderAndTime) {
    // The first item is an AVI whose name looks like a time, placed ahead of the pictures. The
    // suggestion still comes from the first picture's modification time, which touch sets.
    std::vector<std::string> items = {(m_dir / "av_26-12-15_10-00-00.avi").string()};
    items.insert(items.end(), m_paths.begin(), m_paths.end());
    qm::RunChildProcess({"touch", "-d", "2026-12-15 10:00:05", m_paths[0]}, "",
                        std::chrono::seconds(20));
    CCreateAviDlg dialog(nullptr, items, 5);
    EXPECT_EQ(dialog.SuggestedTargetPath(), (m_dir / "26-12-15_10-00-05.avi").string());
    // The dialog was never run, so it is destroyed explicitly.
    dialog.Destroy();
}

// With an empty list, Run returns at once and no file is created.
TEST_F(CreateAvi, NoPicturesEndAtOnce) {
    CCreateAviDlg dialog(nullptr, {}, 5);
    dialog.SetTargetPath(m_avi);
    EXPECT_EQ(dialog.Run(), wxID_CANCEL);
    EXPECT_FALSE(std::filesystem::exists(m_avi));
}

std::string FileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// What cannot be a frame (a recording, a picture deleted since it was chosen) is left out and
// the user hears how many; the file chosen for replacing stays as it was until a run writes.
TEST_F(CreateAvi, LeftOutItemsAreToldAndTheChosenFileGivesWayOnlyToARun) {
    const std::string recording = (m_dir / "recording.avi").string();
    // A file holding only "RIFF" stands for a recording, which cannot become a frame.
    std::ofstream(recording) << "RIFF";
    const std::string oldFile = "a film the user had";
    const std::string gone = (m_dir / "gone.png").string();
    const std::vector<std::string> withGone = {m_paths[0], m_paths[1], gone,      m_paths[2],
                                               m_paths[3], m_paths[4], m_paths[5]};
    enum class Work { kStart, kCancel };
    const struct {
        const char* name;
        std::vector<std::string> paths;
        std::string deleted;
        Work work;
        // frames is the packet count the finished file must have. With withGone, 7 items give 6
        // frames; with the recording first, 4 items give 3.
        size_t frames; // 0: the chosen file stays as it was
        std::string message;
    } cases[] = {
        {"a picture deleted since it was chosen", withGone, gone, Work::kStart, 6,
         "Left out of the AVI: 1 of the 7 selected items, as recordings or pictures that no "
         "longer exist."},
        {"a recording first",
         {recording, m_paths[0], m_paths[1], m_paths[3]},
         "",
         Work::kStart,
         3,
         "Left out of the AVI: 1 of the 4 selected items, as recordings or pictures that no "
         "longer exist."},
        {"nothing but a recording",
         {recording},
         "",
         Work::kStart,
         0,
         "None of the selected items is a picture that can be read: no AVI was made."},
        {"cancelled before the start", m_paths, "", Work::kCancel, 0, ""},
    };
    for (const auto& c : cases) {
        // The target is reset to known text in each case, so a replacement shows as changed
        // content.
        std::ofstream(m_avi, std::ios::trunc) << oldFile;
        m_messages.clear();
        if (!c.deleted.empty()) {
            // The picture exists when the dialog is built and is removed just before the start, as
            // if deleted after it was chosen.
            std::filesystem::copy_file(m_paths[0], c.deleted,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        {
            CCreateAviDlg dialog(nullptr, c.paths, 5);
            dialog.SetTargetPath(m_avi);
            dialog.CallAfter([&] {
                if (!c.deleted.empty()) {
                    std::filesystem::remove(c.deleted);
                }
                if (c.work == Work::kStart) {
                    dialog.OnOK();
                } else {
                    dialog.EndModal(wxID_CANCEL);
                }
            });
            EXPECT_EQ(dialog.Run(), wxID_CANCEL) << c.name;
        }
        if (c.frames == 0) {
            EXPECT_EQ(FileText(m_avi), oldFile) << c.name;
        } else {
            const auto probe = qm::test::ProbeAvi(m_avi);
            EXPECT_EQ(qm::test::PacketTimes(probe, 0).size(), c.frames) << c.name;
            EXPECT_EQ(probe.at("streams.stream.0.width"), "80") << c.name;
            EXPECT_EQ(qm::test::DecodeErrors(m_avi), "") << c.name;
        }
        // No leftover file with the .part suffix may remain, whether the run wrote, made nothing,
        // or was cancelled.
        EXPECT_FALSE(std::filesystem::exists(m_avi + ".part")) << c.name;
        EXPECT_EQ(m_messages, c.message.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.message})
            << c.name;
    }
}

} // namespace
