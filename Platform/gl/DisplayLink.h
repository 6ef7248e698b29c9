#pragma once
// The display link: calls a callback once per display refresh until it is stopped. When a
// context lock is bound, each call runs with that lock held (taken by the link, released after
// the callback, which clears the context from the link's thread).
//
// Stopping: when stop returns, no callback runs and none will until the next start. A callback
// that waits for the bound lock gives up when stop is called, so the main thread may stop the
// link while it holds the lock. A callback may call stop on its own link (it then returns at
// once; the link's thread ends after the callback).
#include "ContextLock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace glp {

class DisplayLink {
public:
    using Callback = std::function<void()>;

    virtual ~DisplayLink() = default;
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Both take effect at the next start; while running they are ignored (answer false).
    bool setCallback(Callback callback);
    bool bindLock(ContextLock* lock);

    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Callbacks run so far.
    uint64_t ticks() const { return tickCount.load(); }

protected:
    DisplayLink() = default;

    // One tick: takes the lock unless `cancel` is raised meanwhile, then calls back unless it is
    // raised by then. Answers whether the callback ran.
    bool tick(const std::atomic<bool>& cancel);

    Callback callback;
    ContextLock* lock = nullptr;
    std::atomic<uint64_t> tickCount{0};
};

// A thread of its own that ticks at a fixed rate (the display's, 60 Hz by default). A tick that
// comes late does not make the next ones come faster.
class ThreadDisplayLink final : public DisplayLink {
public:
    explicit ThreadDisplayLink(double hz = 60.0);
    ~ThreadDisplayLink() override; // stops

    bool start() override;
    void stop() override;
    bool isRunning() const override;
    double rate() const { return hz; }

private:
    struct Run; // what one run's thread shares with the link
    void run(std::shared_ptr<Run> state);

    const double hz;
    mutable std::mutex mutex;
    std::shared_ptr<Run> current;
    std::thread thread;
};

// Ticks only when told: tests fire it on their own thread.
class ManualDisplayLink final : public DisplayLink {
public:
    ManualDisplayLink() = default;
    ~ManualDisplayLink() override { stop(); }

    bool start() override;
    void stop() override;
    bool isRunning() const override { return running.load(); }
    // Runs one tick on the calling thread when started; answers whether the callback ran.
    bool fire();

private:
    std::mutex mutex;
    std::condition_variable idle;
    int inFlight = 0;
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{true};
};

} // namespace glp
