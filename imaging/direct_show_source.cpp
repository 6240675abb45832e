/*
 * Opens a capture device by its listed name, sets its pixel format, frame rate and input, and
 * streams frames into the grabber, which notifies the first camera's window. OnFileReady then
 * turns each delivery into a frame for the waiting cameras. Open retries OpenOnce with successive
 * capture pins. OpenOnce runs, in order, device open, control restore, SetFormat, ConnectGraph and
 * ReadConnectedFormat. Settings are read from the first client, and what the device accepted, such
 * as size, depth and input, is written back into that client's settings. The settings dialogs stop
 * the stream, change the device, and then reconnect it or reopen it.
 */
#include "imaging/direct_show_source.h"

#include "imaging/capture_dialogs.h"
#include "imaging/device_controls.h"
#include "imaging/tuner_channel_plan.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"
#include "platform/string_ids.h"
#include "platform/string_table.h"
#include "platform/tick_clock.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

namespace {

// Each attempt asks for the next pixel format the device offers.
constexpr int kOpenAttempts = 5;
constexpr std::int64_t kUnitsPerSecond = kFrameTimeUnitsPerSecond;
// 100-ns units in one millisecond, used to turn the shared interval into a frame time.
constexpr std::int64_t kUnitsPerMillisecond = 10000;
constexpr int kControlsDialog = 3;
constexpr int kFormatDialog = 4;
constexpr int kChangeResolutionDialog = 5;
constexpr int kTunerDialog = 6;
constexpr LONG kInputNameLength = 260;
constexpr const char* kDisallowCrossbarValue = "Disallow Crossbar";

bool IsCrossbarDisallowed() {
    bool disallowed = false;
    // disallowed starts false and is returned as it stands unless ReadBool sets it.
    CRegistry(HKEY_CURRENT_USER).ReadBool(kDisallowCrossbarValue, disallowed, qm::GetProfileKey());
    return disallowed;
}

} // namespace

CDirectShowSource::CDirectShowSource(CImageSourceClient* client) : CImageSource(client) {
    const BITMAPINFOHEADER empty{};
    // Gives the source a frame format before any device is open.
    SetFrameFormat(&empty, sizeof(empty));
    // Each camera converts a frame straight into its image, instead of the device thread
    // converting it and the grabber and the camera copying it in turn.
    m_grabber.AcceptRawFrames(true);
}

CDirectShowSource::~CDirectShowSource() {
    Close();
}

int CDirectShowSource::GetType() {
    return kDeviceSourceType;
}

const CImageSourceSettings* CDirectShowSource::FirstSettings() const {
    return m_pFirstClient ? m_pFirstClient->GetSourceSettings() : nullptr;
}

BOOL CDirectShowSource::EnumDevices(std::vector<std::string>& names,
                                    std::vector<CCaptureDeviceInfo>* devices) {
    std::vector<CCaptureDeviceInfo> found = ListCaptureDevices();
    // Stable sort: devices that tie on both name and bus keep the order they were listed in.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.name != b.name ? a.name < b.name : a.busInfo < b.busInfo;
    });
    names.clear();
    for (const CCaptureDeviceInfo& device : found) {
        names.push_back(device.name);
    }
    // Runs after the sort, so repeated names are numbered in sorted order.
    MakeDeviceNamesUnique(names);
    if (devices) {
        *devices = std::move(found);
    }
    return TRUE;
}

BOOL CDirectShowSource::Open() {
    Close();
    // A device that does not start is tried with each further pixel format it offers; after
    // the last the open counts as done with the error text, and the capture window's watchdog
    // reopens the source after the silence.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        CloseDevice();
        // The attempt number serves as the capture pin that SetFormat hands to ChooseFormat.
        // Attempt 0 is the first format offered, attempt 4 the fifth.
        m_capturePin = attempt;
        m_errorText.clear();
        m_routeCount = 0;
        // A failure to find, create or open the device ends Open at once; only a device that opens
        // but will not run is retried.
        const BOOL opened = OpenOnce();
        if (!opened) {
            CloseDevice();
            return FALSE;
        }
        if (Run()) {
            return TRUE;
        }
        // A device that is busy after a failed start is not retried with another format.
        if (m_device->IsBusy()) {
            m_errorText = qm::LoadString(IDS_CANNOT_CONNECT_GRABBER);
            CloseDevice();
            return FALSE;
        }
    }
    m_errorText = qm::LoadString(IDS_CANNOT_START_DEVICE);
    return TRUE;
}

