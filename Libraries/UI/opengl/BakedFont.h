#pragma once
// Glyph atlases as OpenGL textures: one texture holds the 96 printable codes of a font at one
// device pixel size, so that a whole string is one draw call. The atlas data comes from the text
// library (GlyphAtlas); this side uploads it and draws strings with it.
//
// The OpenGL context must be current for construction, drawing and destruction.
#include <GL/gl.h>

#include "Geometry.h"
#include "GlyphAtlas.h"

class CDIB;
class TrueTypeFont;

class BakedFont {
public:
    // The atlas of font at pixelSize x backingScale device pixels.
    BakedFont(const TrueTypeFont* font, float pixelSize, float backingScale);
    virtual ~BakedFont();
    BakedFont(const BakedFont&) = delete;
    BakedFont& operator=(const BakedFont&) = delete;

    // Size of text in layout units at pixelSize, both truncated; answers the width.
    virtual int measure(const char* text, int* width, int* height) const;

    GLuint getTexture() const { return texture; }
    const TrueTypeFont* getFont() const { return atlas.font; }
    float getPixelSize() const { return atlas.pixelSize; }
    float getBackingScale() const { return atlas.backingScale; }
    const GlyphAtlas& getAtlas() const { return atlas; }

protected:
    explicit BakedFont(GlyphAtlas atlas);
    void upload();

    GlyphAtlas atlas;
    GLuint texture = 0;
};

// The bitmap pixel font as an atlas: the strip's own texels, cells of 7 x 9 (9 x 11 for a strip 11
// pixels high), no kerning.
class BakedPixelFont : public BakedFont {
public:
    BakedPixelFont(const CDIB& strip, float backingScale);
    // Width: the advances of the codes 32 to 127 / backingScale, truncated; height: the cell height.
    int measure(const char* text, int* width, int* height) const override;
};

// Draws the bytes 32 to 127 of text (others are skipped) with the atlas in the current OpenGL
// colour, from (x, y) in points; the baseline lies ascent x verticalScale device pixels below y.
// With clipping, glyphs are cut to clip (points). One draw call.
void drawBakedString(const BakedFont& font, const char* text, const CRect& clip, bool clipping, float x, float y,
                     float horizontalScale, float verticalScale);
