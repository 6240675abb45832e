#include "engine/gui/capture_wnd.h"
#include "engine/quillmere_doc.h"
#include "imaging/image_source_settings.h"
#include "platform/joystick.h"
#include "settings/document_logo.h"
#include "settings/gui/module.h"
#include "settings/gui/module_ext_inputs.h"
#include "settings/gui/module_mail.h"
#include "settings/gui/module_motion.h"
#include "settings/gui/module_placeholder.h"
#include "settings/gui/module_source.h"
#include "settings/gui/module_title_logo.h"
#include "shell/gui/picture_ctrl.h"
#include "support/camera_window_fixture.h"
#include "support/controls.h"
#include "support/module_source_choice.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using qm::test::Send;

// A page of its own on a camera with no camera window.
class ModulePage : public testing::Test {
protected:
    // Every test starts from default records and gets a new frame to parent its pages.
    void SetUp() override {
        m_doc.SetDefaults();
        m_frame = new wxFrame(nullptr, wxID_ANY, "pages");
    }
    // Pages created under the frame go with it.
    void TearDown() override { m_frame->Destroy(); }

    // Binds the page to doc, creates its controls under the frame with id 9999, lets it fill them
    // from the records and shows it; a failed CreatePage is reported but the page is still
    // returned.
    template <class Page> Page* Show(Page* page, CQuillmereDoc* doc) {
        page->SetDocument(doc);
        EXPECT_TRUE(page->CreatePage(m_frame, 9999));
        page->OnInitialUpdate();
        page->Show();
        return page;
    }

