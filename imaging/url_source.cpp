/*
 * Fetches a camera's picture from an http(s) address or a file on a detached worker thread, and
 * turns it into frames on the GUI thread. RequestFrame fills the shared CUrlDownload and sets its
 * request event. UrlWorkerProc fetches into the picture buffer, sets finished and posts
 * UM_FILEREADY. OnFileReady then decodes the bytes, keeps the camera's frame size and hands the
 * picture on when it changed. While a fetch runs, WatchFetch compares the download's piece count
 * with the last one seen to time stalls against the transfer limits. A worker held far past those
 * limits is let go and replaced rather than waited for, and the destructor waits one shared
 * deadline for every worker let go.
 */
#include "imaging/url_source.h"

#include "imaging/bind_callback.h"
#include "imaging/dib_palette.h"
#include "imaging/frame_conversion.h"
#include "imaging/image.h"
#include "imaging/image_type.h"
#include "platform/file_transfer.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>

namespace {

// GetMaxInterval reports this as the source's longest interval, in milliseconds.
constexpr int kMaxIntervalMs = 86400000;
constexpr long kMaxRedirects = 5;
constexpr const char* kUserAgent = "Quillmere";
constexpr long kHttpOk = 200;
constexpr long kHttpUnauthorized = 401;
// Where a web server of ours sends a client that has not logged in.
constexpr std::string_view kLoginPage = "/login.htm";

// SetTransferLimits writes g_limits under this mutex, and CurrentLimits copies it under the same
// lock. Each download copies the limits when it starts, so a change reaches only downloads started
// afterwards.
std::mutex g_limitsMutex;
qm::TransferLimits g_limits = qm::kFrameTransferLimits;

qm::TransferLimits CurrentLimits() {
    std::lock_guard lock(g_limitsMutex);
    return g_limits;
}

// Each char goes through unsigned char, so bytes above 127 never reach std::tolower as negative
// values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Pictures match only when both have a header and bits, and the size, width, height, bit depth and
// every byte of the bits are equal. Palettes are not compared.
bool SamePicture(const CImage& a, const CImage& b) {
    const BITMAPINFOHEADER* headerA = a.GetDIB();
    const BITMAPINFOHEADER* headerB = b.GetDIB();
    return headerA && headerB && a.GetImageSize() == b.GetImageSize() &&
           headerA->biWidth == headerB->biWidth && headerA->biHeight == headerB->biHeight &&
           headerA->biBitCount == headerB->biBitCount && a.GetBits() && b.GetBits() &&
           std::memcmp(a.GetBits(), b.GetBits(), a.GetImageSize()) == 0;
}

} // namespace

bool IsUrlSourceAddress(const std::string& source) {
    return source.size() >= 4 && Lower(source.substr(0, 4)) == "http";
}

std::string UrlSourceSuffix(const std::string& source) {
    // For example, "cam/snap.BMP?t=1#a" gives the path "cam/snap.BMP", the segment "snap.BMP" and
    // the dot part ".BMP", which lowers to ".bmp". With no '/', npos + 1 wraps to 0 and the whole
    // path is the segment.
    std::string path = source.substr(0, source.find_first_of("?#"));
    std::string segment = path.substr(path.find_last_of('/') + 1);
    std::string::size_type dot = segment.find_last_of('.');
    if (dot != std::string::npos && Lower(segment.substr(dot)) == ".bmp") {
        return ".bmp";
    }
    return ".jpg";
}

namespace {

// The host of an http address, as the user wrote it.
std::string HostOf(const std::string& url) {
    std::string origin = qm::HttpOrigin(url);
    origin.erase(0, origin.find("://") + 3);
    return origin.substr(0, origin.rfind(':'));
}

// A page where a picture should be, on a server's login page: a server that wants a password
// the camera does not give.
bool IsLoginPage(const qm::HttpTransferResult& result) {
    const std::string path = result.lastUrl.substr(
        std::min(result.lastUrl.size(), result.lastUrl.find('/', result.lastUrl.find("://") + 3)));
    // rfind(..., 0) == 0 is a prefix test, so "text/html; charset=utf-8" also matches.
    return Lower(result.contentType).rfind("text/html", 0) == 0 &&
           path.compare(0, kLoginPage.size(), kLoginPage) == 0;
}

// Why a fetch gave no picture, in the program's words where it has them.
std::string FailureText(const qm::HttpTransferResult& result, const std::string& url,
                        std::chrono::milliseconds spent) {
    // A login page counts as a password request even when it came with status 200. Checking it
    // first keeps it from reading as an HTTP error.
    if ((result.received && result.status == kHttpUnauthorized) || IsLoginPage(result)) {
        return qm::LoadString(IDS_TRANSFER_PASSWORD_ASKED);
    }
    if (result.received) {
        return qm::FormatString(IDS_HTTP_ERROR, std::to_string(result.status).c_str());
    }
    if (qm::NoAnswerReason(result) == qm::HttpNoAnswer::kTimedOut) {
        // spent covers both tries, because FetchOverHttp measures it from its own start.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(spent).count();
        return qm::FormatString(IDS_TRANSFER_NO_ANSWER, HostOf(url).c_str(),
                                static_cast<int>(seconds));
    }
    return result.errorText;
}

// Each piece of a picture that arrives shows the GUI thread that the camera answers.
auto PieceCounter(CUrlDownload& download) {
    // The worker increments the atomic counter, and WatchFetch on the GUI thread reads it. The
    // lambda holds a reference, so it must not outlive the download.
    return [&download](std::uint64_t) { ++download.pieces; };
}

void FetchOverHttp(CUrlDownload& download, qm::HttpSession& session) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    auto get = [&](const qm::HttpTransfer& transfer) {
        return session.TransferToMemory(transfer, download.picture);
    };

