#include "engine/manual_page.h"

#include "engine/app_services.h"
#include "platform/child_process.h"

namespace {

constexpr char kManualFolder[] = "HttpRoot/manual/";

} // namespace

void OpenManualPage(const std::string& page) {
    qm::StartDetachedProcess({"xdg-open", CAppServices::GetAppDir() + kManualFolder + page});
}
