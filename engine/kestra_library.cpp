/*
 * Loads a capture library at run time, binds its nine KESTRA_ entry points and forwards calls to
 * them, each wrapper giving nullptr or FALSE while nothing is bound. For each object given a
 * notify window it owns a relay, kept in m_relays until that object is closed or the library
 * unloaded. Load replaces any earlier library; the destructor unloads, closing open objects before
 * the module goes.
 */
#include "engine/kestra_library.h"

#include "platform/string_table.h"

#include <dlfcn.h>

namespace {

// Looks the symbol up in module and stores it cast to the pointer's type; true when found.
template <typename Function> bool Bind(void* module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(module, name));
    return function != nullptr;
}

} // namespace

CKestraLibrary::~CKestraLibrary() {
    Unload();
}

std::string CKestraLibrary::DefaultPath() {
    return qm::ProgramFolder() + "libkestra.so";
}

BOOL CKestraLibrary::Load(const std::string& path) {
    Unload();
    // RTLD_NOW resolves all of the library's references now, so a library missing one fails here
    // rather than at a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        return FALSE;
    }
    EntryPoints entry;
    // Bitwise & makes every Bind run even after one fails; all is true only when all nine were
    // found.
    bool all = Bind(module, "KESTRA_CloseKestra", entry.closeKestra) &
               Bind(module, "KESTRA_IsCapturing", entry.isCapturing) &
               Bind(module, "KESTRA_OpenWave", entry.openWave) &
               Bind(module, "KESTRA_CreateObject", entry.createObject) &
               Bind(module, "KESTRA_CreateBuffer", entry.createBuffer) &
               Bind(module, "KESTRA_SetNotifyWnd", entry.setNotifyWnd) &
               Bind(module, "KESTRA_FillDeviceList", entry.fillDeviceList) &
               Bind(module, "KESTRA_FillFormatList", entry.fillFormatList) &
               Bind(module, "KESTRA_GetFormat", entry.getFormat);
    // Nothing is kept on failure: the module is closed, and m_module and m_entry stay as Unload
    // left them.
    if (!all) {
        ::dlclose(module);
        return FALSE;
    }
    m_module = module;
    m_entry = entry;
    return TRUE;
}

void CKestraLibrary::Unload() {
    // A capture still running would call its relay: end it first.
    for (auto& [object, relay] : m_relays) {
        m_entry.closeKestra(object);
    }
    m_relays.clear();
    if (m_module != nullptr) {
        ::dlclose(m_module);
        m_module = nullptr;
    }
    // Clears every entry point, so nothing calls into the closed module.
    m_entry = EntryPoints{};
}

void* CKestraLibrary::KESTRA_CreateObject() const {
    return IsBound() ? m_entry.createObject() : nullptr;
}

void CKestraLibrary::KESTRA_CloseKestra(void* object) {
    if (IsBound() && object != nullptr) {
        m_entry.closeKestra(object);
        // The relay is destroyed only after the library closed the object, so no notification
        // reaches a destroyed relay.
        m_relays.erase(object);
    }
}

BOOL CKestraLibrary::KESTRA_FillDeviceList(void* object, const KestraComboBox& combo,
                                           const std::string& device) const {
    return IsBound() && m_entry.fillDeviceList(object, &combo, device.c_str());
}

BOOL CKestraLibrary::KESTRA_FillFormatList(void* object, const KestraComboBox& combo,
                                           const std::string& device, const char* format) const {
    return IsBound() && m_entry.fillFormatList(object, &combo, device.c_str(), format);
}

BOOL CKestraLibrary::KESTRA_CreateBuffer(void* object, const std::string& device,
                                         const std::string& format) const {
    return IsBound() && m_entry.createBuffer(object, device.c_str(), format.c_str());
}

BOOL CKestraLibrary::KESTRA_SetNotifyWnd(void* object, HWND window) {
    if (!IsBound() || object == nullptr) {
        return FALSE;
    }
    auto relay = std::make_unique<CKestraRelay>(window);
    // If the library refuses the window, the new relay is dropped and any earlier relay for the
    // object stays in place.
    if (!m_entry.setNotifyWnd(object, relay->NotifyWnd())) {
        return FALSE;
    }
    // The library no longer calls the relay it had before.
    m_relays[object] = std::move(relay);
    return TRUE;
}

BOOL CKestraLibrary::KESTRA_GetFormat(void* object, WAVEFORMATEX* format) const {
    return IsBound() && m_entry.getFormat(object, format);
}
