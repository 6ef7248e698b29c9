// The colour picker's parts and clicks, the closer, and the hex texts.
#include "ColourPicker.h"
#include "PeripheryFixture.h"
#include "WindowHelpers.h"

using namespace controltest;
using peripherytest::blueOf;
using peripherytest::greenOf;
using peripherytest::redOf;

namespace {

// A 280 x 180 picker at (0, 0) on the bench.
struct PickerBench {
    // The picker is made in the body, when bench and its listener already exist. The tag is 9.
    PickerBench() { picker = bench.attach(new nColourPicker(CRect(0, 0, 280, 180), &bench.listener, 9, fakeFont())); }
    ControlBench bench;
    nColourPicker* picker = nullptr;
};

// Turns a colour word, red in its low byte, into a canvas pixel, blue in its low byte, by swapping
// the two. Green stays in place and alpha becomes 0xFF: 0x0000FF gives 0xFFFF0000.
uint32_t pixelOfWord(uint32_t word)
{
    return 0xFF000000u | (word & 0xFF) << 16 | (word & 0xFF00) | (word >> 16 & 0xFF);
}

} // namespace

TEST(ColourPicker, TheFieldTheStripAndTheSwatch)
{
    PickerBench b;
    EXPECT_EQ(b.picker->getColour(), 0xFFFFFFu);
    // The parts for 280 x 180: a field 218 wide, a gap of 4, then a column of 58 from x 222 to
    // 280, with the strip at its top and the swatch in its last 21 rows.
    EXPECT_EQ(b.picker->fieldRect(), CRect(0, 0, 218, 180));
    EXPECT_EQ(b.picker->stripRect(), CRect(222, 0, 280, 136));
    EXPECT_EQ(b.picker->swatchRect(), CRect(222, 159, 280, 180));

    b.picker->setColour(0x0000FF);  // red, hue 0
    PixelCanvas canvas(280, 180);
    b.picker->draw(&canvas.context());
    EXPECT_EQ(canvas.at(0, 0), pixelOfWord(0x0000FF)) << "hue 0 at full saturation and the colour's brightness";
    EXPECT_EQ(canvas.at(0, 179), pixelOfWord(0xFFFFFF)) << "saturation 0 at the bottom";
    // Column 109 of 218 is half way, so the hue is 360 * 109 / 218 = 180.
    EXPECT_EQ(canvas.at(109, 0), pixelOfWord(hsvToColourWord(360.0f * 109 / 218, 1, 1)));
    EXPECT_EQ(canvas.at(220, 50), pixelOfWord(nColourPicker::kBackground)) << "the gap";
    EXPECT_EQ(canvas.at(250, 0), pixelOfWord(0x0000FF)) << "brightness 1 at the top of the strip";
    EXPECT_EQ(canvas.at(250, 135), pixelOfWord(0x000000)) << "and 0 at its end";
    EXPECT_EQ(canvas.at(250, 145), pixelOfWord(nColourPicker::kBackground)) << "under the strip";
    EXPECT_EQ(canvas.at(250, 170), pixelOfWord(0x0000FF)) << "the swatch";

    // The bitmap is made again only when the colour or the size changes.
    b.picker->getBitmap()->row(0)[0] = 0xFF123456u;
    // The pixel written by hand serves as a marker: it shows up on the canvas just as long as the
    // bitmap is not made again.
    b.picker->draw(&canvas.context());
    EXPECT_EQ(canvas.at(0, 0), 0xFF123456u) << "the same colour draws the same bitmap";
    b.picker->setColour(0x00FF00);
    b.picker->draw(&canvas.context());
    EXPECT_EQ(canvas.at(250, 170), pixelOfWord(0x00FF00));
    EXPECT_EQ(canvas.at(0, 0), pixelOfWord(0x0000FF)) << "made again: hue 0 of the new colour";
    b.picker->setViewSize(CRect(0, 0, 200, 100));
    // The marker is written after the resize and before the draw, so its absence below shows that
    // drawing makes the bitmap again.
    b.picker->getBitmap()->row(0)[0] = 0xFF123456u;
    b.picker->draw(&canvas.context());
    EXPECT_EQ(b.picker->getBitmap()->getWidth(), 200);
    EXPECT_EQ(canvas.at(0, 0), pixelOfWord(0x0000FF)) << "made again for the new size";
}

