#pragma once

#include <string>

// The pages of the manual ("HttpRoot/manual/" in the program folder) that the program opens:
// one per window with a Help button, and the contents. Every page named here ships.
enum class ManualPage {
    kContents,
    kMotionDetection,
    kExternalSwitches,
    kSaveImage,
    kAvi,
    kSoundAndProgram,
    kMessageAndMail,
    kHtmlUploadDialIn,
    kActivityTiming,
    kAdvancedSaveImage,
    kImageMask,
    kPrintConfiguration,
    kTaskbarIcon,
    kHttpServer,
    kMultiview,
    kCount
};

// The page's file name in the manual's folder.
const char* ManualPageFile(ManualPage page);
// The page's full path in the program's folder, or in programFolder (ending in "/").
std::string ManualPagePath(ManualPage page);
std::string ManualPageInFolder(const std::string& programFolder, ManualPage page);

// Opens a page of the manual with the desktop's default program, as an argument vector with no
// shell between. A missing page is the viewer's to report; an opener that finds no program for
// it (no web browser) is told with a notice.
void OpenManualPage(ManualPage page);
