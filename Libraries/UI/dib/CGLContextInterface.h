#pragma once
// What the pixel and text code needs of the OpenGL drawing context (CGLContext derives from it as
// well as from CDrawContext): its scales, its glyph road for text and its texture cache for pixel
// bitmaps. Code that holds a CDrawContext asks for it with asGLContext().
#include <cstdint>

#include "Geometry.h"

class CDIB;
class CDrawContext;
class TrueTypeFont;

class CGLContextInterface {
public:
  virtual ~CGLContextInterface() = default;
  // Frame scale x zoom: layout units to points.
  virtual float getDrawingScale() const = 0;
  // Device pixels per point.
  virtual float getBackingScale() const = 0;
  // Text with its box's top-left at point (layout units) through the glyph atlases; colour
  // 0xAARRGGBB; pixelHeight in layout units.
  virtual void drawStringWithFont(const char* text, const CPoint& point, const TrueTypeFont* font, uint32_t colour,
                                  int glowSize, float pixelHeight) = 0;
  // Part of a bitmap as one textured quad: rect in layout units (clipped by the context), offset
  // into the bitmap, alpha 0..255, bitmap pixels per layout unit and a vertical scale.
  virtual void drawBitmapTexture(CDIB* bitmap, const CRect& rect, const CPoint& offset, uint8_t alpha, float scale,
                                 float verticalScale) = 0;
  // Drops the texture made for a bitmap, if any.
  virtual void releaseTexture(CDIB* bitmap) = 0;
};

// The context's OpenGL side, or null for any other context.
CGLContextInterface* asGLContext(CDrawContext* context);
// The backing scale of an OpenGL context; 1 for any other context.
float getContextBackingScale(CDrawContext* context);
