#include "imaging/vfw_source.h"

#include "imaging/capture_dialogs.h"
#include "imaging/device_controls.h"
#include "platform/capture/capture_device_list.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"

#include <algorithm>
#include <set>
#include <strings.h>

namespace {

constexpr std::size_t kMaxDrivers = 10;
constexpr int kFormatDialog = 0;
constexpr int kSourceDialog = 1;
constexpr std::uint32_t kMillisecondsPerSecond = 1000;

// The device nodes held by this program's cameras, so that a camera refused a busy device can
// say which of the two holds it. GUI thread only, as sources open and close there.
std::multiset<std::string>& HeldDevices() {
    static std::multiset<std::string> held;
    return held;
}

} // namespace

CVfwSource::CVfwSource(CImageSourceClient* client) : CImageSource(client) {}

CVfwSource::~CVfwSource() {
    Close();
}

int CVfwSource::GetType() {
    return kVfwSourceType;
}

std::vector<CCaptureDeviceInfo> CVfwSource::ListDrivers(std::vector<std::string>& names) {
    std::vector<CCaptureDeviceInfo> drivers = ListCaptureDevices();
    if (drivers.size() > kMaxDrivers) {
        drivers.resize(kMaxDrivers);
    }
    names.clear();
    for (const CCaptureDeviceInfo& driver : drivers) {
        names.push_back(driver.name);
    }
    MakeDeviceNamesUnique(names);
    return drivers;
}

BOOL CVfwSource::EnumDevices(std::vector<std::string>& names) {
    ListDrivers(names);
    return TRUE;
}

BOOL CVfwSource::Open() {
    m_errorText.clear();
    Close();
    m_driverIndex = -1;
    const CImageSourceSettings* settings = m_pFirstClient->GetSourceSettings();
    const std::string deviceName = settings ? settings->m_deviceName : std::string();
    std::vector<std::string> names;
    const std::vector<CCaptureDeviceInfo> drivers = ListDrivers(names);
    const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
        return strcasecmp(name.c_str(), deviceName.c_str()) == 0;
    });
    if (found == names.end()) {
        m_errorText = qm::FormatString(IDS_DRIVER_NOT_FOUND, deviceName.c_str());
        return FALSE;
    }
    const auto index = static_cast<std::size_t>(found - names.begin());
    m_infoText = drivers[index].version;
    m_device = MakeCaptureDevice(drivers[index]);
    if (!m_device->Open()) {
        const bool busy = m_device->IsBusy();
        m_device.reset();
        m_errorText = BusyText(busy, drivers[index], deviceName);
        return FALSE;
    }
    m_heldPath = drivers[index].path;
    HeldDevices().insert(m_heldPath);
    m_driverIndex = static_cast<int>(index);
    ApplyKeptPicture(*settings);
    SetFrameRate();
    SetFormat(settings->m_resetFormat);
    // A V4L2 node opens while another program streams from it; it is found busy only when
    // streaming starts.
    if (!Resume() && m_device->IsBusy()) {
        Close();
        m_errorText = BusyText(true, drivers[index], deviceName);
        m_driverIndex = -1;
        return FALSE;
    }
    return TRUE;
}

std::string CVfwSource::BusyText(bool busy, const CCaptureDeviceInfo& device,
                                 const std::string& deviceName) {
    const bool heldByCamera = busy && HeldDevices().contains(device.path);
    return qm::FormatString(heldByCamera ? IDS_DRIVER_HELD_BY_CAMERA : IDS_DRIVER_NOT_OPENED,
                            deviceName.c_str());
}

// The input and picture controls the camera keeps: a device plugged in again, or opened after a
// restart, has forgotten them. An input the device lacks is reported and the device keeps its own.
void CVfwSource::ApplyKeptPicture(const CImageSourceSettings& settings) {
    if (settings.m_input >= 0 && !m_device->SetInput(settings.m_input)) {
        m_errorText = qm::FormatString(IDS_INPUT_REFUSED, settings.m_input);
    }
    ApplyDeviceControls(*m_device, settings.m_deviceControls);
}

void CVfwSource::SetFrameRate() {
    const CImageSourceSettings* settings = m_pFirstClient->GetSourceSettings();
    if (!m_device || !settings) {
        return;
    }
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    if (settings->m_framesPerSecond > 0) {
        if (FrameIntervalFromUnits(kFrameTimeUnitsPerSecond / settings->m_framesPerSecond,
                                   numerator, denominator)) {
            m_device->SetFrameInterval(numerator, denominator);
        }
        return;
    }
    if (settings->m_motionCheckPeriod > 0) {
        // The motion-check period in microseconds per frame, as a fraction of a second.
        numerator = static_cast<std::uint32_t>(settings->m_motionCheckPeriod);
        denominator = kMillisecondsPerSecond;
        m_device->SetFrameInterval(numerator, denominator);
    }
}

