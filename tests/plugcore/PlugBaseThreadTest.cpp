#include "PlugBaseThread.h"
#include "TestPlug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Records nothing from its hooks, so the hooks themselves are safe on any thread.
class QuietPlug : public TestPlug {
public:
    using TestPlug::TestPlug;
    void parametersChanged(bool) override { calls.fetch_add(1, std::memory_order_relaxed); }
    void processFloat(float**, float**, VstInt32, double) override {}
    std::atomic<int> calls{0};
};

class CountingThread : public PlugBaseThread {
public:
    using PlugBaseThread::PlugBaseThread;
    ~CountingThread() override { stop(); }
    std::atomic<int> runs{0};

protected:
    void work() override { runs.fetch_add(1); }
};

} // namespace

// Host automation on the audio thread while the main thread reads values and changes programs.
TEST(PlugBaseThreads, AutomationRacesProgramChangesAndReads)
{
    QuietPlug plug(threeParams(), nullptr, 2);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        float block[64] = {};
        float* channels[2] = {block, block};
        for (int i = 0; !done.load(); ++i) {
            plug.setParameter(i % 3, static_cast<float>(i % 100) * 0.01f);
            plug.processReplacing(channels, channels, 64);
        }
    });
    float sum = 0.0f;
    for (int i = 0; i < 2000 || plug.getSamplesProcessed() < 64 * 200; ++i) {
        sum += plug.getParameter(i % 3) + plug.getParameterPlain(i % 3);
        sum += plug.getProgramRecord(i % 2)->values[0];
        if (i % 100 == 0)
            plug.setProgram((i / 100) % 2);
        if (i % 250 == 0)
            plug.resume();
    }
    done.store(true);
    audio.join();
    EXPECT_GE(sum, 0.0f);
}

TEST(PlugBaseWorker, RunsUntilStoppedAndStartsAgain)
{
    CountingThread worker(1);
    EXPECT_FALSE(worker.isRunning());
    worker.start();
    worker.start(); // already running: no second worker
    while (worker.runs.load() < 3)
        std::this_thread::yield();
    worker.stop();
    EXPECT_FALSE(worker.isRunning());
    const int afterStop = worker.runs.load();
    worker.start();
    while (worker.runs.load() == afterStop)
        std::this_thread::yield();
    worker.stop();
}

TEST(PlugBaseWorker, StopDoesNotWaitOutThePeriod)
{
    CountingThread worker(60 * 60 * 1000); // an hour
    worker.start();
    while (worker.runs.load() < 1)
        std::this_thread::yield();
    worker.stop(); // returns at once; a test that hung here would time out
    EXPECT_EQ(worker.runs.load(), 1);
}
