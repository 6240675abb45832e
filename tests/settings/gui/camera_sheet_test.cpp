/*
 * Tests the camera property sheet end to end through the CameraSheet fixture. The tests cover when
 * a chosen source reaches the camera and how headings and the motion page's check period are
 * handled. On the save-image page they check folder normalising, the writability check and the
 * free-space label, and they also cover the advanced save-image dialog's preview, cancel and logo
 * drop, page sizes and F1 help. A typical test edits the document's record with Edit and opens the
 * sheet with OpenSheet, optionally on a given page. It then works controls found by their XRC
 * names and presses OK, Apply or Cancel before comparing the record with the sheet's copy.
 * External commands such as convert, identify, import and a fake xdg-open check files and screens
 * outside the program.
 */
#include "engine/app_services.h"
#include "engine/camera_settings_fields.h"
#include "engine/gui/capture_wnd.h"
#include "engine/image_entry.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"
#include "platform/capture/test_pattern_device.h"
#include "platform/dispatch_queue.h"
#include "platform/string_ids.h"
#include "platform/window_messages.h"
#include "settings/gui/advanced_save_image_dlg.h"
#include "settings/gui/prop_save_image.h"
#include "settings/gui/prop_sens.h"
#include "settings/gui/prop_sheet.h"
#include "support/camera_sheet_fixture.h"
#include "support/collected_messages.h"
#include "support/command_output.h"
#include "support/folder_files.h"
#include "support/gui_events.h"
#include "support/program_process.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <glib.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/odcombo.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

namespace {

using namespace qm::test;

TEST_F(CameraSheet, ChoosingScreenshotTriesItLiveAndOnlyOkGivesItToTheCamera) {
    // Cancel first, then OK, each on a fresh sheet, so the cancel round starts from the record's
    // driver source.
    for (bool ok : {false, true}) {
        CPropSheet& sheet = OpenSheet();
        const int screenshot = IndexOf("Screenshot");
        ASSERT_GE(screenshot, 0);
        ChooseSource(screenshot);
        EXPECT_EQ(sheet.GetSettings().m_sourceType, kScreenSourceType);
        EXPECT_EQ(m_window->GetSource()->GetType(), kScreenSourceType);
        // The record is unchanged while the sheet is open, although the live window already runs
        // the screenshot source.
        EXPECT_EQ(m_doc.Records().Capture().m_sourceType, kDriverSourceType);
        if (ok) {
            EXPECT_TRUE(sheet.PressOk());
        } else {
            sheet.PressCancel();
        }
        EXPECT_EQ(m_doc.Records().Capture().m_sourceType,
                  ok ? kScreenSourceType : kDriverSourceType);
        EXPECT_EQ(m_doc.Records().Capture().m_deviceName, ok ? "Screenshot" : "Test Pattern");
        // IsModified gives a BOOL, so it is compared with FALSE to get a bool.
        EXPECT_EQ(m_doc.IsModified() != FALSE, ok);
        // Closes the sheet and gives the window the record's settings again, so the next round
        // does not start on the source left live.
        m_sheet.reset();
        m_window->SetConfig(m_doc);
    }
}

// GTK's complaints of impossible sizes (a page laid out before it had its own size) go to the
// user's terminal each time the sheet opens.
TEST_F(CameraSheet, OpeningItAsksGtkForNoImpossibleSizes) {
    int complaints = 0;
    // A GLib log handler on the Gtk domain counts criticals and warnings through the pointer
    // passed as user data.
    const guint handler = g_log_set_handler(
        "Gtk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
            ++*static_cast<int*>(count);
        },
        &complaints);
    OpenSheet();
    // Five event rounds let deferred layout run while the handler is still installed.
    RunEventRounds(5);
    // Removed before the check, so later tests log as usual.
    g_log_remove_handler("Gtk", handler);
    EXPECT_EQ(complaints, 0);
}

