// The keyboard: key widths, the note under the pointer, mouse tracking, drawing and deferred sizes.
#include "PeripheryFixture.h"
#include "nKeyboard.h"

using namespace controltest;

namespace {
// Pixel words in 0xAARRGGBB form. The drawing test compares them exactly, so its sample points
// have to lie in a flat part of a key or right on an outline, not on a blended edge.
constexpr uint32_t kGrey = 0xFFBBBBBBu;
constexpr uint32_t kHover = 0xFF8BAFC6u;
constexpr uint32_t kSelected = 0xFFBE8F57u;
constexpr uint32_t kBlack = 0xFF000000u;
} // namespace

// The width is shared among the 75 white keys of MIDI notes 0 to 127: ten octaves of 7, plus C, D,
// E, F and G. 750 / 75 gives 10, and a black key takes 0.439453125 of that.
TEST(Keyboard, KeyWidthsFollowTheViewWidth)
{
    int owner = 0;
    nKeyboard keyboard(CRect(0, 0, 750, 40), nullptr, 3, &owner);
    EXPECT_DOUBLE_EQ(keyboard.getWhiteKeyWidth(), 10);
    EXPECT_DOUBLE_EQ(keyboard.getBlackKeyWidth(), 4.39453125);
    EXPECT_EQ(keyboard.getValue(), -1) << "no note selected";
    EXPECT_EQ(keyboard.getOwnerData(), &owner);
}

// A black key straddles the border of two white keys, so in the upper part a point within half its
// width (about 2.2) of the border belongs to it. x 9 and x 11 both give note 1, while x 15 is too
// far from either border and gives 2. In the lower part just the white key counts.
TEST(Keyboard, TheNoteUnderThePointer)
{
    // The view starts at (100, 50), so the lookup fails here if noteAt forgets to subtract the
    // view's origin.
    nKeyboard keyboard(CRect(100, 50, 850, 90), nullptr, 0, nullptr);
    struct Case {
        const char* what;
        double x, y;  // relative to the view
        int note;
    } cases[] = {
        {"the first white key's upper left", 0.5, 5, 0},
        {"its upper right, within half a black key", 9, 5, 1},
        {"its lower right", 9, 35, 0},
        {"D's upper left", 11, 5, 1},
        {"D's middle", 15, 5, 2},
        {"E's upper left", 21, 5, 3},
        {"F's upper left: no black key there", 30.5, 5, 5},
        {"F's upper right", 38.5, 5, 6},
        {"B's upper right: no black key there", 69.5, 5, 11},
        {"the second octave's C", 75, 35, 12},
        {"the last white key (G) upper right: 127, not 128", 749, 5, 127},
        {"the last white key lower", 745, 35, 127},
        {"left of the view", -5, 5, 0},
        {"right of the view", 800, 5, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keyboard.noteAt(CPoint(100 + c.x, 50 + c.y)), c.note);
    }
    // A view of zero width gives a white key width of 0. The expected answer is the same 127 that
    // a point right of the view gets.
    nKeyboard empty(CRect(0, 0, 0, 0), nullptr, 0, nullptr);
    EXPECT_EQ(empty.noteAt(CPoint(0, 0)), 127) << "no width: nothing is inside";
}

// At y 30 the pointer is below the black keys, so the white key index decides: x 15 is key 1 (D,
// note 2), x 45 is key 4 (G, note 7) and x 55 is key 5 (A, note 9). Value and hover note move
// together during a drag and part after the release.
TEST(Keyboard, PressDragAndHover)
{
    ControlBench bench;
    auto* keyboard = bench.attach(new nKeyboard(CRect(0, 0, 750, 40), &bench.listener, 3, nullptr));
    EXPECT_EQ(bench.down(15, 30, kRButton), kMouseEventNotHandled);
    EXPECT_EQ(keyboard->getValue(), -1);
    bench.listener.clear();  // the frame offered the right click to the listener
    EXPECT_EQ(bench.down(15, 30, kLButton), kMouseEventHandled);
    EXPECT_EQ(keyboard->getValue(), 2);
    EXPECT_TRUE(keyboard->isDragging());
    bench.move(45, 30, kLButton);
    EXPECT_EQ(keyboard->getValue(), 7) << "the value follows while dragging";
    EXPECT_EQ(keyboard->getHoverNote(), 7);
    bench.up(45, 30, kLButton);
    EXPECT_FALSE(keyboard->isDragging());
    bench.move(55, 30, 0);
    EXPECT_EQ(keyboard->getHoverNote(), 9);
    EXPECT_EQ(keyboard->getValue(), 7) << "hovering does not select";
    CPoint out(900, 30);
    keyboard->onMouseExited(out, 0);
    EXPECT_EQ(keyboard->getHoverNote(), -1);
    // The listener was cleared after the right click, so this covers the press, the drag, the
    // release, the hover and the exit.
    EXPECT_EQ(bench.listener.kinds(), "") << "the owner reads the value; nobody is told";
}

