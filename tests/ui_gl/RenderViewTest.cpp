// The OpenGL view and the render view on offscreen surfaces with a display link the test fires:
// attach and removal with their GL calls under the lock, clean refusal without OpenGL, frames
// drawn only when something changed, glyph atlases rebuilt on zoom and backing-scale change, and
// the texture cache flushed on request and refreshed on dirty bitmaps.
#include <gtest/gtest.h>

#include "BakedFont.h"
#include "CGLContext.h"
#include "GLTestScene.h"
#include "GLViewPlatform.h"
#include "OpenGLView.h"
#include "VSTGUIEditorInterface.h"

using namespace gltest;

namespace {

// Records what the view is asked to do and whether its context was current and locked then.
class ProbeView : public OpenGLView {
public:
    // A sample count of 0 is the default; one test passes 4 to try the multisampled path.
    explicit ProbeView(const CRect& rect, int samples = 0) : OpenGLView(rect, nullptr, 0, samples) {}
    // Teardown has to run here: once this destructor has finished, a virtual call made by the base
    // destructor would no longer reach these overrides, and the vectors they write to would be
    // gone.
    ~ProbeView() override { teardown(); }

    void glContextCreated() override { created.push_back(currentAndLocked()); }
    void releaseGLResources() override { released.push_back(currentAndLocked()); }
    void render() override
    {
        // Recorded before flushBuffer, which leaves the context no longer current; taken
        // afterwards, the entry would be false even for a correct draw.
        rendered.push_back(currentAndLocked());
        flushBuffer();
        leftCurrent = getSurface()->isCurrent();
    }

    std::vector<bool> created, released, rendered;
    // Starts as true so that a render that never ran cannot pass for one that gave the context
    // back.
    bool leftCurrent = true;

private:
    bool currentAndLocked() const
    {
        // Without a surface the answer is false, so a callback that came too early or too late
        // shows up as a false entry and not as a null dereference.
        return getSurface() ? getSurface()->isCurrent() && getSurface()->contextLock().heldByCurrentThread() : false;
    }
};

// The idle count tells a tick that found nothing to draw from a tick that did not run.
class CountingEditor : public VSTGUIEditorInterface {
public:
    void doIdleStuff() override { ++idles; }
    int idles = 0;
};

// A view that draws a string, a bitmap and a rectangle each time.
class TextAndBitmapView : public CView {
public:
    // The view holds one reference to the bitmap and gives it back in the destructor; the font is
    // only borrowed and may be null.
    TextAndBitmapView(const CRect& size, const TrueTypeFont* font) : CView(size), font(font)
    {
        bitmap = new CDIB(4, 4, true);
        // The fill value reads as alpha, red, green, blue from the top byte down, so the screen
        // should show rgb(0x20, 0xC0, 0x40).
        bitmap->fill(0xFF20C040u);
    }
    ~TextAndBitmapView() override { bitmap->forget(); }
    void draw(CDrawContext* context) override
    {
        context->setFillColor(CColor::fromRGBA(200, 30, 30));
        context->drawRect(CRect(size.left, size.top, size.left + 10, size.top + 10), kDrawFilled);
        // Drawn one to one, 2 units right of the square: for a view at (20, 10) the square covers
        // x 20 to 30 and the bitmap x 32 to 36, y 10 to 14.
        context->drawBitmap(bitmap, CRect(size.left + 12, size.top, size.left + 16, size.top + 4));
        // A null font skips the text, so tests about frames and bitmaps need no font and make no
        // atlas.
        if (auto* gl = dynamic_cast<CGLContext*>(context); gl && font)
            gl->drawStringWithFont("Zoom", CPoint(size.left, size.top + 12), font, 0xFFFFFFFF, 0, 14);
        // Without this the view would stay dirty and every tick would draw a frame, which the
        // tests for unchanged frames would report.
        setDirty(false);
    }
    CDIB* bitmap;

private:
    const TrueTypeFont* font;
};

class RenderViewTest : public testing::Test {
protected:
    // The platform is global state, so the former one is kept here and put back in TearDown for
    // the tests that follow.
    void SetUp() override { previous = setGLViewPlatform(&platform); }
    void TearDown() override { setGLViewPlatform(previous); }

