/*
 * Builds one fixed picture that exercises the drawing context, and converts pixels for the glyph
 * strip and the PNG output. The frame receives a single container with a panel and four value
 * bars, which draw when the frame does and then clear their dirty flags. The panel moves the
 * context's offset to its own corner and works in local coordinates, while the bars draw at their
 * own rectangles. Calls that need a CGLContext sit behind a dynamic_cast, so on another context
 * the panel still draws its rectangles, line and polygon.
 */
#include "TestScene.h"

#include "CControl.h"
#include "CGLContext.h"
#include "CViewContainer.h"
#include "PixelFont.h"
#include "PngIO.h"

namespace gltest {

CDIB* makePixelFontStrip(int height)
{
    const PixelFontCells cells = pixelFontCells(height);
    auto* strip = new CDIB(cells.width * kPixelFontGlyphs, height, true);
    // With cells 7 wide, glyph 8 starts at x 56 and fills 8 % 7 + 1 = 2 columns, 56 and 57. The
    // count stays between 1 and the cell width, so no glyph is blank or runs into its neighbour.
    for (int n = 0; n < kPixelFontGlyphs; ++n)
        for (int y = 0; y < height; ++y)
            for (int c = 0; c < n % cells.width + 1; ++c)
                strip->row(y)[n * cells.width + c] = 0xFFFFFFFFu;
    return strip;
}

bool writePixelImage(const glp::PixelImage& image, const std::string& path)
{
    CDIB dib(image.width, image.height, true);
    // A bitmap that got no pixels ends the call before row() is used.
    if (!dib.hasPixels())
        return false;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.pixel(x, y); // 0xAABBGGRR
            // Alpha and green stay in place while red and blue change sides: 0xFF0000C8, a red of
            // 200, becomes 0xFFC80000.
            dib.row(y)[x] = (p & 0xFF00FF00u) | (p & 0xFF) << 16 | (p >> 16 & 0xFF);
        }
    return writePNG(dib, path);
}

namespace {

// A panel that draws one of everything the context offers.
class ScenePanel : public CView {
public:
    ScenePanel(const CRect& size, const TrueTypeFont* font) : CView(size), font(font)
    {
        bitmap = new CDIB(32, 32, true);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool check = ((x / 8) + (y / 8)) % 2 == 0;
                bitmap->row(y)[x] = check ? 0xFFE0A020u : 0x80102040u; // premultiplied
            }
        // The pixels were written directly through row(), so the bitmap is told of the change
        // afterwards.
        bitmap->pixelsChanged();
    }
    ~ScenePanel() override { bitmap->forget(); }

    void draw(CDrawContext* context) override
    {
        // Drawn in the panel's own coordinates.
        CDrawContextStateSaver saver(context);
        const CPoint outer = context->getOffset();
        // Added to the outer offset, not put in its place, so the panel stays correct inside a
        // shifted parent; the saver restores the state on return.
        context->setOffset(CPoint(outer.x + size.left, outer.y + size.top));
        context->setFillColor(CColor::fromRGBA(40, 44, 52));
        context->drawRect(CRect(0, 0, getWidth(), getHeight()), kDrawFilled);
        context->setFillColor(CColor::fromRGBA(200, 60, 40));
        context->setFrameColor(CColor::fromRGBA(250, 250, 250));
        context->drawRect(CRect(10, 10, 110, 50), kDrawFilledAndStroked);
        context->setFillColor(CColor::fromRGBA(40, 160, 220, 128));
        context->drawRect(CRect(60, 30, 160, 80), kDrawFilled);
        context->setFrameColor(CColor::fromRGBA(120, 230, 90));
        context->setLineWidth(2);
        context->moveTo(CPoint(10, 100));
        context->lineTo(CPoint(200, 130));
        const CPoint triangle[3] = {CPoint(220, 20), CPoint(300, 20), CPoint(260, 90)};
        context->setFillColor(CColor::fromRGBA(230, 200, 40));
        context->drawPolygon(triangle, 3, kDrawFilledAndStroked);
        if (auto* gl = dynamic_cast<CGLContext*>(context)) {
            drawBitmapTexture(gl, bitmap, CRect(320, 10, 352, 42), CPoint(), 255, 1, 1);
            drawBitmapTexture(gl, bitmap, CRect(360, 10, 392, 42), CPoint(), 128, 1, 1);
            // The thick line takes final coordinates, so the offset that the other calls apply
            // themselves is added by hand.
            const CPoint& o = context->getOffset();
            glDrawThickLine(gl, 255, 140, 0, float(o.x + 10), float(o.y + 150), float(o.x + 300), float(o.y + 170),
                            3, 1);
            if (font) {
                gl->drawStringWithFont("Quintara 0123 AV", CPoint(10, 180), font, 0xFFFFFFFF, 0, 18);
                // The literal is split before the e because a hex escape takes in every hex digit
                // that follows, and e is one.
                gl->drawStringWithFont("Gr\xC3\xBC\xC3\x9F" "e", CPoint(10, 210), font, 0xFFFFD060, 1, 16);
                gl->drawStringWithFont("added", CPoint(200, 210), font, 0x0060A0FF, 0, 16);
            }
            // Outside the font check, since pixel text does not use the TrueType font.
            gl->drawPixelText("0123 ABC", 10, 250, 0x00FFFF);
        }
        setDirty(false);
    }

private:
    const TrueTypeFont* font;
    CDIB* bitmap;
};

// A control with a value bar, so that value changes make the tree dirty.
class SceneBar : public CControl {
public:
    explicit SceneBar(const CRect& size) : CControl(size) {}
    void draw(CDrawContext* context) override
    {
        context->setFillColor(CColor::fromRGBA(20, 20, 20));
        context->drawRect(CRect(size.left, size.top, size.right, size.bottom), kDrawFilled);
        context->setFillColor(CColor::fromRGBA(90, 200, 255));
        const CCoord w = size.width() * getValue();
        context->drawRect(CRect(size.left, size.top, size.left + w, size.bottom), kDrawFilled);
        setDirty(false);
    }
};

} // namespace

void buildTestScene(CFrame& frame, const TrueTypeFont* font)
{
    auto* container = new CViewContainer(CRect(0, 0, 480, 370));
    container->setBackgroundColor(CColor::fromRGBA(16, 18, 22));
    container->addView(new ScenePanel(CRect(10, 10, 470, 290), font));
    for (int i = 0; i < 4; ++i) {
        // Bars are 105 wide at a step of 115, leaving gaps of 10; their values are 0.25, 0.5, 0.75
        // and 1.
        auto* bar = new SceneBar(CRect(10 + i * 115, 300, 115 + i * 115, 320));
        bar->setValue(0.25f * float(i + 1));
        container->addView(bar);
    }
    frame.addView(container);
}

} // namespace gltest
