/*
 * Blends a tinted source bitmap over a destination, or masks a target by its distance from the
 * covered pixels of a source. Both functions return at once when a bitmap is null or has no
 * pixels, and mark the written bitmap changed once its pixels are done. The distance is found in
 * two passes, first down and up each column, then along each row over the column results. It is
 * held in fixed point: 1/256 pixel in the column pass, the square of that in the row pass.
 */
#include "DibGlow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CDIB.h"

void compositeOver(const CDIB* source, CDIB* destination, const CRect& rect, uint32_t colour,
                   const CPoint& sourceOffset) {
  if (!source || !destination || !source->hasPixels() || !destination->hasPixels()) return;
  const double rw = std::clamp(rect.width(), 0.0, 1e9), rh = std::clamp(rect.height(), 0.0, 1e9);
  int cols = std::min(source->getWidth(), int(rw));
  int rows = std::min(source->getHeight(), int(rh));
  int dx = int(std::clamp(rect.left, -1e9, 1e9)), dy = int(std::clamp(rect.top, -1e9, 1e9));
  int sx = int(std::clamp(sourceOffset.x, -1e9, 1e9)), sy = int(std::clamp(sourceOffset.y, -1e9, 1e9));
  // Clip the area to both bitmaps.
  auto clipStart = [&](int& d, int& s, int& n) {
    // One skip moves both starts, so source and destination pixels stay paired: d = -3, s = 1, n =
    // 10 becomes d = 0, s = 4, n = 7.
    const int skip = std::max({0, -d, -s});
    d += skip;
    s += skip;
    n -= skip;
  };
  clipStart(dx, sx, cols);
  clipStart(dy, sy, rows);
  cols = std::min({cols, destination->getWidth() - dx, source->getWidth() - sx});
  rows = std::min({rows, destination->getHeight() - dy, source->getHeight() - sy});
  if (cols <= 0 || rows <= 0) return;

  // Memory order blue, green, red: the tint bytes in that order.
  const int64_t k[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
  for (int y = 0; y < rows; ++y) {
    const uint8_t* s = source->getPixels() + size_t(sy + y) * size_t(source->getRowBytes()) + size_t(sx) * 4;
    uint8_t* d = destination->getPixels() + size_t(dy + y) * size_t(destination->getRowBytes()) + size_t(dx) * 4;
    for (int x = 0; x < cols; ++x, s += 4, d += 4) {
      const int64_t sa = s[3], da = d[3];
      for (int c = 0; c < 3; ++c) {
        // The destination's old alpha decides how much of its colour gives way. The sum can pass a
        // byte, hence the clamp: d = da = 100 with source, tint and sa all 255 gives 100 + 214 =
        // 314, stored as 255.
        const int64_t v = d[c] + ((sa * (s[c] * k[c] - da * d[c])) >> 16);  // >> is a floor division
        d[c] = uint8_t(std::clamp<int64_t>(v, 0, 255));
      }
      d[3] = uint8_t(sa + (((255 - sa) * da) >> 8));
    }
  }
  destination->pixelsChanged();
}

void distanceGlow(const CDIB* source, CDIB* target, int size, int mode) {
  if (!source || !target || !source->hasPixels() || !target->hasPixels()) return;
  const int W = source->getWidth(), H = source->getHeight();
  const bool inside = mode == kGlowInside;
  // Outside, the seed is longer than any distance within the bitmap and means that nothing was
  // found yet. Inside, it is one pixel, the step to the uncovered row beyond the edge.
  const int32_t seed = inside ? 256 : (W + H) * 256;

  // Column pass: distance in 1/256 pixel to the nearest covered pixel above, then below. A partly
  // covered pixel counts as that fraction of a pixel away.
  std::vector<int32_t> column(size_t(W) * size_t(H));
  for (int x = 0; x < W; ++x) {
    int32_t running = seed;
    const bool edgeColumn = inside && (x == 0 || x == W - 1);
    for (int y = 0; y < H; ++y) {
      const int alpha = source->getPixels()[size_t(y) * size_t(source->getRowBytes()) + size_t(x) * 4 + 3];
      const int v = inside ? alpha : 255 - alpha;
      // A value of 255 leaves the running distance alone. Outside, alpha 128 restarts it at 127,
      // about half a pixel, and an empty pixel just below then holds 127 + 256 = 383.
      if (v != 255) running = v;
      column[size_t(y) * W + x] = edgeColumn ? std::min(running, 256) : running;
      running += 256;
    }
    // From the bottom; inside, the row below the bitmap counts as uncovered like the one above it.
    int32_t below = seed;
    for (int y = H - 1; y >= 0; --y) {
      int32_t& c = column[size_t(y) * W + x];
      c = std::min(c, below);
      below = c + 256;
    }
  }

  // Row pass: the one-dimensional squared Euclidean distance transform (lower envelope of
  // parabolas, Felzenszwalb and Huttenlocher), distances squared in 16.16 fixed point.
  std::vector<int> vertex(static_cast<size_t>(W));
  std::vector<double> bound(static_cast<size_t>(W) + 1);
  std::vector<int64_t> f(static_cast<size_t>(W));
  const int64_t s2 = int64_t(std::max(size, 0)) * std::max(size, 0) * 65536;
  const int64_t s12 = int64_t(std::max(size, 0) + 1) * (std::max(size, 0) + 1) * 65536;
  const int tw = std::min(W, target->getWidth()), th = std::min(H, target->getHeight());
  // The source pixels are not read from here on, so source and target may be the same bitmap.
  for (int y = 0; y < th; ++y) {
    for (int x = 0; x < W; ++x) {
      const int64_t c = column[size_t(y) * W + x];
      f[size_t(x)] = c * c;
    }
    auto cost = [&](int q) { return double(f[size_t(q)]) + 65536.0 * double(q) * double(q); };
    int k = 0;
    vertex[0] = 0;
    bound[0] = -HUGE_VAL;
    bound[1] = HUGE_VAL;
    for (int q = 1; q < W; ++q) {
      // The column where q's parabola starts to beat the last one kept. With f = 0 at column 0 and
      // 9 x 65536 at column 1 it is 10 / 2 = 5, where both give a squared distance of 25.
      double s = (cost(q) - cost(vertex[size_t(k)])) / (2.0 * 65536.0 * (q - vertex[size_t(k)]));
      while (s <= bound[size_t(k)]) {
        --k;
        s = (cost(q) - cost(vertex[size_t(k)])) / (2.0 * 65536.0 * (q - vertex[size_t(k)]));
      }
      ++k;
      vertex[size_t(k)] = q;
      bound[size_t(k)] = s;
      bound[size_t(k) + 1] = HUGE_VAL;
    }
    k = 0;
    uint8_t* out = target->getPixels() + size_t(y) * size_t(target->getRowBytes());
    for (int x = 0; x < tw; ++x) {
      while (bound[size_t(k) + 1] < x) ++k;
      const int64_t d = x - vertex[size_t(k)];
      const int64_t e = d * d * 65536 + f[size_t(vertex[size_t(k)])];
      // With size 2, a distance of 2.5 pixels gives 255 - floor(0.5 x 255 + 0.5) = 127.
      int factor;
      if (e == 0 || e >= s12)
        factor = 0;
      else if (e < s2)
        factor = 255;
      else
        factor = 255 - int(std::floor((std::sqrt(double(e) / 65536.0) - size) * 255.0 + 0.5));
      factor = std::clamp(factor, 0, 255);
      uint8_t* p = out + size_t(x) * 4;
      for (int i = 0; i < 4; ++i) p[i] = uint8_t((p[i] * factor) >> 8);
    }
  }
  target->pixelsChanged();
}