// White keys are 10 wide, so x 10 is the C/D border, with a black key above and an outline below.
// x 30 is the E/F border, which has no black key, and there the outline runs the full height. Note
// 127 is the last white key, from x 740 to 750.
TEST(Keyboard, DrawsKeysOutlinesAndMarks)
{
    struct Case {
        const char* what;
        int selected;
        CPoint hoverAt;  // where the mouse hovers; none left of x 0
        std::vector<std::pair<CPoint, uint32_t>> pixels;
    } cases[] = {
        {"nothing marked", -1, {-1, 0},
            {{{5, 35}, kGrey}, {{10, 5}, kBlack}, {{10, 35}, kBlack}, {{30, 5}, kBlack}, {{30, 35}, kBlack},
                {{5, 0}, kBlack}, {{15, 35}, kGrey}, {{20, 35}, kBlack}}},
        {"C selected, D hovered", 0, {15, 35}, {{{5, 35}, kSelected}, {{15, 35}, kHover}, {{10, 5}, kBlack}}},
        {"a selected black key is not covered by its outline", 1, {-1, 0},
            {{{10, 5}, kSelected}, {{10, 35}, kBlack}, {{5, 35}, kGrey}}},
        {"the hover mark gives way to the selection", 4, {25, 35}, {{{25, 35}, kSelected}}},
        {"the last key", 127, {-1, 0}, {{{745, 35}, kSelected}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlBench bench;
        auto* keyboard = bench.attach(new nKeyboard(CRect(0, 0, 750, 40), nullptr, 0, nullptr));
        keyboard->setValue(float(c.selected));
        if (c.hoverAt.x >= 0)
            bench.move(c.hoverAt.x, c.hoverAt.y, 0);
        // The fill differs from the four key colours, so a pixel the keyboard leaves unpainted
        // cannot pass for a drawn one.
        PixelCanvas canvas(750, 40, 0xFF204060u);
        keyboard->draw(&canvas.context());
        for (const auto& [point, pixel] : c.pixels)
            EXPECT_EQ(canvas.at(int(point.x), int(point.y)), pixel) << point.x << "," << point.y;
        EXPECT_EQ(canvas.inkOutside(CRect(0, 0, 750, 40)), 0);
    }
}

// setViewSize just stores the rectangle. getViewSize and checkUpdate already answer with it, while
// getViewRect and the key widths keep the old size until draw applies it and rebuilds the bitmap:
// 385 - 10 = 375 wide, and 375 / 75 = 5 a key.
TEST(Keyboard, ANewSizeTakesEffectAtTheNextDraw)
{
    nKeyboard keyboard(CRect(0, 0, 750, 40), nullptr, 0, nullptr);
    keyboard.setViewSize(CRect(10, 10, 385, 50));
    CRect answered;
    EXPECT_EQ(keyboard.getViewSize(answered), CRect(10, 10, 385, 50));
    EXPECT_EQ(keyboard.getViewRect(), CRect(0, 0, 750, 40)) << "not yet applied";
    EXPECT_DOUBLE_EQ(keyboard.getWhiteKeyWidth(), 10);
    // This area lies below the old view's bottom at 40 but inside the new one, so a true answer
    // can come only from the pending size.
    EXPECT_TRUE(keyboard.checkUpdate(CRect(300, 45, 310, 48)));
    PixelCanvas canvas(400, 60);
    keyboard.draw(&canvas.context());
    EXPECT_EQ(keyboard.getViewRect(), CRect(10, 10, 385, 50));
    EXPECT_DOUBLE_EQ(keyboard.getWhiteKeyWidth(), 5);
    EXPECT_EQ(keyboard.getBitmap()->getWidth(), 375);
    EXPECT_EQ(canvas.inkOutside(CRect(10, 10, 385, 50)), 0);
    EXPECT_GT(canvas.inkInside(CRect(10, 10, 385, 50)), 0);

    // A view without area draws nothing.
    keyboard.setViewSize(CRect(10, 10, 10, 50));
    // Without clearing, the ink of the draw before would still be there and the bounds could not
    // be empty.
    canvas.clear();
    keyboard.draw(&canvas.context());
    EXPECT_EQ(canvas.inkBounds(), CRect());
}

TEST(Keyboard, ACopyHasItsOwnBitmap)
{
    int owner = 0;
    nKeyboard keyboard(CRect(0, 0, 150, 20), nullptr, 8, &owner);
    keyboard.setValue(60);
    // newCopy hands its reference to the caller, which is why the test ends with forget. The owner
    // pointer is carried over as it is, so both keyboards point at the same owner.
    CView* copy = keyboard.newCopy();
    auto* copied = dynamic_cast<nKeyboard*>(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->getBitmap(), keyboard.getBitmap());
    EXPECT_EQ(copied->getValue(), 60);
    EXPECT_EQ(copied->getTag(), 8);
    EXPECT_EQ(copied->getOwnerData(), &owner);
    EXPECT_TRUE(copied->isTypeOf("nKeyboard"));
    copy->forget();
}

TEST(Keyboard, Picture)
{
    ControlBench bench;
    auto* keyboard = bench.attach(new nKeyboard(CRect(0, 0, 750, 40), nullptr, 0, nullptr));
    keyboard->setValue(61);
    // 37.5 key widths is the middle of white key 37, which is 5 octaves and 2 keys: note 5 * 12 +
    // 4 = 64. The selected 61 is the black key just above that octave's C.
    bench.move(keyboard->getWhiteKeyWidth() * 37.5, 35, 0);  // the E above
    PixelCanvas canvas(750, 40);
    keyboard->draw(&canvas.context());
    EXPECT_TRUE(writePNG(canvas.pixels(), peripherytest::picturePath("keyboard.png")));
}
