#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qm {

// The document archive of the viewer's files: little-endian numbers and counted strings of
// UTF-8 bytes, no header. A counted string has one length byte below 255; else 0xFF and a 16-bit
// length below 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length.
class CArchive {
public:
    // An archive that stores into Bytes().
    CArchive() = default;
    // An archive that loads from bytes.
    explicit CArchive(std::string bytes);

    bool IsStoring() const { return m_storing; }
    bool IsLoading() const { return !m_storing; }
    const std::string& Bytes() const { return m_bytes; }

    void WriteInt32(std::int32_t value);
    void WriteString(const std::string& text);
    void WriteBytes(const void* data, std::size_t size);

    // Each read fails, and the archive stays failed, when the bytes run out or a length is
    // beyond kMaxStringLength.
    bool ReadInt32(std::int32_t& value);
    bool ReadString(std::string& text);
    bool ReadBytes(void* data, std::size_t size);
    bool Failed() const { return m_failed; }
    bool AtEnd() const { return m_position == m_bytes.size(); }

    static constexpr std::size_t kMaxStringLength = 64 * 1024;

private:
    bool ReadUnsigned(std::size_t size, std::uint32_t& value);

    bool m_storing = true;
    bool m_failed = false;
    std::string m_bytes;
    std::size_t m_position = 0;
};

} // namespace qm