TEST_F(CameraSheet, AHeadingChosenFromTheListChangesNothing) {
    CPropSheet& sheet = OpenSheet();
    const int before = SourceList()->GetSelection();
    ASSERT_GE(before, 0);
    EXPECT_EQ(SourceList()->GetString(static_cast<unsigned>(before)), "Test Pattern");
    // Each heading in the list must leave the selection and the copy untouched.
    for (const char* heading : {"Other:"}) {
        const int index = IndexOf(heading);
        ASSERT_GE(index, 0) << heading;
        ChooseSource(index);
        EXPECT_EQ(SourceList()->GetSelection(), before);
        EXPECT_EQ(sheet.GetSettings().m_sourceType, kDriverSourceType);
        EXPECT_EQ(sheet.GetSettings().m_deviceName, "Test Pattern");
    }
    EXPECT_FALSE(sheet.m_pPropSens->IsModified());
}

TEST_F(CameraSheet, LeavingTheMotionPageStopsTheWindowButFramesStillArrive) {
    CPropSheet& sheet = OpenSheet();
    EXPECT_TRUE(m_window->IsRunning());
    // Only the sheet's copy names the motion page's window as the live settings window; the record
    // holds none.
    EXPECT_EQ(m_doc.Records().Capture().m_liveSettingsWnd, nullptr);
    EXPECT_EQ(sheet.GetSettings().m_liveSettingsWnd, sheet.m_pPropSens->GetSafeHwnd());
    // Page 2 is the save-image page, the one these tests reach through m_pPropSaveImage.
    ASSERT_TRUE(sheet.SetActivePage(2));
    EXPECT_FALSE(m_window->IsRunning());
    // The motion run stops while the frame timer keeps going.
    EXPECT_TRUE(m_window->IsFrameTimerRunning());
}

struct FolderCase {
    const char* typed;
    const char* stored; // empty: the default image folder
};

TEST(SaveImageFolders, TypedFoldersAndTemplatesAreStoredInTheirSoundForm) {
    // A folder gains a trailing slash; empty or blank input falls back to the default image
    // folder.
    const FolderCase folders[] = {{"/a", "/a/"}, {"/a/", "/a/"}, {"", ""}, {"  ", ""}};
    for (const FolderCase& c : folders) {
        // An empty stored text stands for the default folder, which CheckImageDir gives without a
        // document.
        const std::string expected = *c.stored ? c.stored : CQuillmereDoc::CheckImageDir("");
        EXPECT_EQ(CPropSaveImage::NormalizeDirectory(c.typed, nullptr), expected)
            << '"' << c.typed << '"';
        // No input normalises to the root folder.
        EXPECT_NE(CPropSaveImage::NormalizeDirectory(c.typed, nullptr), "/");
    }
    const FolderCase templates[] = {
        {"//x", "x/"}, {"x/", "x/"}, {"a/b", "a/b/"}, {"", ""}, {"/", ""}};
    for (const FolderCase& c : templates) {
        EXPECT_EQ(CPropSaveImage::NormalizeSubDirectory(c.typed), c.stored) << c.typed;
    }
}

// A camera whose window is gone still takes what was typed on the motion detection page.
TEST_F(CameraSheet, TheMotionPageAppliesItsEditsWithoutACameraWindow) {
    // The record loses its capture window before the sheet opens, so the page must write the
    // record without one.
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_pCaptureWnd = nullptr;
        records.m_captureSettings.m_motionCheckPeriod = 500;
    });
    CPropSheet& sheet = OpenSheet();
    // The field takes a unit: "2 s" is stored as 2000.
    Find<wxTextCtrl>(sheet.m_pPropSens, "IDC_COMPARE")->SetValue("2 s");
    EXPECT_TRUE(sheet.PressApply());
    EXPECT_EQ(m_doc.Records().Capture().m_motionCheckPeriod, 2000);
}

