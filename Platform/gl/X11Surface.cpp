// The window back end: a child window of our own inside the caller's parent, with an EGL window
// surface on the X11 platform.
#include "X11Surface.h"

#include "EglCommon.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace glp {

namespace {

// X errors go to one process-wide handler whose default ends the process. Requests that may fail
// on a window we did not make run inside a trap that catches them and restores the previous
// handler; the mutex keeps two traps of ours from mixing handlers.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display(display), guard(trapMutex)
    {
        XSync(display, False);
        caught = 0;
        previous = XSetErrorHandler(&ErrorTrap::handler);
    }
    ~ErrorTrap()
    {
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    // Waits for the server's answers; true when none of the trapped requests failed.
    bool ok()
    {
        XSync(display, False);
        return caught == 0;
    }

private:
    static int handler(Display*, XErrorEvent* event)
    {
        caught = event->error_code;
        return 0;
    }

    static inline std::mutex trapMutex;
    static inline int caught = 0;
    Display* display;
    std::lock_guard<std::mutex> guard;
    int (*previous)(Display*, XErrorEvent*) = nullptr;
};

class X11Surface final : public egl::EglSurface<WindowSurface> {
public:
    X11Surface(Display* display, const WindowConfig& config)
        : EglSurface(config), xDisplay(display), pointX(config.x), pointY(config.y)
    {
    }

    ~X11Surface() override
    {
        // The host may have destroyed the parent, and our window with it, already: the errors
        // that the driver's and our requests on it raise must not reach the default handler.
        ErrorTrap trap(xDisplay);
        destroyEgl();
        if (xWindow)
            XDestroyWindow(xDisplay, xWindow);
        if (colormap)
            XFreeColormap(xDisplay, colormap);
    }

    bool create(XWindowId parent, const WindowConfig& windowConfig, std::string* error)
    {
        XWindowAttributes parentAttributes{};
        {
            ErrorTrap trap(xDisplay);
            if (!XGetWindowAttributes(xDisplay, parent, &parentAttributes) || !trap.ok()) {
                egl::setError(error, "the parent is not a window on this display");
                return false;
            }
        }
        if (!eglDisplay.acquire(EGL_PLATFORM_X11_KHR, xDisplay, error))
            return false;
        if (!chooseConfig(windowConfig, parentAttributes.depth)) {
            egl::setError(error, "no EGL config with an X visual for an OpenGL window");
            return false;
        }
        context = egl::createContext(eglDisplay.get(), config);
        if (context == EGL_NO_CONTEXT) {
            egl::setError(error, egl::errorText("eglCreateContext"));
            return false;
        }
        if (!createWindow(parent, parentAttributes)) {
            egl::setError(error, "the child window could not be created");
            return false;
        }
        surface = eglCreateWindowSurface(eglDisplay.get(), config, static_cast<EGLNativeWindowType>(xWindow), nullptr);
        if (surface == EGL_NO_SURFACE) {
            egl::setError(error, egl::errorText("eglCreateWindowSurface"));
            return false;
        }
        return true;
    }

    XDisplay* display() const override { return xDisplay; }
    XWindowId window() const override { return xWindow; }

    void flush() override
    {
        if (isCurrent())
            eglSwapBuffers(eglDisplay.get(), surface);
    }

    bool resize(int width, int height) override { return setFrame(pointX.load(), pointY.load(), width, height); }

