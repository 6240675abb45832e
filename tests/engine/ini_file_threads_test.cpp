/*
 * A writer thread makes 2000 writes cycling over fifty keys while this thread reads Key7. Any
 * value read must be one of the i written to Key7, where i mod 50 equals 7.
 */
#include "engine/ini_file.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(IniFile, ReadersAndWritersOnTwoThreadsStayConsistent) {
    CIniFile ini;

    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            ini.WriteInt("Capture Settings", "Key" + std::to_string(i % 50), i);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        int value = -1;
        if (ini.ReadInt("Capture Settings", "Key7", value)) {
            EXPECT_EQ(value % 50, 7);
        }
    }
    writer.join();
}

} // namespace
