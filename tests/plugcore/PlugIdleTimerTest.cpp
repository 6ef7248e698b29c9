#include "PlugIdleTimer.h"
#include "RunLoop.h"
#include "TestPlug.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Log = std::vector<std::string>;

struct LoggingEditor : AEffEditor {
    LoggingEditor(AudioEffect* effect, std::string name, Log& log) : AEffEditor(effect), name(std::move(name)), log(log)
    {
    }
    void idle() override { log.push_back(name + " editor"); }
    std::string name;
    Log& log;
};

// Logs its idle calls (and its editor's); unregisters when destroyed, as plug-ins do.
class IdlePlug : public TestPlug {
public:
    IdlePlug(std::string name, Log& log, bool withEditor = true, audioMasterCallback host = nullptr)
        : TestPlug(threeParams(), host), name(name), log(log)
    {
        if (withEditor)
            setEditor(new LoggingEditor(this, name, log));
    }
    ~IdlePlug() override { PlugIdleTimer::unregisterPlug(this); }
    void timerIdle() override
    {
        log.push_back(name);
        // A copy: the action may destroy this instance, and its own closure with it.
        if (auto action = onIdle)
            action(*this);
    }
    std::string name;
    Log& log;
    std::function<void(IdlePlug&)> onIdle;
};

class IdleTimer : public testing::Test {
protected:
    void TearDown() override { EXPECT_FALSE(PlugIdleTimer::isRunning()); }

    // One pump of this thread's run loop, late enough for the timer to be due.
    Log tick(int expectedTimers = 1)
    {
        log.clear();
        now += 1.0;
        EXPECT_EQ(cf::RunLoop::current().pump(now), expectedTimers);
        return log;
    }

    std::unique_ptr<IdlePlug> plug(const std::string& name, bool withEditor = true, audioMasterCallback host = nullptr)
    {
        auto made = std::make_unique<IdlePlug>(name, log, withEditor, host);
        PlugIdleTimer::registerPlug(made.get());
        return made;
    }

    Log log;
    double now = cf::absoluteTimeGetCurrent();
};

} // namespace

TEST_F(IdleTimer, TwoInstancesShareOneTimer)
{
    auto a = plug("a");
    auto b = plug("b", false); // no editor object: timerIdle only
    EXPECT_TRUE(PlugIdleTimer::isRunning());
    EXPECT_EQ(tick(), (Log{"a", "a editor", "b"}));

    PlugIdleTimer::unregisterPlug(a.get());
    EXPECT_TRUE(PlugIdleTimer::isRunning());
    EXPECT_EQ(tick(), (Log{"b"}));

    PlugIdleTimer::unregisterPlug(b.get());
    EXPECT_FALSE(PlugIdleTimer::isRunning());
    EXPECT_EQ(tick(0), Log{});
}

TEST_F(IdleTimer, EveryTickGivesTheHostItsIdleToo)
{
    RecordingHost host;
    auto a = plug("a", false, RecordingHost::callback);
    host.clear();
    EXPECT_EQ(tick(), (Log{"a"}));
    EXPECT_EQ(host.opcodes(), std::vector<VstInt32>{audioMasterIdle});
    a.reset();
}

TEST_F(IdleTimer, ClosedEditorStillGetsIdle)
{
    auto a = plug("a");
    a->getEditor()->open(nullptr);
    a->getEditor()->close();
    EXPECT_EQ(tick(), (Log{"a", "a editor"}));
    a.reset();
}

TEST_F(IdleTimer, ListChangesDuringATick)
{
    auto a = plug("a");
    auto b = plug("b");
    auto c = plug("c");
    std::unique_ptr<IdlePlug> d;

    b->onIdle = [](IdlePlug& self) { PlugIdleTimer::unregisterPlug(&self); }; // removes itself
    EXPECT_EQ(tick(), (Log{"a", "a editor", "b", "c", "c editor"}));
    EXPECT_EQ(tick(), (Log{"a", "a editor", "c", "c editor"}));

    a->onIdle = [&](IdlePlug& self) {
        PlugIdleTimer::unregisterPlug(c.get()); // removes one after it
        d = plug("d");                          // and adds one: its first call comes next tick
        self.onIdle = nullptr;
    };
    EXPECT_EQ(tick(), (Log{"a", "a editor"}));
    EXPECT_EQ(tick(), (Log{"a", "a editor", "d", "d editor"}));
}

TEST_F(IdleTimer, InstanceDestroyedDuringItsOwnIdle)
{
    auto a = plug("a");
    IdlePlug* doomed = plug("doomed").release();
    auto c = plug("c", false);
    doomed->onIdle = [](IdlePlug& self) { delete &self; };
    EXPECT_EQ(tick(), (Log{"a", "a editor", "doomed", "c"}));
    EXPECT_EQ(tick(), (Log{"a", "a editor", "c"}));
}

