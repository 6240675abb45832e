#include "settings/document_logo.h"

#include "engine/app_services.h"
#include "engine/quillmere_doc.h"
#include "imaging/image.h"

#include <memory>
#include <string>

void RebuildDocumentLogo(CQuillmereDoc& doc) {
    std::string file;
    BOOL add = FALSE;
    BOOL transparent = FALSE;
    COLORREF transparentColor = 0;
    {
        auto lock = doc.LockSettings();
        add = doc.m_eventSettings.m_addLogo;
        file = doc.m_eventSettings.m_logoFile;
        transparent = doc.m_eventSettings.m_transparentLogo;
        transparentColor = doc.m_eventSettings.m_transparentColor;
    }
    doc.SetLogo(nullptr);
    if (!add || file.empty()) {
        return;
    }
    const std::string path = file.front() == '/' ? file : CAppServices::GetAppDir() + file;
    auto logo = std::make_unique<CImage>();
    if (!logo->Load(path) || !logo->IsValid() || logo->GetWidth() <= 0 || logo->GetHeight() <= 0) {
        return;
    }
    if (transparent) {
        logo->SetTransparentColor(transparentColor);
    }
    doc.SetLogo(std::move(logo));
}
