#pragma once
// Software rasterisers that draw into pixel bitmaps. Coordinates are bitmap pixels (y down);
// colours are three 0-255 channels unless a function says otherwise. Every rasteriser clips to
// the bitmap, does nothing on a bitmap without pixels, and marks the bitmap changed.
#include <cstdint>
#include <vector>

class CDIB;
class CDrawContext;

struct DibPoint {
  float x = 0, y = 0;
};

// Bresenham line between integer ends, both inclusive; colour red in bits 0-7, green 8-15, blue
// 16-23. Sets red, green and blue of each pixel and leaves its alpha alone.
void drawDibLine(CDIB* bitmap, int x0, int y0, int x1, int y1, uint32_t colour);

// Whole pixels [left, right) x [top, bottom) a rasteriser may write.
struct DibClip {
  int left, top, right, bottom;
};

// Anti-aliased polygon fill with exact area coverage per pixel, alpha 0..1, blended premultiplied;
// optionally limited to a clip.
void fillPolygonAA(CDIB* bitmap, const DibPoint* points, int count, int red, int green, int blue,
                   float alpha);
void fillPolygonAA(CDIB* bitmap, const DibPoint* points, int count, int red, int green, int blue, float alpha,
                   const DibClip& clip);

// Corner flags of rounded rectangles: bit 0 rounds the two top corners, bit 1 the two bottom ones.
enum : int { kRoundTop = 1, kRoundBottom = 2, kRoundAll = 3 };

// The rounded-rectangle outline, clockwise on screen: pointsPerCorner points per rounded corner
// (a quarter circle from edge to edge) and one per square corner, each moved by (offsetX, offsetY).
void roundRectOutline(std::vector<DibPoint>& out, int corners, float width, float height, float radius,
                      float offsetX, float offsetY, int pointsPerCorner = 8);

// A rounded rectangle (strokeWidth 0) or its outline ring strokeWidth wide, filled with
// fillPolygonAA; every point is moved by offset on both axes.
void rasterRoundRect(CDIB* bitmap, int red, int green, int blue, int corners, float strokeWidth, float width,
                     float height, float radius, float offset, float alpha);

// Anti-aliased bars and lines for opaque bitmaps: the colour is mixed into each touched pixel by
// its covered area x alpha, and the pixel's alpha becomes 255.
void drawHorizontalBarAA(CDIB* bitmap, int red, int green, int blue, float x0, float x1, float y, float thickness,
                         float alpha);
void drawVerticalBarAA(CDIB* bitmap, int red, int green, int blue, float x, float y0, float y1, float thickness,
                       float alpha);
void drawThickLineAA(CDIB* bitmap, int red, int green, int blue, float x0, float y0, float x1, float y1, float width,
                     float alpha);

// Darkens the corner pixels selected by cornerMask (1 top-left, 2 top-right, 4 bottom-left,
// 8 bottom-right) so that square layers look slightly rounded.
enum : int { kFadeTopLeft = 1, kFadeTopRight = 2, kFadeBottomLeft = 4, kFadeBottomRight = 8 };
void fadeDibCorners(CDIB* bitmap, int cornerMask);

// Rounded-rectangle bitmaps for a context: at its backing scale (getContextBackingScale).
CDIB* makeRoundRectBitmap(CDrawContext* context, float width, float height, float radius, uint32_t fillColour,
                          uint32_t strokeColour, int corners);
CDIB* makeSmoothRoundRectBitmap(CDrawContext* context, float width, float height, float radius, uint32_t fillColour,
                                uint32_t strokeColour, float strokeWidth, int corners);
CDIB* makeCornerBitmap(CDrawContext* context, float width, float height, float radius, uint32_t colour);

// Rounded-rectangle bitmaps at a backing scale b (device pixels per layout unit): (int(width x b) + 1)
// by (int(height x b) + 1) pixels with alpha, scale b. Colours read with red in bits 0-7, green 8-15,
// blue 16-23; the fill's alpha byte gives its opacity, 0 meaning opaque. A width or height not
// above 0 gives null. The caller owns the result (forget()).
CDIB* makeRoundRectBitmapAtScale(float backingScale, float width, float height, float radius, uint32_t fillColour,
                                 uint32_t strokeColour, int corners);
// The same with 128 points per quarter circle; the ring in strokeColour (opaque) is drawn only when
// strokeWidth x b is at least 1.
CDIB* makeSmoothRoundRectBitmapAtScale(float backingScale, float width, float height, float radius,
                                       uint32_t fillColour, uint32_t strokeColour, float strokeWidth, int corners);
// A rectangle whose top-left corner is rounded with the 8-point arc, filled in colour (alpha rule
// as above).
CDIB* makeCornerBitmapAtScale(float backingScale, float width, float height, float radius, uint32_t colour);