BOOL CDirectShowSource::OpenOnce() {
    const CImageSourceSettings* settings = FirstSettings();
    const std::string deviceName = settings ? settings->m_deviceName : std::string();
    std::vector<std::string> names;
    std::vector<CCaptureDeviceInfo> devices;
    EnumDevices(names, &devices);
    // Device names are matched case-insensitively. The position found indexes devices, because
    // EnumDevices fills both in the same order.
    const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
        return strcasecmp(name.c_str(), deviceName.c_str()) == 0;
    });
    if (found == names.end()) {
        m_errorText = qm::FormatString(IDS_DRIVER_NOT_FOUND, deviceName.c_str());
        return FALSE;
    }
    const CCaptureDeviceInfo& info = devices[static_cast<std::size_t>(found - names.begin())];
    m_device = MakeCaptureDevice(info);
    if (!m_device) {
        m_errorText = qm::LoadString(IDS_NO_FILTER_GRAPH);
        return FALSE;
    }
    if (!m_device->Open()) {
        // A busy device fails the open, so the camera can share the source that holds it.
        m_errorText = qm::LoadString(m_device->IsBusy() ? IDS_CANNOT_CONNECT_GRABBER
                                                        : IDS_NO_DEVICE_IN_GRAPH);
        return FALSE;
    }
    m_infoText = info.version;
    // A device plugged in again, or opened after a restart, has forgotten the camera's picture.
    ApplyDeviceControls(*m_device, settings->m_deviceControls);
    // A format that cannot be set only leaves error text. ConnectGraph then checks the format the
    // device actually has.
    SetFormat(TRUE);
    if (!ConnectGraph()) {
        return FALSE;
    }
    ReadConnectedFormat();
    // Only a device currently routed to a tuner input tries the camera's channel. A refused
    // channel is recorded for the first camera, and the open still succeeds.
    if (settings->m_channel != -1 && CurrentRouteType() == kPhysConnVideoTuner &&
        !SetChannel(settings->m_channel, settings->m_videoSubChannel,
                    settings->m_audioSubChannel)) {
        RefuseWish(*m_pFirstClient, qm::FormatString(IDS_CHANNEL_REFUSED, settings->m_channel));
    }
    return TRUE;
}

BOOL CDirectShowSource::SetFormat(BOOL apply) {
    // Read before the device check, so the shared interval stays current even with no device or
    // settings.
    m_sharedInterval = GetSharedInterval();
    const CImageSourceSettings* settings = FirstSettings();
    if (!m_device || !settings) {
        return TRUE;
    }
    if (apply) {
        CCaptureFormat current;
        m_device->GetFormat(current);
        CCaptureFormat format;
        // A width or height of 0 in the settings keeps the device's current value.
        if (!m_device->ChooseFormat(settings->m_width ? settings->m_width : current.width,
                                    settings->m_height ? settings->m_height : current.height,
                                    format, m_capturePin)) {
            m_errorText = qm::LoadString(IDS_CANNOT_SET_MEDIA_TYPE);
        }
    }
    // In 100-ns units, kept in floating point: a rate from the camera file may be anything.
    double frameTime = 0;
    if (settings->m_framesPerSecond != 0) {
        // Example: 30 fps gives 10,000,000 / 30 = 333,333.3, truncated to 333,333 units.
        frameTime = std::trunc(static_cast<double>(kUnitsPerSecond) / settings->m_framesPerSecond);
    }
    if (settings->m_setFrameRate) {
        // Two frames per frame request of the fastest camera sharing the device.
        frameTime = static_cast<double>(m_sharedInterval) * kUnitsPerMillisecond / 2;
    }
    std::uint32_t wantedNumerator = 0;
    std::uint32_t wantedDenominator = 0;
    if (FrameIntervalFromUnits(frameTime, wantedNumerator, wantedDenominator)) {
        std::uint32_t numerator = 0;
        std::uint32_t denominator = 0;
        const bool known = m_device->GetFrameInterval(numerator, denominator);
        // The interval is set only when the device reports none, or when its interval in 100-ns
        // units differs from wantedNumerator.
        if (!known || std::uint64_t{numerator} * kUnitsPerSecond / denominator != wantedNumerator) {
            if (!m_device->SetFrameInterval(wantedNumerator, wantedDenominator)) {
                m_errorText = qm::LoadString(IDS_CANNOT_SET_MEDIA_TYPE);
            }
        }
    }
    // Always TRUE; failures show only in m_errorText.
    return TRUE;
}

