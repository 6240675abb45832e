#include "engine/manual_page.h"

#include "engine/app_services.h"
#include "platform/child_process.h"

#include <array>

namespace {

constexpr char kManualFolder[] = "HttpRoot/manual/";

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

void OpenManualPage(ManualPage page) {
    qm::StartDetachedProcess({"xdg-open", ManualPagePath(page)});
}
