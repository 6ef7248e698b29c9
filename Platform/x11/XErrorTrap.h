#pragma once
// Xlib has one error handler per process, and its default ends the process. Requests that may
// fail because another client's window went away (the host's parent, a drag source, a clipboard
// requestor) run inside a trap: the errors they raise on that connection are collected, errors of
// every other connection still reach the handler installed before.
#include <X11/Xlib.h>

namespace x11p {

// Outside traps, errors of the connections this layer opened are dropped instead of reaching the
// process's handler (whose default would end the host): a request on a window the host has just
// destroyed may fail at any time. Errors of other connections still go to the handler installed
// before. Any thread; the handler chain stays while at least one connection is guarded.
void guardConnection(Display* display);
void unguardConnection(Display* display);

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
