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
    std::shared_ptr<cf::RunLoopTimer> timer;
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

bool PlugIdleTimer::isRunning() { return state().timer != nullptr; }

void PlugIdleTimer::start()
{
    IdleState& idle = state();
    if (idle.timer || idle.plugs.empty())
        return;
    idle.timer = std::make_shared<cf::RunLoopTimer>(cf::absoluteTimeGetCurrent(), kInterval,
                                                    [](cf::RunLoopTimer&) { tick(); });
    cf::RunLoop::current().addTimer(idle.timer);
}

void PlugIdleTimer::stop()
{
    IdleState& idle = state();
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
