// Name texts, the dynamic menu, snapped and dual texts, word wrap and the two tooltips, on the
// fixed text metrics (every character is half its size wide).
#include "ControlHarness.h"
#include "Labels.h"
#include "NameTexts.h"

#include <functional>

using namespace controltest;

namespace {

// Three bytes in UTF-8 but one character, so on the fixed metrics it takes 5 units at size 10,
// like a letter.
const std::string kEllipsis = "\xE2\x80\xA6";

bool endsWith(const std::string& s, const std::string& tail)
{
    // The size test must come first: with a tail longer than s the unsigned subtraction would wrap
    // around and compare() would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// True when every byte sequence of s is a whole UTF-8 character.
bool wholeCharacters(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        // The cast keeps bytes from 0x80 up positive where plain char is signed; the length is
        // chosen from this lead byte.
        const size_t n = utf8CharLength(static_cast<unsigned char>(s[i]));
        // A character cut off at the end of s fails here, before the loop below could index past
        // the string.
        if (i + n > s.size())
            return false;
        // The bytes after the lead byte must have the form 10xxxxxx, which the mask 0xC0 isolates
        // as 0x80.
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

TEST(WordWrap, WholeWordsSplitWordsAndTheCutLastLine)
{
    FixedTextDrawer metrics;  // size 10: 5 units a character
    // The scope receives a pointer to metrics, so metrics is declared first and destroyed last.
    ScopedTextDrawer scope(&metrics);
    // A width of 30 holds six characters of 5 units. The long word therefore becomes "abcde-",
    // five letters and the hyphen, and a cut last line keeps five characters before its ellipsis.
    // The truncated flag is also true when a word was merely split and no letter was lost, as
    // "abcdefghij" on three lines shows; a break between words leaves it false.
    struct Case {
        const char* text;
        float width;
        int lines;
        std::vector<std::string> expected;
        bool truncated;
    } cases[] = {
        {"abc", 100, 2, {"abc"}, false},
        {"", 100, 2, {""}, false},
        {"aa bb cc", 30, 2, {"aa bb", "cc"}, false},  // two words fit, the third goes down
        {"abcdefghijklmnopqrstuvwxyz", 30, 2, {"abcde-", "fghij" + kEllipsis}, true},
        {"abcdefghij", 30, 3, {"abcde-", "fghij"}, true},
        {"aaaa bbbb", 30, 1, {"aaaa " + kEllipsis}, true},
        {"aaaa bbbb cccc", 30, 2, {"aaaa", "bbbb " + kEllipsis}, true},
        {"ab cd", 3, 5, {"a-", "b", "c-", "d"}, true},  // each character wider than the line goes alone
    };
    for (const Case& c : cases) {
        const WrappedText w = wrapTextLines(c.text, c.width, c.lines, fakeFont(), 10);
        EXPECT_EQ(w.lines, c.expected) << c.text;
        EXPECT_EQ(w.truncated, c.truncated) << c.text;
        // The limit is an upper bound: "ab cd" may use five lines and takes four. The cast avoids
        // comparing signed with unsigned.
        EXPECT_LE(int(w.lines.size()), c.lines);
    }
    // Room for zero lines gives an empty list, unlike an empty text, which gives one empty line.
    EXPECT_TRUE(wrapTextLines("abc", 10, 0, fakeFont(), 10).lines.empty());
}

TEST(WordWrap, MovesWholeCharactersAndBoundsTheLastLine)
{
    FixedTextDrawer metrics;
    ScopedTextDrawer scope(&metrics);
    // Each of these characters is two bytes long, so a wrap that counted bytes could split one in
    // the middle.
    std::string cyrillic;
    for (int i = 0; i < 40; ++i)
        cyrillic += "\xD0\x96";
    // 33 is no multiple of 5: six characters (30 units) fit and a seventh would not. The text has
    // 81 characters against room for 18, so the third line has to be cut.
    const WrappedText w = wrapTextLines((cyrillic + " " + cyrillic).c_str(), 33, 3, fakeFont(), 10);
    // Stops the test before w.lines[2] is read from a shorter list.
    ASSERT_EQ(w.lines.size(), 3u);
    for (const std::string& line : w.lines) {
        EXPECT_TRUE(wholeCharacters(line)) << line;
        EXPECT_LE(metrics.widthOf(line.c_str(), 10), 33.f);
    }
    EXPECT_TRUE(endsWith(w.lines[2], kEllipsis));

    // Hundreds of bytes left for the last line: it is bounded and still ends in the ellipsis.
    std::string many;
    // Builds 890 bytes: ten words of 3 bytes, ninety of 4 and a hundred of 5, spaces included.
    for (int i = 0; i < 200; ++i)
        many += "w" + std::to_string(i) + " ";
    // 400 units hold 80 characters, so here it is the width that cuts the line, long before 255
    // bytes.
    const WrappedText bounded = wrapTextLines(many.c_str(), 400, 1, fakeFont(), 10);
    ASSERT_EQ(bounded.lines.size(), 1u);
    EXPECT_LE(bounded.lines[0].size(), 255u);
    EXPECT_TRUE(endsWith(bounded.lines[0], kEllipsis));
    // What the buffer cut is marked even where the rest would fit the width.
    const WrappedText wide = wrapTextLines((std::string(200, 'x') + " " + many).c_str(), 1300, 1, fakeFont(), 10);
    // 1300 units would hold 260 characters, more than the 255 bytes allowed, so in this case the
    // byte limit cuts first and the ellipsis has to fit within it too.
    ASSERT_EQ(wide.lines.size(), 1u);
    EXPECT_TRUE(endsWith(wide.lines[0], kEllipsis));
    EXPECT_LE(wide.lines[0].size(), 255u);
}

// A name text on tag 3, whose text the bench's editor supplies. Its box runs from 10 to 70, which
// is 60 units or twelve characters at size 10.
struct NameFixture {
    NameFixture()
    {
        // Set before the control is created, so that the first drawing already finds the long
        // name.
        bench.editor.setText(3, "A rather long preset name");  // 25 characters: 125 units at size 10
        name = bench.attach(new CNameTTText(CRect(10, 10, 70, 30), &bench.listener, 3, &bench.editor, fakeFont(), 1,
            0.1, 0, 0, 10, 0xff8bafc6, false, 0x2e6288, 0, true));
    }
    ControlBench bench;
    // A plain pointer that the fixture does not delete; it is for use while bench exists.
    CNameTTText* name;
};

TEST(NameText, FitsWithAnEllipsisAndOffersATooltipOnlyWhenCut)
{
    NameFixture f;
    f.name->setValue(0);
    // The fitted text is read after a drawing. The same order, new text, then setValue(), then
    // record(), is kept for the later changes in this test.
    f.bench.record(f.name);
    const std::string shown = f.name->getFittedText();
    EXPECT_TRUE(endsWith(shown, kEllipsis));
    EXPECT_LE(f.bench.text.widthOf(shown.c_str(), 10), 60.f);
    // Eleven characters and the ellipsis make 12 x 5 = 60 units, exactly the box's width: a text
    // that just fills the box counts as fitting.
    EXPECT_EQ(shown, "A rather lo" + kEllipsis);
    EXPECT_TRUE(f.name->hasMouseoverTooltip());
    // The tooltip is given the name's own tag, under which the editor holds the uncut text.
    EXPECT_EQ(f.name->getTooltipTag(), 3);

    f.bench.editor.setText(3, "Short");
    f.name->setValue(0.5f);
    f.bench.record(f.name);
    EXPECT_EQ(f.name->getFittedText(), "Short");
    EXPECT_FALSE(f.name->hasMouseoverTooltip());
    EXPECT_EQ(f.bench.text.calls().back().text, "Short");

    // A box too narrow even for the ellipsis ends the fitting loop at the ellipsis.
    f.name->setViewSize(CRect(10, 10, 12, 30));
    // The box is 2 units wide and the ellipsis needs 5. It is kept although it sticks out, and
    // because "Short" was cut the tooltip is offered again.
    f.bench.record(f.name);
    EXPECT_EQ(f.name->getFittedText(), kEllipsis);
    EXPECT_TRUE(f.name->hasMouseoverTooltip());
}

TEST(NameText, LearnedAndLinkedColoursButDisabledKeepsItsColour)
{
    NameFixture f;
    // The steps run on one control and are not undone, so their order matters. The text is still
    // disabled when it becomes linked, and still linked when it becomes learned. The expected
    // colours thus show that learned wins over linked, and that linked wins over the colour from
    // the constructor, which disabling leaves alone.
    struct Step {
        std::function<void()> change;
        uint32_t colour;
    } steps[] = {
        {[&] { f.name->setDisabled(true); }, 0xff8bafc6u},
        {[&] { f.name->setLinked(true); }, 0x858132u},
        {[&] { f.name->setMIDILearned(true); }, 0x489660u},
    };
    for (auto& s : steps) {
        s.change();
        f.bench.record(f.name);
        EXPECT_EQ(f.bench.text.calls().back().colour, s.colour);
    }
}

TEST(NameText, PlainClicksDragTheNameButNotTheMultiLineText)
{
    ControlBench bench;
    bench.editor.setText(3, "Name");
    auto* name = bench.attach(new CNameTTText(CRect(10, 10, 70, 30), &bench.listener, 3, &bench.editor, fakeFont(),
        1, 0.1, 0, 0, 10, 0xff8bafc6, false, 0x2e6288, 0, true));
    auto* lines = bench.attach(new CMultiLineNameTTText(CRect(10, 40, 70, 80), &bench.listener, 4, &bench.editor,
        fakeFont(), 0, 10, 2));
    // "Handled" keeps the mouse with the name for the drag. The multi-line text below answers "not
    // handled" to the same click and starts none.
    EXPECT_EQ(bench.down(20, 20, kLButton), kMouseEventHandled);
    EXPECT_TRUE(name->isDragging());
    // Ends the drag before the next press, which is meant for the other control.
    bench.up(20, 20, kLButton);
    EXPECT_EQ(bench.down(20, 50, kLButton), kMouseEventNotHandled);
    EXPECT_FALSE(lines->isDragging());
    // A double click opens typed entry, unless typed entry is off (then it is a plain click).
    lines->setTypedEntryDisabled(true);
    EXPECT_EQ(bench.down(20, 50, kLButton | kDoubleClick), kMouseEventNotHandled);
    lines->setTypedEntryDisabled(false);
    // Typed entry needs no move or release events, so the answer differs from that of a drag.
    EXPECT_EQ(bench.down(20, 50, kLButton | kDoubleClick), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_NE(bench.field(), nullptr);
    EXPECT_TRUE(lines->isEditing());
}

TEST(MultiLineText, DrawsEachLineInItsBandAndOffersATooltipWhenSplit)
{
    ControlBench bench;
    bench.editor.setText(4, "aa bb cc");
    // The box is six characters wide and 40 high for two lines, which gives bands of 20 units: 0
    // to 20 and 20 to 40.
    auto* text = bench.attach(new CMultiLineNameTTText(CRect(0, 0, 30, 40), &bench.listener, 4, &bench.editor,
        fakeFont(), 1, 10, 2));
    text->setValue(0);
    bench.record(text);
    ASSERT_EQ(text->getLines(), (std::vector<std::string>{"aa bb", "cc"}));
    // A wrap between words hides nothing, so no tooltip is offered; the split word further down
    // does ask for one.
    EXPECT_FALSE(text->hasMouseoverTooltip());
    const auto calls = bench.text.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].rect, CRect(0, 20, 30, 40));
    // Each line is drawn with its own slot, so the two lines do not share one.
    EXPECT_NE(calls[0].slot, calls[1].slot);
    bench.editor.setText(4, "abcdefghijklmnop");
    text->setValue(0);
    bench.record(text);
    EXPECT_TRUE(text->hasMouseoverTooltip());
}

// The menu carries two tags: the wheel reports under 527, which also names its text, and a click
// asks for the menu under 530.
struct MenuFixture {
    MenuFixture()
    {
        bench.editor.setText(527, "Channel 1");
        menu = bench.attach(new DynamicMenu(CRect(10, 10, 110, 30), &bench.listener, 527, 530, &bench.editor,
            fakeFont(), 0, 10, 0xff8bafc6));
        menu->setValue(0);
    }
    ControlBench bench;
    DynamicMenu* menu;
};

TEST(DynamicMenu, TheWheelLockIgnoresTheWheelAndUnlockedItStepsUnderItsTag)
{
    MenuFixture f;
    // The lock is on from construction. A locked menu returns false for the wheel and sends the
    // listener nothing.
    EXPECT_FALSE(f.bench.wheel(50, 20, 1));
    EXPECT_EQ(f.bench.listener.kinds(), "");
    f.menu->setWheelLock(false);
    EXPECT_TRUE(f.bench.wheel(50, 20, 1));
    // Closes the edit that the first wheel step opened. Without it the two steps would not be
    // logged as separate pairs of B and E.
    f.bench.endWheelBurst();
    EXPECT_TRUE(f.bench.wheel(50, 20, -1));
    f.bench.endWheelBurst();
    // The values are codes for the direction and not a running value: a turn of 1 is sent as -1
    // and a turn of -1 as -2.
    EXPECT_EQ(f.bench.listener.script(), "B V-1 E B V-2 E");
    for (const auto& e : f.bench.listener.events()) {
        if (e.kind == ListenerEvent::Value) {
            EXPECT_EQ(e.tag, 527);
        }
    }
    f.menu->setWheelTag(600);
    f.bench.listener.clear();
    f.bench.wheel(50, 20, 2);
    f.bench.endWheelBurst();
    // Event 0 is the Begin, so the value sent under the new wheel tag is event 1.
    EXPECT_EQ(f.bench.listener.events()[1].tag, 600);
}

TEST(DynamicMenu, AClickAsksForTheMenuEvenWhenDisabledAndTheTriangleFollowsTheText)
{
    MenuFixture f;
    // Disabling does not stop the click: the request still goes out, once, with value 0.
    f.menu->setDisabled(true);
    EXPECT_EQ(f.bench.down(50, 20, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_EQ(f.bench.listener.events().size(), 1u);
    EXPECT_EQ(f.bench.listener.events()[0].tag, 530);
    EXPECT_EQ(f.bench.listener.events()[0].value, 0.f);
    EXPECT_FALSE(f.menu->wantsFocus());

    f.menu->setTriangle(true, 0xffbe8f57);
    // Drops the calls recorded so far, so that the two expected below, the text and then the
    // triangle, come from this drawing.
    f.bench.text.clear();
    f.bench.record(f.menu);
    const auto calls = f.bench.text.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "Channel 1");
    EXPECT_EQ(calls[1].text, "\xC4\x8A");
    EXPECT_EQ(calls[1].rect.left, 10 + 45 + 5);  // nine characters of 5 units, then 5 units
    EXPECT_EQ(calls[1].colour, 0xffbe8f57u);

    // Without a listener nothing is sent anywhere.
    DynamicMenu alone(CRect(0, 0, 50, 20), nullptr, 1, 2, nullptr, fakeFont(), 0, 10, 0);
    // Unlocked on purpose: with the lock on, the wheel would be refused before a missing listener
    // could matter.
    alone.setWheelLock(false);
    CPoint where(5, 5);
    EXPECT_EQ(alone.onMouseDown(where, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_TRUE(alone.onWheel(where, 1.f, 0));
}

TEST(SnappedText, SnapModesAndTheSnapTag)
{
    // In mode 2 a plain left drag snaps and shift turns that off. In mode 1 it takes the option
    // key, and in mode 0 shift or the right button.
    struct Case {
        int mode;
        CButtonState buttons;
        bool snaps;
    } modes[] = {
        {2, kLButton, true}, {2, kLButton | kShift, false}, {2, kRButton, false},
        {1, kLButton, false}, {1, kLButton | kAlt, true},
        {0, kLButton, false}, {0, kLButton | kShift, true}, {0, kRButton, true},
    };
    FixedTextDrawer metrics;
    ScopedTextDrawer scope(&metrics);
    for (const Case& c : modes) {
        nSnappedTTText text(CRect(0, 0, 40, 20), nullptr, 1, nullptr, fakeFont(), 1, 0.1, 0, 1, 10, 0, false, 0, 0,
            true, 9, c.mode);
        EXPECT_EQ(text.snaps(c.buttons), c.snaps) << c.mode << " " << c.buttons;
    }

    ControlBench bench;
    // The text's own tag is 20 and its snap tag 21. No mode is passed, and the plain left drag
    // below snaps.
    auto* text = bench.attach(new nSnappedTTText(CRect(10, 10, 50, 30), &bench.listener, 20, &bench.editor,
        fakeFont(), 1, 0.1, 0.25f, 1, 10, 0, false, 0, 4, true, 21));
    text->setHideMouse(false);
    text->setValue(0.5f);
    EXPECT_FLOAT_EQ(text->getContinuousValue(), 0.5f);
    bench.down(20, 20, kLButton);
    // Moving from y 20 to y 0 raises the value: up is more.
    bench.move(20, 0, kLButton);  // 20 up: continuous + 0.05 under the snap tag
    EXPECT_FLOAT_EQ(text->getValue(), 0.55f);
    bench.move(20, -20, kLButton | kShift);  // fine: the stepped drag under the own tag
    bench.up(20, -20, kLButton);
    const auto events = bench.listener.events();
    // A lower bound, because the number of events from the fine part of the drag is not fixed
    // here.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].kind, ListenerEvent::Begin);
    // The snap tag serves for the value report alone: the edit ends under 20, and getTag() gives
    // 20 again afterwards.
    EXPECT_EQ(events[1].tag, 21);
    EXPECT_FLOAT_EQ(events[1].value, 0.55f);
    EXPECT_EQ(events.back().kind, ListenerEvent::End);
    EXPECT_EQ(events.back().tag, 20);
    EXPECT_EQ(text->getTag(), 20);
}

TEST(DualText, TheFirstTextsGrowthMovesTheSeparatorAndTheSecond)
{
    ControlBench bench;
    bench.editor.setText(30, "1");
    bench.editor.setText(31, "2");
    // These two sizes are shared state and must be set before the control is built: the
    // separator's first place, 7.5, is already half of the large size 15.
    mediumFontSize.store(14);
    largeFontSize.store(15);
    auto* dual = bench.attach(new nDualCTTText(CRect(0, 0, 200, 20), &bench.listener, 30, 31, bench.frame,
        &bench.editor, fakeFont(), nullptr));
    const double sepLeft = dual->getSeparator()->getViewRect().left;
    const double secondLeft = dual->getSecond()->getViewRect().left;
    EXPECT_DOUBLE_EQ(sepLeft, 7.5);  // "1" at the large size
    // The first text changes its own width while it draws, and the separator and the second text
    // are moved along with it.
    bench.record(dual);              // the first text takes its own width at size 14
    const double w1 = dual->getFirst()->getViewRect().width();
    EXPECT_DOUBLE_EQ(w1, 7);
    bench.editor.setText(30, "100");
    dual->getFirst()->setValue(0);
    bench.record(dual);
    EXPECT_DOUBLE_EQ(dual->getFirst()->getViewRect().width(), 21);
    // Three characters of 7 units make 21. The shift is counted from the 7.5 assumed at
    // construction, so the separator lands at 21, right behind the first text.
    EXPECT_DOUBLE_EQ(dual->getSeparator()->getViewRect().left, sepLeft + 21 - 7.5);
    EXPECT_DOUBLE_EQ(dual->getSecond()->getViewRect().left, secondLeft + 21 - 7.5);
    EXPECT_LE(dual->getSecond()->getViewRect().right, 200);
    // While a drag runs the text does not shrink under the mouse.
    bench.down(5, 10, kLButton);
    // One character would need 7 units, but the mouse is down, so the width stays at 21 until the
    // first drawing after the release.
    bench.editor.setText(30, "1");
    dual->getFirst()->setValue(0);
    bench.record(dual);
    EXPECT_DOUBLE_EQ(dual->getFirst()->getViewRect().width(), 21);
    bench.up(5, 10, kLButton);
    bench.record(dual);
    EXPECT_DOUBLE_EQ(dual->getFirst()->getViewRect().width(), 7);
}

TEST(MouseoverTooltip, TheBoxStaysInsideTheFrame)
{
    // The box is as wide as its text plus margins and its lower edge is at the mouse. At x 450 it
    // would end at 528, so it is moved left to 480 - 78 = 402. At y 10 its top would be -12 and
    // becomes 0.
    struct Case {
        std::string text;
        double mouseX, mouseY;
        CRect box;
    } cases[] = {
        // One line of 10 characters at size 14: 70 + 2 x 4 wide, 4 + 14 + 4 high, above the mouse.
        {"abcdefghij", 100, 200, CRect(100, 178, 178, 200)},
        {"abcdefghij", 450, 200, CRect(402, 178, 480, 200)},  // near the right edge: ends there
        {"abcdefghij", 100, 10, CRect(100, 0, 178, 22)},      // near the top: starts there
    };
    for (const Case& c : cases) {
        ControlBench bench;
        bench.editor.setText(12, c.text);
        auto* tip = bench.attach(
            new MouseoverTooltip(CRect(0, 0, 480, 20), nullptr, -1, &bench.editor, fakeFont(), 0, 14, 2));
        EXPECT_FALSE(tip->isVisible());
        EXPECT_EQ(tip->getTag(), -1);
        EXPECT_FALSE(tip->hasMouseoverTooltip());
        // The mouse goes first, since the box takes its left edge from the mouse position in the
        // frame and the view size given below always starts at 0.
        bench.move(c.mouseX, c.mouseY, 0);
        tip->setTag(12);
        // The bottom of this provisional size hands over the mouse's height; the final box is
        // worked out when the tooltip is drawn.
        tip->setViewSize(CRect(0, 0, 480, c.mouseY));
        tip->setVisible(true);
        tip->setValue(0);
        bench.record(tip);
        EXPECT_EQ(tip->getViewRect(), c.box) << c.mouseX << " " << c.mouseY;
        // Drawing uses the tag up. It is -1 again afterwards, so a further tooltip needs setTag()
        // once more.
        EXPECT_EQ(tip->getTag(), -1);
        EXPECT_EQ(bench.text.calls().back().text, c.text);
        EXPECT_EQ(bench.text.calls().back().colour, 0xffffffffu);
    }
    // Two lines take the frame's width.
    ControlBench bench;
    // At 7 units a character the first word alone needs 560 units, more than the frame's 480, so
    // it cannot stay on one line.
    bench.editor.setText(12, std::string(80, 'x') + " " + std::string(20, 'y'));
    auto* tip = bench.attach(new MouseoverTooltip(CRect(0, 0, 480, 20), nullptr, -1, &bench.editor, fakeFont(), 0, 14, 2));
    bench.move(200, 300, 0);
    tip->setTag(12);
    tip->setViewSize(CRect(0, 0, 480, 300));
    tip->setValue(0);
    bench.record(tip);
    // The height is 4 + 2 x 14 + 4 = 36, counted up from the mouse at 300. The left edge is 0
    // although the mouse is at 200.
    EXPECT_EQ(tip->getViewRect(), CRect(0, 300 - 36, 480, 300));
}

TEST(SliderTooltip, HiddenDisabledAndWhiteOnItsPlate)
{
    ControlBench bench;
    bench.editor.setText(8, "-6.0 dB");
    auto* tip = bench.attach(new SliderTooltip(CRect(10, 10, 90, 30), nullptr, 8, &bench.editor, fakeFont()));
    EXPECT_FALSE(tip->isVisible());
    EXPECT_TRUE(tip->isDisabled());
    tip->setValue(0);
    auto context = bench.record(tip);
    EXPECT_EQ(context->opsOfKind("bitmap").size(), 1u);
    const auto call = bench.text.calls().back();
    EXPECT_EQ(call.text, "-6.0 dB");
    EXPECT_EQ(call.colour, 0xffffffffu);
    // The text keeps 4 units free on the left of the box and 2 below.
    EXPECT_EQ(call.rect, CRect(14, 10, 90, 28));
    tip->setViewSize(CRect(10, 10, 120, 30));
    bench.record(tip);
    // Two drawings at two sizes: the plate was built for the first and built anew for the changed
    // width.
    EXPECT_EQ(tip->getPlate().rebuildCount(), 2);
    CPoint where(20, 20);
    // Called directly, because the tooltip is hidden and would get no click through the frame. It
    // still answers that it took the click.
    EXPECT_EQ(tip->onMouseDown(where, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
}

} // namespace
