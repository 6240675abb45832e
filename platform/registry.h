#pragma once

#include "platform/registry_store.h"
#include "platform/win_types.h"

#include <string>

using HKEY = qm::RegistryRoot;
inline constexpr HKEY HKEY_CLASSES_ROOT = qm::RegistryRoot::ClassesRoot;
inline constexpr HKEY HKEY_CURRENT_USER = qm::RegistryRoot::CurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = qm::RegistryRoot::LocalMachine;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// One open key of the settings store. Sub key names are always relative to the root, never to
// the open key; an empty sub key name means the current one. The object holds no file or lock:
// every read sees the store as it is now, every write is one atomic change of the store.
class CRegistry {
public:
    // Opens (never creates) subKey; an empty subKey opens the root itself.
    CRegistry(const std::string& subKey, HKEY root);
    // Nothing is open until a sub-key operation opens or creates a key.
    explicit CRegistry(HKEY root);
    virtual ~CRegistry() = default;

    // Win32 error code; 0 at once when that key is already open.
    LONG Open(const std::string& subKey = {});
    // REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY; 0 when the key could not be created and
    // also when it was already open under that name.
    DWORD Create(const std::string& subKey = {});

    // Values of the open key. Strings longer than 260 characters read as empty here.
    std::string ReadString(const std::string& valueName) const;
    BOOL ReadDword(const std::string& valueName, DWORD& value) const;
    BOOL ReadBinary(const std::string& valueName, void* buffer, DWORD& size) const;
    // Win32 error codes; ERROR_PATH_NOT_FOUND (3) when no key is open.
    LONG WriteString(const std::string& valueName, const std::string& text);
    LONG WriteDword(const std::string& valueName, DWORD value);
    LONG WriteBinary(const std::string& valueName, const void* data, DWORD size);
    BOOL DeleteValue(const std::string& valueName);

    // Each switches the object to subKey first (Open for reads, Create for writes) and stays
    // there afterwards.
    BOOL ReadSubKeyString(const std::string& valueName, std::string& text,
                          const std::string& subKey = {});
    BOOL WriteSubKeyString(const std::string& valueName, const std::string& text,
                           const std::string& subKey = {});
    BOOL ReadSubKeyDword(const std::string& valueName, DWORD& value,
                         const std::string& subKey = {});
    BOOL WriteSubKeyDword(const std::string& valueName, DWORD value,
                          const std::string& subKey = {});
    // A one-byte binary value.
    BOOL ReadBool(const std::string& valueName, bool& value, const std::string& subKey = {});
    BOOL WriteBool(const std::string& valueName, int value, const std::string& subKey = {});
    // The text "RECT(%d,%d,%d,%d)": left, top, right, bottom.
    BOOL ReadRect(const std::string& valueName, RECT& rect, const std::string& subKey = {});
    BOOL WriteRect(const std::string& valueName, LONG left, LONG top, LONG right, LONG bottom,
                   const std::string& subKey = {});

    // Deletes subKey with everything below it; TRUE when subKey itself was deleted.
    static BOOL DeleteKeyTree(HKEY root, const std::string& subKey);

private:
    const qm::RegistryValue* FindValue(const qm::RegistryTree& tree,
                                       const std::string& valueName) const;
    LONG WriteValue(qm::RegistryValue value);

    bool m_isOpen = false;
    HKEY m_root;
    std::string m_subKey;
};