// The page takes a check period only in the range the field lets a user type: a period of 0
// would be refused when the camera opens again, so it is named to the user and not stored.
// (Without a camera window, whose start would raise it to the running floor.)
TEST_F(CameraSheet, TheMotionPageTakesACheckPeriodOnlyInItsFieldsRange) {
    // Same setup as above: no capture window and a stored period of 500.
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_captureSettings.m_pCaptureWnd = nullptr;
        records.m_captureSettings.m_motionCheckPeriod = 500;
    });
    CPropSheet& sheet = OpenSheet();
    const struct {
        const char* typed;
        bool applied;
        int stored;
    } cases[] = {{"0", false, 500}, {"2 s", true, 2000}};
    qm::test::CollectedMessages messages;
    for (const auto& c : cases) {
        Find<wxTextCtrl>(sheet.m_pPropSens, "IDC_COMPARE")->SetValue(c.typed);
        EXPECT_EQ(sheet.PressApply(), c.applied) << c.typed;
        EXPECT_EQ(m_doc.Records().Capture().m_motionCheckPeriod, c.stored) << c.typed;
        // Take empties the collected list, so each case counts only its own messages: one for a
        // refusal, none otherwise.
        EXPECT_EQ(messages.Take().size(), c.applied ? 0u : 1u) << c.typed;
    }
}

// A destination folder pictures cannot be written into is refused at OK with the reason, and
// shown as such below the folder; one that does not exist yet is taken, as the camera makes it.
TEST_F(CameraSheet, AFolderThatCannotBeWrittenIsRefusedAtOkWithItsReason) {
    // Image saving is turned on before the sheet opens.
    m_doc.Records().Edit(
        [](CCameraRecordSet& records) { records.m_eventSettings.m_saveImages = TRUE; });
    const std::string stored = m_doc.Records().Capture().m_imageDir;
    CPropSheet& sheet = OpenSheet();
    ASSERT_TRUE(sheet.SetActivePage(2));
    CPropSaveImage* page = sheet.m_pPropSaveImage;
    qm::test::CollectedMessages messages;
    // No folder can be made under /proc, so this destination cannot be written.
    Find<wxTextCtrl>(page, "IDC_DIRECTORY")->SetValue("/proc/qm-images/");
    EXPECT_FALSE(sheet.PressOk());
    const std::vector<std::string> told = messages.Take();
    ASSERT_EQ(told.size(), 1u);
    // The message quotes the typed folder, then gives in parentheses the path without its trailing
    // slash, followed by the reason.
    EXPECT_NE(told[0].find("\"/proc/qm-images/\" cannot be written (/proc/qm-images: "),
              std::string::npos)
        << told[0];
    // The refused folder is not stored.
    EXPECT_EQ(m_doc.Records().Capture().m_imageDir, stored);
    // The label below the folder carries the same path and reason.
    EXPECT_NE(Find<wxStaticText>(page, "IDC_FREE_SPACE")->GetLabel().Find("/proc/qm-images: "),
              wxNOT_FOUND);

    // A folder two levels below the fixture's folder that does not exist yet.
    const std::string fresh = (m_folder.Path() / "new" / "images/").string();
    Find<wxTextCtrl>(page, "IDC_DIRECTORY")->SetValue(wxString::FromUTF8(fresh));
    // Apply takes it with no message and stores it exactly as typed.
    EXPECT_TRUE(sheet.PressApply());
    EXPECT_EQ(messages.Take(), std::vector<std::string>{});
    EXPECT_EQ(m_doc.Records().Capture().m_imageDir, fresh);
}

