/*
 * Checks that edits on the camera sheet's motion detection page reach the camera's record and file
 * only through OK or Apply, and that Cancel brings back the camera's own settings. For every
 * Change and every Ending, the test resets the record to the original and restarts the
 * test-pattern source, then saves. Next it runs the sheet modally through RunSheet and compares
 * the results with the expected value: the record, the modified flag, the running source, the
 * frame's orientation and width, the saved file and a reopened document. StampOf turns frames
 * upright so the pattern's stamp can be read.
 */
#include "engine/capture_settings.h"
#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/capture_dialogs.h"
#include "imaging/image.h"
#include "imaging/image_source.h"
#include "platform/capture/test_pattern_device.h"
#include "settings/gui/camera_settings_window.h"
#include "settings/gui/prop_sens.h"
#include "settings/gui/prop_sheet.h"
#include "settings/gui/source_combo.h"
#include "support/camera_sheet_fixture.h"
#include "support/command_output.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace {

using namespace qm::test;

// rotateMirror keeps the rotation in its low two bits and the mirror in bit value 4; for example 6
// means rotated 180 and mirrored.
constexpr int kRotationBits = 3;
constexpr int kRotated180 = 2;
constexpr int kMirrorBit = 4;
// The video format change looks this button up by id, not by name.
constexpr int kVideoFormatButton = 3000;

// The three ways each change's sheet is closed.
enum class Ending { kOk, kApplyThenCancel, kCancel };