BOOL CDirectShowSource::ConnectGraph() {
    const CImageSourceSettings* settings = FirstSettings();
    if (!m_device || !settings) {
        return FALSE;
    }
    m_currentInput = settings->m_input;
    CCaptureFormat format;
    // Without a pixel format the converter handles, the graph is not connected.
    if (!m_device->GetFormat(format) || !IsConvertiblePixelFormat(format.pixelFormat)) {
        m_errorText = qm::LoadString(IDS_CANNOT_SET_MEDIA_TYPE);
        return FALSE;
    }
    m_router.reset();
    m_routeCount = 0;
    // With the crossbar disallowed, no router is made, m_routeCount stays 0, and input switching
    // and tuner dialogs are unavailable.
    if (!IsCrossbarDisallowed()) {
        const std::vector<CCaptureInput> inputs = m_device->EnumInputs();
        const bool hasTuner = std::any_of(inputs.begin(), inputs.end(), [](const auto& input) {
            return input.type == kInputTypeTuner;
        });
        // One input and no tuner leaves nothing to route.
        if (inputs.size() > 1 || hasTuner) {
            m_router = std::make_unique<CCrossbarRouter>(*m_device);
            LONG count = 0;
            m_router->GetInputCount(&count);
            m_routeCount = count;
            // An input the device does not have is refused: the camera keeps its wish and is
            // passed over, and the device takes its first composite input meanwhile.
            bool refused = false;
            // -1 means no particular input; below -1 or at or past the route count is out of
            // range.
            if (m_currentInput < -1 || m_currentInput >= m_routeCount) {
                RefuseWish(*m_pFirstClient, qm::FormatString(IDS_INPUT_REFUSED, m_currentInput));
                m_currentInput = -1;
                refused = true;
            }
            // Stops at the first composite input. If there is none, m_currentInput stays -1.
            for (LONG index = 0; m_currentInput == -1 && index < count; ++index) {
                LONG type = 0;
                if (m_router->GetInputType(index, &type) == S_OK &&
                    type == kPhysConnVideoComposite) {
                    m_currentInput = index;
                }
            }
            // Without a valid current input, the route count drops to 0, so SetInput and
            // CurrentRouteType treat the device as unrouted.
            if (m_currentInput < 0 || m_currentInput >= m_routeCount) {
                m_routeCount = 0;
            }
            if (m_routeCount != 0) {
                m_router->SetInputIndex(m_currentInput);
            }
            // Returns before the write-back below, so the camera's settings keep the input it
            // asked for.
            if (refused) {
                m_preview = FALSE;
                return TRUE;
            }
        }
    }
    const int currentInput = m_currentInput;
    m_pFirstClient->ChangeSourceSettings(
        [currentInput](CImageSourceSettings& changed) { changed.m_input = currentInput; });
    m_preview = FALSE;
    return TRUE;
}

