#pragma once

#include "platform/dispatch.h"
#include "platform/http_transfer.h"
#include "platform/win_types.h"
#include "platform/window_messages.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

// Ends DownloadUrlToFile early with its result code.
class CTearException : public std::exception {
public:
    explicit CTearException(int code) : m_code(code) {}
    const char* what() const noexcept override { return "download torn off"; }

    int m_code;
};
[[noreturn]] void ThrowTearException(int code);

// Fetches one http address into a local file, blocking the calling thread (any thread):
// 0 the file holds the whole 200 answer (at least one byte);
// 1 nothing was written: file not creatable or in use by another download, not an http
//   address, login refused, redirect failed, final status not 200, write failed, or a transfer
//   error before the first byte; the file is removed when it was opened;
// 2 a transfer error after some bytes: the file keeps what arrived.
// A 401 asks the user through qm::AskLogin and sends once more; one 301-303 redirect is
// followed by hand. Progress and errors go to the status window, if any.
int DownloadUrlToFile(const std::string& address, const std::string& localFile,
                      HWND statusWindow = nullptr);

// What a caller may add to one download: a flag that ends it early (as a transfer error) once
// set, and a byte limit below the download limits' (0: theirs).
struct DownloadControl {
    const std::atomic<bool>* cancel = nullptr;
    std::uint64_t maxBytes = 0;
};
int DownloadUrlToFile(const std::string& address, const std::string& localFile, HWND statusWindow,
                      const DownloadControl& control);

// Tests lower the limits of the downloads started afterwards (kFileTransferLimits by default).
void SetDownloadLimits(const qm::TransferLimits& limits);

// Keeps the window's first line (with its line end), drops the rest and appends text. Null:
// nothing happens.
void ShowDownloadStatus(HWND statusWindow, const std::string& text);
