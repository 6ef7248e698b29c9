/*
 * Checks that the alert queue keeps what add receives until showPending runs, then shows each box
 * once and in order. The fixture puts a recorder in place of the message box, so a case queues,
 * calls showPending and compares what take returns. As take empties the record, each comparison
 * covers just the boxes shown since the one before. The last case calls the box function directly,
 * without the queue.
 */
#include "AlertRecorder.h"

#include <map>
#include <thread>

namespace {

using AlertsTest = AlertRecorder;

TEST_F(AlertsTest, QueuedAlertsAreShownInOrderOnceEach)
{
    Alerts& alerts = Alerts::instance();
    alerts.add("First", "one");
    alerts.add("Second", "two");
    // Null texts still make a box, with both strings empty.
    alerts.add(nullptr, nullptr);
    EXPECT_EQ(take(), Shown{}); // nothing until the idle
    alerts.showPending();
    EXPECT_EQ(take(), (Shown{{"First", "one"}, {"Second", "two"}, {"", ""}}));
    alerts.showPending();
    EXPECT_EQ(take(), Shown{});
}

TEST_F(AlertsTest, AnAlertAddedWhileOneIsShownWaitsForTheNextIdle)
{
    Alerts& alerts = Alerts::instance();
    alerts.add("Open", "first");
    onShow() = [&] {
        onShow() = nullptr;
        alerts.add("Later", "second");
        alerts.showPending(); // an idle from inside the open box shows nothing
    };
    alerts.showPending();
    EXPECT_EQ(take(), (Shown{{"Open", "first"}}));
    alerts.showPending();
    EXPECT_EQ(take(), (Shown{{"Later", "second"}}));
    alerts.showPending();
    EXPECT_EQ(take(), Shown{});
}

TEST_F(AlertsTest, AlertsFromOtherThreadsArriveWholeAndInTheirOrder)
{
    constexpr int kThreads = 4, kEach = 100;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                Alerts::instance().add(std::to_string(t).c_str(), std::to_string(i).c_str());
        });
    Shown all;
    // Drains while the producers are still adding, so boxes of different threads may interleave.
    while (all.size() < kThreads * kEach) {
        Alerts::instance().showPending();
        for (auto& box : take())
            all.push_back(box);
        if (all.size() < kThreads * kEach)
            std::this_thread::yield();
    }
    for (auto& p : producers)
        p.join();
    Alerts::instance().showPending();
    EXPECT_EQ(take(), Shown{});

    // A new title starts at 0, so each thread's messages must run 0, 1, 2 and so on.
    std::map<std::string, int> next;
    for (const auto& [thread, index] : all)
        EXPECT_EQ(index, std::to_string(next[thread]++)) << "thread " << thread;
}

TEST(MessageBox, DefaultPrintsTitleAndMessageToStandardError)
{
    appkit::MessageBoxHook previous = appkit::setMessageBoxHook(nullptr);
    testing::internal::CaptureStderr();
    // The %d must come out as it stands, which shows the message is not used as a format.
    appkit::messageBox("Quintara", "100%d done");
    std::string printed = testing::internal::GetCapturedStderr();
    appkit::setMessageBoxHook(previous);
    EXPECT_EQ(printed, "Quintara\n100%d done\n");
}

} // namespace
