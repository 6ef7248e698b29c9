/*
 * Draws lines, shapes, bitmaps and text with fixed-function OpenGL. Positions given to the
 * context's own primitives mostly pass through the same steps: add offset, cut to the clip,
 * multiply by scale. Bitmap textures are cached by bitmap id and uploaded again when the bitmap's
 * version differs; ids of destroyed bitmaps are queued under a lock and their textures deleted at
 * the next bitmap draw. Text is drawn from baked atlases, or as a rendered image when it has bytes
 * outside ASCII. The OpenGL context must be current wherever textures are made, used or deleted,
 * the destructor included.
 */
#include "CGLContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "BakedFont.h"
#include "CDIB.h"
#include "TextImage.h"
#include "TrueTypeFont.h"

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace {

// Read when a texture is created, so a change does not reach cached textures until they are
// deleted and made again. Relaxed order is enough, as the flag publishes no other data.
std::atomic<bool> textureSmoothing{false};

// Bundle bitmap of the pixel font.
constexpr long kPixelFontResource = 101;
// Glow colour of text images drawn by drawStringWithFont.
constexpr uint32_t kTextImageGlowColour = 0x202020;

GLint textureFilter()
{
    return textureSmoothing.load(std::memory_order_relaxed) ? GL_LINEAR : GL_NEAREST;
}

// Scales a channel by its alpha and drops the fraction, as blending with GL_ONE for the source
// expects: 200 at alpha 128 is 100.39, so 100.
uint8_t premultiplied(uint8_t channel, uint8_t alpha)
{
    return uint8_t(channel * alpha / 255.0);
}

void colourPremultiplied(CColor c)
{
    glColor4ub(premultiplied(c.red(), c.alpha()), premultiplied(c.green(), c.alpha()),
               premultiplied(c.blue(), c.alpha()), c.alpha());
}

void colourAsIs(CColor c)
{
    glColor4ub(c.red(), c.green(), c.blue(), c.alpha());
}

// Vertices as a client array of (x, y) floats.
void drawArray(GLenum mode, const float* xy, GLsizei vertexCount)
{
    // glDrawArrays reads the array before returning, so callers may pass local arrays. Texture
    // coordinate or colour arrays that the caller has enabled take part in the same draw.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glDrawArrays(mode, 0, vertexCount);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The corners run round the rect from the top left, so the same eight floats serve GL_QUADS for
// filling and GL_LINE_LOOP for the outline.
void rectCorners(const CRect& r, float s, float out[8])
{
    const float l = float(r.left * s), t = float(r.top * s), rt = float(r.right * s), b = float(r.bottom * s);
    const float corners[8] = {l, t, rt, t, rt, b, l, b};
    std::memcpy(out, corners, sizeof corners);
}

bool hasHighBytes(const char* text)
{
    // char may be signed, in which case bytes from 0x80 up would compare as negative without the
    // cast.
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return true;
    return false;
}

// Cohen-Sutherland outcodes: 1 left of, 2 right of, 4 above, 8 below.
int outcode(double x, double y, const CRect& r)
{
    // Points on an edge count as inside. Beyond a corner two bits are set: for a rect from (0, 0)
    // to (10, 10), the point (-2, -3) gives 1 | 4 = 5.
    int code = 0;
    if (x < r.left)
        code |= 1;
    else if (x > r.right)
        code |= 2;
    if (y < r.top)
        code |= 4;
    else if (y > r.bottom)
        code |= 8;
    return code;
}

// Cuts the segment to r; false when nothing of it is left.
bool clipSegment(CPoint& a, CPoint& b, const CRect& r)
{
    // Each pass moves one outside end onto an edge it lies beyond. With a rect from 0 to 10 both
    // ways, (-5, 5) to (15, 5) first becomes (0, 5) to (15, 5), then (0, 5) to (10, 5).
    int ca = outcode(a.x, a.y, r), cb = outcode(b.x, b.y, r);
    for (;;) {
        if (!(ca | cb))
            return true;
        // Both ends lie beyond the same edge, so no part of the segment can cross the rect.
        if (ca & cb)
            return false;
        const int out = ca ? ca : cb;
        double x = 0, y = 0;
        // The divisions cannot be by zero: the ends share no outcode bit here, so the other end is
        // not beyond this edge and the two coordinates differ.
        if (out & 4) {
            y = r.top;
            x = a.x + (b.x - a.x) * (r.top - a.y) / (b.y - a.y);
        } else if (out & 8) {
            y = r.bottom;
            x = a.x + (b.x - a.x) * (r.bottom - a.y) / (b.y - a.y);
        } else if (out & 2) {
            x = r.right;
            y = a.y + (b.y - a.y) * (r.right - a.x) / (b.x - a.x);
        } else {
            x = r.left;
            y = a.y + (b.y - a.y) * (r.left - a.x) / (b.x - a.x);
        }
        if (out == ca) {
            a = CPoint(x, y);
            ca = outcode(a.x, a.y, r);
        } else {
            b = CPoint(x, y);
            cb = outcode(b.x, b.y, r);
        }
    }
}

} // namespace

// Every live context hears of every destroyed bitmap, so that a texture never outlives its
// bitmap beyond the next frame.
struct RetiredBitmaps {
    std::mutex mutex;
    // Not owned. A context adds itself in its constructor and removes itself first thing in its
    // destructor.
    std::vector<CGLContext*> contexts;

    static RetiredBitmaps& get()
    {
        // Never destroyed: bitmaps may die during static destruction.
        static RetiredBitmaps* registry = [] {
            auto* r = new RetiredBitmaps;
            // Installed when the first context registers; the initialiser of a function static
            // runs once even when threads race for it.
            CDIB::setRetireHook(&RetiredBitmaps::retire);
            return r;
        }();
        return *registry;
    }

    // Only queues the id, because a texture can be deleted only with its context current;
    // collectRetiredTextures does that later. The registry lock is held throughout, so no context
    // can finish unregistering while its queue is written. Locks are taken registry first, then
    // context; keep that order everywhere to avoid deadlock.
    static void retire(uint64_t id)
    {
        RetiredBitmaps& r = get();
        std::lock_guard guard(r.mutex);
        for (CGLContext* c : r.contexts) {
            std::lock_guard inner(c->retiredMutex);
            c->retired.push_back(id);
        }
    }

    void add(CGLContext* c)
    {
        std::lock_guard guard(mutex);
        contexts.push_back(c);
    }

    void remove(CGLContext* c)
    {
        std::lock_guard guard(mutex);
        contexts.erase(std::remove(contexts.begin(), contexts.end(), c), contexts.end());
    }
};

CGLContext::CGLContext(CFrame* frame, const TrueTypeFont* font) : CDrawContext(frame), defaultFont(font)
{
    RetiredBitmaps::get().add(this);
}

CGLContext::~CGLContext()
{
    // Leaving the registry comes first, so that no retired id is pushed into a queue that is being
    // destroyed.
    RetiredBitmaps::get().remove(this);
    deleteTextures();
    releaseBakedFonts();
    if (pixelFontStrip)
        pixelFontStrip->forget();
}

void CGLContext::setTextureSmoothing(bool on)
{
    textureSmoothing.store(on, std::memory_order_relaxed);
}

bool CGLContext::getTextureSmoothing()
{
    return textureSmoothing.load(std::memory_order_relaxed);
}

// ---- caches

void CGLContext::deleteTextures()
{
    glBindTexture(GL_TEXTURE_2D, 0);
    for (const auto& [id, texture] : textures)
        if (texture.name)
            glDeleteTextures(1, &texture.name);
    textures.clear();
    // Ids still queued refer to textures that are gone by now. Bitmaps drawn later get new
    // textures from bindBitmapTexture.
    std::lock_guard guard(retiredMutex);
    retired.clear();
}

// Destroying the fonts deletes their textures. The strip of the pixel font is kept, so
// drawPixelText can bake it again without loading the bitmap a second time.
void CGLContext::releaseBakedFonts()
{
    bakedFonts.clear();
    pixelFont.reset();
}

void CGLContext::releaseTexture(CDIB* bitmap)
{
    if (!bitmap)
        return;
    auto it = textures.find(bitmap->getId());
    if (it == textures.end() || !it->second.name)
        return;
    glDeleteTextures(1, &it->second.name);
    textures.erase(it);
}

// The leading :: is needed: inside the class the plain name would find this member instead of the
// free function.
void CGLContext::drawBitmapTexture(CDIB* bitmap, const CRect& rect, const CPoint& offset, uint8_t alpha, float s,
                                   float verticalScale)
{
    ::drawBitmapTexture(this, bitmap, rect, offset, alpha, s, verticalScale);
}

void CGLContext::collectRetiredTextures()
{
    std::vector<uint64_t> ids;
    {
        std::lock_guard guard(retiredMutex);
        if (retired.empty())
            return;
        // Taking the whole list out keeps the lock short, so a thread destroying a bitmap does not
        // wait for OpenGL calls.
        ids.swap(retired);
    }
    for (uint64_t id : ids) {
        auto it = textures.find(id);
        // Every context is told of every destroyed bitmap, including those it never drew.
        if (it == textures.end())
            continue;
        if (it->second.name)
            glDeleteTextures(1, &it->second.name);
        textures.erase(it);
    }
}

BakedFont* CGLContext::bakedFontFor(const TrueTypeFont* font, float pixelSize)
{
    if (!font)
        return nullptr;
    // The backing scale is not part of the match, so after it changes releaseBakedFonts must run
    // before fonts are baked at the new one. The size already includes the scale: 12 at scale 1.5
    // needs its own atlas of 18.
    for (const auto& baked : bakedFonts)
        if (baked->getFont() == font && baked->getPixelSize() == pixelSize)
            return baked.get();
    bakedFonts.push_back(std::make_unique<BakedFont>(font, pixelSize, backingScale));
    // The fonts are held by pointer, so the answer stays valid while the vector grows, until
    // releaseBakedFonts.
    return bakedFonts.back().get();
}

// On success the bitmap's texture is left bound, and the caller unbinds it after drawing. The
// answer is 0 when there is nothing to draw.
GLuint CGLContext::bindBitmapTexture(CDIB* bitmap)
{
    if (!bitmap || !bitmap->hasPixels())
        return 0;
    collectRetiredTextures();
    Texture& texture = textures[bitmap->getId()];
    if (!texture.name) {
        glGenTextures(1, &texture.name);
        glBindTexture(GL_TEXTURE_2D, texture.name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, textureFilter());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, textureFilter());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        texture.version = 0; // nothing uploaded yet
    } else {
        glBindTexture(GL_TEXTURE_2D, texture.name);
    }
    // The version read before the upload: a change made meanwhile is uploaded next time.
    const uint64_t version = bitmap->getVersion();
    if (texture.version != version) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // OpenGL counts the row length in pixels, hence bytes / 4; this lets rows be longer than
        // the visible width.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, bitmap->getRowBytes() / 4);
        // Any change uploads the whole bitmap. Opaque bitmaps get a format without alpha, which
        // samples as fully opaque whatever their fourth byte holds.
        glTexImage2D(GL_TEXTURE_2D, 0, bitmap->isOpaque() ? GL_RGB8 : GL_RGBA8, bitmap->getWidth(),
                     bitmap->getHeight(), 0, GL_BGRA, GL_UNSIGNED_BYTE, bitmap->getPixels());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        texture.version = version;
        bitmap->setDirty(false);
        ++uploads;
    }
    return texture.name;
}

