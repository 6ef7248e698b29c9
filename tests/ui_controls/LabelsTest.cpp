// Labels and text displays: ellipsis cutting, label layouts, page tabs and toggles, the tooltip
// bar, multi-line displays and the big name field.
#include <cstring>

#include "ControlHarness.h"
#include "Labels.h"

using namespace controltest;

namespace {

// Three bytes in UTF-8 but one character, so it counts as 3 against a buffer size and as 1 against
// a character limit.
const std::string kEllipsis = "\xE2\x80\xA6";

TEST(Ellipsis, CutsWholeCharactersInsideTheBuffer)
{
    struct Case {
        std::string source;
        size_t destSize;
        int maxChars;
        std::string expected;
    };
    const std::string zh = "\xD0\x96";  // a two-byte letter
    const std::string four = "\xF0\x9F\x8E\xB5";  // a four-byte character
    // Both limits include the ellipsis. With maxChars 5, four letters stay. With a buffer of 5
    // bytes, 3 go to the ellipsis and 1 to the terminator, which leaves one letter. At 4 bytes the
    // ellipsis stands alone, and below that the result is empty. A limit of 1 or less still gives
    // the ellipsis.
    const Case cases[] = {
        {"abcdef", 256, 5, "abcd" + kEllipsis},
        {"abcdef", 256, 2, "a" + kEllipsis},
        {"abcdef", 256, 1, kEllipsis},
        {"abcdef", 256, -3, kEllipsis},
        {"abcdef", 5, 9, "a" + kEllipsis},
        {"abcdef", 4, 9, kEllipsis},
        {"abcdef", 3, 9, ""},
        {"abcdef", 1, 9, ""},
        {"ab", 256, 10, "ab" + kEllipsis},  // stops at the source's end
        {"a\xD0", 256, 10, "a" + kEllipsis},  // a character cut short by the terminator
        {zh + zh + zh + zh, 256, 3, zh + zh + kEllipsis},
        {zh + zh + zh + zh, 8, 9, zh + zh + kEllipsis},
        {zh + zh + zh + zh, 7, 9, zh + kEllipsis},  // room for 3 bytes: one letter, not one and a half
        {zh + zh, 5, 9, kEllipsis},
        {four + "x", 7, 9, kEllipsis},
        {four + "x", 8, 9, four + kEllipsis},
    };
    for (const Case& c : cases) {
        char buffer[300];
        // The buffer is filled with a known byte so that the loop below can tell whether anything
        // was written beyond destSize.
        std::memset(buffer, 0x7F, sizeof buffer);
        truncateWithEllipsis(buffer, c.source.c_str(), c.destSize, c.maxChars);
        if (c.destSize > 0) {
            EXPECT_EQ(std::string(buffer), c.expected) << c.source << " " << c.destSize << " " << c.maxChars;
        }
        for (size_t i = c.destSize; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0x7F) << "wrote past " << c.destSize << " for " << c.source;
    }
}

TEST(Ellipsis, FittingEndsAtTheEllipsisAlone)
{
    FixedTextDrawer text;  // 6 units per character at size 12
    ScopedTextDrawer scope(&text);
    char out[256];
    // Five characters of 6 units are exactly 30, so a text as wide as the limit still fits. It is
    // copied unchanged and the result is false.
    EXPECT_FALSE(fitWithEllipsis(out, sizeof out, "short", 30, fakeFont(), 12));
    EXPECT_STREQ(out, "short");
    EXPECT_TRUE(fitWithEllipsis(out, sizeof out, "a longer title", 30, fakeFont(), 12));
    // The whole title needs 14 * 6 = 84. Five characters fit into 30, and the ellipsis is one of
    // them, so four are left of the title.
    EXPECT_EQ(std::string(out), "a lo" + kEllipsis);
    // Not even the ellipsis fits: the loop still ends, with the ellipsis alone.
    text.clear();
    EXPECT_TRUE(fitWithEllipsis(out, sizeof out, "a longer title", 2, fakeFont(), 12));
    EXPECT_EQ(std::string(out), kEllipsis);
    // The title has 14 characters, so one measurement for the whole and at most 14 for the shorter
    // lengths make 15. A loop that failed to shrink the text would go past this.
    EXPECT_LE(text.measureCount(), 15);  // the whole text, then one per length
    // A buffer too small for anything but the terminator.
    char tiny[3];
    // The result is still true, because the text did not fit, but the ellipsis with its terminator
    // needs 4 bytes and only 3 are there.
    EXPECT_TRUE(fitWithEllipsis(tiny, sizeof tiny, "a longer title", 2, fakeFont(), 12));
    EXPECT_STREQ(tiny, "");
}

TEST(Labels, StaticLabelDrawsOffsetAndStyled)
{
    ControlBench bench;
    auto* label = bench.attach(new CStaticTextLabel(CRect(10, 20, 110, 40), "Level", fakeFont(), 2, 12, -1, 3,
        0xFFBE8F57u));
    bench.record(label);
    auto calls = bench.text.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The offset of 3 moves the whole box down and keeps its height: 20 to 40 becomes 23 to 43.
    EXPECT_EQ(calls[0].rect, CRect(10, 23, 110, 43));
    EXPECT_EQ(calls[0].hAlign, 2);
    EXPECT_TRUE(calls[0].vCentre);
    EXPECT_EQ(calls[0].spacing, -1);
    EXPECT_EQ(calls[0].colour, 0xFFBE8F57u);
    EXPECT_EQ(calls[0].glow, 0);
    EXPECT_EQ(calls[0].glowColour, 0x202020u);
    // The label hands over a slot for caching its rendered text, unlike the multi-line display,
    // which passes none.
    EXPECT_NE(calls[0].slot, nullptr);
    EXPECT_EQ(label->getTag(), -1);

    // A box without height must not reach the text drawer at all. The log is cleared first, so
    // that the earlier label's call does not count.
    auto* flat = bench.attach(new CStaticTextLabel(CRect(0, 0, 100, 0), "Flat", fakeFont(), 0, 12, 0, 0, 0));
    bench.text.clear();
    bench.record(flat);
    EXPECT_TRUE(bench.text.calls().empty());
}

TEST(Labels, TitleLabelHighlightsOneWord)
{
    struct Case {
        const char* text;
        const char* highlight;
        std::vector<std::string> pieces;
        std::vector<float> lefts;
        std::vector<uint32_t> colours;
    };
    // At size 12 a character is 6 wide, so "Scale " ends at 36 and "Box" at 54, and each piece
    // starts where the one before ended. Colour 1 is the ordinary one and 2 the highlight. Without
    // a match the whole text is drawn once in colour 1.
    const Case cases[] = {
        {"Scale Box", "Box", {"Scale ", "Box", ""}, {0, 36, 54}, {1, 2, 1}},
        {"Box Tools", "Box", {"Box", " Tools"}, {0, 18}, {2, 1}},
        {"Scale", "Map", {"Scale"}, {0}, {1}},
    };
    for (const Case& c : cases) {
        ControlBench bench;
        auto* label = bench.attach(new CTitleLabel(CRect(0, 0, 200, 20), c.text, c.highlight, fakeFont(), 12, 1, 2));
        bench.record(label);
        const auto calls = bench.text.calls();
        // Empty pieces are left out of the count because nothing is drawn for them. The one in the
        // table comes last, so the indices of the calls and the pieces still match.
        const size_t drawn = std::count_if(c.pieces.begin(), c.pieces.end(), [](auto& p) { return !p.empty(); });
        ASSERT_EQ(calls.size(), drawn) << c.text;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].text, c.pieces[i]) << c.text;
            EXPECT_FLOAT_EQ(calls[i].x(), c.lefts[i]) << c.text;
            EXPECT_EQ(calls[i].colour, c.colours[i]) << c.text;
        }
    }
}

