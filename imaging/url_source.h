#pragma once

#include "imaging/image_source.h"
#include "platform/dispatch_wait.h"
#include "platform/http_transfer.h"
#include "platform/private_temp_file.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CImage;

// One fetch of a URL source's picture. It owns copies of everything its worker reads, its own
// error text and its local file, so a worker the source stopped waiting for touches nothing
// else; the file goes with the last owner.
struct CUrlDownload {
    CUrlDownload(const std::string& source, const std::string& suffix);

    // Read-only once the worker runs.
    std::string url;
    HWND window = nullptr;
    std::vector<qm::HttpCredentials> logins;
    bool mayAskUser = true;
    qm::TransferLimits limits = qm::kFrameTransferLimits;
    qm::PrivateTempFile localFile;

    std::atomic<bool> cancel = false;
    // Set by the worker once the results below are written.
    qm::Event finished{true, false};
    bool succeeded = false;
    std::string errorText;
    bool loginRefused = false;
};

// A camera made of a picture that something else keeps publishing: the camera's "Device Name" is
// an http(s) address ("HTTP" in any case as its first four characters) or a picture file. Each
// frame request fetches it again on a worker, a file with the same limits as an address, and the
// GUI thread loads it and hands it on when it changed. Failures leave their reason as the error
// text, which the window shows while it has no frame.
class CUrlSource : public CImageSource {
public:
    explicit CUrlSource(CImageSourceClient* client);
    ~CUrlSource() override;

    int GetMaxInterval() override;
    int GetType() override;
    BOOL Open() override;
    BOOL Resume() override;
    CImage* RequestFrame(CImageSourceClient* client) override;
    void OnFileReady() override;
    // Cancels a running download and waits for its worker at most kStopWaitMs (answering sent
    // messages meanwhile); a worker still running then is let go.
    void Stop(BOOL full) override;
    std::string GetSourceInfo() override;

    static BOOL EnumDevices(std::vector<std::string>& names);
    // Tests lower the limits of the downloads started afterwards.
    static void SetTransferLimits(const qm::TransferLimits& limits);

    static constexpr int kStopWaitMs = 3200;

private:
    void StartDownload(CImageSourceClient& client, const std::string& suffix);
    // Hands the picture to the first client; false when it did not change.
    bool HandOn(std::unique_ptr<CImage> picture);

    std::shared_ptr<CUrlDownload> m_download; // running, or finished and not yet loaded
    std::unique_ptr<CImage> m_previousPicture;
    std::string m_source;
    bool m_loginRefused = false;
    bool m_lastFailed = false;
};

// The worker of one download: fetches an address into the download's file, following up to five
// redirects, and when that fails tries once more answering each 401 with CBindCallback; copies a
// picture file within the same limits. Posts UM_FILEREADY to the window in the end, whatever the
// outcome.
void DownloadThreadProc(std::shared_ptr<CUrlDownload> download);

// ".jpg" or ".bmp": the extension of the last path segment of an address or path (query and
// fragment cut off), ".bmp" only when it is one, in any case.
std::string UrlSourceSuffix(const std::string& source);
// "HTTP" in any case as the first four characters.
bool IsUrlSourceAddress(const std::string& source);
