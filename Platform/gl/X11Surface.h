#pragma once
// A GL surface in an X11 child window that this layer creates inside a given parent window
// (EGL on the X11 platform). The window is created unmapped and without any event selection:
// mapping (the embedding protocol decides when) and input belong to the caller, which gets the
// window through `window()`. The X connection must outlive the surface; a display link's thread
// presents through it, so it must be a thread-safe connection (libX11 1.8 makes every one so).
// A parent that the host destroyed first is tolerated: drawing and destroying stay harmless.
//
// No X headers here: the display is the Xlib `Display`, the window an Xlib `Window` id.
#include "GLSurface.h"

struct _XDisplay;

namespace glp {

using XDisplay = ::_XDisplay;
using XWindowId = unsigned long;

struct WindowConfig : SurfaceConfig {
    int x = 0; // top-left inside the parent, in points
    int y = 0;
};

class WindowSurface : public Surface {
public:
    virtual XDisplay* display() const = 0;
    virtual XWindowId window() const = 0;
    // Moves the window inside its parent and gives it a new size, in points; takes the lock.
    virtual bool setFrame(int x, int y, int width, int height) = 0;

protected:
    using Surface::Surface;
};

// Null (with the reason in `error`) when the display has no EGL, the parent is not a window, or
// no window configuration fits.
std::unique_ptr<WindowSurface> createWindowSurface(XDisplay* display, XWindowId parent, const WindowConfig& config,
                                                   std::string* error = nullptr);

// Screen helpers for a window on a display.
struct ScreenSize {
    int width = 0;
    int height = 0;
};
// Size in pixels of the screen that shows the window; zero without a display or window.
ScreenSize screenSizeOf(XDisplay* display, XWindowId window);
// Refresh rate the display link runs at, in Hz.
constexpr double kDisplayRefreshRate = 60.0;

} // namespace glp
