#pragma once
// The framework's pixel bitmap: 32-bit pixels in memory that the program draws into directly.
// Memory order per pixel is blue, green, red, alpha (the little-endian word 0xAARRGGBB), colour
// premultiplied by alpha. Bundle bitmaps, text images, cached backgrounds and control layers are
// all CDIBs; the OpenGL context uploads one whenever its dirty flag is set.
#include <atomic>
#include <cstdint>
#include <string_view>

#include "CBitmap.h"

class CDIB;
class CDrawContext;

// A drawing road that may draw a pixel bitmap in place of the toolkit (the OpenGL road); answers
// true when it drew.
using BitmapDrawHook = bool (*)(CDIB* bitmap, CDrawContext* context, const CRect& rect, const CPoint& offset);

class CDIB : public CBitmap {
public:
  // Alpha information of the pixel layout: premultiplied alpha, or none (opaque, alpha byte unused).
  static constexpr uint32_t kAlphaPremultipliedFirst = 2;
  static constexpr uint32_t kAlphaNoneSkipFirst = 6;
  static constexpr uint32_t kByteOrder32Little = 0x2000;

  // Cleared pixels of the given size; a size not above 0 allocates nothing.
  CDIB(int width, int height, bool hasAlpha);
  // Pixels tinted from an 8-bit coverage map (width x height bytes, row stride width) with the
  // colour 0xAARRGGBB: each pixel is coverage x colour >> 8 per channel, alpha = coverage. The
  // colour's alpha byte is not used.
  CDIB(const uint8_t* coverage, int width, int height, uint32_t colour);
  // The bundle bitmap of this resource number (a PNG file in the bundle's resources named by the
  // number). A missing or unreadable resource leaves the bitmap without pixels and says so on
  // standard error.
  explicit CDIB(long resourceNumber);
  ~CDIB() override;

  CDIB(const CDIB&) = delete;
  CDIB& operator=(const CDIB&) = delete;

  // First the installed draw hook while hooks are enabled; when it did not draw, the toolkit's
  // bitmap drawing (CDrawContext::drawBitmap).
  void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint()) override;
  // Process-wide: the hook, and whether it is used (the editor enables its frame hooks).
  static void setDrawHook(BitmapDrawHook hook);
  static void setDrawHookEnabled(bool enabled);
  static BitmapDrawHook getDrawHook();

  // A bitmap decoded from PNG bytes (alpha premultiplied); null when the bytes do not decode.
  static CDIB* fromPNG(std::string_view bytes);

  bool hasPixels() const { return pixels != nullptr; }
  uint8_t* getPixels() { return pixels; }
  const uint8_t* getPixels() const { return pixels; }
  int getRowBytes() const { return rowBytes; }
  // The pixel word 0xAARRGGBB of row y; the caller keeps 0 <= x < width, 0 <= y < height.
  uint32_t* row(int y) { return reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(rowBytes)); }
  const uint32_t* row(int y) const {
    return reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(rowBytes));
  }
  uint32_t getPixel(int x, int y) const { return row(y)[x]; }

  bool isOpaque() const { return opaque; }
  uint32_t getBitmapInfo() const { return bitmapInfo; }

  // Every write of pixels ends here: the texture of the bitmap is out of date.
  void pixelsChanged() { setDirty(true); }
  bool isDirty() const { return dirty.load(std::memory_order_acquire) != 0; }
  // Marking dirty also counts a new version of the pixels.
  void setDirty(bool d) {
    if (d) version.fetch_add(1, std::memory_order_acq_rel);
    dirty.store(d ? 1 : 0, std::memory_order_release);
  }
  // Grows with every change of the pixels. A shared bitmap is drawn by more than one OpenGL
  // context (one per open editor, each on its own thread): each keeps the version it uploaded and
  // uploads again when the bitmap has moved on, without one context's upload hiding a change from
  // another.
  uint64_t getVersion() const { return version.load(std::memory_order_acquire); }

  // A number no other bitmap of this process has had. Caches key on it, never on the address: a
  // bitmap made later at the address of a freed one is another bitmap.
  uint64_t getId() const { return id; }
  // Told the number of every bitmap destroyed, on the thread that destroys it, so that caches
  // keyed by it can let their copies go. One hook for the process; null removes it.
  using RetireHook = void (*)(uint64_t id);
  static void setRetireHook(RetireHook hook);

  // Every byte of every pixel set to one 32-bit pattern (0 clears).
  void fill(uint32_t pixel);
  void clear() { fill(0); }

  // Pixels per layout unit (rounded-rectangle bitmaps carry the backing scale).
  float scale = 1.0f;
  // Draw texel for texel; widen the destination outwards to whole pixels (text images set both).
  bool pixelSnap = false;
  bool snapOutward = false;

protected:
  // Sets dirty; a new, cleared buffer for the current width and height. A failed allocation
  // (or a size not above 0) leaves no pixels.
  void allocatePixels(uint32_t alphaInfo);
  void freePixels();

private:
  const uint64_t id;
  bool opaque = false;
  uint8_t* pixels = nullptr;
  int rowBytes = 0;
  uint32_t bitmapInfo = 0;
  std::atomic<int> dirty{1};
  std::atomic<uint64_t> version{1};
};