TEST(Labels, SectionLabelsAreTabsOfOnePage)
{
    ControlBench bench;
    // Tabs of one page share a tag and differ in their page value, here 0 and 1. A tab counts as
    // shown while its control value equals its page value.
    auto* first = bench.attach(new nSectionLabel(CRect(0, 0, 60, 20), &bench.listener, 510, 0, "Main", fakeFont(),
        0x102030, 0xFF808080u, 0xFF8BAFC6u));
    auto* second = bench.attach(new nSectionLabel(CRect(60, 0, 120, 20), &bench.listener, 510, 1, "Map", fakeFont(),
        0x102030, 0xFF808080u, 0xFF8BAFC6u));
    auto* untagged = bench.attach(new nSectionLabel(CRect(120, 0, 180, 20), &bench.listener, 0, 0, "Off", fakeFont(),
        0x102030, 0xFF808080u, 0xFF8BAFC6u));
    EXPECT_EQ(bench.down(70, 10, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(bench.listener.script(), "B V1 E");
    // The click changed the value of the second tab alone. The first still holds 0, its own page
    // value, and would stay shown until it is given the new value too.
    first->setValue(1);  // the editor's push to every control of the tag
    EXPECT_TRUE(second->isShown());
    EXPECT_FALSE(first->isShown());
    EXPECT_EQ(bench.down(130, 10, kLButton), kMouseEventNotHandled);
    EXPECT_EQ(bench.down(10, 10, kRButton), kMouseEventNotHandled);
    // Tag 0 marks a label that is not a tab. It refuses clicks and is never shown as the current
    // page, even when the values agree.
    EXPECT_FALSE(untagged->isShown());  // value 0 = page value 0, but tag 0

    auto context = bench.record(first);
    ASSERT_EQ(context->ops.size(), 1u);
    EXPECT_EQ(context->ops[0].fillColour, CColor::fromRGBA(0x10, 0x20, 0x30));
    auto calls = bench.text.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The text box is moved up by 1 in both labels, but the shift of 8 applies only to the one at
    // the left edge. Its width of 60 is kept.
    EXPECT_EQ(calls[0].rect, CRect(8, -1, 68, 19));  // left edge at 0: moved right by 8
    EXPECT_EQ(calls[0].colour, 0xFF8BAFC6u);
    EXPECT_EQ(calls[0].size, 12);
    bench.text.clear();
    // The size is read at drawing time, so changing it after the labels were made is enough for
    // the next draw.
    largeFontSize = 15;
    bench.record(second);
    calls = bench.text.calls();
    EXPECT_EQ(calls[0].rect, CRect(60, -1, 120, 19));
    EXPECT_EQ(calls[0].colour, 0xFF808080u);
    EXPECT_EQ(calls[0].size, 15);
}

TEST(Labels, SectionToggleFlipsAndShowsItsState)
{
    ControlBench bench;
    auto* toggle = bench.attach(new nSectionToggle(CRect(0, 0, 60, 20), &bench.listener, 3, "Synth", fakeFont(),
        0x000000));
    EXPECT_FLOAT_EQ(toggle->getValue(), 1);
    EXPECT_EQ(toggle->textColour(), 0x87A7BFu);
    bench.down(10, 10, kLButton);
    EXPECT_EQ(bench.listener.script(), "B V0 E");
    EXPECT_EQ(toggle->textColour(), 0x2E6288u);
    // The states are switched on one after another and none is switched off, so each new colour
    // also proves its precedence: disabled over learned, learned over linked, linked over the
    // plain on and off colours.
    toggle->setLinked(true);
    EXPECT_EQ(toggle->textColour(), 0x858132u);
    toggle->setMIDILearned(true);
    EXPECT_EQ(toggle->textColour(), 0x489660u);
    toggle->setDisabled(true);
    EXPECT_EQ(toggle->textColour(), 0x8B3A0Fu);
    // A disabled toggle swallows the press instead of passing it on, and the log still holds just
    // the first click.
    EXPECT_EQ(bench.down(10, 10, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(bench.listener.kinds(), "BVE");
    bench.record(toggle);
    EXPECT_EQ(bench.text.calls().at(0).size, 12);
}

TEST(Labels, ToolTipBarWithAndWithoutItsGlyph)
{
    ControlBench bench;
    auto* tips = bench.attach(new nToolTips(CRect(0, 370, 480, 418), 0, fakeFont(), 0xFF808080u, 0xFF808080u, true));
    tips->setText("Drag to change the level");
    auto context = bench.record(tips);
    const auto rects = context->opsOfKind("rect");
    ASSERT_EQ(rects.size(), 2u);  // framed: filled, then outlined
    // The box is 4 points in from the left, right and bottom edges of the view, but starts right
    // at its top.
    EXPECT_EQ(rects[0].rect, CRect(4, 370, 476, 414));
    EXPECT_EQ(rects[0].fillColour, CColor(0xFF030303u));
    EXPECT_EQ(rects[1].frameColour, CColor(0xFF1E1A15u));
    const auto bitmaps = context->opsOfKind("bitmap");
    ASSERT_EQ(bitmaps.size(), 1u);
    // The disc is 19 points square and sits 3 points inside the corner of the box: 4 + 3 = 7 and
    // 370 + 3 = 373.
    EXPECT_EQ(bitmaps[0].rect, CRect(7, 373, 26, 392));
    auto calls = bench.text.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, nToolTips::kInfoGlyph);
    EXPECT_EQ(calls[0].rect, CRect(8, 372, 26, 392));
    EXPECT_EQ(calls[0].colour, 0x151A1Eu);
    EXPECT_EQ(calls[1].text, "Drag to change the level");
    EXPECT_EQ(calls[1].rect, CRect(34, 372, 475, 390));
    EXPECT_EQ(calls[1].size, 12);

    bench.text.clear();
    tips->setShowIcon(false);
    tips->setHelpAlignment(1);
    bench.record(tips);
    calls = bench.text.calls();
    ASSERT_EQ(calls.size(), 1u);
    // Without the glyph the help text gets the whole box, not just the strip to the right of the
    // disc.
    EXPECT_EQ(calls[0].rect, CRect(4, 370, 476, 414));
    EXPECT_EQ(calls[0].hAlign, 1);

    const std::string longText = std::string(514, 'x') + "\xD0\x96";  // the last letter would end at 516
    tips->setText(longText.c_str());
    // The letter is dropped whole. Cutting between its two bytes would leave a broken UTF-8
    // sequence at the end of the text.
    EXPECT_EQ(tips->getHelpText(), std::string(514, 'x'));
}

TEST(Labels, GlyphDiscHasARimAndAFill)
{
    PixelCanvas canvas(30, 30);
    // The colours passed in carry red in the lowest byte, while the pixels read back carry it in
    // bits 16 to 23, so 0x0000FF comes out as 0xFFFF0000.
    CDIB* disc = makeGlyphDisc(&canvas.context(), 0x0000FF, 0x00FF00, 3, 19, 19, 9.5f, 0);
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->getWidth(), 20);
    EXPECT_EQ(disc->getHeight(), 20);
    EXPECT_EQ(disc->getPixel(10, 10), 0xFFFF0000u);  // red fill (memory word 0xAARRGGBB)
    const uint32_t rim = disc->getPixel(10, 0);  // green rim at the top, nearly covered
    // The topmost row is only partly covered by the curve, so the green is checked against a lower
    // bound and not for an exact value.
    EXPECT_GE(rim >> 8 & 0xFF, 0xC0u);
    EXPECT_EQ(rim >> 16 & 0xFF, 0u);
    EXPECT_EQ(disc->getPixel(0, 0), 0u);
    // The caller owns the disc it gets back and has to release it.
    disc->forget();
}

TEST(Labels, TextDisplayDrawsOneLinePerBackslash)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Quintara\\1.10\\Tunings", {"Quintara", "1.10", "Tunings"}},
        {"One\\", {"One"}},
        {"", {}},
        {"A\\\\B", {"A", "B"}},  // an empty line draws nothing but keeps its place
    };
    for (const Case& c : cases) {
        ControlBench bench;
        auto* display = bench.attach(new nTextDisplay(CRect(10, 10, 200, 100), 4, c.text, fakeFont(), 0, 12, 0,
            0xFFFFFF));
        bench.record(display);
        const auto calls = bench.text.calls();
        ASSERT_EQ(calls.size(), c.lines.size()) << c.text;
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].text, c.lines[i]);
            EXPECT_EQ(calls[i].slot, nullptr);
            EXPECT_FALSE(calls[i].vCentre);
            EXPECT_EQ(calls[i].colour, 0xFFFFFFu);
        }
        if (std::string(c.text) == "A\\\\B") {
            // Lines are 25 apart. The empty line takes up 35 to 60, so "B" starts at 10 + 2 * 25 =
            // 60, the same place as the third line of the first case.
            EXPECT_EQ(calls[1].rect.top, 60);
        } else if (calls.size() == 3) {
            EXPECT_EQ(calls[2].rect, CRect(10, 60, 200, 85));
        }
        // Clicks pass through.
        EXPECT_FALSE(display->getMouseEnabled());
        // With the mouse disabled the press finds nobody to handle it, although it lies inside the
        // display.
        EXPECT_EQ(bench.down(50, 20, kLButton), kMouseEventNotHandled);
    }
}

