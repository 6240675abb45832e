/*
 * Implements CRegistry over the text-file settings store. Every read takes a snapshot from
 * RegistryStore::Read and looks the open sub key up in it. Every write runs inside
 * RegistryStore::Change, which re-reads the file under its lock, so the key is looked up again
 * there. The object holds only the root, a sub key name and a flag saying the key existed when it
 * was last opened or created; reads see a key deleted since then as a missing value, writes as
 * ERROR_KEY_DELETED. Numbers are stored as raw bytes, low byte first, and strings keep their
 * terminating zero.
 */
#include "platform/registry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// What the registry API's fixed buffer held: 260 characters and the terminating zero.
constexpr size_t kStringBufferSize = 261;
// Shared by WriteRect and ReadRect, so that what is written parses back with the same pattern.
constexpr char kRectFormat[] = "RECT(%d,%d,%d,%d)";

// Text up to the first zero byte, or all bytes when there is none: {'a','b',0,'c'} reads as "ab".
std::string TextOf(const std::vector<BYTE>& data) {
    auto end = std::find(data.begin(), data.end(), 0);
    return std::string(data.begin(), end);
}

qm::RegistryValue MakeValue(const std::string& name, DWORD type, const void* data, size_t size) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    return qm::RegistryValue{name, type, std::vector<BYTE>(bytes, bytes + size)};
}

qm::RegistryValue MakeText(const std::string& name, const std::string& text) {
    // Up to the first zero, which ends a registry string, and including it.
    return MakeValue(name, qm::REG_SZ, text.c_str(), std::strlen(text.c_str()) + 1);
}

} // namespace

// An empty name opens the root without reading the store; any other key must already exist in the
// current file.
CRegistry::CRegistry(const std::string& subKey, HKEY root) : m_root(root), m_subKey(subKey) {
    m_isOpen = subKey.empty() || qm::RegistryStore::Read(m_root)->FindKey(m_subKey) != nullptr;
}

CRegistry::CRegistry(HKEY root) : m_root(root) {}

