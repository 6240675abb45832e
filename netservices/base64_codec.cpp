/*
 * Converts between bytes and base64 text for mail: Encode turns each group of three bytes into
 * four alphabet characters, and Decode gathers six bits per character and gives out a byte each
 * time eight have gathered.
 */
#include "netservices/base64_codec.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps a character to its position in kAlphabet, or -1 for anything else.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

size_t CBase64Codec::Decode(const std::string& text, std::vector<BYTE>& out) const {
    std::vector<BYTE> decoded;
    unsigned bits = 0;
    int bitCount = 0;
    for (char c : text) {
        if (c == '=') {
            continue;
        }
        int sextet = SextetOf(c);
        if (sextet < 0) {
            return 0;
        }
        // Trace of "TWE=": T (19) and W (22) make 12 bits, 1238, giving byte 1238>>4 = 77 and
        // keeping 6; E (4) makes 388, giving 388>>2 = 97; "=" is skipped, so 2 bytes result.
        bits = (bits << 6) | static_cast<unsigned>(sextet);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            decoded.push_back(static_cast<BYTE>(bits >> bitCount));
            bits &= (1u << bitCount) - 1;
        }
    }
    // Bytes reach out only once the whole text has been read, so a text refused part way leaves
    // out as it was; an empty text also gives 0.
    out.insert(out.end(), decoded.begin(), decoded.end());
    return decoded.size();
}

std::string CBase64Codec::Encode(const BYTE* data, size_t length) const {
    std::string text;
    text.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        size_t take = length - i < 3 ? length - i : 3;
        unsigned group = static_cast<unsigned>(data[i]) << 16;
        if (take > 1) {
            group |= static_cast<unsigned>(data[i + 1]) << 8;
        }
        if (take > 2) {
            group |= data[i + 2];
        }
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        // A last group of one byte gives two characters and "==", one of two bytes gives three
        // characters and "=".
        text += take > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += take > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}
