#include "engine/image_folder.h"

std::string CImageFolder::GetPath() const {
    if (!m_pParent) {
        return std::string();
    }
    return m_pParent->GetPath() + m_name + "/";
}
