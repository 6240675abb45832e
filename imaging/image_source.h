#pragma once

#include "imaging/image_source_settings.h"
#include "imaging/reopen_schedule.h"
#include "platform/dispatch.h"
#include "platform/http_transfer.h"
#include "platform/win_types.h"
#include "platform/window_messages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCapturedFrame;
class CImage;

// A capture window as its image source sees it. The hand-off state below is read and written on
// the GUI thread only: a source that works on a thread of its own stores its data there and
// posts UM_FILEREADY, and the frame is handed out from OnFileReady.
class CImageSourceClient {
public:
    virtual ~CImageSourceClient();

    virtual HWND GetSafeHwnd() const = 0;
    // The capture settings the window works on; null before it was given any.
    virtual const CImageSourceSettings* GetSourceSettings() const = 0;
    // Milliseconds between the window's frame requests.
    virtual int GetFrameInterval() const = 0;
    virtual void Invalidate(BOOL erase) = 0;

    // The "Rotate and Mirrored" value of the window's settings, 0 without settings.
    int GetRotation() const;
    // The camera's stored download logins in order, clear text; read on the GUI thread. Here
    // the one pair of the settings, if it names a user.
    virtual std::vector<qm::HttpCredentials> GetDownloadLogins() const;
    // Lets a device source write back what the device accepted (size, depth, input, channel),
    // under whatever guards the window's settings. Without settings nothing changes.
    virtual void ChangeSourceSettings(const std::function<void(CImageSourceSettings&)>& change);
    // A source that reconfigures its device for a dialog stops and restarts the window's
    // processing around it. TRUE when the window runs afterwards.
    virtual void StopForSourceDialog() {}
    virtual BOOL StartAfterSourceDialog() { return FALSE; }
    // Puts a frame the source delivers into m_currentFrame, converted as RotateMirrorImage
    // converts it; a window may look at each row as it is written.
    virtual void TakeFrame(const BITMAPINFOHEADER& format, const BYTE* bits, std::size_t length,
                           int rotation);
    // The same for a device's frame: raw lines that need no turning are converted straight into
    // the image, which then lends the frame its DIB for the cameras served after this one.
    virtual void TakeCapturedFrame(CCapturedFrame& frame, int rotation);

    std::unique_ptr<CImage> m_currentFrame;
    BOOL m_waiting = FALSE;       // asked for a frame, none delivered yet
    BOOL m_resumeRequest = FALSE; // the source wants Resume at the next frame request
    BOOL m_sourceOpen = FALSE;
    BOOL m_running = FALSE;
};

// The common base of the image sources, and the source of a camera without one. A source belongs
// to the capture window that made it, its first client; a device that feeds several cameras
// serves further clients too. Every operation runs on the GUI thread.
class CImageSource {
public:
    explicit CImageSource(CImageSourceClient* client);
    virtual ~CImageSource();
    CImageSource(const CImageSource&) = delete;
    CImageSource& operator=(const CImageSource&) = delete;

    // Longest time in ms without a frame before the capture window reopens the source.
    virtual int GetMaxInterval();
    virtual void OnFileReady();
    virtual BOOL ShowSettingsDialog(int id);
    virtual void GetSettingsDialogs(std::vector<std::string>& names, std::vector<int>& ids);
    virtual BOOL SetInput(int index);
    virtual void GetInputs(std::vector<std::string>& names, std::vector<int>& ids);
    // A source that can answer at once fills the client's current frame and returns it; others
    // return null and deliver later with UM_NEWFRAME.
    virtual CImage* RequestFrame(CImageSourceClient* client);
    virtual std::string GetErrorText();
    // What a client shows as the error: the source's text, or what concerns that client alone
    // (on a shared device, a wish the device refused).
    virtual std::string GetClientErrorText(const CImageSourceClient& client);
    // TRUE while the device is away: its stream ended by itself (unplugged, failed) and it was
    // not opened again, or a source that fetches its pictures got none within its time limit.
    virtual BOOL HasStreamEnded();
    virtual int GetType();
    virtual void OnSize(UINT type, int width, int height);
    // Releases the device; the object can be opened again.
    virtual void Close();
    virtual BOOL CanPreview();
    virtual BOOL IsPreviewing();
    virtual BOOL SetPreview(BOOL on);
    virtual std::string GetSourceInfo();
    // FALSE with the error text set when the device cannot be used.
    virtual BOOL Open();
    virtual void Stop(BOOL full);
    virtual BOOL Resume();