// ---- primitives

void CGLContext::moveTo(const CPoint& point)
{
    // The pen is stored with the offset already added, so a later change of offset does not move
    // it.
    penLoc = CPoint(point.x + offset.x, point.y + offset.y);
}

void CGLContext::lineTo(const CPoint& point)
{
    const CPoint end(point.x + offset.x, point.y + offset.y);
    CPoint a = penLoc, b = end;
    // The pen moves to the uncut end even when nothing is drawn, so a path that leaves the clip
    // and returns stays connected.
    penLoc = end;
    if (!clipSegment(a, b, clipRect))
        return;
    glLineWidth(float(backingScale * lineWidth));
    colourAsIs(frameColor);
    const float xy[4] = {float(a.x * scale), float(a.y * scale), float(b.x * scale), float(b.y * scale)};
    drawArray(GL_LINES, xy, 2);
}

void CGLContext::drawLines(const CPoint* points, int32_t count)
{
    if (!points || count <= 0)
        return;
    // count is the number of lines, so points must hold twice as many entries: 3 lines read 6
    // points and fill 12 floats.
    std::vector<float> xy(size_t(count) * 4);
    for (size_t i = 0; i < size_t(count) * 2; ++i) {
        xy[i * 2] = float(points[i].x * scale);
        xy[i * 2 + 1] = float(points[i].y * scale);
    }
    glLineWidth(backingScale);
    colourAsIs(frameColor);
    drawArray(GL_LINES, xy.data(), GLsizei(count * 2));
}

