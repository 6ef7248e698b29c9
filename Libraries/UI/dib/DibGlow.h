#pragma once
// Compositing and distance glows between pixel bitmaps: the glow of text images and the inner
// edge of panels.
#include <cstdint>

#include "Geometry.h"

class CDIB;

// Blends source onto destination over min(source width, rect width) x min(source height, rect
// height) pixels, starting at rect's top-left in the destination and at sourceOffset in the source
// (integer parts), tinted per channel by colour (red bits 0-7, green 8-15, blue 16-23). The area is
// clipped to both bitmaps.
void compositeOver(const CDIB* source, CDIB* destination, const CRect& rect, uint32_t colour, const CPoint& sourceOffset);

// Glow modes: outside the covered pixels of the source (text glows) or inside them, counting
// everything beyond the bitmap's edges as uncovered (panel edges).
enum : int { kGlowOutside = 0, kGlowInside = 1 };

// Multiplies all four bytes of each target pixel by a mask from the Euclidean distance to the
// source's covered pixels: 255 within size pixels, fading to 0 over one more pixel, 0 on fully
// covered pixels. Works on the pixels both bitmaps have.
void distanceGlow(const CDIB* source, CDIB* target, int size, int mode);