BOOL CVfwSource::SetFormat(BOOL apply) {
    if (!m_device) {
        return FALSE;
    }
    const CImageSourceSettings* settings = m_pFirstClient->GetSourceSettings();
    CCaptureFormat format;
    if (apply && settings) {
        if (!m_device->ChooseFormat(settings->m_width, settings->m_height, format)) {
            return FALSE;
        }
        return SetFormat(FALSE);
    }
    if (!m_device->GetFormat(format)) {
        return FALSE;
    }
    m_pFirstClient->ChangeSourceSettings([&format](CImageSourceSettings& changed) {
        changed.m_width = format.width;
        changed.m_height = format.height;
        changed.m_depth = 24;
    });
    SetFrameRate();
    return TRUE;
}

BOOL CVfwSource::Resume() {
    if (!m_device) {
        return FALSE;
    }
    if (m_device->IsStreaming()) {
        return TRUE;
    }
    // Devices deliver only formats that can be shown: one they cannot change gets the nearest.
    CCaptureFormat format;
    if (m_device->GetFormat(format) && !IsConvertiblePixelFormat(format.pixelFormat)) {
        m_device->ChooseFormat(format.width, format.height, format);
    }
    m_grabber.SetNotifyWindow(m_pFirstClient->GetSafeHwnd());
    if (!m_device->StartStreaming(&m_grabber)) {
        m_errorText = m_device->GetErrorText();
        return FALSE;
    }
    return TRUE;
}

CImage* CVfwSource::RequestFrame(CImageSourceClient*) {
    // The device streams all the time; the client waits for the next frame.
    return nullptr;
}

void CVfwSource::OnFileReady() {
    BITMAPINFOHEADER header{};
    if (!m_grabber.TakeDelivery(m_frame, header, m_errorText)) {
        return;
    }
    SetFrameFormat(&header, sizeof(header));
    HandOutFrame(header, m_frame.data(), m_frame.size(), m_pFirstClient->GetRotation());
}

void CVfwSource::Close() {
    if (m_device) {
        m_device->Close();
        m_device.reset();
    }
    if (!m_heldPath.empty()) {
        HeldDevices().erase(HeldDevices().find(m_heldPath));
        m_heldPath.clear();
    }
    m_grabber.Discard();
}

BOOL CVfwSource::CanPreview() {
    // No device draws into the window by itself.
    return FALSE;
}

BOOL CVfwSource::HasStreamEnded() {
    return m_device && m_device->HasStreamEnded() ? TRUE : FALSE;
}

std::string CVfwSource::GetSourceInfo() {
    return m_infoText;
}

void CVfwSource::GetSettingsDialogs(std::vector<std::string>& names, std::vector<int>& ids) {
    if (!m_device) {
        return;
    }
    names.push_back(qm::LoadString(IDS_VIDEO_FORMAT));
    ids.push_back(kFormatDialog);
    names.push_back(qm::LoadString(IDS_VIDEO_SOURCE));
    ids.push_back(kSourceDialog);
}

BOOL CVfwSource::ShowSettingsDialog(int id) {
    CCaptureDialogs* dialogs = GetCaptureDialogs();
    if (!m_device || !dialogs || (id != kFormatDialog && id != kSourceDialog)) {
        return FALSE;
    }
    const DialogScope shown(*this);
    // A window that was not processing frames is not started by a dialog.
    const BOOL wasRunning = m_pFirstClient->m_running;
    m_pFirstClient->StopForSourceDialog();
    BOOL result = FALSE;
    HWND owner = m_pFirstClient->GetSafeHwnd();
    if (id == kFormatDialog) {
        CCaptureFormatChoice choice;
        CCaptureFormat format;
        if (m_device->GetFormat(format)) {
            choice.width = format.width;
            choice.height = format.height;
        }
        const CImageSourceSettings* settings = m_pFirstClient->GetSourceSettings();
        choice.framesPerSecond = settings ? settings->m_framesPerSecond : 0;
        m_device->StopStreaming();
        result = dialogs->ShowFormatDialog(owner, *m_device, choice);
        if (result) {
            // The device forgets a size it was given when it is plugged in again or the program
            // starts anew: a chosen size is set again whenever the device opens. A rate of 0 lets
            // the device stream at the motion-check period again.
            m_pFirstClient->ChangeSourceSettings([&choice](CImageSourceSettings& changed) {
                changed.m_width = choice.width;
                changed.m_height = choice.height;
                changed.m_resetFormat = TRUE;
                changed.m_framesPerSecond =
                    static_cast<float>(std::max(0.0, choice.framesPerSecond));
            });
            m_device->ChooseFormat(choice.width, choice.height, format);
        }
    } else {
        result = dialogs->ShowControlsDialog(owner, *m_device, true);
        if (result) {
            const int input = m_device->GetInput();
            const std::vector<CDeviceControlSetting> controls = ReadDeviceControls(*m_device);
            m_pFirstClient->ChangeSourceSettings([&](CImageSourceSettings& changed) {
                changed.m_input = input;
                changed.m_deviceControls = controls;
            });
        }
    }
    SetFormat(FALSE);
    Resume();
    if (wasRunning) {
        m_pFirstClient->StartAfterSourceDialog();
    }
    return result;
}

void CVfwSource::OnClientsChanged() {
    m_grabber.SetNotifyWindow(m_pFirstClient ? m_pFirstClient->GetSafeHwnd() : nullptr);
}
