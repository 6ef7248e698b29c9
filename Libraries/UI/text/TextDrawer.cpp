/*
 * Draws a string in a rectangle by one of two roads. An OpenGL context without a cache slot draws
 * glyphs directly; otherwise the text is rendered into an image, either shared through
 * StaticTextLabelCache or made for this one call, then clipped and drawn. Sizes are scaled from
 * layout units to device pixels for rendering, and the image's size is scaled back for placing it.
 * The resolver and the default font are process-wide, and setting either also routes the toolkit's
 * own text calls here.
 */
#include "TextDrawer.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "CDIB.h"
#include "CDrawContext.h"
#include "CGLContextInterface.h"
#include "StaticTextLabelCache.h"
#include "TextImage.h"
#include "TrueTypeFont.h"

namespace {

// Text images are drawn texel for texel. The flags are set once, when the image is made: a shared
// image may be drawn from more than one thread.
CDIB* newTextImage(const TrueTypeFont* font, const char* text, uint32_t colour, int glow, uint32_t glowColour,
                   float pixelHeight, float verticalShift, float spacing) {
  CDIB* image = renderTextImage(font, text, colour, glow, glowColour, pixelHeight, verticalShift, spacing);
  if (image) {
    image->pixelSnap = true;
    image->snapOutward = true;
  }
  return image;
}

// Release stores and acquire loads make sure that a thread which sees the new pointer also sees
// everything written before it was set.
std::atomic<TextFontResolver> fontResolver{nullptr};
std::atomic<const TrueTypeFont*> defaultFont{nullptr};

float horizontalOffset(int hAlign, const CRect& rect, float width) {
  switch (hAlign) {
    // A text wider than the rectangle gives a negative offset: 60 in a width of 40 starts 10 to
    // the left and hangs over equally on both sides.
    case kTextAlignCentre: return float(rect.width() - width) * 0.5f;
    case kTextAlignRight: return float(rect.width() - width);
    default: return 0.0f;
  }
}

CCoord toolkitTextInRect(CDrawContext* context, const CRect& rect, const char* utf8, CHoriTxtAlign align,
                         const char* fontName, CCoord fontSize, CColor colour) {
  return drawTextInRect(context, rect, resolveTextFont(fontName), utf8, int(align), true, float(fontSize), 0.0f,
                        textColourFromContextColour(colour.value), nullptr);
}

CCoord toolkitTextWidth(const char* utf8, const char* fontName, CCoord fontSize) {
  float width = 0;
  measureText(resolveTextFont(fontName), utf8, &width, nullptr, float(fontSize));
  return CCoord(int(width));
}

void installToolkitHooks() {
  CDrawContext::setTextRectDrawer(&toolkitTextInRect);
  CDrawContext::setTextMeasurer(&toolkitTextWidth);
}

} // namespace

uint32_t textColourFromContextColour(uint32_t abgr) {
  // Alpha and green keep their places while red and blue swap: 0x80112233 becomes 0x80332211.
  // Applying it twice gives the first value again.
  return (abgr & 0xFF00FF00u) | (abgr & 0xFF) << 16 | (abgr >> 16 & 0xFF);
}

void setTextFontResolver(TextFontResolver resolver) {
  fontResolver.store(resolver, std::memory_order_release);
  installToolkitHooks();
}

void setDefaultTextFont(const TrueTypeFont* font) {
  defaultFont.store(font, std::memory_order_release);
  installToolkitHooks();
}

const TrueTypeFont* resolveTextFont(const char* name) {
  // An empty or null name does not reach the resolver and gets the default font.
  if (TextFontResolver resolve = fontResolver.load(std::memory_order_acquire); resolve && name && *name)
    if (const TrueTypeFont* font = resolve(name)) return font;
  return defaultFont.load(std::memory_order_acquire);
}

