// The program window on the OpenGL road without any display: a real plug with its window, the
// bundle's own resources and the stand-in tuning library, drawn into an offscreen surface (EGL's
// surfaceless platform) on a display link fired by the test. Checked by pixel: the background, the
// scale box's fill and stroke from the bundle's layout, its highlight while a drag is over it, the
// scale texts where the layout puts them and a dropped ".scl" redrawing them, and zoom 2 drawing
// the whole window at twice the size. Every frame is kept as a PNG beside the test for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <cJSON.h>

#include "ItemDrag.h"
#include "../orv/StandIn.h"
#include "../vst2/RecordingHost.h"
#include "Bundle.h"
#include "CDIB.h"
#include "CDragContainer.h"
#include "GLSurface.h"
#include "GLViewPlatform.h"
#include "OGLFrame.h"
#include "OrvLibrary.h"
#include "Plug.h"
#include "PlugEd.h"
#include "PngIO.h"
#include "SanitizerSuppressions.h"
#include "ScaleBox.h"
#include "ScriptedServices.h"
#include "UiLayout.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Rect;
using testsupport::UiLayout;
using Colour = std::array<int, 3>;

constexpr std::array<const char*, 1> kStandInPath = {ORV_STANDIN_PATH};
constexpr Colour kBackground = {0x03, 0x03, 0x03}; // the editor's frame background

// The scale box's 0xAABBGGRR and the status line's 0xAARRGGBB as RGB.
constexpr Colour rgbOf(uint32_t abgr) { return {int(abgr & 0xff), int(abgr >> 8 & 0xff), int(abgr >> 16 & 0xff)}; }
constexpr Colour rgbOfArgb(uint32_t argb) { return {int(argb >> 16 & 0xff), int(argb >> 8 & 0xff), int(argb & 0xff)}; }

Colour at(const glp::PixelImage& image, int x, int y)
{
    const uint32_t p = image.pixel(x, y);
    return {int(p & 0xff), int(p >> 8 & 0xff), int(p >> 16 & 0xff)};
}

bool near(const Colour& a, const Colour& b, int tolerance)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// Pixels of the rectangle (clipped to the image) within tolerance of the colour.
int pixelsNear(const glp::PixelImage& image, const Rect& r, const Colour& colour, int tolerance)
{
    int n = 0;
    for (int y = std::max(0, r.y); y < std::min(image.height, r.y + r.h); ++y)
        for (int x = std::max(0, r.x); x < std::min(image.width, r.x + r.w); ++x)
            n += near(at(image, x, y), colour, tolerance) ? 1 : 0;
    return n;
}

