#pragma once
// The controls' road to the shared text drawer. Every control measures and draws its texts through
// these two calls, so that a test can put a drawer with fixed metrics in its place and check how
// texts are fitted and placed without depending on a font's shapes.
#include <cstddef>
#include <cstdint>

#include "Geometry.h"
#include "TextDrawer.h"

class CDIB;
class CDrawContext;
class TrueTypeFont;

class ControlTextDrawer {
public:
  virtual ~ControlTextDrawer() = default;
  // As drawTextInRect: answers the drawn width in layout units.
  virtual float drawText(CDrawContext* context, const CRect& rect, const TrueTypeFont* font, const char* text,
                         int hAlign, bool vCentre, float size, float letterSpacing, uint32_t colour, CDIB** cacheSlot,
                         int glowSize, uint32_t glowColour) = 0;
  // Width and height of a text at a pixel height, layout units; either output may be null.
  virtual void measureText(const TrueTypeFont* font, const char* text, float size, float* width, float* height) = 0;
};

// Installs a drawer for the process (null: the shared text drawer) and answers the one before
// (null for the shared one). The drawer must outlive its use; install before drawing threads run.
ControlTextDrawer* setControlTextDrawer(ControlTextDrawer* drawer);

float controlDrawText(CDrawContext* context, const CRect& rect, const TrueTypeFont* font, const char* text, int hAlign,
                      bool vCentre, float size, float letterSpacing, uint32_t colour, CDIB** cacheSlot,
                      int glowSize = 0, uint32_t glowColour = kDefaultGlowColour);
float controlTextWidth(const TrueTypeFont* font, const char* text, float size);
void controlTextExtent(const TrueTypeFont* font, const char* text, float size, float* width, float* height);

// Byte length of the UTF-8 character starting with lead: 4 for 0xF0-0xFF, 3 for 0xE0-0xEF, 2 for
// 0xC0-0xDF, else 1.
size_t utf8CharLength(unsigned char lead);
// Number of characters of a 0-terminated UTF-8 text, at most byteLimit bytes of it.
size_t utf8CharCount(const char* text, size_t byteLimit = SIZE_MAX);
// Copies text into dest (destSize bytes, terminator included), cut on a character boundary.
void copyUtf8Bounded(char* dest, size_t destSize, const char* text);