    HeadlessGLViewPlatform platform{HeadlessGLViewPlatform::Link::Manual};
    GLViewPlatform* previous = nullptr;
};

// A frame with its view-tree lock and a render view as the first child.
struct Rig {
    GLViewTreeLock treeLock; // outlives the frame
    CountingEditor editor;
    CFrame* frame;
    OGLRender* render;

    // Both the frame and the render view get the same lock before addView, because adding the view
    // attaches it and creates the surface and link that drive drawing.
    explicit Rig(int width = 100, int height = 60, const TrueTypeFont* font = testFont())
    {
        frame = new CFrame(CRect(0, 0, width, height), nullptr, &editor);
        frame->setViewTreeLock(&treeLock);
        render = new OGLRender(CRect(0, 0, width, height), nullptr, 0, frame, font, 0);
        render->setViewTreeLock(&treeLock);
        frame->addView(render);
    }
    // The body runs before the members are destroyed, so the lock and the editor still exist while
    // the frame lets go of its children, the render view among them.
    ~Rig() { frame->forget(); }

    glp::ManualDisplayLink* link() const { return dynamic_cast<glp::ManualDisplayLink*>(render->getDisplayLink()); }
    // False both when there is no manual link and when the link refuses to fire, so asserting on
    // it covers the two cases.
    bool tick() const { return link() && link()->fire(); }
    glp::PixelImage read() const
    {
        glp::PixelImage image;
        // The view leaves its context not current after a frame, so reading needs a scope of its
        // own. The checks are EXPECT and not ASSERT because ASSERT returns without a value, which
        // this function cannot do.
        glp::CurrentScope scope(*render->getSurface());
        EXPECT_TRUE(scope.ok());
        EXPECT_TRUE(render->getSurface()->readPixels(image));
        return image;
    }
};

} // namespace

TEST_F(RenderViewTest, WithoutOpenGLTheViewIsRefusedCleanly)
{
    // The first pass has no platform at all; the second has one that refuses to make a surface.
    // Both must end in the same state.
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "the platform makes no surface" : "no platform");
        setGLViewPlatform(installed ? &platform : nullptr);
        platform.setRefuse(installed);
        CFrame* frame = new CFrame(CRect(0, 0, 50, 50), nullptr, nullptr);
        auto* view = new ProbeView(CRect(0, 0, 50, 50));
        frame->addView(view);
        EXPECT_FALSE(view->isCreated());
        EXPECT_EQ(view->getSurface(), nullptr);
        EXPECT_EQ(view->getDisplayLink(), nullptr);
        EXPECT_TRUE(view->created.empty());
        view->drawNow(); // nothing to draw into
        view->update();
        view->setViewSize(CRect(0, 0, 20, 20));
        // The view became a child although it got no surface, so removal still succeeds.
        EXPECT_TRUE(frame->removeView(view));
        frame->forget();
    }
    platform.setRefuse(false);
}