TEST(Labels, BigLabelShrinksThenCuts)
{
    // The size starts at 30 and shrinks until the name fits. "Tunings" needs 105 at 30 and 98 at
    // 28. At 20 the shrinking stops and the text is cut instead, to nine letters and the ellipsis.
    struct Case {
        const char* name;
        int size;
        std::string fitted;
    };
    // 100 wide; a character is 0.5 x size.
    const Case cases[] = {
        {"Pad", 30, ""},
        {"Tunings", 28, ""},  // 7 x 14 = 98
        {"Equal tempered", 20, "Equal tem" + kEllipsis},  // 14 x 10 = 140 at 20: cut to 10 characters
    };
    for (const Case& c : cases) {
        ControlBench bench;
        auto* label = bench.attach(new CBigLabel(CRect(0, 0, 100, 40), 9, &bench.listener, nullptr, true, c.name, "",
            fakeFont(), 0));
        // Size and text are read before anything is drawn, so the fitting must already have been
        // done by then.
        EXPECT_EQ(label->getFittedSize(), c.size) << c.name;
        EXPECT_EQ(label->getFittedText(), c.fitted) << c.name;
        bench.record(label);
        const auto calls = bench.text.calls();
        ASSERT_EQ(calls.size(), 1u);
        // An empty fitted text means that the name fits uncut, and then the name itself is drawn.
        EXPECT_EQ(calls[0].text, c.fitted.empty() ? std::string(c.name) : c.fitted);
        EXPECT_EQ(calls[0].colour, 0x848484u);
        EXPECT_EQ(calls[0].hAlign, 1);
    }
}

