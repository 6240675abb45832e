/*
 * Lists a capture device's video inputs as routes and switches the device between them. The
 * constructor walks the device's inputs once and keeps one heap-allocated RouteElement per
 * accepted input in m_routes; the router owns them and frees them in its destructor. Every query
 * finds its route by walking that list from the head, so indices are positions in m_routes, not
 * device input numbers. SetInputIndex maps a position back to its device input and remembers the
 * position only when the device accepted the switch.
 */
#include "imaging/crossbar_router.h"

#include "platform/capture/capture_device.h"

#include <cstring>
#include <utility>

namespace {

// Connector type codes and the names GetPinTypeName gives them; video codes lie below
// kFirstAudioType, audio codes from it upward.
constexpr std::pair<LONG, const char*> kPinTypeNames[] = {{1, "Video Tuner"},
                                                          {2, "Video Composite"},
                                                          {3, "Video SVideo"},
                                                          {4, "Video RGB"},
                                                          {5, "Video YRYBY"},
                                                          {6, "Video SerialDigital"},
                                                          {7, "Video ParallelDigital"},
                                                          {8, "Video SCSI"},
                                                          {9, "Video AUX"},
                                                          {10, "Video 1394"},
                                                          {11, "Video USB"},
                                                          {12, "Video Decoder"},
                                                          {13, "Video Encoder"},
                                                          {4096, "Audio Tuner"},
                                                          {4097, "Audio Line"},
                                                          {4098, "Audio Mic"},
                                                          {4099, "Audio AESDigital"},
                                                          {4100, "Audio SPDIFDigital"},
                                                          {4101, "Audio SCSI"},
                                                          {4102, "Audio AUX"},
                                                          {4103, "Audio 1394"},
                                                          {4104, "Audio USB"},
                                                          {4105, "Audio Decoder"}};
constexpr const char* kUnknownPinType = "Unknown";
constexpr LONG kFirstAudioType = 4096;

// Any input kind other than tuner or S-Video is reported as a composite connector.
LONG PhysicalType(int inputType) {
    switch (inputType) {
    case kInputTypeTuner:
        return kPhysConnVideoTuner;
    case kInputTypeSVideo:
        return kPhysConnVideoSVideo;
    default:
        return kPhysConnVideoComposite;
    }
}

} // namespace

CCrossbarRouter::CCrossbarRouter(CCaptureDevice& device) : m_device(device) {
    // Counts every enumerated input, kept or not, so a route's input stays the device's own
    // enumeration position; if input 0 were dropped, route 0 would carry input 1.
    int index = 0;
    for (const CCaptureInput& input : device.EnumInputs()) {
        const LONG type = PhysicalType(input.type);
        // Audio inputs never become routes.
        if (type < kFirstAudioType) {
            m_routes.AddTail(new RouteElement{index, type});
        }
        ++index;
    }
}

CCrossbarRouter::~CCrossbarRouter() {
    while (m_routes.GetCount() > 0) {
        delete static_cast<RouteElement*>(m_routes.RemoveHead());
    }
}

const CCrossbarRouter::RouteElement* CCrossbarRouter::GetRoute(LONG index) const {
    // Negative or past-the-end positions give null, which each caller turns into E_FAIL.
    if (index < 0 || static_cast<std::size_t>(index) >= m_routes.GetCount()) {
        return nullptr;
    }
    CNodeCacheList::Position position = m_routes.GetHeadPosition();
    // The list is walked from its head, so finding position n takes n steps.
    for (LONG i = 0; i < index; ++i) {
        m_routes.GetNext(position);
    }
    return static_cast<const RouteElement*>(m_routes.GetAt(position));
}

HRESULT CCrossbarRouter::GetInputCount(LONG* count) const {
    *count = static_cast<LONG>(m_routes.GetCount());
    return S_OK;
}

HRESULT CCrossbarRouter::GetInputType(LONG index, LONG* type) const {
    const RouteElement* route = GetRoute(index);
    if (!route) {
        return E_FAIL;
    }
    *type = route->physicalType;
    return S_OK;
}

HRESULT CCrossbarRouter::GetInputName(LONG index, char* buffer, LONG length) const {
    const RouteElement* route = GetRoute(index);
    if (!route || !buffer || length < 1) {
        return E_FAIL;
    }
    // The name comes from the route's connector type, not from the device, so two composite inputs
    // both read as Video Composite.
    GetPinTypeName(buffer, length, route->physicalType);
    return S_OK;
}

BOOL CCrossbarRouter::GetPinTypeName(char* buffer, LONG length, LONG type) {
    if (!buffer || length < 1) {
        return FALSE;
    }
    const char* name = kUnknownPinType;
    // A type missing from the table keeps the Unknown name, and the call still returns TRUE.
    for (const auto& [pinType, pinName] : kPinTypeNames) {
        if (pinType == type) {
            name = pinName;
        }
    }
    // Truncates so the terminating zero fits: Video Composite (15 characters) with a length of 8
    // gives Video C and a zero.
    const std::size_t copied = std::min(std::strlen(name), static_cast<std::size_t>(length - 1));
    std::memcpy(buffer, name, copied);
    buffer[copied] = '\0';
    return TRUE;
}

HRESULT CCrossbarRouter::SetInputIndex(LONG index) {
    const RouteElement* route = GetRoute(index);
    if (!route || !m_device.SetInput(route->input)) {
        return E_FAIL;
    }
    // Set only after the device accepted the switch, so a failure leaves the previous index, or -1
    // before any success, in place.
    m_routedIndex = index;
    return S_OK;
}