    // A missing control or one of another type fails the test with its id and yields null.
    template <class Control> Control* Ctl(wxWindow* page, int id) {
        auto* control = dynamic_cast<Control*>(page->FindWindow(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    CQuillmereDoc m_doc;
    wxFrame* m_frame = nullptr;
};

// Joysticks 0 and 2 answer; 1 and the rest do not.
class TwoJoysticks : public qm::JoystickSource {
public:
    // Only numbers 0 and 2 answer; 2 reports its x axis at the maximum, 0 at zero.
    bool Read(int number, qm::JoystickState& state) override {
        if (number != 0 && number != 2) {
            return false;
        }
        state.m_x = number == 2 ? qm::JoystickState::kAxisMaximum : 0;
        return true;
    }
};

TEST_F(ModulePage, PortListNamesTheAnsweringJoysticksAndStoresTheChosenId) {
    TwoJoysticks joysticks;
    // The source stays installed until the end of this test, when it is removed again.
    qm::InstallJoystickSource(&joysticks);
    // Bit 0 is set and 5 sits in the bits from 4 up; no joystick 5 answers, so no list entry
    // matches and nothing is selected.
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_switchSettings.m_switchFlags = 1 | (5 << 4); // joystick 5 is not there
    });
    auto* page = Show(new CModuleExtSwitch, &m_doc);
    auto* ports = Ctl<wxChoice>(page, 1117);
    // Only the two answering joysticks are listed, each as its number plus one: 0 is "Gameport 1",
    // 2 is "Gameport 3".
    ASSERT_EQ(ports->GetCount(), 2u);
    EXPECT_EQ(ports->GetString(0), "Gameport 1");
    EXPECT_EQ(ports->GetString(1), "Gameport 3");
    EXPECT_EQ(ports->GetSelection(), wxNOT_FOUND);

    // With no port chosen, a change keeps the joystick of the flags.
    Ctl<wxCheckBox>(page, 1129)->SetValue(true);
    // Check box 1129 adds the value 2 and leaves the joystick bits alone: 1 | 2 | 80 gives 83.
    Send(page->FindWindow(1129), wxEVT_CHECKBOX, 1);
    EXPECT_EQ(m_doc.Records().Switches().m_switchFlags, 1 | 2 | (5 << 4));
    EXPECT_TRUE(m_doc.m_settingsChanged);

    // Position 1 in the list is joystick 2, and 2 is what lands in the flags.
    ports->SetSelection(1);
    Send(ports, wxEVT_CHOICE, 1);
    EXPECT_EQ(m_doc.Records().Switches().m_switchFlags >> 4, 2)
        << "the joystick id, not the position";

    // Clearing 1008 clears bit 0 and disables the port list and controls 1120 and 1129.
    Ctl<wxCheckBox>(page, 1008)->SetValue(false);
    Send(page->FindWindow(1008), wxEVT_CHECKBOX, 0);
    EXPECT_EQ(m_doc.Records().Switches().m_switchFlags & 1, 0);
    EXPECT_FALSE(ports->IsEnabled());
    EXPECT_FALSE(page->FindWindow(1120)->IsEnabled());
    EXPECT_FALSE(page->FindWindow(1129)->IsEnabled());
    qm::InstallJoystickSource(nullptr);
}

TEST_F(ModulePage, TriggerKeepsLatestOnlyWhileCheckedAndNonNumbersStoreNothing) {
    auto* page = Show(new CModuleExtTrigger, &m_doc);
    // The first check box sends its event; 1105 is set without one, so Apply must read it from the
    // control.
    Ctl<wxCheckBox>(page, 1062)->SetValue(true);
    Send(page->FindWindow(1062), wxEVT_CHECKBOX, 1);
    Ctl<wxCheckBox>(page, 1105)->SetValue(true);
    const int kept = m_doc.Records().Switches().m_triggerPicturesKept;
    // Although the text control changes, the count is stored only when the page applies to the
    // document.
    Ctl<wxTextCtrl>(page, 1106)->SetValue("25");
    // The image worker deletes by the count: it reaches the camera on Apply.
    EXPECT_EQ(m_doc.Records().Switches().m_triggerPicturesKept, kept);
    page->ApplyToDocument();
    EXPECT_EQ(m_doc.Records().Switches().m_triggerPicturesKept, 25);
    // Once "keep latest" is off, Apply stores 0 and the count edit is disabled.
    Ctl<wxCheckBox>(page, 1105)->SetValue(false);
    Send(page->FindWindow(1105), wxEVT_CHECKBOX, 0);
    page->ApplyToDocument();
    EXPECT_EQ(m_doc.Records().Switches().m_triggerPicturesKept, 0);
    EXPECT_FALSE(page->FindWindow(1106)->IsEnabled());
    const int hold = m_doc.Records().Switches().m_triggerHold;
    // Letters in the hold edit leave the stored value as it was.
    Ctl<wxTextCtrl>(page, 1109)->SetValue("many");
    EXPECT_EQ(m_doc.Records().Switches().m_triggerHold, hold);
    // A duration is parsed and stored at once: 1 min 30 s is 90 s, stored as 90000.
    Ctl<wxTextCtrl>(page, 1070)->SetValue("1 min 30 s");
    EXPECT_EQ(m_doc.Records().Switches().m_triggerPollPeriod, 90000);
}

// The mail page speaks the camera settings sheet's words and stores what the sheet stores: the
// protocol, and no attachment limit while "Attach max" is off.
TEST_F(ModulePage, MailPageEnablesItsFieldsAsTheUserChoosesAndStoresThem) {
    // Mail on, system mail rather than SMTP, three pictures per mail.
    m_doc.Records().Edit([](CCameraRecordSet& records) {
        records.m_eventSettings.m_sendMail = TRUE;
        records.m_eventSettings.m_useSmtp = FALSE;
        records.m_eventSettings.m_picturesPerMail = 3;
    });
    auto* page = Show(new CModuleMailSettings, &m_doc);
    EXPECT_EQ(page->FindWindow(CModuleMailSettings::IDC_SYSTEM_MAIL)->GetLabel(), "&System mail");
    EXPECT_TRUE(Ctl<wxRadioButton>(page, CModuleMailSettings::IDC_SYSTEM_MAIL)->GetValue());
    // With system mail chosen, fields 1007, 1060, 1193 and 1194 are disabled; 1194 hides what is
    // typed.
    for (int id : {1007, 1060, 1193, 1194}) {
        EXPECT_FALSE(page->FindWindow(id)->IsEnabled()) << id;
    }
    EXPECT_EQ(Ctl<wxTextCtrl>(page, CModuleMailSettings::IDC_ATTACH_COUNT)->GetValue(), "3");
    EXPECT_TRUE(Ctl<wxTextCtrl>(page, 1194)->HasFlag(wxTE_PASSWORD));

    // Choosing SMTP enables those fields and stores m_useSmtp at once, as does the password typed
    // next.
    Ctl<wxRadioButton>(page, CModuleMailSettings::IDC_SMTP)->SetValue(true);
    Send(page->FindWindow(CModuleMailSettings::IDC_SMTP), wxEVT_RADIOBUTTON, 1);
    for (int id : {1007, 1060, 1193, 1194}) {
        EXPECT_TRUE(page->FindWindow(id)->IsEnabled()) << id;
    }
    EXPECT_TRUE(m_doc.Records().Events().m_useSmtp);
    Ctl<wxTextCtrl>(page, 1194)->SetValue("secret");
    EXPECT_EQ(m_doc.Records().Events().m_mailPassword, "secret");
    auto* attach = Ctl<wxCheckBox>(page, CModuleMailSettings::IDC_ATTACH);
    // Turning "Attach max" off stores 0 pictures per mail and disables the count.
    attach->SetValue(false);
    Send(attach, wxEVT_CHECKBOX, 0);
    EXPECT_EQ(m_doc.Records().Events().m_picturesPerMail, 0);
    EXPECT_FALSE(page->FindWindow(CModuleMailSettings::IDC_ATTACH_COUNT)->IsEnabled());
    EXPECT_TRUE(m_doc.m_settingsChanged);
}

// Answers every modal dialog at once, keeping what a message box said.
class MessageBoxHook : public wxModalDialogHook {
protected:
    // Returning wxID_OK ends each modal dialog at once; the message is kept only for message
    // boxes, the caption for any dialog.
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            message = box->GetMessage().utf8_string();
        }
        caption = dialog->GetTitle().utf8_string();
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

public:
    std::string message;
    std::string caption;
};