// A refused folder is asked about again when the user comes back to OK, or types it again, so
// one the user made usable meanwhile is taken without the sheet (and its other edits) going.
// A file where the folder's parent should be makes it unusable, for every user.
TEST_F(CameraSheet, ARefusedFolderMadeUsableMeanwhileIsTaken) {
    m_doc.Records().Edit(
        [](CCameraRecordSet& records) { records.m_eventSettings.m_saveImages = TRUE; });
    // A file at this path makes any folder below it impossible to create.
    const std::filesystem::path blocker = m_folder.Path() / "blocked";
    const std::string typed = (blocker / "images/").string();
    qm::test::CollectedMessages messages;
    // First round: the blocker goes and OK is pressed again; second round: the folder is also
    // typed again, and its label is checked anew.
    for (const bool typedAgain : {false, true}) {
        // Opens straight on the save-image page.
        CPropSheet& sheet = OpenSheet(2);
        CPropSaveImage* page = sheet.m_pPropSaveImage;
        auto* folder = Find<wxTextCtrl>(page, "IDC_DIRECTORY");
        auto* label = Find<wxStaticText>(page, "IDC_FREE_SPACE");
        // Runs events with idle handlers for up to 30 seconds, until the free-space question is no
        // longer pending.
        auto settled = [&] {
            return RunEventsUntil([&] { return !page->IsFreeSpacePending(); },
                                  std::chrono::seconds(30), IdleHandlers::Run);
        };
        // The blocker is written anew each round, since the previous round removed it.
        std::ofstream(blocker) << "a file, not a folder";
        folder->SetValue(wxString::FromUTF8(typed));
        ASSERT_TRUE(settled());
        EXPECT_NE(label->GetLabel().Find("cannot be written"), wxNOT_FOUND) << typedAgain;
        EXPECT_FALSE(sheet.PressOk()) << typedAgain;
        EXPECT_EQ(messages.Take().size(), 1u) << typedAgain;

        // The folder becomes creatable while the sheet stays open.
        std::filesystem::remove(blocker);
        if (typedAgain) {
            folder->SetValue(wxString::FromUTF8(typed));
            ASSERT_TRUE(settled());
            EXPECT_EQ(label->GetLabel().Find("cannot be written"), wxNOT_FOUND);
        }
        // OK asks about the folder again instead of keeping the earlier refusal.
        EXPECT_TRUE(sheet.PressOk()) << typedAgain;
        EXPECT_EQ(messages.Take(), std::vector<std::string>{}) << typedAgain;
        EXPECT_EQ(m_doc.Records().Capture().m_imageDir, typed) << typedAgain;
        // Closes the sheet and restores the record's image folder to the fixture's, so the next
        // round starts from a usable folder.
        m_sheet.reset();
        m_doc.Records().Edit([&](CCameraRecordSet& records) {
            records.m_captureSettings.m_imageDir = ImageFolder().string() + "/";
        });
    }
}

TEST_F(CameraSheet, AnEmptiedFolderAndTemplateApplyAsTheDefaultFolderAndNoSubFolder) {
    CPropSheet& sheet = OpenSheet();
    ASSERT_TRUE(sheet.SetActivePage(2));
    CPropSaveImage* page = sheet.m_pPropSaveImage;
    // Two spaces as the folder, and the subfolder box checked with an empty template.
    Find<wxTextCtrl>(page, "IDC_DIRECTORY")->SetValue("  ");
    Find<wxCheckBox>(page, "IDC_USE_SUBDIRECTORY")->SetValue(true);
    Find<wxTextCtrl>(page, "IDC_SUBDIRECTORY")->SetValue("");
    EXPECT_TRUE(sheet.PressApply());
    // The default folder for this document.
    const std::string folder = CQuillmereDoc::CheckImageDir("", &m_doc);
    EXPECT_EQ(m_doc.Records().Capture().m_imageDir, folder);
    // The edit is rewritten with the stored default folder.
    EXPECT_EQ(Find<wxTextCtrl>(page, "IDC_DIRECTORY")->GetValue(), folder);
    // An empty template switches subfolder use off.
    EXPECT_EQ(m_doc.Records().Capture().m_useSubFolder, FALSE);
}

