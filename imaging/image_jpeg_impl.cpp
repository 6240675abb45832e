/*
 * Reads JPEG images through the base class's decode helpers with ReadJpeg as the decoder. Saves
 * through a qm::AtomicFile that is committed only after WriteJpeg succeeds, and only temporary
 * saves skip syncing.
 */
#include "imaging/image_jpeg_impl.h"

#include "imaging/jpeg_codec.h"
#include "platform/atomic_file.h"

#include <cstdio>

BOOL CImageJpegImpl::ReadFile(const std::string& name) {
    return DecodeFile(name, ReadJpeg);
}

BOOL CImageJpegImpl::ReadStream(std::FILE* stream) {
    return DecodeStream(stream, ReadJpeg);
}

BOOL CImageJpegImpl::SaveFile(const std::string& name, BOOL temporary) {
    const std::string& fileName = UseFileName(name);
    if (!HasDib()) {
        return FALSE;
    }
    qm::AtomicFile file(fileName, {.synced = !temporary});
    // The && chain stops at the first failure, so Commit runs only when the file opened and
    // WriteJpeg returned TRUE.
    return file.IsOpen() && WriteJpeg(*this, m_quality, JpegWriteCallback, &file) && file.Commit();
}
