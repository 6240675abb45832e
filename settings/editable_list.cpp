/*
 * Keeps the entries sorted by plain byte order through Insert, and keeps m_selected as an index
 * into them or -1. Commit removes names that match in any case, so a name ends up held once. Load
 * and Delete add a placeholder when the list would stay empty.
 */
#include "settings/editable_list.h"

#include <algorithm>
#include <strings.h>

void CEditableList::Load(const std::vector<std::string>& entries, const std::string& placeholder) {
    m_entries.clear();
    for (const std::string& entry : entries) {
        Insert(entry);
    }
    // Entries are inserted as given, without folding duplicates; the first one is selected.
    m_selected = m_entries.empty() ? -1 : 0;
    if (m_entries.empty()) {
        New(placeholder);
    }
}

int CEditableList::Insert(const std::string& text) {
    // upper_bound places the new text after any equal entries, and the comparison is
    // case-sensitive: "B" sorts before "a".
    const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), text);
    // Separate steps: the insertion may move the entries, and the distance must be taken after.
    const auto inserted = m_entries.insert(at, text);
    return static_cast<int>(inserted - m_entries.begin());
}

void CEditableList::Commit(const std::string& text) {
    if (m_selected < 0 || m_selected >= static_cast<int>(m_entries.size()) || text.empty()) {
        return;
    }
    // The old text leaves first, then every case variant of the typed text. Example: {"a","b","c"}
    // with "b" selected and Commit("A") gives {"c"}, then "A" is inserted at 0, giving {"A","c"}
    // with 0 selected.
    m_entries.erase(m_entries.begin() + m_selected);
    std::erase_if(m_entries, [&text](const std::string& entry) {
        return strcasecmp(entry.c_str(), text.c_str()) == 0;
    });
    // The selection follows the entry to its new sorted index.
    m_selected = Insert(text);
}

void CEditableList::New(const std::string& placeholder) {
    m_selected = Insert(placeholder);
}

void CEditableList::Delete(const std::string& placeholder) {
    if (m_selected >= 0 && m_selected < static_cast<int>(m_entries.size())) {
        m_entries.erase(m_entries.begin() + m_selected);
    }
    // After a deletion the first entry is selected, not the neighbour of the deleted one.
    m_selected = m_entries.empty() ? -1 : 0;
    if (m_entries.empty()) {
        New(placeholder);
    }
}

std::string CEditableList::Selected() const {
    return m_selected >= 0 && m_selected < static_cast<int>(m_entries.size())
               ? m_entries[m_selected]
               : std::string();
}