    bool setFrame(int x, int y, int width, int height) override
    {
        std::lock_guard guard(lockObject);
        pointX.store(x);
        pointY.store(y);
        pointWidth.store(std::max(0, width));
        pointHeight.store(std::max(0, height));
        return applySize();
    }

protected:
    bool applySize() override
    {
        // The EGL surface follows the window's size at its next frame.
        float scale = backingScale();
        XMoveResizeWindow(xDisplay, xWindow, static_cast<int>(std::lround(pointX.load() * scale)),
                          static_cast<int>(std::lround(pointY.load() * scale)), static_cast<unsigned>(pixelWidth()),
                          static_cast<unsigned>(pixelHeight()));
        XFlush(xDisplay);
        return true;
    }

private:
    bool chooseConfig(const WindowConfig& windowConfig, int parentDepth)
    {
        auto pick = [&](int samples) {
            auto configs = egl::chooseConfigs(eglDisplay.get(), EGL_WINDOW_BIT, windowConfig.depthBits, samples, false);
            // The first config that has a visual, one of the parent's depth if there is one.
            EGLConfig withVisual = nullptr;
            for (EGLConfig candidate : configs) {
                XVisualInfo wanted{};
                wanted.visualid = static_cast<VisualID>(egl::configAttrib(eglDisplay.get(), candidate, EGL_NATIVE_VISUAL_ID));
                if (!wanted.visualid)
                    continue;
                int count = 0;
                XVisualInfo* info = XGetVisualInfo(xDisplay, VisualIDMask, &wanted, &count);
                if (!info)
                    continue;
                int depth = info->depth;
                XFree(info);
                if (depth == parentDepth)
                    return candidate;
                if (!withVisual)
                    withVisual = candidate;
            }
            return withVisual;
        };
        config = pick(windowConfig.samples);
        if (!config && windowConfig.samples > 0)
            config = pick(0);
        if (config)
            obtainedSamples = egl::configAttrib(eglDisplay.get(), config, EGL_SAMPLES);
        return config != nullptr;
    }

    bool createWindow(XWindowId parent, const XWindowAttributes& parentAttributes)
    {
        XVisualInfo wanted{};
        wanted.visualid = static_cast<VisualID>(egl::configAttrib(eglDisplay.get(), config, EGL_NATIVE_VISUAL_ID));
        int count = 0;
        XVisualInfo* info = XGetVisualInfo(xDisplay, VisualIDMask, &wanted, &count);
        if (!info)
            return false;
        ErrorTrap trap(xDisplay);
        colormap = XCreateColormap(xDisplay, RootWindowOfScreen(parentAttributes.screen), info->visual, AllocNone);
        XSetWindowAttributes attributes{};
        attributes.colormap = colormap;
        attributes.border_pixel = 0;
        attributes.background_pixmap = None; // GL paints every pixel; no flash of a background
        float scale = backingScale();
        xWindow = XCreateWindow(xDisplay, parent, static_cast<int>(std::lround(pointX.load() * scale)),
                                static_cast<int>(std::lround(pointY.load() * scale)),
                                static_cast<unsigned>(pixelWidth()), static_cast<unsigned>(pixelHeight()), 0,
                                info->depth, InputOutput, info->visual, CWColormap | CWBorderPixel | CWBackPixmap,
                                &attributes);
        XFree(info);
        if (!trap.ok()) {
            // Anything made before the failure goes again; the trap catches those errors too.
            if (xWindow)
                XDestroyWindow(xDisplay, xWindow);
            if (colormap)
                XFreeColormap(xDisplay, colormap);
            xWindow = 0;
            colormap = 0;
            return false;
        }
        return true;
    }

    Display* xDisplay;
    Window xWindow = 0;
    Colormap colormap = 0;
    std::atomic<int> pointX;
    std::atomic<int> pointY;
};

} // namespace

std::unique_ptr<WindowSurface> createWindowSurface(XDisplay* display, XWindowId parent, const WindowConfig& config,
                                                   std::string* error)
{
    if (!display || !parent) {
        egl::setError(error, "no display or parent window");
        return nullptr;
    }
    auto surface = std::make_unique<X11Surface>(display, config);
    if (!surface->create(parent, config, error))
        return nullptr;
    return surface;
}

ScreenSize screenSizeOf(XDisplay* display, XWindowId window)
{
    if (!display || !window)
        return {};
    XWindowAttributes attributes{};
    ErrorTrap trap(display);
    if (!XGetWindowAttributes(display, window, &attributes) || !trap.ok() || !attributes.screen)
        return {};
    return {WidthOfScreen(attributes.screen), HeightOfScreen(attributes.screen)};
}

} // namespace glp
