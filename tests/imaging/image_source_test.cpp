/*
 * Tests CImageSource's client list and frame hand-out against a TestSource whose frames the test
 * supplies and whose Close and SetPreview calls it counts. Each test builds the source with one
 * client and adds others, and each added client goes to the front of the list. A delivered frame
 * goes only to clients whose m_waiting is set, and their UM_NEWFRAME is counted only once the
 * test's DispatchQueue runs.
 */
#include "imaging/image.h"
#include "imaging/image_source.h"
#include "imaging/image_source_client.h"
#include "platform/dispatch_queue.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using qm::test::SourceClient;

constexpr int kFrameWidth = 4;
constexpr int kFrameHeight = 2;

// A device whose frames the test hands out, and which counts what the clients ask of it.
class TestSource : public CImageSource {
public:
    using CImageSource::CImageSource;

    void Close() override { ++m_closed; }
    BOOL Open() override { return TRUE; }
    BOOL SetPreview(BOOL on) override {
        m_previewCalls.push_back(on);
        return TRUE;
    }

    // A 24-bit frame whose bytes are all value.
    void Deliver(BYTE value, int rotation = 0) {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof(header);
        header.biWidth = kFrameWidth;
        header.biHeight = kFrameHeight;
        header.biPlanes = 1;
        header.biBitCount = 24;
        std::vector<BYTE> bits(kStride * kFrameHeight, value);
        HandOutFrame(header, bits.data(), bits.size(), rotation);
    }

    // Rows are padded to a multiple of four bytes: 4 pixels × 3 bytes = 12, already aligned, so
    // (12 + 3) / 4 * 4 = 12 and each frame holds 24 bytes.
    static constexpr int kStride = (kFrameWidth * 3 + 3) / 4 * 4;
    int m_closed = 0;
    std::vector<BOOL> m_previewCalls;
};

// Reads the first byte of the client's current frame; the client must already hold one.
BYTE FirstByte(const CImageSourceClient& client) {
    return client.m_currentFrame->GetBits()[0];
}

TEST(ImageSource, OnlyWaitingClientsReceiveTheFrame) {
    qm::DispatchQueue queue;
    SourceClient first, idle, other;
    // After the two adds the list order is first, idle, other.
    TestSource source(&other);
    source.AddClient(&idle);
    source.AddClient(&first);
    first.m_waiting = other.m_waiting = TRUE;
    source.Deliver(7);
    const CImage* kept = idle.m_currentFrame.get();
    // Both deliveries happen before the queue runs; the first cleared m_waiting on first and
    // other, so this one reaches no client and each of them counts one UM_NEWFRAME.
    source.Deliver(9); // nobody waits any more

    queue.RunPending();
    EXPECT_EQ(first.m_newFrames, 1);
    EXPECT_EQ(other.m_newFrames, 1);
    EXPECT_EQ(idle.m_newFrames, 0);
    EXPECT_EQ(idle.m_currentFrame.get(), kept);
    EXPECT_FALSE(first.m_waiting);
    EXPECT_FALSE(other.m_waiting);
    EXPECT_EQ(FirstByte(first), 7);
    EXPECT_EQ(FirstByte(other), 7);
}

TEST(ImageSource, FrameIsConvertedWithTheGivenRotationIntoTheSameImage) {
    qm::DispatchQueue queue;
    SourceClient client;
    TestSource source(&client);
    client.m_waiting = TRUE;
    // Rotation 1 turns the 4×2 frame on its side, so the client's image is 2 wide and 4 high.
    source.Deliver(1, 1);
    ASSERT_TRUE(client.m_currentFrame);
    EXPECT_EQ(client.m_currentFrame->GetWidth(), kFrameHeight);
    EXPECT_EQ(client.m_currentFrame->GetHeight(), kFrameWidth);

    const CImage* first = client.m_currentFrame.get();
    client.m_waiting = TRUE;
    source.Deliver(2, 1);
    // A second delivery with the same rotation refills the image the client already holds rather
    // than giving it a new one.
    EXPECT_EQ(client.m_currentFrame.get(), first);
    EXPECT_EQ(FirstByte(client), 2);
}

TEST(ImageSource, RemovingTheOnlyClientClosesTheSourceAndKeepsIt) {
    SourceClient client;
    TestSource source(&client);
    source.RemoveClient(&client);
    EXPECT_EQ(source.m_closed, 1);
    EXPECT_TRUE(source.Open());
}

TEST(ImageSource, RemovingTheFirstClientPromotesTheNext) {
    SourceClient a, b, c;
    TestSource source(&b);
    source.AddClient(&c);
    source.AddClient(&a); // first a, further b and c
    EXPECT_TRUE(source.HasOtherClients());

    source.RemoveClient(&a);
    EXPECT_EQ(source.m_closed, 0);
    // With a gone, b heads the list, and the source was not closed because clients remain.
    EXPECT_EQ(source.GetNextClient(nullptr), &b);
    EXPECT_EQ(source.GetNextClient(&b), &c);
    EXPECT_EQ(source.GetNextClient(&c), nullptr);

    source.RemoveClient(&c);
    EXPECT_FALSE(source.HasOtherClients());
    EXPECT_EQ(source.GetNextClient(&b), nullptr);
}

TEST(ImageSource, NextWaitingClientSkipsThoseNotWaiting) {
    SourceClient a, b, c;
    TestSource source(&c);
    source.AddClient(&b);
    source.AddClient(&a); // a, c, b
    c.m_waiting = TRUE;
    EXPECT_EQ(source.GetNextWaitingClient(nullptr), &c);
    EXPECT_EQ(source.GetNextWaitingClient(&c), nullptr);
    a.m_waiting = b.m_waiting = TRUE;
    // Only clients after the given one are searched, so a, which comes before c, is not returned
    // even though it now waits.
    EXPECT_EQ(source.GetNextWaitingClient(&c), &b);
}

TEST(ImageSource, JoiningWindowBecomesFirstAndLearnsWhetherTheSourceWasOpen) {
    SourceClient opened, joining;
    TestSource source(&opened);
    opened.m_sourceOpen = TRUE;
    // The first client reports the source open, so adding succeeds, the newcomer takes the front
    // of the list, and SetPreview is called once, with FALSE.
    EXPECT_TRUE(source.AddClient(&joining));
    EXPECT_EQ(source.GetNextClient(nullptr), &joining);
    EXPECT_EQ(source.m_previewCalls, std::vector<BOOL>{FALSE});

    SourceClient closedFirst, another;
    TestSource closedSource(&closedFirst);
    // closedFirst never set m_sourceOpen, so adding another client reports FALSE.
    EXPECT_FALSE(closedSource.AddClient(&another));
}

TEST(ImageSource, SharedIntervalDividesTheShortestByTheClients) {
    SourceClient fast(200), slow(500);
    TestSource source(&slow);
    EXPECT_EQ(source.GetSharedInterval(), 500);
    source.AddClient(&fast);
    // The shortest interval is divided by the client count: min(200, 500) / 2 = 100.
    EXPECT_EQ(source.GetSharedInterval(), 100);
}

TEST(ImageSource, RepeatedDeviceNamesAreCountedFromTheSecond) {
    std::vector<std::string> names = {"USB Camera", "TV Card", "USB Camera", "USB Camera"};
    // The first occurrence keeps its name and later ones get " #1", " #2" in order; names seen
    // once are untouched.
    MakeDeviceNamesUnique(names);
    EXPECT_EQ(names, (std::vector<std::string>{"USB Camera", "TV Card", "USB Camera #1",
                                               "USB Camera #2"}));
}

} // namespace
