/*
 * Turns each line, polygon, rectangle and ellipse into a polygon in absolute pixels and hands it
 * to fillPolygonAA with a colour, an alpha and a pixel clip. The shape methods add the context's
 * offset to the caller's coordinates first and return early without a target that has pixels. An
 * outline is gathered into one polygon through Contours, so a translucent colour blends once where
 * its pieces overlap. Text goes to drawTextInRect, which comes back through drawBitmap with a
 * rendered image. drawBitmap does its own snapping, clipping and blending, pixel by pixel.
 */
#include "CDIBDrawContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CDIB.h"
#include "DibRaster.h"
#include "TextDrawer.h"
#include "TrueTypeFont.h"

namespace {

// Several closed contours as one polygon: each is reached from the first contour's start and left
// back to it, so the joining edges run both ways and cancel. Contours of one orientation that
// overlap count once (coverage is capped at 1).
struct Contours {
  std::vector<DibPoint> points;
  DibPoint anchor{};
  void add(std::initializer_list<DibPoint> contour) { add(std::vector<DibPoint>(contour)); }
  void add(const std::vector<DibPoint>& contour) {
    // Fewer than three points enclose no area, so such a contour is dropped before it can become
    // the anchor.
    if (contour.size() < 3) return;
    // Contours A B C and D E F give the list A B C A A D E F D. The edge from A to D and the
    // polygon's closing edge from D to A cancel each other.
    if (points.empty())
      anchor = contour.front();
    else
      points.push_back(anchor);
    points.insert(points.end(), contour.begin(), contour.end());
    points.push_back(contour.front());
  }
};

// The pixel clip of a clip rectangle (absolute units), inside the bitmap.
DibClip pixelClip(const CRect& clip, const CDIB* dib) {
  // Rounds to the nearest pixel edge, halves upwards: 2.4 gives 2 and 2.5 gives 3. The clamp comes
  // before the cast because converting a double outside the range of int is undefined.
  auto edge = [](double v) { return int(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); };
  return {std::max(0, edge(clip.left)), std::max(0, edge(clip.top)), std::min(dib->getWidth(), edge(clip.right)),
          std::min(dib->getHeight(), edge(clip.bottom))};
}

float alphaOf(CColor c) { return float(c.alpha()) / 255.0f; }

// A quarter-turn normal of length halfWidth and the direction extended by halfWidth (square caps).
std::vector<DibPoint> segmentQuad(double x0, double y0, double x1, double y1, double halfWidth) {
  const double dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
  double ux = 1, uy = 0;  // a zero-length segment is a square dot
  if (length > 0) {
    ux = dx / length;
    uy = dy / length;
  }
  const double nx = -uy * halfWidth, ny = ux * halfWidth;
  const double ax = x0 - ux * halfWidth, ay = y0 - uy * halfWidth;
  const double bx = x1 + ux * halfWidth, by = y1 + uy * halfWidth;
  // From (0, 0) to (10, 0) with half width 0.5 the corners are (-0.5, 0.5), (10.5, 0.5), (10.5,
  // -0.5) and (-0.5, -0.5). The corners turn the same way whatever the direction of the segment,
  // which Contours needs for overlapping quads to count once.
  return {{float(ax + nx), float(ay + ny)},
          {float(bx + nx), float(by + ny)},
          {float(bx - nx), float(by - ny)},
          {float(ax - nx), float(ay - ny)}};
}

std::vector<DibPoint> ellipsePoints(const CRect& r) {
  const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const double rx = r.width() / 2, ry = r.height() / 2;
  // The number of corners grows with the size: a circle of radius 10 gets 40, so a side is about
  // 1.6 pixels long. Below radius 4 it stays at 16, above radius 256 at 1024.
  const int n = std::clamp(int(std::ceil((rx + ry) * 2)), 16, 1024);
  std::vector<DibPoint> points;
  points.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    const double t = 2 * M_PI * i / n;
    points.push_back({float(cx + rx * std::cos(t)), float(cy + ry * std::sin(t))});
  }
  return points;
}

} // namespace

// A null target is accepted and leaves an empty draw area. The target is referenced until the
// destructor; the font is a plain pointer and has to outlive its use here.
CDIBDrawContext::CDIBDrawContext(CDIB* target, const TrueTypeFont* defaultFont, CFrame* frame)
    : CDrawContext(frame), target(target), defaultFont(defaultFont) {
  if (target) target->remember();
  drawArea = target ? CRect(0, 0, target->getWidth(), target->getHeight()) : CRect();
  clipRect = drawArea;
}

