/*
 * Walks the open documents for the application, fetching a fresh list of open documents at each
 * step. CheckDocuments and OnIdle visit every document this way.
 */
#include "engine/app_services.h"
#include "engine/manual_page.h"
#include "engine/quillmere_doc.h"

#include <algorithm>

CQuillmereDoc* CAppServices::GetFirstDocument() {
    return GetNextDocument(nullptr);
}

CQuillmereDoc* CAppServices::GetNextDocument(const CQuillmereDoc* doc) {
    const std::vector<CQuillmereDoc*> documents = CQuillmereDoc::GetOpenDocuments();
    // A null document asks for the first one.
    if (!doc) {
        return documents.empty() ? nullptr : documents.front();
    }
    // If the given document is no longer open, find fails and the walk ends here instead of going
    // on.
    auto found = std::find(documents.begin(), documents.end(), doc);
    if (found == documents.end() || ++found == documents.end()) {
        return nullptr;
    }
    return *found;
}

BOOL CAppServices::CheckDocuments() {
    BOOL running = FALSE;
    // Every document is checked even after one is found running, so each one's schedule check
    // still happens.
    for (CQuillmereDoc* doc = GetFirstDocument(); doc; doc = GetNextDocument(doc)) {
        doc->CheckScheduleAndSwitch();
        if (doc->m_actionHandler.IsRunning()) {
            running = TRUE;
        }
    }
    return running;
}

BOOL CAppServices::OnIdle(LONG) {
    BOOL more = FALSE;
    for (CQuillmereDoc* doc = GetFirstDocument(); doc; doc = GetNextDocument(doc)) {
        // Any document asking for more idle time makes the whole answer TRUE.
        if (doc->OnIdle()) {
            more = TRUE;
        }
    }
    return more;
}

void CAppServices::OnHelpFinder() {
    OpenManualPage(ManualPage::kContents);
}
