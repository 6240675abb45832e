#pragma once

#include "platform/win_types.h"

class CImageStore;

// What a worker hands the camera's image list view with UM_GETIMAGELIST (wParam points to it).
// The view passes it the camera's records on the GUI thread, the only thread that may read them
// while they can change or go, and answers TRUE; the request keeps what it needs of them (an
// upload run gives back the marks of its last page this way).
class CImageListRequest {
public:
    virtual void CopyImageList(const CImageStore& store) = 0;

protected:
    ~CImageListRequest() = default;
};

// The list view's answer to UM_GETIMAGELIST.
inline LRESULT AnswerImageListRequest(WPARAM request, const CImageStore& store) {
    reinterpret_cast<CImageListRequest*>(request)->CopyImageList(store);
    return TRUE;
}