float drawTextInRect(CDrawContext* context, const CRect& rect, const TrueTypeFont* font, const char* text, int hAlign,
                     bool vCentre, float size, float letterSpacing, uint32_t colour, CDIB** cacheSlot, int glowSize,
                     uint32_t glowColour) {
  if (!context || !font || !text || !*text) return 0.0f;
  CGLContextInterface* gl = asGLContext(context);
  const float s = gl ? gl->getDrawingScale() : 1.0f;
  const float b = gl ? gl->getBackingScale() : 1.0f;
  // Written as a negation so that NaN is turned away too; both scales are divisors below.
  if (!(s > 0.0f) || !(b > 0.0f)) return 0.0f;
  const float ascent = float(font->ascender());
  const float k = font->scaleForPixelHeight(size * s * b);
  CRect clip;
  context->getClipRect(clip);

  if (gl && !cacheSlot) {
    // Direct road: glyph atlases.
    float width = 0;
    measureText(font, text, &width, nullptr, size);
    // With height 20, no glow, s = 1, b = 2 and a scaled ascent of 24 device pixels, the text is
    // 12 units high and starts (20 - 12) / 2 = 4 units down.
    const float g = vCentre ? float(rect.height() - (2.0f * glowSize + float(int(ascent * k / s)) / b)) * 0.5f : 0.0f;
    gl->drawStringWithFont(text, CPoint(rect.left + horizontalOffset(hAlign, rect, width), rect.top + std::floor(g)),
                           font, colour, glowSize, size);
    return width;
  }

  // Image road: a text image, shared through the cache when the caller has a slot.
  const float pixelHeight = b * size * s;
  const int glowPixels = int(float(glowSize) * b);
  const float verticalShift = (b - 1.0f) * 5.0f;
  const float spacing = letterSpacing * s;
  CDIB* image = nullptr;
  if (cacheSlot) {
    StaticTextLabelCache& cache = StaticTextLabelCache::instance();
    const StaticTextLabelCache::Key key{font, text, pixelHeight, colour, glowPixels};
    // The lock is held from the lookup to the add, so two threads missing the same key cannot both
    // add it. Drawing happens after it is let go; the slot's own hold keeps the image alive.
    std::lock_guard<StaticTextLabelCache> lock(cache);
    if (cache.isCurrent(key, *cacheSlot)) {
      image = *cacheSlot;
    } else {
      auto dropOld = [&] {
        // The texture goes first, because the release that follows may delete the image it belongs
        // to.
        if (*cacheSlot && gl) gl->releaseTexture(*cacheSlot);
        cache.release(*cacheSlot);
        *cacheSlot = nullptr;
      };
      CDIB* found = nullptr;
      if (cache.find(key, found, *cacheSlot)) {
        // find has already counted this slot for the new image, so only the old one is left to
        // give up.
        if (found != *cacheSlot) {
          dropOld();
          *cacheSlot = found;
        }
      } else {
        dropOld();
        // A text that renders to nothing is not cached: the next draw tries again.
        found = newTextImage(font, text, colour, glowPixels, glowColour, pixelHeight, verticalShift, spacing);
        // The new entry starts with a count of 1, which stands for this slot.
        cache.add(key, found);
        *cacheSlot = found;
      }
      image = *cacheSlot;
    }
  } else {
    image = newTextImage(font, text, colour, glowPixels, glowColour, pixelHeight, verticalShift, spacing);
  }
  if (!image) return 0.0f;

  // From device pixels back to layout units: an image 80 pixels wide with b = 2 and s = 1 is 40
  // units wide.
  const float w = float(image->getWidth()) / b / s;
  const float h = float(image->getHeight()) / b / s;
  const float v = vCentre ? float(rect.height() - (2.0f * glowSize + k * ascent / s / b + 1.0f)) * 0.5f : 0.0f;
  const CRect dest(rect.left + horizontalOffset(hAlign, rect, w), rect.top + v,
                   rect.left + horizontalOffset(hAlign, rect, w) + w, rect.top + v + h);
  CRect r = dest;
  r.bound(clip);
  // Skips the part cut off by the clip: if dest starts at 10 and the clip at 14, drawing begins 4
  // units into the image.
  const CPoint offset(r.left - dest.left, r.top - dest.top);
  const uint8_t alpha = (colour >> 24) ? uint8_t(colour >> 24) : 255;
  if (!r.isEmpty()) {
    if (gl)
      gl->drawBitmapTexture(image, r, offset, alpha, b, 1.0f);
    else
      context->drawBitmap(image, r, offset, alpha);
  }
  // An image without a slot belongs to this call alone. Its width was read above, and is returned
  // even when the clip hid the whole text.
  if (!cacheSlot) image->forget();
  return w;
}
