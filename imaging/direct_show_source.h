#pragma once

#include "imaging/captured_frame.h"
#include "imaging/crossbar_router.h"
#include "imaging/image_source.h"
#include "imaging/sample_grabber_cb.h"
#include "platform/capture/capture_device.h"
#include "platform/capture/capture_device_list.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Source type 2: a capture device chosen by name. One device may feed several cameras, each on
// its own input and tuner channel: every frame is handed to all waiting cameras that want the
// device's current routing, then the device is switched to the next waiting camera of another
// routing and frames are ignored for that camera's settling time.
class CDirectShowSource : public CImageSource {
public:
    explicit CDirectShowSource(CImageSourceClient* client);
    ~CDirectShowSource() override;

    int GetType() override;
    BOOL Open() override;
    void Close() override;
    BOOL Resume() override;
    void Stop(BOOL full) override;
    void OnSize(UINT type, int width, int height) override;
    void GetSettingsDialogs(std::vector<std::string>& names, std::vector<int>& ids) override;
    BOOL ShowSettingsDialog(int id) override;
    void GetInputs(std::vector<std::string>& names, std::vector<int>& ids) override;
    BOOL SetInput(int index) override;
    BOOL CanPreview() override;
    BOOL SetPreview(BOOL wanted) override;
    void OnFileReady() override;
    std::string GetClientErrorText(const CImageSourceClient& client) override;
    BOOL HasStreamEnded() override;

    // The device list sorted by name, then bus; repeated names numbered. devices, when given,
    // receives the devices in the same order.
    static BOOL EnumDevices(std::vector<std::string>& names,
                            std::vector<CCaptureDeviceInfo>* devices);
    BOOL ConnectGraph();
    BOOL SetFormat(BOOL apply);
    BOOL ReadConnectedFormat();
    BOOL Run();
    BOOL StopGraph();
    // -1 without tuner or when its frequency is no channel of the plan; 0 without router.
    int GetChannel();
    BOOL SetChannel(int channel, int videoSubChannel, int audioSubChannel);

    // 100-ns units per frame; 0 when unknown.
    std::int64_t GetFrameDuration() const { return m_frameDuration; }
    int GetRouteCount() const { return m_routeCount; }
    int GetCapturePin() const { return m_capturePin; }
    CCaptureDevice* GetDevice() const { return m_device.get(); }

protected:
    void OnClientsChanged() override;

private:
    // A camera's routing wish that the device refused; the camera is passed over when the
    // device switches until it wishes otherwise, and it alone shows why.
    struct RefusedWish {
        int input = -1;
        int channel = -1;
        std::string text;
    };

    BOOL OpenOnce();
    void CloseDevice();
    const CImageSourceSettings* FirstSettings() const;
    int CurrentRouteType() const;
    bool HasRefusedWish(const CImageSourceClient& client) const;
    void RefuseWish(const CImageSourceClient& client, std::string text);
    void SwitchTo(CImageSourceClient& client, bool channelRead, int channel);
    void ServeWaitingClients(CCapturedFrame& frame);

    int m_capturePin = 0;
    int m_routeCount = 0;
    int m_sharedInterval = 0;
    std::unique_ptr<CCaptureDevice> m_device;
    std::unique_ptr<CCrossbarRouter> m_router;
    CSampleGrabberCB m_grabber;
    std::vector<BYTE> m_frame;
    // Converts the raw frames the grabber keeps (see CCapturedFrame); m_dib receives a whole
    // frame's DIB when a camera needs one.
    CFrameConverter m_rowConverter;
    std::optional<CCaptureFormat> m_rowFormat;
    std::vector<BYTE> m_dib;
    std::map<const CImageSourceClient*, RefusedWish> m_refusedWishes;
    const CImageSourceClient* m_lastSwitchedTo = nullptr;
};
