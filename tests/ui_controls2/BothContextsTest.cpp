// Every control of this half of the library draws on the pixel context and on an OpenGL-like
// context; on pixels nothing lands outside its box (the real font included).
#include <functional>
#include <set>

#include "ControlHarness.h"
#include "LevelMeters.h"
#include "MarkerLine.h"
#include "Panels.h"
#include "PixelFontStrip.h"
#include "ScrollBox.h"
#include "SetupWindow.h"
#include "StrokedButtons.h"

using namespace controltest;

namespace {

// A control's name and the function that builds it. Building waits until a test calls make, so
// each test gets a fresh view on its own bench. The name is more than a label: the tests compare
// it to pick out ReleaseLED and to choose the controls for the real font.
struct Made {
    std::string name;
    std::function<CView*(ControlBench&, CDIB* strip, const TrueTypeFont* font)> make;
};

// Leaves a margin on each side of the 200 x 300 canvas (20 left and above, 60 right, 40 below), so
// that stray pixels have somewhere to land and be counted.
const CRect kBox(20, 20, 140, 260);

// An entry added here is covered by the first test at once, but by the real-font test only if its
// name is also added to the set there. The factories ignore the arguments their control has no use
// for; the caller must attach the returned view, which hands it to the frame.
std::vector<Made> everyControl()
{
    return {
        {"nTiled", [](ControlBench&, CDIB* strip, const TrueTypeFont*) { return new nTiled(kBox, 1, strip, false); }},
        {"nDarken",
            [](ControlBench&, CDIB*, const TrueTypeFont*) {
                auto* v = new nDarken(kBox, 1, nullptr, 204, 0, true);
                v->setValue(1);
                return v;
            }},
        {"nBypassOverlay",
            [](ControlBench&, CDIB*, const TrueTypeFont* font) {
                auto* v = new nBypassOverlay(kBox, 1, font, 0xff481313, "BYPASSED", true);
                v->setValue(1);
                return v;
            }},
        {"nSeparator", [](ControlBench&, CDIB*, const TrueTypeFont*) { return new nSeparator(kBox, 0x808080); }},
        {"nSection",
            [](ControlBench& b, CDIB*, const TrueTypeFont*) {
                auto* v = new nSection(kBox, b.frame, 0x202020, 1, 0);
                v->setDimmed(true);
                return v;
            }},
        {"nResizeBox",
            [](ControlBench&, CDIB*, const TrueTypeFont*) { return new nResizeBox(CRect(20, 20, 40, 40), nullptr, 506); }},
        {"selectorTab",
            [](ControlBench&, CDIB*, const TrueTypeFont* font) {
                return new selectorTab(CRect(20, 20, 140, 40), nullptr, 1, 0, "Tab", font);
            }},
        {"bandGroup",
            [](ControlBench& b, CDIB*, const TrueTypeFont*) { return new bandGroup(kBox, nullptr, b.frame, 1); }},
        {"TrackPage", [](ControlBench& b, CDIB*, const TrueTypeFont*) { return new TrackPage(kBox, b.frame, 1); }},
        {"nTTLogo",
            [](ControlBench&, CDIB*, const TrueTypeFont* font) {
                return new nTTLogo(CRect(20, 20, 140, 50), nullptr, 1, 2, font, "Z", "Logo");
            }},
        {"CVU", [](ControlBench&, CDIB* strip, const TrueTypeFont*) { return new CVU(kBox, nullptr, 1, strip, 3, true); }},
        {"CTTVU",
            [](ControlBench&, CDIB*, const TrueTypeFont* font) { return new CTTVU(kBox, nullptr, 1, font, 3, true); }},
        {"CMeterText",
            [](ControlBench&, CDIB* strip, const TrueTypeFont*) {
                auto* v = new CMeterText(CRect(20, 20, 80, 40), 1, strip);
                v->setText("-6.0");
                return v;
            }},
        {"clipGRmeter",
            [](ControlBench&, CDIB*, const TrueTypeFont* font) {
                auto* v = new clipGRmeter(CRect(20, 20, 140, 40), nullptr, 1, font);
                v->setValue(0.5f);
                return v;
            }},
        {"miniGRmeter",
            [](ControlBench&, CDIB*, const TrueTypeFont* font) {
                auto* v = new miniGRmeter(kBox, nullptr, 1, font);
                v->setValue(0.5f);
                return v;
            }},
        {"ReleaseLED",
            [](ControlBench&, CDIB*, const TrueTypeFont* font) {
                // Starts at 42 rather than 20 because the tests shift this control's box up by 22:
                // the shifted box begins at 20 and stays on the canvas.
                return new ReleaseLED(CRect(20, 42, 140, 100), nullptr, 1, font);
            }},
        {"SetupWindow",
            [](ControlBench&, CDIB*, const TrueTypeFont* font) {
                return new SetupWindow(kBox, nullptr, 500, font, nullptr);
            }},
        {"Preferences",
            [](ControlBench&, CDIB*, const TrueTypeFont* font) {
                return new Preferences(kBox, nullptr, 504, nullptr, font, nullptr);
            }},
        {"nVerticalMarker", [](ControlBench&, CDIB*, const TrueTypeFont*) { return new nVerticalMarker(kBox); }},
        {"nSelector",
            [](ControlBench& b, CDIB*, const TrueTypeFont* font) {
                // Gives tag 9 a display text before the selector is built on this editor; without
                // it the editor would answer with the tag's value as a number, "0".
                b.editor.setText(9, "Saw");
                return new nSelector(CRect(20, 20, 140, 40), nullptr, 9, &b.editor, 3, font, 12, 1, 0xff8bafc6);
            }},
        {"nScrollBox",
            [](ControlBench& b, CDIB*, const TrueTypeFont*) {
                auto* box = new nScrollBox(kBox, b.frame, 1, nullptr, true, true);
                // At 400 x 400 the content is much larger than the 120 x 240 box, so it would
                // spill far over the edges if it were not clipped.
                auto* inner = new nSection(CRect(0, 0, 400, 400), b.frame, 0x303030, 2, 0);
                box->addView(inner);
                return box;
            }},
    };
}

void drawTwice(CView* view, CDrawContext* context)
{
    // Clipped to the view as its container clips it; twice, since the first draw of several
    // controls builds layers or applies requests.
    CDrawContextStateSaver saver(context);
    context->setClipRect(view->getViewRect());
    view->drawRect(context, view->getViewRect());
    view->drawRect(context, view->getViewRect());
}

TEST(BothContexts, EveryControlDrawsOnPixelsInsideItsBoxAndOnOpenGL)
{
    for (const Made& m : everyControl()) {
        // A new bench for each control, so settings, clock and logs carry nothing over from the
        // control before.
        ControlBench bench;
        CDIB* strip = makeTestStrip(9);
        CView* view = bench.attach(m.make(bench, strip, fakeFont()));
        SCOPED_TRACE(m.name);
        PixelCanvas canvas(200, 300);
        drawTwice(view, &canvas.context());
        CRect box = view->getViewRect();
        if (m.name == "ReleaseLED")
            box.offset(0, -22);  // the dot sits 22 units above its rectangle
        // Allows one extra pixel on the right and at the bottom, none on the left or at the top.
        // For a box from 20 to 140, column 140 (centre 140.5) may hold ink and column 141 may not.
        EXPECT_EQ(canvas.inkOutside(CRect(box.left, box.top, box.right + 1, box.bottom + 1)), 0);
        FakeGLContext gl(CRect(0, 0, 200, 300), 1.5f, 2);
        drawTwice(view, &gl);
        // Either log is enough: the fixed drawer notes texts without drawing them, so a control
        // that shows only text may leave no operations on the context.
        EXPECT_FALSE(gl.ops.empty() && bench.text.calls().empty());
        // Gives back the test's own reference, once both contexts have been drawn on.
        strip->forget();
    }
}

TEST(BothContexts, RealFontTextStaysInsideTheBox)
{
    // Has to stand in the test body ahead of the loop: the skip returns from the function, so
    // realFont() is not null further down.
    REQUIRE_REAL_FONT();
    // The controls whose texts fit their test box, drawn without a clip: the shared drawer with the
    // real font puts pixels inside the box and none outside it.
    const std::set<std::string> texts = {"selectorTab", "nTTLogo", "clipGRmeter", "miniGRmeter", "ReleaseLED",
        "nSelector", "CTTVU", "CVU", "CMeterText"};
    for (const Made& m : everyControl()) {
        if (!texts.count(m.name))
            continue;
        ControlBench bench;
        // Null swaps the bench's fixed drawer for the shared real one. Declared after the bench,
        // it is destroyed first, so the drawers are put back in reverse order: the bench's own,
        // then the one from before the bench.
        ScopedTextDrawer real(nullptr);
        CDIB* strip = makeTestStrip(9);
        CView* view = bench.attach(m.make(bench, strip, realFont()));
        // From here on, only a reference the view took for itself keeps the strip alive.
        strip->forget();
        SCOPED_TRACE(m.name);
        PixelCanvas canvas(200, 300, 0xFF000000u, realFont());
        // Calls draw directly and sets no clip, unlike drawTwice, so text that runs over the edge
        // shows up as ink outside the box instead of being cut off.
        view->draw(&canvas.context());
        view->draw(&canvas.context());
        CRect box = view->getViewRect();
        if (m.name == "ReleaseLED")
            box.offset(0, -22);
        // Keeps the next check from passing on an empty canvas: a control that drew nothing would
        // have no ink outside either. The exact box is used here, without the extra pixel.
        EXPECT_GT(canvas.inkInside(box), 0);
        EXPECT_EQ(canvas.inkOutside(CRect(box.left, box.top, box.right + 1, box.bottom + 1)), 0);
    }
}

} // namespace
