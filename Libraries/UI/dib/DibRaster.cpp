/*
 * Draws hard-edged lines and area-smoothed bars, polygons and rounded rectangles straight into a
 * bitmap's pixels, and builds new bitmaps holding such shapes. A rounded shape becomes a point
 * list from roundRectOutline, which fillPolygonAA hands to scanPolygon; that works out the cover
 * of each pixel and calls back to blend it. There are two blends: fillPolygonAA keeps
 * premultiplied alpha, while mixOpaque, used by bars and thick lines, makes pixels opaque. Drawing
 * is in bitmap pixels; the bitmap makers first multiply layout sizes by a backing scale and store
 * that scale in the result.
 */
#include "DibRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CDIB.h"
#include "CGLContextInterface.h"

namespace {

bool drawable(const CDIB* b) { return b && b->hasPixels(); }

// Whole-pixel bound of a coordinate, clamped so that huge or far-off values never overflow an int.
int floorClamped(double v, int lo, int hi) { return int(std::clamp(std::floor(v), double(lo), double(hi))); }
int ceilClamped(double v, int lo, int hi) { return int(std::clamp(std::ceil(v), double(lo), double(hi))); }

bool allFinite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Visits every pixel of each row's column range of a polygon with its exact covered area (0..1):
// rows are cut into bands [k, k + 1], the polygon is clipped to the band, and for each column the
// clipped edges' parts inside [j, j + 1] add (ya + yb)(xb - xa); half the magnitude is the area.
template <typename Visit>
void scanPolygon(const DibClip& area, const DibPoint* points, int count, Visit&& visit) {
  // Despite their names, width and height hold the right and bottom edges of the area, not its
  // size. Callers pass an area already cut to the bitmap, so columns and rows can index pixels
  // directly.
  const int x0 = area.left, y0 = area.top, width = area.right, height = area.bottom;
  if (count < 3 || width <= x0 || height <= y0) return;
  double minY = points[0].y, maxY = points[0].y;
  for (int i = 0; i < count; ++i) {
    // A single infinite or NaN coordinate drops the whole polygon before its bounds are turned
    // into integers.
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
    minY = std::min(minY, double(points[i].y));
    maxY = std::max(maxY, double(points[i].y));
  }
  const int row0 = floorClamped(minY, y0, height);
  const int row1 = ceilClamped(maxY, y0, height);

  struct P {
    double x, y;
  };
  std::vector<P> band, tmp;
  band.reserve(size_t(count) * 2 + 4);
  tmp.reserve(size_t(count) * 2 + 4);
  // Indexed by absolute column, so its length follows the right edge and not the width of the
  // area.
  std::vector<double> acc(size_t(width) + 1);

  // One Sutherland-Hodgman pass against a horizontal line; keepBelow keeps y >= line.
  auto clip = [](const std::vector<P>& in, std::vector<P>& out, double line, bool keepBelow) {
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
      const P& a = in[i];
      const P& b = in[(i + 1) % n];
      const bool aIn = keepBelow ? a.y >= line : a.y <= line;
      const bool bIn = keepBelow ? b.y >= line : b.y <= line;
      if (aIn) out.push_back(a);
      // One end is inside and the other is not, so their y values differ and the division below
      // cannot be by zero.
      if (aIn != bIn) {
        const double t = (line - a.y) / (b.y - a.y);
        out.push_back({a.x + t * (b.x - a.x), line});
      }
    }
  };

