/*
 * Drives a CEditableList through scripted steps and checks the entries and selected text that
 * result. Each ListCase loads its stored entries along with the placeholder and runs its steps in
 * order. It then compares m_entries and Selected() with the expected values. The cases cover
 * sorting, replacing the placeholder, names differing only in case, empty text, no selection, and
 * deletion down to nothing.
 */
#include "settings/editable_list.h"

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::string>;
// Passed to Load, New and Delete alike, so the cases that expect it in the list name this same
// text.
constexpr char kPlaceholder[] = "name@example.com";

struct ListCase {
    const char* what;
    // Given to Load before any step runs.
    Entries stored;
    // Each step: "select:<n>", "commit:<text>", "new", "delete".
    std::vector<std::string> steps;
    // Expected m_entries after every step; an empty expected selected means nothing is selected,
    // as after "select:-1".
    Entries entries;
    std::string selected;
};

void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.what;
}

class EditableList : public ::testing::TestWithParam<ListCase> {};

TEST_P(EditableList, EditsKeepOneSortedEntryPerName) {
    const ListCase& c = GetParam();
    CEditableList list;
    list.Load(c.stored, kPlaceholder);
    for (const std::string& step : c.steps) {
        // rfind from position 0 matches only at the start, so this is a prefix test; substr(7)
        // drops the seven characters of "select:" or "commit:".
        if (step.rfind("select:", 0) == 0) {
            // Writes the index straight into m_selected with no range check, which lets
            // "select:-1" clear the selection.
            list.m_selected = std::stoi(step.substr(7));
        } else if (step.rfind("commit:", 0) == 0) {
            list.Commit(step.substr(7));
        } else if (step == "new") {
            list.New(kPlaceholder);
        } else if (step == "delete") {
            list.Delete(kPlaceholder);
        }
    }
    // Streaming what names the failing case in each message, since all cases share one test body.
    EXPECT_EQ(list.m_entries, c.entries) << c.what;
    EXPECT_EQ(list.Selected(), c.selected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EditableList,
    ::testing::Values(
        ListCase{"empty list gets the placeholder", {}, {}, {kPlaceholder}, kPlaceholder},
        ListCase{
            "stored entries sorted, first selected", {"b@x", "a@x"}, {}, {"a@x", "b@x"}, "a@x"},
        ListCase{"typed text replaces the placeholder", {}, {"commit:ops@x"}, {"ops@x"}, "ops@x"},
        ListCase{"another case of an existing name leaves one entry with the typed spelling",
                 {"Ops@X", "b@x"},
                 {"select:1", "commit:ops@x"},
                 {"ops@x"},
                 "ops@x"},
        ListCase{"empty text commits nothing", {"a@x"}, {"commit:"}, {"a@x"}, "a@x"},
        ListCase{"no selection commits nothing", {"a@x"}, {"select:-1", "commit:z"}, {"a@x"}, ""},
        ListCase{"new adds the placeholder selected",
                 {"z@x"},
                 {"new"},
                 {kPlaceholder, "z@x"},
                 kPlaceholder},
        ListCase{"delete selects the first left",
                 {"a@x", "b@x"},
                 {"select:1", "delete"},
                 {"a@x"},
                 "a@x"},
        ListCase{"deleting the last brings the placeholder",
                 {"a@x"},
                 {"delete"},
                 {kPlaceholder},
                 kPlaceholder}));

} // namespace