// Pixels of the rectangle that differ between two images of the same size.
int pixelsDiffering(const glp::PixelImage& a, const glp::PixelImage& b, const Rect& r)
{
    int n = 0;
    for (int y = std::max(0, r.y); y < std::min(a.height, r.y + r.h); ++y)
        for (int x = std::max(0, r.x); x < std::min(a.width, r.x + r.w); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// The scale box's stroke: the few pixels across its left edge at mid-height.
Rect leftEdge(const Rect& box, int z = 1) { return {box.x - z, box.cy() - 4 * z, 4 * z, 8 * z}; }

bool writeImage(const glp::PixelImage& image, const fs::path& path)
{
    CDIB dib(image.width, image.height, true);
    if (!dib.hasPixels())
        return false;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.pixel(x, y); // 0xAABBGGRR to the bitmap's 0xAARRGGBB
            dib.row(y)[x] = (p & 0xFF00FF00u) | (p & 0xFF) << 16 | (p >> 16 & 0xFF);
        }
    return writePNG(dib, path.string());
}

using TestDrag = testsupport::ItemDrag;

const std::string kPentatonic = "! p.scl\n!\nFive of twelve\n 5\n!\n 200.0\n 400.0\n 700.0\n 900.0\n 2/1\n";

class HeadlessPlugWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        glp::SurfaceConfig probe;
        probe.width = probe.height = 4;
        if (!glp::createHeadlessSurface(probe, &error))
            skipReason = "no EGL surfaceless display: " + error;
        gltest::keepGlDriverLoaded();
        layout = new UiLayout;
        if (!layout->load(fs::path(QUINTARA_BUNDLE_RESOURCES) / "ui.xml", layoutError))
            layoutError = "the bundle's layout cannot be read: " + layoutError;
    }
    static void TearDownTestSuite()
    {
        delete layout;
        layout = nullptr;
    }

    void SetUp() override
    {
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
        ASSERT_TRUE(layoutError.empty()) << layoutError;
        dir = fs::path(QUINTARA_TEST_OUTPUT_DIR) / "headless-window" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        cf::setResourcesFolderOverride(QUINTARA_BUNDLE_RESOURCES);
        previousPlatform = setGLViewPlatform(&platform);
        installed = true;
        OrvLibrary::load(kStandInPath);
        standIn = std::make_unique<StandIn>(ORV_STANDIN_PATH);
        Plug::setEditorFactory(makePlugEd);
        plug = std::make_unique<Plug>(&RecordingHost::callback);
        plug->setSampleRate(44100.0f);
        editor = dynamic_cast<PlugEd*>(plug->getEditorLink());
        ASSERT_NE(editor, nullptr);
        services.clock.set(10000);
        ASSERT_TRUE(editor->open(nullptr));
        frame = dynamic_cast<OGLFrame*>(editor->getFrame());
        ASSERT_TRUE(frame && frame->hasRenderView()) << "the window did not take the OpenGL road";
    }
    void TearDown() override
    {
        if (editor)
            editor->close();
        plug.reset();
        Plug::setEditorFactory(nullptr);
        OrvLibrary::close();
        standIn.reset();
        if (installed)
            setGLViewPlatform(previousPlatform);
        cf::setResourcesFolderOverride("");
    }

    Rect place(const std::optional<Rect>& rect, const char* what)
    {
        EXPECT_TRUE(rect) << "the layout has no " << what;
        return rect.value_or(Rect{});
    }

    // A few refreshes of the window as the host's timer and the display link run them, then the
    // frame read back and written to name.png.
    glp::PixelImage frameImage(const char* name)
    {
        for (int i = 0; i < 3; ++i) {
            services.clock.advance(50);
            editor->idle();
            frame = dynamic_cast<OGLFrame*>(editor->getFrame());
            if (!frame || !frame->hasRenderView())
                break;
            auto* link = dynamic_cast<glp::ManualDisplayLink*>(frame->getRenderView()->getDisplayLink());
            EXPECT_TRUE(link && link->fire()) << "the display link is not running";
        }
        glp::PixelImage image;
        if (!frame || !frame->hasRenderView()) {
            ADD_FAILURE() << "the window lost its OpenGL frame";
            return image;
        }
        {
            glp::CurrentScope scope(*frame->getRenderView()->getSurface());
            EXPECT_TRUE(frame->getRenderView()->getSurface()->readPixels(image));
        }
        EXPECT_TRUE(writeImage(image, dir / (std::string(name) + ".png")));
        return image;
    }
    std::string text(int32_t tag)
    {
        char buffer[256] = {};
        editor->getDisplayText(tag, buffer, sizeof buffer, 0, -1);
        return buffer;
    }
    std::string file(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }

    static std::string skipReason;
    static std::string layoutError;
    static UiLayout* layout;

    fs::path dir;
    appkit::ScriptedServices services;
    HeadlessGLViewPlatform platform{HeadlessGLViewPlatform::Link::Manual};
    GLViewPlatform* previousPlatform = nullptr;
    bool installed = false;
    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<Plug> plug;
    PlugEd* editor = nullptr;
    OGLFrame* frame = nullptr;
};

std::string HeadlessPlugWindow::skipReason;
std::string HeadlessPlugWindow::layoutError;
UiLayout* HeadlessPlugWindow::layout = nullptr;

} // namespace