  for (int k = row0; k < row1; ++k) {
    tmp.clear();
    // Shifting y by the row puts every band at 0..1, so the y of an edge is directly its height
    // within the pixel row. The two buffers then take turns: the first clip fills band, the second
    // leaves the result in tmp.
    for (int i = 0; i < count; ++i) tmp.push_back({points[i].x, double(points[i].y) - k});
    clip(tmp, band, 0.0, true);
    if (band.size() < 3) continue;
    clip(band, tmp, 1.0, false);
    if (tmp.size() < 3) continue;
    double minX = tmp[0].x, maxX = tmp[0].x;
    for (const P& p : tmp) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
    }
    const int c0 = floorClamped(minX, x0, width);
    const int c1 = ceilClamped(maxX, x0, width);
    if (c0 >= c1) continue;
    // Clearing just this row's columns is enough, because nothing outside c0..c1 is added to or
    // read in this row.
    std::fill(acc.begin() + c0, acc.begin() + c1, 0.0);
    const size_t n = tmp.size();
    for (size_t i = 0; i < n; ++i) {
      const P& a = tmp[i];
      const P& b = tmp[(i + 1) % n];
      if (a.x == b.x) continue;  // vertical: no area below it
      const double slope = (b.y - a.y) / (b.x - a.x);
      const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
      const int j0 = std::max(c0, floorClamped(lo, x0, width));
      const int j1 = std::min(c1 - 1, ceilClamped(hi, x0, width) - 1);
      for (int j = j0; j <= j1; ++j) {
        // Clamping both ends to the column leaves the part of the edge inside it. In a fully
        // covered column 2, the top edge at y = 0 adds 0 and the bottom edge, running from x = 3
        // to 2 at y = 1, adds (1 + 1) x (2 - 3) = -2; half the magnitude is 1.
        const double xa = std::clamp(a.x, double(j), double(j + 1));
        const double xb = std::clamp(b.x, double(j), double(j + 1));
        const double ya = a.y + (xa - a.x) * slope;
        const double yb = a.y + (xb - a.x) * slope;
        acc[size_t(j)] += (ya + yb) * (xb - xa);
      }
    }
    // The sums are signed, so contours running in opposite directions subtract, which is how a
    // ring gets its hole. Where contours overlap in the same direction the sum can exceed one
    // pixel, so it is capped.
    for (int j = c0; j < c1; ++j) visit(j, k, std::min(1.0, std::fabs(acc[size_t(j)]) * 0.5));
  }
}

// Mixes a colour into an opaque pixel by the 16.16 weight K and makes it opaque.
inline void mixOpaque(uint8_t* p, int red, int green, int blue, double coverage, float alpha) {
  // Half cover at alpha 1 gives K = 32768, which moves a channel from 100 towards 200 by 50, to
  // 150. K = 65536 gives exactly the new colour, and the products still fit an int.
  const int K = int(std::clamp(coverage * alpha, 0.0, 1.0) * 65536.0);
  p[0] = uint8_t(p[0] + ((K * (blue - p[0])) >> 16));
  p[1] = uint8_t(p[1] + ((K * (green - p[1])) >> 16));
  p[2] = uint8_t(p[2] + ((K * (red - p[2])) >> 16));
  p[3] = 255;
}

DibClip wholeBitmap(const CDIB* b) { return {0, 0, b->getWidth(), b->getHeight()}; }

// Areas that do not meet give a right edge not above the left, or a bottom not above the top;
// scanPolygon returns at once for those.
DibClip intersect(const DibClip& a, const DibClip& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

uint8_t* pixelAt(CDIB* b, int x, int y) {
  return b->getPixels() + size_t(y) * size_t(b->getRowBytes()) + size_t(x) * 4;
}

int channel(int v) { return std::clamp(v, 0, 255); }

} // namespace

