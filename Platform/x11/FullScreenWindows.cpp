/*
 * Opens a window over a whole screen or a given rectangle, waits for it to appear, and hands the
 * caller a surface that owns both the window and its connection. The service object holds plain
 * pointers to the open surfaces, each of which removes itself in its destructor, so the service
 * must outlive them. Dispatching walks that list and drains each connection, keeping only key
 * events: Escape goes to the client, other keys to the host's editor window. Since the client may
 * destroy surfaces from its callback, both dispatch levels check that a surface still exists
 * before touching it again.
 */
#include "FullScreenWindows.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <poll.h>

#include "X11Internal.h"
#include "XErrorTrap.h"

namespace x11p {

namespace {

// Upper bound on how long create() blocks the calling thread waiting for the window to appear.
constexpr int kMapWaitMs = 1000;

bool windowManagerDoesFullScreen(Display* display, Window root, Atom fullScreen)
{
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> data;
    if (!readProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), false, 1 << 16, type, format,
                      data) ||
        type != XA_ATOM || format != 32)
        return false;
    // Xlib hands out format 32 items as longs, so on a 64-bit system each atom takes 8 bytes: 80
    // bytes are 10 atoms, not 20.
    const Atom* atoms = reinterpret_cast<const Atom*>(data.data());
    return std::find(atoms, atoms + data.size() / sizeof(Atom), fullScreen) != atoms + data.size() / sizeof(Atom);
}

} // namespace

class FullScreenWindows::Surface final : public appkit::FullScreenSurface {
public:
    Surface(FullScreenWindows& owner, appkit::FullScreenClient* client, void* hostView)
        : owner(owner), client(client), hostView(hostView)
    {
    }

    // Clearing the flag first stops a dispatchPending() of this surface further up the stack.
    // After a failed create() the display or the window may be unset, and that part is skipped.
    ~Surface() override
    {
        *life = false;
        owner.open_.erase(std::remove(owner.open_.begin(), owner.open_.end(), this), owner.open_.end());
        if (!display)
            return;
        if (window) {
            XUnmapWindow(display, window);
            XDestroyWindow(display, window);
            XSync(display, False);
        }
        unguardConnection(display);
        XCloseDisplay(display);
    }

    bool create(const appkit::FullScreenRequest& request)
    {
        EditorWindow::Impl* host = findWindow(hostView);
        // A window id means something only on its own server, so this connects to the host
        // window's display; null falls back to $DISPLAY.
        display = XOpenDisplay(host ? XDisplayString(host->display) : nullptr);
        if (!display)
            return false;
        guardConnection(display);
        const int screen = request.screen >= 0 && request.screen < ScreenCount(display) ? request.screen
                                                                                      : DefaultScreen(display);
        const Window root = RootWindow(display, screen);
        int x = int(request.rect.left), y = int(request.rect.top);
        int width = int(request.rect.width()), height = int(request.rect.height());
        // An empty rectangle means the whole screen. Otherwise the position counts from the root's
        // corner, so left 1920 with width 1280 covers columns 1920 to 3199.
        if (width <= 0 || height <= 0) {
            x = y = 0;
            width = DisplayWidth(display, screen);
            height = DisplayHeight(display, screen);
        }
        const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        const bool managed = windowManagerDoesFullScreen(display, root, fullScreen);

        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(display, screen);
        attributes.override_redirect = managed ? False : True;
        attributes.event_mask = KeyPressMask | KeyReleaseMask | StructureNotifyMask;
        XErrorTrap trap(display);
        window = XCreateWindow(display, root, x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask,
                               &attributes);
        if (managed) {
            // The state is set before mapping because a window manager reads it from the property
            // at that moment; later changes need a client message to the root window.
            XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&fullScreen), 1);
            XSizeHints hints{};
            hints.flags = PPosition | PSize;
            hints.x = x;
            hints.y = y;
            hints.width = width;
            hints.height = height;
            XSetWMNormalHints(display, window, &hints);
        }
        XMapRaised(display, window);
        if (!trap.ok()) {
            // With the id cleared, the destructor closes the connection without destroying a
            // window that was never made.
            window = 0;
            return false;
        }
        // Must come before show(), since the server refuses the focus to a window that is not
        // viewable.
        waitForMap();
        show();
        return true;
    }

    // The X window id packed into a pointer, not an address to dereference.
    void* contentView() override { return reinterpret_cast<void*>(uintptr_t(window)); }

    void show() override
    {
        XErrorTrap trap(display);
        XRaiseWindow(display, window);
        // Fails (harmlessly) while the window is not viewable yet.
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        trap.ok();
    }

    int fd() const { return ConnectionNumber(display); }

    void dispatchPending()
    {
        // The copy keeps the flag alive after a key callback has destroyed this surface; the loop
        // then reads false and stops before touching the closed display.
        const std::shared_ptr<bool> token = life;
        while (*token && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress || event.type == KeyRelease)
                handleKey(event);
        }
    }

