// The tiled buttons and menus: the two state images, the stretched background on both roads, the
// label, and each class's image, label and clicks.
#include "CRecordingDrawContext.h"
#include "CGLContextInterface.h"
#include "PeripheryFixture.h"
#include "TiledControls.h"

using namespace controltest;

namespace {

// A background of width x height whose upper rows are 0xFF0000AA and lower rows 0xFF00BB00
// (an odd middle row 0xFFCC0000).
CDIB* makeBackground(int width, int height)
{
    // The caller owns the returned bitmap and has to call forget on it.
    auto* dib = new CDIB(width, height, true);
    for (int y = 0; y < height; ++y) {
        // Integer division places the border: at height 37, rows 0 to 17 are the upper colour, row
        // 18 is the middle row and 19 to 36 are the lower colour. At height 1 the single row is
        // the middle one.
        uint32_t pixel = y < height / 2 ? 0xFF0000AAu : 0xFF00BB00u;
        if (height % 2 && y == height / 2)
            pixel = 0xFFCC0000u;
        std::fill_n(dib->row(y), width, pixel);
    }
    return dib;
}

// An OpenGL context stand-in that records the textured quads.
class QuadRecorder : public CRecordingDrawContext, public CGLContextInterface {
public:
    // One textured draw as it was asked for: where it goes, where in the image it starts, and the
    // two scales. The alpha argument is not kept.
    struct Quad {
        CDIB* bitmap;
        CRect rect;
        CPoint offset;
        float scale, verticalScale;
    };
    // The class is both a drawing context and the OpenGL interface, so the control under test
    // takes the OpenGL road when handed it. The two scales are separate so that a test can tell
    // which one a number came from.
    QuadRecorder(float backing, float drawing) : CRecordingDrawContext(CRect(0, 0, 1000, 100)), backing(backing), drawing(drawing) {}
    float getDrawingScale() const override { return drawing; }
    float getBackingScale() const override { return backing; }
    void drawStringWithFont(const char*, const CPoint&, const TrueTypeFont*, uint32_t, int, float) override {}
    void drawBitmapTexture(CDIB* bitmap, const CRect& rect, const CPoint& offset, uint8_t, float scale,
        float verticalScale) override
    {
        quads.push_back({bitmap, rect, offset, scale, verticalScale});
    }
    void releaseTexture(CDIB*) override {}
    std::vector<Quad> quads;
    float backing, drawing;
};

// The images the bitmap ops of a recording drew, in order.
std::vector<const CBitmap*> imagesDrawn(const CRecordingDrawContext& context)
{
    std::vector<const CBitmap*> out;
    for (const auto& op : context.opsOfKind("bitmap"))
        out.push_back(op.bitmap);
    return out;
}

// The last text the fixed drawer drew.
FixedTextDrawer::Call lastText(const ControlBench& bench)
{
    // Without any text drawn this returns a default Call, so a check fails on its values instead
    // of reading the back of an empty list.
    const auto calls = bench.text.calls();
    return calls.empty() ? FixedTextDrawer::Call{} : calls.back();
}

// A popup service that draws the menu while its popup is open.
class DrawingPopup final : public appkit::PopupMenuService {
public:
    // The drawing happens inside this call, the one moment at which the menu counts as open. The
    // default result is returned once the images are noted.
    appkit::PopupMenuResult popup(const appkit::PopupMenuRequest&) override
    {
        if (view) {
            CRecordingDrawContext context(CRect(0, 0, 480, 370));
            view->draw(&context);
            drawn = imagesDrawn(context);
        }
        return {};
    }
    CView* view = nullptr;
    // Stays empty when the popup was not opened, which the test checks before it looks at the
    // first image.
    std::vector<const CBitmap*> drawn;
};

} // namespace

// ---- images ------------------------------------------------------------------------------------

TEST(TiledImages, TheBackgroundsHalvesOrTwoImages)
{
    // Each image is height / 2 rows high, rounded down. Height 37 gives 18 rows, and height 1
    // gives 0, where the image has no width either.
    struct Case {
        int height;
        int half;
    } cases[] = {{36, 18}, {37, 18}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        CDIB* background = makeBackground(40, c.height);
        nTiledButton tiled(background, fakeFont());
        ASSERT_TRUE(tiled.ownsImages());
        EXPECT_EQ(tiled.getOffImage()->getHeight(), c.half);
        EXPECT_EQ(tiled.getOnImage()->getHeight(), c.half);
        EXPECT_EQ(tiled.getOnImage()->getWidth(), c.half ? 40 : 0);
        for (int y = 0; y < c.half; ++y) {
            EXPECT_EQ(tiled.getOffImage()->getPixel(39, y), 0xFF0000AAu) << y;
            // The lower half starts at row height / 2; an odd height's extra row is left out.
            EXPECT_EQ(tiled.getOnImage()->getPixel(0, y), background->getPixel(0, c.height / 2 + y)) << y;
        }
        EXPECT_TRUE(tiled.getOnImage()->pixelSnap && tiled.getOnImage()->snapOutward);
        EXPECT_TRUE(tiled.getOnImage()->isDirty());
        background->forget();
    }

    CDIB* on = makeBackground(20, 10);
    CDIB* off = makeBackground(20, 10);
    {
        // With a second image given nothing is split: both are used whole and by reference. The
        // inner block destroys the control before the images are looked at again.
        nTiledButton tiled(on, fakeFont(), off);
        EXPECT_FALSE(tiled.ownsImages());
        EXPECT_EQ(tiled.getOnImage(), on);
        EXPECT_EQ(tiled.getOffImage(), off);
        EXPECT_TRUE(off->pixelSnap && off->snapOutward);
    }
    EXPECT_EQ(on->getHeight(), 10) << "shared images outlive the control";
    on->forget();
    off->forget();

    // Without a background there is no image to stretch, and drawBackground has to cope with that
    // by drawing nothing.
    nTiledButton none(nullptr, fakeFont());
    CRecordingDrawContext context(CRect(0, 0, 100, 100));
    none.drawBackground(&context, CRect(0, 0, 50, 20), none.getOnImage());
    EXPECT_TRUE(context.ops.empty());
}

