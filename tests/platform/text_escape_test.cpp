/*
 * Checks that UnescapeMarkup turns named, decimal and hex character references into their
 * characters, leaves malformed ones as written, and undoes EscapeMarkup.
 */
#include "platform/text_escape.h"

#include <gtest/gtest.h>

namespace {

TEST(UnescapeMarkup, EntitiesOfAttributeValuesReadBackAsTheirCharacters) {
    // Unknown names, missing semicolons, a zero code, a surrogate, numbers beyond Unicode and an
    // empty hex number all stay as written.
    const std::pair<std::string, std::string> cases[] = {
        {"a.jpg?x=1&amp;y=2", "a.jpg?x=1&y=2"},
        {"&lt;&gt;&quot;&apos;&#39;", "<>\"''"},
        {"caf&#233;&#xE9;&#X1F600;", "caf\u00e9\u00e9\U0001F600"},
        {"a&b; &c &amp", "a&b; &c &amp"},
        {"&#0; &#xD800; &#12345678; &#x;", "&#0; &#xD800; &#12345678; &#x;"},
        {"", ""},
    };
    for (const auto& [markup, text] : cases) {
        EXPECT_EQ(qm::UnescapeMarkup(markup), text) << markup;
    }
    const std::string text = "<a href=\"x?y=1&z=2\">'s</a>";
    EXPECT_EQ(qm::UnescapeMarkup(qm::EscapeMarkup(text)), text);
}

} // namespace
