#include "XErrorTrap.h"

#include <mutex>

namespace x11p {

namespace {
// The innermost trap; traps nest on the thread that owns the connections (the host's UI thread).
std::recursive_mutex trapMutex;
XErrorTrap* innermost = nullptr;
} // namespace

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