// ---- the stretched background ------------------------------------------------------------------

TEST(TiledBackground, CapsAndMiddleSegmentsInSoftware)
{
    // The caps are 3 wide, and the middle of the image is its width less 6, so 14 for an image of
    // 20. A rectangle 40 wide leaves 34 between the caps: 14, 14 and a last part of 6. At width 4
    // both caps are still drawn whole and overlap.
    struct Case {
        const char* what;
        int imageWidth;
        double rectWidth;
        std::vector<double> middles;  // widths of the middle segments
    } cases[] = {
        {"narrower than the two caps", 20, 4, {}},
        {"caps and two whole middles", 20, 6 + 2 * 14, {14, 14}},
        {"a part of a middle at the end", 20, 40, {14, 14, 6}},
        {"an image without a middle", 6, 100, {}},
        {"an image narrower than its caps", 4, 100, {}},
        {"an image of one pixel", 1, 50, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDIB* background = makeBackground(c.imageWidth, 20);
        nTiledButton tiled(background, fakeFont());
        CRecordingDrawContext context(CRect(0, 0, 1000, 100));
        tiled.drawBackground(&context, CRect(10, 5, 10 + c.rectWidth, 15), tiled.getOffImage());
        const auto ops = context.opsOfKind("bitmap");
        // An image of 6 or less has no middle, so the space between the caps stays empty. A loop
        // stepping by that width of 0 or less would not end.
        ASSERT_EQ(ops.size(), c.middles.size() + 2);
        EXPECT_EQ(ops.front().rect, CRect(10, 5, 13, 15));
        EXPECT_EQ(ops.front().points.at(0), CPoint(0, 0));
        EXPECT_EQ(ops.back().rect, CRect(10 + c.rectWidth - 3, 5, 10 + c.rectWidth, 15));
        // The right cap is taken from the image's last 3 columns. For images narrower than that
        // the start goes negative: 1 - 3 = -2.
        EXPECT_EQ(ops.back().points.at(0), CPoint(c.imageWidth - 3, 0));
        // The middles start right after the left cap, at 10 + 3, and follow one another without
        // gaps. Each reads the image from column 3 again.
        double x = 13;
        for (size_t i = 0; i < c.middles.size(); ++i) {
            EXPECT_EQ(ops[i + 1].rect, CRect(x, 5, x + c.middles[i], 15)) << i;
            EXPECT_EQ(ops[i + 1].points.at(0), CPoint(3, 0));
            x += c.middles[i];
        }
        background->forget();
    }
}

TEST(TiledBackground, CapsAndMiddleQuadsOnTheOpenGLContext)
{
    // Here the caps are 4 image pixels, which is 4 / backing scale in points. At scale 2 a cap is
    // 2 points and a middle is (20 - 8) / 2 = 6, so a width of 50 leaves 46: seven whole middles
    // and one of 4.
    struct Case {
        const char* what;
        int imageWidth;
        float backing;
        double rectWidth;
        size_t middles;
        double lastMiddle;  // points
    } cases[] = {
        {"backing scale 1", 20, 1, 4 + 4 + 24 + 5, 3, 5},
        {"backing scale 2", 20, 2, 50, 8, 4},
        {"an image of 8 pixels has no middle", 8, 1, 100, 0, 0},
        {"nor one of 5", 5, 2, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDIB* background = makeBackground(c.imageWidth, 20);
        nTiledButton tiled(background, fakeFont());
        // The drawing scale stays at 2 while the backing scale changes, so a mix-up of the two
        // shows in the case with backing scale 1.
        QuadRecorder gl(c.backing, 2.0f);
        tiled.drawBackground(&gl, CRect(0, 0, c.rectWidth, 10), tiled.getOnImage());
        ASSERT_EQ(gl.quads.size(), c.middles + 2);
        const double cap = 4.0 / c.backing;
        EXPECT_EQ(gl.quads.front().rect, CRect(0, 0, cap, 10));
        EXPECT_EQ(gl.quads.front().offset, CPoint(0, 0));
        EXPECT_EQ(gl.quads.back().rect, CRect(c.rectWidth - cap, 0, c.rectWidth, 10));
        // Offsets are in points as well: for an image of 20 at scale 2 the right cap starts at (20
        // - 4) / 2 = 8.
        EXPECT_EQ(gl.quads.back().offset, CPoint((c.imageWidth - 4) / c.backing, 0));
        for (const auto& quad : gl.quads) {
            EXPECT_EQ(quad.bitmap, tiled.getOnImage());
            EXPECT_FLOAT_EQ(quad.scale, c.backing);
            EXPECT_FLOAT_EQ(quad.verticalScale, 0.5f) << "1 / the drawing scale";
        }
        // Quad 0 is the left cap, so the index c.middles is the last middle. It has to be cut to
        // end exactly where the right cap begins.
        if (c.middles) {
            EXPECT_EQ(gl.quads[1].offset, CPoint(cap, 0));
            EXPECT_DOUBLE_EQ(gl.quads[1].rect.width(), (c.imageWidth - 8) / c.backing);
            EXPECT_DOUBLE_EQ(gl.quads[c.middles].rect.width(), c.lastMiddle);
            EXPECT_DOUBLE_EQ(gl.quads[c.middles].rect.right, c.rectWidth - cap);
        }
        // The recorder also logs ordinary drawing through its base class, so an empty log shows
        // that the two roads are not mixed.
        EXPECT_TRUE(gl.ops.empty()) << "nothing through the toolkit";
        background->forget();
    }
}

// ---- the label ---------------------------------------------------------------------------------

TEST(TiledLabel, ColoursByStateAndSymbolSize)
{
    // The first state that holds picks the colour: disabled, then learned, then active, then idle.
    struct Case {
        bool disabled, learned, active;
        uint32_t colour;
    } cases[] = {
        {true, true, true, 0x8B3A0F},
        {false, true, true, 0x489660},
        {false, false, true, 0xCCCCCC},
        {false, false, false, 0x87A7BF},
    };
    for (const Case& c : cases) {
        ControlBench bench;
        nTiledButton tiled(nullptr, fakeFont());
        tiled.setDisabled(c.disabled);
        tiled.setMIDILearned(c.learned);
        CRecordingDrawContext context(CRect(0, 0, 100, 100));
        tiled.drawLabel(&context, CRect(10, 20, 70, 40), "ON", c.active);
        const auto call = lastText(bench);
        EXPECT_EQ(call.colour, c.colour);
        // The text box is the given rectangle with 2 taken off at the left and 2 at the bottom.
        EXPECT_EQ(call.rect, CRect(12, 20, 70, 38));
        EXPECT_EQ(call.hAlign, 1);
        EXPECT_TRUE(call.vCentre);
        EXPECT_EQ(call.size, 9);
        EXPECT_EQ(call.glow, 0);
        EXPECT_EQ(call.glowColour, 0x202020u);
        EXPECT_NE(call.slot, nullptr);
    }
    ControlBench bench;
    nTiledButton tiled(nullptr, fakeFont());
    CRecordingDrawContext context(CRect(0, 0, 100, 100));
    // A single character of two bytes in UTF-8. It is drawn at size 16, where the ordinary label
    // above gets 9.
    tiled.drawLabel(&context, CRect(0, 0, 40, 20), "\xC4\x93", false);
    EXPECT_EQ(lastText(bench).size, 16) << "a symbol";
}

// ---- tiledButton -------------------------------------------------------------------------------

TEST(TiledButton, ImageAndLabelByValueAndInvert)
{
    // The button counts as on when its value differs from the invert flag, and image, label and
    // colour all follow that one decision. With invert set, value 0 shows the on image and
    // "ACTIVE".
    struct Case {
        bool invert;
        float value;
        bool onImage;
        const char* label;
        uint32_t colour;
    } cases[] = {
        {false, 0, false, "BYPASS", 0x87A7BF},
        {false, 1, true, "ACTIVE", 0xCCCCCC},
        {true, 0, true, "ACTIVE", 0xCCCCCC},
        {true, 1, false, "BYPASS", 0x87A7BF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.invert << " " << c.value);
        ControlBench bench;
        CDIB* background = makeBackground(30, 36);
        auto* button = bench.attach(new tiledButton(CRect(0, 0, 60, 18), &bench.listener, 4, background, fakeFont(),
            "BYPASS", c.invert, "ACTIVE"));
        // The button has already cut its two images out of the background, so the test can release
        // its reference before the first draw.
        background->forget();
        button->setValue(c.value);
        auto recording = bench.record(button);
        // The first bitmap drawn is the left cap, which is enough to tell which image was
        // stretched.
        EXPECT_EQ(imagesDrawn(*recording).front(), c.onImage ? button->getOnImage() : button->getOffImage());
        EXPECT_EQ(lastText(bench).text, c.label);
        EXPECT_EQ(lastText(bench).colour, c.colour);
    }
}

TEST(TiledButton, ALeftClickToggles)
{
    ControlBench bench;
    auto* button = bench.attach(new tiledButton(CRect(0, 0, 60, 18), &bench.listener, 4, nullptr, fakeFont(), "X"));
    EXPECT_EQ(bench.down(5, 5, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(button->getValue(), 1);
    bench.down(5, 5, kLButton);
    EXPECT_EQ(button->getValue(), 0);
    // Each click is wrapped in a begin and an end around the value, so a host sees it as one
    // complete edit.
    EXPECT_EQ(bench.listener.script(), "B V1 E B V0 E");

    bench.listener.clear();
    CPoint where(5, 5);
    // Called on the button itself rather than through the frame, which can offer a refused click
    // to the listener. That way the empty log below speaks for the button alone.
    EXPECT_EQ(button->onMouseDown(where, kLButton | kApple), kMouseEventNotHandled) << "command-click passed on";
    EXPECT_EQ(button->onMouseDown(where, kRButton), kMouseEventNotHandled);
    button->setDisabled(true);
    // A disabled button still takes the click, so it does not fall through to something else, but
    // it changes no value and reports nothing.
    EXPECT_EQ(button->onMouseDown(where, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(button->getValue(), 0);
    EXPECT_EQ(bench.listener.kinds(), "");
    bench.record(button);
    EXPECT_EQ(lastText(bench).colour, 0x8B3A0Fu) << "a disabled button's label";
    // Drawing clears the dirty mark.
    EXPECT_TRUE(button->isDirty() == false);
    EXPECT_TRUE(button->isTypeOf("tiledButton"));
}

// The value picks just the text here, "LR" for 0 and "MS" for 1. The image stays the off one for
// both, unlike the plain tiled button.
TEST(TiledButton, MSButtonShowsItsModeOnTheOffImage)
{
    ControlBench bench;
    CDIB* background = makeBackground(30, 36);
    auto* button = bench.attach(new tiledMSButton(CRect(0, 0, 60, 18), &bench.listener, 4, background, fakeFont()));
    background->forget();
    for (float value : {0.0f, 1.0f}) {
        button->setValue(value);
        auto recording = bench.record(button);
        EXPECT_EQ(imagesDrawn(*recording).front(), button->getOffImage());
        EXPECT_EQ(lastText(bench).text, value ? "MS" : "LR");
    }
    // The loop left the value at 1, so one click brings it to 0.
    bench.down(5, 5, kLButton);
    EXPECT_EQ(button->getValue(), 0) << "toggles as a tiled button";
}

// The button is on from mouse-down to mouse-up and falls back by itself. The recordings are taken
// between the two events because the on image is visible just then.
TEST(TiledKickButton, OnWhilePressed)
{
    ControlBench bench;
    CDIB* background = makeBackground(30, 36);
    auto* kick = bench.attach(new tiledKickButton(CRect(0, 0, 60, 18), &bench.listener, 6, background, fakeFont(),
        "RESET"));
    background->forget();
    bench.down(5, 5, kLButton);
    auto pressed = bench.record(kick);
    EXPECT_EQ(imagesDrawn(*pressed).front(), kick->getOnImage());
    EXPECT_EQ(lastText(bench).colour, 0xCCCCCCu);
    bench.up(5, 5, kLButton);
    auto released = bench.record(kick);
    EXPECT_EQ(imagesDrawn(*released).front(), kick->getOffImage());
    EXPECT_EQ(lastText(bench).text, "RESET");

    // Once disabled, a press neither raises the value nor reaches the listener. The log is cleared
    // first because the press and release above were reported.
    kick->setDisabled(true);
    bench.listener.clear();
    bench.down(5, 5, kLButton);
    EXPECT_EQ(kick->getValue(), 0);
    EXPECT_EQ(bench.listener.kinds(), "");
}

TEST(TiledKickButton, UndoRedoTextIsLarger)
{
    ControlBench bench;
    auto* undo = bench.attach(new tiledUndoRedoButton(CRect(0, 0, 30, 20), &bench.listener, 7, nullptr, fakeFont(),
        "\xC4\x80"));
    bench.record(undo);
    EXPECT_EQ(lastText(bench).size, 16);
    EXPECT_EQ(lastText(bench).colour, 0x87A7BFu);
    undo->setDisabled(true);
    bench.record(undo);
    // The disabled colour is this class's own and carries an alpha byte, unlike the 0x8B3A0F of
    // the other tiled buttons.
    EXPECT_EQ(lastText(bench).colour, 0xC854626Cu);
    EXPECT_TRUE(undo->isTypeOf("tiledUndoRedoButton"));
    EXPECT_TRUE(undo->isTypeOf("tiledKickButton"));
}

// ---- menus ---------------------------------------------------------------------------------------

TEST(TiledMenu, EntriesFromTheTextAndUpperCasedLabels)
{
    // The separator in the text is a backslash followed by the letter n, two characters, not a
    // line break. For three entries the value 4 wraps to 4 mod 3 = 1, "B". With no entries the
    // label has to be empty, since there is no count to divide by.
    struct Case {
        const char* text;
        float value;
        size_t entries;
        const char* label;
    } cases[] = {
        {"A\\nB\\nC", 4, 3, "B"},     // index mod the entry count
        {"one\\ntwo", 1, 2, "TWO"},
        {"one\\ntwo", -3, 2, "ONE"},  // a negative index counts as 0
        {"\xC3\xA9t\xC3\xA9", 0, 1, "\xC3\xA9T\xC3\xA9"},  // ASCII letters only
        {nullptr, 2, 0, ""},          // no entries: no label
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        ControlBench bench;
        auto* menu = bench.attach(new tiledMenu(CRect(0, 0, 60, 18), &bench.listener, 8, nullptr, fakeFont(), c.text));
        EXPECT_EQ(size_t(menu->getNbEntries()), c.entries);
        menu->setValue(c.value);
        EXPECT_EQ(menu->labelText(), c.label);
        bench.text.clear();
        bench.record(menu);
        // An empty label is checked through labelText alone, so nothing is said here about what is
        // drawn for it.
        if (*c.label) {
            EXPECT_EQ(lastText(bench).text, c.label);
        }
    }
    ControlBench bench;
    auto* menu = bench.attach(new tiledMenu(CRect(0, 0, 60, 18), &bench.listener, 8, nullptr, fakeFont(), "one\\ntwo"));
    EXPECT_EQ(menu->getEntry(1)->getTitle(), "two") << "entries as written";
}

// The menu's value does not decide the image. It depends on whether the popup is open, and the
// invert flag swaps the two, so it takes a draw during the popup to see the second image.
TEST(TiledMenu, OnImageWhileOpenUnlessInverted)
{
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert);
        ControlBench bench;
        CDIB* background = makeBackground(30, 36);
        auto* menu = bench.attach(new tiledMenu(CRect(0, 0, 60, 18), &bench.listener, 8, background, fakeFont(),
            "a\\nb", invert));
        background->forget();
        DrawingPopup popup;
        popup.view = menu;
        // The test's own service takes the place of the one in use, because the bench's popup does
        // not draw the menu while it is open.
        appkit::PopupMenuService* previous = appkit::setPopupMenuService(&popup);
        auto closed = bench.record(menu);
        EXPECT_EQ(imagesDrawn(*closed).front(), invert ? menu->getOnImage() : menu->getOffImage());
        EXPECT_EQ(bench.down(5, 5, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        ASSERT_FALSE(popup.drawn.empty()) << "the popup opened";
        EXPECT_EQ(popup.drawn.front(), invert ? menu->getOffImage() : menu->getOnImage());
        // The service is local to this turn of the loop, so the earlier one is put back before it
        // goes out of scope.
        appkit::setPopupMenuService(previous);
    }
}

TEST(TiledMenu, RightAndCommandClicksAreTakenWithoutOpening)
{
    ControlBench bench;
    auto* menu = bench.attach(new tiledMenu(CRect(0, 0, 60, 18), &bench.listener, 8, nullptr, fakeFont(), "a\\nb"));
    CPoint where(5, 5);
    // The return value says handled although nothing happens, so the click goes no further. The
    // plain left click at the end shows that the menu can open at all.
    EXPECT_EQ(menu->onMouseDown(where, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(menu->onMouseDown(where, kLButton | kApple), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(bench.services.popup.opened.empty());
    menu->onMouseDown(where, kLButton);
    EXPECT_EQ(bench.services.popup.opened.size(), 1u);
}

TEST(TiledMenus, LabelsOfTheFixedMenus)
{
    // The label is looked up by value in a fixed table, separately from the entries. With three
    // labels the value 4 gives label 1, "EXT", and with the five rates the value 7 gives label 2,
    // "x4". The copy menu shows the same text whatever its value.
    ControlBench bench;
    tiledSCMenu sc(CRect(0, 0, 40, 18), &bench.listener, 1, nullptr, fakeFont());
    tiledSCMenu scNoMidi(CRect(0, 0, 40, 18), &bench.listener, 1, nullptr, fakeFont(), false);
    tiledSOptionMenu option(CRect(0, 0, 40, 18), &bench.listener, 1, nullptr, fakeFont());
    tiledCopyToMenu copyTo(CRect(0, 0, 40, 18), &bench.listener, 1, nullptr, fakeFont());
    tiledOSMenu oversampling(CRect(0, 0, 40, 18), &bench.listener, 1, nullptr, fakeFont());
    tiledListenMenu listen(CRect(0, 0, 40, 18), &bench.listener, 1, nullptr, fakeFont(), 99);
    tiledGraphMenu graph(CRect(0, 0, 40, 18), &bench.listener, 1, nullptr, fakeFont());
    struct Case {
        nTiledMenuBase* menu;
        float value;
        const char* label;
    } cases[] = {
        {&sc, 0, "INT"}, {&sc, 2, "MIDI"}, {&sc, 4, "EXT"}, {&sc, -1, "INT"},
        {&scNoMidi, 2, "MIDI"},  // index mod 3 although two entries
        {&option, 0, "A"}, {&option, 3, "D"}, {&option, -2, "A"},
        {&copyTo, 5, "COPY TO"},
        {&oversampling, 0, "x1"}, {&oversampling, 4, "x16"}, {&oversampling, 7, "x4"},
        {&listen, 0, "S/C EQ"}, {&listen, 1, "SPLIT"}, {&listen, 9, "DIFF"},
        {&graph, 0, "FREQ"}, {&graph, 2, "HISTORY"}, {&graph, 4, "TIME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << " at " << c.value);
        c.menu->setValue(c.value);
        EXPECT_EQ(c.menu->labelText(), c.label);
    }
    EXPECT_EQ(sc.getNbEntries(), 3);
    EXPECT_EQ(scNoMidi.getNbEntries(), 2);
    // Without the MIDI entry "Ext" moves up to index 1.
    EXPECT_EQ(scNoMidi.getEntry(1)->getTitle(), "Ext");
    // The last case for this menu was -1, so its value shows whether the negative index was
    // corrected in the control or just in the label.
    EXPECT_EQ(sc.getValue(), 0) << "a negative index is reset to 0";
    EXPECT_EQ(listen.getEntry(3)->getTitle(), "Pass-band");
    EXPECT_EQ(graph.getEntry(2)->getTitle(), "History");
}

TEST(TiledMenus, AnOptionMenuWithAnAlternateTagTellsItOnARightClick)
{
    ControlBench bench;
    auto* with = bench.attach(new tiledSOptionMenu(CRect(0, 0, 40, 18), &bench.listener, 11, nullptr, fakeFont(), 42));
    auto* without = bench.attach(new tiledSOptionMenu(CRect(50, 0, 90, 18), &bench.listener, 12, nullptr, fakeFont()));
    CPoint where(5, 5);
    // The menu takes on the alternate tag for the notification and then returns to its own. The
    // listener therefore sees 42, while getTag afterwards gives 11.
    EXPECT_EQ(with->onMouseDown(where, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_EQ(bench.listener.events().size(), 1u);
    EXPECT_EQ(bench.listener.events()[0].tag, 42);
    EXPECT_EQ(with->getTag(), 11) << "the tag is put back";
    EXPECT_TRUE(bench.services.popup.opened.empty());
    where = CPoint(55, 5);
    // The point is in frame coordinates, so it has to lie within the second menu's 50 to 90.
    without->onMouseDown(where, kRButton);
    EXPECT_EQ(bench.services.popup.opened.size(), 1u) << "without an alternate tag the menu opens";
}

// The five rates come first, then "Offline" with a submenu of its own. That submenu has "As
// Realtime" in front of the same five rates, hence six entries in both menus. It has to be a view
// of the frame whenever its parent is, so it is added and removed along with it.
TEST(TiledMenus, TheOversamplingMenusOfflineSubmenuJoinsTheParent)
{
    ControlBench bench;
    auto* menu = bench.attach(new tiledOSMenu(CRect(0, 0, 40, 18), &bench.listener, 1, nullptr, fakeFont()));
    ASSERT_EQ(menu->getNbEntries(), 6);
    EXPECT_EQ(menu->getEntry(5)->getTitle(), "Offline");
    COptionMenu* offline = menu->getOfflineMenu();
    ASSERT_EQ(menu->getEntry(5)->getSubmenu(), offline);
    ASSERT_EQ(offline->getNbEntries(), 6);
    EXPECT_EQ(offline->getEntry(0)->getTitle(), "As Realtime");
    EXPECT_EQ(offline->getEntry(5)->getTitle(), "x16");
    EXPECT_TRUE(bench.frame->isChild(offline));
    CPoint where(5, 5);
    EXPECT_EQ(menu->onMouseDown(where, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(bench.services.popup.opened.empty());
    // Keeps the menu alive while it is out of the frame. Adding it again hands this reference
    // back.
    menu->remember();
    bench.frame->removeView(menu);
    EXPECT_FALSE(bench.frame->isChild(offline));
    bench.frame->addView(menu);
    EXPECT_TRUE(bench.frame->isChild(offline)) << "back with the menu";
}

TEST(TiledMenus, TheListenMenuSendsItsListenTagOnARightClick)
{
    ControlBench bench;
    auto* menu = bench.attach(new tiledListenMenu(CRect(0, 0, 80, 18), &bench.listener, 1, nullptr, fakeFont(), 99));
    menu->setValue(3);
    CPoint where(5, 5);
    // The event carries the listen tag together with the menu's current value, so the listener
    // learns which entry is meant, and no popup opens.
    EXPECT_EQ(menu->onMouseDown(where, kLButton | kApple), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_EQ(bench.listener.events().size(), 1u);
    EXPECT_EQ(bench.listener.events()[0].tag, 99);
    EXPECT_EQ(bench.listener.events()[0].value, 3);
    EXPECT_TRUE(bench.services.popup.opened.empty());
    bench.text.clear();
    bench.record(menu);
    const auto calls = bench.text.calls();
    // The symbol is drawn first and the label second. Both go through the label's inset of 2: the
    // symbol's box of 24 starts at 2 and ends at 16 of 18, and the label, starting at 18, is drawn
    // from 20.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "\xC5\x87");
    EXPECT_EQ(calls[0].rect, CRect(2, 0, 24, 16)) << "the symbol in a 24-point box";
    EXPECT_EQ(calls[0].size, 16);
    EXPECT_EQ(calls[1].text, "PASS");
    EXPECT_EQ(calls[1].rect.left, 20) << "from left + 18";
}

TEST(TiledMenus, TheGraphMenuStepsWithTheWheel)
{
    ControlBench bench;
    auto* menu = bench.attach(new tiledGraphMenu(CRect(0, 0, 40, 18), &bench.listener, 3, nullptr, fakeFont()));
    EXPECT_TRUE(bench.wheel(5, 5, 0));
    EXPECT_EQ(bench.listener.kinds(), "") << "no distance, nothing";
    EXPECT_TRUE(bench.wheel(5, 5, 1));
    EXPECT_EQ(menu->getValue(), 1);
    // From value 1 a distance of 3 stops at 2, the last of the three entries. The next step up
    // stays there.
    bench.wheel(5, 5, 3);
    bench.wheel(5, 5, 1);
    EXPECT_EQ(menu->getValue(), 2) << "not past the last entry";
    bench.wheel(5, 5, -1);
    bench.wheel(5, 5, -1);
    bench.wheel(5, 5, -1);
    EXPECT_EQ(menu->getValue(), 0) << "not below 0";
    // Six wheel moves with a distance give six complete edits. Moves held at either end are
    // reported too, with the value unchanged.
    EXPECT_EQ(bench.listener.script(), "B V1 E B V2 E B V2 E B V1 E B V0 E B V0 E");
    bench.frame->setFocusView(menu);
    bench.wheel(5, 5, 1);
    EXPECT_EQ(bench.frame->getFocusView(), nullptr) << "the focus is cleared";
}

// The button keeps two things apart: its value, toggled by a left click, and a mask with one bit
// per menu entry, changed through the right-click menu. The mask starts at 1, so entry 0 is
// checked.
TEST(TiledMenus, TheLockButtonTogglesAndItsMenuChecks)
{
    ControlBench bench;
    CDIB* background = makeBackground(30, 36);
    auto* lock = bench.attach(new tiledLockMenuButton(CRect(0, 0, 40, 18), &bench.listener, 5, background,
        fakeFont()));
    background->forget();
    EXPECT_EQ(lock->getLockMask(), 1u);
    EXPECT_TRUE(lock->isCheckEntry(0));
    EXPECT_FALSE(lock->isCheckEntry(1));
    EXPECT_EQ(lock->getListener(), &bench.listener);

    bench.down(5, 5, kLButton);
    EXPECT_EQ(lock->getValue(), 1);
    EXPECT_EQ(bench.listener.script(), "B V1 E");
    auto on = bench.record(lock);
    EXPECT_EQ(imagesDrawn(*on).front(), lock->getOnImage());
    EXPECT_EQ(lastText(bench).text, "\xC4\x93");

    bench.listener.clear();
    // Choosing entry 2 flips bit 2, so the mask goes from 1 to 1 + 4 = 5. The item list recorded
    // at opening still shows the state before the choice.
    bench.services.popup.queueChoice({2});
    CPoint where(5, 5);
    lock->onMouseDown(where, kRButton);
    ASSERT_EQ(bench.services.popup.opened.size(), 1u);
    EXPECT_TRUE(bench.services.popup.opened[0].items[0].checked);
    EXPECT_EQ(lock->getLockMask(), 5u);
    EXPECT_TRUE(lock->isCheckEntry(2));
    EXPECT_EQ(lock->getValue(), 1) << "the menu leaves the toggle as it was";
    // A change of the mask is reported to the listener as a full edit as well, though the button's
    // value is the same.
    EXPECT_EQ(bench.listener.kinds(), "BVE");
    EXPECT_EQ(lock->onMouseDown(where, kLButton | kApple), kMouseEventNotHandled);

    lock->setValue(0);
    bench.record(lock);
    // The symbol follows the value: this one for 0, and the one checked earlier for 1.
    EXPECT_EQ(lastText(bench).text, "\xC4\x92");
}

// The text gives three labels, for unlinked and for the two directions. The menu's entries are not
// those labels but commands built from the second and third.
TEST(TiledMenus, TheLinkButtonStepsAndOffersItsMenuWhileLinked)
{
    ControlBench bench;
    CDIB* background = makeBackground(30, 36);
    auto* link = bench.attach(new nLinkButton(CRect(0, 0, 40, 18), &bench.listener, 5, background, fakeFont(),
        "OFF\\nL>R\\nR>L", 77));
    background->forget();
    EXPECT_EQ(link->getEntry(0)->getTitle(), "Relink");
    EXPECT_EQ(link->getEntry(1)->getTitle(), "Copy L>R->R>L");
    EXPECT_EQ(link->getEntry(2)->getTitle(), "Copy R>L->L>R");

    // A left click goes from 0 to 1 and from then on switches between 1 and 2. It does not lead
    // back to 0, the unlinked state.
    struct Step {
        float after;
        const char* label;
    } steps[] = {{1, "L>R"}, {2, "R>L"}, {1, "L>R"}};
    for (const Step& s : steps) {
        bench.listener.clear();
        bench.down(5, 5, kLButton);
        EXPECT_EQ(link->getValue(), s.after);
        ASSERT_EQ(bench.listener.events().size(), 1u);
        // The event goes out under the other tag, 77, and the button's own tag is in place again
        // afterwards.
        EXPECT_EQ(bench.listener.events()[0].tag, 77);
        EXPECT_EQ(link->getTag(), 5);
        auto recording = bench.record(link);
        // The off image is used for both linked values, so the label alone tells the direction.
        EXPECT_EQ(imagesDrawn(*recording).front(), link->getOffImage());
        EXPECT_EQ(lastText(bench).text, s.label);
    }
    link->setValue(7);
    EXPECT_EQ(link->labelText(), "L>R") << "other values show the second label";

    CPoint where(5, 5);
    link->setValue(0);
    EXPECT_EQ(link->onMouseDown(where, kRButton), kMouseEventNotHandled) << "unlinked: no menu";
    EXPECT_TRUE(bench.services.popup.opened.empty());
    // Any right click before this was refused because the value was 0. Linked, the same click
    // opens the menu.
    link->setValue(1);
    EXPECT_EQ(link->onMouseDown(where, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(bench.services.popup.opened.size(), 1u);
    EXPECT_EQ(link->onMouseDown(where, kMButton), kMouseEventNotHandled);

    nLinkButton short_(CRect(0, 0, 40, 18), &bench.listener, 5, nullptr, fakeFont(), "ONE", 77);
    // The text holds one label, so the one for value 2 does not exist and the lookup must not run
    // past the end.
    short_.setValue(2);
    EXPECT_EQ(short_.labelText(), "") << "missing labels are empty";
}

TEST(TiledCopies, EveryClassCopiesWithItsLabelAndSharedImages)
{
    ControlBench bench;
    CDIB* background = makeBackground(30, 36);
    const CRect r(0, 0, 60, 18);
    const TrueTypeFont* f = fakeFont();
    CControlListener* l = &bench.listener;
    // Each control is made with one reference, which the loop releases halfway through its checks.
    struct Case {
        CControl* control;
        const char* className;
    } cases[] = {
        {new tiledButton(r, l, 1, background, f, "ON"), "tiledButton"},
        {new tiledMSButton(r, l, 1, background, f), "tiledMSButton"},
        {new tiledKickButton(r, l, 1, background, f, "GO"), "tiledKickButton"},
        {new tiledUndoRedoButton(r, l, 1, background, f, "U"), "tiledUndoRedoButton"},
        {new tiledMenu(r, l, 1, background, f, "a\\nb"), "tiledMenu"},
        {new tiledSCMenu(r, l, 1, background, f), "tiledSCMenu"},
        {new tiledSOptionMenu(r, l, 1, background, f, 4), "tiledSOptionMenu"},
        {new tiledCopyToMenu(r, l, 1, background, f), "tiledCopyToMenu"},
        {new tiledOSMenu(r, l, 1, background, f), "tiledOSMenu"},
        {new tiledListenMenu(r, l, 1, background, f, 9), "tiledListenMenu"},
        {new tiledGraphMenu(r, l, 1, background, f), "tiledGraphMenu"},
        {new tiledLockMenuButton(r, l, 1, background, f), "tiledLockMenuButton"},
        {new nLinkButton(r, l, 1, background, f, "a\\nb\\nc", 3), "nLinkButton"},
    };
    // All the controls are built by now and hold their own images, so the background itself is no
    // longer needed.
    background->forget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_TRUE(c.control->isTypeOf(c.className));
        c.control->setValue(1);
        // The disabled flag belongs to the tiled part of the class, which is reached from the
        // CControl pointer by a dynamic cast across to the other base.
        dynamic_cast<nTiledButton*>(c.control)->setDisabled(true);
        CView* copy = c.control->newCopy();
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->isTypeOf(c.className));
        auto* original = dynamic_cast<nTiledButton*>(c.control);
        auto* copied = dynamic_cast<nTiledButton*>(copy);
        ASSERT_NE(copied, nullptr);
        // The pointers are equal: a copy does not cut the background again but shares the images
        // already made.
        EXPECT_EQ(copied->getOnImage(), original->getOnImage());
        EXPECT_TRUE(copied->isDisabled());
        EXPECT_EQ(dynamic_cast<CControl*>(copy)->getValue(), 1);
        if (auto* menu = dynamic_cast<nTiledMenuBase*>(c.control)) {
            EXPECT_EQ(dynamic_cast<nTiledMenuBase*>(copy)->labelText(), menu->labelText());
        }
        bench.text.clear();
        CRecordingDrawContext context(CRect(0, 0, 100, 100));
        copy->draw(&context);
        EXPECT_FALSE(bench.text.calls().empty());
        // The original is released while the copy lives, so the next check fails if the images
        // belonged to the original alone.
        c.control->forget();
        EXPECT_TRUE(copied->getOnImage()->hasPixels()) << "the copy keeps the shared image";
        copy->forget();
    }
    // A copied lock button's menu reports to the copy.
    tiledLockMenuButton lock(r, l, 1, nullptr, f);
    CView* copy = lock.newCopy();
    // The copy has to answer with the outside listener, not with the object that receives its own
    // menu's choices.
    EXPECT_EQ(dynamic_cast<CControl*>(copy)->getListener(), l);
    copy->forget();
}