CDIBDrawContext::~CDIBDrawContext() {
  if (target) target->forget();
}

// resolveTextFont already falls back to the process-wide default font, so this context's own
// default counts only when that one is not set either.
const TrueTypeFont* CDIBDrawContext::currentFont() const {
  const TrueTypeFont* font = resolveTextFont(fontName.c_str());
  return font ? font : defaultFont;
}

// Expects points with the offset already added, as lineTo passes them. A line width below 1 is
// drawn as 1.
void CDIBDrawContext::strokeSegment(CPoint a, CPoint b, CColor colour) {
  if (!target || !target->hasPixels()) return;
  const double width = std::max(1.0, double(lineWidth));
  // Odd widths on pixel centres.
  const double centre = (int(width) % 2 == 1) ? 0.5 : 0.0;
  // With width 1, a line from (2, 5) to (8, 5) runs along y = 5.5 and fills row 5 from x = 2 to 9,
  // both end pixels included. With width 2 there is no shift and it fills rows 4 and 5.
  const auto quad = segmentQuad(a.x + centre, a.y + centre, b.x + centre, b.y + centre, width / 2);
  fillPolygonAA(target, quad.data(), 4, colour.red(), colour.green(), colour.blue(), alphaOf(colour),
                pixelClip(clipRect, target));
}

void CDIBDrawContext::lineTo(const CPoint& point) {
  const CPoint end(point.x + offset.x, point.y + offset.y);
  strokeSegment(penLoc, end, frameColor);
  // The pen is kept in absolute units, so a later change of offset does not move the start of the
  // next line. It moves on even when nothing could be drawn.
  penLoc = end;
}

// count is the number of lines, so points must hold 2 x count entries, start and end in turn.
void CDIBDrawContext::drawLines(const CPoint* points, int32_t count) {
  if (!points || count <= 0 || !target || !target->hasPixels()) return;
  const double width = std::max(1.0, double(lineWidth));
  const double centre = (int(width) % 2 == 1) ? 0.5 : 0.0;
  Contours all;
  for (int32_t i = 0; i < count; ++i) {
    const CPoint& a = points[2 * i];
    const CPoint& b = points[2 * i + 1];
    all.add(segmentQuad(a.x + offset.x + centre, a.y + offset.y + centre, b.x + offset.x + centre,
                        b.y + offset.y + centre, width / 2));
  }
  fillPolygonAA(target, all.points.data(), int(all.points.size()), frameColor.red(), frameColor.green(),
                frameColor.blue(), alphaOf(frameColor), pixelClip(clipRect, target));
}

void CDIBDrawContext::drawPolygon(const CPoint* points, int32_t count, CDrawStyle style) {
  if (!points || count < 2 || !target || !target->hasPixels()) return;
  const DibClip clip = pixelClip(clipRect, target);
  // The fill comes before the outline so that the outline lies on top. A style that is neither
  // kDrawStroked nor kDrawFilled does both. Two points have no inside and get an outline only.
  if (style != kDrawStroked && count >= 3) {
    std::vector<DibPoint> shape;
    for (int32_t i = 0; i < count; ++i)
      shape.push_back({float(points[i].x + offset.x), float(points[i].y + offset.y)});
    fillPolygonAA(target, shape.data(), count, fillColor.red(), fillColor.green(), fillColor.blue(),
                  alphaOf(fillColor), clip);
  }
  if (style != kDrawFilled) {
    const double width = std::max(1.0, double(lineWidth));
    const double centre = (int(width) % 2 == 1) ? 0.5 : 0.0;
    Contours outline;
    for (int32_t i = 0; i < count; ++i) {
      const CPoint& a = points[i];
      // The modulo joins the last point to the first. With two points the same line is laid there
      // and back; both quads turn the same way, so it still counts once.
      const CPoint& b = points[(i + 1) % count];
      outline.add(segmentQuad(a.x + offset.x + centre, a.y + offset.y + centre, b.x + offset.x + centre,
                              b.y + offset.y + centre, width / 2));
    }
    fillPolygonAA(target, outline.points.data(), int(outline.points.size()), frameColor.red(), frameColor.green(),
                  frameColor.blue(), alphaOf(frameColor), clip);
  }
}

