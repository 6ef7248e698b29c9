#pragma once
// A toolkit bitmap: a size in pixels. Pixel storage belongs to subclasses (CDIB); a bitmap loaded
// from the bundle is a CDIB too.
#include "CBaseObject.h"
#include "Geometry.h"

class CDrawContext;

class CBitmap : public CBaseObject {
public:
  CBitmap() = default;
  CBitmap(int w, int h) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {}
  ~CBitmap() override = default;

  int getWidth() const { return width; }
  int getHeight() const { return height; }
  bool isLoaded() const { return width > 0 && height > 0; }

  // Draws the pixels from offset on into rect through the context (CDrawContext::drawBitmap).
  virtual void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint());
  // The same; bitmaps carry their own alpha.
  virtual void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint());

protected:
  int width = 0;
  int height = 0;
};