void CGLContext::drawPolygon(const CPoint* points, int32_t count, CDrawStyle style)
{
    if (!points || count <= 0)
        return;
    CRect clip;
    getClipRect(clip);
    for (int32_t i = 0; i < count; ++i) {
        const CPoint& p = points[i];
        // Polygons are not cut: one point outside the clip drops the whole shape. Points on the
        // edge are still inside.
        if (p.x < clip.left || p.x > clip.right || p.y < clip.top || p.y > clip.bottom)
            return;
    }
    auto vertices = [&] {
        for (int32_t i = 0; i < count; ++i)
            glVertex2f(float((points[i].x + offset.x) * scale), float((points[i].y + offset.y) * scale));
    };
    if (count == 4 && style == kDrawFilled) {
        colourAsIs(fillColor);
        glBegin(GL_QUADS);
        vertices();
        glEnd();
        return;
    }
    if (style == kDrawFilled || style == kDrawFilledAndStroked) {
        colourAsIs(fillColor);
        // GL_POLYGON is defined only for convex shapes, so points must follow a convex outline in
        // order.
        glBegin(GL_POLYGON);
        vertices();
        glEnd();
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked) {
        glLineWidth(backingScale);
        colourAsIs(frameColor);
        glBegin(GL_LINE_LOOP);
        vertices();
        glEnd();
    }
}

