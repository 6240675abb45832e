#pragma once

#include "imaging/image_file_impl.h"

// PNG files (".png") through libpng.
class CImagePngImpl : public CImageFileImpl {
public:
    explicit CImagePngImpl(const std::string& fileName) : CImageFileImpl(fileName) {}
    CImagePngImpl(const CImagePngImpl& other) = default;

    // A failed read leaves the pixels the image held.
    BOOL ReadFile(const std::string& name) override;
    BOOL ReadStream(std::FILE* stream) override;
    BOOL SaveFile(const std::string& name, BOOL temporary) override;
};
