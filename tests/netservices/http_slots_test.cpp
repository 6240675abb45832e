#include "netservices/http_slots.h"

#include <gtest/gtest.h>

namespace {

// Four slots, at most three per address. Each case fills the slots in order (address, and
// whether that connection is being answered), then asks for a slot for a newcomer.
TEST(HttpSlots, AddressesShareTheSlotsFairly) {
    struct Holder {
        const char* address;
        bool answering;
    };
    struct Case {
        const char* what;
        std::vector<Holder> holders;
        const char* newcomer;
        bool admitted;
        std::uint64_t replaced; // 1-based position of the holder that gives up its slot, or 0
    };
    const Case cases[] = {
        {"a free slot", {{"a", false}}, "b", true, 0},
        {"over the address's own limit", {{"a", false}, {"a", false}, {"a", false}}, "a", false, 0},
        {"full: the busiest address's oldest waiting connection makes room",
         {{"a", false}, {"a", false}, {"a", false}, {"b", false}},
         "c",
         true,
         1},
        {"full: connections being answered keep their slots",
         {{"a", true}, {"a", false}, {"a", true}, {"b", false}},
         "c",
         true,
         2},
        {"full, two each: a newcomer takes one of the first address's",
         {{"a", false}, {"a", false}, {"b", false}, {"b", false}},
         "c",
         true,
         1},
        {"full: an address holding two more than the newcomer gives way",
         {{"b", false}, {"a", false}, {"a", false}, {"a", false}},
         "b",
         true,
         2},
        {"full: one more than the newcomer is not enough",
         {{"a", false}, {"a", false}, {"b", false}, {"c", false}},
         "b",
         false,
         0},
        {"full: every connection of the busiest is being answered",
         {{"a", true}, {"a", true}, {"a", true}, {"b", false}},
         "c",
         false,
         0},
    };
    for (const Case& c : cases) {
        CHttpSlots slots(4, 3);
        std::uint64_t holder = 0;
        for (const Holder& taken : c.holders) {
            slots.Take(++holder, taken.address);
            if (taken.answering) {
                slots.StartAnswering(holder);
            }
        }
        const CHttpSlots::Admission admission = slots.Admit(c.newcomer);
        EXPECT_EQ(admission.admitted, c.admitted) << c.what;
        EXPECT_EQ(admission.replaced, c.replaced) << c.what;
    }
}

TEST(HttpSlots, FreedSlotsAreTakenAgain) {
    CHttpSlots slots(2, 2);
    slots.Take(1, "a");
    slots.Take(2, "a");
    EXPECT_FALSE(slots.Admit("a").admitted);
    EXPECT_EQ(slots.TakenBy("a"), 2u);
    slots.Free(1);
    EXPECT_EQ(slots.Taken(), 1u);
    EXPECT_TRUE(slots.Admit("a").admitted);
}

} // namespace