void CDIBDrawContext::drawRect(const CRect& rect, CDrawStyle style) {
  if (!target || !target->hasPixels()) return;
  CRect r = rect;
  r.offset(offset.x, offset.y);
  // The rectangle is cut to the clip before its outline is built, so the outline follows the
  // clip's edge: a rectangle from x = 0 to 20 in a clip ending at 10 shows its right side at 9 to
  // 10.
  r.bound(clipRect);
  if (r.isEmpty()) return;
  const DibClip clip = pixelClip(clipRect, target);
  const float l = float(r.left), t = float(r.top), rt = float(r.right), b = float(r.bottom);
  if (style != kDrawStroked)
    fillPolygonAA(target, std::vector<DibPoint>{{l, t}, {rt, t}, {rt, b}, {l, b}}.data(), 4, fillColor.red(),
                  fillColor.green(), fillColor.blue(), alphaOf(fillColor), clip);
  if (style != kDrawFilled) {
    // A ring of the line width inside the (clipped) rectangle.
    const float w = std::min({float(std::max(1.0, double(lineWidth))), (rt - l) / 2, (b - t) / 2});
    // The width is held to half the shorter side so that the inner contour cannot turn inside out.
    // A 10 x 1 rectangle with line width 1 gets w = 0.5, and the ring covers all of it.
    Contours ring;
    ring.add({{l, t}, {rt, t}, {rt, b}, {l, b}});
    // Runs the opposite way round to the outer contour, which makes it a hole instead of a second
    // filled area.
    ring.add({{l + w, t + w}, {l + w, b - w}, {rt - w, b - w}, {rt - w, t + w}});
    fillPolygonAA(target, ring.points.data(), int(ring.points.size()), frameColor.red(), frameColor.green(),
                  frameColor.blue(), alphaOf(frameColor), clip);
  }
}

void CDIBDrawContext::drawEllipse(const CRect& rect, CDrawStyle style) {
  if (!target || !target->hasPixels() || rect.isEmpty()) return;
  CRect r = rect;
  r.offset(offset.x, offset.y);
  // Unlike drawRect, the shape itself is not cut to the clip, since that would squash the ellipse;
  // only the rasteriser applies the clip.
  const DibClip clip = pixelClip(clipRect, target);
  const std::vector<DibPoint> outer = ellipsePoints(r);
  if (style != kDrawStroked)
    fillPolygonAA(target, outer.data(), int(outer.size()), fillColor.red(), fillColor.green(), fillColor.blue(),
                  alphaOf(fillColor), clip);
  if (style != kDrawFilled) {
    const double w = std::min({std::max(1.0, double(lineWidth)), r.width() / 2, r.height() / 2});
    CRect inner = r;
    inner.inset(w, w);
    std::vector<DibPoint> in = ellipsePoints(inner);
    // Both contours come from ellipsePoints in the same direction, so the inner one is reversed to
    // become a hole.
    std::reverse(in.begin(), in.end());
    Contours ring;
    ring.add(outer);
    // When the line width reaches half a side nothing is left inside, and the outline alone fills
    // the ellipse.
    if (!inner.isEmpty()) ring.add(in);
    fillPolygonAA(target, ring.points.data(), int(ring.points.size()), frameColor.red(), frameColor.green(),
                  frameColor.blue(), alphaOf(frameColor), clip);
  }
}

CCoord CDIBDrawContext::getStringWidth(const char* utf8) {
  float width = 0;
  measureText(currentFont(), utf8, &width, nullptr, float(fontSize));
  // Cut to whole units, not rounded: 12.9 gives 12.
  return CCoord(int(width));
}

void CDIBDrawContext::drawString(const char* utf8, const CPoint& point, bool) {
  const int size = int(fontSize);
  // For a baseline at y = 20 and size 12 the text rectangle runs from 11 to 23. Its great width
  // has no effect, as left-aligned text uses only the left edge.
  const CCoord top = point.y + 3 - size;
  drawTextInRect(this, CRect(point.x, top, point.x + 1e6, top + size), currentFont(), utf8, kTextAlignLeft, false,
                 float(size), 0.0f, 0xFF000000u | (textColourFromContextColour(fontColor.value) & 0xFFFFFF), nullptr);
}

