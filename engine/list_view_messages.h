#pragma once

#include "platform/win_types.h"

// Messages that workers send to a camera's image list view, which owns its stored-image records
// on the GUI thread.
constexpr UINT UM_IMAGEDONE = WM_USER + 1;      // wParam the record, lParam its index
constexpr UINT UM_GETIMAGELIST = WM_USER + 11;  // wParam a CImageListRequest (image_list.h)
constexpr UINT UM_GETIMAGECOUNT = WM_USER + 12; // returns the number of records
