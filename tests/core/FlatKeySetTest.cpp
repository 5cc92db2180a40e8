#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/FlatKeySet.h"

namespace tessavo {
namespace {

// Agrees with an ordinary set across many growths, on keys that share their first word (so
// that they collide in the table) and on the all-zero key.
TEST(FlatKeySetTest, AgreesWithAnOrdinarySet) {
    std::mt19937_64 random(3);
    FlatKeySet<2> flat;
    std::set<FlatKeySet<2>::Key> plain;
    for (int i = 0; i < 50000; ++i) {
        const std::uint64_t first = random() % 4096;  // many keys on one slot
        const FlatKeySet<2>::Key key = {first, 2 + random() % 64};
        EXPECT_EQ(flat.Insert(key), plain.insert(key).second) << i;
    }
    EXPECT_EQ(flat.Size(), plain.size());
    for (const FlatKeySet<2>::Key& key : plain) {
        EXPECT_TRUE(flat.Contains(key));
    }
    EXPECT_FALSE(flat.Contains({5000, 1}));
    FlatKeySet<1> zero;
    EXPECT_FALSE(zero.Contains({0}));
    EXPECT_TRUE(zero.Insert({0}));
    EXPECT_FALSE(zero.Insert({0}));
    EXPECT_TRUE(zero.Contains({0}));
}

}  // namespace
}  // namespace tessavo
