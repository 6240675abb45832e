#include "netservices/unreadable_template.h"

#include "engine/error_log.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/user_services.h"

#include <mutex>
#include <set>

void ReportUnreadableTemplate(const std::string& templatePath) {
    // No template at all is not one that went missing: a camera whose settings are still being
    // read has none yet, and the callers report their failed page.
    if (templatePath.empty()) {
        return;
    }
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        std::lock_guard lock(mutex);
        if (!reported.insert(templatePath).second) {
            return;
        }
    }
    const std::string text = qm::FormatString(IDS_TEMPLATE_UNREADABLE, templatePath.c_str());
    WriteErrorLog(text);
    qm::ShowNotice(text);
}
