#include "engine/password_scrambler.h"

#include <cstdint>
#include <strings.h>

namespace {

// The base code of each character of a group. Camera files and settings written by every
// version hold forms made with these, so they never change. They keep every character of a
// password up to 16 bytes printable and above the blank (so trimming cannot cut one) and no
// character zero up to 100 bytes.
constexpr int kBaseLow = 0x41;   // 'A' + position + low four bits
constexpr int kBaseHigh = 0x61;  // 'a' + high four bits
constexpr int kBaseSign1 = 0x30; // '0' + position + bits 8 to 11 of the sign-extended byte
constexpr int kBaseSign2 = 0x47; // 'G' + position + bits 12 to 15 of it

constexpr char kPlainPrefix[] = "plain:";
constexpr size_t kPlainPrefixLength = sizeof kPlainPrefix - 1;
constexpr size_t kGroupSize = 4;

char Code(int value) {
    return static_cast<char>(static_cast<std::uint8_t>(value));
}

} // namespace

std::string ScramblePassword(const std::string& password) {
    std::string stored;
    stored.reserve(password.size() * kGroupSize);
    for (size_t i = 0; i < password.size(); ++i) {
        int position = static_cast<int>(i);
        int widened = static_cast<std::int8_t>(password[i]);
        stored += Code(kBaseLow + position + (widened & 15));
        stored += Code(kBaseHigh + ((widened >> 4) & 15));
        stored += Code(kBaseSign1 + position + ((widened >> 8) & 15));
        stored += Code(kBaseSign2 + position + ((widened >> 12) & 15));
    }
    return stored;
}

std::string UnscramblePassword(const std::string& stored) {
    if (stored.size() >= kPlainPrefixLength &&
        strncasecmp(stored.c_str(), kPlainPrefix, kPlainPrefixLength) == 0) {
        return stored.substr(kPlainPrefixLength);
    }
    std::string password;
    for (size_t group = 0; (group + 1) * kGroupSize <= stored.size(); ++group) {
        int low = static_cast<std::uint8_t>(stored[group * kGroupSize]);
        int high = static_cast<std::uint8_t>(stored[group * kGroupSize + 1]);
        int byte = (low - static_cast<int>(group) - kBaseLow) + 16 * (high - kBaseHigh);
        password += Code(byte);
    }
    return password;
}

bool UnscrambleIfScrambled(const std::string& stored, std::string& password) {
    if (stored.empty() || stored.size() % 4 != 0) {
        return false;
    }
    password = UnscramblePassword(stored);
    return ScramblePassword(password) == stored;
}
