// Level meters: the shared curves (and their gain-reduction midpoint), the options, held peaks on
// the bench clock, the toggle click, and the composed pixels of the bars.
#include <cmath>

#include "ControlHarness.h"
#include "LevelMeters.h"
#include "PixelFontStrip.h"

using namespace controltest;

namespace {

// The curves as first written, for comparison away from their 0 / 0 point.
double rawLevelToPixel(double level, double height)
{
    // Zero at a level of 0.9 and without bound at 0 and 8, where the divisor vanishes. The
    // comparisons below therefore keep away from all three levels.
    const double t = (level - 0.9) / ((8 - level) * level) * 100;
    const double f = t - 1;
    // This is the root of t = (e - 0.5) / (e x (1 - e)). At t = 0 it reads 0 / 0, although e tends
    // to 0.5 there. For a level of 2, t = 9.17 and e = 0.948, which is 2.6 pixels below the top of
    // a 100-pixel bar.
    const double e = (std::sqrt(f * f + 2 * t) + f) / (2 * t);
    return (1 - std::sqrt(e)) * height;
}

double rawPixelToLevel(double pixel, double height)
{
    // Undoes the last step of the function above, where pixel = (1 - sqrt(e)) x height.
    const double u = std::pow(1 - pixel / height, 2);
    const double t = (u - 0.5) / ((1 - u) * u) / 100;
    const double q = 8 * t - 1;
    // Solves t = (level - 0.9) / ((8 - level) x level) for the level; 3.6 is 4 x 0.9. Pixel 20 of
    // 100 gives u = 0.64, t = 0.0061 and a level of 0.94. At u = 0.5, t is 0 and this is 0 / 0 as
    // well.
    return (std::sqrt(3.6 * t + q * q) + q) / (2 * t);
}

TEST(MeterCurves, PlainCurveAndItsInverse)
{
    // Pixels count from the top, where the level is 8, down to the full height at level 0.
    const float pixel = meterLevelToPixel(false, 1.0f, 200, 5.6f);
    EXPECT_NEAR(pixel, 200 * (1 - std::pow(0.125, 1 / 5.6)), 1e-3);
    EXPECT_NEAR(pixel, 62.0, 0.1);
    EXPECT_NEAR(meterPixelToLevel(false, pixel, 200, 5.6f), 1.0f, 1e-5);
    struct Case {
        float pixel, height, level;
    } cases[] = {
        {250, 200, 0},        // below the bottom
        {0, 200, 8},
        {-5, 200, 8},         // a negative pixel counts as 0
        {NAN, 200, 8},        // and so does an undefined one
        {100, 0, 8},          // a bar without height
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(meterPixelToLevel(false, c.pixel, c.height, 5.6f), c.level) << c.pixel << " " << c.height;
    EXPECT_FLOAT_EQ(meterLevelToPixel(false, 20, 200, 5.6f), 0);    // clamped to the top
    EXPECT_FLOAT_EQ(meterLevelToPixel(false, -1, 200, 5.6f), 200);
}

TEST(MeterCurves, GainReductionIsFiniteAndContinuousAtItsMidpoint)
{
    const float h = 100;
    const float mid = meterLevelToPixel(true, 0.9f, h, 5.6f);
    EXPECT_TRUE(std::isfinite(mid));
    // e = 0.5 at the midpoint, so the pixel is 29.29 on a bar of 100.
    EXPECT_NEAR(mid, (1 - std::sqrt(0.5)) * h, 1e-4);
    // The curve falls about 2.8 h per unit of level there.
    for (float d : {1e-7f, 1e-5f, 1e-3f}) {
        // The bound is a little above the true slope: at d = 0.001 the pixel moves by about 0.28
        // and 0.301 is allowed. The constant 0.001 covers rounding for the smallest steps.
        EXPECT_NEAR(meterLevelToPixel(true, 0.9f + d, h, 5.6f), mid, 3 * h * d + 1e-3) << d;
        EXPECT_NEAR(meterLevelToPixel(true, 0.9f - d, h, 5.6f), mid, 3 * h * d + 1e-3) << d;
        // Even the smallest step has to move the pixel. 1e-7 is about two float steps at 0.9 and
        // shifts the result by some 3e-5, so a special case for the midpoint must not flatten its
        // surroundings.
        EXPECT_LT(meterLevelToPixel(true, 0.9f + d, h, 5.6f), mid);
    }
    // u = 0.5 gives back 0.9.
    const float midPixel = float((1 - std::sqrt(0.5)) * h);
    EXPECT_NEAR(meterPixelToLevel(true, midPixel, h, 5.6f), 0.9f, 1e-4);
    EXPECT_NEAR(meterPixelToLevel(true, midPixel + 1e-4f, h, 5.6f), 0.9f, 1e-3);
    // At both ends of the scale the plain formula divides by zero, so the exact end values are
    // checked here.
    EXPECT_FLOAT_EQ(meterLevelToPixel(true, 0, h, 5.6f), h);
    EXPECT_FLOAT_EQ(meterLevelToPixel(true, 8, h, 5.6f), 0);
    EXPECT_FLOAT_EQ(meterPixelToLevel(true, h, h, 5.6f), 0);
    EXPECT_FLOAT_EQ(meterPixelToLevel(true, 0, h, 5.6f), 8);
    // Away from the midpoint the curves are the ones first written.
    for (double level : {0.1, 0.5, 2.0, 4.0, 7.5})
        EXPECT_NEAR(meterLevelToPixel(true, float(level), h, 5.6f), rawLevelToPixel(level, h), 1e-3) << level;
    for (double pixel : {5.0, 20.0, 50.0, 90.0})
        EXPECT_NEAR(meterPixelToLevel(true, float(pixel), h, 5.6f), rawPixelToLevel(pixel, h), 1e-3) << pixel;
}

TEST(MeterCurves, DbTextsHandleSilence)
{
    // The text is 20 x log10(gain) plus the offset, with one decimal: 8 gives 18.06 and prints
    // 18.1. Gains without a usable logarithm, which include negative, undefined and infinite ones,
    // all print as silence.
    struct Case {
        float gain, offset;
        const char* text;
    } cases[] = {
        {1, 0, "0.0"}, {1, 12, "12.0"}, {8, 0, "18.1"}, {0.5f, 0, "-6.0"},
        {0, 0, "-inf"}, {-0.5f, 0, "-inf"}, {NAN, 0, "-inf"}, {INFINITY, 0, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(meterDbText(c.gain, c.offset), c.text) << c.gain;
}

TEST(CVU, OptionsSetOffsetsCurvesRangesAndPeakMode)
{
    // Bits 0 and 1 choose the offset together with the curve's power, bits 2 and 3 the peak mode,
    // bit 4 the other peak colour, bits 5 and 6 the reduction range, and bit 7 the automatic
    // range. For example 0x6A has 2 in the low pair (14 dB, 7.5), 2 in the next and 3 in the range
    // bits (12).
    struct Case {
        int bits;
        int dbOffset, peakMode;
        double power, grRange;
        bool autoRange, altPeak;
    } cases[] = {
        {0x00, 0, 0, 5.6, 1.5, false, false},
        {0x84, 0, 1, 5.6, 1.5, true, false},
        {0x03, 20, 0, 7.0, 1.5, false, false},
        {0x51, 12, 0, 7.2, 6, false, true},
        {0x6A, 14, 2, 7.5, 12, false, false},
    };
    for (const Case& c : cases) {
        CVU vu(CRect(0, 0, 80, 238), nullptr, 1, nullptr, 0, false);
        vu.setOptions(c.bits);
        const CVU::State s = vu.getState();
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(s.dbOffset, c.dbOffset);
        EXPECT_EQ(s.peakMode, c.peakMode);
        EXPECT_DOUBLE_EQ(s.power, c.power);
        EXPECT_DOUBLE_EQ(s.grRange, c.grRange);
        EXPECT_DOUBLE_EQ(s.grRangeInitial, c.grRange);
        EXPECT_EQ(s.autoRange, c.autoRange);
        EXPECT_EQ(s.altPeakColour, c.altPeak);
    }
}

TEST(CVU, PeaksHoldFiveSecondsUnlessHeldUntilClicked)
{
    for (int peakMode : {0, 1}) {
        ControlBench bench;
        auto* vu = bench.attach(new CVU(CRect(0, 0, 80, 238), nullptr, 1, nullptr, 0, true));
        // The peak mode sits in bits 2 and 3, so the shift leaves the other options at 0.
        vu->setOptions(peakMode << 2);
        vu->setLevels(2, 0.3f, 0.3f, 0.8f, 1.f, 0.5f, 0.6f);
        // Each later value is chosen to test its hold: the peaks fall from 0.5 and 0.6, the left
        // reduction eases from 0.8 to 0.9, and the right gain rises from 1 to 1.2.
        vu->setLevels(2, 0.2f, 0.2f, 0.9f, 1.2f, 0.2f, 0.1f);
        CVU::State s = vu->getState();
        EXPECT_EQ(s.peakL, 0.5f);
        EXPECT_EQ(s.peakR, 0.6f);
        EXPECT_EQ(s.grPeakL, 0.8f);   // the deepest reduction
        EXPECT_EQ(s.grPeakR, 1.2f);   // gains above 1 hold their highest
        bench.advanceClock(4900);
        // The meter is drawn after each step of the clock and before its state is read, so a hold
        // that ends while drawing is seen as well.
        bench.record(vu);
        EXPECT_EQ(vu->getState().peakL, 0.5f);
        bench.advanceClock(200);
        bench.record(vu);
        s = vu->getState();
        // 5100 ms have now passed. The peak falls back to the current level and not to 0, while
        // peak mode 1 keeps it.
        EXPECT_EQ(s.peakL, peakMode == 1 ? 0.5f : 0.2f) << peakMode;
        EXPECT_EQ(s.grPeakL, peakMode == 1 ? 0.8f : 0.9f);
        // A left click resets in both modes.
        bench.down(10, 10, kLButton);
        // The reset takes the right level of 0.2, not the peak of 0.1 passed along with it.
        EXPECT_EQ(vu->getState().peakR, 0.2f);
    }
}

TEST(CVU, ToggleClicksSendTheZoomTagAndRestoreTheControl)
{
    // Toggling needs a zoom tag other than 0 and either a double click, the right button or the
    // kApple modifier; a plain left click does not do it.
    struct Case {
        long zoomTag;
        CButtonState buttons;
        bool toggles;
    } cases[] = {
        {0, kLButton | kDoubleClick, false},
        {77, kLButton, false},
        {77, kLButton | kDoubleClick, true},
        {77, kRButton, true},
        {77, kLButton | kApple, true},
    };
    for (const Case& c : cases) {
        ControlBench bench;
        auto* vu = bench.attach(new CVU(CRect(0, 0, 80, 238), &bench.listener, 5, nullptr, c.zoomTag, true));
        // A value other than the 1 sent with the toggle, so that a failure to restore it would
        // show.
        vu->setValue(0.25f);
        vu->setLevels(2, 0.3f, 0.3f, 1, 1, 0.9f, 0.9f);
        CPoint where(10, 10);  // straight to the meter: the frame offers modifier clicks to the listener
        EXPECT_EQ(vu->onMouseDown(where, c.buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        SCOPED_TRACE(c.buttons);
        EXPECT_EQ(vu->isGRMode(), c.toggles);
        // The toggle goes to the listener under tag 77, but the meter must have its own tag back
        // afterwards, or its later events would reach the wrong parameter.
        EXPECT_EQ(vu->getTag(), 5);
        EXPECT_EQ(vu->getValue(), 0.25f);
        if (c.toggles) {
            ASSERT_EQ(bench.listener.events().size(), 1u);
            EXPECT_EQ(bench.listener.events()[0].tag, 77);
            EXPECT_EQ(bench.listener.events()[0].value, 1.f);
            EXPECT_DOUBLE_EQ(vu->getGRRange(), 1.5);
        } else {
            EXPECT_TRUE(bench.listener.events().empty());
            // Outside the reduction mode the getter answers 0, whatever range the options have
            // set.
            EXPECT_DOUBLE_EQ(vu->getGRRange(), 0);
        }
        if (c.buttons & kLButton) {
            EXPECT_EQ(vu->getState().peakL, 0.3f);  // held values reset
        }
    }
}

TEST(CVU, AutoRangeWidensToTheHeldReduction)
{
    struct Case {
        float gain;
        double range;
    } cases[] = {{0.9f, 1.5}, {0.5f, 12}, {0.001f, 24}, {1.5f, 6}};
    // The range grows with the distance from 0 dB in either direction. 0.9 is -0.9 dB and fits
    // 1.5; 0.5 is -6.02 dB, just past 6, and takes 12; 1.5 is +3.5 dB and takes 6. 0.001 is -60 dB
    // and exceeds even the 24 it gets.
    for (const Case& c : cases) {
        CVU vu(CRect(0, 0, 80, 238), nullptr, 1, nullptr, 9, true);
        vu.setOptions(0x80);
        vu.setGRMode(true);
        vu.setLevels(2, 0, 0, c.gain, 1, 0, 0);
        EXPECT_DOUBLE_EQ(vu.getGRRange(), c.range) << c.gain;
    }
}

// A meter on the bench with the synthetic pixel font.
struct MeterFixture {
    explicit MeterFixture(bool gr = false)
    {
        strip = makeTestStrip(9);
        vu = bench.attach(new CVU(CRect(0, 0, 80, 238), nullptr, 1, strip, 0, gr));
    }
    // The destructor's body runs before the bench is destroyed, so the meter still exists when
    // this reference is given up.
    ~MeterFixture() { strip->forget(); }
    // Reads the meter's own composed image rather than the canvas, without the alpha byte.
    uint32_t rgb(int x, int y) const { return vu->getOutput()->getPixel(x, y) & 0xFFFFFFu; }

    ControlBench bench;
    CDIB* strip;
    CVU* vu;
};

TEST(CVU, BarsTakeLitRowsFromTheLevelDown)
{
    MeterFixture f;
    ASSERT_TRUE(f.vu->hasFont());
    // The left level lies within the scale and the right one at its top, so one draw shows a
    // partly lit bar and a full one.
    f.vu->setLevels(2, 1.0f, 8.0f, 1, 1, 0, 0);
    PixelCanvas canvas(100, 260);
    f.vu->draw(&canvas.context());
    // 1.0 sits at int(62.03) + 18 = 80 on a 200-pixel bar; rows every second, from the top margin.
    EXPECT_EQ(f.rgb(5, 78), 0x3A3A3Au);  // unlit bar row
    EXPECT_EQ(f.rgb(5, 80), 0x5785A6u);  // lit from the level down
    EXPECT_EQ(f.rgb(5, 216), 0x5785A6u);
    EXPECT_EQ(f.rgb(5, 79), 0x404040u);  // the background between rows
    // The right bar at the top of the scale is lit all the way.
    EXPECT_EQ(f.rgb(60, 18), 0x5785A6u);
    // The peak line (a peak of 0 sits at the bar's bottom), in red.
    EXPECT_EQ(f.rgb(5, 218), 0x8B3A0Fu);
    // The canvas is larger than the view on the right and below, which leaves room for stray
    // pixels to be noticed.
    EXPECT_EQ(canvas.inkOutside(CRect(0, 0, 80, 238)), 0);
    // One row more than the view's 238.
    EXPECT_EQ(f.vu->getOutput()->getHeight(), 239);
}

TEST(CVU, SilenceDrawsAndEveryRowStaysInsideTheLayers)
{
    // Levels of 0 put the bars' start at the bottom: the copied rows reach the layers' last row and
    // no further (the sanitizer builds check the bounds).
    for (bool gr : {false, true}) {
        MeterFixture f(gr);
        // Uses another power and offset than the default, so the silent case also runs through a
        // changed curve.
        f.vu->setOptions(0x03);
        f.vu->setLevels(1, 0, 0, 0, 0, 0, 0);
        PixelCanvas canvas(100, 260);
        f.vu->draw(&canvas.context());
        // Switching the mode between two draws makes the same meter compose again from layers it
        // has already used.
        f.vu->setGRMode(true);
        f.vu->draw(&canvas.context());
        EXPECT_EQ(canvas.inkOutside(CRect(0, 0, 80, 238)), 0);
        // The texts ("-inf") are drawn in the label grey below the bars (the synthetic glyphs cover
        // the red channel fully).
        int grey = 0;
        for (int y = 220; y < 238; ++y)
            for (int x = 0; x < 30; ++x)
                grey += (f.rgb(x, y) >> 16) == 0x84u;
        EXPECT_GT(grey, 0) << gr;
    }
}

TEST(CVU, WithoutAFontOnlyBarsAndANewSizeAtTheNextDraw)
{
    ControlBench bench;
    auto* vu = bench.attach(new CVU(CRect(0, 0, 80, 238), nullptr, 1, nullptr, 0, true));
    EXPECT_FALSE(vu->hasFont());
    vu->setLevels(2, 0.5f, 0.5f, 0.5f, 0.5f, 0.7f, 0.7f);
    vu->resize(CRect(0, 0, 100, 300));
    EXPECT_EQ(vu->getViewRect(), CRect(0, 0, 100, 300));
    EXPECT_EQ(vu->getState().width, 80);  // the layers follow when drawn
    PixelCanvas canvas(120, 320);
    vu->draw(&canvas.context());
    EXPECT_EQ(vu->getState().width, 100);
    // 300 - 38, the same margins that leave 200 of the usual 238.
    EXPECT_EQ(vu->getState().meterHeight, 262);
    EXPECT_EQ(vu->getOutput()->getWidth(), 100);
    EXPECT_EQ(canvas.inkOutside(CRect(0, 0, 100, 300)), 0);
    // A view of no size draws nothing.
    CVU empty(CRect(0, 0, 0, 0), nullptr, 1, nullptr, 0, false);
    CRecordingDrawContext context(CRect(0, 0, 10, 10));
    empty.draw(&context);
    EXPECT_TRUE(context.ops.empty());
}

TEST(MeterText, HeldWhilePressedAndDrawnCentredOnBothContexts)
{
    CDIB* strip = makeTestStrip(9);
    ControlBench bench;
    auto* text = bench.attach(new CMeterText(CRect(10, 10, 60, 30), 3, strip));
    // The text still draws with the strip further down, so it must hold a reference of its own by
    // now.
    strip->forget();
    bench.down(20, 20, kLButton);
    EXPECT_TRUE(text->isHeld());
    text->setValue(0.5f);
    // A press freezes the reading: values that arrive while the button is down are dropped, not
    // stored for later, which is why the same value is set again after the release.
    EXPECT_EQ(text->getValue(), 0.f);
    EXPECT_EQ(bench.move(25, 20, kLButton), kMouseEventHandled);
    bench.up(25, 20, kLButton);
    EXPECT_FALSE(text->isHeld());
    text->setValue(0.5f);
    EXPECT_EQ(text->getValue(), 0.5f);

    text->setText("-12.5 dB and a much longer tail that is cut");
    // The text is cut to 31 characters, not refused.
    EXPECT_EQ(text->getText().size(), 31u);
    text->setText("-3");
    PixelCanvas canvas(80, 40);
    text->draw(&canvas.context());
    const CRect ink = canvas.inkBounds();
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_EQ(canvas.at(int(ink.left), int(ink.top)) >> 16 & 0xFFu, 0xFFu);  // white where fully covered
    EXPECT_EQ(canvas.inkOutside(CRect(10, 10, 60, 30)), 0);
    EXPECT_NEAR((ink.left + ink.right) / 2, 35, 2);  // centred across
    // The glyph rows are 7 high in a box of 20, so 6.5 units remain above them. Truncation makes
    // that 6 and the ink starts at y = 16.
    EXPECT_EQ(ink.top, 10 + int((20 - 7) / 2));
    FakeGLContext gl(CRect(0, 0, 80, 40), 1, 1);
    text->draw(&gl);
    // On this context the text must arrive as one bitmap and not as separate glyphs.
    EXPECT_EQ(gl.opsOfKind("bitmap").size(), 1u);
}

TEST(MeterFamily, GainReductionBarsHoldTheirMinimumAndPrintIt)
{
    ControlBench bench;
    auto* clip = bench.attach(new clipGRmeter(CRect(0, 0, 146, 20), nullptr, 1, fakeFont()));
    auto* mini = bench.attach(new miniGRmeter(CRect(200, 0, 230, 117), nullptr, 2, fakeFont()));
    for (CControl* meter : {static_cast<CControl*>(clip), static_cast<CControl*>(mini)}) {
        meter->setValue(0.5f);
        // The larger second value must not replace the held minimum of 0.5, though the bar itself
        // follows it.
        meter->setValue(0.9f);
    }
    EXPECT_EQ(clip->getHeldValue(), 0.5f);
    EXPECT_EQ(mini->getHeldValue(), 0.5f);
    auto clipOps = bench.record(clip);
    // (1 - 0.81) x (146 - 46) long, from y 7 to 11.
    const auto bars = clipOps->opsOfKind("rect");
    ASSERT_GE(bars.size(), 2u);
    EXPECT_NEAR(bars[0].rect.right, 19, 1e-4);
    EXPECT_EQ(bars[0].rect.top, 7);
    // The same square law as for the bar: (1 - 0.5 x 0.5) x 100 = 75.
    EXPECT_NEAR(bars[1].rect.left, 75, 1e-4);  // the held minimum
    // This meter prints the reduction without a sign and with its unit; the narrow one below
    // prints -6.0 for the same gain.
    EXPECT_EQ(bench.text.texts().back(), "6.0dB");
    bench.record(mini);
    EXPECT_EQ(bench.text.texts().back(), "-6.0");
    EXPECT_NEAR(mini->gainToPixel(1.f), 17, 1e-4);
    EXPECT_NEAR(mini->gainToPixel(0.f), 117, 1e-4);

    // Silence prints without a logarithm of 0, after the hold.
    bench.advanceClock(6000);
    // The clock has moved past the five-second hold before the new value arrives.
    clip->setValue(0);
    mini->setValue(0);
    bench.text.clear();
    bench.record(clip);
    bench.record(mini);
    const auto texts = bench.text.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "infdB"), texts.end());
    // The narrow meter is recorded last, so the last text is its own.
    EXPECT_EQ(texts.back(), "-inf");
}

TEST(MeterFamily, VectorMeterAndReleaseLedDrawInsideTheirBoxes)
{
    ControlBench bench;
    auto* vu = bench.attach(new CTTVU(CRect(0, 0, 80, 238), nullptr, 1, fakeFont(), 0, true));
    // The right level and peak are 0 while the left ones are not, so silence and a normal reading
    // are drawn together.
    vu->setLevels(2, 0.5f, 0, 0.7f, 1, 0.6f, 0);
    PixelCanvas canvas(100, 260);
    vu->draw(&canvas.context());
    EXPECT_GT(canvas.inkInside(CRect(0, 0, 80, 238)), 0);
    EXPECT_EQ(canvas.inkOutside(CRect(0, 0, 80, 238)), 0);
    const auto texts = bench.text.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "-inf"), texts.end());  // the silent right peak
    EXPECT_NE(std::find(texts.begin(), texts.end(), "18"), texts.end());

    ReleaseLED led(CRect(0, 40, 20, 70), nullptr, 1, fakeFont());
    for (float v : {0.f, 1.f}) {
        bench.text.clear();
        led.setValue(v);
        bench.record(&led);
        ASSERT_EQ(bench.text.calls().size(), 1u);
        // The text box is the view moved up by 22 units, with its height of 30 kept, so a glyph of
        // size 32 sits in place.
        EXPECT_EQ(bench.text.calls()[0].rect, CRect(0, 18, 20, 48));
        EXPECT_EQ(bench.text.calls()[0].colour, v != 0 ? 0x8B3A0Fu : 0x848484u);
        EXPECT_EQ(bench.text.calls()[0].size, 32.f);
    }
}

TEST(MeterFamily, LoudnessReadingColoursItsNumberByLoudness)
{
    ControlBench bench;
    auto* view = bench.attach(new loudnessMeterView(CRect(0, 0, 120, 20), fakeFont(), "LUFS"));
    // The unit decides the size: LUFS and LKFS print at 16, others at 12. An empty unit leaves a
    // single text, and minus infinity has to print as well.
    struct Case {
        const char* unit;
        float value;
        float size;
        std::string number;
    } cases[] = {{"LUFS", -23, 16, "-23.0"}, {"LKFS", -80, 16, "-80.0"}, {"dB", -6, 12, "-6.0"},
        {"", -6, 12, "-6.0"}, {"LUFS", -INFINITY, 16, "-inf"}};
    for (const Case& c : cases) {
        view->setUnit(c.unit);
        view->setValue(c.value);
        bench.text.clear();
        bench.record(view);
        const auto calls = bench.text.calls();
        ASSERT_EQ(calls.size(), *c.unit ? 2u : 1u) << c.unit;
        EXPECT_EQ(calls[0].text, c.number);
        EXPECT_EQ(calls[0].size, c.size);
        EXPECT_EQ(calls[0].colour, loudnessMeterView::numberColour(c.value, c.unit));
        if (*c.unit) {
            EXPECT_EQ(calls[1].text, c.unit);
            // The unit is placed from the measured width of the number, so it moves along when the
            // number gets longer.
            EXPECT_EQ(calls[1].rect.left, calls[0].width + 4);  // the unit follows 4 units on
            EXPECT_EQ(calls[1].colour, 0x414141u);
        }
    }
    // Without a unit, or with dB, the test expects fixed colours; with LUFS the colour depends on
    // the value.
    EXPECT_EQ(loudnessMeterView::numberColour(-6, ""), 0x294D65u);
    EXPECT_EQ(loudnessMeterView::numberColour(-6, "dB"), 0x848484u);
    EXPECT_NE(loudnessMeterView::numberColour(0, "LUFS"), loudnessMeterView::numberColour(-40, "LUFS"));
    // Readings below -80 share the colour of -80, so very low values cannot run off the colour
    // scale.
    EXPECT_EQ(loudnessMeterView::numberColour(-200, "LUFS"), loudnessMeterView::numberColour(-80, "LUFS"));
}

} // namespace