void CGLContext::drawRect(const CRect& rect, CDrawStyle style)
{
    CRect r = rect;
    // clipRect already includes the offset, so the rect needs it too before the two are compared.
    r.offset(offset.x, offset.y);
    r.bound(clipRect);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    float xy[8];
    rectCorners(r, scale, xy);
    if (style == kDrawFilled || style == kDrawFilledAndStroked) {
        colourPremultiplied(fillColor);
        drawArray(GL_QUADS, xy, 4);
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked) {
        glLineWidth(backingScale);
        colourPremultiplied(frameColor);
        drawArray(GL_LINE_LOOP, xy, 4);
    }
}

void CGLContext::setClipRect(const CRect& rect)
{
    clipRect = rect;
    // The offset in force now is fixed into the clip; changing the offset later leaves the clip
    // where it is.
    clipRect.offset(offset.x, offset.y);
}

CCoord CGLContext::getStringWidth(const char* utf8)
{
    if (!utf8 || !defaultFont)
        return 0;
    float width = 0;
    // The font size is cut to a whole number just as in drawString, so that measured and drawn
    // text agree.
    measureText(defaultFont, utf8, &width, nullptr, float(int(fontSize)));
    return CCoord(int(width));
}

void CGLContext::drawString(const char* utf8, const CPoint& point, bool)
{
    if (!utf8)
        return;
    const int size = int(fontSize);
    const CColor c = fontColor;
    const uint32_t colour = 0xFF000000u | uint32_t(c.red()) << 16 | uint32_t(c.green()) << 8 | c.blue();
    // Turns the text position into the upper y that drawStringWithFont takes: y 100 at size 12
    // becomes 91.
    drawStringWithFont(utf8, CPoint(point.x, point.y + 3 - size), defaultFont, colour, 0, float(size));
}

void CGLContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& srcOffset, uint8_t alpha)
{
    // Bitmaps of another type than CDIB draw nothing.
    if (auto* dib = dynamic_cast<CDIB*>(bitmap))
        ::drawBitmapTexture(this, dib, dest, srcOffset, alpha, 1.0f, 1.0f);
}

// ---- text

void CGLContext::drawStringWithFont(const char* utf8, const CPoint& point, const TrueTypeFont* font, uint32_t colour,
                                    int glowSize, float pixelHeight)
{
    if (!utf8 || !*utf8 || !font)
        return;
    const float x = float((point.x + offset.x) * scale), y = float((point.y + offset.y) * scale);
    CRect clip = clipRect;
    clip.scale(scale);

    // The atlases cover only the codes 32 to 127, so one byte from 0x80 up sends the whole string
    // through a rendered image. glowSize has an effect only on this route.
    if (hasHighBytes(utf8)) {
        CDIB* image = renderTextImage(font, utf8, colour, glowSize, kTextImageGlowColour,
                                      pixelHeight * scale * backingScale, 0, 0);
        if (!image)
            return;
        // The image is in device pixels; dividing by the backing scale gives points, truncated:
        // 101 pixels at 2 are 50 points.
        const float w = float(int(image->getWidth() / backingScale));
        const float h = float(int(image->getHeight() / backingScale));
        // The part of the image inside the clip, with the matching part of the texture.
        const float x0 = std::max(x, float(clip.left)), y0 = std::max(y, float(clip.top));
        const float x1 = std::min(x + w, float(clip.right)), y1 = std::min(y + h, float(clip.bottom));
        if (x1 > x0 && y1 > y0 && w > 0 && h > 0) {
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, textureFilter());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, textureFilter());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image->getWidth(), image->getHeight(), 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, image->getPixels());
            // The cut as fractions of the image: with x 10, w 100 and a clip starting at 35, s0 is
            // (35 - 10) / 100 = 0.25.
            const float s0 = (x0 - x) / w, t0 = (y0 - y) / h, s1 = (x1 - x) / w, t1 = (y1 - y) / h;
            const float xy[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
            const float st[8] = {s0, t0, s1, t0, s1, t1, s0, t1};
            // White leaves the texels unchanged, as the text colour is already in the image.
            glColor4ub(255, 255, 255, 255);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, st);
            drawArray(GL_QUADS, xy, 4);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glBindTexture(GL_TEXTURE_2D, 0);
            glDeleteTextures(1, &texture);
        }
        // The image is released even when it lies wholly outside the clip. Neither it nor its
        // texture is cached, so such text is rendered at each call.
        image->forget();
        return;
    }

    BakedFont* baked = bakedFontFor(font, pixelHeight * scale);
    if (!baked)
        return;
    glColor4ub(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), uint8_t(colour >> 24));
    // The atlas was baked with the scale included, hence the factors of 1.
    drawBakedString(*baked, utf8, clip, true, x, y, 1.0f, 1.0f);
}