    qm::HttpTransfer transfer;
    transfer.url = download.url;
    transfer.userAgent = kUserAgent;
    transfer.maxRedirects = kMaxRedirects;
    transfer.limits = download.limits;
    transfer.cancel = &download.cancel;
    transfer.onWritten = PieceCounter(download);
    qm::HttpTransferResult result = get(transfer);
    auto succeeded = [&] { return result.received && result.status == kHttpOk; };

    // The second try shares the first one's time limit, so a silent server costs no more.
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    download.loginRefused = false;
    // The retry runs only after a failure that was not cancelled and while time is left. For
    // example, a 10 s total with 4 s spent gives the second try 6 s.
    if (!succeeded() && !result.cancelled && spent < download.limits.total) {
        transfer.limits.total = download.limits.total - spent;
        CBindCallback callback(download.cancel, download.url, download.logins, download.mayAskUser);
        result = callback.Download(transfer, get);
        // loginRefused is set only when the callback ran; otherwise it stays false from above.
        download.loginRefused = callback.UserCancelled();
    }
    // A login page is a failure even when its status is 200.
    download.succeeded = succeeded() && !IsLoginPage(result);
    if (!download.succeeded) {
        download.errorText = FailureText(
            result, download.url,
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
    }
}

// A picture file is read as a download is fetched: a FIFO nobody writes or a network mount
// that stopped answering holds this worker, never the capture window.
void ReadPictureFile(CUrlDownload& download) {
    // Cleared so that a file read never carries a refusal over from an earlier http fetch.
    download.loginRefused = false;
    download.succeeded = qm::TransferFileToMemory(download.url, download.picture, download.limits,
                                                  &download.cancel, PieceCounter(download))
                             .received;
    if (!download.succeeded) {
        download.errorText = qm::LoadString(IDS_CANNOT_READ_SOURCE);
    }
}

int PictureTypeOf(const std::string& source) {
    return UrlSourceSuffix(source) == ".bmp" ? kImageTypeBmp : kImageTypeJpg;
}

} // namespace

void UrlWorkerProc(std::shared_ptr<CUrlDownload> download) {
    {
        // The session lives in this inner scope for the whole loop. It is destroyed before ended
        // is set, so ended means the handle is gone.
        qm::HttpSession session;
        for (;;) {
            download->request.Wait();
            if (download->quit) {
                break;
            }
            if (IsUrlSourceAddress(download->url)) {
                FetchOverHttp(*download, session);
            } else {
                ReadPictureFile(*download);
            }
            // The window is read before finished is set. Once Stop sees finished, the GUI thread
            // may start the next request and overwrite download->window.
            HWND window = download->window;
            download->finished.Set();
            qm::PostMessage(window, UM_FILEREADY, 1, 0);
        }
    }
    download->ended.Set();
}

CUrlSource::CUrlSource(CImageSourceClient* client) : CImageSource(client) {}

CUrlSource::~CUrlSource() {
    // Stop cancels a running fetch and waits for it briefly. The current worker is then let go
    // too, so it quits as soon as it is idle.
    Stop(TRUE);
    if (m_download) {
        LetWorkerGo();
    }
    // The idle worker ends at once, a cancelled one as soon as its transfer sees the cancel.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
    for (const std::shared_ptr<CUrlDownload>& download : m_workersLetGo) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // All workers share one kStopWaitMs deadline. Once it has passed, each remaining wait gets
        // zero and the destructor goes on without that worker.
        download->ended.Wait(std::max(left, std::chrono::milliseconds(0)));
    }
}

int CUrlSource::GetMaxInterval() {
    return kMaxIntervalMs;
}

int CUrlSource::GetType() {
    return kUrlSourceType;
}

BOOL CUrlSource::Open() {
    return TRUE;
}