// The free space below the folder is asked off the GUI thread once typing rests, and shown when
// the answer for the folder still typed arrives; a relative folder is not asked about.
TEST_F(CameraSheet, FreeSpaceOfTheTypedFolderIsShownWhenItsAnswerArrives) {
    CPropSheet& sheet = OpenSheet(2);
    CPropSaveImage* page = sheet.m_pPropSaveImage;
    auto* label = Find<wxStaticText>(page, "IDC_FREE_SPACE");
    auto* folder = Find<wxTextCtrl>(page, "IDC_DIRECTORY");
    auto settled = [&] {
        return RunEventsUntil([&] { return !page->IsFreeSpacePending(); }, std::chrono::seconds(30),
                              IdleHandlers::Run);
    };
    // Lets the answer for the folder shown at opening arrive first, so the pending state reflects
    // only what is typed next.
    ASSERT_TRUE(settled());
    // A relative folder sends no question and clears the label.
    folder->SetValue("images/");
    EXPECT_FALSE(page->IsFreeSpacePending());
    EXPECT_EQ(label->GetLabel(), "");
    const std::string typed = (m_folder.Path() / "new" / "place").string() + "/";
    // For an absolute folder that does not exist yet, nothing is shown until its answer arrives.
    folder->SetValue(wxString::FromUTF8(typed));
    EXPECT_EQ(label->GetLabel(), "");
    EXPECT_TRUE(page->IsFreeSpacePending());
    ASSERT_TRUE(settled());
    std::uint64_t freeMB = 0;
    // The same question asked directly gives the figure to compare with; it must succeed for a
    // folder not yet made.
    ASSERT_TRUE(CAppServices::GetDiskFreeMB(typed, freeMB));
    EXPECT_NE(label->GetLabel().Find(" MB free on the destination directory"), wxNOT_FOUND)
        << label->GetLabel();
    // Other programs write to the same disk meanwhile.
    EXPECT_NEAR(std::atof(label->GetLabel().Mid(1).utf8_string().c_str()),
                static_cast<double>(freeMB), 1000.0);
}

TEST_F(CameraSheet, AdvancedCancelRestoresEverythingAndTheCamerasFormatStays) {
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        // A stored image type of 1 and no logo.
        records.m_eventSettings.m_imageType = 1;
        records.m_eventSettings.m_addLogo = FALSE;
    });
    CPropSheet& sheet = OpenSheet(2);
    CPropSaveImage* page = sheet.m_pPropSaveImage;
    // PNG is chosen on the page only, and nothing is applied.
    Find<wxRadioButton>(page, "IDC_SAVE_PNG")->SetValue(true);
    const std::string title = m_doc.Records().Events().m_titleText;
    bool opened = false;
    // OnAdvanced runs the dialog modally and returns only when it ends, so the checks are queued
    // to run inside its loop.
    wxTheApp->CallAfter([&] {
        auto* dialog = FindModal<CAdvancedSaveImageDlg>();
        ASSERT_NE(dialog, nullptr);
        opened = true;
        // The quality follows the page's choice, PNG, which has none.
        EXPECT_FALSE(Find<wxSlider>(dialog, "IDC_QUALITY")->IsEnabled());
        Find<wxTextCtrl>(dialog, "IDC_TITLE")->SetValue("changed");
        Find<wxCheckBox>(dialog, "IDC_ADD_LOGO")->SetValue(true);
        // Called by hand because a checkbox's SetValue sends no event.
        dialog->OnControlChanged();
        // The record changes live while the dialog is open.
        EXPECT_EQ(m_doc.Records().Events().m_titleText, "changed") << "the preview works live";
        // Cancel must undo the live edits.
        dialog->OnCancel();
    });
    // Returns once OnCancel has ended the dialog.
    page->OnAdvanced();
    ASSERT_TRUE(opened);
    EXPECT_EQ(m_doc.Records().Events().m_titleText, title);
    EXPECT_EQ(m_doc.Records().Events().m_addLogo, FALSE);
    sheet.PressCancel();
    // Cancelling the sheet keeps the stored image type 1, although PNG was chosen on the page.
    EXPECT_EQ(m_doc.Records().Events().m_imageType, 1);
}

