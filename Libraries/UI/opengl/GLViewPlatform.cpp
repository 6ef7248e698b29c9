/*
 * Decides how an OpenGL view gets its surface and display link: through a platform installed with
 * setGLViewPlatform, else through a static X11 one. configFor turns a request in points into a
 * surface configuration, with the backing scale supplied by the platform. On X11 an editor window
 * makes its own GL window, while another parent gets a child window only if the platform was given
 * a display.
 */
#include "GLViewPlatform.h"

#include <X11/Xlib.h>

#include <atomic>

#include "EditorWindow.h"
#include "Services.h"

namespace {
std::atomic<GLViewPlatform*> installed{nullptr};

glp::SurfaceConfig configFor(const GLViewRequest& request, float backingScale)
{
    glp::SurfaceConfig config;
    config.width = request.width;
    config.height = request.height;
    config.backingScale = backingScale;
    config.samples = request.samples;
    config.swapInterval = request.swapInterval;
    return config;
}
} // namespace

GLViewPlatform* glViewPlatform()
{
    static X11GLViewPlatform editorWindows;
    // Loaded once, so a platform exchanged between the test and the return cannot turn the answer
    // into null.
    GLViewPlatform* platform = installed.load(std::memory_order_acquire);
    return platform ? platform : &editorWindows;
}

GLViewPlatform* setGLViewPlatform(GLViewPlatform* platform)
{
    return installed.exchange(platform, std::memory_order_acq_rel);
}

float GLViewPlatform::backingScale(void* parentWindow)
{
    appkit::ScreenService& screens = appkit::screenService();
    const int index = screens.screenOfWindow(parentWindow);
    const std::vector<appkit::ScreenInfo> all = screens.screens();
    // Index and list come from two separate calls, so the index is checked against the list; an
    // unknown window or a scale of 0 ends in 1.0.
    if (index >= 0 && size_t(index) < all.size() && all[size_t(index)].backingScale > 0)
        return float(all[size_t(index)].backingScale);
    return 1.0f;
}

bool GLViewPlatform::setFrame(glp::Surface& surface, int, int, int width, int height)
{
    return surface.resize(width, height);
}

// ---- headless

std::shared_ptr<glp::Surface> HeadlessGLViewPlatform::createSurface(const GLViewRequest& request)
{
    if (refuse)
        return nullptr;
    std::shared_ptr<glp::Surface> surface = glp::createHeadlessSurface(configFor(request, scale));
    if (surface)
        ++created;
    return surface;
}

std::unique_ptr<glp::DisplayLink> HeadlessGLViewPlatform::createDisplayLink()
{
    if (link == Link::Manual)
        return std::make_unique<glp::ManualDisplayLink>();
    return std::make_unique<glp::ThreadDisplayLink>(hz);
}

// ---- X11

std::shared_ptr<glp::Surface> X11GLViewPlatform::createSurface(const GLViewRequest& request)
{
    if (!request.parentWindow)
        return nullptr;
    const float scale = backingScale(request.parentWindow);
    if (x11p::EditorWindow* editor = x11p::EditorWindow::fromSystemWindow(request.parentWindow)) {
        std::shared_ptr<x11p::GLWindow> gl = editor->createGLWindow(configFor(request, scale));
        if (!gl)
            return nullptr;
        // The surface keeps its window's connection alive.
        std::shared_ptr<glp::Surface> surface(gl, &gl->surface());
        // A request at (0, 0) skips the move. When the move fails the local references go out of
        // scope and the caller gets no surface.
        if ((request.x || request.y) && !gl->surface().setFrame(request.x, request.y, request.width, request.height))
            return nullptr;
        return surface;
    }
    if (!display)
        return nullptr;
    glp::WindowConfig config;
    // Assigns just the SurfaceConfig base of the window configuration; the position belongs to the
    // derived part and follows separately.
    static_cast<glp::SurfaceConfig&>(config) = configFor(request, scale);
    config.x = request.x;
    config.y = request.y;
    std::shared_ptr<glp::WindowSurface> surface =
        glp::createWindowSurface(display, windowOf(request.parentWindow), config);
    if (!surface)
        return nullptr;
    // The view is shown at once inside the editor's window; input stays with the parent (the
    // child selects no events, so they reach the parent).
    XMapWindow(display, surface->window());
    // Xlib buffers requests, so the map is sent to the server now instead of waiting for a later
    // call.
    XFlush(display);
    return surface;
}

std::unique_ptr<glp::DisplayLink> X11GLViewPlatform::createDisplayLink()
{
    return std::make_unique<glp::ThreadDisplayLink>(glp::kDisplayRefreshRate);
}

bool X11GLViewPlatform::setFrame(glp::Surface& surface, int x, int y, int width, int height)
{
    // Only a WindowSurface is moved here; other surfaces take the new size and x and y are
    // ignored.
    if (auto* window = dynamic_cast<glp::WindowSurface*>(&surface))
        return window->setFrame(x, y, width, height);
    return surface.resize(width, height);
}
