#include "engine/error_log.h"

#include "engine/app_services.h"

#include <cerrno>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kErrorLogName[] = "QLM_Err.log";
// A log that would grow past this is moved aside (replacing the one moved before), so that a
// failure repeated for days, such as a full disk, cannot fill the disk with its lines.
constexpr off_t kErrorLogLimit = 1024 * 1024;
constexpr char kPreviousLogSuffix[] = ".1";
// Numbers only, so the line reads the same whatever locale the process has set.
constexpr char kTimeFormat[] = "%Y-%m-%d %H:%M:%S";

// Whether the open log is still the one under its name, not one another writer moved aside.
bool IsNamedBy(int fd, const std::filesystem::path& file) {
    struct stat opened {};
    struct stat named {};
    return fstat(fd, &opened) == 0 && stat(file.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool WouldPassLimit(int fd, size_t more) {
    struct stat opened {};
    return fstat(fd, &opened) == 0 && opened.st_size + static_cast<off_t>(more) > kErrorLogLimit;
}

bool MoveAside(const std::filesystem::path& file) {
    std::filesystem::path previous = file;
    previous += kPreviousLogSuffix;
    return rename(file.c_str(), previous.c_str()) == 0;
}

} // namespace

void AppendErrorLogLine(const std::filesystem::path& file, const std::string& text) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[32];
    std::strftime(time, sizeof time, kTimeFormat, &local);
    std::string line = std::string(time) + ": " + text + "\n";

    // A second round only into a log opened anew, after one was moved aside.
    for (int round = 0; round < 2; ++round) {
        int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            return;
        }
        // Under the lock one writer moves a full log aside, and no line goes into a moved one.
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        if (round == 0 &&
            (!IsNamedBy(fd, file) || (WouldPassLimit(fd, line.size()) && MoveAside(file)))) {
            close(fd);
            continue;
        }
        // One write of the whole line: O_APPEND places it at the end in one piece.
        [[maybe_unused]] ssize_t written = write(fd, line.data(), line.size());
        close(fd);
        return;
    }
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
