#include "engine/keyword_expansion.h"

#include "platform/installed_hook.h"

namespace {

qm::InstalledHook<KeywordExpander> g_expander;

} // namespace

void InstallKeywordExpander(KeywordExpander expander) {
    g_expander.Install(std::move(expander));
}

std::string ExpandKeywords(CQuillmereDoc* doc, const std::string& text, const CImageEntry* record) {
    KeywordExpander expander = g_expander.Get();
    return expander ? expander(doc, text, record) : text;
}