private:
    void waitForMap()
    {
        const uint64_t deadline = nowMs() + kMapWaitMs;
        XEvent event;
        // Takes only the MapNotify out of the queue, leaving keys that arrive meanwhile for
        // dispatchPending(). Each wake-up waits just for the remainder: after 400 ms, 600 are
        // left. Running out of time is no failure; create() carries on.
        while (!XCheckTypedWindowEvent(display, window, MapNotify, &event)) {
            const uint64_t now = nowMs();
            if (now >= deadline)
                return;
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, int(deadline - now));
        }
    }

    void handleKey(XEvent& event)
    {
        // Index 0 is the keysym without modifiers, so Shift+Escape counts as Escape too.
        if (XLookupKeysym(&event.xkey, 0) == XK_Escape) {
            if (event.type == KeyRelease)
                return;
            if (client) {
                client->fullScreenEscape(); // may destroy this window
                return;
            }
        }
        forward(event);
    }

    // Sent, not focused: the editor window takes a sent key like a typed one, and the keyboard
    // stays with the full-screen window.
    void forward(XEvent event)
    {
        // Looked up for each key, because the editor window may have closed since this one opened.
        EditorWindow::Impl* host = findWindow(hostView);
        if (!host)
            return;
        event.xkey.window = host->window;
        event.xkey.subwindow = None;
        XErrorTrap trap(display);
        XSendEvent(display, host->window, False, event.type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        XRaiseWindow(display, window);
        trap.ok();
    }

    FullScreenWindows& owner;
    appkit::FullScreenClient* client;
    void* hostView;
    Display* display = nullptr;
    Window window = 0;
    std::shared_ptr<bool> life = std::make_shared<bool>(true);
};

FullScreenWindows::FullScreenWindows() = default;
FullScreenWindows::~FullScreenWindows() = default;

std::unique_ptr<appkit::FullScreenSurface> FullScreenWindows::open(const appkit::FullScreenRequest& request,
                                                                   appkit::FullScreenClient* client)
{
    auto surface = std::make_unique<Surface>(*this, client, request.hostView);
    // Listed before create() runs; if that fails, the surface's destructor takes the entry out
    // again.
    open_.push_back(surface.get());
    if (!surface->create(request))
        return nullptr;
    return surface;
}

// The list changes whenever a surface opens or closes, so a caller must fetch it again then.
std::vector<int> FullScreenWindows::fds() const
{
    std::vector<int> list;
    for (const Surface* s : open_)
        list.push_back(s->fd());
    return list;
}

void FullScreenWindows::dispatchPending()
{
    // Walks a copy, as a callback may erase from the list; the lookup skips surfaces destroyed
    // meanwhile, and ones opened meanwhile wait for the next call.
    const std::vector<Surface*> now = open_;
    for (Surface* s : now)
        if (std::find(open_.begin(), open_.end(), s) != open_.end())
            s->dispatchPending();
}

FullScreenWindows& fullScreenWindows()
{
    static FullScreenWindows windows;
    return windows;
}

} // namespace x11p
