#include "engine/manual_page.h"

#include "engine/app_services.h"
#include "platform/child_process.h"
#include "platform/dispatch_wait.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"

#include <array>
#include <chrono>

namespace {

constexpr char kManualFolder[] = "HttpRoot/manual/";
// How long the desktop's opener has to fail before the page counts as opened.
constexpr auto kOpenerWatch = std::chrono::seconds(3);

// In the order of ManualPage.
constexpr std::array<const char*, static_cast<size_t>(ManualPage::kCount)> kFiles = {
    "qlm.htm",     "Motiond.htm", "switch.htm",   "SaveI.htm",   "avi.htm",
    "SndProg.htm", "MailMsg.htm", "HTML.htm",     "Timing.htm",  "advsi.htm",
    "mask.htm",    "print.htm",   "taskicon.htm", "httpsvr.htm", "multiview.htm"};

} // namespace

const char* ManualPageFile(ManualPage page) {
    const auto index = static_cast<size_t>(page);
    return index < kFiles.size() ? kFiles[index] : kFiles[0];
}

std::string ManualPageInFolder(const std::string& programFolder, ManualPage page) {
    return programFolder + kManualFolder + ManualPageFile(page);
}

std::string ManualPagePath(ManualPage page) {
    return ManualPageInFolder(CAppServices::GetAppDir(), page);
}

// The opener is watched on a thread of its own: with no program for web pages it fails at
// once, while one that runs the browser itself may take the whole watch.
void OpenManualPage(ManualPage page) {
    // The opener is found here, on the caller's thread, which owns the environment.
    static qm::WorkerThread watcher;
    watcher.Start([opener = qm::FindProgram("xdg-open"), path = ManualPagePath(page)] {
        if (opener.empty() || !qm::StartDetachedProcessWatched({opener, path}, kOpenerWatch)) {
            qm::ShowNotice(qm::FormatString(IDS_MANUAL_NOT_OPENED, path.c_str()));
        }
    });
}