TEST_F(IdleTimer, TimerRunsOnTheLoopOfTheLastRegisteringThread)
{
    auto a = plug("a");
    std::unique_ptr<IdlePlug> b;
    std::thread([&] {
        b = plug("b"); // this thread's loop now has the timer, the main thread's none
        EXPECT_EQ(tick(), (Log{"a", "a editor", "b", "b editor"}));
    }).join();
    EXPECT_EQ(tick(0), Log{});

    auto c = plug("c", false);
    EXPECT_EQ(tick(), (Log{"a", "a editor", "b", "b editor", "c"}));
}

namespace {

// A host's UI-thread timer: records start and stop; fire() is the host's tick.
class FakeHostTimer : public PlugIdleTimer::HostTimer {
public:
    explicit FakeHostTimer(std::string name, Log& events, bool refuses = false)
        : name(std::move(name)), events(events), refuses(refuses)
    {
    }
    bool start(uint32_t milliseconds, std::function<void()> tick) override
    {
        events.push_back(name + " start " + std::to_string(milliseconds));
        if (refuses)
            return false;
        running = std::move(tick);
        return true;
    }
    void stop() override
    {
        events.push_back(name + " stop");
        running = nullptr;
    }
    bool fire()
    {
        if (!running)
            return false;
        auto tick = running; // the tick may stop this timer
        tick();
        return true;
    }

    std::string name;
    Log& events;
    bool refuses;
    std::function<void()> running;
};

} // namespace

TEST_F(IdleTimer, HostTimersTakeOverFromTheStandInAndHandBack)
{
    Log events;
    FakeHostTimer first("first", events), second("second", events);
    auto a = plug("a");

    PlugIdleTimer::addHostTimer(&first);
    EXPECT_EQ(PlugIdleTimer::activeHostTimer(), &first);
    EXPECT_EQ(tick(0), Log{}); // the stand-in timer is gone
    log.clear();
    ASSERT_TRUE(first.fire());
    EXPECT_EQ(log, (Log{"a", "a editor"}));

    // The latest drives; removing one that does not drive changes nothing.
    PlugIdleTimer::addHostTimer(&second);
    PlugIdleTimer::addHostTimer(&second);
    EXPECT_EQ(PlugIdleTimer::activeHostTimer(), &second);
    EXPECT_FALSE(first.fire());
    events.clear();
    PlugIdleTimer::removeHostTimer(&first);
    EXPECT_EQ(PlugIdleTimer::activeHostTimer(), &second);
    PlugIdleTimer::addHostTimer(&first);
    PlugIdleTimer::removeHostTimer(&first);
    EXPECT_EQ(PlugIdleTimer::activeHostTimer(), &second);

    PlugIdleTimer::removeHostTimer(&second);
    EXPECT_EQ(PlugIdleTimer::activeHostTimer(), nullptr);
    EXPECT_FALSE(second.fire());
    EXPECT_EQ(tick(), (Log{"a", "a editor"})); // back on the stand-in

    // Without instances a host timer is not started; the first registration starts it.
    a.reset();
    events.clear();
    PlugIdleTimer::addHostTimer(&first);
    EXPECT_EQ(events, Log{});
    EXPECT_FALSE(PlugIdleTimer::isRunning());
    auto b = plug("b", false);
    EXPECT_EQ(events, (Log{"first start 10"}));
    log.clear();
    ASSERT_TRUE(first.fire());
    EXPECT_EQ(log, (Log{"b"}));
    b.reset(); // the last instance stops it
    EXPECT_EQ(events.back(), "first stop");
    EXPECT_FALSE(first.fire());
    PlugIdleTimer::removeHostTimer(&first);
}

TEST_F(IdleTimer, AHostTimerThatRefusesLeavesTheTicksToTheOneBefore)
{
    Log events;
    FakeHostTimer working("working", events), refusing("refusing", events, true);
    auto a = plug("a", false);
    PlugIdleTimer::addHostTimer(&working);
    PlugIdleTimer::addHostTimer(&refusing);
    EXPECT_EQ(PlugIdleTimer::activeHostTimer(), &working);
    log.clear();
    ASSERT_TRUE(working.fire());
    EXPECT_EQ(log, (Log{"a"}));
    PlugIdleTimer::removeHostTimer(&working);
    EXPECT_EQ(PlugIdleTimer::activeHostTimer(), nullptr);
    EXPECT_EQ(tick(), (Log{"a"})); // and after the last, the stand-in
    PlugIdleTimer::removeHostTimer(&refusing);
}

TEST_F(IdleTimer, AHostTimerRemovedDuringItsOwnTick)
{
    Log events;
    FakeHostTimer host("host", events);
    auto a = plug("a");
    auto b = plug("b", false);
    PlugIdleTimer::addHostTimer(&host);
    // An editor view closing from an idle call takes its host timer with it; the tick goes on.
    a->onIdle = [&](IdlePlug& self) {
        PlugIdleTimer::removeHostTimer(&host);
        self.onIdle = nullptr;
    };
    log.clear();
    ASSERT_TRUE(host.fire());
    EXPECT_EQ(log, (Log{"a", "a editor", "b"}));
    EXPECT_FALSE(host.fire());
    EXPECT_EQ(tick(), (Log{"a", "a editor", "b"}));
}
