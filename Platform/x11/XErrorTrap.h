#pragma once
// Xlib has one error handler per process, and its default ends the process. Requests that may
// fail because another client's window went away (the host's parent, a drag source, a clipboard
// requestor) run inside a trap: the errors they raise on that connection are collected, errors of
// every other connection still reach the handler installed before.
#include <X11/Xlib.h>

namespace x11p {

class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server's answers; true when no request made since the trap was set failed.
    bool ok();

private:
    friend int trapHandler(Display*, XErrorEvent*);
    Display* display;
    XErrorTrap* outer;
    int (*previous)(Display*, XErrorEvent*) = nullptr;
    bool failed = false;
};

} // namespace x11p
