// The OpenGL root frame: mouse, wheel and drag points mapped back to layout units, sizes zoomed for
// the frame and the render view, the host's content scale taken over without compounding, the
// factory's fallback to a plain frame, and the text-edit overlay with its caret and selection.
#include <gtest/gtest.h>

#include <filesystem>

#include "CDragContainer.h"
#include "CGLContext.h"
#include "COptionMenu.h"
#include "CTextEdit.h"
#include "GLTestScene.h"
#include "GLViewPlatform.h"
#include "OGLFrame.h"
#include "ScriptedServices.h"
#include "VGEditor.h"

using namespace gltest;

namespace {

// Remembers the points its events arrive with.
class PointProbe : public CView {
public:
    explicit PointProbe(const CRect& size) : CView(size) {}
    using CView::onWheel;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState&) override
    {
        down = where;
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint& where, const float&, const CButtonState&) override
    {
        wheel = where;
        return true;
    }
    // The 2 is a recognisable answer: seeing it come out of the frame's onDragEnter proves that
    // the probe was the view asked.
    int32_t onDragEnter(CDragContainer*, const CPoint& where) override
    {
        drag = where;
        return 2;
    }
    // (-1, -1) marks an event that has not arrived; it lies outside the probe's own rectangle.
    CPoint down{-1, -1}, wheel{-1, -1}, drag{-1, -1};
};

// An empty drag: the frame needs some container to pass on, but only the point matters to the
// test. Both ways of walking the items answer null with size 0 and type -2.
class NoItems : public CDragContainer {
public:
    void* first(int32_t& size, int32_t& type) override { return none(size, type); }
    void* next(int32_t& size, int32_t& type) override { return none(size, type); }
    int32_t getType(int32_t) const override { return -2; }
    int32_t getCount() const override { return 0; }

private:
    static void* none(int32_t& size, int32_t& type)
    {
        size = 0;
        type = -2;
        return nullptr;
    }
};

// A bitmap drawn each frame, to count texture uploads.
class BitmapView : public CView {
public:
    // The view owns the bitmap and releases it in its destructor. CDIB pixels are 0xAARRGGBB, so
    // this is opaque red; PixelImage answers the same colour as rgb(255, 0, 0), which is
    // 0xFF0000FF.
    explicit BitmapView(const CRect& size) : CView(size), bitmap(new CDIB(4, 4, true)) { bitmap->fill(0xFFFF0000u); }
    ~BitmapView() override { bitmap->forget(); }
    void draw(CDrawContext* context) override
    {
        bitmap->draw(context, CRect(size.left, size.top, size.left + 4, size.top + 4));
        setDirty(false);
    }
    CDIB* bitmap;
};

// Installs a headless platform whose display link fires only when told, so each test decides when
// a frame is drawn. The platform in use before is put back afterwards, because the setting is
// global.
class OGLFrameTest : public testing::Test {
protected:
    void SetUp() override { previous = setGLViewPlatform(&platform); }
    void TearDown() override { setGLViewPlatform(previous); }

    OGLFrame* makeFrame(int width, int height)
    {
        auto* frame = new OGLFrame(CRect(0, 0, width, height), nullptr, nullptr, nullptr, false, 0);
        EXPECT_TRUE(frame->hasRenderView());
        return frame;
    }
    // Fires the display link once by hand. False means that the link is not a manual one or that
    // fire() itself answered false, so tests assert it before they look at the result.
    static bool tick(OGLFrame* frame)
    {
        auto* link = dynamic_cast<glp::ManualDisplayLink*>(frame->getRenderView()->getDisplayLink());
        return link && link->fire();
    }
    // The surface is made current for the length of the read only. A failed read is reported and
    // the image is still returned, so callers check its size where that matters.
    static glp::PixelImage read(OGLFrame* frame)
    {
        glp::PixelImage image;
        glp::CurrentScope scope(*frame->getRenderView()->getSurface());
        EXPECT_TRUE(frame->getRenderView()->getSurface()->readPixels(image));
        return image;
    }

