/*
 * Checks the tuner channel tables. Each parameterised case names a plan, a channel and its carrier
 * in kHz, and both conversion directions must agree in both tuner units. Channels between bands,
 * negative channels, off-plan frequencies and unknown plan names are refused. Lookup by name
 * ignores case, and ChannelPlanForLocale chooses a plan from the locale's territory, with Western
 * Europe for C.
 */
#include "platform/capture/channel_plans.h"

#include <gtest/gtest.h>

namespace {

struct ChannelCase {
    const char* plan;
    int channel;
    // Carrier frequency in kHz; the test derives both tuner values from it.
    std::uint32_t carrierKhz;
};

void PrintTo(const ChannelCase& c, std::ostream* out) {
    *out << c.plan << " channel " << c.channel;
}

class ChannelPlans : public ::testing::TestWithParam<ChannelCase> {};

// Units of 62.5 kHz, and of 62.5 Hz for tuners that report V4L2_TUNER_CAP_LOW.
TEST_P(ChannelPlans, ChannelsAndFrequenciesMapBothWaysInBothUnits) {
    const ChannelCase& c = GetParam();
    const CChannelPlan* plan = FindChannelPlan(c.plan);
    ASSERT_NE(plan, nullptr);
    std::uint32_t frequency = 0;
    ASSERT_TRUE(ChannelToFrequency(*plan, c.channel, false, frequency));
    // In 62.5 kHz units this is kHz × 2 / 125, so 55250 gives 884. Every listed carrier ends in
    // 250, which keeps the division exact.
    EXPECT_EQ(frequency, c.carrierKhz * 2 / 125);
    int channel = 0;
    ASSERT_TRUE(FrequencyToChannel(*plan, frequency, false, channel));
    EXPECT_EQ(channel, c.channel);

    ASSERT_TRUE(ChannelToFrequency(*plan, c.channel, true, frequency));
    // In 62.5 Hz units this is kHz × 16, so 55250 gives 884000.
    EXPECT_EQ(frequency, c.carrierKhz * 16);
    ASSERT_TRUE(FrequencyToChannel(*plan, frequency, true, channel));
    EXPECT_EQ(channel, c.channel);
}

// Plans are sampled at their edges and across band breaks; for example, cable channel 95 lies at
// 91250 kHz, below channel 14 at 121250.
INSTANTIATE_TEST_SUITE_P(Capture, ChannelPlans,
                         ::testing::Values(ChannelCase{"North America Broadcast", 2, 55250},
                                           ChannelCase{"North America Broadcast", 5, 77250},
                                           ChannelCase{"North America Broadcast", 13, 211250},
                                           ChannelCase{"North America Broadcast", 69, 801250},
                                           ChannelCase{"North America Cable", 1, 73250},
                                           ChannelCase{"North America Cable", 14, 121250},
                                           ChannelCase{"North America Cable", 95, 91250},
                                           ChannelCase{"North America Cable", 125, 799250},
                                           ChannelCase{"Western Europe", 2, 48250},
                                           ChannelCase{"Western Europe", 12, 224250},
                                           ChannelCase{"Western Europe", 21, 471250},
                                           ChannelCase{"Western Europe", 69, 855250},
                                           ChannelCase{"Japan", 1, 91250},
                                           ChannelCase{"Japan", 8, 193250},
                                           ChannelCase{"Japan", 62, 765250}));

TEST(ChannelPlanLookup, UnknownChannelsAndFrequenciesAreRefused) {
    // The name is given in lower case and still finds the plan.
    const CChannelPlan& europe = *FindChannelPlan("western europe");
    std::uint32_t frequency = 0;
    int channel = 0;
    EXPECT_FALSE(ChannelToFrequency(europe, 15, false, frequency)); // between the bands
    EXPECT_FALSE(ChannelToFrequency(europe, -1, false, frequency));
    EXPECT_FALSE(FrequencyToChannel(europe, 100000 * 2 / 125, false, channel)); // 100 MHz
    EXPECT_EQ(FindChannelPlan("Atlantis"), nullptr);
}

TEST(ChannelPlanLookup, TheLocalesTerritoryPicksThePlan) {
    // Only the territory decides: fr_CA maps to North America like en_US, and C, which has no
    // territory, gets Western Europe.
    EXPECT_EQ(ChannelPlanForLocale("en_US.UTF-8").name, "North America Broadcast");
    EXPECT_EQ(ChannelPlanForLocale("fr_CA").name, "North America Broadcast");
    EXPECT_EQ(ChannelPlanForLocale("ja_JP.UTF-8").name, "Japan");
    EXPECT_EQ(ChannelPlanForLocale("de_DE.UTF-8").name, "Western Europe");
    EXPECT_EQ(ChannelPlanForLocale("C").name, "Western Europe");
}

} // namespace
