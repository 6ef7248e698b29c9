/*
 * Keeps a bitmap's pixels in memory at four bytes each, starting blank or filled from a coverage
 * mask, a numbered PNG resource or PNG bytes. Every constructor goes through allocatePixels, which
 * leaves either a zeroed buffer or a null one with size 0, so pixels must be tested before
 * writing. A bitmap carries its own id, which the destructor passes to the retire hook. Drawing is
 * offered to a process-wide hook before the base class gets it.
 */
#include "CDIB.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Bundle.h"
#include "PngIO.h"

namespace {
std::atomic<BitmapDrawHook> drawHook{nullptr};
std::atomic<bool> drawHookEnabled{false};
// Largest pixel buffer a bitmap may ask for; beyond it the size is taken as a fault.
constexpr size_t kMaxPixelBytes = size_t(1) << 30;

// Holds the last id given out, so the first bitmap gets 1 and 0 can stand for no bitmap.
std::atomic<uint64_t> lastId{0};
std::atomic<CDIB::RetireHook> retireHook{nullptr};

// Relaxed order is enough: the atomic add alone makes ids unique, and no other data is published
// through it.
uint64_t nextId() { return lastId.fetch_add(1, std::memory_order_relaxed) + 1; }
} // namespace

void CDIB::setRetireHook(RetireHook hook) { retireHook.store(hook, std::memory_order_release); }

CDIB::CDIB(int w, int h, bool hasAlpha) : CBitmap(w, h), id(nextId()), opaque(!hasAlpha) {
  allocatePixels(hasAlpha ? kAlphaPremultipliedFirst : kAlphaNoneSkipFirst);
}

CDIB::CDIB(const uint8_t* coverage, int w, int h, uint32_t colour) : CBitmap(w, h), id(nextId()) {
  allocatePixels(kAlphaPremultipliedFirst);
  if (!pixels || !coverage) return;
  const uint32_t b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
  for (int y = 0; y < height; ++y) {
    // Coverage rows are packed without padding, so the caller must supply width times height
    // bytes.
    const uint8_t* src = coverage + size_t(y) * size_t(width);
    uint8_t* dst = pixels + size_t(y) * size_t(rowBytes);
    for (int x = 0; x < width; ++x, dst += 4) {
      const uint32_t m = src[x];
      // Colour is premultiplied by coverage: coverage 128 on a channel of 200 stores 100, with 128
      // as alpha. The shift keeps a channel from exceeding its alpha.
      dst[0] = uint8_t(m * b >> 8);
      dst[1] = uint8_t(m * g >> 8);
      dst[2] = uint8_t(m * r >> 8);
      dst[3] = uint8_t(m);
    }
  }
}

CDIB::CDIB(long resourceNumber) : id(nextId()) {
  const std::string name = std::to_string(resourceNumber);
  std::string bytes;
  DecodedImage image;
  if (!cf::readResource(name, "png", bytes)) {
    std::fprintf(stderr, "Bitmap resource %ld not found (%s.png)\n", resourceNumber, name.c_str());
  } else if (!decodeImage(bytes, image)) {
    std::fprintf(stderr, "Bitmap resource %ld is not a readable PNG image\n", resourceNumber);
  } else {
    width = image.width;
    height = image.height;
  }
  allocatePixels(kAlphaPremultipliedFirst);
  // Reads width * 4 * height bytes in one go, so the decoded rows must be unpadded and in this
  // bitmap's byte order.
  if (pixels) std::memcpy(pixels, image.pixels.data(), size_t(rowBytes) * size_t(height));
}

CDIB* CDIB::fromPNG(std::string_view bytes) {
  DecodedImage image;
  if (!decodeImage(bytes, image)) return nullptr;
  auto* dib = new CDIB(image.width, image.height, true);
  if (!dib->pixels) {
    dib->forget();
    return nullptr;
  }
  std::memcpy(dib->pixels, image.pixels.data(), image.pixels.size());
  return dib;
}

CDIB::~CDIB() {
  freePixels();
  // Runs after the pixels are freed and passes just the id, so a hook can drop what it keeps under
  // that number but cannot read the image.
  if (RetireHook hook = retireHook.load(std::memory_order_acquire)) hook(id);
}

void CDIB::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
  if (drawHookEnabled.load(std::memory_order_acquire)) {
    // A hook that returns true has done the drawing; false, or no hook, falls through to the base
    // class.
    if (BitmapDrawHook hook = drawHook.load(std::memory_order_acquire); hook && hook(this, context, rect, offset))
      return;
  }
  CBitmap::draw(context, rect, offset);
}

void CDIB::setDrawHook(BitmapDrawHook hook) { drawHook.store(hook, std::memory_order_release); }
void CDIB::setDrawHookEnabled(bool enabled) { drawHookEnabled.store(enabled, std::memory_order_release); }
BitmapDrawHook CDIB::getDrawHook() { return drawHook.load(std::memory_order_acquire); }

void CDIB::allocatePixels(uint32_t alphaInfo) {
  freePixels();
  setDirty(true);
  bitmapInfo = alphaInfo | kByteOrder32Little;
  // Dividing the limit avoids overflow in width * height * 4, and the sign tests come first to
  // keep zero out of the divisor. At height 1024 the widest bitmap allowed is 262144 pixels.
  if (width <= 0 || height <= 0 || size_t(width) > kMaxPixelBytes / 4 / size_t(height)) {
    if (width > 0 && height > 0) std::fputs("Memory not allocated!", stderr);
    width = height = 0;
    rowBytes = 0;
    return;
  }
  rowBytes = width * 4;
  // calloc zeroes the buffer, so a new bitmap with alpha starts fully transparent.
  pixels = static_cast<uint8_t*>(std::calloc(size_t(rowBytes) * size_t(height), 1));
  if (!pixels) {
    std::fputs("Memory not allocated!", stderr);
    width = height = 0;
    rowBytes = 0;
  }
}

void CDIB::freePixels() {
  std::free(pixels);
  pixels = nullptr;
}

// Stores the 32-bit value as given, without premultiplying; for a bitmap with alpha the caller
// must pass it premultiplied.
void CDIB::fill(uint32_t pixel) {
  if (!pixels) return;
  for (int y = 0; y < height; ++y) {
    uint32_t* r = row(y);
    for (int x = 0; x < width; ++x) r[x] = pixel;
  }
  pixelsChanged();
}