TEST_F(RenderViewTest, AttachMakesTheSurfaceAndRemovalStopsDrawingAndReleasesUnderTheLock)
{
    CFrame* frame = new CFrame(CRect(0, 0, 60, 40), nullptr, nullptr);
    auto* view = new ProbeView(CRect(10, 5, 50, 35));
    ASSERT_TRUE(frame->addView(view));
    ASSERT_TRUE(view->isCreated());
    ASSERT_NE(view->getSurface(), nullptr);
    EXPECT_EQ(view->getSurface()->width(), 40);
    EXPECT_EQ(view->getSurface()->height(), 30);
    // Comparing the whole vector checks two things at once: exactly one call, and the context
    // current and locked during it.
    EXPECT_EQ(view->created, std::vector<bool>{true});
    EXPECT_FALSE(view->isStopped());
    EXPECT_FALSE(view->getSurface()->isCurrent());
    auto* link = dynamic_cast<glp::ManualDisplayLink*>(view->getDisplayLink());
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isRunning());

    EXPECT_TRUE(link->fire());
    EXPECT_EQ(view->rendered, std::vector<bool>{true});
    EXPECT_FALSE(view->leftCurrent); // flushBuffer clears it
    // Draws at once on this thread, without the link firing.
    view->drawNow();
    EXPECT_EQ(view->rendered.size(), 2u);
    EXPECT_FALSE(view->getSurface()->isCurrent());

    // A second attach leaves the surface and the link alone.
    glp::Surface* surface = view->getSurface();
    EXPECT_FALSE(view->attached(frame));
    EXPECT_EQ(view->getSurface(), surface);
    EXPECT_TRUE(link->isRunning());

    // Copies share nothing of the platform.
    view->setSwapInterval(0);
    CView* copy = view->newCopy();
    auto* glCopy = dynamic_cast<OpenGLView*>(copy);
    ASSERT_NE(glCopy, nullptr);
    EXPECT_TRUE(glCopy->isTypeOf("OpenGLView"));
    EXPECT_TRUE(glCopy->isTypeOf("CControl"));
    EXPECT_EQ(glCopy->getSurface(), nullptr);
    EXPECT_EQ(glCopy->getSwapInterval(), 0);
    EXPECT_EQ(glCopy->getSamples(), view->getSamples());
    copy->forget();

    // Passing false keeps the test's reference, so the view can be examined after removal and is
    // forgotten by hand below. The surface and link pointers taken earlier are not used again,
    // since the view now answers null for both.
    ASSERT_TRUE(frame->removeView(view, false)); // kept past its removal
    EXPECT_TRUE(view->isStopped());
    EXPECT_EQ(view->released, std::vector<bool>{true});
    EXPECT_EQ(view->getSurface(), nullptr);
    EXPECT_EQ(view->getDisplayLink(), nullptr);
    EXPECT_EQ(view->rendered.size(), 2u);
    // With the surface gone, a direct draw must not reach render, so the count stays at 2.
    view->drawNow();
    EXPECT_EQ(view->rendered.size(), 2u);
    view->forget();
    frame->forget();
}

TEST_F(RenderViewTest, DestroyingAnAttachedViewStopsItsLinkFirst)
{
    CFrame* frame = new CFrame(CRect(0, 0, 30, 30), nullptr, nullptr);
    auto* view = new ProbeView(CRect(0, 0, 30, 30), 4);
    ASSERT_TRUE(frame->addView(view));
    ASSERT_TRUE(view->isCreated()); // with or without multisampling
    EXPECT_TRUE(view->getDisplayLink()->isRunning());
    // There is nothing left to query afterwards; the test passes if the destruction runs through
    // with the link still running at its start.
    frame->forget(); // removes and forgets the view
}

