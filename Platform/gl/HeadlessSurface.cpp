// The offscreen back end: a pbuffer on EGL's surfaceless platform. Resizing makes a new pbuffer
// for the same context.
#include "EglCommon.h"

#include <GL/gl.h>

#include <algorithm>

namespace glp {

namespace {

// Size and scale live in the base class as atomics in points; the pbuffer is built from the pixel
// size derived from them, and a size or scale change ends in applySize().
class HeadlessSurface final : public egl::EglSurface<Surface> {
public:
    explicit HeadlessSurface(const SurfaceConfig& config) : EglSurface(config) {}
    // Also runs after a create() that failed half way, so it can meet a display without a context
    // or surface.
    ~HeadlessSurface() override { destroyEgl(); }

    bool create(const SurfaceConfig& config, std::string* error)
    {
        if (!eglDisplay.acquire(EGL_PLATFORM_SURFACELESS_MESA, nullptr, error))
            return false;
        auto configs = egl::chooseConfigs(eglDisplay.get(), EGL_PBUFFER_BIT, config.depthBits, config.samples, true);
        if (configs.empty() && config.samples > 0) // no multisampling to be had: go without
            configs = egl::chooseConfigs(eglDisplay.get(), EGL_PBUFFER_BIT, config.depthBits, 0, true);
        if (configs.empty()) {
            egl::setError(error, "no EGL config for an OpenGL pbuffer");
            return false;
        }
        this->config = configs.front();
        // Read back from the config, since the fallback above may have dropped the requested
        // samples.
        obtainedSamples = egl::configAttrib(eglDisplay.get(), this->config, EGL_SAMPLES);
        context = egl::createContext(eglDisplay.get(), this->config);
        if (context == EGL_NO_CONTEXT) {
            egl::setError(error, egl::errorText("eglCreateContext"));
            return false;
        }
        surface = makePbuffer(pixelWidth(), pixelHeight());
        if (surface == EGL_NO_SURFACE) {
            egl::setError(error, egl::errorText("eglCreatePbufferSurface"));
            return false;
        }
        return true;
    }

    // A pbuffer has nothing to present, so no buffer swap: pending GL commands are just sent off.
    void flush() override
    {
        if (isCurrent())
            glFlush();
    }

    // applySize() reads the new size from the atomics, so they change first and are put back if it
    // fails. Negative sizes become 0, which still yields one pixel.
    bool resize(int width, int height) override
    {
        std::lock_guard guard(lockObject);
        int oldWidth = pointWidth.exchange(std::max(0, width));
        int oldHeight = pointHeight.exchange(std::max(0, height));
        if (applySize())
            return true;
        pointWidth.store(oldWidth);
        pointHeight.store(oldHeight);
        return false;
    }

protected:
    // Callers hold lockObject.
    bool applySize() override
    {
        EGLint w = 0, h = 0;
        eglQuerySurface(eglDisplay.get(), surface, EGL_WIDTH, &w);
        eglQuerySurface(eglDisplay.get(), surface, EGL_HEIGHT, &h);
        // Different point sizes can round to the same pixels: at scale 0.5, widths 5 and 6 both
        // give 3, and the pbuffer stays. A failed query leaves 0, which never matches, as pixel
        // sizes start at 1.
        if (w == pixelWidth() && h == pixelHeight())
            return true;
        EGLSurface replacement = makePbuffer(pixelWidth(), pixelHeight());
        if (replacement == EGL_NO_SURFACE)
            return false;
        if (replaceSurface(replacement))
            return true;
        // The replacement was not taken over, so it would leak here.
        eglDestroySurface(eglDisplay.get(), replacement);
        return false;
    }

private:
    EGLSurface makePbuffer(int width, int height)
    {
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        return eglCreatePbufferSurface(eglDisplay.get(), config, attributes);
    }
};

} // namespace

std::unique_ptr<Surface> createHeadlessSurface(const SurfaceConfig& config, std::string* error)
{
    auto surface = std::make_unique<HeadlessSurface>(config);
    if (!surface->create(config, error))
        return nullptr;
    return surface;
}

} // namespace glp
