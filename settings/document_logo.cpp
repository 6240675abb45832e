/*
 * Rebuilding is the document's own LoadLogo; nothing else is done here.
 */
#include "settings/document_logo.h"

#include "engine/quillmere_doc.h"

void RebuildDocumentLogo(CQuillmereDoc& doc) {
    doc.LoadLogo();
}
