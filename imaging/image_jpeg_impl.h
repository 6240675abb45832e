#pragma once

#include "imaging/image_file_impl.h"

// JPEG files (".jpg") through libjpeg.
class CImageJpegImpl : public CImageFileImpl {
public:
    static constexpr int kDefaultQuality = 30;

    explicit CImageJpegImpl(const std::string& fileName) : CImageFileImpl(fileName) {}
    CImageJpegImpl(const CImageJpegImpl& other) : CImageFileImpl(other) {}

    int GetQuality() const { return m_quality; }
    void SetQuality(int quality) { m_quality = quality; }

    // A failed read leaves the pixels the image held.
    BOOL ReadFile(const std::string& name) override;
    BOOL ReadStream(std::FILE* stream) override;
    BOOL SaveFile(const std::string& name, BOOL temporary) override;

private:
    int m_quality = kDefaultQuality;
};