TEST_F(ModulePage, PlaceholderApplyStaysDisabledAndHelpNamesThePage) {
    // Page 196 is a placeholder: Apply stays disabled, and Help shows a fixed message captioned
    // with the page's item text.
    auto* page = Show(new CModule(196), &m_doc);
    page->SetItemText("Mask");
    EXPECT_FALSE(page->FindWindow(CModule::IDC_APPLY)->IsEnabled());
    MessageBoxHook hook;
    hook.Register();
    page->OnHelp();
    hook.Unregister();
    EXPECT_EQ(hook.message, "So weit sind wir noch lange nicht");
    EXPECT_EQ(hook.caption, "Mask");

    // A real page's Help is captioned with its own name.
    auto* mail = Show(new CModuleMailSettings, &m_doc);
    hook.Register();
    mail->OnHelp();
    hook.Unregister();
    EXPECT_EQ(hook.caption, "Email Settings");
}

// The "Mask" placeholder shows its template's texts on its radio buttons and buttons.
TEST_F(ModulePage, PlaceholderPagesCarryTheirTemplatesCaptionsAndControls) {
    auto* page = Show(new CModule(196), &m_doc);
    // Every radio button and button its template lists has a label.
    for (const PlaceholderControl& control : PlaceholderControls(196)) {
        if (control.m_kind == PlaceholderKind::kRadio ||
            control.m_kind == PlaceholderKind::kButton) {
            EXPECT_FALSE(page->FindWindow(control.m_id)->GetLabel().empty()) << control.m_id;
        }
    }
    EXPECT_EQ(page->FindWindow(1002)->GetLabel().utf8_string(), "&Mask");
    EXPECT_EQ(page->FindWindow(1008)->GetLabel().utf8_string(), "&Calculate mask");
    page->Destroy();
}

// A capture window whose frames have a size, depth and duration of our choosing.
class FormatCaptureWnd : public CCaptureWnd {
public:
    using CCaptureWnd::CCaptureWnd;
    // Width and duration are set by each case; height 240 and depth 24 are fixed.
    int GetImageWidth() override { return width; }
    int GetImageHeight() override { return 240; }
    int GetImageBitCount() override { return 24; }
    DWORD GetFrameDuration() override { return duration; }
    int width = 320;
    DWORD duration = 0;
};

TEST_F(ModulePage, FormatLineShowsTheFrameAndItsRate) {
    struct Case {
        int width;
        DWORD duration;
        const char* text;
    };
    // A duration of 333333 shows as 30.0 fps; no duration drops the rate, and no width blanks the
    // line.
    const Case cases[] = {{320, 333333, "Format: 320 * 240 * 24   30.0 fps"},
                          {320, 0, "Format: 320 * 240 * 24"},
                          {0, 333333, ""}};
    auto* capture = qm::test::NewCaptureWindow<FormatCaptureWnd>(m_frame, m_doc);
    m_doc.Records().Edit([](CCameraRecordSet& records) {
        // Source type 0 with no device name.
        records.m_captureSettings.m_sourceType = 0;
        records.m_captureSettings.m_deviceName.clear();
    });
    auto* page = Show(new CModuleSource, &m_doc);
    for (const Case& c : cases) {
        // Blanked before each case, so the last case's empty text must come from OnNewImage
        // finding no width.
        Ctl<wxStaticText>(page, 1031)->SetLabel("");
        capture->width = c.width;
        capture->duration = c.duration;
        page->OnNewImage();
        EXPECT_EQ(Ctl<wxStaticText>(page, 1031)->GetLabel().utf8_string(), c.text);
    }
    capture->Destroy(); // before the camera: the page frame goes only when idle
}

