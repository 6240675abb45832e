#include "netservices/unreadable_template.h"

#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/string_table_format.h"
#include "platform/user_services.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A web client may ask for any number of page names whose templates are missing: past this many
// the answers still say why, but nobody is told and nothing more is remembered.
constexpr size_t kMaxTold = 256;

// Once per template, whichever setting names it. The notice is the one line in the error log:
// the program writes every new notice there.
void TellOnce(const std::string& templatePath, const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    {
        std::lock_guard lock(mutex);
        if (reported.size() >= kMaxTold || !reported.insert(templatePath).second) {
            return;
        }
    }
    qm::ShowNotice(text);
}

std::string SystemReason(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

} // namespace

void ReportUnreadableTemplate(const std::string& templatePath) {
    // No template at all is not one that went missing: a camera whose settings are still being
    // read has none yet, and the callers report their failed page.
    if (templatePath.empty()) {
        return;
    }
    TellOnce(templatePath, qm::FormatString(IDS_TEMPLATE_UNREADABLE, templatePath.c_str()));
}

void ReportUnreadableServerTemplate(const std::string& templatePath, const std::string& reason) {
    TellOnce(templatePath, qm::FormatString(IDS_SERVER_TEMPLATE_UNREADABLE, templatePath.c_str(),
                                            reason.c_str()));
}

std::string TemplateReadProblem(const std::string& templatePath) {
    const int file = open(templatePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return SystemReason(errno);
    }
    struct stat info {};
    const bool read = fstat(file, &info) == 0;
    const int error = errno;
    close(file);
    if (!read) {
        return SystemReason(error);
    }
    if (S_ISDIR(info.st_mode)) {
        return SystemReason(EISDIR);
    }
    // What the page builder reads: a template without a byte makes no page.
    if (S_ISREG(info.st_mode) && info.st_size == 0) {
        return qm::LoadString(IDS_TEMPLATE_EMPTY);
    }
    return {};
}
