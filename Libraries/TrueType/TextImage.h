#pragma once
// Text images: a pixel bitmap holding a tinted, anti-aliased text with an optional glow under it,
// rendered once and drawn texel for texel.
#include <cstdint>

class CDIB;
class TrueTypeFont;

// A new text image (the caller owns it; forget()) or null for an empty text, a zero-size bitmap or
// a failed allocation. colour is 0xAARRGGBB (its alpha byte is not used for the tint); glowSize is
// in device pixels; glowColour is read with red in bits 0-7, green 8-15, blue 16-23.
CDIB* renderTextImage(const TrueTypeFont* font, const char* text, uint32_t colour, int glowSize, uint32_t glowColour,
                      float pixelHeight, float verticalShift, float letterSpacing);

// The image itself when glowSize is not above 0; otherwise a new image glowSize larger on every
// side with the glow under the text, and the input image released. Null (and the input released)
// when the larger image cannot be had.
CDIB* addTextGlow(CDIB* image, int width, int height, int glowSize, uint32_t glowColour);
