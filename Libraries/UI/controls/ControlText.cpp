/*
 * Routes text drawing and measuring either to an installed replacement or to the shared drawer,
 * and handles UTF-8 by whole characters. The replacement pointer is loaded afresh on each call, so
 * a change takes effect with the next text. The UTF-8 helpers share one rule for a character's
 * length, taken from its first byte, and stop at the terminator even inside a character.
 */
#include "ControlText.h"

#include <atomic>
#include <cstring>

#include "TrueTypeFont.h"

namespace {

std::atomic<ControlTextDrawer*> installed{nullptr};

} // namespace

ControlTextDrawer* setControlTextDrawer(ControlTextDrawer* drawer) {
  return installed.exchange(drawer, std::memory_order_acq_rel);
}

float controlDrawText(CDrawContext* context, const CRect& rect, const TrueTypeFont* font, const char* text, int hAlign,
                      bool vCentre, float size, float letterSpacing, uint32_t colour, CDIB** cacheSlot, int glowSize,
                      uint32_t glowColour) {
  if (ControlTextDrawer* drawer = installed.load(std::memory_order_acquire))
    return drawer->drawText(context, rect, font, text, hAlign, vCentre, size, letterSpacing, colour, cacheSlot,
                            glowSize, glowColour);
  return drawTextInRect(context, rect, font, text, hAlign, vCentre, size, letterSpacing, colour, cacheSlot, glowSize,
                        glowColour);
}

void controlTextExtent(const TrueTypeFont* font, const char* text, float size, float* width, float* height) {
  if (ControlTextDrawer* drawer = installed.load(std::memory_order_acquire)) {
    drawer->measureText(font, text, size, width, height);
    return;
  }
  // Null text becomes an empty text on this path only; an installed drawer receives the pointer
  // unchanged.
  measureText(font, text ? text : "", width, height, size);
}

float controlTextWidth(const TrueTypeFont* font, const char* text, float size) {
  float width = 0;
  controlTextExtent(font, text, size, &width, nullptr);
  return width;
}

// The upper four bits decide: 0xC3 gives 0xC and so 2. A continuation byte such as 0xA9 falls to
// the default and counts as 1, so malformed text still advances.
size_t utf8CharLength(unsigned char lead) {
  switch (lead >> 4) {
    case 0xF: return 4;
    case 0xE: return 3;
    case 0xC:
    case 0xD: return 2;
    default: return 1;
  }
}

size_t utf8CharCount(const char* text, size_t byteLimit) {
  if (!text) return 0;
  size_t count = 0, i = 0;
  while (i < byteLimit && text[i]) {
    size_t n = utf8CharLength(static_cast<unsigned char>(text[i]));
    // A character cut short by the terminator still counts once.
    size_t k = 1;
    while (k < n && text[i + k]) ++k;
    i += k;
    ++count;
  }
  return count;
}

void copyUtf8Bounded(char* dest, size_t destSize, const char* text) {
  if (!dest || destSize == 0) return;
  size_t used = 0;
  if (text) {
    while (text[used]) {
      const size_t n = utf8CharLength(static_cast<unsigned char>(text[used]));
      size_t k = 1;
      while (k < n && text[used + k]) ++k;
      // One byte stays reserved for the terminator. With destSize 4, a text of one 1-byte and two
      // 2-byte characters stops after 3 bytes, as the last would need 5.
      if (k < n || used + k > destSize - 1) break;  // a cut character or no room
      used += k;
    }
    std::memcpy(dest, text, used);
  }
  dest[used] = 0;
}