TEST_F(RenderViewTest, TheRootFrameIsDrawnOnlyWhenSomethingChanged)
{
    Rig rig(100, 60, nullptr);
    ASSERT_TRUE(rig.render->isCreated());
    auto* view = new TextAndBitmapView(CRect(20, 10, 60, 40), nullptr);
    rig.frame->addView(view);
    ASSERT_TRUE(rig.tick());
    EXPECT_EQ(rig.render->framesDrawn(), 1u);
    EXPECT_EQ(rig.editor.idles, 1);
    glp::PixelImage image = rig.read();
    // The view's corner is (20, 10), so (25, 15) lies in the square and (33, 11) in the bitmap.
    EXPECT_EQ(image.pixel(25, 15), rgb(200, 30, 30));
    EXPECT_EQ(image.pixel(33, 11), rgb(0x20, 0xC0, 0x40));
    EXPECT_EQ(image.pixel(70, 50), 0xFF000000u); // the frame's own background

    // Nothing changed: the editor's refresh runs, the frame is not drawn again.
    ASSERT_TRUE(rig.tick());
    EXPECT_EQ(rig.editor.idles, 2);
    EXPECT_EQ(rig.render->framesDrawn(), 1u);

    // Three separate ways to ask for a frame follow, each worth exactly one: invalidating a view,
    // marking it dirty, and asking the render view itself.
    view->invalid();
    ASSERT_TRUE(rig.tick());
    EXPECT_EQ(rig.render->framesDrawn(), 2u);
    view->setDirty(true);
    ASSERT_TRUE(rig.tick());
    EXPECT_EQ(rig.render->framesDrawn(), 3u);
    rig.render->setNeedsDisplay();
    ASSERT_TRUE(rig.tick());
    EXPECT_EQ(rig.render->framesDrawn(), 4u);
    rig.render->setZoom(1.0f); // no change
    ASSERT_TRUE(rig.tick());
    EXPECT_EQ(rig.render->framesDrawn(), 4u);

    // The bitmap's new pixels reach the screen once the view says it changed.
    view->bitmap->fill(0xFF0000FFu);
    view->invalid();
    // Taken before the tick, so the difference counts this frame alone: one changed bitmap, one
    // upload.
    const uint64_t uploads = rig.render->getContext()->uploadCount();
    ASSERT_TRUE(rig.tick());
    EXPECT_EQ(rig.render->getContext()->uploadCount(), uploads + 1);
    EXPECT_EQ(rig.read().pixel(33, 11), rgb(0, 0, 255));
}

TEST_F(RenderViewTest, ZoomAndBackingScaleRebuildTheGlyphAtlasesOnce)
{
    REQUIRE_TEST_FONT();
    Rig rig(100, 60);
    ASSERT_TRUE(rig.render->isCreated());
    rig.frame->addView(new TextAndBitmapView(CRect(10, 10, 60, 40), testFont()));
    ASSERT_TRUE(rig.tick());
    CGLContext* context = rig.render->getContext();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->bakedFontCount(), 1u);
    const BakedFont* first = context->bakedFontFor(testFont(), 14);
    ASSERT_NE(first, nullptr);

    rig.render->setZoom(2.0f);
    ASSERT_TRUE(rig.tick());
    EXPECT_EQ(context->getZoom(), 2.0f);
    EXPECT_EQ(context->getScale(), 2.0f);
    ASSERT_EQ(context->bakedFontCount(), 1u); // released, then the 14-unit text at 28 points
    // The text is 14 units high and the zoom 2, hence 28. The count is checked again after the
    // lookup, so an atlas made by the lookup itself would show.
    EXPECT_NE(context->bakedFontFor(testFont(), 28), nullptr);
    EXPECT_EQ(context->bakedFontCount(), 1u);

    // The window moves to a screen of backing scale 2: twice the pixels, atlases at 2.
    rig.render->setZoom(1.0f);
    platform.setBackingScale(2.0f);
    // The platform's new scale reaches the view through update; 100 units then become 200 pixels.
    rig.render->update();
    EXPECT_EQ(rig.render->getBackingScale(), 2.0f);
    EXPECT_EQ(rig.render->getSurface()->pixelWidth(), 200);
    ASSERT_TRUE(rig.tick());
    EXPECT_EQ(context->getBackingScale(), 2.0f);
    ASSERT_EQ(context->bakedFontCount(), 1u);
    const BakedFont* sharp = context->bakedFontFor(testFont(), 14);
    ASSERT_NE(sharp, nullptr);
    EXPECT_EQ(sharp->getBackingScale(), 2.0f);
    glp::PixelImage image = rig.read();
    ASSERT_EQ(image.width, 200);
    // The image is in pixels, so unit coordinates are doubled. Unit x 15 is inside the square (10
    // to 20) and unit x 21 is in the gap before the bitmap at 22.
    EXPECT_EQ(image.pixel(2 * 15, 2 * 15), rgb(200, 30, 30));
    EXPECT_EQ(image.pixel(2 * 21, 2 * 15), 0xFF000000u);

    // Nothing changes any more: no frame, no rebuild.
    const uint64_t frames = rig.render->framesDrawn();
    ASSERT_TRUE(rig.tick());
    EXPECT_EQ(rig.render->framesDrawn(), frames);
    platform.setBackingScale(1.0f);
}