// An integer Bresenham line, one pixel per step of the longer axis. Red is in bits 0-7 of the
// colour, green in 8-15 and blue in 16-23; the alpha byte of the pixels stays as it was.
void drawDibLine(CDIB* bitmap, int x0, int y0, int x1, int y1, uint32_t colour) {
  if (!drawable(bitmap)) return;
  const int W = bitmap->getWidth(), H = bitmap->getHeight();
  const uint8_t r = uint8_t(colour), g = uint8_t(colour >> 8), b = uint8_t(colour >> 16);
  // Widened to 64 bits before subtracting, since the difference of two far-apart int coordinates
  // does not fit an int.
  const bool steep = std::llabs(int64_t(x1) - x0) < std::llabs(int64_t(y1) - y0);
  int64_t a0 = steep ? y0 : x0, a1 = steep ? y1 : x1;  // major axis
  int64_t b0 = steep ? x0 : y0, b1 = steep ? x1 : y1;  // minor axis
  // Walking upwards along the major axis keeps one loop for all directions, and the same pixels
  // are set whichever end is given first.
  if (a0 > a1) {
    std::swap(a0, a1);
    std::swap(b0, b1);
  }
  const int64_t M = a1 - a0, m = std::llabs(b1 - b0), step = b1 > b0 ? 1 : -1;
  const int64_t e0 = M / 2;
  const int64_t majorSize = steep ? H : W;
  // Only the steps whose major coordinate lies inside the bitmap are walked; the minor position at
  // the first of them follows from the error term in closed form.
  const int64_t iStart = std::max<int64_t>(0, -a0);
  const int64_t iEnd = std::min<int64_t>(M, majorSize - 1 - a0);
  if (iStart > iEnd) return;
  int64_t steps = 0;
  // The number of minor steps already made, rounded up. From (-4, 0) to (6, 5), M = 10, m = 5 and
  // e0 = 5; the walk starts at i = 4 with (15 + 9) / 10 = 2 steps and e = 5 - 20 + 20 = 5, just as
  // four ordinary steps would leave it.
  if (M > 0 && iStart * m - e0 > 0) steps = (iStart * m - e0 + M - 1) / M;
  int64_t e = e0 - iStart * m + steps * M;
  int64_t minor = b0 + step * steps;
  for (int64_t i = iStart; i <= iEnd; ++i) {
    const int64_t x = steep ? minor : a0 + i, y = steep ? a0 + i : minor;
    // The major coordinate is inside by the choice of iStart and iEnd, but the minor one can still
    // be outside, so each pixel is tested.
    if (x >= 0 && x < W && y >= 0 && y < H) {
      uint8_t* p = pixelAt(bitmap, int(x), int(y));
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
    e -= m;
    if (e < 0) {
      minor += step;
      e += M;
    }
  }
  bitmap->pixelsChanged();
}

void fillPolygonAA(CDIB* bitmap, const DibPoint* points, int count, int red, int green, int blue, float alpha) {
  if (!drawable(bitmap)) return;
  fillPolygonAA(bitmap, points, count, red, green, blue, alpha, wholeBitmap(bitmap));
}

void fillPolygonAA(CDIB* bitmap, const DibPoint* points, int count, int red, int green, int blue, float alpha,
                   const DibClip& clip) {
  // Written as a negated comparison so that a NaN alpha is turned away together with zero and
  // negative ones.
  if (!drawable(bitmap) || !points || count < 3 || !(alpha > 0.0f)) return;
  red = channel(red);
  green = channel(green);
  blue = channel(blue);
  const double a = std::min(1.0f, alpha);
  scanPolygon(intersect(clip, wholeBitmap(bitmap)), points, count, [&](int x, int y, double coverage) {
    const int F = int(coverage * a * 65536.0);
    // 257 is the smallest weight whose alpha term (F - 1) >> 8 reaches 1. Anything lower would add
    // no alpha and merely darken what is there; at F = 0 the term would even be -1.
    if (F < 257) return;
    uint8_t* p = pixelAt(bitmap, x, y);
    if (F >= 65536) {
      p[0] = uint8_t(blue);
      p[1] = uint8_t(green);
      p[2] = uint8_t(red);
      p[3] = 255;
      return;
    }
    // Source-over with premultiplied colour: red 200 at half cover on an empty pixel stores red
    // 100 and alpha 127. Each term is rounded down before adding, so the sums stay within a byte.
    const int rest = 65536 - F;
    p[0] = uint8_t(((blue * F) >> 16) + ((p[0] * rest) >> 16));
    p[1] = uint8_t(((green * F) >> 16) + ((p[1] * rest) >> 16));
    p[2] = uint8_t(((red * F) >> 16) + ((p[2] * rest) >> 16));
    p[3] = uint8_t(((F - 1) >> 8) + ((p[3] * rest) >> 16));
  });
  bitmap->pixelsChanged();
}

// The points run clockwise on screen from the left end of the top-left corner, and the first is
// not repeated at the end because scanPolygon joins last to first. Corners not named in the mask
// are square, single points.
void roundRectOutline(std::vector<DibPoint>& out, int corners, float width, float height, float radius,
                      float offsetX, float offsetY, int pointsPerCorner) {
  out.clear();
  // At least two points, as the angle step divides by n - 1.
  const int n = std::max(2, pointsPerCorner);
  const bool top = corners & kRoundTop, bottom = corners & kRoundBottom;
  const double w = width, h = height, r = radius;
  auto add = [&](double x, double y) { out.push_back({float(x + offsetX), float(y + offsetY)}); };
  // One quarter circle: cosine and sine of the i-th angle from 0 to 90 degrees.
  auto arc = [&](auto&& point) {
    for (int i = 0; i < n; ++i) {
      const double t = double(i) * (M_PI / 2.0) / double(n - 1);
      point(1.0 - std::cos(t), 1.0 - std::sin(t));
    }
  };
  if (top) {
    // For each next corner the two values change places or sides, so every arc continues in the
    // direction of the one before. With r = 10, the 45-degree point of this corner is about (2.93,
    // 2.93).
    arc([&](double c, double s) { add(c * r, s * r); });          // top-left: (0, r) to (r, 0)
    arc([&](double c, double s) { add(w - s * r, c * r); });      // top-right: (w - r, 0) to (w, r)
  } else {
    add(0, 0);
    add(w, 0);
  }
  if (bottom) {
    arc([&](double c, double s) { add(w - c * r, h - s * r); });  // bottom-right: (w, h - r) to (w - r, h)
    arc([&](double c, double s) { add(s * r, h - c * r); });      // bottom-left: (r, h) to (0, h - r)
  } else {
    add(w, h);
    add(0, h);
  }
}

namespace {

void rasterRoundRectWith(CDIB* bitmap, int red, int green, int blue, int corners, float strokeWidth, float width,
                         float height, float radius, float offset, float alpha, int pointsPerCorner) {
  if (!drawable(bitmap)) return;
  std::vector<DibPoint> outline;
  roundRectOutline(outline, corners, width, height, radius, offset, offset, pointsPerCorner);
  // A stroke width of exactly 0 selects the filled shape; other widths take the ring path below.
  if (strokeWidth == 0.0f) {
    fillPolygonAA(bitmap, outline.data(), int(outline.size()), red, green, blue, alpha);
    return;
  }
  // A ring: the outline, then the inner outline the other way round; the two joining edges cancel.
  std::vector<DibPoint> inner;
  // The inner outline keeps the outer radius, so its corner arcs are the outer arcs moved inwards
  // on both axes. A stroke of 2 is therefore 2 wide along the sides and about 2.83 wide across a
  // corner's diagonal.
  roundRectOutline(inner, corners, width - 2 * strokeWidth, height - 2 * strokeWidth, radius, strokeWidth + offset,
                   strokeWidth + offset, pointsPerCorner);
  std::vector<DibPoint> ring(outline);
  // Returning to the first outer point closes the outer contour before the step inwards. The inner
  // contour is closed the same way, and the polygon's own closing edge then retraces that step
  // backwards; leaving out either repeated point would stop the two joins from cancelling.
  ring.push_back(outline.front());
  ring.insert(ring.end(), inner.rbegin(), inner.rend());
  ring.push_back(inner.back());
  fillPolygonAA(bitmap, ring.data(), int(ring.size()), red, green, blue, alpha);
}

// An alpha byte of 0 counts as opaque, so plain 0xBBGGRR colours work: 0x0000FF gives 1.0, while
// 0x800000FF gives 128 / 255, about 0.5. A fully transparent fill cannot be asked for this way.
float fillAlpha(uint32_t colour) { return colour < 0x1000000u ? 1.0f : float(colour >> 24) / 255.0f; }

// The bitmap of a rounded shape at a backing scale; null for a size not above 0 or when the pixels
// cannot be had.
CDIB* newShapeBitmap(float b, float width, float height, int& W, int& H) {
  if (!(width > 0.0f) || !(height > 0.0f) || !(b > 0.0f) || !std::isfinite(width * b) ||
      !std::isfinite(height * b))
    return nullptr;
  const double w = double(width) * b, h = double(height) * b;
  // Bounding the size here, before the conversions, keeps the integer sizes and the extra pixel
  // added below within range.
  if (w >= 65535.0 || h >= 65535.0) return nullptr;
  W = int(w);
  H = int(h);
  // One column and one row more than the shape: a shape spanning 0..W and 0..H covers pixels 0..W
  // - 1 and 0..H - 1, so the last ones stay clear.
  auto* dib = new CDIB(W + 1, H + 1, true);
  if (!dib->hasPixels()) {
    dib->forget();
    return nullptr;
  }
  // Records how many pixels make one layout unit, since the bitmap's own size is in pixels.
  dib->scale = b;
  return dib;
}

} // namespace

void rasterRoundRect(CDIB* bitmap, int red, int green, int blue, int corners, float strokeWidth, float width,
                     float height, float radius, float offset, float alpha) {
  rasterRoundRectWith(bitmap, red, green, blue, corners, strokeWidth, width, height, radius, offset, alpha, 8);
}

namespace {

// An anti-aliased bar along one axis (x, or y when vertical) from a0 to a1, thickness wide around
// the line at across: pixels at its edges get their share of cover.
void drawBarAA(CDIB* bitmap, int red, int green, int blue, float a0, float a1, float across, float thickness,
               float alpha, bool vertical) {
  // The bitmap is used without a check from here on; the two public bar functions test it, and the
  // finiteness of the numbers, before calling.
  red = channel(red);
  green = channel(green);
  blue = channel(blue);
  const int W = bitmap->getWidth(), H = bitmap->getHeight();
  const int alongSize = vertical ? H : W, acrossSize = vertical ? W : H;
  const double start = std::min(a0, a1), end = std::max(a0, a1);
  const double side0 = across - thickness / 2.0, side1 = across + thickness / 2.0;
  const int k0 = floorClamped(side0, 0, acrossSize), k1 = ceilClamped(side1, 0, acrossSize);
  // Positions -1 and alongSize stand for ends beyond the bitmap, which the tests below leave
  // undrawn. A bar from 1.25 to 4.5 has first = 1 with cover 0.75, last = 4 with cover 0.5, and
  // full cover on 2 and 3.
  const int first = floorClamped(start, -1, alongSize), last = ceilClamped(end, -1, alongSize + 1) - 1;
  auto alongCover = [&](int i) { return std::max(0.0, std::min(end, i + 1.0) - std::max(start, double(i))); };
  for (int k = k0; k < k1; ++k) {
    // A thickness of 1 around 2.0 spans 1.5..2.5, so rows 1 and 2 each get half cover.
    const double acrossCover = std::max(0.0, std::min(side1, k + 1.0) - std::max(side0, double(k)));
    auto mix = [&](int i, double cover) {
      mixOpaque(vertical ? pixelAt(bitmap, k, i) : pixelAt(bitmap, i, k), red, green, blue, cover * acrossCover,
                alpha);
    };
    if (first >= 0 && first < alongSize) mix(first, alongCover(first));
    if (last - first >= 2) {
      // Pixels strictly between the two ends all have the same cover, so it is computed once for
      // the run.
      const double runCover = alongCover(first + 1);
      const int from = std::max(first + 1, 0), to = std::min(last - 1, alongSize - 1);
      for (int i = from; i <= to; ++i) mix(i, runCover);
    }
    // When the bar starts and ends within one pixel, first equals last and that pixel is already
    // mixed; the comparison prevents a second mix.
    if (last > first && last >= 0 && last < alongSize) mix(last, alongCover(last));
  }
  bitmap->pixelsChanged();
}

} // namespace

void drawHorizontalBarAA(CDIB* bitmap, int red, int green, int blue, float x0, float x1, float y, float thickness,
                         float alpha) {
  if (!drawable(bitmap) || !allFinite({x0, x1, y, thickness, alpha})) return;
  drawBarAA(bitmap, red, green, blue, x0, x1, y, thickness, alpha, false);
}

void drawVerticalBarAA(CDIB* bitmap, int red, int green, int blue, float x, float y0, float y1, float thickness,
                       float alpha) {
  if (!drawable(bitmap) || !allFinite({x, y0, y1, thickness, alpha})) return;
  // Here y runs along the bar and x is the line it is centred on, so the arguments change places
  // compared with the horizontal bar.
  drawBarAA(bitmap, red, green, blue, y0, y1, x, thickness, alpha, true);
}

void drawThickLineAA(CDIB* bitmap, int red, int green, int blue, float x0, float y0, float x1, float y1, float width,
                     float alpha) {
  if (!drawable(bitmap) || !allFinite({x0, y0, x1, y1, width, alpha})) return;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  // Axis-parallel lines go to the bar code. What remains has dx and dy both non-zero, so the
  // length divided by below is above 0.
  if (x0 == x1) return drawVerticalBarAA(bitmap, red, green, blue, x0, y0, y1, width, alpha);
  if (y0 == y1) return drawHorizontalBarAA(bitmap, red, green, blue, x0, x1, y0, width, alpha);
  red = channel(red);
  green = channel(green);
  blue = channel(blue);
  const double dx = double(x1) - x0, dy = double(y1) - y0;
  // Scales the direction to half the width, so (k dy, -k dx) is the sideways offset to an edge.
  // From (0, 0) to (3, 4) with width 2, k = 0.2 and the offset is (0.8, -0.6), one pixel long. The
  // corners go round in order, and the ends are cut square at the two points.
  const double k = width / 2.0 / std::sqrt(dx * dx + dy * dy);
  const DibPoint quad[4] = {{float(x0 + k * dy), float(y0 - k * dx)},
                            {float(x0 - k * dy), float(y0 + k * dx)},
                            {float(x1 - k * dy), float(y1 + k * dx)},
                            {float(x1 + k * dy), float(y1 - k * dx)}};
  scanPolygon(wholeBitmap(bitmap), quad, 4, [&](int x, int y, double coverage) {
    mixOpaque(pixelAt(bitmap, x, y), red, green, blue, coverage, alpha);
  });
  bitmap->pixelsChanged();
}

// Bit 0 of the mask is the top-left corner, bit 1 top-right, bit 2 bottom-left and bit 3
// bottom-right.
void fadeDibCorners(CDIB* bitmap, int cornerMask) {
  if (!drawable(bitmap)) return;
  struct Entry {
    int x, y, factor;
  };
  // Offsets from the corner and a factor in 1/256: a byte of 255 becomes 4 at the corner pixel,
  // 137 at its two direct neighbours and 228 one pixel further along each edge.
  static constexpr Entry kEntries[5] = {{0, 0, 5}, {0, 1, 138}, {1, 0, 138}, {2, 0, 229}, {0, 2, 229}};
  const int W = bitmap->getWidth(), H = bitmap->getHeight();
  for (int corner = 0; corner < 4; ++corner) {
    if (!(cornerMask & (1 << corner))) continue;
    const bool right = corner & 1, bottom = corner & 2;
    for (const Entry& e : kEntries) {
      const int x = right ? W - 1 - e.x : e.x, y = bottom ? H - 1 - e.y : e.y;
      if (x < 0 || x >= W || y < 0 || y >= H) continue;  // small bitmaps: the corners share pixels
      uint8_t* p = pixelAt(bitmap, x, y);
      // Colour and alpha are scaled together, which premultiplied pixels need to keep their hue
      // while fading.
      for (int i = 0; i < 4; ++i) p[i] = uint8_t((p[i] * e.factor) >> 8);
    }
  }
  bitmap->pixelsChanged();
}

CDIB* makeRoundRectBitmapAtScale(float b, float width, float height, float radius, uint32_t fillColour,
                                 uint32_t strokeColour, int corners) {
  int W = 0, H = 0;
  CDIB* dib = newShapeBitmap(b, width, height, W, H);
  if (!dib) return nullptr;
  // The radius is cut to whole pixels, 4.5 at scale 1.5 giving 6, whereas the smooth variant keeps
  // the fraction.
  const float R = float(int(radius * b));
  rasterRoundRect(dib, fillColour & 0xFF, (fillColour >> 8) & 0xFF, (fillColour >> 16) & 0xFF, corners, 0.0f,
                  float(W), float(H), R, 0.0f, fillAlpha(fillColour));
  // A stroke of width 0 would fill the whole shape; below backing scale 1 it stays one pixel.
  const float stroke = float(std::max(1, int(b)));
  // Drawn after the fill so that it lies on top. The stroke colour's alpha byte is not used: the
  // stroke is drawn at full alpha.
  rasterRoundRect(dib, strokeColour & 0xFF, (strokeColour >> 8) & 0xFF, (strokeColour >> 16) & 0xFF, corners,
                  stroke, float(W), float(H), R, 0.0f, 1.0f);
  return dib;
}

CDIB* makeSmoothRoundRectBitmapAtScale(float b, float width, float height, float radius, uint32_t fillColour,
                                       uint32_t strokeColour, float strokeWidth, int corners) {
  int W = 0, H = 0;
  CDIB* dib = newShapeBitmap(b, width, height, W, H);
  if (!dib) return nullptr;
  const float R = radius * b;
  // 128 points per corner instead of 8 make the arcs smoother. Fill and stroke both use alpha 1,
  // so neither colour's alpha byte counts here.
  rasterRoundRectWith(dib, fillColour & 0xFF, (fillColour >> 8) & 0xFF, (fillColour >> 16) & 0xFF, corners, 0.0f,
                      float(W), float(H), R, 0.0f, 1.0f, 128);
  // A stroke thinner than one device pixel is left out: width 0.5 draws nothing at scale 1 and one
  // pixel at scale 2. This also keeps a width of 0 from filling the shape with the stroke colour.
  if (strokeWidth * b >= 1.0f)
    rasterRoundRectWith(dib, strokeColour & 0xFF, (strokeColour >> 8) & 0xFF, (strokeColour >> 16) & 0xFF, corners,
                        strokeWidth * b, float(W), float(H), R, 0.0f, 1.0f, 128);
  return dib;
}

// A filled rectangle with just its top-left corner rounded: the arc runs from (0, R) to (R, 0),
// and the three square corners follow clockwise.
CDIB* makeCornerBitmapAtScale(float b, float width, float height, float radius, uint32_t colour) {
  int W = 0, H = 0;
  CDIB* dib = newShapeBitmap(b, width, height, W, H);
  if (!dib) return nullptr;
  const double R = double(int(radius * b));
  std::vector<DibPoint> points;
  for (int i = 0; i < 8; ++i) {
    const double t = double(i) * (M_PI / 2.0) / 7.0;
    points.push_back({float((1.0 - std::cos(t)) * R), float((1.0 - std::sin(t)) * R)});
  }
  points.push_back({float(W), 0.0f});
  points.push_back({float(W), float(H)});
  points.push_back({0.0f, float(H)});
  fillPolygonAA(dib, points.data(), int(points.size()), colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF,
                fillAlpha(colour));
  return dib;
}

// The scale is read once, when the bitmap is made, so a context whose backing scale changes later
// needs a new bitmap to match.
CDIB* makeRoundRectBitmap(CDrawContext* context, float width, float height, float radius, uint32_t fillColour,
                          uint32_t strokeColour, int corners) {
  return makeRoundRectBitmapAtScale(getContextBackingScale(context), width, height, radius, fillColour, strokeColour,
                                    corners);
}

CDIB* makeSmoothRoundRectBitmap(CDrawContext* context, float width, float height, float radius, uint32_t fillColour,
                                uint32_t strokeColour, float strokeWidth, int corners) {
  return makeSmoothRoundRectBitmapAtScale(getContextBackingScale(context), width, height, radius, fillColour,
                                          strokeColour, strokeWidth, corners);
}

CDIB* makeCornerBitmap(CDrawContext* context, float width, float height, float radius, uint32_t colour) {
  return makeCornerBitmapAtScale(getContextBackingScale(context), width, height, radius, colour);
}
