#pragma once
// An OpenGL drawing surface with its context: the stand-in for the platform's OpenGL view and
// context. Sizes are in points; the surface has width x backing scale by height x backing scale
// device pixels. The context is a compatibility profile, so fixed-function GL works.
//
// Threads: any thread may lock; drawing happens between lock + makeCurrent and unlock. The
// outermost unlock clears the context from the thread, so it is never current on two threads.
// Destroy a surface only after the display link that draws into it has stopped.
#include "ContextLock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace glp {

// Pixels read back from a surface: 4 bytes per pixel in the order red, green, blue, alpha, the
// top row first (ready for a PNG writer).
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // 0xAABBGGRR, the byte order of the buffer read as a little-endian word; 0 outside the image.
    uint32_t pixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height || rgba.size() < static_cast<size_t>(width) * height * 4)
            return 0;
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
};

struct SurfaceConfig {
    int width = 1;             // points
    int height = 1;            // points
    float backingScale = 1.0f; // device pixels per point
    int samples = 0;           // multisample count; 0 = none. Without such a format, none.
    int swapInterval = 1;
    int depthBits = 24;
};

class Surface {
public:
    virtual ~Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    ContextLock& contextLock() { return lockObject; }
    void lock() { lockObject.lock(); }
    void unlock() { lockObject.unlock(); } // clears the context from this thread first

    // Binds the context and the surface to the calling thread. Refused (false) unless this
    // thread holds the lock.
    virtual bool makeCurrent() = 0;
    // Unbinds the context from the calling thread when it is current here.
    virtual void clearCurrent() = 0;
    // Whether the context is current on the calling thread.
    virtual bool isCurrent() const = 0;

    // Presents what was drawn (a buffer swap on a window). The context must be current.
    virtual void flush() = 0;
    // Reads the pixels drawn so far (before flush on a double-buffered window) into `out`.
    // The context must be current; answers false otherwise.
    bool readPixels(PixelImage& out);

    // New size in points; takes the lock itself.
    virtual bool resize(int width, int height) = 0;
    // New backing scale (pixels per point, > 0); the pixel size follows.
    bool setBackingScale(float scale);
    float backingScale() const { return scaleValue.load(); }

    int width() const { return pointWidth.load(); }
    int height() const { return pointHeight.load(); }
    int pixelWidth() const;
    int pixelHeight() const;

    // Taken over at the next makeCurrent (or at once when current on this thread).
    void setSwapInterval(int interval);
    int swapInterval() const { return interval.load(); }
    // Multisample count obtained: 0 when none was asked for or none could be had.
    int samples() const { return obtainedSamples; }

protected:
    explicit Surface(const SurfaceConfig& config);
    // Sets the pixel size for the stored point size and scale; the lock is held.
    virtual bool applySize() = 0;
    virtual void applySwapInterval() = 0; // context current
    virtual void drawableSize(int& width, int& height) const = 0; // pixels; context current

    static int toPixels(int points, float scale);

    ContextLock lockObject;
    std::atomic<int> pointWidth;
    std::atomic<int> pointHeight;
    std::atomic<float> scaleValue;
    std::atomic<int> interval;
    std::atomic<bool> intervalChanged{true};
    int obtainedSamples = 0;
};

// Locks the surface and makes its context current for the scope; the context is cleared and the
// lock released at its end. `ok()` tells whether the context became current.
class CurrentScope {
public:
    explicit CurrentScope(Surface& surface) : surface(surface)
    {
        surface.lock();
        current = surface.makeCurrent();
    }
    ~CurrentScope() { surface.unlock(); }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;
    bool ok() const { return current; }

private:
    Surface& surface;
    bool current = false;
};

// An offscreen surface for tests and for rendering to images: EGL on the surfaceless platform
// with a pbuffer. Answers null (and the reason in `error`) when no such context can be made.
std::unique_ptr<Surface> createHeadlessSurface(const SurfaceConfig& config, std::string* error = nullptr);

// Frees what the GL library keeps for the calling thread; threads that drew call it before they
// end (the display link's thread does).
void releaseThreadState();

} // namespace glp