TEST_F(RenderViewTest, ACacheFlushUploadsEveryBitmapAgainAtTheNextFrame)
{
    Rig rig(60, 40, nullptr);
    ASSERT_TRUE(rig.render->isCreated());
    rig.frame->addView(new TextAndBitmapView(CRect(0, 0, 40, 40), nullptr));
    ASSERT_TRUE(rig.tick());
    CGLContext* context = rig.render->getContext();
    EXPECT_EQ(context->textureCount(), 1u);
    EXPECT_EQ(context->uploadCount(), 1u);
    // No view is marked dirty here, so the request alone has to bring the next frame. One texture
    // and two uploads mean that the old texture was replaced, not joined by another.
    rig.render->requestCacheFlush();
    ASSERT_TRUE(rig.tick());
    EXPECT_EQ(context->textureCount(), 1u);
    EXPECT_EQ(context->uploadCount(), 2u);
}

TEST_F(RenderViewTest, ResizingTheViewResizesTheSurfaceAndTheViewport)
{
    Rig rig(60, 40, nullptr);
    ASSERT_TRUE(rig.render->isCreated());
    rig.frame->setSize(90, 50);
    rig.render->setViewSize(CRect(0, 0, 90, 50));
    EXPECT_EQ(rig.render->getSurface()->width(), 90);
    EXPECT_EQ(rig.render->getSurface()->height(), 50);
    // This view lies wholly to the right of the former width of 60, so its square is visible only
    // if surface and viewport both grew.
    rig.frame->addView(new TextAndBitmapView(CRect(75, 35, 90, 50), nullptr));
    ASSERT_TRUE(rig.tick());
    glp::PixelImage image = rig.read();
    ASSERT_EQ(image.width, 90);
    EXPECT_EQ(image.pixel(80, 40), rgb(200, 30, 30));
    rig.render->setPixelSize(3, 4);
    EXPECT_EQ(rig.render->getPixelWidth(), 3);
    EXPECT_EQ(rig.render->getPixelHeight(), 4);
}

TEST_F(RenderViewTest, SmallSceneRendersToAPng)
{
    installPixelFontResource(9);
    Rig rig(480, 370);
    ASSERT_TRUE(rig.render->isCreated());
    buildTestScene(*rig.frame, testFont());
    ASSERT_TRUE(rig.tick());
    glp::PixelImage image = rig.read();
    // The scene is drawn and read by now, so the pixel-font bitmap is no longer needed.
    resetResources();
    ASSERT_EQ(image.width, 480);
    EXPECT_EQ(image.pixel(15, 15), rgb(40, 44, 52));                        // panel
    // This is (40, 20) inside the panel at (10, 10): within the rectangle, and left of the
    // translucent one that starts at 60.
    EXPECT_EQ(image.pixel(50, 30), rgb(200, 60, 40));                       // filled rectangle
    EXPECT_EQ(image.pixel(2, 2), rgb(16, 18, 22));                          // container background
    // The last bar runs from x 355 to 460 and this point is x 455; at a value of 0.75 the fill
    // would end before 434, so only a full bar reaches it.
    EXPECT_EQ(image.pixel(20 + 115 * 3 + 90, 310), rgb(90, 200, 255));      // a full value bar
    EXPECT_TRUE(writePixelImage(image, std::string(QUINTARA_TEST_OUTPUT_DIR) + "/ui_gl_scene.png"));
}
