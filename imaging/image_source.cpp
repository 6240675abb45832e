/*
 * Holds the default behaviour of image sources and the frame hand-off to their clients. A source
 * keeps a first client plus an ordered list of further ones, and GetNextClient walks them in that
 * order. HandOutFrame passes each waiting client to ServeClient, which fills the client's
 * m_currentFrame through TakeFrame or TakeCapturedFrame. AnnounceFrame then ends the client's
 * wait, records a sign of life and posts UM_NEWFRAME. The device operations here mostly answer
 * FALSE, null or nothing. SetFrameFormat copies a header into aligned storage that GetFrameFormat
 * reads back.
 */
#include "imaging/image_source.h"

#include "imaging/captured_frame.h"
#include "imaging/frame_conversion.h"
#include "imaging/image.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace {

constexpr int kDefaultMaxInterval = 1000;

} // namespace

CImageSourceClient::~CImageSourceClient() = default;

int CImageSourceClient::GetRotation() const {
    const CImageSourceSettings* settings = GetSourceSettings();
    return settings ? settings->m_rotateMirror : 0;
}

std::vector<qm::HttpCredentials> CImageSourceClient::GetDownloadLogins() const {
    const CImageSourceSettings* settings = GetSourceSettings();
    // An empty user name counts as no login, so a password alone is never returned; otherwise the
    // list holds exactly one pair.
    if (!settings || settings->m_downloadUser.empty()) {
        return {};
    }
    return {{settings->m_downloadUser, settings->m_downloadPassword}};
}

void CImageSourceClient::ChangeSourceSettings(const std::function<void(CImageSourceSettings&)>&) {}

void CImageSourceClient::TakeFrame(const BITMAPINFOHEADER& format, const BYTE* bits,
                                   std::size_t length, int rotation) {
    // The previous image is moved into RotateMirrorImage and whatever it returns replaces it;
    // AnnounceFrame treats a null result as no frame.
    m_currentFrame = RotateMirrorImage(format, bits, length, rotation, std::move(m_currentFrame));
}

void CImageSourceClient::TakeCapturedFrame(CCapturedFrame& frame, int rotation) {
    // When the frame cannot be converted into the existing image with this rotation, the generic
    // path over the frame's DIB header, bits and length is taken instead.
    if (!CanConvertInto(frame, m_currentFrame.get(), rotation)) {
        TakeFrame(frame.GetHeader(), frame.GetDibBits(), frame.GetDibLength(), rotation);
        return;
    }
    BYTE* bits = m_currentFrame->GetBits();
    const auto stride = static_cast<std::size_t>(m_currentFrame->GetEffWidth());
    // Row y is written at y times the image's effective width in bytes, straight into the current
    // image's own buffer.
    for (int y = 0; y < m_currentFrame->GetHeight(); ++y) {
        frame.ConvertRow(y, bits + static_cast<std::size_t>(y) * stride);
    }
    // The DIB is lent only after every row holds converted pixels.
    frame.LendDib(*m_currentFrame);
}

CImageSource::CImageSource(CImageSourceClient* client) : m_pFirstClient(client) {}

CImageSource::~CImageSource() = default;

int CImageSource::GetMaxInterval() {
    return kDefaultMaxInterval;
}

void CImageSource::OnFileReady() {}

BOOL CImageSource::ShowSettingsDialog(int) {
    return FALSE;
}

void CImageSource::GetSettingsDialogs(std::vector<std::string>&, std::vector<int>&) {}

BOOL CImageSource::SetInput(int) {
    return FALSE;
}

void CImageSource::GetInputs(std::vector<std::string>&, std::vector<int>&) {}

CImage* CImageSource::RequestFrame(CImageSourceClient*) {
    return nullptr;
}

std::string CImageSource::GetErrorText() {
    return m_errorText;
}

std::string CImageSource::GetClientErrorText(const CImageSourceClient&) {
    return GetErrorText();
}

BOOL CImageSource::HasStreamEnded() {
    return FALSE;
}

int CImageSource::GetType() {
    return 0;
}

void CImageSource::OnSize(UINT, int, int) {}

void CImageSource::Close() {}

BOOL CImageSource::CanPreview() {
    return FALSE;
}

BOOL CImageSource::IsPreviewing() {
    return m_preview;
}

BOOL CImageSource::SetPreview(BOOL) {
    return FALSE;
}

std::string CImageSource::GetSourceInfo() {
    return std::string();
}

BOOL CImageSource::Open() {
    return FALSE;
}

void CImageSource::Stop(BOOL) {}

BOOL CImageSource::Resume() {
    return FALSE;
}

BOOL CImageSource::AddClient(CImageSourceClient* client) {
    CImageSourceClient* previous = m_pFirstClient;
    // The previous first client goes to the end of the others: first A with others [B], then
    // AddClient(C), gives first C with others [B, A].
    m_otherClients.push_back(previous);
    m_pFirstClient = client;
    OnClientsChanged();
    // Preview is switched off whenever a client joins; the base SetPreview does nothing.
    SetPreview(FALSE);
    // Read from the displaced client after the list changed; a null previous client gives FALSE.
    return previous && previous->m_sourceOpen;
}

BOOL CImageSource::HasOtherClients() const {
    return !m_otherClients.empty();
}