BOOL CDirectShowSource::ReadConnectedFormat() {
    CCaptureFormat format;
    if (!m_device || !m_device->GetFormat(format)) {
        return FALSE;
    }
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    // Example: an interval of 1/30 gives 1 × 10,000,000 / 30 = 333,333 units.
    m_frameDuration = m_device->GetFrameInterval(numerator, denominator)
                          ? static_cast<std::int64_t>(numerator) * kUnitsPerSecond / denominator
                          : 0;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = format.width;
    header.biHeight = format.height;
    header.biPlanes = 1;
    // Frames reach the cameras as 24-bit DIBs, whatever the device's own pixel format.
    header.biBitCount = 24;
    header.biSizeImage = DibStride24(format.width) * static_cast<std::uint32_t>(format.height);
    SetFrameFormat(&header, sizeof(header));
    m_pFirstClient->ChangeSourceSettings([&format](CImageSourceSettings& changed) {
        changed.m_width = format.width;
        changed.m_height = format.height;
        changed.m_depth = 24;
    });
    return TRUE;
}

BOOL CDirectShowSource::Run() {
    if (!m_device) {
        return FALSE;
    }
    // Set before streaming starts, so the first frame's notice goes to the current first camera's
    // window.
    m_grabber.SetNotifyWindow(m_pFirstClient->GetSafeHwnd());
    if (!m_device->StartStreaming(&m_grabber)) {
        m_errorText = qm::LoadString(IDS_CANNOT_START_DEVICE);
        return FALSE;
    }
    return TRUE;
}

BOOL CDirectShowSource::StopGraph() {
    if (m_device) {
        m_device->StopStreaming();
    }
    return TRUE;
}

BOOL CDirectShowSource::Resume() {
    StopGraph();
    // FALSE re-applies only the frame rate, keeping the pixel format already set.
    SetFormat(FALSE);
    ReadConnectedFormat();
    // The result of Run is not checked; Resume always reports TRUE.
    Run();
    return TRUE;
}

void CDirectShowSource::Stop(BOOL full) {
    if (full) {
        // A partial stop leaves the device streaming.
        StopGraph();
    }
}

void CDirectShowSource::OnSize(UINT, int, int) {
    // Nothing draws into the window by itself.
}

void CDirectShowSource::CloseDevice() {
    if (m_device) {
        StopGraph();
        // The router is made from the device, so it is released before the device is closed.
        m_router.reset();
        m_device->Close();
        m_device.reset();
    }
    m_routeCount = 0;
    // A frame still held from the closed device is dropped.
    m_grabber.Discard();
}

void CDirectShowSource::Close() {
    CloseDevice();
    m_capturePin = 0;
}

int CDirectShowSource::CurrentRouteType() const {
    LONG type = 0;
    // 0 stands for "no route type" whenever there is no router, no usable route, or the query
    // fails.
    if (!m_router || m_routeCount == 0 || m_router->GetInputType(m_currentInput, &type) != S_OK) {
        return 0;
    }
    return static_cast<int>(type);
}

void CDirectShowSource::GetInputs(std::vector<std::string>& names, std::vector<int>& ids) {
    if (!m_router) {
        return;
    }
    for (int index = 0; index < m_routeCount; ++index) {
        char name[kInputNameLength] = {};
        // Inputs whose name cannot be read are skipped. names and ids stay paired, but ids may
        // then have gaps.
        if (m_router->GetInputName(index, name, kInputNameLength) == S_OK) {
            names.emplace_back(name);
            ids.push_back(index);
        }
    }
}

BOOL CDirectShowSource::SetInput(int index) {
    if (!m_router || index < 0 || index >= m_routeCount || m_router->SetInputIndex(index) != S_OK) {
        return FALSE;
    }
    m_currentInput = index;
    return TRUE;
}

int CDirectShowSource::GetChannel() {
    if (!m_router) {
        return 0;
    }
    CCaptureTuner tuner;
    std::uint32_t frequency = 0;
    int channel = -1;
    // lowUnits tells the channel plan how the tuner's frequency figures are scaled.
    if (!m_device->GetTuner(tuner) || !m_device->GetFrequency(frequency) ||
        !FrequencyToChannel(GetTunerChannelPlan(), frequency, tuner.lowUnits, channel)) {
        return -1;
    }
    return channel;
}