const char* Name(Ending ending) {
    switch (ending) {
    case Ending::kOk:
        return "OK";
    case Ending::kApplyThenCancel:
        return "Apply then Cancel";
    case Ending::kCancel:
        return "Cancel";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

// One change made on the motion detection page and the field that shows it. A change tried
// live is in the sheet's copy at once; others are taken on OK or Apply.
struct Change {
    const char* name;
    std::function<void(CPropSheet& sheet)> make;
    // Reads one setting as a long so every kind of field compares with changed the same way.
    std::function<long(const CCaptureSettings&)> field;
    long changed;
    // When false, the sheet's copy is not checked right after make, because the change is taken
    // only on OK or Apply.
    bool triedLive = true;
};

// The device's own format dialog, answered with a size the test chooses.
class ChoosingFormatDialog : public CCaptureDialogs {
public:
    explicit ChoosingFormatDialog(int width, int height) : m_width(width), m_height(height) {
        // Registers itself for its lifetime, so only format requests made while it exists get its
        // size.
        SetCaptureDialogs(this);
    }
    ~ChoosingFormatDialog() override { SetCaptureDialogs(nullptr); }
    // Accepts at once with the chosen width and height and shows nothing.
    BOOL ShowFormatDialog(HWND, CCaptureDevice&, CCaptureFormatChoice& choice) override {
        choice.width = m_width;
        choice.height = m_height;
        return TRUE;
    }
    BOOL ShowControlsDialog(HWND, CCaptureDevice&, bool) override { return TRUE; }
    BOOL ShowTunerDialog(HWND, CCaptureDevice&, CCaptureTunerChoice&) override { return TRUE; }

private:
    int m_width;
    int m_height;
};

// Text typed into an edit key by key at its caret, as the user types it.
void TypeAtCaret(wxTextCtrl* edit, const std::string& text) {
    // Cleared first so the typed text replaces the old value instead of adding to it.
    edit->SetValue("");
    for (char c : text) {
        // One character per WriteText, so the page handles each partial value, such as "1." before
        // "1.5".
        edit->WriteText(wxString(c));
    }
}

// Index of the first list entry whose type is the URL source, or -1 if none has it.
int UrlEntry(CPropSheet& sheet) {
    auto* list = Find<CSourceCombo>(sheet.m_pPropSens, "IDC_SOURCE");
    for (unsigned i = 0; i < list->GetCount(); ++i) {
        if (list->GetType(static_cast<int>(i)) == kUrlSourceType) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string FileText(const std::string& path) {
    // A file that cannot be opened yields an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

// The frame turned back by the rotation and mirror bits it was taken with (rotation 0 or 180
// only), so the test pattern's stamp is read where the device drew it.
std::optional<CTestPatternStamp> StampOf(const CImage& frame, int rotateMirror) {
    // Copied for its size and format; every pixel is overwritten below.
    CImage upright(frame);
    const int width = frame.GetWidth();
    const int height = frame.GetHeight();
    const bool turned = (rotateMirror & kRotationBits) == kRotated180;
    const bool mirrored = (rotateMirror & kMirrorBit) != 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // x flips when exactly one of turned and mirrored holds: 180 alone flips both axes,
            // mirror alone only x, and 180 with mirror only y. With a width of 64, a turned
            // frame's x 0 reads from x 63.
            int fromX = turned != mirrored ? width - 1 - x : x;
            int fromY = turned ? height - 1 - y : y;
            BYTE r = 0;
            BYTE g = 0;
            BYTE b = 0;
            frame.GetPixelRGB(fromX, fromY, r, g, b);
            upright.SetPixelRGB(x, y, r, g, b);
        }
    }
    CTestPatternStamp stamp;
    if (!ReadTestPatternStamp(*upright.GetDIB(), upright.GetBits(), stamp)) {
        // No readable stamp means the frame was not turned back to where the device drew it.
        return std::nullopt;
    }
    return stamp;
}

class CameraSheetRoundTrip : public CameraSheet {
protected:
    // The running camera opens the sheet the way its window does: monitoring stops around it
    // and starts again afterwards. The sheet is worked while it runs modally.
    void RunSheet(const std::function<void(CPropSheet&)>& work) {
        const bool wasRunning = m_window->IsRunning();
        // Monitoring stops only if the camera was running, and starts again only in that case.
        if (wasRunning) {
            m_doc.m_actionHandler.Stop();
        }
        // Queued before the modal sheet starts, so it runs inside the sheet's event loop; the last
        // modal CPropSheet among the top-level windows is worked.
        m_frame->CallAfter([this, work] {
            CPropSheet* sheet = nullptr;
            for (wxWindow* window : wxTopLevelWindows) {
                if (auto* found = dynamic_cast<CPropSheet*>(window); found && found->IsModal()) {
                    sheet = found;
                }
            }
            ASSERT_NE(sheet, nullptr);
            work(*sheet);
        });
        RunCameraSettings(m_doc, m_frame);
        if (wasRunning) {
            m_doc.m_actionHandler.Start();
        }
    }

    static void Press(CPropSheet& sheet, int id) {
        wxWindow* button = sheet.FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        Send(button, wxEVT_BUTTON);
    }

    // Two frames in a row read upright by the record's orientation: the counter moves on.
    void ExpectTestPatternRunsUpright(int rotateMirror, const std::string& label) {
        NextFrame();
        ASSERT_NE(m_window->GetCurrentImage(), nullptr) << label;
        const auto first = StampOf(*m_window->GetCurrentImage(), rotateMirror);
        NextFrame();
        const auto second = StampOf(*m_window->GetCurrentImage(), rotateMirror);
        ASSERT_TRUE(first && second) << label;
        // The counter must rise by one to three across two frames, which shows frames keep coming
        // and in the upright order.
        EXPECT_GT(second->counter, first->counter) << label;
        EXPECT_LT(second->counter, first->counter + 4) << label;
        // The input must match the stamp read before any change, and the frequency must be 0.
        EXPECT_EQ(second->input, m_uprightStamp.input) << label;
        EXPECT_EQ(second->frequency, 0u) << label;
    }

    // The camera as the next start finds it: its file read anew, its device plugged in again
    // (which forgets what it was set to), its source opened; the frames' width.
    int WidthAtTheNextStart(CQuillmereDoc& reopened) {
        m_window->Stop(TRUE);
        m_window->ReleaseSource();
        // Forgets the device's earlier format, so the width comes only from the reopened record.
        CTestPatternDevice::ResetSettings();
        m_window->SetConfig(reopened);
        const bool opened = m_window->SetSource(reopened.Records().Capture().m_deviceName,
                                                reopened.Records().Capture().m_sourceType);
        NextFrame();
        NextFrame();
        const CImage* frame = m_window->GetCurrentImage();
        // 0 when the source failed to open or no frame arrived; any stored width differs from
        // this.
        const int width = opened && frame ? frame->GetWidth() : 0;
        m_window->Stop(TRUE);
        m_window->ReleaseSource();
        // Puts the window back on the fixture's document before returning.
        m_window->SetConfig(m_doc);
        return width;
    }

    // Read from the untouched first frame, before any change is made.
    CTestPatternStamp m_uprightStamp;
    // A picture the URL or file source can show.
    std::string m_picture;
};

TEST_F(CameraSheetRoundTrip, OnlyAppliedChangesReachTheCameraAndCancelBringsItsOwnBack) {
    m_picture = (m_folder.Path() / "door.jpg").string();
    // The echo runs only if convert succeeds, so the output is "made" only when the picture
    // exists.
    ASSERT_EQ(RunText("convert -size 64x48 xc:red '" + m_picture + "' && echo made"), "made");
    const Change changes[] = {
        {"source Screenshot",
         [this](CPropSheet& sheet) { ChooseSource(sheet, IndexOf(sheet, "Screenshot")); },
         [](const CCaptureSettings& s) { return static_cast<long>(s.m_sourceType); },
         kScreenSourceType},
        {"rotation",
         [](CPropSheet& sheet) {
             auto* radio = Find<wxRadioButton>(sheet.m_pPropSens, "IDC_ROTATE_180");
             radio->SetValue(true);
             Send(radio, wxEVT_RADIOBUTTON, 1);
         },
         [](const CCaptureSettings& s) {
             // Keeps only the rotation bits, so the mirror bit does not affect this field.
             return static_cast<long>(s.m_rotateMirror & kRotationBits);
         },
         kRotated180},
        {"mirror",
         [](CPropSheet& sheet) {
             auto* check = Find<wxCheckBox>(sheet.m_pPropSens, "IDC_MIRRORED");
             check->SetValue(true);
             Send(check, wxEVT_CHECKBOX, 1);
         },
         [](const CCaptureSettings& s) { return static_cast<long>(s.m_rotateMirror & kMirrorBit); },
         kMirrorBit},
        {"timer",
         [](CPropSheet& sheet) {
             // The expected 3000 for "3 s" shows the period is kept in milliseconds.
             Find<wxTextCtrl>(sheet.m_pPropSens, "IDC_COMPARE")->SetValue("3 s");
         },
         [](const CCaptureSettings& s) { return static_cast<long>(s.m_motionCheckPeriod); }, 3000},
        {"threshold",
         [](CPropSheet& sheet) {
             auto* fixed = Find<wxRadioButton>(sheet.m_pPropSens, "IDC_FIXED");
             fixed->SetValue(true);
             Send(fixed, wxEVT_RADIOBUTTON, 1);
             Find<wxTextCtrl>(sheet.m_pPropSens, "IDC_FIXED_VALUE")->SetValue("1234");
         },
         [](const CCaptureSettings& s) {
             // -1 unless the threshold is fixed, so both the mode and the value must change to
             // match 1234.
             return s.m_fixedThreshold ? static_cast<long>(s.m_motionThreshold) : -1L;
         },
         1234},
        {"timer typed at the caret",
         [](CPropSheet& sheet) {
             TypeAtCaret(Find<wxTextCtrl>(sheet.m_pPropSens, "IDC_COMPARE"), "1.5");
         },
         [](const CCaptureSettings& s) { return static_cast<long>(s.m_motionCheckPeriod); }, 1500},
        {"video format",
         [this](CPropSheet& sheet) {
             // Exists only until this lambda ends, so only this button press gets 640 × 480.
             ChoosingFormatDialog dialog(640, 480);
             wxWindow* button = sheet.m_pPropSens->FindWindow(kVideoFormatButton);
             ASSERT_NE(button, nullptr);
             Send(button, wxEVT_BUTTON);
             // The live frame already has the new width before the sheet closes.
             NextFrame();
             ASSERT_NE(m_window->GetCurrentImage(), nullptr);
             EXPECT_EQ(m_window->GetCurrentImage()->GetWidth(), 640);
         },
         [](const CCaptureSettings& s) { return static_cast<long>(s.m_width); }, 640},
        {"address typed without Go",
         [this](CPropSheet& sheet) {
             // The entry without an address opens nothing: the camera keeps its source.
             ChooseSource(sheet, UrlEntry(sheet));
             // The sheet's copy still has the driver source after the empty URL entry is chosen.
             EXPECT_EQ(sheet.GetSettings().m_sourceType, kDriverSourceType);
             Find<wxTextCtrl>(sheet.m_pPropSens, "IDC_ADDRESS")->SetValue(m_picture);
         },
         [this](const CCaptureSettings& s) {
             // 1 only when both the type and the address match the picture.
             return s.m_sourceType == kUrlSourceType && s.m_deviceName == m_picture ? 1L : 0L;
         },
         1, false},
    };
    // Taken from the first frame before any change, so the pattern is read with no rotation.
    ASSERT_TRUE(ReadTestPatternStamp(*m_window->GetCurrentImage()->GetDIB(),
                                     m_window->GetCurrentImage()->GetBits(), m_uprightStamp));
    // A copy, so each case starts again from these settings after the earlier cases have edited
    // the record.
    CCaptureSettings original = m_doc.Records().Capture();
    for (const Change& change : changes) {
        for (Ending ending : {Ending::kOk, Ending::kApplyThenCancel, Ending::kCancel}) {
            const std::string label = std::string(change.name) + ", " + Name(ending);
            // Every case starts from the camera as it was, running and saved.
            m_doc.Records().Edit(
                [&](CCameraRecordSet& records) { records.m_captureSettings = original; });
            // The window is pointed back at the record, its source reopened and the device's
            // leftovers cleared. Then monitoring starts and the file is saved, so every ending
            // starts the same way.
            m_window->SetConfig(m_doc);
            m_window->Stop(TRUE);
            m_window->ReleaseSource();
            CTestPatternDevice::ResetSettings();
            ASSERT_TRUE(m_window->SetSource("Test Pattern", kDriverSourceType)) << label;
            ASSERT_TRUE(m_doc.m_actionHandler.Start()) << label;
            ASSERT_TRUE(m_doc.OnSaveDocument(m_cameraFile)) << label;
            // Compared with the file after Cancel to show nothing new reached it.
            const std::string savedBefore = FileText(m_cameraFile);
            const long before = change.field(m_doc.Records().Capture());
            // A change that left the field as it was could not tell the endings apart.
            ASSERT_NE(before, change.changed) << label;

            RunSheet([&](CPropSheet& sheet) {
                change.make(sheet);
                // Tried live: the window runs on the sheet's copy, the camera's record waits.
                if (change.triedLive) {
                    EXPECT_EQ(change.field(sheet.GetSettings()), change.changed) << label;
                }
                // While the sheet is open the window runs on the sheet's copy, and the record
                // keeps its earlier value.
                EXPECT_EQ(m_window->GetConfig(), &sheet.GetSettings()) << label;
                EXPECT_EQ(change.field(m_doc.Records().Capture()), before) << label;
                NextFrame();
                if (ending == Ending::kOk) {
                    Press(sheet, wxID_OK);
                    // OK closes the sheet, so nothing further is pressed.
                    return;
                }
                if (ending == Ending::kApplyThenCancel) {
                    Press(sheet, wxID_APPLY);
                    // Apply alone writes the change to the record before Cancel closes the sheet.
                    EXPECT_EQ(change.field(m_doc.Records().Capture()), change.changed) << label;
                }
                Press(sheet, wxID_CANCEL);
            });

            const bool applied = ending != Ending::kCancel;
            // OK and Apply-then-Cancel both keep the change; Cancel alone restores before.
            const long expected = applied ? change.changed : before;
            EXPECT_EQ(change.field(m_doc.Records().Capture()), expected) << label;
            // Only applied changes mark the document modified.
            EXPECT_EQ(m_doc.IsModified() != FALSE, applied) << label;
            EXPECT_TRUE(m_window->IsBoundToCamera()) << label;
            EXPECT_TRUE(m_window->IsRunning()) << label;
            const int type = m_doc.Records().Capture().m_sourceType;
            ASSERT_NE(m_window->GetSource(), nullptr) << label;
            EXPECT_EQ(m_window->GetSource()->GetType(), type) << label;
            // Only the driver source gives test-pattern frames whose stamp and width can be
            // checked.
            if (type == kDriverSourceType) {
                ExpectTestPatternRunsUpright(m_doc.Records().Capture().m_rotateMirror, label);
                // The device runs at the size the camera's record names.
                EXPECT_EQ(m_window->GetCurrentImage()->GetWidth(),
                          m_doc.Records().Capture().m_width)
                    << label;
            }

            // Saved only when modified, so a cancelled case leaves the file exactly as it was.
            if (m_doc.IsModified()) {
                ASSERT_TRUE(m_doc.OnSaveDocument(m_cameraFile)) << label;
            }
            if (!applied) {
                EXPECT_EQ(FileText(m_cameraFile), savedBefore) << label;
            }
            CQuillmereDoc reopened;
            ASSERT_TRUE(reopened.OnOpenDocument(m_cameraFile)) << label;
            // The reopened document must show the same value, which proves it reached the file.
            EXPECT_EQ(change.field(reopened.Records().Capture()), expected) << label;
            // Monitoring stops before the next-start check so it does not start the window again
            // during it.
            m_doc.m_actionHandler.Stop();
            if (reopened.Records().Capture().m_sourceType == kDriverSourceType) {
                const int storedWidth = reopened.Records().Capture().m_width;
                // The device, plugged in again, must start at the width the file stores.
                EXPECT_EQ(WidthAtTheNextStart(reopened), storedWidth) << label;
            }
        }
    }
}

} // namespace
