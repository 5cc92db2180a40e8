// The core tests run in one time zone and one locale whoever starts them, so that a date read
// from a file and a name decoded from bytes come out the same under CTest and by hand. On
// Windows the local time follows the system's time zone, not TZ: scripts/test-windows starts
// Wine with TZ=UTC, which Wine takes for the system's zone.

#include <gtest/gtest.h>

#include "core/TestTree.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    tessavo::test::SetEnvironment("TZ", "UTC");
    tessavo::test::SetEnvironment("LC_ALL", "C.UTF-8");
    return RUN_ALL_TESTS();
}