CCoord CDIBDrawContext::drawStringInRect(const char* utf8, const CRect& rect, CHoriTxtAlign align) {
  // Without a cache slot the text image is rendered anew and given up again on each call.
  return drawTextInRect(this, rect, currentFont(), utf8, int(align), true, float(fontSize), 0.0f,
                        textColourFromContextColour(fontColor.value), nullptr);
}

void CDIBDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& srcOffset, uint8_t alpha) {
  auto* dib = dynamic_cast<CDIB*>(bitmap);
  if (!dib || !dib->hasPixels() || alpha == 0 || !target || !target->hasPixels()) return;
  CRect d = dest;
  d.offset(offset.x, offset.y);
  // An edge pair of 10.4 and 20.2 becomes 10 and 21 for a snapOutward image, which therefore loses
  // no partly covered pixel, and 10 and 20 otherwise.
  auto lo = [&](double v) { return dib->snapOutward ? std::floor(v) : std::floor(v + 0.5); };
  auto hi = [&](double v) { return dib->snapOutward ? std::ceil(v) : std::floor(v + 0.5); };
  const double dx0 = lo(d.left), dy0 = lo(d.top), dx1 = hi(d.right), dy1 = hi(d.bottom);
  const DibClip clip = pixelClip(clipRect, target);
  const int x0 = int(std::clamp(dx0, double(clip.left), double(clip.right)));
  const int x1 = int(std::clamp(dx1, double(clip.left), double(clip.right)));
  const int y0 = int(std::clamp(dy0, double(clip.top), double(clip.bottom)));
  const int y1 = int(std::clamp(dy1, double(clip.top), double(clip.bottom)));
  if (x0 >= x1 || y0 >= y1) return;
  const double scale = dib->scale > 0 ? dib->scale : 1.0;
  const double sx0 = std::floor(srcOffset.x), sy0 = std::floor(srcOffset.y);
  const bool opaqueSource = dib->isOpaque();
  const int S = alpha;
  // Each target pixel takes the bitmap pixel under its centre.
  std::vector<int> columns(size_t(x1 - x0));
  // Columns are counted from the unclipped left edge dx0, so clipping does not shift the picture:
  // with dx0 = 10, scale 2 and no source offset, target column 12 takes floor(2.5 x 2) = 5. The
  // table is built once because it is the same for each row.
  for (int x = x0; x < x1; ++x) columns[size_t(x - x0)] = int(std::floor((sx0 + (x - dx0) + 0.5) * scale));
  for (int y = y0; y < y1; ++y) {
    const int sy = int(std::floor((sy0 + (y - dy0) + 0.5) * scale));
    // Where the destination reaches beyond the bitmap, the target keeps its pixels.
    if (sy < 0 || sy >= dib->getHeight()) continue;
    const uint32_t* src = dib->row(sy);
    uint8_t* out = target->getPixels() + size_t(y) * size_t(target->getRowBytes());
    for (int x = x0; x < x1; ++x) {
      const int sx = columns[size_t(x - x0)];
      if (sx < 0 || sx >= dib->getWidth()) continue;
      const uint32_t p = src[sx];
      uint8_t* o = out + size_t(x) * 4;
      const int pa = opaqueSource ? 255 : int(p >> 24);
      if (S == 255 && pa == 255) {
        o[0] = uint8_t(p);
        o[1] = uint8_t(p >> 8);
        o[2] = uint8_t(p >> 16);
        o[3] = 255;
        continue;
      }
      const int sa = (pa * S + 127) / 255;
      // A premultiplied pixel with alpha 0 may still carry colour, which is added to the target,
      // so a pixel is skipped only when both are 0.
      if (sa == 0 && (p & 0xFFFFFF) == 0) continue;
      const int keep = 255 - sa;
      for (int c = 0; c < 3; ++c) {
        const int sc = (int((p >> (8 * c)) & 0xFF) * S + 127) / 255;
        // Adding 127 before dividing rounds to nearest. With sc = 100, keep = 127 and 200 in the
        // target, 100 + 100 gives 200. The cap stops a sum above 255 from wrapping round.
        o[c] = uint8_t(std::min(255, sc + (o[c] * keep + 127) / 255));
      }
      o[3] = uint8_t(std::min(255, sa + (o[3] * keep + 127) / 255));
    }
  }
  target->pixelsChanged();
}