void CGLContext::drawPixelText(const char* text, CCoord x, CCoord y, uint32_t colour)
{
    if (!text || !*text)
        return;
    if (!pixelFont) {
        if (!pixelFontTried) {
            // Set before loading, so a bitmap that fails to load is not tried again at each call.
            pixelFontTried = true;
            auto* strip = new CDIB(kPixelFontResource);
            if (strip->hasPixels())
                pixelFontStrip = strip;
            else
                strip->forget();
        }
        if (!pixelFontStrip)
            return;
        pixelFont = std::make_unique<BakedPixelFont>(*pixelFontStrip, backingScale);
    }
    // Here red is the lowest byte, the reverse of drawStringWithFont: 0x0000FF is pure red.
    glColor4ub(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 255);
    drawBakedString(*pixelFont, text, CRect(), false, float((x + offset.x) * scale), float((y + offset.y) * scale),
                    scale, scale);
}

// ---- free helpers

void drawBitmapTexture(CGLContext* context, CDIB* bitmap, const CRect& rect, const CPoint& offset, int alpha, float s,
                       float verticalScale)
{
    if (!context || !bitmap || !bitmap->hasPixels())
        return;
    // The bitmap's own scale applies only when the caller asks for none.
    if (s == 1.0f && verticalScale == 1.0f && bitmap->scale != 1.0f)
        s = bitmap->scale;
    CRect clip;
    context->getClipRect(clip);
    CRect r = rect;
    r.bound(clip);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    if (!context->bindBitmapTexture(bitmap))
        return;

    // What the clip cut off at the left and top is skipped in the source too: with rect.left 10, a
    // cut at 30 and offset.x 5, sx0 is 25.
    double sx0 = offset.x + r.left - rect.left, sy0 = offset.y + r.top - rect.top;
    double sx1 = sx0 + r.width(), sy1 = sy0 + r.height();
    if (s != 1.0f) {
        sx0 *= s;
        sy0 *= s;
        sx1 *= s;
        sy1 *= s;
    }
    const CPoint& o = context->getOffset();
    const double ds = context->getScale();
    double vl = (r.left + o.x) * ds, vt = (r.top + o.y) * ds, vr = (r.right + o.x) * ds, vb = (r.bottom + o.y) * ds;
    const double W = bitmap->getWidth(), H = bitmap->getHeight();
    if (bitmap->pixelSnap) {
        if (bitmap->snapOutward) {
            vl = std::floor(vl);
            vt = std::floor(vt);
            vr = std::ceil(vr);
            vb = std::ceil(vb);
        }
        // The source starts on a whole texel and its size is rounded up: at s 2, a start of 3.7
        // and a width of 10.5 give texels 3 to 24.
        sx0 = std::floor(sx0);
        sy0 = std::floor(sy0);
        sx1 = sx0 + std::ceil((vr - vl) * s);
        sy1 = sy0 + std::ceil((vb - vt) * s);
        if (verticalScale != 1.0f) {
            sy0 *= verticalScale;
            sy1 *= verticalScale;
        }
        // Past the bitmap's edge, the target shrinks by the same share instead of smearing the
        // last texels: with W 20, s 2 and sx1 24, vr moves back by 2.
        if (sx1 > W) {
            vr -= (sx1 - W) / s;
            sx1 = W;
        }
        if (sy1 > H) {
            vb -= (sy1 - H) / s;
            sy1 = H;
        }
    } else if (verticalScale != 1.0f) {
        sy0 *= verticalScale;
        sy1 *= verticalScale;
    }
    const float s0 = float(sx0 / W), t0 = float(sy0 / H), s1 = float(sx1 / W), t1 = float(sy1 / H);
    const float xy[8] = {float(vl), float(vt), float(vr), float(vt), float(vr), float(vb), float(vl), float(vb)};
    const float st[8] = {s0, t0, s1, t0, s1, t1, s0, t1};
    const auto a = uint8_t(std::clamp(alpha, 0, 255));
    // All four channels get the same factor, which fades premultiplied texels evenly.
    glColor4ub(a, a, a, a);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, st);
    drawArray(GL_QUADS, xy, 4);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void glDrawLine(CGLContext* context, int red, int green, int blue, float x0, float y0, float x1, float y1,
                float brightness, float alpha)
{
    if (!context)
        return;
    // The product must stay within 0 to 1, since converting a float beyond 255 to uint8_t is
    // undefined. Coordinates are only scaled here; offset and clip are not applied.
    const float k = brightness * alpha;
    glColor4ub(uint8_t(red * k), uint8_t(green * k), uint8_t(blue * k), uint8_t(255 * k));
    const float s = context->getScale();
    const float xy[4] = {x0 * s, y0 * s, x1 * s, y1 * s};
    drawArray(GL_LINES, xy, 2);
}

