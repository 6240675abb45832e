/*
 * Runs all Google Tests after pointing HOME at a temporary folder.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qm::test::UseTemporaryHome();
    return RUN_ALL_TESTS();
}
