/*
 * Checks the size of the picture selection, confirming small ones, and then runs the video dialog
 * with the target path that tests may have set.
 */
#include "shell/gui/create_avi_command.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"
#include "shell/create_avi_job.h"
#include "shell/gui/create_avi_dlg.h"

#include <utility>
#include <wx/utils.h>

namespace {

// Fewer pictures than this, but more than none, are confirmed first: 9 pictures ask, and 10 go
// straight to the dialog.
constexpr int kAviWithoutAsking = 10;

// A function-local static that stays in force for every later run until it is set again.
std::string& TestTarget() {
    static std::string target;
    return target;
}

} // namespace

void SetCreateAviTarget(std::string path) {
    TestTarget() = std::move(path);
}

void RunCreateAviCommand(wxWindow* parent, std::vector<std::string> picturePaths,
                         int motionCheckPeriodMs) {
    // The busy cursor lasts until the function returns, message boxes and dialog included.
    wxBusyCursor wait;
    const int count = static_cast<int>(picturePaths.size());
    if (count == 0) {
        qm::MessageBox(qm::LoadString(IDS_AVI_NO_SELECTION), qm::MB_OK);
        return;
    }
    if (count < kAviWithoutAsking &&
        qm::MessageBox(qm::FormatString(IDS_AVI_FEW_IMAGES, count),
                       qm::MB_YESNO | qm::MB_ICONQUESTION) != qm::IDYES) {
        return;
    }
    CCreateAviDlg dialog(parent, std::move(picturePaths), CreateAviFrameRate(motionCheckPeriodMs));
    dialog.SetTargetPath(TestTarget());
    dialog.Run();
}