void glDrawThickLine(CGLContext* context, int red, int green, int blue, float x0, float y0, float x1, float y1,
                     float width, float alpha)
{
    if (!context)
        return;
    const float length = std::hypot(x1 - x0, y1 - y0);
    // Written as a negation so that a NaN length is turned away as well as zero, before the
    // divisions below.
    if (!(length > 0))
        return;
    const float w = width * context->getBackingScale();
    // Half the solid core and the width of each soft border: w 3 gives 1 and 0.5, so the strip is
    // 3 wide in all.
    float inner = std::max(0.0f, w - 1) * 0.5f, feather = std::min(1.0f, w) * 0.5f;
    if (w == 1.0f) {
        inner = 0.2f;
        feather = 0.5f;
    }
    // Below one device pixel the line also fades: w 0.5 at alpha 1 is drawn with 0.5.
    const float a = w < 1 ? w * alpha : alpha;
    const GLubyte r = GLubyte(red * a), g = GLubyte(green * a), b = GLubyte(blue * a), solid = GLubyte(255 * a);
    const float nx = (y1 - y0) / length, ny = -(x1 - x0) / length;
    const float s = context->getScale();
    // Distances from the line's centre along its normal, in pairs: even vertices at the start, odd
    // at the end. The strip forms three bands: border, core, border.
    const float k[8] = {-(inner + feather), -(inner + feather), -inner, -inner, inner, inner, inner + feather,
                        inner + feather};
    float xy[16];
    GLubyte colours[32];
    for (int i = 0; i < 8; ++i) {
        const float px = i % 2 ? x1 : x0, py = i % 2 ? y1 : y0;
        xy[i * 2] = (px + k[i] * nx) * s;
        xy[i * 2 + 1] = (py + k[i] * ny) * s;
        const bool edge = i < 2 || i > 5;
        colours[i * 4] = r;
        colours[i * 4 + 1] = g;
        colours[i * 4 + 2] = b;
        colours[i * 4 + 3] = edge ? 0 : solid;
    }
    // The outer vertices keep their colour but have alpha 0, so the source must be weighted by
    // alpha for them to vanish. The premultiplied blending is put back below; without that, later
    // drawing would blend wrongly.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
    drawArray(GL_TRIANGLE_STRIP, xy, 8);
    glDisableClientState(GL_COLOR_ARRAY);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void glDrawRect(CGLContext* context, const CRect& rect, int style, uint32_t fillColour, uint32_t frameColour)
{
    // Unlike CGLContext::drawRect, this takes the rect as it is, without offset or clip, and skips
    // it only when a side is exactly zero.
    if (!context || rect.width() == 0 || rect.height() == 0)
        return;
    float xy[8];
    rectCorners(rect, context->getScale(), xy);
    if (style == kDrawFilled || style == kDrawFilledAndStroked) {
        colourPremultiplied(CColor(fillColour));
        drawArray(GL_QUADS, xy, 4);
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked) {
        glLineWidth(context->getBackingScale());
        colourPremultiplied(CColor(frameColour));
        drawArray(GL_LINE_LOOP, xy, 4);
    }
}
