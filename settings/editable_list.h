#pragma once

#include <string>
#include <vector>

// The mail page's address and computer lists: a sorted list with one selected entry that the
// user edits in place. Each name is held once, whatever its case, and the list is never left
// empty: a placeholder stands in until the user types over it.
struct CEditableList {
    std::vector<std::string> m_entries; // sorted
    int m_selected = -1;

    // Fills the list with the stored entries and selects the first; a placeholder when empty.
    void Load(const std::vector<std::string>& entries, const std::string& placeholder);
    // The typed text replaces the selected entry, and every other entry equal to it in another
    // case; nothing without a selection or with an empty text.
    void Commit(const std::string& text);
    // Adds the placeholder and selects it.
    void New(const std::string& placeholder);
    // Deletes the selected entry and selects the first left; an emptied list gets the
    // placeholder.
    void Delete(const std::string& placeholder);
    std::string Selected() const;

private:
    int Insert(const std::string& text);
};
