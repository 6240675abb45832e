#pragma once

#include "engine/store_object.h"

#include <string>

class CCameraContext;

// One folder of a camera's image store; the top node stands for the image folder itself.
class CImageFolder : public CStoreObject {
public:
    // Relative to the image folder, ending in "/"; empty for the top node.
    std::string GetPath() const;
    // The camera's image folder plus the relative path.
    std::string GetFullPath() const;

    CImageFolder* m_pParent = nullptr;
    std::string m_name; // without separator; empty for the top node
    CCameraContext* m_pCamera = nullptr;
    bool m_read = false; // its files have been read into the store
};
