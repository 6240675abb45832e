/*
 * Tests how CHttpSlots admits a new connection when its slots are shared between client addresses.
 * The first test is a table of cases. Each case builds a fresh pool of four slots with at most
 * three per address, and takes slots for holders numbered 1, 2, 3 and so on. It moves each holder
 * to its stage through StartAnswering and FinishAnswering, then checks both Admit results for the
 * newcomer. The second test checks that Free gives a slot back, so that the same address is
 * admitted again.
 */
#include "netservices/http_slots.h"

#include <gtest/gtest.h>

namespace {

// Four slots, at most three per address. Each case fills the slots in order (address, and how
// far that connection is: waiting for its request, being answered, answered and waiting for its
// client to close), then asks for a slot for a newcomer.
TEST(HttpSlots, AddressesShareTheSlotsFairly) {
    enum Stage { W, A, Done };
    struct Holder {
        const char* address;
        Stage stage;
    };
    struct Case {
        const char* what;
        std::vector<Holder> holders;
        const char* newcomer;
        bool admitted;
        std::uint64_t replaced; // 1-based position of the holder that gives up its slot, or 0
    };
    // Worked case "an address holding two more than the newcomer gives way": b holds 1 and a holds
    // 3, and 3 is at least 1 + 2, so a's oldest waiting holder (number 2) is replaced. In the next
    // case a holds 2 and b holds 1, only one more, so b is refused.
    const Case cases[] = {
        {"a free slot", {{"a", W}}, "b", true, 0},
        {"over the address's own limit", {{"a", W}, {"a", W}, {"a", W}}, "a", false, 0},
        {"full: the busiest address's oldest waiting connection makes room",
         {{"a", W}, {"a", W}, {"a", W}, {"b", W}},
         "c",
         true,
         1},
        {"full: connections being answered keep their slots",
         {{"a", A}, {"a", W}, {"a", A}, {"b", W}},
         "c",
         true,
         2},
        {"full, two each: a newcomer takes one of the first address's",
         {{"a", W}, {"a", W}, {"b", W}, {"b", W}},
         "c",
         true,
         1},
        {"full: an address holding two more than the newcomer gives way",
         {{"b", W}, {"a", W}, {"a", W}, {"a", W}},
         "b",
         true,
         2},
        {"full: one more than the newcomer is not enough",
         {{"a", W}, {"a", W}, {"b", W}, {"c", W}},
         "b",
         false,
         0},
        {"full: every connection of the busiest is being answered",
         {{"a", A}, {"a", A}, {"a", A}, {"b", W}},
         "c",
         false,
         0},
        {"at the address's limit: its oldest answered connection makes room",
         {{"a", A}, {"a", Done}, {"a", Done}},
         "a",
         true,
         2},
        {"full: an answered connection goes before the busiest address's waiting one",
         {{"a", W}, {"a", W}, {"a", W}, {"b", Done}},
         "c",
         true,
         4},
        {"full: the newcomer's own answered connection makes room too",
         {{"a", W}, {"a", W}, {"b", A}, {"b", Done}},
         "b",
         true,
         4},
    };
    for (const Case& c : cases) {
        // Each case gets its own object so that no slots stay taken from an earlier case.
        CHttpSlots slots(4, 3);
        // Holder ids start at 1 and follow the order of the case's list, so an id equals the
        // 1-based position that "replaced" expects.
        std::uint64_t holder = 0;
        for (const Holder& taken : c.holders) {
            slots.Take(++holder, taken.address);
            // Done is reached only through both calls in this order: StartAnswering and then
            // FinishAnswering; A makes only the first call.
            if (taken.stage != W) {
                slots.StartAnswering(holder);
            }
            if (taken.stage == Done) {
                slots.FinishAnswering(holder);
            }
        }
        // Admit only decides; the test never takes the newcomer's slot afterwards.
        const CHttpSlots::Admission admission = slots.Admit(c.newcomer);
        EXPECT_EQ(admission.admitted, c.admitted) << c.what;
        EXPECT_EQ(admission.replaced, c.replaced) << c.what;
    }
}

TEST(HttpSlots, FreedSlotsAreTakenAgain) {
    CHttpSlots slots(2, 2);
    slots.Take(1, "a");
    slots.Take(2, "a");
    // Both slots belong to "a" and neither has started answering, so no holder can be replaced;
    // the refusal leaves the count at 2.
    EXPECT_FALSE(slots.Admit("a").admitted);
    EXPECT_EQ(slots.TakenBy("a"), 2u);
    // Freeing holder 1 leaves one slot taken, which is below both limits, so the same address is
    // admitted.
    slots.Free(1);
    EXPECT_EQ(slots.Taken(), 1u);
    EXPECT_TRUE(slots.Admit("a").admitted);
}

} // namespace
