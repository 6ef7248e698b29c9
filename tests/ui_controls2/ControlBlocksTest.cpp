// Control blocks (their children by flags, places and colours) and the caliper sliders (the meter
// mapping, one meaning of the value, drags, the extra clicks on overlapped views and their
// releases).
#include <cmath>
#include <cstring>
#include <functional>

#include "Buttons.h"
#include "ControlBlocks.h"
#include "ControlHarness.h"
#include "Labels.h"
#include "Menus.h"
#include "ValueText.h"

using namespace controltest;

namespace {

// A block of 200 x 40 at (20, 30) in the frame.
template <class Block>
Block* attachBlock(ControlBench& bench, Block* block)
{
    EXPECT_EQ(block->getNbViews(), 0);  // children join when the block is attached
    // The tests read child counts and places only after this call, so a block has to pass through
    // here before its children are looked up.
    bench.attach(block);
    return block;
}

// Fixes the tag at 3 and leaves flags, label and text to the caller. The 3.0f is the travel factor
// of the fader: 200 units of width times 3 give the 600 units of travel expected below. The result
// is a raw pointer that the caller has to attach or release.
ControlBlock* makeBlock(ControlBench& bench, int flags, const char* label = "gain", const char* text = nullptr)
{
    return new ControlBlock(CRect(20, 30, 220, 70), &bench.listener, 3, bench.frame, &bench.editor, 3.0f, 0, fakeFont(),
        label, flags, text, false, 12, 0);
}

TEST(ControlBlock, SetupStyleShowsLabelAndValueInTheSetupColourWithTheFaderBelow)
{
    ControlBench bench;
    auto* block = attachBlock(bench, makeBlock(bench, ControlBlock::kSetupStyle));
    ASSERT_EQ(block->getNbViews(), 3);
    auto* value = dynamic_cast<CTTText*>(block->getValueControl());
    // The cast gives null for any other class, and the lines below go through this pointer, so a
    // failure here must end the test.
    ASSERT_NE(value, nullptr);
    // Children are placed relative to the block and not to the frame: the block starts at (20,
    // 30), yet the text starts at x = 200 - 60 = 140 and y = 0.
    EXPECT_EQ(value->getViewRect(), CRect(140, 0, 200, 20));  // 60 from the right edge
    EXPECT_EQ(value->getTextSize(), 10);
    EXPECT_EQ(value->getAlignment(), 0);
    uint32_t number = 0, unit = 0;
    value->stateColours(number, unit);
    EXPECT_EQ(number, 0x5785A6u);
    ASSERT_NE(block->getLabel(), nullptr);
    EXPECT_EQ(block->getLabel()->getLabelText(), "gain");  // setup style keeps the case
    EXPECT_EQ(block->getLabel()->getColour(), 0x5785A6u);
    ASSERT_NE(block->getFader(), nullptr);
    // The text row takes the upper 20 of the 40 units and the fader the lowest 12, which leaves 8
    // units free between them.
    EXPECT_EQ(block->getFader()->getViewRect(), CRect(0, 28, 200, 40));
    EXPECT_DOUBLE_EQ(block->getFader()->getTravel(), 600);  // a drag across moves a third
    bench.record();
    // The first string drawn has to carry the colour too, so the check covers the drawing and not
    // just the getters.
    EXPECT_EQ(bench.text.calls().front().colour, 0x5785A6u);
}

TEST(ControlBlock, FlagsChooseTheChildren)
{
    // Read the flags as bits. The low two pick the value control: 0 and 1 a text, 2 a button, 3 a
    // menu. Adding 4 keeps the label, while 8 drops it. The fader comes with type 0 alone, and
    // with 8 set type 0 loses its value control as well. So 11 = 8 + 3 is a bare menu and 12 = 8 +
    // 4 is empty.
    struct Case {
        int flags;
        bool label, fader;
        const char* valueClass;
    } cases[] = {
        {0, true, true, "CTTText"},
        {1, true, false, "CTTText"},
        {2, true, false, "CTextValueButton"},
        {3, true, false, "nOptionMenu"},
        {11, false, false, "nOptionMenu"},
        {8, false, false, nullptr},   // "setup" 2: nothing at all
        {12, false, false, nullptr},
        {5, true, false, "CTTText"},  // setup style with type 1
    };
    for (const Case& c : cases) {
        ControlBench bench;
        // The same label and text go to each row, so differences between the rows can come from
        // the flags alone.
        auto* block = attachBlock(bench, makeBlock(bench, c.flags, "gain", "Low\\nMid\\nHigh"));
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(block->getLabel() != nullptr, c.label);
        EXPECT_EQ(block->getFader() != nullptr, c.fader);
        if (c.valueClass) {
            ASSERT_NE(block->getValueControl(), nullptr);
            EXPECT_TRUE(block->getValueControl()->isTypeOf(c.valueClass));
        } else {
            EXPECT_EQ(block->getValueControl(), nullptr);
        }
        // Adding up the expected children catches an extra view that no getter reports: flags 0
        // must give 1 + 1 + 1 = 3, flags 8 must give 0.
        EXPECT_EQ(block->getNbViews(), int(c.label) + int(c.fader) + int(c.valueClass != nullptr));
    }
}

TEST(ControlBlock, NormalLabelsAreUpperCaseAndTheButtonFollowsThem)
{
    ControlBench bench;
    auto* block = attachBlock(bench, makeBlock(bench, ControlBlock::kOnOffButton, "gain\xC3\xA9"));
    EXPECT_EQ(block->getLabel()->getLabelText(), "GAIN\xC3\xA9");  // ASCII letters only
    EXPECT_EQ(block->getLabel()->getColour(), 0x848484u);
    auto* button = dynamic_cast<CTextValueButton*>(block->getValueControl());
    ASSERT_NE(button, nullptr);
    // The width is counted in characters, not bytes: the label has six bytes but five characters,
    // since the last one takes two in UTF-8. At half the size of 11 each, the button starts at
    // 27.5; counting bytes would put it at 33.
    EXPECT_DOUBLE_EQ(button->getViewRect().left, 5 * 5.5);  // five characters at size 11
    EXPECT_EQ(button->getOffText().value_or(""), "OFF");
    EXPECT_EQ(button->getOnColour(), 0x4E9ACCu);
    EXPECT_EQ(button->getOffColour(), 0x4E9ACCu);

    ControlBench second;
    auto* menuBlock = attachBlock(second, makeBlock(second, ControlBlock::kMenu, "mode", "Low\\nMid\\nHigh"));
    auto* menu = dynamic_cast<nOptionMenu*>(menuBlock->getValueControl());
    ASSERT_NE(menu, nullptr);
    // The text holds a backslash followed by the letter n, not a line break. Two such pairs
    // separate three entries.
    EXPECT_EQ(menu->getNbEntries(), 3);
}

TEST(ControlBlock, ScalingAndMarkersReachTheirChildren)
{
    ControlBench bench;
    auto* block = attachBlock(bench, makeBlock(bench, 0, "gain", "0.5"));
    block->setDragScaling(4, 0.25f);
    block->setMarkers("0.25,0.75");
    // The fader keeps two lists. setMarkers fills the drawn one and must leave alone the snap
    // markers that came from the block's text.
    EXPECT_EQ(block->getFader()->getDrawnMarkers(), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(block->getFader()->getMarkers(), (std::vector<float>{0.5f}));  // snap markers from the text
    // A block never attached releases the children it made.
    delete makeBlock(bench, 0);
    // Nothing is asserted for these two blocks: a leaked or doubly released child would show only
    // in a build that checks memory. Both ways of letting go are covered, delete and giving up the
    // reference.
    makeBlock(bench, 3, "x", "a\\nb")->forget();
}

TEST(FilterBlocks, ThreeTagsInTheirPlaces)
{
    ControlBench bench;
    auto* block = attachBlock(bench, new FilterControlBlock(CRect(0, 0, 200, 80), &bench.listener, 10, bench.frame,
        &bench.editor, 1, fakeFont(), 6));
    // Button, frequency text, frequency fader, slope label and slope text. The three tags count up
    // from the one passed in: 10 for the button, 11 for the frequency, 12 for the slope.
    EXPECT_EQ(block->getNbViews(), 5);
    EXPECT_EQ(block->getButton()->getTag(), 10);
    EXPECT_EQ(block->getButton()->getViewRect(), CRect(0, 3, 75, 20));
    EXPECT_EQ(block->getButton()->getOnColour(), 0x5785A6u);
    EXPECT_EQ(block->getButton()->getOffColour(), 0x4A4A4Au);
    EXPECT_EQ(block->getFrequencyText()->getTag(), 11);
    EXPECT_EQ(block->getFrequencyText()->getViewRect(), CRect(75, 3, 200, 20));
    // The text and the fader share tag 11 because they are two controls of one parameter.
    EXPECT_EQ(block->getFrequencyFader()->getTag(), 11);
    EXPECT_EQ(block->getFrequencyFader()->getViewRect(), CRect(0, 23, 200, 40));
    // With a factor of 1 the travel equals the fader's width, where the factor 3 used elsewhere
    // gives three times the width.
    EXPECT_DOUBLE_EQ(block->getFrequencyFader()->getTravel(), 200);
    EXPECT_EQ(block->getSlopeLabel()->getLabelText(), "SLOPE");
    EXPECT_EQ(block->getSlopeLabel()->getViewRect(), CRect(0, 55, 75, 75));
    EXPECT_EQ(block->getSlopeText()->getTag(), 12);

    auto* second = attachBlock(bench, new FilterControlBlock2(CRect(0, 100, 200, 180), &bench.listener, 20,
        bench.frame, &bench.editor, fakeFont()));
    EXPECT_EQ(second->getNbViews(), 5);
    // This variant has a menu in place of the slope text, so the text getter answers null and the
    // number of children stays at five.
    EXPECT_EQ(second->getSlopeText(), nullptr);
    ASSERT_NE(second->getSlopeMenu(), nullptr);
    EXPECT_EQ(second->getSlopeMenu()->getTag(), 22);
    EXPECT_EQ(second->getSlopeMenu()->getViewRect(), CRect(70, 55, 200, 75));
    EXPECT_EQ(second->getSlopeMenu()->getNbEntries(), 8);
    // Four steps from the head of the list reach the fifth child. The order matters because later
    // children are drawn over earlier ones.
    EXPECT_EQ(second->getChildList()->next->next->next->next->view, second->getSlopeMenu());  // added last

    auto* scalable = attachBlock(bench, new ScalableLFControlBlock(CRect(0, 200, 100, 240), &bench.listener, 30,
        bench.frame, &bench.editor, 3, 0, fakeFont(), "level", "0.5", 0));
    EXPECT_EQ(scalable->getLabel()->getLabelText(), "LEVEL");
    EXPECT_EQ(scalable->getFader()->getViewRect(), CRect(0, 24, 100, 40));
    EXPECT_DOUBLE_EQ(scalable->getFader()->getTravel(), 300);
    scalable->setMarkers("0.5");
    EXPECT_EQ(scalable->getFader()->getDrawnMarkers(), (std::vector<float>{0.5f}));
}

// ---- calipers --------------------------------------------------------------------------------

TEST(CaliperMapping, MeterScaleBetweenTheLimits)
{
    // p = (g / 8)^(1 / 5.6) for the gain of the value's dB.
    const float minDb = -60, maxDb = 18.06f;
    // At 0.769 the level is 0.769 x 78.06 - 60 = 0.03 dB, a gain of about 1, and the position is
    // (1 / 8)^(1 / 5.6) = 0.69. At 0 the level is -60 dB and the position is still 0.2, so the
    // lowest value does not lie at the bottom of the scale.
    for (float v : {0.0f, 0.25f, 0.5f, 0.769f, 1.0f}) {
        const float p = caliperPositionOf(v, minDb, maxDb);
        const double gain = std::pow(10.0, (v * (maxDb - minDb) + minDb) / 20.0);
        EXPECT_NEAR(p, std::min(1.0, std::pow(gain / 8, 1 / 5.6)), 1e-5) << v;
        EXPECT_NEAR(caliperValueAt(p, minDb, maxDb), v, 1e-4) << v;
    }
    // Position 0 means a gain of 0, whose logarithm is minus infinity; the result must still be
    // the lowest value.
    EXPECT_EQ(caliperValueAt(0, minDb, maxDb), 0.f);  // silence: the bottom
    EXPECT_EQ(caliperValueAt(-1, minDb, maxDb), 0.f);
    EXPECT_FLOAT_EQ(caliperValueAt(2, minDb, maxDb), caliperValueAt(1, minDb, maxDb));
    // Equal limits: no division by zero.
    for (float p : {0.0f, 0.4f, 1.0f}) {
        // With both limits at -6 the range in dB is 0 and cannot be divided by, so each position
        // gives the value 0.
        EXPECT_EQ(caliperValueAt(p, -6, -6), 0.f);
        EXPECT_TRUE(std::isfinite(caliperPositionOf(p, -6, -6)));
    }
    // An undefined value must not come out as an undefined position, because the box's place is
    // computed from it.
    EXPECT_FALSE(std::isnan(caliperPositionOf(NAN, minDb, maxDb)));
}

// A caliper of tag 5 in a view 228 high: the box travels 200 units from y = 10, and 28 remain
// below for the box's end and the value text. The caliper is a raw pointer that the fixture does
// not delete itself. The bench is declared first because the constructor needs it to attach the
// caliper.
struct CaliperFixture {
    explicit CaliperFixture(bool labelOnLeft = false)
    {
        bench.editor.setText(5, "-6.0 dB");
        caliper = bench.attach(new CaliperSlider(CRect(20, 10, 120, 238), &bench.listener, 5, &bench.editor,
            fakeFont(), -60, 18.06f, labelOnLeft, "threshold", 0, 66, false));
        caliper->setHideMouse(false);
    }
    ControlBench bench;
    CaliperSlider* caliper;
};

TEST(CaliperSlider, TheBoxRunsFromTheBottomOfItsTravelToTheTop)
{
    // A new caliper has the value 0. Its position is (0.001 / 8)^(1 / 5.6) = 0.2009, so the top is
    // 10 + int(0.7991 x 200) = 169 and the box, 13 high, ends at 182.
    CaliperFixture f;
    // At 0 the box sits where -60 dB lies on the meter scale.
    EXPECT_EQ(f.caliper->getCaliperRect(),
        CRect(20, 10 + int((1 - caliperPositionOf(0, -60, 18.06f)) * 200), 64,
            10 + int((1 - caliperPositionOf(0, -60, 18.06f)) * 200) + 13));
    // With a lower limit far below the scale the minimum is the bottom of the travel, 28 above the
    // view's bottom.
    ControlBench bench;
    // At -1000 dB the position is practically 0, so the top is 10 + 200 = 210.
    auto* deep = bench.attach(new CaliperSlider(CRect(20, 10, 120, 238), nullptr, 5, &bench.editor, fakeFont(), -1000,
        18.06f, false, "x", 0, 66, false));
    EXPECT_EQ(deep->getCaliperRect(), CRect(20, 210, 64, 223));
    f.caliper->setValue(1);
    EXPECT_EQ(f.caliper->getCaliperRect().top, 10);
    EXPECT_EQ(f.caliper->getValue(), 1.f);  // the value keeps its meaning
    f.caliper->setValue(0.5f);
    // 0.5 is -20.97 dB and lies at about 0.448, so the top is 10 + int(110.4) = 120. The value
    // itself must come back as 0.5 and not as this position.
    const float p = caliperPositionOf(0.5f, -60, 18.06f);
    EXPECT_EQ(f.caliper->getCaliperRect().top, 10 + int((1 - p) * 200));
    EXPECT_EQ(f.caliper->getValue(), 0.5f);
    // The value text follows under the box.
    EXPECT_EQ(f.caliper->getValueText()->getViewRect(),
        CRect(20, f.caliper->getCaliperRect().top + 16, 64, f.caliper->getCaliperRect().bottom + 23));
    CRect area;
    // The lowest 20 units of the view do not react to the mouse.
    EXPECT_EQ(f.caliper->getMouseableArea(area).bottom, 238 - 20);
    EXPECT_STREQ(f.caliper->getLabelText(), "THRESHOLD");

    CaliperFixture left(true);
    // With the label on the left the box starts 22 units further right, at 42 instead of 20.
    EXPECT_EQ(left.caliper->getCaliperRect().left, 42);
}

TEST(CaliperSlider, DragsReportTheParameterValueAndPlaceTheBox)
{
    CaliperFixture f;
    f.caliper->setValue(0.5f);
    const float p0 = f.caliper->getPosition();
    // Five units below the top is inside the box, which is 13 high.
    const double y0 = f.caliper->getCaliperRect().top + 5;
    f.bench.down(40, y0, kLButton);
    f.bench.move(40, y0 - 20, kLButton);  // 20 up: the position rises by 0.1
    f.bench.up(40, y0 - 20, kLButton);
    const auto values = f.bench.listener.values();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(f.caliper->getPosition(), p0 + 0.1f, 1e-4);
    // From 0.448 the drag leads to 0.548, a gain of 8 x 0.548^5.6 = 0.276 or -11.2 dB, hence a
    // value of about 0.625. Adding the 0.1 to the value instead would have reported 0.6.
    EXPECT_NEAR(values[0], caliperValueAt(p0 + 0.1f, -60, 18.06f), 1e-4);
    EXPECT_EQ(f.caliper->getValue(), values[0]);  // the listener and the control agree
    EXPECT_EQ(f.bench.listener.kinds(), "BVE");
    // A second drag starts from where the box is, not from the value read as a place.
    f.bench.listener.clear();
    const double y1 = f.caliper->getCaliperRect().top + 5;
    f.bench.down(40, y1, kLButton);
    // A press and release without a move begins and ends an edit but must send no value. The value
    // is now about 0.625 and the position 0.548, so mixing them up would make the box jump.
    f.bench.up(40, y1, kLButton);
    EXPECT_EQ(f.bench.listener.kinds(), "BE");
}

TEST(CaliperSlider, AClickOnAnOverlappedViewAlsoClicksItAndReleasesIt)
{
    // Records the presses and releases that reach it, with their button bits as a number, and
    // claims both as handled.
    class Probe : public CControl {
    public:
        using CControl::CControl;
        CMouseEventResult onMouseDown(CPoint&, const CButtonState& buttons) override
        {
            log += "down" + std::to_string(buttons) + " ";
            return kMouseEventHandled;
        }
        CMouseEventResult onMouseUp(CPoint&, const CButtonState& buttons) override
        {
            log += "up" + std::to_string(buttons) + " ";
            return kMouseEventHandled;
        }
        std::string log;
    };
    CaliperFixture f;
    auto* below = new Probe(CRect(0, 0, 480, 370), nullptr, 9);
    f.bench.frame->addView(below);
    // The probe was added after the caliper, so the frame gives it the click first; put it under.
    f.bench.frame->removeView(below, false);
    // Passing false takes the view out without giving up its reference, so it can be added again.
    // The order of the two additions below puts the caliper on top.
    f.bench.frame->removeView(f.caliper, false);
    f.bench.frame->addView(below);
    f.bench.frame->addView(f.caliper);
    const double y = f.caliper->getCaliperRect().top + 5;
    f.bench.down(40, y, kRButton);
    EXPECT_EQ(below->log, "down2 ");
    f.bench.up(40, y, kRButton);
    // The release must follow the press to the lower view, or that view would be left in the
    // middle of a click.
    EXPECT_EQ(below->log, "down2 up2 ");
    // A double click goes to the value text for typed entry, and to no other view.
    f.bench.down(40, y, kLButton | kDoubleClick);
    EXPECT_NE(f.bench.field(), nullptr);
    EXPECT_TRUE(f.caliper->getValueText()->isEditing());
    EXPECT_EQ(below->log, "down2 up2 ");
}

TEST(CaliperSlider, WheelStepsMoveTheBoxAlongTheScale)
{
    CaliperFixture f;
    f.caliper->setValue(0.5f);
    const float p0 = f.caliper->getPosition();
    EXPECT_TRUE(f.bench.wheel(40, 100, 1));
    // The edit stays open between wheel steps; ending the burst closes it, which gives the E in
    // the expected BVE.
    f.bench.endWheelBurst();
    EXPECT_NEAR(f.caliper->getPosition(), p0 + 0.1f, 1e-4);
    EXPECT_EQ(f.bench.listener.kinds(), "BVE");
    EXPECT_TRUE(f.bench.wheel(40, 100, -1, kShift));
    f.bench.endWheelBurst();
    // One step moves the position by 0.1, and with shift by a tenth of that: 0.1 - 0.01 = 0.09
    // above the start.
    EXPECT_NEAR(f.caliper->getPosition(), p0 + 0.09f, 1e-4);
    f.caliper->setMouseEnabled(false);
    EXPECT_FALSE(f.caliper->onWheel(CPoint(40, 100), 1.f, 0));
}

TEST(CaliperSlider, LabelColoursAndTheTint)
{
    ControlBench bench;
    auto* plain = bench.attach(new CaliperSlider(CRect(0, 0, 100, 228), nullptr, 5, &bench.editor, fakeFont(), -60, 0,
        false, "a very long label that does not fit the buffer of the caliper", 0, 66, false));
    EXPECT_EQ(std::strlen(plain->getLabelText()), 35u);
    auto* tint = bench.attach(new TintableCaliperSlider(CRect(100, 0, 200, 228), nullptr, 6, &bench.editor, fakeFont(),
        -60, 0, false, "x", 0, 66, false, 0x956F4B));
    // The changes add up from row to row, so their order matters. Linking recolours the plain
    // caliper but not the tintable one, the tint then shows on the tintable one alone, and a
    // learned controller wins over both.
    struct Step {
        std::function<void()> change;
        uint32_t plainColour, tintColour;
    } steps[] = {
        {[] {}, 0x5785A6u, 0x5785A6u},
        {[&] { plain->setLinked(true); tint->setLinked(true); }, 0x858132u, 0x5785A6u},
        {[&] { tint->setTinted(true); }, 0x858132u, 0x956F4Bu},
        {[&] { plain->setMIDILearned(true); tint->setMIDILearned(true); }, 0x489660u, 0x489660u},
    };
    for (auto& s : steps) {
        s.change();
        // front() has to be the first text of the next recording, so the texts of the previous one
        // are cleared.
        bench.text.clear();
        bench.record(plain);
        EXPECT_EQ(bench.text.calls().front().colour, s.plainColour);
        EXPECT_EQ(bench.text.calls().front().size, 9.5f);
        bench.text.clear();
        bench.record(tint);
        EXPECT_EQ(bench.text.calls().front().colour, s.tintColour);
    }
    EXPECT_TRUE(plain->getValueText()->isMIDILearned());
    auto context = bench.record(plain);
    EXPECT_EQ(context->opsOfKind("line").size(), 5u);  // the box and the pointer's line
    EXPECT_EQ(context->opsOfKind("polygon").size(), 1u);
}

} // namespace
