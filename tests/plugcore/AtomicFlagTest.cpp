/*
 * Checks that raise and consume tell the caller whether they changed the flag, first on one
 * thread, then with several threads consuming at once.
 */
#include "AtomicFlag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(AtomicFlag, RaiseConsumeTestClear)
{
    AtomicFlag flag;
    EXPECT_FALSE(flag.test());
    EXPECT_FALSE(flag.consume());
    EXPECT_TRUE(flag.raise());
    EXPECT_FALSE(flag.raise()); // already raised
    EXPECT_TRUE(flag.test());
    EXPECT_TRUE(flag.test());   // test leaves it raised
    EXPECT_TRUE(flag.consume());
    EXPECT_FALSE(flag.consume());
    flag.raise();
    flag.clear();
    EXPECT_FALSE(flag.test());
}

TEST(AtomicFlagThreads, RaisedFlagIsConsumedExactlyOnce)
{
    for (int round = 0; round < 200; ++round) {
        // The flag is raised before any consumer starts, so four threads race for one raise;
        // repeated rounds give a double win more chances to show.
        AtomicFlag flag;
        flag.raise();
        std::atomic<int> wins{0};
        std::vector<std::thread> consumers;
        for (int i = 0; i < 4; ++i)
            consumers.emplace_back([&] { if (flag.consume()) wins.fetch_add(1); });
        for (auto& t : consumers)
            t.join();
        ASSERT_EQ(wins.load(), 1);
    }
}