    // The window becomes the first client; returns whether the previous one had the source open.
    BOOL AddClient(CImageSourceClient* client);
    BOOL HasOtherClients() const;
    // The last client closes the source (the object stays).
    void RemoveClient(CImageSourceClient* client);
    // Null gives the first client, then the further ones in order, then null.
    CImageSourceClient* GetNextClient(const CImageSourceClient* client) const;
    CImageSourceClient* GetNextWaitingClient(const CImageSourceClient* client) const;
    // The smallest frame interval of the clients divided by their number.
    int GetSharedInterval() const;
    // The pace at which the clients reopen a device that fell silent: one for all of them.
    CReopenSchedule& GetReopenSchedule() { return m_reopen; }
    // The tick at which a frame was last handed to any client, a source that fetches got its
    // picture again (changed or not), or a device's own dialog closed; 0 before any. A client
    // passed over while the device serves others has no reason to reopen it.
    std::uint64_t GetLastSignOfLife() const { return m_lastSignOfLife; }
    // While a device's own dialog shows, the device is stopped for the dialog, which works on it:
    // nobody may reopen it meanwhile.
    bool IsDialogShown() const { return m_dialogShown; }

protected:
    // Called after the client list changed (AddClient, RemoveClient): a source whose device
    // thread notifies the first client updates that, and drops a frame meant for the old one.
    virtual void OnClientsChanged() {}
    // Converts the frame into the client's current frame, posts UM_NEWFRAME and ends its wait.
    void ServeClient(CImageSourceClient& client, const BITMAPINFOHEADER& format, const BYTE* bits,
                     std::size_t length, int rotation);
    void ServeClient(CImageSourceClient& client, CCapturedFrame& frame, int rotation);
    // Serves every waiting client in client order, all with the same rotation.
    void HandOutFrame(const BITMAPINFOHEADER& format, const BYTE* bits, std::size_t length,
                      int rotation);
    // The device answered (with a frame or a picture like the last): it is not silent.
    void NoteSignOfLife();
    // Held by a source's ShowSettingsDialog for the time its dialog shows.
    class DialogScope {
    public:
        explicit DialogScope(CImageSource& source);
        ~DialogScope();
        DialogScope(const DialogScope&) = delete;
        DialogScope& operator=(const DialogScope&) = delete;

    private:
        CImageSource& m_source;
    };

    // The device's frame format; null when unknown.
    const BITMAPINFOHEADER* GetFrameFormat() const;
    // The header (and what follows it, such as a colour table) of the frames the device delivers.
    void SetFrameFormat(const void* format, std::size_t size);

    std::int64_t m_frameDuration = 0; // 100-ns units, 0 when unknown
    BOOL m_preview = FALSE;
    int m_currentInput = -1;
    CImageSourceClient* m_pFirstClient;
    std::vector<CImageSourceClient*> m_otherClients;
    std::string m_errorText;
    std::string m_infoText;

private:
    // What follows a client's taking a frame.
    void AnnounceFrame(CImageSourceClient& client);

    std::vector<std::uint64_t> m_frameFormat; // 8-byte units keep the header aligned
    CReopenSchedule m_reopen;
    std::uint64_t m_lastSignOfLife = 0;
    bool m_dialogShown = false;
};

// Names a device list's repeated names apart: every further device of a name, compared ignoring
// case, becomes "name #1", "name #2", ... in list order; the first keeps the plain name.
void MakeDeviceNamesUnique(std::vector<std::string>& names);
