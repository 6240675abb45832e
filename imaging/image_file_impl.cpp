/*
 * Decodes a file or stream through a format's decoder into a separate implementation and takes its
 * pixels over only when the decoder reports success.
 */
#include "imaging/image_file_impl.h"

BOOL CImageFileImpl::DecodeFile(const std::string& name, StreamDecoder decode) {
    std::FILE* file = std::fopen(UseFileName(name).c_str(), "rb");
    if (!file) {
        return FALSE;
    }
    const BOOL read = DecodeStream(file, decode);
    std::fclose(file);
    return read;
}

BOOL CImageFileImpl::DecodeStream(std::FILE* stream, StreamDecoder decode) {
    CImageImpl decoded;
    const BOOL read = decode(stream, decoded);
    if (read) {
        TransferFrom(decoded);
    }
    return read;
}
