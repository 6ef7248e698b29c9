#pragma once
// The drawing context of the OpenGL editor: the toolkit's primitives carried out with the
// fixed-function pipeline, text from glyph atlases and text images, and one texture per pixel
// bitmap drawn.
//
// Coordinates handed in are layout units; the context adds its offset, clips where stated and
// multiplies by its drawing scale to get points (the projection is in points, y down). Glyph
// atlases and text images are made in device pixels (points x backing scale). Colours of the
// toolkit state are 0xAABBGGRR; text colours of the text calls are 0xAARRGGBB.
//
// Threads: used only by the thread that draws, with its OpenGL context current and locked (the
// render view's display link). Bitmaps destroyed on other threads are let go at the next draw.
#include <GL/gl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "CDrawContext.h"
#include "CGLContextInterface.h"

class BakedFont;
class BakedPixelFont;
class CDIB;
class TrueTypeFont;

class CGLContext : public CDrawContext, public CGLContextInterface {
public:
    CGLContext(CFrame* frame, const TrueTypeFont* defaultFont);
    ~CGLContext() override;
    CGLContext(const CGLContext&) = delete;
    CGLContext& operator=(const CGLContext&) = delete;

    // Toolkit primitives.
    void moveTo(const CPoint& point) override;
    // Clipped (Cohen-Sutherland) to the clip rectangle; the pen moves to the unclipped end.
    void lineTo(const CPoint& point) override;
    // Segments of absolute coordinates: neither the offset nor the clip applies, and the line
    // width is one device pixel.
    void drawLines(const CPoint* points, int32_t count) override;
    // Nothing at all when any point lies outside the clip rectangle.
    void drawPolygon(const CPoint* points, int32_t count, CDrawStyle style = kDrawStroked) override;
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked) override;
    void setClipRect(const CRect& rect) override;
    CCoord getStringWidth(const char* utf8) override;
    void drawString(const char* utf8, const CPoint& point, bool antialias = true) override;
    // Pixel bitmaps (CDIB) as textures; other bitmaps have no pixels to draw.
    void drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& srcOffset = CPoint(),
                    uint8_t alpha = 255) override;

    // Text with its box's top-left at point, colour 0xAARRGGBB, pixelHeight in layout units. ASCII
    // goes through a glyph atlas in the colour as given (an alpha byte of 0 adds the text onto the
    // background); text with bytes of 0x80 and above through a text image, opaque, with a glow of
    // glowSize device pixels.
    void drawStringWithFont(const char* utf8, const CPoint& point, const TrueTypeFont* font, uint32_t colour,
                            int glowSize, float pixelHeight) override;
    // Pixel-font text from (x, y), colour 0x00BBGGRR, not clipped. The font comes from the bundle
    // bitmap 101 on first use.
    virtual void drawPixelText(const char* text, CCoord x, CCoord y, uint32_t colour);

    // Deletes every cached bitmap texture.
    void deleteTextures();
    // Deletes every glyph atlas and the pixel font's atlas.
    void releaseBakedFonts();
    // Deletes the texture of one bitmap, when there is one.
    void releaseTexture(CDIB* bitmap) override;
    // The free drawBitmapTexture on this context.
    void drawBitmapTexture(CDIB* bitmap, const CRect& rect, const CPoint& offset, uint8_t alpha, float scale,
                           float verticalScale) override;
    // Lets go of the textures of bitmaps destroyed since the last call.
    void collectRetiredTextures();

    // The atlas of font at pixelSize (layout units x drawing scale), built on first use.
    BakedFont* bakedFontFor(const TrueTypeFont* font, float pixelSize);
    // The texture of a bitmap, uploaded when new or changed since its upload, and left bound; 0
    // without pixels.
    GLuint bindBitmapTexture(CDIB* bitmap);

    // The drawing scale: layout units to points.
    float getScale() const { return scale; }
    float getDrawingScale() const override { return scale; }
    void setScale(float s) { scale = s; }
    float getBackingScale() const override { return backingScale; }
    void setBackingScale(float s) { backingScale = s; }
    float getZoom() const { return zoom; }
    void setZoom(float z) { zoom = z; }
    float getContentScale() const { return contentScale; }
    void setContentScale(float s) { contentScale = s; }
    const TrueTypeFont* getDefaultFont() const { return defaultFont; }
    void setDefaultFont(const TrueTypeFont* font) { defaultFont = font; }

    size_t textureCount() const { return textures.size(); }
    size_t bakedFontCount() const { return bakedFonts.size(); }
    bool hasPixelFont() const { return pixelFont != nullptr; }
    // Uploads since construction (tests see re-uploads of changed bitmaps).
    uint64_t uploadCount() const { return uploads; }

    // Filter of bitmap textures made from now on: linear when on, nearest (the default) when off.
    static void setTextureSmoothing(bool on);
    static bool getTextureSmoothing();

private:
    friend struct RetiredBitmaps;

    float scale = 1.0f;
    float backingScale = 1.0f;
    float zoom = 1.0f;
    float contentScale = 1.0f;
    const TrueTypeFont* defaultFont;
    // Bitmap number (CDIB::getId) to its texture and the pixel version uploaded into it.
    struct Texture {
        GLuint name = 0;
        uint64_t version = 0;
    };
    std::map<uint64_t, Texture> textures;
    std::vector<std::unique_ptr<BakedFont>> bakedFonts;
    std::unique_ptr<BakedPixelFont> pixelFont;
    CDIB* pixelFontStrip = nullptr;
    bool pixelFontTried = false;
    uint64_t uploads = 0;

    // Numbers of bitmaps destroyed since the last collection; filled from any thread.
    std::mutex retiredMutex;
    std::vector<uint64_t> retired;
};

// Draws part of a pixel bitmap as one textured quad: rect (layout units, without the context's
// offset) from offset within the bitmap, at alpha 0..255; s is the bitmap's pixels per layout unit
// (1 and verticalScale 1 take the bitmap's own scale), verticalScale stretches the source rows.
void drawBitmapTexture(CGLContext* context, CDIB* bitmap, const CRect& rect, const CPoint& offset, int alpha, float s,
                       float verticalScale);

// Free helpers of the controls; each does nothing without a context. Channels are 0..255,
// brightness and alpha 0..1, coordinates layout units without offset or clip.
void glDrawLine(CGLContext* context, int red, int green, int blue, float x0, float y0, float x1, float y1,
                float brightness, float alpha);
// An anti-aliased line of width layout units, as a feathered triangle strip.
void glDrawThickLine(CGLContext* context, int red, int green, int blue, float x0, float y0, float x1, float y1,
                     float width, float alpha);
// A rectangle filled (1), stroked (0) or both (2), colours 0xAABBGGRR premultiplied here.
void glDrawRect(CGLContext* context, const CRect& rect, int style, uint32_t fillColour, uint32_t frameColour);
