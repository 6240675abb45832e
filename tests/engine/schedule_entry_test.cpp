#include "engine/schedule_entry.h"

#include <gtest/gtest.h>

namespace {

TEST(ScheduleEntry, StoredFormsReadAndWrite) {
    const std::pair<const char*, const char*> cases[] = {
        {"Mo, Tu, We, Th, Fr: 08:00 - 18:00", "Mo, Tu, We, Th, Fr: 08:00 - 18:00"},
        {"Fr Mo: 480 - 17:00", "Mo, Fr: 08:00 - 17:00"},
        {"Sa, Su: 00:00 - 00:00", "Sa, Su: 00:00 - 00:00"},
        {"24.12.2024: 00:00 - 00:00", "24.12.2024: 00:00 - 00:00"},
        {"01.08.2024 - 15.08.2024: 20:00 - 06:00", "01.08.2024 - 15.08.2024: 20:00 - 06:00"},
        // A range over midnight ends on the next day; 24:00 is the end of the day.
        {"24.12.2024: 18:00 - 08:00", "24.12.2024 - 25.12.2024: 18:00 - 08:00"},
        {"01.08.2024: 20:00 - 24:00", "01.08.2024 - 02.08.2024: 20:00 - 00:00"},
    };
    for (const auto& [text, stored] : cases) {
        CScheduleEntry entry;
        ASSERT_TRUE(entry.FromText(text)) << text;
        EXPECT_EQ(entry.ToText(), stored) << text;
    }
}

TEST(ScheduleEntry, TextWithoutBothColonsIsRefused) {
    for (const char* text : {"Mo Tu 08-18", "Mo: 480 - 1020", ""}) {
        CScheduleEntry entry;
        EXPECT_FALSE(entry.FromText(text)) << text;
    }
}

} // namespace
