#include <gtest/gtest.h>

#include "support/temp_dir.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qm::test::UseTemporaryHome();
    return RUN_ALL_TESTS();
}
