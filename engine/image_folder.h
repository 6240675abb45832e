#pragma once

#include <string>

class CQuillmereDoc;

// One folder of a camera's image store; the top node stands for the image folder itself.
class CImageFolder {
public:
    virtual ~CImageFolder() = default;

    // Relative to the image folder, ending in "/"; empty for the top node.
    std::string GetPath() const;

    CImageFolder* m_pParent = nullptr;
    std::string m_name; // without separator; empty for the top node
    CQuillmereDoc* m_pDoc = nullptr;
    bool m_read = false;
};
