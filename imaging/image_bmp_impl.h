#pragma once

#include "imaging/dib_file.h"
#include "imaging/image_file_impl.h"

// Windows bitmap files (".bmp"), read and written by the program itself.
class CImageBmpImpl : public CImageFileImpl {
public:
    explicit CImageBmpImpl(const std::string& fileName) : CImageFileImpl(fileName) {}
    CImageBmpImpl(const CImageBmpImpl& other) = default;
    // A DIB of the header's size and depth whose pixel bits the caller fills; for depths up to 8
    // the colour table must follow the header. Without DIB unless the header describes an
    // uncompressed image of a supported size and depth.
    explicit CImageBmpImpl(const BITMAPINFOHEADER* header);
    // A copy of the bitmap's pixels (imaging/gui).
    explicit CImageBmpImpl(const wxBitmap& bitmap);

    BOOL ReadFile(const std::string& name) override;
    BOOL ReadStream(std::FILE* stream) override;
    BOOL SaveFile(const std::string& name, BOOL temporary) override;

private:
    // The DIB read becomes the image's; FALSE when none was read.
    BOOL AdoptRead(PackedDib dib);
};
