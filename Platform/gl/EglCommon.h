#pragma once
// What the EGL back ends share: displays counted per native display (EGL has one display per
// native display and terminating it ends every surface on it), config choice, and a surface
// base that owns one context and one EGL surface.
#include "GLSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string>
#include <vector>

namespace glp::egl {

// A counted reference to an initialised EGL display; the last release terminates it.
class DisplayRef {
public:
    DisplayRef() = default;
    ~DisplayRef() { reset(); }
    DisplayRef(const DisplayRef&) = delete;
    DisplayRef& operator=(const DisplayRef&) = delete;

    // platform EGL_PLATFORM_SURFACELESS_MESA (native null) or EGL_PLATFORM_X11_KHR (the Display*).
    bool acquire(EGLenum platform, void* native, std::string* error);
    void reset();
    EGLDisplay get() const { return display; }

private:
    EGLDisplay display = EGL_NO_DISPLAY;
};

std::string errorText(const char* what);
void setError(std::string* error, std::string text);

// Configs for OpenGL with 8-bit colour and the given surface type, depth and multisampling,
// best first.
std::vector<EGLConfig> chooseConfigs(EGLDisplay display, EGLint surfaceType, int depthBits, int samples,
                                     bool alpha);
EGLint configAttrib(EGLDisplay display, EGLConfig config, EGLint attribute);
EGLContext createContext(EGLDisplay display, EGLConfig config);

// Current contexts are kept per client API and thread; every thread that asks about ours or binds
// it must have desktop GL selected first.
inline void selectGl()
{
    if (eglQueryAPI() != EGL_OPENGL_API)
        eglBindAPI(EGL_OPENGL_API);
}

// One context with one surface; the back end makes the surface and answers its size.
template <class Base>
class EglSurface : public Base {
public:
    bool makeCurrent() override
    {
        if (!this->lockObject.heldByCurrentThread() || context == EGL_NO_CONTEXT || surface == EGL_NO_SURFACE)
            return false;
        selectGl();
        if (eglGetCurrentContext() != context || eglGetCurrentSurface(EGL_DRAW) != surface) {
            if (!eglMakeCurrent(eglDisplay.get(), surface, surface, context))
                return false;
        }
        if (this->intervalChanged.exchange(false))
            applySwapInterval();
        return true;
    }

    void clearCurrent() override
    {
        if (isCurrent())
            eglMakeCurrent(eglDisplay.get(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    bool isCurrent() const override
    {
        if (context == EGL_NO_CONTEXT)
            return false;
        selectGl();
        return eglGetCurrentContext() == context;
    }

protected:
    explicit EglSurface(const SurfaceConfig& config) : Base(config) {}

    // The derived destructor calls this first, while its own resources still exist.
    void destroyEgl()
    {
        this->lockObject.lock();
        clearCurrent();
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(eglDisplay.get(), surface);
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(eglDisplay.get(), context);
        surface = EGL_NO_SURFACE;
        context = EGL_NO_CONTEXT;
        this->lockObject.unlock();
        eglDisplay.reset();
    }

    // Puts `replacement` in place of the current surface, keeping the context bound when it is
    // current on this thread. The lock is held.
    bool replaceSurface(EGLSurface replacement)
    {
        bool wasCurrent = isCurrent();
        if (wasCurrent && !eglMakeCurrent(eglDisplay.get(), replacement, replacement, context))
            return false;
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(eglDisplay.get(), surface);
        surface = replacement;
        return true;
    }

    void applySwapInterval() override { eglSwapInterval(eglDisplay.get(), this->interval.load()); }

    void drawableSize(int& width, int& height) const override
    {
        EGLint w = 0, h = 0;
        eglQuerySurface(eglDisplay.get(), surface, EGL_WIDTH, &w);
        eglQuerySurface(eglDisplay.get(), surface, EGL_HEIGHT, &h);
        width = w;
        height = h;
    }

    DisplayRef eglDisplay;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

} // namespace glp::egl