TEST_F(CameraSheet, ADropAtHalfScaleStoresTheLogoAtFullScale) {
    const std::string logo = (m_folder.Path() / "logo.bmp").string();
    // A 20x10 BMP3 logo made with convert; a zero exit status means it was written.
    ASSERT_EQ(std::system(("convert -size 20x10 xc:red BMP3:" + logo).c_str()), 0);
    m_doc.Records().Edit([&](CCameraRecordSet& records) {
        records.m_eventSettings.m_addLogo = TRUE;
        records.m_eventSettings.m_logoFile = logo;
    });
    CPropSheet& sheet = OpenSheet(2);
    // The dialog is built directly on the save-image page, without the page's Advanced button.
    CAdvancedSaveImageDlg dialog(sheet.m_pPropSaveImage, &sheet, m_doc.Records(), 1);
    // The document has loaded the logo file set above.
    ASSERT_NE(m_doc.GetLogo(), nullptr);
    // Scale 2 shows the preview at half size.
    dialog.SetScale(2);
    wxWindow* preview = dialog.GetPreview();
    // The sprite (10 × 5 at 1:2) is centred on the cursor, so its corner lands at (50, 20).
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
        wxMouseEvent mouse(type);
        // Press and release at (55, 22); less half of the 10 x 5 sprite this gives the corner at
        // (50, 20) in preview pixels.
        mouse.m_x = 55;
        mouse.m_y = 22;
        mouse.SetEventObject(preview);
        preview->GetEventHandler()->ProcessEvent(mouse);
    }
    // The preview corner (50, 20) times the scale of 2 gives the stored (100, 40).
    EXPECT_EQ(m_doc.Records().Events().m_logoPosition.x, 100);
    EXPECT_EQ(m_doc.Records().Events().m_logoPosition.y, 40);
}

TEST_F(CameraSheet, ThePreviewIsAJpegOfTheSlidersQualityAndTestFilesDoNotPileUp) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_eventSettings.m_imageType = 1; });
    CPropSheet& sheet = OpenSheet(2);
    {
        CAdvancedSaveImageDlg dialog(sheet.m_pPropSaveImage, &sheet, m_doc.Records(), 1);
        auto* slider = Find<wxSlider>(&dialog, "IDC_QUALITY");
        slider->SetValue(77);
        // Called by hand because a slider's SetValue sends no event.
        dialog.OnQualityChanged();
        const std::string first = sheet.GetTestImagePath();
        ASSERT_FALSE(first.empty());
        // identify's %Q prints the JPEG quality the file was saved with.
        EXPECT_EQ(RunText("identify -format %Q '" + first + "'"), "77");
        dialog.UpdatePreview();
        // A second preview replaces the test file rather than adding one, so the folder holds a
        // single file.
        EXPECT_EQ(CountFiles(m_doc.Records().Capture().m_imageDir), 1);
        EXPECT_TRUE(std::filesystem::exists(sheet.GetTestImagePath()));
    }
    // The last test file's path, kept to check that it is deleted when the sheet goes.
    const std::string last = sheet.GetTestImagePath();
    // A new folder applied before the sheet closes: the file written is still the one deleted.
    Find<wxTextCtrl>(sheet.m_pPropSaveImage, "IDC_DIRECTORY")
        ->SetValue((m_folder.Path() / "elsewhere").string());
    EXPECT_TRUE(sheet.PressApply());
    // Destroying the sheet deletes the test file it wrote, in the old folder, not in the newly
    // applied one.
    m_sheet.reset();
    EXPECT_FALSE(std::filesystem::exists(last));
    // The old folder is left with no files at all.
    EXPECT_EQ(CountFiles(std::filesystem::path(last).parent_path()), 0);
}

