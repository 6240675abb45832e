/*
 * Implements CArchive's stores and loads. Stores append little-endian integers, raw bytes and
 * counted strings to m_bytes. Loads walk m_position forward through the same bytes. Any read past
 * the end, a 0xFFFE string marker or a length above kMaxStringLength sets m_failed. From then on
 * every later read through ReadUnsigned or ReadBytes fails, so a caller can make several reads and
 * check once.
 */
#include "viewer/archive.h"

#include <cstring>
#include <utility>

namespace qm {
namespace {

constexpr std::uint32_t kShortEscape = 0xFF;
constexpr std::uint32_t kWideEscape = 0xFFFF;
constexpr std::uint32_t kFirstWideLength = 0xFFFE;

// Writes the low size bytes of value, least significant first: 300 with size 2 gives 2C 01.
void AppendLittleEndian(std::string& bytes, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

// Only this constructor makes a loading archive; the default one stores.
CArchive::CArchive(std::string bytes) : m_storing(false), m_bytes(std::move(bytes)) {}

void CArchive::WriteInt32(std::int32_t value) {
    AppendLittleEndian(m_bytes, static_cast<std::uint32_t>(value), 4);
}

void CArchive::WriteString(const std::string& text) {
    std::size_t length = text.size();
    // 255 and 65534 cannot be written plainly because 0xFF and 0xFFFE are the escape and wide
    // markers, so they move to the next form.
    if (length < kShortEscape) {
        AppendLittleEndian(m_bytes, static_cast<std::uint32_t>(length), 1);
    } else if (length < kFirstWideLength) {
        AppendLittleEndian(m_bytes, kShortEscape, 1);
        AppendLittleEndian(m_bytes, static_cast<std::uint32_t>(length), 2);
    } else {
        AppendLittleEndian(m_bytes, kShortEscape, 1);
        AppendLittleEndian(m_bytes, kWideEscape, 2);
        AppendLittleEndian(m_bytes, static_cast<std::uint32_t>(length), 4);
    }
    m_bytes += text;
}

void CArchive::WriteBytes(const void* data, std::size_t size) {
    m_bytes.append(static_cast<const char*>(data), size);
}

bool CArchive::ReadUnsigned(std::size_t size, std::uint32_t& value) {
    // Comparing the remaining bytes rather than m_position + size cannot overflow, since
    // m_position never passes the end.
    if (m_failed || m_bytes.size() - m_position < size) {
        m_failed = true;
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_position + i]))
                 << (8 * i);
    }
    m_position += size;
    return true;
}

bool CArchive::ReadInt32(std::int32_t& value) {
    std::uint32_t bits = 0;
    if (!ReadUnsigned(4, bits)) {
        return false;
    }
    value = static_cast<std::int32_t>(bits);
    return true;
}

bool CArchive::ReadString(std::string& text) {
    std::uint32_t length = 0;
    if (!ReadUnsigned(1, length)) {
        return false;
    }
    if (length == kShortEscape) {
        if (!ReadUnsigned(2, length)) {
            return false;
        }
        // 0xFFFE would announce a wide-character string, which these files never hold.
        if (length == kFirstWideLength) {
            m_failed = true;
            return false;
        }
        // A 16-bit 0xFFFF means a 32-bit length follows.
        if (length == kWideEscape && !ReadUnsigned(4, length)) {
            return false;
        }
    }
    // The cap holds even when the bytes are there: a length of 65537 fails though the data may be
    // present.
    if (length > kMaxStringLength || m_bytes.size() - m_position < length) {
        m_failed = true;
        return false;
    }
    text.assign(m_bytes, m_position, length);
    m_position += length;
    return true;
}

bool CArchive::ReadBytes(void* data, std::size_t size) {
    if (m_failed || m_bytes.size() - m_position < size) {
        m_failed = true;
        return false;
    }
    std::memcpy(data, m_bytes.data() + m_position, size);
    m_position += size;
    return true;
}

} // namespace qm
