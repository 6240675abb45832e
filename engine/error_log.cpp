#include "engine/error_log.h"

#include "engine/app_services.h"

#include <ctime>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char kErrorLogName[] = "QLM_Err.log";
// Numbers only, so the line reads the same whatever locale the process has set.
constexpr char kTimeFormat[] = "%Y-%m-%d %H:%M:%S";

} // namespace

void AppendErrorLogLine(const std::filesystem::path& file, const std::string& text) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[32];
    std::strftime(time, sizeof time, kTimeFormat, &local);
    std::string line = std::string(time) + ": " + text + "\n";

    int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    // One write of the whole line: O_APPEND places it at the end in one piece.
    [[maybe_unused]] ssize_t written = write(fd, line.data(), line.size());
    close(fd);
}

void WriteErrorLog(const std::string& text) {
    AppendErrorLogLine(std::filesystem::path(CAppServices::GetAppDir()) / kErrorLogName, text);
}

void WriteCaughtError(const std::string& text) {
    std::string reason = "an exception of unknown type";
    try {
        throw;
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
    }
    WriteErrorLog(text + ": " + reason);
}
