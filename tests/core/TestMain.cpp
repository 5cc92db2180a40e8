// The core tests run in one time zone and one locale whoever starts them, so that a date read
// from a file and a name decoded from bytes come out the same under CTest and by hand.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    ::setenv("TZ", "UTC", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::tzset();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
