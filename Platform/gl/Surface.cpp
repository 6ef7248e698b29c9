#include "GLSurface.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace glp {

Surface::Surface(const SurfaceConfig& config)
    : pointWidth(std::max(0, config.width)), pointHeight(std::max(0, config.height)),
      scaleValue(config.backingScale > 0.0f && std::isfinite(config.backingScale) ? config.backingScale : 1.0f),
      interval(config.swapInterval)
{
    lockObject.setReleaseHook([this] { clearCurrent(); });
}

int Surface::toPixels(int points, float scale)
{
    // An X window or pbuffer cannot be empty; a view of zero size gets one pixel.
    long pixels = std::lround(static_cast<double>(points) * scale);
    return static_cast<int>(std::clamp(pixels, 1L, 1L << 15));
}

int Surface::pixelWidth() const
{
    return toPixels(pointWidth.load(), scaleValue.load());
}

int Surface::pixelHeight() const
{
    return toPixels(pointHeight.load(), scaleValue.load());
}

bool Surface::setBackingScale(float scale)
{
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return false;
    std::lock_guard guard(lockObject);
    if (scale == scaleValue.load())
        return true;
    float old = scaleValue.exchange(scale);
    if (applySize())
        return true;
    scaleValue.store(old);
    return false;
}

void Surface::setSwapInterval(int value)
{
    interval.store(value);
    intervalChanged.store(true);
    if (isCurrent() && intervalChanged.exchange(false))
        applySwapInterval();
}

bool Surface::readPixels(PixelImage& out)
{
    if (!isCurrent())
        return false;
    // The drawable's own size: a window may not have taken a resize over yet.
    int w = 0, h = 0;
    drawableSize(w, h);
    if (w <= 0 || h <= 0)
        return false;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    // Errors of the caller's drawing are not this read's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (glGetError() != GL_NO_ERROR)
        return false;
    // GL counts rows from the bottom.
    out.width = w;
    out.height = h;
    out.rgba.resize(rows.size());
    size_t stride = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(&out.rgba[y * stride], &rows[(h - 1 - y) * stride], stride);
    return true;
}

} // namespace glp
