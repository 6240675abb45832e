#include "engine/image_folder.h"

#include "engine/quillmere_doc.h"

std::string CImageFolder::GetPath() const {
    if (!m_pParent) {
        return std::string();
    }
    return m_pParent->GetPath() + m_name + "/";
}

std::string CImageFolder::GetFullPath() const {
    return m_pDoc ? m_pDoc->GetImageDir() + GetPath() : std::string();
}
