#pragma once
// Where OpenGL views get their surfaces and display links. One platform is installed for the
// process; without an installed one the X11 one serves the editor windows of the X11 layer. When no
// surface can be had for a frame's window, no OpenGL view is made and the editor falls back to
// software drawing. Tests and offscreen rendering install the headless one.
//
// Main thread.
#include <memory>

#include "DisplayLink.h"
#include "GLSurface.h"
#include "X11Surface.h"

struct GLViewRequest {
    void* parentWindow = nullptr; // the frame's system window
    int x = 0, y = 0;             // top-left inside the parent, points
    int width = 0, height = 0;    // points
    int swapInterval = 1;
    int samples = 0;              // 0: no multisampling
};

class GLViewPlatform {
public:
    virtual ~GLViewPlatform() = default;
    // A visible surface inside the parent window; null when none can be made. When the asked
    // multisampling cannot be had, a surface without it (samples() tells).
    virtual std::shared_ptr<glp::Surface> createSurface(const GLViewRequest& request) = 0;
    // A stopped display link for one view.
    virtual std::unique_ptr<glp::DisplayLink> createDisplayLink() = 0;
    // Device pixels per point of the screen that shows the window.
    virtual float backingScale(void* parentWindow);
    // Moves the surface inside its parent and gives it a new size, in points.
    virtual bool setFrame(glp::Surface& surface, int x, int y, int width, int height);
};

// The installed platform, else the built-in X11 one; setGLViewPlatform answers the one installed
// before (null: none) and does not own it.
GLViewPlatform* glViewPlatform();
GLViewPlatform* setGLViewPlatform(GLViewPlatform* platform);

// Offscreen surfaces (pbuffers), for tests, benchmarks and rendering to images. The display
// links tick on a thread at the display rate, or only when fired (manual).
class HeadlessGLViewPlatform : public GLViewPlatform {
public:
    enum class Link { Thread, Manual };
    explicit HeadlessGLViewPlatform(Link link = Link::Manual, double hz = glp::kDisplayRefreshRate)
        : link(link), hz(hz)
    {
    }

    std::shared_ptr<glp::Surface> createSurface(const GLViewRequest& request) override;
    std::unique_ptr<glp::DisplayLink> createDisplayLink() override;
    float backingScale(void*) override { return scale; }

    // Backing scale that windows report from now on.
    void setBackingScale(float s) { scale = s; }
    // Makes createSurface fail (a machine without OpenGL).
    void setRefuse(bool on) { refuse = on; }
    int surfacesCreated() const { return created; }

private:
    Link link;
    double hz;
    float scale = 1.0f;
    bool refuse = false;
    int created = 0;
};

// Child windows with EGL. A frame whose system window is an editor window of the X11 layer gets a
// GL window of that layer (on an X connection of its own, so that the display link's thread never
// reads the editor's events). Given a display, a system window that is an X window id gets a child
// window on that display, which must outlive the surface. Display links are threads at the
// display rate.
class X11GLViewPlatform : public GLViewPlatform {
public:
    explicit X11GLViewPlatform(glp::XDisplay* display = nullptr) : display(display) {}

    std::shared_ptr<glp::Surface> createSurface(const GLViewRequest& request) override;
    std::unique_ptr<glp::DisplayLink> createDisplayLink() override;
    bool setFrame(glp::Surface& surface, int x, int y, int width, int height) override;

    static glp::XWindowId windowOf(void* systemWindow) { return reinterpret_cast<uintptr_t>(systemWindow); }

private:
    glp::XDisplay* display;
};
