#include "netservices/html_page_builder.h"

#include "engine/keyword_expansion.h"
#include "engine/quillmere_doc.h"

CHtmlPageBuilder::CHtmlPageBuilder() = default;

CHtmlPageBuilder::CHtmlPageBuilder(CQuillmereDoc* doc)
    : m_documentNumber(CQuillmereDoc::GetDocumentNumber(doc)), m_pDoc(doc) {}

HWND CHtmlPageBuilder::GetListView() const {
    return m_pDoc ? m_pDoc->GetListView() : nullptr;
}

const std::string& CHtmlPageBuilder::ReplaceKeywords(const std::string& text,
                                                     const CImageEntry* record, BOOL uploadNames) {
    m_text = ExpandKeywords(m_pDoc, text, record,
                            KeywordForm{.documentNumber = m_documentNumber,
                                        .uploadNames = uploadNames != FALSE,
                                        .urlForm = m_urlForm != FALSE});
    return m_text;
}