// The test pattern, which both kinds of driver reach, is listed once: under the kind the camera
// uses it as (a driver, as older camera files store it), else as a device. Choosing another
// kind of source than the camera's brings that kind's check period and count; choosing the
// camera's own kind leaves them.
TEST_F(ModulePage, ChoosingAnotherKindOfSourceSetsItsCheckPeriodAndCount) {
    // The page runs with no capture window attached.
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_pCaptureWnd = nullptr; });
    auto* page = Show(new CModuleSource, &m_doc);
    auto* list = Ctl<CSourceCombo>(page, 1026);
    struct Step {
        int type;
        const char* device; // null: any
        int alarmLimit;
        int period;
    };
    // From each start, choosing the camera's own kind keeps its limit 7 and period 700; another
    // kind brings its own, 0 and 2000 for the screen, 3 and 500 for a device.
    const struct {
        int type;
        const char* device;
        Step same;
        Step other;
    } starts[] = {
        {kVfwSourceType,
         "Test Pattern",
         {kVfwSourceType, "Test Pattern", 7, 700},
         {kScreenSourceType, "2", 0, 2000}},
        {kScreenSourceType,
         "2",
         {kScreenSourceType, "2", 7, 700},
         {kDeviceSourceType, nullptr, 3, 500}},
    };
    for (const auto& start : starts) {
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_sourceType = start.type;
            records.m_captureSettings.m_deviceName = start.device;
            records.m_captureSettings.m_alarmLimit = 7;
            records.m_captureSettings.m_motionCheckPeriod = 700;
        });
        // The list is rebuilt from the new records before the test pattern entries are counted.
        page->OnUpdate();
        const wxArrayString entries = list->GetStrings();
        EXPECT_EQ(std::count(entries.begin(), entries.end(), "Test Pattern"), 1) << start.type;
        for (const Step& step : {start.same, start.other}) {
            qm::test::ChooseSourceType(*page, step.type);
            const CCaptureSettings capture = m_doc.Records().Capture();
            if (step.device) {
                EXPECT_EQ(capture.m_deviceName, step.device) << start.type << " " << step.type;
            }
            EXPECT_EQ(capture.m_alarmLimit, step.alarmLimit) << start.type << " " << step.type;
            EXPECT_EQ(capture.m_motionCheckPeriod, step.period) << start.type << " " << step.type;
        }
    }
    // A heading cannot be chosen: the list stays on the source in use.
    const int before = list->GetSelection();
    // Type 0 is a heading in the list here, and choosing it changes nothing.
    qm::test::ChooseSourceType(*page, 0);
    EXPECT_EQ(list->GetSelection(), before);
}

TEST_F(ModulePage, LogoFollowsThePageAndAnUnreadableFileGivesNone) {
    qm::test::TempDir dir;
    const std::string bad = (dir / "bad.bmp").string();
    const std::string good = (dir / "good.png").string();
    std::ofstream(bad) << "not a picture";
    // Builds a 16 by 8 green PNG with the convert command; the test stops if that fails.
    ASSERT_EQ(std::system(("convert -size 16x8 xc:green " + good).c_str()), 0);
    struct Case {
        BOOL addLogo;
        std::string file;
        bool logo;
    };
    // An unreadable file, a good file, "Add Logo" off and an empty file name: only the good file
    // with the logo on gives a logo.
    for (const Case& c : {Case{TRUE, bad, false}, Case{TRUE, good, true}, Case{FALSE, good, false},
                          Case{TRUE, "", false}}) {
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_eventSettings.m_addLogo = c.addLogo;
            records.m_eventSettings.m_logoFile = c.file;
        });
        // The logo is built from the records only here, so each edit needs this call before it is
        // read.
        RebuildDocumentLogo(m_doc);
        EXPECT_EQ(m_doc.GetLogo() != nullptr, c.logo) << c.file << " " << c.addLogo;
    }
}

