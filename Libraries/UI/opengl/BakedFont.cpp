/*
 * Turns a glyph atlas into an OpenGL texture and draws strings from it as textured quads. Every
 * constructor ends in the one that takes a finished atlas, which uploads it; after that the atlas
 * serves for metrics and layout, and its texels live in the texture. drawBakedString lays a string
 * out into coordinate arrays and draws it in whatever colour is current, so the caller sets the
 * colour first.
 */
#include "BakedFont.h"

#include <utility>

#include "CDIB.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

BakedFont::BakedFont(const TrueTypeFont* font, float pixelSize, float backingScale)
    : BakedFont(buildGlyphAtlas(font, pixelSize, backingScale))
{
}

BakedFont::BakedFont(GlyphAtlas data) : atlas(std::move(data))
{
    upload();
}

BakedFont::~BakedFont()
{
    if (texture)
        glDeleteTextures(1, &texture);
}

void BakedFont::upload()
{
    // An empty atlas leaves texture at 0, which the destructor and drawBakedString both take as
    // nothing to delete or draw.
    if (atlas.texelWidth <= 0 || atlas.texelHeight <= 0 || atlas.texels.empty())
        return;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Row length is state of the OpenGL context, not of the texture; 0 means rows are exactly
    // texelWidth long.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas.texelWidth, atlas.texelHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 atlas.texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The texture holds them now.
    std::vector<uint8_t>().swap(atlas.texels);
}

int BakedFont::measure(const char* text, int* width, int* height) const
{
    return atlas.measure(text, width, height);
}

BakedPixelFont::BakedPixelFont(const CDIB& strip, float backingScale)
    : BakedFont(buildPixelGlyphAtlas(strip, backingScale))
{
}

int BakedPixelFont::measure(const char* text, int* width, int* height) const
{
    return atlas.measure(text, width, height);
}

void drawBakedString(const BakedFont& font, const char* text, const CRect& clip, bool clipping, float x, float y,
                     float horizontalScale, float verticalScale)
{
    if (!text || !*text || !font.getTexture())
        return;
    // Kept per thread: strings are drawn every frame, and the buffers keep their capacity.
    thread_local GlyphQuads quads;
    layoutBakedString(font.getAtlas(), text, clip, clipping, x, y, horizontalScale, verticalScale, quads);
    if (quads.quadCount() == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, font.getTexture());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The pointers refer to the thread's own buffers, which glDrawArrays reads before it returns.
    glVertexPointer(3, GL_FLOAT, 0, quads.vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, quads.texCoords.data());
    glDrawArrays(GL_QUADS, 0, GLsizei(quads.quadCount() * 4));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
}