void CImageSource::RemoveClient(CImageSourceClient* client) {
    // With no further clients the source closes whichever client is passed, and m_pFirstClient is
    // left as it was.
    if (m_otherClients.empty()) {
        Close();
    } else if (client == m_pFirstClient) {
        // Removing the first client promotes the oldest further client and keeps the others in
        // order.
        m_pFirstClient = m_otherClients.front();
        m_otherClients.erase(m_otherClients.begin());
    } else {
        // Removes every occurrence; an unknown client changes nothing but still reaches
        // OnClientsChanged.
        std::erase(m_otherClients, client);
    }
    OnClientsChanged();
}

CImageSourceClient* CImageSource::GetNextClient(const CImageSourceClient* client) const {
    if (!client) {
        return m_pFirstClient;
    }
    if (client == m_pFirstClient) {
        return m_otherClients.empty() ? nullptr : m_otherClients.front();
    }
    auto found = std::find(m_otherClients.begin(), m_otherClients.end(), client);
    // A client not in the list, or the last one, ends the walk. First A with others [B, C] walks
    // null→A→B→C→null.
    if (found == m_otherClients.end() || ++found == m_otherClients.end()) {
        return nullptr;
    }
    return *found;
}

CImageSourceClient* CImageSource::GetNextWaitingClient(const CImageSourceClient* client) const {
    CImageSourceClient* next = GetNextClient(client);
    // Only candidates are checked for waiting, so the walk may start from a client that has just
    // stopped waiting.
    while (next && !next->m_waiting) {
        next = GetNextClient(next);
    }
    return next;
}

int CImageSource::GetSharedInterval() const {
    // Example: a first client at 400 ms and others at 1000 and 600 give 400 / 3 = 133 by integer
    // division. Without a first client the start value is 0.
    int smallest = m_pFirstClient ? m_pFirstClient->GetFrameInterval() : 0;
    for (const CImageSourceClient* client : m_otherClients) {
        smallest = std::min(smallest, client->GetFrameInterval());
    }
    return smallest / static_cast<int>(m_otherClients.size() + 1);
}

void CImageSource::ServeClient(CImageSourceClient& client, const BITMAPINFOHEADER& format,
                               const BYTE* bits, std::size_t length, int rotation) {
    client.TakeFrame(format, bits, length, rotation);
    AnnounceFrame(client);
}

void CImageSource::ServeClient(CImageSourceClient& client, CCapturedFrame& frame, int rotation) {
    client.TakeCapturedFrame(frame, rotation);
    AnnounceFrame(client);
}

void CImageSource::AnnounceFrame(CImageSourceClient& client) {
    // The wait ends even when no frame resulted, so later hand-outs skip the client until its wait
    // is set again.
    client.m_waiting = FALSE;
    // A frame that could not be converted is not announced: the window has none to show.
    if (client.m_currentFrame) {
        // Only a frame that exists counts as a sign of life.
        NoteSignOfLife();
        qm::PostMessage(client.GetSafeHwnd(), UM_NEWFRAME, 0, 1);
    }
}

void CImageSource::NoteSignOfLife() {
    m_lastSignOfLife = qm::TickCount();
    // Every answer from the device also resets the reopen schedule that all clients share.
    m_reopen.Reset();
}

void CImageSource::HandOutFrame(const BITMAPINFOHEADER& format, const BYTE* bits,
                                std::size_t length, int rotation) {
    // Each step continues from the client just served, whose wait ServeClient has cleared. Every
    // waiting client gets the same format, bits and rotation.
    for (CImageSourceClient* client = GetNextWaitingClient(nullptr); client;
         client = GetNextWaitingClient(client)) {
        ServeClient(*client, format, bits, length, rotation);
    }
}

CImageSource::DialogScope::DialogScope(CImageSource& source) : m_source(source) {
    // The flag stays set for the scope's lifetime; the destructor clears it.
    m_source.m_dialogShown = true;
}

// The silence while the dialog showed was the dialog's, not the device's.
CImageSource::DialogScope::~DialogScope() {
    m_source.m_dialogShown = false;
    m_source.m_lastSignOfLife = qm::TickCount();
}

const BITMAPINFOHEADER* CImageSource::GetFrameFormat() const {
    // Storage is counted in 8-byte units, and a 40-byte header needs 5 of them. A format never
    // set, or set with size 0, yields null.
    if (m_frameFormat.size() * sizeof(std::uint64_t) < sizeof(BITMAPINFOHEADER)) {
        return nullptr;
    }
    return reinterpret_cast<const BITMAPINFOHEADER*>(m_frameFormat.data());
}

void CImageSource::SetFrameFormat(const void* format, std::size_t size) {
    // Rounds up to whole units, zero-filled: 41 bytes become 6 units (48 bytes) with the last 7
    // bytes zero.
    m_frameFormat.assign((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);
    // Size 0 leaves the buffer empty and skips memcpy.
    if (size > 0) {
        std::memcpy(m_frameFormat.data(), format, size);
    }
}

void MakeDeviceNamesUnique(std::vector<std::string>& names) {
    std::map<std::string, int> seen;
    for (std::string& name : names) {
        // Keys are lower-cased but the stored name keeps its case: "Cam", "cam", "CAM" become
        // "Cam", "cam #1", "CAM #2".
        std::string key = name;
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The count before incrementing is the suffix number; it is 0 for the first name of a key.
        int count = seen[key]++;
        if (count > 0) {
            name += " #" + std::to_string(count);
        }
    }
}
