#pragma once
// The shared text drawer nearly every control draws its text with: a UTF-8 string aligned in a
// rectangle, drawn through the OpenGL glyph road or as a (cached) text image.
#include <cstdint>

#include "Geometry.h"

class CDIB;
class CDrawContext;
class TrueTypeFont;

enum : int { kTextAlignLeft = 0, kTextAlignCentre = 1, kTextAlignRight = 2 };
inline constexpr uint32_t kDefaultGlowColour = 0x202020;

// Draws text in rect (layout units) and answers its width in layout units; 0 when nothing was
// drawn (no context, no font, empty text, or a text that renders to nothing).
// hAlign: 0 left, 1 centre, 2 right (others left). vCentre centres the text's ascent vertically.
// size: pixel height in layout units; letterSpacing: extra advance per character in layout units.
// colour: 0xAARRGGBB; an alpha byte of 0 draws opaque on the image road.
// cacheSlot: the caller's image pointer for a shared cached image, or null to render for this call
// only (on an OpenGL context: the glyph atlas road). glowSize: glow radius in layout units, 0 none;
// glowColour read with red in bits 0-7.
float drawTextInRect(CDrawContext* context, const CRect& rect, const TrueTypeFont* font, const char* text, int hAlign,
                     bool vCentre, float size, float letterSpacing, uint32_t colour, CDIB** cacheSlot,
                     int glowSize = 0, uint32_t glowColour = kDefaultGlowColour);

// Fonts of the toolkit's own text calls (CDrawContext::drawStringInRect, getStringWidth): the
// resolver maps a font name to a font (the editor's font cache); a name it does not know, or no
// resolver, gives the default font. Setting either installs the toolkit's text hooks.
using TextFontResolver = const TrueTypeFont* (*)(const char* name);
void setTextFontResolver(TextFontResolver resolver);
void setDefaultTextFont(const TrueTypeFont* font);
const TrueTypeFont* resolveTextFont(const char* name);

// A toolkit colour 0xAABBGGRR as a text colour 0xAARRGGBB.
uint32_t textColourFromContextColour(uint32_t abgr);