    HeadlessGLViewPlatform platform{HeadlessGLViewPlatform::Link::Manual};
    GLViewPlatform* previous = nullptr;
};

} // namespace

TEST_F(OGLFrameTest, MouseWheelAndDragPointsReachTheToolkitInLayoutUnits)
{
    OGLFrame* frame = makeFrame(480, 370);
    ASSERT_TRUE(frame->hasRenderView());
    // Centred on (100, 50) in layout units, the spot the window points below should map to.
    auto* probe = new PointProbe(CRect(90, 40, 110, 60));
    frame->addView(probe);
    // Scale and zoom multiply: 1.5 x 2 = 3 window points to a layout unit, so the mouse is scaled
    // by 1/3.
    frame->setScale(1.5f);
    frame->setZoom(2.0f);
    EXPECT_FLOAT_EQ(frame->getMouseScaleX(), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(frame->getMouseScaleY(), 1.0f / 3.0f);
    EXPECT_EQ(frame->getRenderView()->getZoom(), 2.0f);

    // 300 / 3 = 100 and 150 / 3 = 50, the middle of the probe. Unmapped, the point would miss it.
    CPoint where(300, 150);
    EXPECT_EQ(frame->onMouseDown(where, kLButton), kMouseEventHandled);
    EXPECT_NEAR(where.x, 100, 1e-4); // changed in place
    EXPECT_NEAR(probe->down.x, 100, 1e-4);
    EXPECT_NEAR(probe->down.y, 50, 1e-4);
    CPoint last;
    frame->getCurrentMouseLocation(last);
    EXPECT_NEAR(last.x, 100, 1e-4); // not scaled a second time
    CPoint up(300, 150);
    frame->onMouseUp(up, 0);
    EXPECT_NEAR(up.y, 50, 1e-4);
    // 30 / 3 = 10: the point is mapped in place even when the answer is that nobody implemented
    // the event.
    CPoint entered(30, 60);
    EXPECT_EQ(frame->onMouseEntered(entered, 0), kMouseEventNotImplemented);
    EXPECT_NEAR(entered.x, 10, 1e-4);

    // 303 / 3 = 101 and 153 / 3 = 51, one unit away from the last mouse point, so a wheel event
    // that used the remembered point instead of its own would show.
    EXPECT_TRUE(frame->onWheel(CPoint(303, 153), 1.0f, 0));
    EXPECT_NEAR(probe->wheel.x, 101, 1e-4);
    EXPECT_NEAR(probe->wheel.y, 51, 1e-4);
    // Cleared so that the next check cannot pass on the point left by the wheel event before.
    probe->wheel = CPoint(-1, -1);
    EXPECT_TRUE(frame->onWheel(1.0f)); // at the last mouse point, already in layout units
    EXPECT_NEAR(probe->wheel.x, 100, 1e-4);

    NoItems items;
    // 297 / 3 = 99 and 147 / 3 = 49, again a point no earlier event used.
    EXPECT_EQ(frame->onDragEnter(&items, CPoint(297, 147)), 2);
    EXPECT_NEAR(probe->drag.x, 99, 1e-4);
    EXPECT_NEAR(probe->drag.y, 49, 1e-4);

    // The opposite direction, from layout units to window points: 10 x 3 = 30 and 20 x 3 = 60.
    CPoint menu(10, 20);
    scalePointForFrame(frame, menu);
    EXPECT_NEAR(menu.x, 30, 1e-4);
    EXPECT_NEAR(menu.y, 60, 1e-4);
    // A window point asked about (a host's parameter lookup) maps as the mouse's does, and a
    // frame's popup point comes back to where it was.
    const CPoint asked = frame->windowToFrame(CPoint(300, 150));
    EXPECT_NEAR(asked.x, 100, 1e-4);
    EXPECT_NEAR(asked.y, 50, 1e-4);
    const CPoint back = frame->windowToFrame(menu);
    EXPECT_NEAR(back.x, 10, 1e-4);
    EXPECT_NEAR(back.y, 20, 1e-4);
    // A plain CFrame has no zoom to apply, so both directions must leave the point as it is.
    CFrame* plain = new CFrame(CRect(0, 0, 10, 10), nullptr, nullptr);
    CPoint same(10, 20);
    scalePointForFrame(plain, same);
    EXPECT_EQ(same, CPoint(10, 20));
    EXPECT_EQ(plain->windowToFrame(CPoint(10, 20)), CPoint(10, 20));
    plain->forget();
    EXPECT_TRUE(frame->isTypeOf("OGLFrame") && frame->isTypeOf("CGFrame"));
    frame->forget();
}

TEST_F(OGLFrameTest, SetSizeZoomsTheFrameAndTheRenderViewAndFlushesTheTexturesOnce)
{
    OGLFrame* frame = makeFrame(480, 370);
    ASSERT_TRUE(frame->hasRenderView());
    frame->addView(new BitmapView(CRect(10, 10, 20, 20)));
    frame->setZoom(2.0f);
    ASSERT_TRUE(tick(frame));
    CGLContext* context = frame->getRenderView()->getContext();
    ASSERT_NE(context, nullptr);
    // The first frame drawn uploads the bitmap's texture once.
    EXPECT_EQ(context->uploadCount(), 1u);
    // setSize takes unzoomed units and applies the zoom itself: 480 x 2 = 960 and 370 x 2 = 740.
    EXPECT_TRUE(frame->setSize(480, 370));
    EXPECT_EQ(frame->getWidth(), 960);
    EXPECT_EQ(frame->getHeight(), 740);
    EXPECT_EQ(frame->getRenderView()->getViewRect(), CRect(0, 0, 960, 740));
    EXPECT_EQ(frame->getRenderView()->getSurface()->width(), 960);
    // The first frame after the resize uploads the bitmap again, which makes 2; the next one
    // reuses that texture and the count stands still.
    ASSERT_TRUE(tick(frame));
    EXPECT_EQ(context->uploadCount(), 2u);
    ASSERT_TRUE(tick(frame));
    EXPECT_EQ(context->uploadCount(), 2u);
    // The bitmap at (10, 10) units shows at (20, 20) points.
    glp::PixelImage image = read(frame);
    ASSERT_EQ(image.width, 960);
    // Four units at zoom 2 cover points 20 up to but not including 28, so 21 is inside while 19
    // and 28 lie just outside on the black background.
    EXPECT_EQ(image.pixel(21, 21), rgb(255, 0, 0));
    EXPECT_EQ(image.pixel(19, 21), 0xFF000000u);
    EXPECT_EQ(image.pixel(28, 28), 0xFF000000u);
    // The arguments end up as the render view's size: 12.7 is cut to 12, not rounded, and the zoom
    // of 2 is not applied.
    EXPECT_TRUE(frame->setPosition(12.7, 3.2));
    EXPECT_EQ(frame->getRenderView()->getPixelWidth(), 12);
    frame->forget();
}

TEST_F(OGLFrameTest, TheHostContentScaleIsTakenOverWithoutCompounding)
{
    OGLFrame* frame = makeFrame(100, 80);
    ASSERT_TRUE(frame->hasRenderView());
    OGLRender* render = frame->getRenderView();
    render->setContentScale(2.0f);
    ASSERT_TRUE(tick(frame));
    // A content scale of 2 halves the frame's scale, and the mouse scale is the inverse of scale
    // times zoom: 1 / (0.5 x 1) = 2.
    EXPECT_FLOAT_EQ(frame->getScale(), 0.5f);
    EXPECT_DOUBLE_EQ(frame->getScaleFactor(), 0.25);
    EXPECT_FLOAT_EQ(frame->getMouseScaleX(), 2.0f);
    // A zoom change alone leaves the scale alone.
    for (float z : {3.0f, 1.5f, 3.0f}) {
        // Zoom goes up, down and up again, so a scale multiplied afresh at each change would drift
        // away from 0.5. At zoom 3 the mouse scale is 1 / (0.5 x 3), about 0.67.
        render->setZoom(z);
        ASSERT_TRUE(tick(frame));
        EXPECT_EQ(frame->getZoom(), z);
        EXPECT_FLOAT_EQ(frame->getScale(), 0.5f);
        EXPECT_FLOAT_EQ(frame->getMouseScaleX(), 1.0f / (0.5f * z));
    }
    // Back to a content scale of 1: the scale is what it was before.
    render->setContentScale(1.0f);
    ASSERT_TRUE(tick(frame));
    EXPECT_FLOAT_EQ(frame->getScale(), 1.0f);
    EXPECT_EQ(frame->getContentScale(), 1.0f);
    // A click at (30, 30) points lands at (10, 10) units at zoom 3.
    CPoint where(30, 30);
    // The zoom is still 3 from the last round of the loop and the scale is 1 again, so 30 / 3 =
    // 10.
    frame->onMouseMoved(where, 0);
    EXPECT_NEAR(where.x, 10, 1e-4);
    frame->forget();
}

TEST_F(OGLFrameTest, WithoutOpenGLTheFactoryBuildsAPlainFrame)
{
    // The platform now refuses to make surfaces, as a machine without OpenGL would.
    platform.setRefuse(true);
    CFrame* fallback = createOGLFrame(nullptr, CRect(0, 0, 100, 50), nullptr, false);
    ASSERT_NE(fallback, nullptr);
    EXPECT_FALSE(fallback->isTypeOf("OGLFrame"));
    EXPECT_TRUE(fallback->isTypeOf("CGFrame"));
    EXPECT_EQ(fallback->getWidth(), 100);
    fallback->forget();
    // The hook is in place although the factory fell back; that does no harm, since
    // scalePointForFrame leaves the points of a plain frame alone.
    EXPECT_EQ(getPointScaleHook(), &scalePointForFrame);

    // The frame itself, without its render view, still maps the mouse and sizes itself.
    auto* bare = new OGLFrame(CRect(0, 0, 100, 50), nullptr, nullptr, nullptr, false, 0);
    EXPECT_FALSE(bare->hasRenderView());
    EXPECT_EQ(bare->getNbViews(), 0);
    EXPECT_EQ(bare->getContentScale(), 1.0f);
    EXPECT_EQ(bare->getBackingScale(), 1.0f);
    // With zoom 2 and no render view, (20, 10) still maps to (10, 5) and a width of 100 still
    // becomes 200.
    bare->setZoom(2);
    CPoint where(20, 10);
    bare->onMouseDown(where, kLButton);
    EXPECT_EQ(where, CPoint(10, 5));
    EXPECT_TRUE(bare->setSize(100, 50));
    EXPECT_EQ(bare->getWidth(), 200);
    bare->forget();
    // Surfaces must be allowed again before the multisample factory is tried, or it would fall
    // back too.
    platform.setRefuse(false);

    CFrame* frame = createOGLFrameMultisample(nullptr, CRect(0, 0, 100, 50), nullptr, false);
    ASSERT_TRUE(frame->isTypeOf("OGLFrame"));
    EXPECT_EQ(dynamic_cast<OGLFrame*>(frame)->getRenderView()->getSamples(), 4);
    frame->forget();

    // The editor's hook is active only while both switches are on: turning off the OpenGL one
    // alone makes it null, though the editor's own is still enabled. Both are global, so they are
    // off again before the test ends.
    setOpenGLFrameHooks(true);
    VGEditor::setFrameHooksEnabled(true);
    EXPECT_EQ(VGEditor::getActiveBitmapDrawHook(), &drawDIBWithGL);
    EXPECT_EQ(CDIB::getDrawHook(), &drawDIBWithGL);
    setOpenGLFrameHooks(false);
    EXPECT_EQ(VGEditor::getActiveBitmapDrawHook(), nullptr);
    VGEditor::setFrameHooksEnabled(false);
    CDrawContext plainContext;
    CDIB bitmap(2, 2, true);
    // Given a context that is not an OpenGL one, the hook answers false.
    EXPECT_FALSE(drawDIBWithGL(&bitmap, &plainContext, CRect(0, 0, 2, 2), CPoint()));
}

TEST_F(OGLFrameTest, TheFocusedTextFieldIsDrawnWithABlinkingCaretOrItsSelection)
{
    REQUIRE_TEST_FONT();
    appkit::ScriptedServices services;
    const std::string resources = installPixelFontResource(9);
    // The folder is named after the process and so may already hold the font from an earlier run
    // of this test; without overwriting, the copy would fail then.
    std::filesystem::copy_file(QUINTARA_TEST_FONT, resources + "/OpenSans-Regular.TTF",
                                   std::filesystem::copy_options::overwrite_existing);
    OGLFrame* frame = makeFrame(200, 60);
    ASSERT_TRUE(frame->hasRenderView());
    auto* edit = new CTextEdit(CRect(20, 10, 120, 40), nullptr, 1);
    frame->addView(edit);
    edit->takeFocus();
    ASSERT_TRUE(edit->isEditing());
    ASSERT_EQ(frame->getFocusView(), edit);

    // Counts pure white around x = 70, the middle of a field that spans 20 to 120. Rows 12 to 37
    // stay clear of the outline at 10 and 40, so only the caret can add to the count.
    auto caretPixels = [&](const glp::PixelImage& image) {
        return countPixels(image, 60, 12, 80, 38, [](uint32_t p) { return p == rgb(255, 255, 255); });
    };
    // The caret follows the wall clock: it shows at second 1 and is gone at second 2.
    services.clock.setWallSeconds(1);
    ASSERT_TRUE(tick(frame));
    glp::PixelImage odd = read(frame);
    EXPECT_EQ(odd.pixel(40, 25), 0xFF000000u);           // the black box
    // Columns 19 and 20 straddle the field's left edge. The 26 rows give at least 26 white pixels
    // if one of the columns is white all the way down.
    EXPECT_GE(countPixels(odd, 19, 12, 21, 38, [](uint32_t p) { return p == rgb(255, 255, 255); }), 26); // outline
    EXPECT_GE(caretPixels(odd), 14);                      // a caret 15 high in the middle
    EXPECT_LE(caretPixels(odd), 16);
    const uint64_t frames = frame->getRenderView()->framesDrawn();
    services.clock.setWallSeconds(2);
    ASSERT_TRUE(tick(frame)); // drawn although nothing else changed: the caret blinks
    EXPECT_EQ(frame->getRenderView()->framesDrawn(), frames + 1);
    EXPECT_EQ(caretPixels(read(frame)), 0);

    {
        appkit::ScriptedTextField* field = services.textFields.current();
        ASSERT_NE(field, nullptr);
        // Two presses of Shift+Left from the end of "Hello" select its last two letters.
        field->type("Hello");
        field->press(VKEY_LEFT, MODIFIER_SHIFT);
        field->press(VKEY_LEFT, MODIFIER_SHIFT);
        services.clock.setWallSeconds(3);
        ASSERT_TRUE(tick(frame));
        glp::PixelImage selected = read(frame);
        auto grey = [](uint32_t p) { return p == rgb(0x7F, 0x7F, 0x7F); };
        // The area starts one pixel inside the field, which leaves out the outline. The grey must
        // match exactly, while the text check accepts any strong red, so letters with softened
        // edges still count.
        EXPECT_GT(countPixels(selected, 21, 11, 119, 39, grey), 50); // "lo" under a grey block
        EXPECT_GT(countPixels(selected, 21, 11, 119, 39, [](uint32_t p) { return red(p) > 200; }), 10); // the text
        EXPECT_TRUE(writePixelImage(selected, std::string(QUINTARA_TEST_OUTPUT_DIR) + "/ui_gl_text_field.png"));
    }
    // Focus is given up while the frame still exists, since the frame keeps a pointer to the
    // focused view.
    edit->looseFocus();
    frame->setFocusView(nullptr);
    frame->forget();
    resetResources();
}
