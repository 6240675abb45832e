#pragma once

#include "engine/kestra_relay.h"
#include "platform/kestra/kestra.h"
#include "platform/win_types.h"

#include <map>
#include <memory>
#include <string>

// The sound-capture library, bound at run time: all nine entry points or none. Without them the
// program records no sound; every call then answers null or FALSE. Use it on the GUI thread.
class CKestraLibrary {
public:
    CKestraLibrary() = default;
    ~CKestraLibrary();
    CKestraLibrary(const CKestraLibrary&) = delete;
    CKestraLibrary& operator=(const CKestraLibrary&) = delete;

    // "libkestra.so" in the program folder.
    static std::string DefaultPath();

    // Binds the nine entry points of the library at `path`; FALSE (and nothing bound) when the
    // library cannot be loaded or lacks one of them.
    BOOL Load(const std::string& path = DefaultPath());
    void Unload();
    BOOL IsBound() const { return m_module != nullptr; }

    void* KESTRA_CreateObject() const;
    void KESTRA_CloseKestra(void* object);
    BOOL KESTRA_FillDeviceList(void* object, const KestraComboBox& combo,
                               const std::string& device) const;
    // format may be null: nothing is selected then.
    BOOL KESTRA_FillFormatList(void* object, const KestraComboBox& combo, const std::string& device,
                               const char* format) const;
    BOOL KESTRA_CreateBuffer(void* object, const std::string& device,
                             const std::string& format) const;
    // Every filled buffer reaches `window` as UM_AUDIODATA on the GUI thread; none arrives after
    // KESTRA_CloseKestra, even one the library had already filled.
    BOOL KESTRA_SetNotifyWnd(void* object, HWND window);
    BOOL KESTRA_GetFormat(void* object, WAVEFORMATEX* format) const;

private:
    struct EntryPoints {
        decltype(&::KESTRA_CloseKestra) closeKestra = nullptr;
        decltype(&::KESTRA_IsCapturing) isCapturing = nullptr;
        decltype(&::KESTRA_OpenWave) openWave = nullptr;
        decltype(&::KESTRA_CreateObject) createObject = nullptr;
        decltype(&::KESTRA_CreateBuffer) createBuffer = nullptr;
        decltype(&::KESTRA_SetNotifyWnd) setNotifyWnd = nullptr;
        decltype(&::KESTRA_FillDeviceList) fillDeviceList = nullptr;
        decltype(&::KESTRA_FillFormatList) fillFormatList = nullptr;
        decltype(&::KESTRA_GetFormat) getFormat = nullptr;
    };

    void* m_module = nullptr;
    EntryPoints m_entry;
    std::map<void*, std::unique_ptr<CKestraRelay>> m_relays;
};
