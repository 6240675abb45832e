/*
 * Exposes the capture object to C callers. KESTRA_CreateObject hands out a CCapture as an opaque
 * pointer, every other call casts it back and returns FALSE on a null handle, and
 * KESTRA_CloseKestra deletes it. The list calls fill a caller's combo box through its callbacks
 * and context, marking the entry equal to the stored device or format text. KESTRA_CreateBuffer
 * starts capture with those same texts.
 */
#include "platform/kestra/kestra.h"
#include "platform/kestra/kestra_capture.h"
#include "platform/kestra/kestra_formats.h"

#include <new>
#include <string>
#include <vector>

namespace {

kestra::CCapture* Capture(void* object) {
    return static_cast<kestra::CCapture*>(object);
}

// Null becomes an empty string, since building a std::string from a null pointer is undefined.
std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

// Clears the box, then adds entries in order. When several entries equal selected, the last one
// ends up chosen; when none does, no selection is set here.
void FillCombo(const KestraComboBox* combo, const std::vector<std::string>& entries,
               const std::string& selected) {
    combo->resetContent(combo->context);
    for (const std::string& entry : entries) {
        int index = combo->addString(combo->context, entry.c_str());
        if (entry == selected) {
            combo->setCurSel(combo->context, index);
        }
    }
}

} // namespace

extern "C" {

void* KESTRA_CreateObject() {
    return new (std::nothrow) kestra::CCapture;
}

void KESTRA_CloseKestra(void* object) {
    delete Capture(object);
}

BOOL KESTRA_IsCapturing(void* object) {
    return object != nullptr && Capture(object)->IsCapturing();
}

BOOL KESTRA_OpenWave(void*, const char*) {
    return FALSE;
}

BOOL KESTRA_FillDeviceList(void* object, const KestraComboBox* combo, const char* device) {
    if (object == nullptr || combo == nullptr) {
        return FALSE;
    }
    FillCombo(combo, kestra::CaptureDevices(), Text(device));
    return TRUE;
}

BOOL KESTRA_FillFormatList(void* object, const KestraComboBox* combo, const char* device,
                           const char* format) {
    if (object == nullptr || combo == nullptr) {
        return FALSE;
    }
    std::vector<std::string> texts;
    for (const WAVEFORMATEX& accepted : kestra::AcceptedFormats(Text(device))) {
        texts.push_back(kestra::FormatText(accepted));
    }
    FillCombo(combo, texts, Text(format));
    return TRUE;
}

BOOL KESTRA_CreateBuffer(void* object, const char* device, const char* format) {
    return object != nullptr && Capture(object)->Start(Text(device), Text(format));
}

BOOL KESTRA_SetNotifyWnd(void* object, const KestraNotifyWnd* window) {
    if (object == nullptr) {
        return FALSE;
    }
    Capture(object)->SetNotifyWindow(window);
    return TRUE;
}

BOOL KESTRA_GetFormat(void* object, WAVEFORMATEX* format) {
    return object != nullptr && format != nullptr && Capture(object)->GetFormat(*format);
}

} // extern "C"
