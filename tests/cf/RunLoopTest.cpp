/*
 * Feeds hand-picked times to the loop, so what fires in the fixture tests depends on the numbers
 * passed to pump() and not on a clock. Fixture timers append their names to a log that is emptied
 * before a pump, so a comparison shows the order within that one pump. The tests outside the
 * fixture count fires instead and cover separate threads, real time and changes made while another
 * thread pumps.
 */
#include "RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

using cf::RunLoop;
using cf::RunLoopTimer;

namespace {

constexpr double kInterval = 0.01;

// Timers that write their name into a shared log when they fire.
class RunLoopTest : public ::testing::Test {
protected:
    // The name is logged before also runs, so a callback that removes its own timer still leaves
    // its entry first. The lambda keeps this, so a timer must not fire after the fixture is gone.
    std::shared_ptr<RunLoopTimer> timer(std::string name, double fireDate = 0.0, double interval = kInterval,
                                        std::function<void(RunLoopTimer&)> also = {})
    {
        return std::make_shared<RunLoopTimer>(fireDate, interval, [this, name, also](RunLoopTimer& self) {
            log.push_back(name);
            if (also)
                also(self);
        });
    }
    std::vector<std::string> pump(double now)
    {
        log.clear();
        loop.pump(now);
        return log;
    }

    RunLoop loop;
    std::vector<std::string> log;
};

using Fired = std::vector<std::string>;

TEST_F(RunLoopTest, TwoTimersThenOneRemoved)
{
    auto first = timer("first");
    auto second = timer("second");
    loop.addTimer(first);
    loop.addTimer(second);
    loop.addTimer(first); // already there
    EXPECT_EQ(pump(0.0), (Fired{"first", "second"}));
    EXPECT_EQ(pump(0.005), Fired{}); // not due yet
    loop.removeTimer(*first);
    EXPECT_FALSE(loop.containsTimer(*first));
    // "second" fired at 0 with an interval of 0.01, so it is due at exactly 0.01: a fire date
    // equal to now counts as due.
    EXPECT_EQ(pump(0.01), Fired{"second"});
    loop.removeTimer(*second);
    EXPECT_EQ(pump(1.0), Fired{});
}

TEST_F(RunLoopTest, TimerRemovingItselfDuringItsTick)
{
    // The loop holds the only reference: the callback must still run to its end safely.
    auto leaving = timer("leaving", 0.0, kInterval, [this](RunLoopTimer& self) {
        loop.removeTimer(self);
        log.push_back("left");
    });
    loop.addTimer(std::move(leaving));
    loop.addTimer(timer("staying"));
    EXPECT_EQ(pump(0.0), (Fired{"leaving", "left", "staying"}));
    EXPECT_EQ(pump(0.01), Fired{"staying"});
}

TEST_F(RunLoopTest, ChangesMadeDuringATickApplyToTheRestOfThePump)
{
    auto later = timer("later", 0.002);
    auto added = timer("added");
    loop.addTimer(timer("remover", 0.001, kInterval, [&](RunLoopTimer&) {
        loop.removeTimer(*later);
        loop.addTimer(added);
    }));
    loop.addTimer(later);
    EXPECT_EQ(pump(0.005), Fired{"remover"}); // "later" was removed before its turn
    // "remover" fired for 0.001 and is next due at 0.011, so it stays silent here.
    EXPECT_EQ(pump(0.005), Fired{"added"});   // added during the last pump, due since 0
}

TEST_F(RunLoopTest, TimersFireInOrderOfFireDateOncePerPump)
{
    loop.addTimer(timer("late", 0.003));
    loop.addTimer(timer("early", 0.001));
    // By 0.055 "early" has passed 0.001, 0.011 and so on up to 0.051, yet it fires once. Its next
    // date stays on that grid, at 0.061, rather than moving to 0.065.
    EXPECT_EQ(pump(0.055), (Fired{"early", "late"})); // missed fires are not made up
    EXPECT_EQ(pump(0.0605), Fired{});                 // next fires at 0.061 and 0.063
    EXPECT_EQ(pump(0.062), Fired{"early"});
}

TEST_F(RunLoopTest, OneShotTimerFiresOnce)
{
    // An interval of zero makes the timer a one-shot, which is invalid after its fire.
    auto once = timer("once", 0.0, 0.0);
    loop.addTimer(once);
    EXPECT_EQ(pump(1.0), Fired{"once"});
    EXPECT_FALSE(once->isValid());
    EXPECT_EQ(pump(2.0), Fired{});
    loop.addTimer(once); // invalid timers are not taken
    EXPECT_FALSE(loop.containsTimer(*once));
}

TEST_F(RunLoopTest, InvalidatedTimerNeverFiresAgain)
{
    auto gone = timer("gone");
    loop.addTimer(gone);
    std::thread([&] { gone->invalidate(); }).join();
    EXPECT_EQ(pump(1.0), Fired{});
    EXPECT_FALSE(loop.containsTimer(*gone));
}

TEST(RunLoop, EachThreadHasItsOwnLoop)
{
    // A timer registered on a thread whose loop does not run never fires elsewhere.
    std::atomic<int> fired{0};
    // The two promises fix the order: the timer is registered, then the main thread pumps, then
    // the other thread pumps its own loop.
    std::promise<void> registered, mainPumped;
    std::thread other([&] {
        RunLoop::current().addTimer(std::make_shared<RunLoopTimer>(0.0, kInterval, [&](RunLoopTimer&) { ++fired; }));
        registered.set_value();
        mainPumped.get_future().wait();
        RunLoop::current().pump(1.0);
    });
    registered.get_future().wait();
    EXPECT_EQ(RunLoop::current().pump(1.0), 0);
    mainPumped.set_value();
    other.join();
    EXPECT_EQ(fired.load(), 1);
}

TEST(RunLoop, RunForFiresTimersAsTheyFallDue)
{
    RunLoop loop;
    int fired = 0;
    loop.addTimer(std::make_shared<RunLoopTimer>(cf::absoluteTimeGetCurrent(), kInterval, [&](RunLoopTimer&) { ++fired; }));
    loop.runFor(0.05);
    // A busy machine may delay the loop, so no exact count is expected.
    EXPECT_GE(fired, 1);
}

TEST(RunLoop, TimersChangedFromAnotherThreadWhilePumping)
{
    RunLoop loop;
    std::atomic<int> fired{0};
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; i < 300; ++i) {
            auto t = std::make_shared<RunLoopTimer>(0.0, kInterval, [&](RunLoopTimer&) { ++fired; });
            loop.addTimer(t);
            // Odd timers are removed and multiples of 6 invalidated, which leaves 100 of the 300,
            // such as 2, 4 and 8, to fire.
            if (i % 2)
                loop.removeTimer(*t);
            else if (i % 3 == 0)
                t->invalidate();
        }
        done = true;
    });
    double now = 0.0;
    while (!done)
        loop.pump(now += kInterval);
    changer.join();
    // The pumping loop may end before it has seen the last timers, so one more pump follows the
    // join.
    loop.pump(now + kInterval);
    EXPECT_GT(fired.load(), 0);
}

} // namespace
