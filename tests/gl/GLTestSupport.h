#pragma once
// Drawing helpers for the GL tests: fixed-function quads in a y-down pixel projection.
#include "GLSurface.h"

#include <GL/gl.h>

#include <cstdint>

namespace gltest {

struct Rgb {
    uint8_t r, g, b;
};

inline uint32_t opaque(Rgb c)
{
    return c.r | c.g << 8 | c.b << 16 | 0xFF000000u;
}

// Projection in pixels with y downwards, as the editor's view sets it up.
inline void pixelProjection(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

inline void clearTo(Rgb c)
{
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

inline void quad(float left, float top, float right, float bottom, Rgb c)
{
    glColor4ub(c.r, c.g, c.b, 255);
    glBegin(GL_QUADS);
    glVertex2f(left, top);
    glVertex2f(right, top);
    glVertex2f(right, bottom);
    glVertex2f(left, bottom);
    glEnd();
}

constexpr Rgb kRed{220, 20, 30};
constexpr Rgb kGreen{10, 200, 40};
constexpr Rgb kBlue{20, 40, 230};

} // namespace gltest