// At 50 % the logo's sprite is half its size and follows the pointer, centred on it; dropped
// with its corner at (40, 25) of the preview, the logo lies at (80, 50) of the picture. With
// "Add Logo" off the preview takes no drag.
TEST_F(ModulePage, DraggingTheLogoAtHalfScalePlacesItAtFullScale) {
    qm::test::TempDir dir;
    const std::string logo = (dir / "logo.bmp").string();
    // A 20 by 10 logo gives a 10 by 5 sprite at half scale.
    ASSERT_EQ(std::system(("convert -size 20x10 xc:red BMP3:" + logo).c_str()), 0);
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_addLogo = TRUE;
        records.m_eventSettings.m_logoFile = logo;
        records.m_eventSettings.m_logoPosition = {10, 10};
    });
    RebuildDocumentLogo(m_doc);
    ASSERT_NE(m_doc.GetLogo(), nullptr);
    auto* page = Show(new CModuleTitleLogo, &m_doc);
    auto* half = Ctl<wxRadioButton>(page, 1105);
    half->SetValue(true);
    Send(half, wxEVT_RADIOBUTTON, 1);
    // The half-scale button sets the scale divisor to 2.
    EXPECT_EQ(page->GetScale(), 2);
    wxWindow* preview = page->GetPreview();
    wxWindow* sprite = page->FindWindow(1001);
    ASSERT_NE(sprite, nullptr);
    auto mouse = [&](wxEventType type, int x, int y) {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        // The button counts as held except on release, so motion events act as a drag.
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetEventObject(preview);
        preview->GetEventHandler()->ProcessEvent(event);
    };
    mouse(wxEVT_LEFT_DOWN, 20, 20);
    EXPECT_TRUE(sprite->IsShown());
    EXPECT_EQ(sprite->GetSize(), wxSize(10, 5));
    // Centred on the pointer: 45 minus half of 10 gives 40, 27 minus half of 5 (2 in integers)
    // gives 25.
    mouse(wxEVT_MOTION, 45, 27);
    EXPECT_EQ(sprite->GetPosition(), wxPoint(40, 25));
    EXPECT_EQ(m_doc.Records().Events().m_logoPosition.x, 10) << "stored only on release";
    mouse(wxEVT_LEFT_UP, 45, 27);
    EXPECT_FALSE(sprite->IsShown());
    // On release the preview corner (40, 25) is multiplied by the scale of 2.
    EXPECT_EQ(m_doc.Records().Events().m_logoPosition.x, 80);
    EXPECT_EQ(m_doc.Records().Events().m_logoPosition.y, 50);
    EXPECT_TRUE(m_doc.m_settingsChanged);

    // With "Add Logo" off, a press and release neither show the sprite nor move the logo.
    Ctl<wxCheckBox>(page, 1062)->SetValue(false);
    Send(Ctl<wxCheckBox>(page, 1062), wxEVT_CHECKBOX, 0);
    mouse(wxEVT_LEFT_DOWN, 20, 20);
    mouse(wxEVT_LEFT_UP, 30, 30);
    EXPECT_FALSE(sprite->IsShown());
    EXPECT_EQ(m_doc.Records().Events().m_logoPosition.x, 80);
}

TEST_F(ModulePage, TitlePositionOutOfRangeIsShownAndStoredAsBottomOutside) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_eventSettings.m_titlePosition = 7; });
    auto* page = Show(new CModuleTitleLogo, &m_doc);
    // Showing the page clamps 7 to 4 in the records, and the choice selects entry 3 for it.
    EXPECT_EQ(m_doc.Records().Events().m_titlePosition, 4);
    EXPECT_EQ(Ctl<wxChoice>(page, 1097)->GetSelection(), 3);
    EXPECT_FALSE(m_doc.m_settingsChanged) << "a fill is no change";
}

// A threshold that is no number in the range a user may type leaves the camera's.
TEST_F(ModulePage, MotionThresholdsTypedOutOfRangeAreNotStored) {
    struct Case {
        const char* typed;
        DWORD motion;
        DWORD inactivity;
    };
    // A negative number, one too large for a DWORD and letters all leave 7; 1500 is stored in both
    // thresholds.
    const Case cases[] = {
        {"-1", 7, 7},
        {"99999999999", 7, 7},
        {"abc", 7, 7},
        {"1500", 1500, 1500},
    };
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_captureSettings.m_motionDetection = TRUE; });
    auto* page = Show(new CModuleMotion, &m_doc);
    for (const Case& c : cases) {
        // Each case starts from 7 in the records, and OnUpdate shows that value before the new
        // text is typed.
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_motionThreshold = 7;
            records.m_captureSettings.m_inactivityThreshold = 7;
        });
        page->OnUpdate();
        Ctl<wxTextCtrl>(page, 1014)->SetValue(c.typed);
        Ctl<wxTextCtrl>(page, 1021)->SetValue(c.typed);
        EXPECT_EQ(m_doc.Records().Capture().m_motionThreshold, c.motion) << c.typed;
        EXPECT_EQ(m_doc.Records().Capture().m_inactivityThreshold, c.inactivity) << c.typed;
    }
}

} // namespace
