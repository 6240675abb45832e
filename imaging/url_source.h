#pragma once

#include "imaging/image_source.h"
#include "platform/dispatch_wait.h"
#include "platform/http_transfer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CImage;

// What a URL source shares with its worker for the source's life: the worker keeps one libcurl
// handle, and each picture arrives in the same buffer. It holds copies of everything the worker
// reads, so a worker the source stopped waiting for touches nothing else; it goes with the last
// owner.
struct CUrlDownload {
    // Written by the GUI thread before request is set; read-only while a fetch runs.
    std::string url;
    HWND window = nullptr;
    std::vector<qm::HttpCredentials> logins;
    bool mayAskUser = true;
    qm::TransferLimits limits = qm::kFrameTransferLimits;

    std::atomic<bool> cancel = false;
    // The worker ends once it is set and request is set after it.
    std::atomic<bool> quit = false;
    // A fetch is asked for (auto-reset).
    qm::Event request;
    // Set by the worker once the results below are written; reset with each request.
    qm::Event finished{true, true};
    // Set by the worker when it has let go of its handle and is about to end.
    qm::Event ended{true, false};
    // Counts the pieces of picture that arrived, over every fetch: while it moves, the camera
    // answers, however slowly.
    std::atomic<std::uint64_t> pieces = 0;
    bool succeeded = false;
    std::string errorText;
    bool loginRefused = false;
    std::vector<unsigned char> picture;
};

// A camera made of a picture that something else keeps publishing: the camera's "Device Name" is
// an http(s) address ("HTTP" in any case as its first four characters) or a picture file. Each
// frame request fetches it again on the source's worker, a file with the same limits as an
// address, and the GUI thread decodes it and hands it on when it changed. Failures leave their
// reason as the error text, which the window shows while it has no frame.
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
    // Cancels a running fetch and waits for it at most kStopWaitMs (answering sent messages
    // meanwhile); a worker still fetching then is let go, and the next request starts another.
    void Stop(BOOL full) override;
    std::string GetSourceInfo() override;
    // Away from the fetch that failed, that got no byte for the transfer's stall limit or no
    // whole picture within its time limit, up to the next one that gets a picture, changed or
    // not: an unchanged picture is a camera that works, and a picture on its way slowly is no
    // silence.
    BOOL HasStreamEnded() override;
    // While a fetch is past those limits: no answer from the server or the file, and since
    // when.
    std::string GetErrorText() override;

    static BOOL EnumDevices(std::vector<std::string>& names);
    // Tests lower the limits of the downloads started afterwards.
    static void SetTransferLimits(const qm::TransferLimits& limits);

    static constexpr int kStopWaitMs = 3200;

private:
    void StartDownload(CImageSourceClient& client);
    // Tells the worker to end once it is idle, and forgets it.
    void LetWorkerGo();
    // Hands the picture to the first client; false when it did not change.
    bool HandOn(std::unique_ptr<CImage> picture);
    // The camera's frame size is the size of the pictures it fetches, so that pages and
    // keywords give the picture's real size.
    void KeepFrameSize(const CImage& picture);
    // Notes whether a piece arrived since the last look, and takes a fetch past its limits as
    // a failure that the camera is away from; the fetch goes on.
    void WatchFetch(std::uint64_t now);
    // The fetch under way got no byte for the stall limit, or no whole picture within the time
    // limit.
    bool IsOverdue(std::uint64_t now) const;
    // The worker should have ended the fetch by its limits long ago: something no limit reaches
    // holds it (a read of a network file system blocked in the kernel).
    bool IsWorkerHeld(std::uint64_t now) const;
    std::string NoAnswerText(std::uint64_t now) const;

    std::shared_ptr<CUrlDownload> m_download; // the worker's, from the first request on
    bool m_fetching = false;                  // running, or finished and not yet decoded
    // Workers let go while still fetching: the camera's end waits a moment for them too, so
    // that none still holds its handle when the camera is gone.
    std::vector<std::shared_ptr<CUrlDownload>> m_workersLetGo;
    std::unique_ptr<CImage> m_previousPicture;
    std::string m_source;
    bool m_loginRefused = false;
    bool m_lastFailed = false;
    // The wait for a picture goes on over fetches that fail or are cancelled, from the tick it
    // began: the no-answer text counts from there.
    bool m_awaitingAnswer = false;
    std::uint64_t m_askedAt = 0;
    std::uint64_t m_lastAsked = 0;
    // The fetch under way, measured by the transfer's own limits: when it was asked, and when
    // a piece of it was last seen to arrive.
    std::uint64_t m_fetchAskedAt = 0;
    std::uint64_t m_lastPieceAt = 0;
    std::uint64_t m_piecesSeen = 0;
    std::uint64_t m_stallMs = 0;
    std::uint64_t m_totalMs = 0;
};

// The worker of a URL source, until quit: each request fetches an address into the picture
// buffer, following up to five redirects, and when that fails tries once more answering each
// 401 with CBindCallback; or reads a picture file within the same limits. Posts UM_FILEREADY to
// the window after each fetch, whatever the outcome.
void UrlWorkerProc(std::shared_ptr<CUrlDownload> download);

// ".jpg" or ".bmp": the extension of the last path segment of an address or path (query and
// fragment cut off), ".bmp" only when it is one, in any case.
std::string UrlSourceSuffix(const std::string& source);
// "HTTP" in any case as the first four characters.
bool IsUrlSourceAddress(const std::string& source);
