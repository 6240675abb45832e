#include "imaging/image_file_impl.h"

BOOL CImageFileImpl::DecodeFile(const std::string& name, StreamDecoder decode) {
    std::FILE* file = std::fopen(UseFileName(name).c_str(), "rb");
    if (!file) {
        return FALSE;
    }
    CImageImpl decoded;
    BOOL read = decode(file, decoded);
    std::fclose(file);
    if (read) {
        TransferFrom(decoded);
    }
    return read;
}
