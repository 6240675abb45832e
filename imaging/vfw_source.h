#pragma once

#include "imaging/image_source.h"
#include "imaging/sample_grabber_cb.h"
#include "platform/capture/capture_device.h"

#include <memory>
#include <string>
#include <vector>

struct CCaptureDeviceInfo;

// Source type 1: a capture device seen as one of up to ten numbered drivers (the test pattern,
// then the V4L2 nodes by number). The device streams at the camera's frame rate, or without one
// at its motion-check period; each frame waits in the grabber and is converted into the waiting
// clients' frames on the GUI thread.
class CVfwSource : public CImageSource {
public:
    explicit CVfwSource(CImageSourceClient* client);
    ~CVfwSource() override;

    int GetType() override;
    BOOL Open() override;
    void Close() override;
    BOOL Resume() override;
    CImage* RequestFrame(CImageSourceClient* client) override;
    void OnFileReady() override;
    BOOL CanPreview() override;
    std::string GetSourceInfo() override;
    BOOL HasStreamEnded() override;
    void GetSettingsDialogs(std::vector<std::string>& names, std::vector<int>& ids) override;
    BOOL ShowSettingsDialog(int id) override;

    // The driver list, in index order, with repeated names numbered.
    static BOOL EnumDevices(std::vector<std::string>& names);
    // With apply, asks the device for the camera's size, then (and without) reads back what it
    // streams into the camera's settings.
    BOOL SetFormat(BOOL apply);

    int GetDriverIndex() const { return m_driverIndex; }
    // The connected device (dialogs work on it); null when none.
    CCaptureDevice* GetDevice() const { return m_device.get(); }

protected:
    void OnClientsChanged() override;

private:
    static std::vector<CCaptureDeviceInfo> ListDrivers(std::vector<std::string>& names);
    void ApplyKeptPicture(const CImageSourceSettings& settings);
    // The camera's "FramesPerSecond" when set, else the motion-check period.
    void SetFrameRate();
    // The reason to show when the device would not open or stream (busy: it said it is in
    // use): held by another camera of this program, or by something else.
    static std::string BusyText(bool busy, const CCaptureDeviceInfo& device,
                                const std::string& deviceName);

    int m_driverIndex = -1;
    std::unique_ptr<CCaptureDevice> m_device;
    std::string m_heldPath; // the device node this source holds, while it is open
    CSampleGrabberCB m_grabber;
    std::vector<BYTE> m_frame;
};