// The window as it opens, drags over the scale box (one tuning file; two files and a text item,
// refused) and a dropped ".scl", all through the frame's drop routing.
TEST_F(HeadlessPlugWindow, DrawsTheBoxItsHighlightAndADroppedScale)
{
    const Rect box = place(layout->named("ScaleBox"), "ScaleBox");
    const Rect name = place(layout->tagged({"kScaleName", "528"}), "scale name 528");
    const Rect steps = place(layout->tagged({"kScaleSteps", "530"}), "scale steps 530");
    const Colour fill = UiLayout::colour(layout->attribute("ScaleBox", "fill"));
    const Colour stroke = UiLayout::colour(layout->attribute("ScaleBox", "stroke"));
    const Colour highlight = rgbOf(PlugEd::kScaleBoxHighlight);

    const glp::PixelImage open = frameImage("open");
    ASSERT_EQ(open.width, 480);
    ASSERT_EQ(open.height, 418); // with the tooltip bar
    EXPECT_TRUE(near(at(open, box.x / 2, box.cy()), kBackground, 3)) << "no background beside the box";
    EXPECT_TRUE(near(at(open, box.x + 4, box.cy()), fill, 2)) << "the box is not filled with the layout's fill";
    EXPECT_GT(pixelsNear(open, leftEdge(box), stroke, 8), 0) << "the box's stroke is not the layout's";
    EXPECT_GT(pixelsNear(open, leftEdge(box), rgbOf(PlugEd::kScaleBoxStroke), 8), 0)
        << "the layout's stroke is not the one the editor gives back after a drag";
    EXPECT_EQ(text(528), "12-TET");
    EXPECT_EQ(text(530), "12");
    // Texts stand out from the fill where the scale name and the step count sit.
    const int nameInk = int(name.w * name.h) - pixelsNear(open, name, fill, 6);
    EXPECT_GT(nameInk, 40) << "nothing drawn where the scale name sits";
    EXPECT_GT(int(steps.w * steps.h) - pixelsNear(open, steps, fill, 6), 20) << "no step count drawn";

    const CPoint over(box.cx(), box.cy());
    const std::string scl = file("p.scl", kPentatonic);
    const std::string other = file("q.scl", kPentatonic);
    struct Case {
        const char* shot;
        std::vector<std::pair<int32_t, std::string>> items;
        bool highlighted;
    };
    const Case cases[] = {
        {"drag-one", {{kDragTypeFile, scl}}, true},
        {"drag-two", {{kDragTypeFile, scl}, {kDragTypeFile, other}}, false},
        {"drag-text", {{kDragTypeUnicodeText, scl}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        TestDrag drag(c.items);
        CPoint where = over;
        frame->onDragEnter(&drag, where);
        const glp::PixelImage during = frameImage(c.shot);
        EXPECT_EQ(pixelsNear(during, leftEdge(box), highlight, 8) > 0, c.highlighted);
        where = over;
        frame->onDragLeave(&drag, where);
        const glp::PixelImage after = frameImage((std::string(c.shot) + "-left").c_str());
        EXPECT_EQ(pixelsNear(after, leftEdge(box), highlight, 8), 0) << "the highlight stayed after the drag left";
        EXPECT_GT(pixelsNear(after, leftEdge(box), stroke, 8), 0);
    }

    TestDrag drop({{kDragTypeFile, scl}});
    CPoint where = over;
    frame->onDragEnter(&drop, where);
    where = over;
    EXPECT_TRUE(frame->onDrop(&drop, where));
    EXPECT_EQ(text(529), "Five of twelve");
    EXPECT_EQ(text(530), "5");
    EXPECT_EQ(text(531), "5");
    EXPECT_NE(text(528), "12-TET");
    const glp::PixelImage dropped = frameImage("dropped");
    EXPECT_GT(pixelsDiffering(open, dropped, name), 40) << "the scale name was not drawn again";
    EXPECT_GT(pixelsDiffering(open, dropped, steps), 20) << "the step count was not drawn again";
    EXPECT_GT(pixelsDiffering(open, dropped, place(layout->tagged({"kScaleDescription", "529"}), "description 529")), 40)
        << "the description was not drawn again";
    EXPECT_GT(pixelsNear(dropped, leftEdge(box), stroke, 8), 0) << "the drop left the box highlighted";
    EXPECT_EQ(pixelsNear(dropped, leftEdge(box), highlight, 8), 0);
}

// Zoom 2 from the UI state (a window twice as wide): the whole window drawn at twice the size,
// nothing clipped at the right or the bottom.
TEST_F(HeadlessPlugWindow, ZoomTwoDrawsTheWholeWindowTwiceAsLarge)
{
    const Rect box = place(layout->named("ScaleBox"), "ScaleBox");
    const Rect status = place(layout->named("ConnectionInfoText"), "ConnectionInfoText");
    const Rect steps = place(layout->tagged({"kScaleSteps", "530"}), "scale steps 530");
    const Colour fill = UiLayout::colour(layout->attribute("ScaleBox", "fill"));
    const Colour stroke = UiLayout::colour(layout->attribute("ScaleBox", "stroke"));
    const glp::PixelImage one = frameImage("zoom1");

    cJSON* state = cJSON_Parse(R"({"settings": {"freeWidth": 960}})");
    ASSERT_NE(state, nullptr);
    editor->loadUIState(state, false);
    cJSON_Delete(state);
    const glp::PixelImage two = frameImage("zoom2");
    EXPECT_FLOAT_EQ(editor->getZoomValue(), 2.0f);
    ASSERT_EQ(two.width, 2 * one.width);
    ASSERT_EQ(two.height, 2 * one.height);

    const Rect box2 = box.scaled(2);
    EXPECT_TRUE(near(at(two, box2.x / 2, box2.cy()), kBackground, 3));
    EXPECT_TRUE(near(at(two, box2.x + 8, box2.cy()), fill, 2));
    EXPECT_GT(pixelsNear(two, leftEdge(box2, 2), stroke, 8), 0);
    // The box's right edge and the status line near the bottom are there, where zoom 1 puts them
    // times two; and so is as much ink in the step count and the status line as at zoom 1, times
    // about four.
    EXPECT_GT(pixelsNear(two, {box2.x + box2.w - 3, box2.cy() - 8, 4, 16}, stroke, 8), 0) << "clipped at the right";
    const Colour statusColour = rgbOfArgb(PlugEd::kStatusColour);
    const int statusOne = pixelsNear(one, status, statusColour, 24);
    const int statusTwo = pixelsNear(two, status.scaled(2), statusColour, 24);
    EXPECT_GT(statusOne, 20);
    EXPECT_GT(statusTwo, 2 * statusOne) << "the status line is clipped or not zoomed";
    // The resize box's stripes in the bottom right corner, below the tooltip bar: twice as long
    // (lines stay as thin as at zoom 1), reaching out of the corner zoom 1 fills.
    auto cornerInk = [&](const glp::PixelImage& image, int size) {
        const Rect corner{image.width - size, image.height - size, size, size};
        return size * size - pixelsNear(image, corner, kBackground, 6);
    };
    EXPECT_GT(cornerInk(one, 18), 10);
    EXPECT_GE(cornerInk(two, 36), 2 * cornerInk(one, 18)) << "clipped at the bottom right";
    EXPECT_GT(cornerInk(two, 36) - cornerInk(two, 18), cornerInk(one, 18) / 2) << "the resize box is not zoomed";
    // A drag at a window point right in the zoomed box (beyond the unzoomed window) reaches the
    // box: the frame maps window points back to layout units.
    TestDrag drag({{kDragTypeFile, file("p.scl", kPentatonic)}});
    CPoint where(box2.x + box2.w - 20, box2.cy());
    frame->onDragEnter(&drag, where);
    EXPECT_GT(pixelsNear(frameImage("zoom2-drag"), leftEdge(box2, 2), rgbOf(PlugEd::kScaleBoxHighlight), 8), 0)
        << "no highlight for a drag over the zoomed box";
    where = CPoint(0, 0);
    frame->onDragLeave(&drag, where);
    const int inkOne = steps.w * steps.h - pixelsNear(one, steps, fill, 6);
    const int inkTwo = 4 * steps.w * steps.h - pixelsNear(two, steps.scaled(2), fill, 6);
    EXPECT_GT(inkTwo, 2 * inkOne) << "the step count is not drawn at twice the size";
}
