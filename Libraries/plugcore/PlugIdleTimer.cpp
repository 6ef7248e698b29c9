#include "PlugIdleTimer.h"

#include "PlugBase.h"
#include "RunLoop.h"
#include "ModuleServices.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct IdleState {
    std::vector<PlugBase*> plugs; // in registration order
    std::shared_ptr<cf::RunLoopTimer> timer; // the stand-in's, while no host timer runs
    std::vector<PlugIdleTimer::HostTimer*> hosts; // in order of installing
    PlugIdleTimer::HostTimer* activeHost = nullptr;
};

// A service: an instance released after the module's static objects (by a host's own static
// destructor) still unregisters from a whole list.
IdleState& state() { return cf::service<IdleState>(); }

bool isRegistered(PlugBase* plug)
{
    const std::vector<PlugBase*>& plugs = state().plugs;
    return std::find(plugs.begin(), plugs.end(), plug) != plugs.end();
}

} // namespace

void PlugIdleTimer::registerPlug(PlugBase* plug)
{
    if (!plug)
        return;
    stop();
    state().plugs.push_back(plug);
    start();
}

void PlugIdleTimer::unregisterPlug(PlugBase* plug)
{
    stop();
    std::erase(state().plugs, plug); // every entry: none may outlive the instance
    start();
}

bool PlugIdleTimer::isRunning() { return state().timer != nullptr || state().activeHost != nullptr; }

void PlugIdleTimer::addHostTimer(HostTimer* host)
{
    IdleState& idle = state();
    if (!host || std::find(idle.hosts.begin(), idle.hosts.end(), host) != idle.hosts.end())
        return;
    stop();
    idle.hosts.push_back(host);
    start();
}

void PlugIdleTimer::removeHostTimer(HostTimer* host)
{
    IdleState& idle = state();
    if (std::find(idle.hosts.begin(), idle.hosts.end(), host) == idle.hosts.end())
        return;
    stop();
    std::erase(idle.hosts, host);
    start();
}

PlugIdleTimer::HostTimer* PlugIdleTimer::activeHostTimer() { return state().activeHost; }

void PlugIdleTimer::start()
{
    IdleState& idle = state();
    if (idle.timer || idle.activeHost || idle.plugs.empty())
        return;
    // The latest host timer first; one that refuses leaves the ticks to the one before.
    for (auto host = idle.hosts.rbegin(); host != idle.hosts.rend(); ++host)
        if ((*host)->start(kIntervalMilliseconds, [] { tick(); })) {
            idle.activeHost = *host;
            return;
        }
    idle.timer = std::make_shared<cf::RunLoopTimer>(cf::absoluteTimeGetCurrent(), kInterval,
                                                    [](cf::RunLoopTimer&) { tick(); });
    cf::RunLoop::current().addTimer(idle.timer);
}

void PlugIdleTimer::stop()
{
    IdleState& idle = state();
    if (HostTimer* host = idle.activeHost) {
        idle.activeHost = nullptr;
        host->stop();
    }
    if (!idle.timer)
        return;
    // Invalidating also stops a timer that another thread's run loop holds.
    cf::RunLoop::current().removeTimer(*idle.timer);
    idle.timer->invalidate();
    idle.timer.reset();
}

// The calls may change the list: each instance of the tick's start is called only while it is
// still registered, so one that unregisters (or is destroyed) during its own idle call is not
// touched again, and one registered during the tick waits for the next.
void PlugIdleTimer::tick()
{
    const std::vector<PlugBase*> plugs = state().plugs;
    for (PlugBase* plug : plugs) {
        if (!isRegistered(plug))
            continue;
        plug->idleTick();
        if (!isRegistered(plug))
            continue;
        if (AEffEditor* editor = plug->getEditor())
            editor->idle();
    }
}
