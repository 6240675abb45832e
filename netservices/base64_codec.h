#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <string>
#include <vector>

// A transfer encoding for mail: bytes to text and back.
class CMailEncoder {
public:
    virtual ~CMailEncoder() = default;
    // Returns the number of bytes decoded into out; 0 when the text is not of this encoding.
    virtual size_t Decode(const std::string& text, std::vector<BYTE>& out) const = 0;
    virtual std::string Encode(const BYTE* data, size_t length) const = 0;
};

// Base64 as mail uses it: the standard alphabet, "=" padding, no line breaks of its own (the
// caller cuts its input so that the lines come out as it wants them).
class CBase64Codec : public CMailEncoder {
public:
    // "=" is skipped wherever it stands; any other character outside the alphabet gives 0.
    size_t Decode(const std::string& text, std::vector<BYTE>& out) const override;
    std::string Encode(const BYTE* data, size_t length) const override;
    std::string Encode(const std::string& text) const {
        return Encode(reinterpret_cast<const BYTE*>(text.data()), text.size());
    }
};
