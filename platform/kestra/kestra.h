#pragma once

// The sound-capture library's interface. The programs never link it: they look its nine entry
// points up by name at run time, and without all nine they record no sound.

#include "platform/win_types.h"
#include "platform/window_messages.h"

// The library posts each filled buffer to its notify window with UM_AUDIODATA.

// Stands in for the combo box window the list functions fill.
struct KestraComboBox {
    void* context;
    void (*resetContent)(void* context);
    int (*addString)(void* context, const char* text);
    void (*setCurSel)(void* context, int index);
};

// Stands in for the notify window. The library calls sendMessage on its capture thread; the
// buffer is valid only during the call, and no call starts after KESTRA_CloseKestra returned.
struct KestraNotifyWnd {
    void* context;
    void (*sendMessage)(void* context, UINT message, WPARAM wParam, LPARAM lParam);
};

// The entry points are the library's only exported symbols.
#define KESTRA_API __attribute__((visibility("default")))

extern "C" {

// A new sound object, or null.
KESTRA_API void* KESTRA_CreateObject();
// Stops capturing, waits for the capture thread and frees the object.
KESTRA_API void KESTRA_CloseKestra(void* object);
// TRUE while the object captures.
KESTRA_API BOOL KESTRA_IsCapturing(void* object);
// Wave files are not read by this library: always FALSE.
KESTRA_API BOOL KESTRA_OpenWave(void* object, const char* fileName);
// Fills the combo with the capture devices and selects `device` when present.
KESTRA_API BOOL KESTRA_FillDeviceList(void* object, const KestraComboBox* combo,
                                      const char* device);
// Fills the combo with the formats `device` accepts and selects `format` (may be null).
KESTRA_API BOOL KESTRA_FillFormatList(void* object, const KestraComboBox* combo, const char* device,
                                      const char* format);
// Starts capturing from `device` in `format`; FALSE when that cannot start.
KESTRA_API BOOL KESTRA_CreateBuffer(void* object, const char* device, const char* format);
// From now on every filled buffer goes to `window` (copied; null stops delivery).
KESTRA_API BOOL KESTRA_SetNotifyWnd(void* object, const KestraNotifyWnd* window);
// The format of the buffers; FALSE before capturing started.
KESTRA_API BOOL KESTRA_GetFormat(void* object, WAVEFORMATEX* format);

} // extern "C"
