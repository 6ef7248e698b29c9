#include "XErrorTrap.h"
#include "KeptAlive.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace x11p {

namespace {
// The innermost trap; traps nest on the thread that owns the connections (the host's UI thread).
std::recursive_mutex trapMutex;
XErrorTrap* innermost = nullptr;

// Never destroyed (connections may close from a host's exit handlers).
std::mutex guardMutex;
std::vector<Display*>& guarded = keptAlive<std::vector<Display*>>();
int (*beforeGuard)(Display*, XErrorEvent*) = nullptr;

int guardHandler(Display* display, XErrorEvent* event)
{
    int (*next)(Display*, XErrorEvent*) = nullptr;
    {
        std::lock_guard lock(guardMutex);
        if (std::find(guarded.begin(), guarded.end(), display) != guarded.end())
            return 0;
        next = beforeGuard;
    }
    return next ? next(display, event) : 0;
}
} // namespace

void guardConnection(Display* display)
{
    std::lock_guard lock(guardMutex);
    if (guarded.empty()) {
        int (*current)(Display*, XErrorEvent*) = XSetErrorHandler(&guardHandler);
        if (current != &guardHandler)
            beforeGuard = current;
    }
    guarded.push_back(display);
}

void unguardConnection(Display* display)
{
    std::lock_guard lock(guardMutex);
    auto it = std::find(guarded.begin(), guarded.end(), display);
    if (it == guarded.end())
        return;
    guarded.erase(it);
    if (!guarded.empty())
        return;
    // Put the old handler back unless someone installed another over ours since.
    int (*current)(Display*, XErrorEvent*) = XSetErrorHandler(beforeGuard);
    if (current != &guardHandler)
        XSetErrorHandler(current);
}

int trapHandler(Display* display, XErrorEvent* event)
{
    for (XErrorTrap* trap = innermost; trap; trap = trap->outer) {
        if (trap->display == display) {
            trap->failed = true;
            return 0;
        }
    }
    // Not ours: whoever handled errors before the outermost trap decides.
    XErrorTrap* outermost = innermost;
    while (outermost && outermost->outer)
        outermost = outermost->outer;
    if (outermost && outermost->previous)
        return outermost->previous(display, event);
    return 0;
}

XErrorTrap::XErrorTrap(Display* display) : display(display)
{
    trapMutex.lock();
    XSync(display, False); // earlier requests' errors are not this trap's
    outer = innermost;
    innermost = this;
    previous = XSetErrorHandler(&trapHandler);
}

XErrorTrap::~XErrorTrap()
{
    XSync(display, False);
    innermost = outer;
    XSetErrorHandler(previous);
    trapMutex.unlock();
}

bool XErrorTrap::ok()
{
    XSync(display, False);
    return !failed;
}

} // namespace x11p
