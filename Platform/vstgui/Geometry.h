/*
 * Plain value types whose arithmetic is constexpr and works on no state but their own fields. The
 * methods that change a point or rectangle work in place and return it, so calls chain as in
 * rect.offset(dx, dy).inset(1, 1). A rectangle stores its four edges as given and never reorders
 * them on its own; reversed edges count as empty until normalize is called. Equality compares
 * coordinates exactly, without a tolerance.
 */
#pragma once
// Geometry and colour of the toolkit: floating-point coordinates (layout units, y down),
// half-open rectangles and 32-bit colours.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

using CCoord = double;

struct CPoint {
  CCoord x = 0, y = 0;
  constexpr CPoint() = default;
  constexpr CPoint(CCoord x_, CCoord y_) : x(x_), y(y_) {}
  constexpr CPoint& offset(CCoord dx, CCoord dy) { x += dx; y += dy; return *this; }
  constexpr bool operator==(const CPoint&) const = default;
};

// left/top inclusive, right/bottom exclusive.
struct CRect {
  CCoord left = 0, top = 0, right = 0, bottom = 0;
  constexpr CRect() = default;
  constexpr CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}
  constexpr CRect(const CPoint& origin, CCoord w, CCoord h)
      : left(origin.x), top(origin.y), right(origin.x + w), bottom(origin.y + h) {}

  constexpr CCoord width() const { return right - left; }
  constexpr CCoord height() const { return bottom - top; }
  // Written as a negation so that a NaN edge, which fails each comparison, also counts as empty.
  constexpr bool isEmpty() const { return !(right > left && bottom > top); }
  constexpr CPoint topLeft() const { return {left, top}; }
  constexpr CPoint bottomRight() const { return {right, bottom}; }
  constexpr CPoint center() const { return {(left + right) / 2, (top + bottom) / 2}; }

  constexpr CRect& setWidth(CCoord w) { right = left + w; return *this; }
  constexpr CRect& setHeight(CCoord h) { bottom = top + h; return *this; }
  constexpr CRect& offset(CCoord dx, CCoord dy) { left += dx; right += dx; top += dy; bottom += dy; return *this; }
  // Keeps the size: {10, 10, 30, 20} moved to (0, 0) is shifted by (-10, -10) and becomes {0, 0,
  // 20, 10}.
  constexpr CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
  // Nothing stops the edges from crossing: a width of 10 inset by 6 becomes -2, which isEmpty
  // reports as empty. Negative amounts grow the rectangle.
  constexpr CRect& inset(CCoord dx, CCoord dy) { left += dx; right -= dx; top += dy; bottom -= dy; return *this; }
  // Scales about the coordinate origin, so the position moves along with the size.
  constexpr CRect& scale(CCoord s) { left *= s; top *= s; right *= s; bottom *= s; return *this; }

  constexpr bool pointInside(const CPoint& p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  // The toolkit's hit test: all four edges count as inside.
  constexpr bool pointInsideWithEdges(const CPoint& p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
  // Strict comparisons: rectangles that only share an edge, such as 0..10 and 10..20, do not
  // overlap.
  constexpr bool rectOverlap(const CRect& r) const {
    return r.left < right && r.right > left && r.top < bottom && r.bottom > top;
  }
  // Intersection; an empty result keeps left <= right and top <= bottom.
  constexpr CRect& bound(const CRect& r) {
    left = std::max(left, r.left);
    top = std::max(top, r.top);
    // Uses the left edge just updated, so it must come after it: 0..10 bound to 20..30 gives left
    // 20 and right max(20, 10) = 20, a width of zero.
    right = std::max(left, std::min(right, r.right));
    bottom = std::max(top, std::min(bottom, r.bottom));
    return *this;
  }
  // Smallest rectangle holding both; an empty side counts as nothing.
  constexpr CRect& unite(const CRect& r) {
    if (r.isEmpty()) return *this;
    if (isEmpty()) return *this = r;
    left = std::min(left, r.left);
    top = std::min(top, r.top);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
    return *this;
  }
  constexpr CRect& normalize() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return *this;
  }
  constexpr bool operator==(const CRect&) const = default;
};

// A drawing colour: one 32-bit word 0xAABBGGRR (red in bits 0-7).
struct CColor {
  uint32_t value = 0xFF000000u;
  constexpr CColor() = default;
  constexpr explicit CColor(uint32_t abgr) : value(abgr) {}
  static constexpr CColor fromRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    // Each byte is widened before its shift, since a plain uint8_t would promote to signed int and
    // alpha << 24 could reach the sign bit. Red 0x11, green 0x22, blue 0x33 give 0xFF332211.
    return CColor(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24);
  }
  constexpr uint8_t red() const { return uint8_t(value); }
  constexpr uint8_t green() const { return uint8_t(value >> 8); }
  constexpr uint8_t blue() const { return uint8_t(value >> 16); }
  constexpr uint8_t alpha() const { return uint8_t(value >> 24); }
  constexpr bool operator==(const CColor&) const = default;
};