TEST(ColourPicker, ClicksPickHueSaturationAndBrightness)
{
    PickerBench b;
    // Red has brightness 1, which the clicks in the field leave as it is.
    b.picker->setColour(0x0000FF);
    // The field's middle, halfway down: hue 180, saturation 0.5.
    ASSERT_EQ(b.bench.down(109, 90, kLButton), kMouseEventHandled);
    // Hue is 360 * 109 / 218 = 180, and saturation falls from 1 at the top to 0 at the bottom: 1 -
    // 90 / 180 = 0.5.
    EXPECT_NEAR(b.picker->getHue(), 180, 1e-3);
    EXPECT_NEAR(b.picker->getSaturation(), 0.5, 1e-3);
    EXPECT_EQ(b.picker->getColour(), hsvToColourWord(180, 0.5f, 1));
    // A pick reports value 0; the colour itself is read with getColour.
    EXPECT_EQ(b.picker->getValue(), 0);
    // Dragging on and out of the field keeps picking, kept to its edges.
    b.bench.move(500, -40, kLButton);
    // x 500 is held to the field's right edge, hue 360, and y -40 to its top, saturation 1.
    EXPECT_NEAR(b.picker->getHue(), 360, 1e-3);
    EXPECT_NEAR(b.picker->getSaturation(), 1, 1e-6);
    EXPECT_EQ(b.picker->getColour(), 0x0000FFu) << "hue 360 is red";
    b.bench.up(500, -40, kLButton);
    // The strip: a quarter down is brightness 0.75.
    b.bench.down(250, 34, kLButton);
    b.bench.up(250, 34, kLButton);
    // The strip is 136 high, so y 34 is a quarter of the way down: 1 - 34 / 136 = 0.75.
    EXPECT_NEAR(b.picker->getBrightness(), 0.75, 1e-3);
    // The channel is cut, not rounded: 0.75 * 255 = 191.25 gives 191.
    EXPECT_EQ(redOf(pixelOfWord(b.picker->getColour())), int(0.75f * 255));
    // One call each for the press in the field, the drag and the press in the strip. The two
    // releases add none.
    EXPECT_EQ(b.bench.listener.script(), "V0 V0 V0");

    // The swatch: value -1 for the owner to close the picker.
    EXPECT_EQ(b.bench.down(250, 170, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(b.picker->getValue(), -1);
    EXPECT_EQ(b.bench.listener.script(), "V0 V0 V0 V-1");
    // Between the parts, and other buttons, nothing.
    b.bench.listener.clear();
    // x 220 falls in the gap between the field, which ends at 218, and the column from 222.
    b.bench.down(220, 150, kLButton);
    // This point is inside the field, but no button is set.
    b.bench.down(100, 100, 0);
    EXPECT_EQ(b.bench.listener.kinds(), "");
}

TEST(ColourPicker, AGreyKeepsTheHueAndBlackTheSaturation)
{
    PickerBench b;
    b.picker->setColour(0xFF0000);  // blue: hue 240
    b.picker->setColour(0x808080);
    // A grey has no hue of its own, so the picker stays on the last one, 240, while the saturation
    // does become 0.
    EXPECT_NEAR(b.picker->getHue(), 240, 1e-3);
    EXPECT_EQ(b.picker->getSaturation(), 0);
    b.picker->setColour(0x000000);
    EXPECT_NEAR(b.picker->getHue(), 240, 1e-3);
    EXPECT_EQ(b.picker->getBrightness(), 0);
    EXPECT_TRUE(b.picker->isTypeOf("nColourPicker"));
}

TEST(PickerCloser, AnyClickTellsTheListener)
{
    ControlBench bench;
    auto* closer = bench.attach(new nPickerCloser(&bench.listener, -12));
    // A new closer covers nothing and so can catch no click; it has to be given a size first.
    EXPECT_TRUE(closer->getViewRect().isEmpty());
    closer->setViewSize(CRect(0, 0, 100, 100));
    // A state without any button counts as a click too, hence two values in the listener's record.
    for (CButtonState buttons : {CButtonState(kLButton), CButtonState(0)}) {
        CPoint where(10, 10);
        EXPECT_EQ(closer->onMouseDown(where, buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    }
    EXPECT_EQ(bench.listener.kinds(), "VV");
    EXPECT_TRUE(closer->isTypeOf("nPickerCloser"));
}

// The text runs red, green, blue while the word has red in its low byte, so the byte order turns
// round: 0x80FF10 is written as "#10FF80".
TEST(HexColourText, BothWays)
{
    char text[16];
    colourWordToHexText(0x0000FF, text, sizeof text);
    EXPECT_STREQ(text, "#FF0000");
    colourWordToHexText(0x80FF10, text, sizeof text);
    EXPECT_STREQ(text, "#10FF80");

    struct Case {
        const char* text;
        bool parses;
        uint32_t word;
    } cases[] = {
        {"#00FF80", true, 0x80FF00},
        {"00ff80", true, 0x80FF00},
        {"  #1", true, 0x010000},
        {"12zz", true, 0x120000},  // the digits, as "%x" reads them
        {"#FFFFFF", true, 0xFFFFFF},
        {"#", false, 0},
        {"xyz", false, 0},
        {"", false, 0},
        {"#1234567", false, 0},  // more than a colour
        {nullptr, false, 0},
    };
    // The digits are read as one number whose low byte is blue. "12zz" gives 0x12, so blue is 0x12
    // and the word is 0x120000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        // A start value that none of the cases yields, so a write by a failed parse would be
        // noticed.
        uint32_t word = 0xABCDEF;
        EXPECT_EQ(hexTextToColourWord(c.text, word), c.parses);
        EXPECT_EQ(word, c.parses ? c.word : 0xABCDEFu) << "a text that does not parse leaves the colour";
    }
}

// ---- the hex text ------------------------------------------------------------------------------

TEST(ColourPickerText, ShowsTheColourAndTakesTypedHex)
{
    // In the script B and E enclose an edit and V carries the value: 0x00FF00 is 65280, and
    // 0x302010 is 3153936, printed to six digits as 3.15394e+06. A refused or escaped entry has no
    // V and shows the old red again.
    struct Case {
        const char* typed;
        appkit::TextFieldEnd end;
        uint32_t colour;
        const char* shown;
        const char* listener;
    } cases[] = {
        {"#00ff00", appkit::TextFieldEnd::Return, 0x00FF00, "#00FF00", "B V65280 E"},
        {"102030", appkit::TextFieldEnd::Enter, 0x302010, "#102030", "B V3.15394e+06 E"},
        {"zz", appkit::TextFieldEnd::Return, 0x0000FF, "#FF0000", "B E"},  // refused
        {"#1234567", appkit::TextFieldEnd::Return, 0x0000FF, "#FF0000", "B E"},
        {"#00ff00", appkit::TextFieldEnd::Escape, 0x0000FF, "#FF0000", "B E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ControlBench bench;
        auto* text = bench.attach(new nColourPickerText(CRect(0, 0, 58, 18), &bench.listener, -13, fakeFont()));
        // The colour word is stored as the control's float value. The scripts expected above begin
        // with B, so this call must not reach the listener.
        text->setValue(0x0000FF);
        EXPECT_EQ(text->getText(), "#FF0000");
        bench.down(10, 5, kLButton);  // one click opens typed entry
        appkit::ScriptedTextField* field = bench.field();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getText(), "#FF0000");
        field->setText(c.typed);
        field->end(c.end);
        EXPECT_EQ(text->getColour(), c.colour);
        EXPECT_EQ(text->getText(), c.shown);
        EXPECT_EQ(bench.listener.script(), c.listener);
    }
}

TEST(ColourPickerText, DrawsOnBlackAndSwallowsTheWheel)
{
    ControlBench bench;
    auto* text = bench.attach(new nColourPickerText(CRect(0, 0, 58, 18), &bench.listener, -13, fakeFont()));
    text->setValue(0x804020);
    // The canvas starts white, so a black pixel at (1, 1) can come from nothing but the control's
    // own background.
    PixelCanvas canvas(58, 18, 0xFFFFFFFFu);
    text->draw(&canvas.context());
    EXPECT_EQ(canvas.at(1, 1), 0xFF000000u);
    EXPECT_EQ(bench.text.calls().back().text, "#204080");
    // The text is drawn in grey whatever colour it spells.
    EXPECT_EQ(bench.text.calls().back().colour, 0x808080u);
    // The wheel is reported as handled, yet neither the colour nor the listener sees anything of
    // it.
    EXPECT_TRUE(bench.wheel(10, 5, 3));
    EXPECT_EQ(text->getColour(), 0x804020u);
    EXPECT_EQ(bench.listener.kinds(), "");

    // A reset-modifier click resets as a value text does, without opening typed entry.
    text->setDefaultValue(float(0x123456));
    bench.down(10, 5, kLButton | kControl);
    // A float holds whole numbers up to 2^24 exactly, so a 24-bit colour word comes back
    // unchanged.
    EXPECT_EQ(text->getColour(), 0x123456u);
    EXPECT_EQ(bench.field(), nullptr);
    EXPECT_TRUE(text->isTypeOf("nColourPickerText"));
    EXPECT_TRUE(text->isTypeOf("CTTText"));
}
