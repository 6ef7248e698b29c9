/*
 * Renders a string once into a tinted bitmap, optionally on a larger one with a glow beneath.
 * Ownership travels with the pointer: the plain image is handed on to the glow step, which returns
 * it or releases it and returns a replacement. Callers must therefore use and release only the
 * pointer they get back.
 */
#include "TextImage.h"

#include <algorithm>
#include <cstring>

#include "CDIB.h"
#include "DibGlow.h"
#include "TrueTypeFont.h"

namespace {
// Glows are a few pixels; beyond this the padding alone would dwarf any text.
constexpr int kMaxGlow = 256;

// Goes row by row because the two bitmaps have different strides. The padded bitmap must have room
// for the image at offset (at, at).
void copyInto(const CDIB& image, CDIB& padded, int at) {
  for (int y = 0; y < image.getHeight(); ++y)
    std::memcpy(padded.getPixels() + size_t(y + at) * size_t(padded.getRowBytes()) + size_t(at) * 4,
                image.getPixels() + size_t(y) * size_t(image.getRowBytes()), size_t(image.getWidth()) * 4);
  padded.pixelsChanged();
}
} // namespace

CDIB* renderTextImage(const TrueTypeFont* font, const char* text, uint32_t colour, int glowSize, uint32_t glowColour,
                      float pixelHeight, float verticalShift, float letterSpacing) {
  int W = 0, H = 0;
  auto coverage = rasterizeText(font, text, W, H, pixelHeight, 0.0f, verticalShift, letterSpacing);
  if (!coverage || W == 0 || H == 0) return nullptr;
  auto* image = new CDIB(coverage.get(), W, H, colour);
  if (!image->hasPixels()) {
    image->forget();
    return nullptr;
  }
  return addTextGlow(image, W, H, glowSize, glowColour);
}

// A 100 x 20 image with glow 4 becomes 108 x 28. A glow above kMaxGlow returns the image
// unchanged.
CDIB* addTextGlow(CDIB* image, int width, int height, int glowSize, uint32_t glowColour) {
  if (!image || glowSize <= 0) return image;
  if (!image->hasPixels() || glowSize > kMaxGlow) return image;
  const int g = glowSize;
  const int w = std::min(width, image->getWidth()), h = std::min(height, image->getHeight());
  auto* padded = new CDIB(image->getWidth() + 2 * g, image->getHeight() + 2 * g, true);
  auto* mask = new CDIB(padded->getWidth(), padded->getHeight(), false);
  // The bitmap objects exist even when their pixels could not be had, so all three are released.
  if (!padded->hasPixels() || !mask->hasPixels()) {
    padded->forget();
    mask->forget();
    image->forget();
    return nullptr;
  }
  copyInto(*image, *padded, g);
  mask->fill(0xFFFFFFFF);
  distanceGlow(padded, mask, g, kGlowOutside);
  // The glow goes under the text, then the text over both.
  compositeOver(mask, padded, CRect(0, 0, padded->getWidth(), padded->getHeight()), glowColour, CPoint(0, 0));
  compositeOver(image, padded, CRect(g, g, g + w, g + h), 0xFFFFFFFF, CPoint(0, 0));
  image->forget();
  mask->forget();
  return padded;
}
