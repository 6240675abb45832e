#pragma once

#include "imaging/node_cache_list.h"
#include "platform/win_types.h"

#include <cstddef>

class CCaptureDevice;

using HRESULT = LONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);

// Physical connector types of video inputs as the routes name them.
constexpr int kPhysConnVideoTuner = 1;
constexpr int kPhysConnVideoComposite = 2;
constexpr int kPhysConnVideoSVideo = 3;

// The selectable video inputs of a capture device, one route each, named by connector type.
// A V4L2 device switches its inputs itself, so a route has one step: the device's input.
class CCrossbarRouter {
public:
    explicit CCrossbarRouter(CCaptureDevice& device);
    ~CCrossbarRouter();
    CCrossbarRouter(const CCrossbarRouter&) = delete;
    CCrossbarRouter& operator=(const CCrossbarRouter&) = delete;

    HRESULT GetInputCount(LONG* count) const;
    HRESULT GetInputType(LONG index, LONG* type) const;
    // At most length − 1 characters and a terminating zero; E_FAIL for a bad index, a null
    // buffer or a length below 1.
    HRESULT GetInputName(LONG index, char* buffer, LONG length) const;
    static BOOL GetPinTypeName(char* buffer, LONG length, LONG type);
    // The result of the device's switch (S_OK), or E_FAIL.
    HRESULT SetInputIndex(LONG index);
    LONG GetRoutedIndex() const { return m_routedIndex; }

private:
    // One step of a route: the device input and its connector type.
    struct RouteElement {
        int input = 0;
        LONG physicalType = 0;
    };

    const RouteElement* GetRoute(LONG index) const;

    CCaptureDevice& m_device;
    CNodeCacheList m_routes{"RoutingList", 5};
    LONG m_routedIndex = -1;
};
