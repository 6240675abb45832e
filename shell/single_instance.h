#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

// Hand-over between two starts of the program that share one settings store. The first start
// holds a lock file and listens on a local socket, both in a folder only the user may enter; a
// later start asks it there to show itself. The kernel drops the lock of a killed instance, so
// it never blocks a start; its socket file is replaced by the next first start.
class CSingleInstance {
public:
    // How the first answers a camera file handed to it. Closing: its close is under way and may
    // yet be cancelled, so the later start asks again rather than running beside it.
    enum class OpenAnswer { Taken, Refused, Closing };

    // The default folder: "instance" in the program's settings folder.
    static std::filesystem::path DefaultFolder();

    explicit CSingleInstance(std::filesystem::path folder = DefaultFolder());
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // Takes the lock and listens; false when another instance holds it or the folder is not
    // private. Both run on the listening thread, one for each request: restoreRequest says
    // whether this instance was minimised or hidden and now restores itself, openRequest
    // whether it takes the camera file (an absolute path) to open.
    bool BecomeFirst(std::function<bool()> restoreRequest,
                     std::function<OpenAnswer(const std::string& file)> openRequest = {});

    // Asks the instance holding the lock to restore itself; true when it does, so this start
    // ends. Gives up after timeoutMs milliseconds in all.
    static bool AskFirstToRestore(const std::filesystem::path& folder, int timeoutMs);
    // Hands the instance holding the lock a camera file to open. Refused also when it does not
    // answer within timeoutMs milliseconds.
    static OpenAnswer AskFirstToOpen(const std::filesystem::path& folder, const std::string& file,
                                     int timeoutMs);

private:
    // The first's answer line, empty when none came.
    static std::string Ask(const std::filesystem::path& folder, const std::string& request,
                           int timeoutMs);
    void Listen();
    void Answer(int connection);

    std::filesystem::path m_folder;
    int m_lockFile = -1;
    int m_listenSocket = -1;
    int m_stopPipe[2] = {-1, -1};
    std::function<bool()> m_restoreRequest;
    std::function<OpenAnswer(const std::string& file)> m_openRequest;
    std::thread m_listener;
};