LONG CRegistry::Open(const std::string& subKey) {
    std::string name = subKey.empty() ? m_subKey : subKey;
    // No store read here, so a key removed since it was opened still counts as open.
    if (m_isOpen && name == m_subKey) {
        return ERROR_SUCCESS;
    }
    m_subKey = name;
    m_isOpen = qm::RegistryStore::Read(m_root)->FindKey(m_subKey) != nullptr;
    return m_isOpen ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

DWORD CRegistry::Create(const std::string& subKey) {
    std::string name = subKey.empty() ? m_subKey : subKey;
    if (m_isOpen && name == m_subKey) {
        return 0;
    }
    m_subKey = name;
    // An existing key needs no write: a read-only or full settings folder still opens it.
    if (qm::RegistryStore::Read(m_root)->FindKey(m_subKey)) {
        m_isOpen = true;
        return REG_OPENED_EXISTING_KEY;
    }
    // CreateKey also makes every missing parent and sets created only when the key is new in the
    // file as re-read under the lock, so a key another process made meanwhile gives
    // REG_OPENED_EXISTING_KEY.
    bool created = false;
    LONG error = qm::RegistryStore::Change(
        m_root, [&](qm::RegistryTree& tree) { return tree.CreateKey(m_subKey, created); });
    // A refused name or a failed save leaves the object closed, but on the new name.
    m_isOpen = error == ERROR_SUCCESS;
    if (!m_isOpen) {
        return 0;
    }
    return created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
}

// The result points into tree, so each caller keeps its snapshot alive while it uses the value.
const qm::RegistryValue* CRegistry::FindValue(const qm::RegistryTree& tree,
                                              const std::string& valueName) const {
    if (!m_isOpen) {
        return nullptr;
    }
    const qm::RegistryKey* key = tree.FindKey(m_subKey);
    return key ? qm::RegistryTree::FindValue(*key, valueName) : nullptr;
}

std::string CRegistry::ReadString(const std::string& valueName) const {
    auto tree = qm::RegistryStore::Read(m_root);
    const qm::RegistryValue* value = FindValue(*tree, valueName);
    // A value of 261 bytes (260 characters and the zero) still reads; one of 262 bytes reads as
    // empty.
    if (!value || value->data.size() > kStringBufferSize) {
        return {};
    }
    return TextOf(value->data);
}

BOOL CRegistry::ReadDword(const std::string& valueName, DWORD& result) const {
    auto tree = qm::RegistryStore::Read(m_root);
    const qm::RegistryValue* value = FindValue(*tree, valueName);
    if (!value || value->data.size() > sizeof(DWORD)) {
        return FALSE;
    }
    // Like the registry, a shorter value fills the low bytes only.
    for (size_t i = 0; i < value->data.size(); ++i) {
        // With result 0x11223344 and data {0xAA, 0xBB}, only bytes 0 and 1 change, giving
        // 0x1122BBAA; empty data changes nothing and still returns TRUE.
        result = (result & ~(DWORD{0xFF} << (8 * i))) | (DWORD{value->data[i]} << (8 * i));
    }
    return TRUE;
}

BOOL CRegistry::ReadBinary(const std::string& valueName, void* buffer, DWORD& size) const {
    auto tree = qm::RegistryStore::Read(m_root);
    const qm::RegistryValue* value = FindValue(*tree, valueName);
    // size is the buffer's capacity on entry and the byte count on return; it is set to 0 on
    // failure.
    if (!value || value->data.size() > size) {
        size = 0;
        return FALSE;
    }
    std::copy(value->data.begin(), value->data.end(), static_cast<BYTE*>(buffer));
    size = static_cast<DWORD>(value->data.size());
    return TRUE;
}

LONG CRegistry::WriteValue(qm::RegistryValue value) {
    if (!m_isOpen) {
        return ERROR_PATH_NOT_FOUND;
    }
    // The key is looked up in the tree Change has just re-read, since another writer may have
    // deleted it after Open.
    return qm::RegistryStore::Change(m_root, [&](qm::RegistryTree& tree) {
        qm::RegistryKey* key = tree.FindKey(m_subKey);
        if (!key) {
            return ERROR_KEY_DELETED;
        }
        qm::RegistryTree::SetValue(*key, std::move(value));
        return ERROR_SUCCESS;
    });
}

LONG CRegistry::WriteString(const std::string& valueName, const std::string& text) {
    return WriteValue(MakeText(valueName, text));
}

LONG CRegistry::WriteDword(const std::string& valueName, DWORD value) {
    BYTE bytes[sizeof(DWORD)];
    for (size_t i = 0; i < sizeof bytes; ++i) {
        // Low byte first: 0x12345678 is stored as 78 56 34 12, which ReadDword reassembles.
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
    }
    return WriteValue(MakeValue(valueName, qm::REG_DWORD, bytes, sizeof bytes));
}

LONG CRegistry::WriteBinary(const std::string& valueName, const void* data, DWORD size) {
    return WriteValue(MakeValue(valueName, qm::REG_BINARY, data, size));
}

BOOL CRegistry::DeleteValue(const std::string& valueName) {
    if (!m_isOpen) {
        return FALSE;
    }
    LONG error = qm::RegistryStore::Change(m_root, [&](qm::RegistryTree& tree) {
        qm::RegistryKey* key = tree.FindKey(m_subKey);
        if (!key) {
            return ERROR_KEY_DELETED;
        }
        return qm::RegistryTree::DeleteValue(*key, valueName) ? ERROR_SUCCESS
                                                              : ERROR_FILE_NOT_FOUND;
    });
    return error == ERROR_SUCCESS;
}

BOOL CRegistry::ReadSubKeyString(const std::string& valueName, std::string& text,
                                 const std::string& subKey) {
    // Cleared first, so every failure leaves text empty; unlike ReadString, this has no length
    // limit.
    text.clear();
    if (Open(subKey) != ERROR_SUCCESS) {
        return FALSE;
    }
    auto tree = qm::RegistryStore::Read(m_root);
    const qm::RegistryValue* value = FindValue(*tree, valueName);
    if (!value) {
        return FALSE;
    }
    text = TextOf(value->data);
    return TRUE;
}

BOOL CRegistry::WriteSubKeyString(const std::string& valueName, const std::string& text,
                                  const std::string& subKey) {
    // Create returns 0 both on failure and when the key was already open, so m_isOpen decides.
    Create(subKey);
    return m_isOpen && WriteString(valueName, text) == ERROR_SUCCESS;
}

BOOL CRegistry::ReadSubKeyDword(const std::string& valueName, DWORD& value,
                                const std::string& subKey) {
    // On failure, value keeps what it held, which GetProfileInt relies on for its default.
    return Open(subKey) == ERROR_SUCCESS && ReadDword(valueName, value);
}

BOOL CRegistry::WriteSubKeyDword(const std::string& valueName, DWORD value,
                                 const std::string& subKey) {
    Create(subKey);
    return m_isOpen && WriteDword(valueName, value) == ERROR_SUCCESS;
}

BOOL CRegistry::ReadBool(const std::string& valueName, bool& value, const std::string& subKey) {
    BYTE byte = 0;
    DWORD size = sizeof byte;
    if (Open(subKey) != ERROR_SUCCESS || !ReadBinary(valueName, &byte, size) || size != 1) {
        return FALSE;
    }
    value = byte != 0;
    return TRUE;
}

BOOL CRegistry::WriteBool(const std::string& valueName, int value, const std::string& subKey) {
    // Only the low byte counts: 256 is written as 0, 257 as 1.
    BYTE byte = (value & 0xFF) != 0 ? 1 : 0;
    Create(subKey);
    return m_isOpen && WriteBinary(valueName, &byte, sizeof byte) == ERROR_SUCCESS;
}

BOOL CRegistry::ReadRect(const std::string& valueName, RECT& rect, const std::string& subKey) {
    std::string text;
    if (!ReadSubKeyString(valueName, text, subKey)) {
        return FALSE;
    }
    int left = 0, top = 0, right = 0, bottom = 0;
    // Fields the scan cannot read stay 0: "RECT(1,2" gives {1,2,0,0}, and TRUE is returned
    // whenever the string exists.
    std::sscanf(text.c_str(), kRectFormat, &left, &top, &right, &bottom);
    rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL CRegistry::WriteRect(const std::string& valueName, LONG left, LONG top, LONG right,
                          LONG bottom, const std::string& subKey) {
    // 64 bytes hold the longest result, four 11-character negative numbers: 5 + 44 + 3 commas + 1
    // characters and the zero make 54.
    char text[64];
    std::snprintf(text, sizeof text, kRectFormat, static_cast<int>(left), static_cast<int>(top),
                  static_cast<int>(right), static_cast<int>(bottom));
    return WriteSubKeyString(valueName, text, subKey);
}

BOOL CRegistry::DeleteKeyTree(HKEY root, const std::string& subKey) {
    // Independent of any object's open key: a CRegistry still open on the deleted key keeps its
    // flag set. An empty subKey names the root, which DeleteTree refuses, so it gives FALSE.
    LONG error = qm::RegistryStore::Change(root, [&](qm::RegistryTree& tree) {
        return tree.DeleteTree(subKey) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    return error == ERROR_SUCCESS;
}
