/*
 * Tests qm::TransferFileToFile and qm::TransferFileToMemory against a regular file, a missing
 * path, a folder, an oversized file, /dev/zero and FIFOs. The fixture opens a scratch copy file
 * already holding 25 bytes, and Copy passes that descriptor with kQuickLimits unless a test gives
 * other limits. A successful copy must leave only the source's bytes. FIFOs provide sources that
 * stall, which lets the tests check that silence ends a copy and that the cancel flag ends one
 * that is waiting.
 */
#include "platform/file_transfer.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using qm::FileTransferResult;

// The last field, 1000, is a byte cap: the 700-byte file fits and the 1001-byte file does not. The
// short durations let the silent FIFO fail quickly.
constexpr qm::TransferLimits kQuickLimits{1s, 1s, 3s, 1000};

class FileTransferTest : public testing::Test {
protected:
    void SetUp() override {
        m_fd = ::open((m_dir / "copy").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(m_fd, 0);
        // This older content must not survive a successful copy.
        ASSERT_EQ(::write(m_fd, "what the file held before", 25), 25);
    }
    void TearDown() override { ::close(m_fd); }

    FileTransferResult Copy(const std::filesystem::path& source,
                            const qm::TransferLimits& limits = kQuickLimits,
                            const std::atomic<bool>* cancel = nullptr) {
        return qm::TransferFileToFile(source.string(), m_fd, limits, cancel);
    }
    std::string Copied() const { return qm::test::ReadFile(m_dir / "copy"); }
    std::filesystem::path MakeFifo() {
        const std::filesystem::path fifo = m_dir / "fifo.jpg";
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        return fifo;
    }

    qm::test::TempDir m_dir;
    int m_fd = -1;
};

TEST_F(FileTransferTest, WholeFileReplacesWhatTheCopyHeld) {
    std::ofstream(m_dir / "picture.jpg", std::ios::binary) << std::string(700, 'p');
    const FileTransferResult result = Copy(m_dir / "picture.jpg");
    EXPECT_TRUE(result.received);
    EXPECT_EQ(result.bytesWritten, 700u);
    EXPECT_EQ(Copied(), std::string(700, 'p'));

    // The vector starts with nine placeholder bytes and must end holding exactly the file's 700.
    std::vector<unsigned char> memory(9, 'x');
    EXPECT_TRUE(
        qm::TransferFileToMemory((m_dir / "picture.jpg").string(), memory, kQuickLimits).received);
    EXPECT_EQ(std::string(memory.begin(), memory.end()), std::string(700, 'p'));
}

TEST_F(FileTransferTest, WhatCannotBeReadWholeIsNoCopy) {
    std::ofstream(m_dir / "large.jpg", std::ios::binary) << std::string(1001, 'p');
    // Each source fails both ways: one does not exist, one is a folder, one exceeds the 1000-byte
    // cap, and /dev/zero never ends.
    for (const std::filesystem::path& source :
         {m_dir / "missing.jpg", m_dir.Path(), m_dir / "large.jpg",
          std::filesystem::path("/dev/zero")}) {
        SCOPED_TRACE(source);
        EXPECT_FALSE(Copy(source).received);
        std::vector<unsigned char> memory;
        EXPECT_FALSE(qm::TransferFileToMemory(source.string(), memory, kQuickLimits).received);
    }
}

// A FIFO nobody writes fails when nothing arrives for the stall time; one whose writer delivers
// and closes within it is copied whole.
TEST_F(FileTransferTest, FifoIsCopiedWhenItsWriterComesAndFailsWhenNoneDoes) {
    const std::filesystem::path fifo = MakeFifo();
    // Nobody opens the FIFO's write end, so nothing ever arrives.
    const FileTransferResult silent = Copy(fifo);
    EXPECT_FALSE(silent.received);
    EXPECT_FALSE(silent.cancelled);

    // Opening the FIFO for writing blocks until Copy opens the read end, so the writer is joined
    // only after Copy returns.
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "picture bytes"; });
    // Wider time limits than kQuickLimits give the writer room to arrive.
    const FileTransferResult written = Copy(fifo, {1s, 10s, 20s, 1000});
    writer.join();
    EXPECT_TRUE(written.received);
    EXPECT_EQ(Copied(), "picture bytes");
}

TEST_F(FileTransferTest, CancelFlagEndsACopyThatWaits) {
    const std::filesystem::path fifo = MakeFifo();
    std::atomic<bool> cancel = false;
    std::thread canceller([&] {
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });
    const FileTransferResult result = Copy(fifo, qm::kFrameTransferLimits, &cancel);
    canceller.join();
    EXPECT_FALSE(result.received);
    // The cancelled flag tells the caller that the flag, not a limit, ended the copy.
    EXPECT_TRUE(result.cancelled);
}

} // namespace