BOOL CDirectShowSource::SetChannel(int channel, int, int) {
    // The sub-channels are kept in the settings; analogue tuners have no use for them.
    CCaptureTuner tuner;
    if (!m_router || !m_device->GetTuner(tuner)) {
        return FALSE;
    }
    const CChannelPlan& plan = GetTunerChannelPlan();
    std::uint32_t frequency = 0;
    // A frequency outside the tuner's range is refused before anything is sent to the device.
    if (!ChannelToFrequency(plan, channel, tuner.lowUnits, frequency) ||
        frequency < tuner.rangeLow || frequency > tuner.rangeHigh) {
        return FALSE;
    }
    // The plan's standard is set before the frequency.
    m_device->SetStandard(plan.standard);
    return m_device->SetFrequency(frequency) ? TRUE : FALSE;
}

BOOL CDirectShowSource::CanPreview() {
    // No device draws into the window by itself.
    return FALSE;
}

BOOL CDirectShowSource::SetPreview(BOOL) {
    // The graph is rebuilt with the (new) first client's settings: format, rate and routing.
    const BOOL wasRunning = m_pFirstClient->m_running;
    Close();
    if (!Open()) {
        return FALSE;
    }
    if (wasRunning) {
        m_pFirstClient->StartAfterSourceDialog();
    }
    m_preview = FALSE;
    return TRUE;
}

void CDirectShowSource::GetSettingsDialogs(std::vector<std::string>& names, std::vector<int>& ids) {
    if (!m_device) {
        return;
    }
    names.push_back(qm::LoadString(IDS_VIDEO_CAPTURE_FILTER));
    ids.push_back(kControlsDialog);
    names.push_back(qm::LoadString(IDS_VIDEO_CAPTURE_PIN));
    ids.push_back(kFormatDialog);
    CCaptureTuner tuner;
    if (CurrentRouteType() == kPhysConnVideoTuner && m_device->GetTuner(tuner)) {
        names.push_back(qm::LoadString(IDS_TV_TUNER));
        ids.push_back(kTunerDialog);
    }
}

BOOL CDirectShowSource::ShowSettingsDialog(int id) {
    CCaptureDialogs* dialogs = GetCaptureDialogs();
    // No DV decoder exists here, so the change-resolution dialog is never offered.
    if (!m_device || !dialogs || id == kChangeResolutionDialog ||
        (id != kControlsDialog && id != kFormatDialog && id != kTunerDialog)) {
        return FALSE;
    }
    const DialogScope shown(*this);
    const CImageSourceSettings* settings = FirstSettings();
    // A live settings window, when there is one, owns the dialog; otherwise the first camera's
    // window does.
    HWND owner = settings && settings->m_liveSettingsWnd ? settings->m_liveSettingsWnd
                                                         : m_pFirstClient->GetSafeHwnd();
    const BOOL wasRunning = m_pFirstClient->m_running;
    // The tuner dialog retunes a running device; the other dialogs stop the camera and the stream
    // first.
    if (id != kTunerDialog) {
        m_pFirstClient->StopForSourceDialog();
        StopGraph();
    }
    if (id == kControlsDialog) {
        if (dialogs->ShowControlsDialog(owner, *m_device, false)) {
            const std::vector<CDeviceControlSetting> controls = ReadDeviceControls(*m_device);
            m_pFirstClient->ChangeSourceSettings([&controls](CImageSourceSettings& changed) {
                changed.m_deviceControls = controls;
            });
        }
    } else if (id == kFormatDialog) {
        CCaptureFormatChoice choice;
        CCaptureFormat format;
        if (m_device->GetFormat(format)) {
            choice.width = format.width;
            choice.height = format.height;
        }
        // Example: 333,333 units per frame gives 10,000,000 / 333,333 ≈ 30.0 fps.
        choice.framesPerSecond = m_frameDuration ? static_cast<double>(kUnitsPerSecond) /
                                                       static_cast<double>(m_frameDuration)
                                                 : 0;
        if (dialogs->ShowFormatDialog(owner, *m_device, choice)) {
            // The size chosen in the dialog is applied, and format receives what the device
            // accepted.
            m_device->ChooseFormat(choice.width, choice.height, format, m_capturePin);
            std::uint32_t numerator = 0;
            std::uint32_t denominator = 0;
            if (choice.framesPerSecond > 0 &&
                FrameIntervalFromUnits(static_cast<double>(kUnitsPerSecond) /
                                           choice.framesPerSecond,
                                       numerator, denominator)) {
                m_device->SetFrameInterval(numerator, denominator);
            }
            // A device that reports no rate leaves "FramesPerSecond" as it was.
            const bool rateKnown = m_device->GetFrameInterval(numerator, denominator);
            if (rateKnown) {
                m_frameDuration =
                    static_cast<std::int64_t>(numerator) * kUnitsPerSecond / denominator;
            }
            const std::int64_t duration = m_frameDuration;
            const CCaptureFormat accepted = format;
            m_pFirstClient->ChangeSourceSettings([&](CImageSourceSettings& changed) {
                changed.m_width = accepted.width;
                changed.m_height = accepted.height;
                if (rateKnown && duration > 0) {
                    changed.m_framesPerSecond =
                        static_cast<float>(static_cast<double>(kUnitsPerSecond) / duration);
                }
            });
        }
    } else {
        // The camera's channel wish is cleared before the tuner dialog opens.
        m_pFirstClient->ChangeSourceSettings(
            [](CImageSourceSettings& changed) { changed.m_channel = -1; });
        CCaptureTunerChoice choice{GetTunerChannelPlan().name, GetChannel()};
        if (dialogs->ShowTunerDialog(owner, *m_device, choice)) {
            SetTunerChannelPlan(choice.plan);
            SetChannel(choice.channel, -1, -1);
        }
        // The channel is read back after the dialog, so the settings hold the tuner's actual
        // channel (or -1) rather than the choice made.
        const int channel = GetChannel();
        m_pFirstClient->ChangeSourceSettings(
            [channel](CImageSourceSettings& changed) { changed.m_channel = channel; });
        // The stream was never stopped, so no reconnect or restart follows.
        return TRUE;
    }
    // If the device cannot be connected again with its new format, it is closed and opened afresh.
    if (!ConnectGraph()) {
        Close();
        if (!Open()) {
            return FALSE;
        }
    } else {
        ReadConnectedFormat();
        Run();
    }
    if (wasRunning) {
        m_pFirstClient->StartAfterSourceDialog();
    }
    return TRUE;
}