// The page's JPEG choice, not applied yet over the camera's PNG: the preview is the JPEG the
// enabled quality slider makes.
TEST_F(CameraSheet, ThePreviewIsSavedInThePagesFormatWhichTheSliderFollows) {
    m_doc.Records().Edit(
        [&](CCameraRecordSet& records) { records.m_eventSettings.m_imageType = 2; });
    CPropSheet& sheet = OpenSheet(2);
    CAdvancedSaveImageDlg dialog(sheet.m_pPropSaveImage, &sheet, m_doc.Records(), 1);
    auto* slider = Find<wxSlider>(&dialog, "IDC_QUALITY");
    ASSERT_TRUE(slider->IsEnabled());
    slider->SetValue(64);
    dialog.OnQualityChanged();
    ASSERT_FALSE(sheet.GetTestImagePath().empty());
    // %m prints the file's format and %Q its quality.
    EXPECT_EQ(RunText("identify -format %m:%Q '" + sheet.GetTestImagePath() + "'"), "JPEG:64");
}

TEST_F(CameraSheet, EveryPageShowsWithinTheSheet) {
    CPropSheet& sheet = OpenSheet();
    const char* folder = std::getenv("QM_SCREENSHOT_DIR");
    for (int page = 0; page < sheet.GetPageCount(); ++page) {
        ASSERT_TRUE(sheet.SetActivePage(page));
        // The page that SetActivePage shows must be built.
        EXPECT_TRUE(sheet.GetPage(page)->IsBuilt());
        const wxSize sheetSize = sheet.GetClientSize();
        // Each page's best size must fit the sheet's client area in both directions.
        const wxSize pageSize = sheet.GetPage(page)->GetBestSize();
        EXPECT_LE(pageSize.x, sheetSize.x) << page;
        EXPECT_LE(pageSize.y, sheetSize.y) << page;
        // Optional screenshots, one per page, as in the source test.
        if (folder) {
            sheet.Raise();
            for (int k = 0; k < 20; ++k) {
                wxYield();
                NextFrame();
            }
            std::system(("import -window root " + std::string(folder) + "/page" +
                         std::to_string(page) + ".png")
                            .c_str());
        }
    }
}

TEST_F(CameraSheet, HelpOpensThePagesManualPageWithXdgOpen) {
    qm::test::TempDir bin;
    const std::string record = (bin.Path() / "opened").string();
    {
        // The fake xdg-open writes its argument count and first argument to a temporary file and
        // then renames it, so the waiter never reads a half-written record.
        std::ofstream script(bin.Path() / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << record << ".tmp'\nmv '" << record
               << ".tmp' '" << record << "'\n";
    }
    // Owner read, write and execute, so the shell can run the script.
    std::filesystem::permissions(bin.Path() / "xdg-open", std::filesystem::perms::owner_all);
    const std::string previous = std::getenv("PATH");
    // Prepends the script's folder to PATH so the program finds the fake first.
    setenv("PATH", (bin.Path().string() + ":" + previous).c_str(), 1);
    CPropSheet& sheet = OpenSheet();
    // The manual page expected for this page is Timing.htm.
    ASSERT_TRUE(sheet.SetActivePage(7));
    wxKeyEvent f1(wxEVT_CHAR_HOOK);
    f1.m_keyCode = WXK_F1;
    sheet.GetEventHandler()->ProcessEvent(f1);
    // Waits up to 10 seconds; the record appears only after the rename.
    WaitFor([&] { return std::filesystem::exists(record); }, std::chrono::seconds(10));
    // PATH is restored before the checks.
    setenv("PATH", previous.c_str(), 1);
    std::ifstream opened(record);
    std::string count;
    std::string argument;
    std::getline(opened, count);
    std::getline(opened, argument);
    // Exactly one argument was passed to xdg-open.
    EXPECT_EQ(count, "1");
    EXPECT_TRUE(argument.ends_with("HttpRoot/manual/Timing.htm")) << argument;
    // The static lookup is checked for two other pages, 0 and 8.
    EXPECT_STREQ(ManualPageFile(CPropSheet::GetManualPage(0)), "Motiond.htm");
    EXPECT_STREQ(ManualPageFile(CPropSheet::GetManualPage(8)), "qlm.htm");
}

} // namespace