TEST(Labels, BigLabelClicksAndTyping)
{
    ControlBench bench;
    auto* fixed = bench.attach(new CBigLabel(CRect(0, 0, 100, 40), 9, &bench.listener, nullptr, false, "Name",
        "Other", fakeFont(), 525));
    auto* editable = bench.attach(new CBigLabel(CRect(0, 50, 100, 90), 9, &bench.listener, nullptr, true, "Name",
        "", fakeFont(), 0));
    EXPECT_EQ(bench.down(10, 10, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    ASSERT_EQ(bench.listener.events().size(), 1u);
    // The click is reported under the separate click tag 525 and not under the control's own tag
    // 9.
    EXPECT_EQ(bench.listener.events()[0].tag, 525);
    EXPECT_EQ(bench.down(10, 10, kLButton | kApple), kMouseEventNotImplemented);
    EXPECT_TRUE(bench.wheel(10, 10, 3));
    // A value of 1 selects the second of the two names given to the label.
    fixed->setValue(1);
    bench.record(fixed);
    EXPECT_EQ(bench.text.calls().back().text, "Other");

    bench.listener.clear();
    bench.down(10, 60, kLButton | kDoubleClick);
    // The double click has to open a text field. The test stops here if it did not, since the
    // lines below use the pointer.
    ASSERT_NE(bench.field(), nullptr);
    EXPECT_EQ(bench.field()->getText(), "Name");
    bench.field()->setText("A much longer name");
    bench.key(VKEY_RETURN);
    EXPECT_EQ(bench.listener.kinds(), "BVE");
    EXPECT_EQ(editable->getName(), "A much longer name");
    // The new name has 18 characters and needs 180 of the 100 points even at size 20, so
    // committing it must also have fitted it anew.
    EXPECT_FALSE(editable->getFittedText().empty());

    bench.listener.clear();
    bench.down(10, 60, kLButton | kDoubleClick);
    bench.field()->setText("Dropped");
    bench.key(VKEY_ESCAPE);
    // Escape still closes the edit that the double click opened, but no value is reported and the
    // name stays.
    EXPECT_EQ(bench.listener.kinds(), "BE");
    EXPECT_EQ(editable->getName(), "A much longer name");
}

TEST(LabelsThreads, TextsChangeWhileTheyAreDrawn)
{
    ControlBench bench;
    auto* tips = bench.attach(new nToolTips(CRect(0, 0, 480, 48), 0, fakeFont(), 0xFF808080u, 0xFF808080u, false));
    auto* display = bench.attach(new nTextDisplay(CRect(0, 50, 480, 100), 4, "a", fakeFont(), 0, 12, 0, 0xFFFFFF));
    auto* big = bench.attach(new CBigLabel(CRect(0, 100, 100, 140), 9, &bench.listener, nullptr, true, "x", "",
        fakeFont(), 0));
    std::atomic<bool> stop{false};
    std::thread drawer([&] {
        CRecordingDrawContext context(CRect(0, 0, 480, 370));
        while (!stop.load()) {
            // The draws run without the view tree lock, so the views themselves have to keep their
            // texts whole while the main thread replaces them.
            tips->draw(&context);
            display->draw(&context);
            big->draw(&context);
        }
    });
    for (int i = 0; i < 300; ++i) {
        // The length changes with each round, so a text read while it is being replaced would not
        // just hold other letters of the same length.
        const std::string t = "text " + std::to_string(i) + std::string(size_t(i % 40), 'w');
        tips->setText(t.c_str());
        display->setText(t.c_str());
        display->setColour(uint32_t(i));
        big->setText(t.c_str());
    }
    stop = true;
    // The drawer must be finished before the bench and its views are destroyed. The last text is
    // "text 299" followed by 19 letters, of which the check takes the first eight characters.
    drawer.join();
    EXPECT_EQ(display->getText().substr(0, 8), "text 299");
}

TEST(LabelsRealFont, PixelsStayInsideTheirBoxes)
{
    REQUIRE_REAL_FONT();
    ControlBench bench;
    // Comes after the bench, whose fixed-metrics drawer would otherwise catch the texts and leave
    // no real glyphs on the canvas.
    ScopedTextDrawer real(nullptr);
    const CRect box(10, 10, 150, 34);
    CView* views[] = {
        new CStaticTextLabel(box, "Reference Note", realFont(), 1, 12, 0, 0, 0xFFBE8F57u),
        new CTitleLabel(box, "Scale Box", "Box", realFont(), 12, 0xFFBE8F57u, 0xFFFFFFFFu),
        new nTextDisplay(box, 1, "Quintara 1.10", realFont(), 0, 12, 1, 0xFFFFFF),
        new nSectionLabel(box, nullptr, 1, 1, "Main", realFont(), 0x203040, 0xFF808080u, 0xFF8BAFC6u),
    };
    for (CView* view : views) {
        // The canvas leaves a margin of 10 pixels on all sides of the box, so ink that spills over
        // has somewhere to show up.
        PixelCanvas canvas(160, 44);
        view->draw(&canvas.context());
        // Some ink must be inside, or a view that draws nothing would pass the check for ink
        // outside.
        EXPECT_GT(canvas.inkInside(box), 20);
        EXPECT_EQ(canvas.inkOutside(box), 0);
        // These views were never attached to a frame, so the test releases them itself.
        view->forget();
    }
}

} // namespace