BOOL CDirectShowSource::HasStreamEnded() {
    return m_device && m_device->HasStreamEnded() ? TRUE : FALSE;
}

void CDirectShowSource::OnFileReady() {
    BITMAPINFOHEADER header{};
    std::optional<CCaptureFormat> rawFormat;
    // The device's buffer, read in place by the cameras and handed back when they are served.
    CCaptureLoan lent;
    // No delivery means there is nothing to serve.
    if (!m_grabber.TakeDelivery(m_frame, header, m_errorText, &rawFormat, &lent)) {
        return;
    }
    // Without a raw format, m_frame already holds a DIB with the header just taken.
    if (!rawFormat) {
        SetFrameFormat(&header, sizeof(header));
        CCapturedFrame frame(header, m_frame.data(), m_frame.size());
        ServeWaitingClients(frame);
        return;
    }
    const auto sameFormat = [](const CCaptureFormat& a, const CCaptureFormat& b) {
        return a.pixelFormat == b.pixelFormat && a.width == b.width && a.height == b.height &&
               a.bytesPerLine == b.bytesPerLine && a.imageSize == b.imageSize;
    };
    // The row converter is rebuilt only when any format field changes.
    if (!m_rowFormat || !sameFormat(*m_rowFormat, *rawFormat)) {
        m_rowFormat.reset();
        if (!m_rowConverter.SetFormat(*rawFormat)) {
            // The frame is dropped. m_rowFormat stays empty, so the next frame tries the format
            // again.
            return;
        }
        m_rowFormat = rawFormat;
    }
    SetFrameFormat(&m_rowConverter.GetHeader(), sizeof(BITMAPINFOHEADER));
    // A lent buffer is read in place; otherwise the bytes the grabber copied into m_frame are
    // used.
    CCapturedFrame frame(m_rowConverter, lent.IsLent() ? lent.GetBytes() : m_frame.data(),
                         lent.IsLent() ? lent.GetLength() : m_frame.size(), m_dib);
    ServeWaitingClients(frame);
}
