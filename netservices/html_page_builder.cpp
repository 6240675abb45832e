/*
 * Binds a builder to a camera, an unbound one getting document number 0, and expands keyword tags
 * through ExpandKeywords.
 */
#include "netservices/html_page_builder.h"

#include "engine/camera_context.h"
#include "engine/keyword_expansion.h"

CHtmlPageBuilder::CHtmlPageBuilder() = default;

CHtmlPageBuilder::CHtmlPageBuilder(CCameraContext* camera)
    : m_documentNumber(camera ? camera->GetCameraNumber() : 0), m_pCamera(camera) {}

HWND CHtmlPageBuilder::GetListView() const {
    return m_pCamera ? m_pCamera->GetListView() : nullptr;
}

const std::string& CHtmlPageBuilder::ReplaceKeywords(const std::string& text,
                                                     const CImageEntry* record, BOOL uploadNames) {
    // The result replaces m_text, so the returned reference holds only until the next call on this
    // builder.
    m_text = ExpandKeywords(m_pCamera, text, record,
                            KeywordForm{.documentNumber = m_documentNumber,
                                        .uploadNames = uploadNames != FALSE,
                                        .urlForm = m_urlForm != FALSE});
    return m_text;
}
