#pragma once

#include "imaging/image_impl.h"

#include <cstdio>
#include <string>

// An implementation that belongs to a file: the name it was last read from or saved to.
class CImageFileImpl : public CImageImpl {
public:
    explicit CImageFileImpl(const std::string& fileName) : m_fileName(fileName) {}
    CImageFileImpl(const CImageFileImpl& other) = default;

    const std::string& GetFileName() const { return m_fileName; }
    // Decodes a whole file of this type from a stream read from its start (a picture held in
    // memory); a failed read leaves the pixels the image held.
    virtual BOOL ReadStream(std::FILE* stream) = 0;

protected:
    // A non-empty name replaces the stored one; the stored one is the name to use.
    const std::string& UseFileName(const std::string& name) {
        if (!name.empty()) {
            m_fileName = name;
        }
        return m_fileName;
    }

    using StreamDecoder = BOOL (*)(std::FILE* file, CImageImpl& image);
    // Decodes the file into a DIB of its own, which replaces this one only when the whole file
    // was read: a damaged file leaves the pixels the image held.
    BOOL DecodeFile(const std::string& name, StreamDecoder decode);
    BOOL DecodeStream(std::FILE* stream, StreamDecoder decode);

private:
    std::string m_fileName;
};
