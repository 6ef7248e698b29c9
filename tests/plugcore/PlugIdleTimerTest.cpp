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
