/*
 * Checks that a new document takes its picture options from the program's registry key, and that
 * GetDocumentNumber gives each live document its 1-based place in opening order.
 */
#include "engine/quillmere_doc.h"
#include "platform/registry.h"
#include "platform/registry_profile.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(QuillmereDoc, ReadsThePictureOptionsOfTheProgramKeyWhenMade) {
    qm::SetProfileKey("SOFTWARE\\Merrowin\\Quillmere");
    CRegistry key(HKEY_CURRENT_USER);
    // Create returns nonzero on success. The values must be written before the document is built,
    // because its constructor is what reads them.
    ASSERT_NE(key.Create(qm::GetProfileKey()), 0u);
    key.WriteDword("UseGDI", 1);
    key.WriteDword("usedotzeroname", 1);

    CQuillmereDoc doc;
    EXPECT_EQ(doc.m_useGdi, 1u);
    EXPECT_EQ(doc.m_useDotZeroName, 1u);
    EXPECT_EQ(doc.m_logoOverText, 0u);
}

TEST(QuillmereDoc, DocumentNumbersFollowTheOrderOfOpening) {
    auto first = std::make_unique<CQuillmereDoc>();
    auto second = std::make_unique<CQuillmereDoc>();
    auto third = std::make_unique<CQuillmereDoc>();
    EXPECT_EQ(CQuillmereDoc::GetDocumentNumber(first.get()), 1);
    EXPECT_EQ(CQuillmereDoc::GetDocumentNumber(third.get()), 3);

    const CQuillmereDoc* closed = second.get();
    second.reset();
    // With the second document closed, the third moves up to 2. The closed pointer and nullptr
    // both get 3, one past the two documents still open.
    EXPECT_EQ(CQuillmereDoc::GetDocumentNumber(third.get()), 2);
    EXPECT_EQ(CQuillmereDoc::GetDocumentNumber(closed), 3);
    EXPECT_EQ(CQuillmereDoc::GetDocumentNumber(nullptr), 3);
}

} // namespace