BOOL CUrlSource::Resume() {
    RequestFrame(m_pFirstClient);
    return TRUE;
}

std::string CUrlSource::GetSourceInfo() {
    return qm::LoadString(IDS_IMAGE_SOURCE_LABEL);
}

BOOL CUrlSource::EnumDevices(std::vector<std::string>& names) {
    names.push_back(qm::LoadString(IDS_IMAGE_FILE));
    return TRUE;
}

void CUrlSource::SetTransferLimits(const qm::TransferLimits& limits) {
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
}

CImage* CUrlSource::RequestFrame(CImageSourceClient* client) {
    const CImageSourceSettings* settings = client ? client->GetSourceSettings() : nullptr;
    if (!settings) {
        return nullptr;
    }
    const std::string& device = settings->m_deviceName;
    // A new device name, compared without case, drops the shown frame and the previous camera's
    // failure, refusal and waiting state.
    if (Lower(device) != Lower(m_source)) {
        client->m_currentFrame.reset();
        client->Invalidate(FALSE);
        m_previousPicture.reset();
        m_loginRefused = false;
        m_lastFailed = false;
        m_awaitingAnswer = false;
    }
    m_source = device;
    if (m_fetching) {
        const std::uint64_t now = qm::TickCount();
        WatchFetch(now);
        // One fetch at a time: a finished one waits for its UM_FILEREADY.
        if (!IsWorkerHeld(now)) {
            return nullptr;
        }
        m_fetching = false;
        m_download->cancel = true;
        LetWorkerGo();
    }
    StartDownload(*client);
    return nullptr;
}

void CUrlSource::StartDownload(CImageSourceClient& client) {
    if (!m_download) {
        m_download = std::make_shared<CUrlDownload>();
        // The detached thread owns its own shared_ptr copy, so the download outlives the source if
        // the worker is still running.
        std::thread(UrlWorkerProc, m_download).detach();
    }
    CUrlDownload& download = *m_download;
    download.url = m_source;
    download.window = client.GetSafeHwnd();
    download.logins = client.GetDownloadLogins();
    download.mayAskUser = !m_loginRefused;
    download.limits = CurrentLimits();
    download.cancel = false;
    const std::uint64_t now = qm::TickCount();
    m_stallMs = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(download.limits.stall).count());
    m_totalMs = static_cast<std::uint64_t>(download.limits.total.count());
    m_fetchAskedAt = m_lastPieceAt = now;
    // pieces counts over every fetch, so the baseline is copied rather than reset.
    m_piecesSeen = download.pieces;
    // A camera asked again after nobody asked for a while waits afresh, unless it failed.
    if (!m_awaitingAnswer || (!m_lastFailed && now - m_lastAsked > m_stallMs)) {
        m_awaitingAnswer = true;
        m_askedAt = now;
    }
    m_lastAsked = now;
    // A camera that keeps failing goes on showing why while it retries.
    if (!m_lastFailed) {
        m_errorText = qm::LoadString(IDS_DOWNLOADING);
    }
    // finished is reset before request is set, so OnFileReady cannot take the previous fetch's
    // result for this one.
    download.finished.Reset();
    m_fetching = true;
    download.request.Set();
}

void CUrlSource::OnFileReady() {
    // A UM_FILEREADY from a fetch that was stopped finds m_fetching false, or finished unset, and
    // is ignored.
    if (!m_fetching || !m_download->finished.IsSet()) {
        return;
    }
    m_fetching = false;
    const CUrlDownload& download = *m_download;
    // m_lastFailed stays true unless a valid picture decodes; a bad decode also leaves
    // m_loginRefused as it was.
    m_lastFailed = true;
    if (!download.succeeded) {
        m_errorText = download.errorText;
        // Once refused, a login stays refused until the device name changes, so mayAskUser remains
        // false.
        m_loginRefused = m_loginRefused || download.loginRefused;
        return;
    }
    auto picture = std::make_unique<CImage>();
    if (!picture->LoadFromMemory(download.picture.data(), download.picture.size(),
                                 PictureTypeOf(download.url)) ||
        !picture->IsValid()) {
        m_errorText = qm::LoadString(IDS_CANNOT_READ_SOURCE);
        return;
    }
    m_lastFailed = false;
    m_awaitingAnswer = false;
    // Even an unchanged picture clears the failure and the wait; it just sends no UM_NEWFRAME.
    NoteSignOfLife();
    KeepFrameSize(*picture);
    if (!HandOn(std::move(picture))) {
        return;
    }
    // Each waiting client is told once and is then no longer marked as waiting.
    for (CImageSourceClient* client = GetNextWaitingClient(nullptr); client;
         client = GetNextWaitingClient(client)) {
        qm::PostMessage(client->GetSafeHwnd(), UM_NEWFRAME, 0, 1);
        client->m_waiting = FALSE;
    }
}

