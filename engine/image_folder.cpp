/*
 * Builds a folder's path by walking parent links to the top node, prefixed by the camera's image
 * folder.
 */
#include "engine/image_folder.h"

#include "engine/camera_context.h"

std::string CImageFolder::GetPath() const {
    if (!m_pParent) {
        return std::string();
    }
    return m_pParent->GetPath() + m_name + "/";
}

std::string CImageFolder::GetFullPath() const {
    return m_pCamera ? m_pCamera->GetImageDir() + GetPath() : std::string();
}
