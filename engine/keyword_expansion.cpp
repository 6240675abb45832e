#include "engine/keyword_expansion.h"

#include <mutex>

namespace {

std::mutex g_mutex;
KeywordExpander g_expander;

} // namespace

void InstallKeywordExpander(KeywordExpander expander) {
    std::lock_guard lock(g_mutex);
    g_expander = std::move(expander);
}

std::string ExpandKeywords(CQuillmereDoc* doc, const std::string& text, const CImageEntry* record) {
    KeywordExpander expander;
    {
        std::lock_guard lock(g_mutex);
        expander = g_expander;
    }
    return expander ? expander(doc, text, record) : text;
}
