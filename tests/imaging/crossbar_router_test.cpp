/*
 * Checks that CCrossbarRouter presents the test pattern device's inputs as routes named and typed
 * by connector. Each index and buffer is bounds-checked, and choosing a route sets the device's
 * input. It also checks the pin-type name table and CNodeCacheList, a list that keeps up to a set
 * number of freed nodes for reuse.
 */
#include "imaging/crossbar_router.h"
#include "imaging/node_cache_list.h"
#include "platform/capture/test_pattern_device.h"

#include <gtest/gtest.h>

namespace {

TEST(CrossbarRouter, RoutesAreTheDeviceInputsNamedByConnectorType) {
    // The reset keeps an input chosen by another test from carrying over into this device.
    CTestPatternDevice::ResetSettings();
    CTestPatternDevice device;
    ASSERT_TRUE(device.Open());
    CCrossbarRouter router(device);
    LONG count = 0;
    EXPECT_EQ(router.GetInputCount(&count), S_OK);
    ASSERT_EQ(count, 3);
    const char* expected[] = {"Video Tuner", "Video Composite", "Video SVideo"};
    for (LONG index = 0; index < count; ++index) {
        char name[260];
        ASSERT_EQ(router.GetInputName(index, name, sizeof name), S_OK);
        EXPECT_STREQ(name, expected[index]);
        LONG type = 0;
        EXPECT_EQ(router.GetInputType(index, &type), S_OK);
        // Types start at 1 for the tuner, so each input's type is its index plus one.
        EXPECT_EQ(type, index + 1);
    }
    char shortName[8];
    // Names are cut to fit: an 8-byte buffer holds 7 characters and the terminator.
    ASSERT_EQ(router.GetInputName(0, shortName, sizeof shortName), S_OK);
    EXPECT_STREQ(shortName, "Video T");

    char name[16];
    LONG type = 0;
    // An index past the end, a null buffer, a zero size and a negative index each give E_FAIL.
    EXPECT_EQ(router.GetInputName(3, name, sizeof name), E_FAIL);
    EXPECT_EQ(router.GetInputName(0, nullptr, 16), E_FAIL);
    EXPECT_EQ(router.GetInputName(0, name, 0), E_FAIL);
    EXPECT_EQ(router.GetInputType(-1, &type), E_FAIL);

    EXPECT_EQ(router.SetInputIndex(2), S_OK);
    EXPECT_EQ(device.GetInput(), 2);
    EXPECT_EQ(router.SetInputIndex(3), E_FAIL);
    EXPECT_EQ(device.GetInput(), 2);
}

TEST(CrossbarRouter, PinTypesHaveTheirNames) {
    const std::pair<LONG, const char*> cases[] = {
        {1, "Video Tuner"},      {7, "Video ParallelDigital"},
        {13, "Video Encoder"},   {4096, "Audio Tuner"},
        {4105, "Audio Decoder"}, {14, "Unknown"},
        {4095, "Unknown"},       {-1, "Unknown"}};
    // Values outside the named ones still succeed and give "Unknown".
    for (const auto& [type, expected] : cases) {
        char name[64];
        EXPECT_TRUE(CCrossbarRouter::GetPinTypeName(name, sizeof name, type));
        EXPECT_STREQ(name, expected) << type;
    }
}

TEST(NodeCacheList, FreedNodesAreKeptUpToTheCacheSize) {
    CNodeCacheList list("RoutingList", 2);
    int objects[4] = {};
    CNodeCacheList::Node* nodes[4];
    for (int i = 0; i < 4; ++i) {
        nodes[i] = list.AddTail(&objects[i]);
        ASSERT_NE(nodes[i], nullptr);
    }
    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.Remove(nodes[1]), &objects[1]);
    EXPECT_EQ(list.RemoveHead(), &objects[0]);
    EXPECT_EQ(list.RemoveHead(), &objects[2]);
    // Three nodes were freed, but only two are kept, the cache size given to the constructor.
    EXPECT_EQ(list.GetCachedCount(), 2u);
    // A cached node is reused before a new one is made.
    EXPECT_NE(list.AddTail(&objects[0]), nullptr);
    EXPECT_EQ(list.GetCachedCount(), 1u);

    CNodeCacheList::Position position = list.GetHeadPosition();
    // GetNext returns the current object and advances, GetAt reads without moving, and the
    // position becomes null after the last node.
    EXPECT_EQ(list.GetNext(position), &objects[3]);
    EXPECT_EQ(list.GetAt(position), &objects[0]);
    EXPECT_EQ(list.GetNext(position), &objects[0]);
    EXPECT_EQ(position, nullptr);

    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    // RemoveAll frees the two listed nodes without caching them, so the cache still holds one.
    EXPECT_EQ(list.GetCachedCount(), 1u);
    EXPECT_EQ(list.RemoveHead(), nullptr);
}

} // namespace