void CUrlSource::KeepFrameSize(const CImage& picture) {
    const CImageSourceSettings* settings = m_pFirstClient->GetSourceSettings();
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    // Settings are changed only when the size differs, and only when the first client has
    // settings.
    if (settings && (settings->m_width != width || settings->m_height != height)) {
        m_pFirstClient->ChangeSourceSettings([width, height](CImageSourceSettings& changed) {
            changed.m_width = width;
            changed.m_height = height;
        });
    }
}

bool CUrlSource::HandOn(std::unique_ptr<CImage> picture) {
    CImageSourceClient& client = *m_pFirstClient;
    const int rotation = client.GetRotation();
    // Without rotation, the new picture is compared with the shown frame. With rotation, the shown
    // frame is rotated, so the unrotated m_previousPicture is kept for the comparison.
    if (rotation == 0) {
        m_previousPicture.reset();
        if (client.m_currentFrame && SamePicture(*client.m_currentFrame, *picture)) {
            return false;
        }
        client.m_currentFrame = std::move(picture);
        return true;
    }
    if (m_previousPicture && SamePicture(*m_previousPicture, *picture)) {
        return false;
    }
    m_previousPicture = std::move(picture);
    const CImage& previous = *m_previousPicture;
    client.m_currentFrame =
        RotateMirrorImage(*previous.GetDIB(), previous.GetBits(), previous.GetImageSize(), rotation,
                          std::move(client.m_currentFrame));
    if (!client.m_currentFrame) {
        return false;
    }
    // The rotated frame gets its own copy of the unrotated picture's palette, if it has one.
    if (const CDibPalette* palette = previous.GetPalette()) {
        auto copy = std::make_unique<CDibPalette>();
        copy->CopyFrom(*palette);
        client.m_currentFrame->SetPalette(std::move(copy));
    }
    return true;
}

BOOL CUrlSource::HasStreamEnded() {
    // Calling WatchFetch first lets a fetch that is overdue right now count as ended.
    WatchFetch(qm::TickCount());
    return m_lastFailed ? TRUE : FALSE;
}

std::string CUrlSource::GetErrorText() {
    const std::uint64_t now = qm::TickCount();
    WatchFetch(now);
    // While the fetch is overdue, the text is built again on each call, so its seconds keep
    // growing.
    return IsOverdue(now) ? NoAnswerText(now) : m_errorText;
}

void CUrlSource::WatchFetch(std::uint64_t now) {
    if (!m_fetching) {
        return;
    }
    if (const std::uint64_t pieces = m_download->pieces; pieces != m_piecesSeen) {
        m_piecesSeen = pieces;
        m_lastPieceAt = now;
    }
    // Pieces that come again later do not make up for the silence: the camera is back with
    // its next picture.
    if (IsOverdue(now)) {
        m_lastFailed = true;
        m_errorText = NoAnswerText(now);
    }
}

bool CUrlSource::IsOverdue(std::uint64_t now) const {
    // For example, with a 5000 ms stall limit, a last piece at tick 1000 and now at 6500, 5500 >
    // 5000 makes the fetch overdue.
    return m_fetching && (now - m_lastPieceAt > m_stallMs || now - m_fetchAskedAt > m_totalMs);
}

bool CUrlSource::IsWorkerHeld(std::uint64_t now) const {
    return m_fetching && now - m_fetchAskedAt > m_totalMs + kStopWaitMs;
}

std::string CUrlSource::NoAnswerText(std::uint64_t now) const {
    const std::string where = IsUrlSourceAddress(m_source) ? HostOf(m_source) : m_source;
    // The seconds count from m_askedAt, across retries, and integer division truncates them: 12999
    // ms shows 12.
    return qm::FormatString(IDS_TRANSFER_NO_ANSWER, where.c_str(),
                            static_cast<int>((now - m_askedAt) / 1000));
}

void CUrlSource::Stop(BOOL) {
    if (!m_fetching) {
        return;
    }
    // A fetch given up past its limits is one the camera did not answer.
    WatchFetch(qm::TickCount());
    m_fetching = false;
    m_download->cancel = true;
    // The wait is bounded. A worker still busy after it is let go, and the next request starts a
    // new one.
    if (!m_download->finished.Wait(std::chrono::milliseconds(kStopWaitMs))) {
        LetWorkerGo();
    }
}

void CUrlSource::LetWorkerGo() {
    m_download->quit = true;
    m_download->request.Set();
    // Ended workers are pruned so the list does not grow. Moving out leaves m_download null, so
    // the next StartDownload makes a new worker.
    std::erase_if(m_workersLetGo, [](const auto& download) { return download->ended.IsSet(); });
    m_workersLetGo.push_back(std::move(m_download));
}
