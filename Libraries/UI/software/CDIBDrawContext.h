#pragma once
// The software drawing context: draws the toolkit's primitives into a pixel bitmap with the
// anti-aliasing rasterisers, so that a whole view tree renders into pixels without a display.
// Fills and strokes blend premultiplied with their colour's alpha; lines have any width (odd
// widths sit on pixel centres so that 1-unit lines at whole coordinates are crisp, and end in
// square caps); rectangle outlines lie inside the rectangle. Text goes through the shared text
// drawer. One layout unit is one pixel.
#include "CDrawContext.h"

class CDIB;
class TrueTypeFont;

class CDIBDrawContext : public CDrawContext {
public:
  // Draws into target (kept referenced); text without a font of its name uses defaultFont (or the
  // text drawer's default font).
  explicit CDIBDrawContext(CDIB* target, const TrueTypeFont* defaultFont = nullptr, CFrame* frame = nullptr);
  ~CDIBDrawContext() override;
  CDIBDrawContext(const CDIBDrawContext&) = delete;
  CDIBDrawContext& operator=(const CDIBDrawContext&) = delete;

  void lineTo(const CPoint& point) override;
  void drawLines(const CPoint* points, int32_t count) override;
  void drawPolygon(const CPoint* points, int32_t count, CDrawStyle style = kDrawStroked) override;
  void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked) override;
  CCoord getStringWidth(const char* utf8) override;
  // The baseline's left end at point, in the font colour (opaque), at the font size truncated.
  void drawString(const char* utf8, const CPoint& point, bool antialias = true) override;
  void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked) override;
  // Pixel bitmaps (CDIB) only: premultiplied "over" at alpha / 255, nearest pixel when the bitmap's
  // scale is not 1.
  void drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& srcOffset = CPoint(), uint8_t alpha = 255) override;
  CCoord drawStringInRect(const char* utf8, const CRect& rect, CHoriTxtAlign align = kCenterText) override;

  CDIB* getTarget() const { return target; }
  const TrueTypeFont* getDefaultFont() const { return defaultFont; }
  void setDefaultFont(const TrueTypeFont* font) { defaultFont = font; }
  // The font of the toolkit's text calls: the current font name resolved, else the default font.
  const TrueTypeFont* currentFont() const;

private:
  void strokeSegment(CPoint a, CPoint b, CColor colour);
  CDIB* target;
  const TrueTypeFont* defaultFont;
};
