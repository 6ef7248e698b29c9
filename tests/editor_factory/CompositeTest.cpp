// The composite rows (label, colon, editor by type), the dual text, the selector strip and the
// accidental selector.
#include <functional>
#include <typeinfo>

#include "Buttons.h"
#include "FactoryFixture.h"
#include "Faders.h"
#include "Menus.h"
#include "NameTexts.h"
#include "StrokedButtons.h"
#include "Peek.h"
#include "ValueText.h"
#include "ZebComposite.h"

using namespace factorytest;
using controltest::FakeGLContext;
using controltest::RecordingListener;

namespace {

class CompositeTest : public EditorCase {
protected:
    // The editor is opened before the test body runs, because row() needs its frame.
    CompositeTest() { open(); }

    // The defaults describe a 200 by 20 row whose colon position is left at 0. buildMenuTag serves
    // two types: the dynamic menu takes it as its menu tag, and the dual text as the tag of its
    // second value.
    nZebControlText* row(int32_t type, const char* text = nullptr, int count = 0, float colon = 0,
        const CRect& rect = CRect(0, 0, 200, 20), const char* label = "Level", int32_t tag = Plug::kSynthVolume,
        int32_t buildMenuTag = 526)
    {
        // Later tests find these arguments again in the editor: 0.25 as the step, count as the
        // number of steps and 14 as the text size. The -1 before the size means that the row has
        // no click tag.
        auto* composite = new nZebControlText(rect, &listener, tag, frame(), editor, 0.25f, colon, boldFont(), label,
            type, text, true, count, buildMenuTag, -1, 14);
        frame()->addView(composite);
        return composite;
    }
    // Goes through the frame, so the click is routed to the view under the point. The coordinates
    // are those of the frame, not of a row.
    CMouseEventResult down(double x, double y, CButtonState buttons)
    {
        CPoint where(x, y);
        return frame()->onMouseDown(where, buttons);
    }

    RecordingListener listener;
};

// Compares the dynamic type itself, so an object of a derived class fails where dynamic_cast would
// accept it. A null view gives false.
template <class T>
bool exactly(CView* view)
{
    return view && typeid(*view) == typeid(T);
}

// ---- nZebControlText ------------------------------------------------------------------------

TEST_F(CompositeTest, EachTypeBuildsItsEditorInItsPlace)
{
    struct Case {
        const char* what;
        int32_t type;
        const char* text;
        int count;
        // A function rather than a type, so that the label-only rows can ask for a null editor in
        // the same table.
        std::function<bool(CView*)> expected;
        CRect rect;  // composite coordinates, for a 200-wide row with the colon in the middle
    };
    // With no colon position given, the colon stands at half of 200, which is 100, and the editor
    // starts 6 further on.
    const CRect e(106, 0, 200, 20);
    const Case cases[] = {
        {"value text", 0, nullptr, 4, exactly<CTTText>, e},
        {"value text with unit", 1, nullptr, 4, exactly<CTTText>, e},
        {"name text", 4, nullptr, 4, exactly<CNameTTText>, e},
        {"dynamic menu", 6, nullptr, 0, exactly<DynamicMenu>, e},
        {"dual text", 7, " : ", 0, exactly<nDualCTTText>, e},
        {"multi-line text", 9, nullptr, 3, exactly<CMultiLineNameTTText>, CRect(106, 0, 200, 60)},
        {"stroked button", 15, "Off\\nOn", 0, exactly<nStrokedTextValueButton>, e},
        {"stroked type without a text", 15, nullptr, 0, exactly<CTextValueButton>, e},
        {"on/off button", 2, nullptr, 0, exactly<CTextValueButton>, e},
        {"menu", 3, "A\\nB", 0, exactly<nOptionMenu>, e},
        {"styled menu", 0x2000003, "A\\nB", 0, exactly<nOptionMenu>, e},
        // 112 wide where there is room, else ending 9 before the right edge.
        {"line fader", 10, nullptr, 0, exactly<SLineFader>, CRect(106, 5, 191, 17)},
        {"bipolar line fader", 11, nullptr, 0, exactly<SLineFader>, CRect(106, 5, 191, 17)},
        {"selector strip", 12, "X\\nY\\nZ", 3, exactly<ZebSelectorButtonStrip>, CRect(106, 1, 200, 19)},
        {"accidentals", 13, nullptr, 0, exactly<AccidentalSelector>, e},
        {"menu with triangle", 14, "A\\nB", 0, exactly<nOptionMenu>, e},
        {"label only (5)", 5, nullptr, 0, [](CView* v) { return v == nullptr; }, CRect()},
        {"label only (8)", 8, nullptr, 0, [](CView* v) { return v == nullptr; }, CRect()},
        {"label only (unknown)", 99, nullptr, 0, [](CView* v) { return v == nullptr; }, CRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows pile up at the same place in the frame. That does no harm here, since the
        // checks use the returned composite and send no clicks.
        nZebControlText* composite = row(c.type, c.text, c.count);
        CView* control = composite->getControl();
        EXPECT_TRUE(c.expected(control));
        // The label is a child as well, so a row with an editor has two views and a label-only row
        // has one.
        EXPECT_EQ(composite->getNbViews(), control ? 2 : 1);
        if (control) {
            EXPECT_EQ(control->getViewRect(), c.rect);
            EXPECT_TRUE(composite->isChild(control));
        }
    }
}

TEST_F(CompositeTest, EditorsCarryTheTypeTableArguments)
{
    // The casts yield null for a wrong editor class, and the assertion below then ends the test
    // before anything is dereferenced.
    auto* plain = dynamic_cast<CTTText*>(row(0, nullptr, 4)->getControl());
    auto* unit = dynamic_cast<CTTText*>(row(1, nullptr, 4)->getControl());
    ASSERT_TRUE(plain && unit);
    EXPECT_EQ(plain->getFont(), boldFont());
    EXPECT_EQ(plain->getTextSize(), 14);
    EXPECT_EQ(plain->getAlignment(), 0);
    EXPECT_EQ(PEEK(*plain, CTTText, numberColour), 0xff8bafc6u);
    EXPECT_EQ(PEEK(*plain, CTTText, unitColour), 0xff8bafc6u);
    // The unit colour is what sets type 1 apart from type 0, which draws number and unit in the
    // same colour.
    EXPECT_EQ(PEEK(*unit, CTTText, unitColour), 0xff4ca0dfu);
    EXPECT_EQ(PEEK(*plain, CTTText, toggleReset), true);
    EXPECT_EQ(PEEK(*plain, CTTText, splitDraw), true);
    EXPECT_EQ(PEEK(*plain, ValueTextEdit, step), 0.25f);
    EXPECT_EQ(PEEK(*plain, ValueTextEdit, steps), 4);
    EXPECT_EQ(PEEK(*plain, ValueTextEdit, coarseFactor), 1.0);
    EXPECT_EQ(PEEK(*plain, ValueTextEdit, fineFactor), 0.1);

    auto* button = dynamic_cast<CTextValueButton*>(row(2)->getControl());
    // In the C++ source "\\n" is a backslash followed by the letter n, not a newline. The part
    // before it is the off text, the part after it the on text.
    auto* named = dynamic_cast<CTextValueButton*>(row(2, "Dark\\nLight")->getControl());
    ASSERT_TRUE(button && named);
    EXPECT_EQ(button->getOffText(), "OFF");
    EXPECT_EQ(button->getOnText(), "ON");
    EXPECT_EQ(named->getOffText(), "Dark");
    EXPECT_EQ(named->getOnText(), "Light");
    EXPECT_EQ(button->getOnColour(), 0xff8bafc6u);
    EXPECT_EQ(button->getOffColour(), 0xff8bafc6u);  // one colour for both states
    EXPECT_EQ(PEEK(*button, CTextValueButton, alignment), 0);

    struct MenuCase {
        int32_t type;
        int32_t style;
        bool triangle;
    };
    // The expected style equals the upper 16 bits of the type: 0x2000003 gives 0x200 and 0x2000e
    // gives 0x2. Where those bits are zero it is 0x8000. The lower bits choose the kind of menu, 3
    // without and 14 with the triangle.
    for (const MenuCase& m : {MenuCase{3, 0x8000, false}, MenuCase{0x2000003, 0x200, false},
             MenuCase{14, 0x8000, true}, MenuCase{0x2000e, 0x2, true}}) {
        SCOPED_TRACE(m.type);
        auto* menu = dynamic_cast<nOptionMenu*>(row(m.type, "A\\nB\\nC")->getControl());
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->getStyle(), m.style);
        EXPECT_EQ(menu->getNbEntries(), 3);
        EXPECT_EQ(PEEK(*menu, nOptionMenu, showMarker), m.triangle);
        EXPECT_EQ(PEEK(*menu, nOptionMenu, textColour), 0xff8bafc6u);
        EXPECT_EQ(PEEK(*menu, nOptionMenu, disabledColour), 0xff808080u);
        EXPECT_EQ(PEEK(*menu, nOptionMenu, markerColour), 0xffbe8f57u);
    }

    auto* fader = dynamic_cast<SLineFader*>(row(10)->getControl());
    auto* bipolar = dynamic_cast<SLineFader*>(row(11)->getControl());
    ASSERT_TRUE(fader && bipolar);
    EXPECT_EQ(fader->getStyle(), kLeft | kHorizontal);
    EXPECT_EQ(PEEK(*fader, SLineFader, backgroundWord), 0xff090b0du);
    EXPECT_EQ(PEEK(*fader, LineFader, barColour), 0x4e9accu);
    // Types 10 and 11 build the same class; the bipolar request and the default in the middle of
    // the range, 0.5, tell them apart.
    EXPECT_FALSE(fader->isBipolarRequested());
    EXPECT_TRUE(bipolar->isBipolarRequested());
    EXPECT_EQ(bipolar->getDefaultValue(), 0.5f);

    auto* strip = dynamic_cast<ZebSelectorButtonStrip*>(row(12, "X\\nY\\nZ", 3)->getControl());
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->getNumButtons(), 3);
    EXPECT_EQ(strip->getLabels(), (std::vector<std::string>{"X", "Y", "Z"}));
    EXPECT_EQ(strip->getSelectedTextColour(), 0xff4ca0dfu);
    EXPECT_EQ(strip->getNormalTextColour(), 0xff698193u);
    EXPECT_EQ(strip->getNormalCellColour(), 0xff141414u);
    EXPECT_EQ(strip->getSelectedCellColour(), 0xff162e40u);
    EXPECT_EQ(strip->getHighlightMode(), ZebSelectorButtonStrip::kNoBar);
    EXPECT_EQ(strip->getFontSize(), 14);
    // A strip built by a row has no text offset, unlike the strips made directly by StripTest,
    // which pass 2.
    EXPECT_EQ(strip->getTextOffset(), 0);

    auto* keys = dynamic_cast<AccidentalSelector*>(row(13)->getControl());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->getValue(), 0);

    auto* name = dynamic_cast<CNameTTText*>(row(4, nullptr, 4)->getControl());
    ASSERT_TRUE(name);
    // The name text takes its count as steps like the value texts do, but is drawn in one piece.
    EXPECT_EQ(PEEK(*name, CTTText, splitDraw), false);
    EXPECT_EQ(PEEK(*name, CTTText, unitColour), 0xff8bafc6u);
    EXPECT_EQ(PEEK(*name, ValueTextEdit, steps), 4);

    // A dynamic menu row asks for its menu and looks like a plain text.
    auto* dynamic = dynamic_cast<DynamicMenu*>(row(6)->getControl());
    ASSERT_TRUE(dynamic);
    EXPECT_EQ(dynamic->getBuildMenuTag(), 526);
    EXPECT_TRUE(dynamic->isDisabled());
    EXPECT_EQ(dynamic->getTextSize(), 14);
    EXPECT_EQ(PEEK(*dynamic, CTTText, numberColour), 0xff8bafc6u);

    auto* dual = dynamic_cast<nDualCTTText*>(row(7, " ~ ")->getControl());
    ASSERT_TRUE(dual && dual->getFirst() && dual->getSecond());
    EXPECT_EQ(dual->getFirst()->getTag(), Plug::kSynthVolume);
    // This is the default buildMenuTag of row(), used here as the tag of the second value.
    EXPECT_EQ(dual->getSecond()->getTag(), 526);
    EXPECT_EQ(dual->getSeparator()->getLabelText(), " ~ ");

    auto* lines = dynamic_cast<CMultiLineNameTTText*>(row(9, nullptr, 3)->getControl());
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->getMaxLines(), 3);

    auto* stroked = dynamic_cast<nStrokedTextValueButton*>(row(15, "Off\\nOn")->getControl());
    ASSERT_TRUE(stroked);
    EXPECT_EQ(stroked->getOffText(), "Off");
    EXPECT_EQ(stroked->getOnText(), "On");
    EXPECT_EQ(stroked->getOnColour(), 0xff698193u);
    EXPECT_EQ(stroked->getOffColour(), 0xff4ca0dfu);
    EXPECT_EQ(stroked->getFontSize(), 14);
    EXPECT_EQ(PEEK(*stroked, CTextValueButton, alignment), 1);
    EXPECT_EQ(PEEK(*stroked, nStrokedTextValueButton, radius), 3);
    EXPECT_EQ(PEEK(*stroked, nStrokedTextValueButton, strokeColour), 0xff141414u);
    EXPECT_EQ(PEEK(*stroked, nStrokedTextValueButton, fillColour), 0xff141414u);
    EXPECT_EQ(PEEK(*stroked, nStrokedTextValueButton, highlightMode), 0);
    // Without a text there is nothing to split into two captions, so type 15 falls back to the
    // plain button and its OFF and ON.
    auto* plainStroked = dynamic_cast<CTextValueButton*>(row(15)->getControl());
    ASSERT_TRUE(plainStroked);
    EXPECT_EQ(plainStroked->getOffText(), "OFF");
}

TEST_F(CompositeTest, LabelIsTheGivenTextOrTheParameterNameInCapitals)
{
    // With a null label the row takes the name of the parameter behind the tag and puts it in
    // capitals. A given text keeps its case, as "Mixed Case" shows. Both get two spaces and a
    // colon.
    nZebControlText* unnamed = row(0, nullptr, 0, 0, CRect(0, 0, 200, 20), nullptr, Plug::kSynthVolume);
    nZebControlText* named = row(0, nullptr, 0, 0, CRect(0, 0, 200, 20), "Mixed Case");
    EXPECT_EQ(unnamed->getLabel()->getLabelText(), "SYNTH LEVEL  :");
    EXPECT_EQ(named->getLabel()->getLabelText(), "Mixed Case  :");

    CStaticTextLabel* label = named->getLabel();
    EXPECT_EQ(label->getViewRect(), CRect(0, 0, 100, 20));
    EXPECT_EQ(label->getColour(), 0xff808080u);
    EXPECT_EQ(label->getFont(), boldFont());
    EXPECT_EQ(PEEK(*label, CStaticTextLabel, alignment), 2);
    EXPECT_EQ(PEEK(*label, CStaticTextLabel, textSize), 14);

    // A long label is cut at 252 bytes before the colon goes on.
    const std::string longText(300, 'x');
    nZebControlText* cut = row(0, nullptr, 0, 0, CRect(0, 0, 200, 20), longText.c_str());
    // The 252 bytes kept and the 3 of the suffix make 255.
    EXPECT_EQ(cut->getLabel()->getLabelText(), std::string(252, 'x') + "  :");
}

TEST_F(CompositeTest, ColonPositionPlacesLabelAndEditor)
{
    nZebControlText* middle = row(0, nullptr, 0, 0);
    EXPECT_EQ(middle->getLabel()->getViewRect(), CRect(0, 0, 100, 20));
    EXPECT_EQ(middle->getControl()->getViewRect(), CRect(106, 0, 200, 20));

    // A colon position other than 0 is used as it is: the label ends at 60 and the editor starts
    // at 66. The fader has room for its full width, so it ends at 66 + 112 = 178, well before 400
    // - 9 = 391.
    nZebControlText* fixed = row(10, nullptr, 0, 60, CRect(0, 0, 400, 20));
    EXPECT_EQ(fixed->getLabel()->getViewRect(), CRect(0, 0, 60, 20));
    EXPECT_EQ(fixed->getControl()->getViewRect(), CRect(66, 5, 178, 17));

    // A composite without width puts its editor at the left edge.
    nZebControlText* empty = row(0, nullptr, 0, 0, CRect(10, 10, 10, 30));
    // The usual 6-unit gap is dropped as well; with it the left edge would be 6.
    EXPECT_EQ(empty->getControl()->getViewRect().left, 0);
}

TEST_F(CompositeTest, ResizingMovesLabelAndEditorWithTheColon)
{
    nZebControlText* text = row(0);
    // Half of the new width is 150, so the label ends there and the editor starts at 156. Child
    // rectangles are relative to the composite, which is why its new top of 40 does not show up in
    // them.
    text->setViewSize(CRect(0, 40, 300, 60));
    EXPECT_EQ(text->getLabel()->getViewRect(), CRect(0, 0, 150, 20));
    EXPECT_EQ(text->getControl()->getViewRect(), CRect(156, 0, 300, 20));
    CRect area;
    // The mouse area is held apart from the view rectangle. If it stayed behind after a resize,
    // clicks would still go to the old place.
    text->getControl()->getMouseableArea(area);
    EXPECT_EQ(area, CRect(156, 0, 300, 20));

    // A fader keeps its inset and its 112-unit width after a resize.
    nZebControlText* fader = row(10, nullptr, 0, 60, CRect(0, 0, 200, 20));
    fader->setViewSize(CRect(0, 0, 400, 20));
    EXPECT_EQ(fader->getControl()->getViewRect(), CRect(66, 5, 178, 17));

    // Moving without changing the size leaves the children alone.
    text->getControl()->setViewSize(CRect(150, 0, 290, 20));
    // The row is 300 by 20 before and after this move. The odd rectangle set by hand reveals a
    // layout that runs regardless, since that would put the editor back at 156 to 300.
    text->setViewSize(CRect(10, 80, 310, 100));
    EXPECT_EQ(text->getControl()->getViewRect(), CRect(150, 0, 290, 20));
}

TEST_F(CompositeTest, LabelColourChangesOnlyWhenDifferent)
{
    nZebControlText* text = row(0);
    auto* label = static_cast<ZebRowLabel*>(text->getLabel());
    // Cleared first, so that a dirty flag seen later can come from setLabelColour() alone. The
    // first colour passed is the one the label already has, the second is new.
    label->setDirty(false);
    text->setLabelColour(0xff808080u);
    EXPECT_FALSE(label->isDirty());
    text->setLabelColour(0xff4ca0dfu);
    EXPECT_TRUE(label->isDirty());
    EXPECT_EQ(label->getLabelColour(), 0xff4ca0dfu);
    EXPECT_EQ(label->getColour(), 0xff4ca0dfu);

    auto context = std::make_unique<CRecordingDrawContext>(CRect(0, 0, 480, 370));
    text->drawRect(context.get(), CRect(0, 0, 480, 370));
    bool drawnInNewColour = false;
    // The local row hides the fixture's text recorder of the same name, hence this->text. The
    // label is searched among the recorded texts because the editor of the row may draw too.
    for (const auto& call : this->text.calls())
        drawnInNewColour |= call.text == "Level  :" && call.colour == 0xff4ca0dfu;
    EXPECT_TRUE(drawnInNewColour);
}

TEST_F(CompositeTest, ClicksNoChildTakesAreLeftAloneWithoutAClickTag)
{
    nZebControlText* text = row(5);  // label only
    EXPECT_NE(down(50, 10, kLButton), kMouseEventHandled);
    EXPECT_EQ(listener.kinds(), "");

    // With a click tag the listener's modifier handling may take the click.
    auto* tagged = new nZebControlText(CRect(0, 40, 200, 60), &listener, 1, frame(), editor, 0, 0, boldFont(),
        "Tagged", 5, nullptr, false, 0, -1, 2, 14);
    frame()->addView(tagged);
    // Makes the listener claim the modifier click. The row then reports the event as finished, and
    // the listener is given the click tag 2 instead of the control tag 1. This row lies at 40 to
    // 60, so a click at y 50 misses the first one.
    listener.modifierAnswer = 1;
    EXPECT_EQ(down(50, 50, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    const auto events = listener.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, controltest::ListenerEvent::ModifierClick);
    EXPECT_EQ(events[0].tag, 2);
    (void)text;
}

TEST_F(CompositeTest, DragScalingReachesAValueTextOnly)
{
    auto* text = row(0);
    // Replaces the 0 steps and the step of 0.25 that row() passed on construction.
    text->setDragScaling(7, 0.5f);
    auto* value = static_cast<CTTText*>(text->getControl());
    EXPECT_EQ(PEEK(*value, ValueTextEdit, steps), 7);
    EXPECT_EQ(PEEK(*value, ValueTextEdit, step), 0.5f);
    EXPECT_EQ(PEEK(*value, ValueTextEdit, dragMultiplier), 1.0f);
    row(2)->setDragScaling(7, 0.5f);  // a button has no drag scaling; nothing happens
}

// ---- nZebDualControlText --------------------------------------------------------------------

TEST_F(CompositeTest, DualTextLaysOutItsTextsLinkAndLabel)
{
    auto* dual = new nZebDualControlText(CRect(0, 0, 200, 20), &listener, 2, 3, frame(), 0.1f, editor, boldFont(),
        "Pair", true, 5, -1, false);
    frame()->addView(dual);
    ASSERT_TRUE(dual->getFirstText() && dual->getSecondText() && dual->getLinkButton());
    // The three parts touch: the first text ends at 143 where the link begins, and the link ends
    // at 161 where the second text begins. The area starts at 106, by the same half width plus 6
    // as in a plain row.
    EXPECT_EQ(dual->getFirstText()->getViewRect(), CRect(106, 0, 143, 20));
    EXPECT_EQ(dual->getLinkButton()->getViewRect(), CRect(143, 0, 161, 20));
    EXPECT_EQ(dual->getSecondText()->getViewRect(), CRect(161, 0, 197, 20));
    EXPECT_EQ(dual->getFirstText()->getTag(), 2);
    EXPECT_EQ(dual->getSecondText()->getTag(), 3);
    // The link button shares tag 3 with the second text, so a listener cannot tell the two apart
    // by tag.
    EXPECT_EQ(dual->getLinkButton()->getTag(), 3);
    EXPECT_TRUE(exactly<nLinkIconButton>(dual->getLinkButton()));
    EXPECT_EQ(dual->getLabel()->getLabelText(), "Pair  :");
    EXPECT_EQ(dual->getLabel()->getViewRect(), CRect(0, 0, 100, 20));
    // The label, the two texts and the link button.
    EXPECT_EQ(dual->getNbViews(), 4);

    CTTText* first = dual->getFirstText();
    EXPECT_EQ(first->getAlignment(), 1);
    EXPECT_EQ(first->getTextSize(), 14);
    EXPECT_EQ(PEEK(*first, CTTText, unitColour), 0xff4ca0dfu);
    EXPECT_EQ(PEEK(*first, CTTText, splitDraw), false);
    EXPECT_EQ(PEEK(*first, CTTText, toggleReset), true);
    EXPECT_EQ(PEEK(*first, ValueTextEdit, steps), 5);
}

TEST_F(CompositeTest, SnappingDualTextReportsToTheSnapTags)
{
    for (bool single : {false, true}) {
        SCOPED_TRACE(single);
        auto* dual = new nZebDualControlText(CRect(0, 0, 200, 20), &listener, 2, -1, frame(), 0, editor, boldFont(),
            "Snap", false, 0, 40, single);
        frame()->addView(dual);
        auto* first = dynamic_cast<nSnappedTTText*>(dual->getFirstText());
        auto* second = dynamic_cast<nSnappedTTText*>(dual->getSecondText());
        // The second text was given tag -1, yet it ends up with 3, one above the first tag. The
        // snap tags follow the same pattern, 40 for the first and 41 for the second.
        ASSERT_TRUE(first && second);  // snapping keeps the second text even when single
        EXPECT_EQ(first->getSnapTag(), 40);
        EXPECT_EQ(second->getSnapTag(), 41);
        EXPECT_EQ(second->getTag(), 3);
    }
}

TEST_F(CompositeTest, SingleDualTextHasOneValueTextAndScalesOnlyThatOne)
{
    auto* dual = new nZebDualControlText(CRect(0, 0, 200, 20), &listener, 2, -1, frame(), 0, editor, boldFont(),
        "One", false, 0, -1, true);
    frame()->addView(dual);
    EXPECT_TRUE(dual->getFirstText());
    EXPECT_FALSE(dual->getSecondText());
    EXPECT_FALSE(dual->getLinkButton());
    EXPECT_EQ(dual->getNbViews(), 2);
    // The second text is null here, so the call has to leave it out and still reach the first.
    dual->setDragScaling(9, 0.125f);
    EXPECT_EQ(PEEK(*dual->getFirstText(), ValueTextEdit, steps), 9);
    EXPECT_EQ(PEEK(*dual->getFirstText(), ValueTextEdit, step), 0.125f);
}

// ---- splitTextLines -------------------------------------------------------------------------

TEST(SplitTextLines, SplitsAtBackslashN)
{
    // The count fixes the size of the result: missing parts are filled with empty strings, surplus
    // ones are dropped, and a count of zero or less gives an empty list.
    struct Case {
        const char* text;
        int count;
        std::vector<std::string> parts;
    };
    // A separator at the end opens one more, empty part. "A\\nB\\n" therefore splits into A, B and
    // an empty string, which a count of 3 keeps and a count of 2 cuts off.
    const Case cases[] = {
        {"A\\nB\\nC", 3, {"A", "B", "C"}},
        {"A\\nB", 3, {"A", "B", ""}},
        {"A\\nB\\nC\\nD", 2, {"A", "B"}},
        {"A\\nB\\n", 3, {"A", "B", ""}},
        {"A\\nB\\n", 2, {"A", "B"}},
        {"\\n", 2, {"", ""}},
        {"A\\B", 2, {"A\\B", ""}},  // a single backslash is no separator
        {"A\nB", 2, {"A\nB", ""}},   // nor is a newline
        {nullptr, 2, {"", ""}},
        {"A", 0, {}},
        {"A", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(splitTextLines(c.text, c.count), c.parts);
    }
}

// ---- ZebSelectorButtonStrip -----------------------------------------------------------------

class StripTest : public CompositeTest {
protected:
    ZebSelectorButtonStrip* strip(int n, const char* labels, int32_t mode = ZebSelectorButtonStrip::kNoBar,
        const CRect& r = CRect(0, 0, 150, 20))
    {
        // The 7 is the tag and the 2 the text offset that moves the labels down. The colours are,
        // in order, selected text, normal text and normal cell; the selected cell colour comes
        // last, after mode and font size.
        auto* s = new ZebSelectorButtonStrip(r, &listener, 7, n, labels, 2, boldFont(), 0xff4ca0dfu, 0xff698193u,
            0xff141414u, mode, 14, 0xff162e40u);
        frame()->addView(s);
        return s;
    }
};

TEST_F(StripTest, ClickSelectsTheCellUnderTheMouse)
{
    ZebSelectorButtonStrip* s = strip(3, "A\\nB\\nC");
    struct Click {
        double x;
        CButtonState buttons;
        CMouseEventResult result;
        float value;
        // Letters of the listener calls in order: B and E enclose the edit, and V is a new value
        // between them.
        const char* log;
    };
    // The cells are 150 / 3 = 50 wide, so x 149 falls in cell 2, 0 in cell 0 and 60 in cell 1.
    // Shift does not stop a left click from selecting. The right button is refused and leaves the
    // value at 1.
    const Click clicks[] = {
        {149, kLButton, kMouseDownEventHandledButDontNeedMovedOrUpEvents, 2, "BVE"},
        {149, kLButton, kMouseDownEventHandledButDontNeedMovedOrUpEvents, 2, "BE"},  // unchanged: no value
        {0, kLButton, kMouseDownEventHandledButDontNeedMovedOrUpEvents, 0, "BVE"},
        {60, kLButton | kShift, kMouseDownEventHandledButDontNeedMovedOrUpEvents, 1, "BVE"},
        {120, kRButton, kMouseEventNotHandled, 1, ""},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(c.x);
        // Emptied before the click, so that the log compared below belongs to this row of the
        // table.
        listener.clear();
        CPoint where(c.x, 10);
        EXPECT_EQ(s->onMouseDown(where, c.buttons), c.result);
        EXPECT_EQ(s->getValue(), c.value);
        EXPECT_EQ(listener.kinds(), c.log);
    }
    // Positions outside the strip are held to its ends: 500 would be cell 10 and becomes 2, the
    // last one.
    EXPECT_EQ(s->cellAt(-20), 0);
    EXPECT_EQ(s->cellAt(500), 2);
}

TEST_F(StripTest, StripWithoutCellsDrawsNothingAndIgnoresClicks)
{
    // A negative count is stored as 0, so both strips end up without cells and there is no width
    // per cell to work out.
    for (int n : {0, -2}) {
        SCOPED_TRACE(n);
        ZebSelectorButtonStrip* s = strip(n, "A\\nB");
        EXPECT_EQ(s->getNumButtons(), 0);
        EXPECT_TRUE(s->getLabels().empty());
        CPoint where(10, 10);
        EXPECT_EQ(s->onMouseDown(where, kLButton), kMouseEventNotHandled);
        EXPECT_EQ(listener.kinds(), "");
        // The recorder is shared with earlier draws and must be empty, or their texts would fail
        // the check below.
        text.clear();
        FakeGLContext context(CRect(0, 0, 480, 370), 1, 1);
        s->draw(&context);
        EXPECT_TRUE(context.ops.empty());
        EXPECT_TRUE(text.calls().empty());
    }
}

TEST_F(StripTest, LabelsComeFromTheTextUpToTheCount)
{
    EXPECT_EQ(strip(3, "A\\nB")->getLabels(), (std::vector<std::string>{"A", "B", ""}));
    EXPECT_EQ(strip(2, "A\\nB\\nC")->getLabels(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(strip(3, "A\\nB\\n")->getLabels(), (std::vector<std::string>{"A", "B", ""}));
    EXPECT_EQ(strip(2, nullptr)->getLabels(), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(strip(1, "A")->isTypeOf("ZebSelectorButtonStrip"));
}

TEST_F(StripTest, DrawsCellsLabelsAndTheBarOfTheSelectedCell)
{
    struct Case {
        int32_t mode;
        bool openGL;
        bool bar;
        // The strip is 20 high and the bar 2, so a bar at the bottom starts at 18. The last case
        // asks for a bar but draws in software, where none is expected.
        CCoord barTop;
    };
    const Case cases[] = {
        {ZebSelectorButtonStrip::kNoBar, true, false, 0},
        {ZebSelectorButtonStrip::kBarAtBottom, true, true, 18},
        {ZebSelectorButtonStrip::kBarAtTop, true, true, 0},
        {ZebSelectorButtonStrip::kBarAtTop, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << (c.openGL ? " gl" : " software"));
        ZebSelectorButtonStrip* s = strip(3, "A\\nB\\nC", c.mode);
        s->setValue(1);
        text.clear();
        // Both branches are held through the recording context, so FakeGLContext has to derive
        // from it.
        std::unique_ptr<CRecordingDrawContext> context = c.openGL
            ? std::make_unique<FakeGLContext>(CRect(0, 0, 480, 370), 1, 1)
            : std::make_unique<CRecordingDrawContext>(CRect(0, 0, 480, 370));
        s->draw(context.get());

        // Cells are 50 wide with a unit gap on each side; each label is centred in its cell.
        const auto calls = text.calls();
        // Ends the test on a wrong number of texts, because the loop below indexes three of them.
        ASSERT_EQ(calls.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(calls[size_t(i)].text, std::string(1, char('A' + i)));
            EXPECT_EQ(calls[size_t(i)].rect, CRect(50 * i, 2, 50 * i + 50, 22));  // moved down by the offset
            EXPECT_EQ(calls[size_t(i)].hAlign, 1);
            EXPECT_EQ(calls[size_t(i)].size, 14);
            EXPECT_EQ(calls[size_t(i)].colour, i == 1 ? 0xff4ca0dfu : 0xff698193u);
        }
        int bars = 0;
        // The cells may be recorded as rectangles too, so the bar is picked out by its fill
        // colour. The selected cell 1 spans 50 to 100, and the unit gap on both sides leaves 51 to
        // 99 for the bar.
        for (const auto& op : context->opsOfKind("rect")) {
            if (op.style != kDrawFilled || op.fillColour != CColor(0xff134816u))
                continue;
            ++bars;
            EXPECT_EQ(op.rect, CRect(51, c.barTop, 99, c.barTop + 2));
        }
        // Without this count a missing bar would go unnoticed, as the check inside the loop would
        // not run.
        EXPECT_EQ(bars, c.bar ? 1 : 0);
    }
}

TEST_F(StripTest, CellBitmapsFollowTheSize)
{
    ZebSelectorButtonStrip* s = strip(3, "A\\nB\\nC");
    controltest::PixelCanvas canvas(480, 370);
    s->draw(&canvas.context());
    EXPECT_GT(canvas.inkInside(CRect(1, 0, 49, 20)), 0);
    EXPECT_EQ(canvas.inkOutside(CRect(0, 0, 150, 20)), 0);
    // Removes the ink of the first draw, so that what is measured next comes from the resized
    // strip.
    canvas.clear();
    s->setViewSize(CRect(0, 0, 300, 20));
    s->draw(&canvas.context());
    // At a width of 300 the cells are 100 wide and the third covers 200 to 300. Cells kept at the
    // old size would leave this area blank.
    EXPECT_GT(canvas.inkInside(CRect(200, 0, 300, 20)), 0);
    EXPECT_EQ(canvas.inkOutside(CRect(0, 0, 300, 20)), 0);
}

// ---- AccidentalSelector ---------------------------------------------------------------------

TEST_F(CompositeTest, AccidentalsShowFlatsForSetBitsAndToggleOnClick)
{
    auto* keys = new AccidentalSelector(CRect(0, 0, 100, 20), &listener, 9, boldFont());
    frame()->addView(keys);
    // 5 is binary 00101: bits 0 and 2 are set, so the first and third names show as flats and the
    // rest as sharps.
    keys->setValue(5);
    EXPECT_EQ(keys->shownNames(), (std::vector<std::string>{"Db", "D#", "Gb", "G#", "A#"}));

    text.clear();
    auto context = std::make_unique<CRecordingDrawContext>(CRect(0, 0, 480, 370));
    keys->draw(context.get());
    ASSERT_EQ(text.texts(), (std::vector<std::string>{"Db", "D#", "Gb", "G#", "A#"}));
    const auto calls = text.calls();
    // Five names share a width of 100, 20 for each, so the fourth spans 60 to 80.
    EXPECT_EQ(calls[3].rect, CRect(60, 0, 80, 20));
    EXPECT_EQ(calls[3].colour, 0xff8bafc6u);
    EXPECT_EQ(calls[3].size, 14);
    EXPECT_EQ(calls[3].hAlign, 1);

    struct Click {
        double x;
        float value;
    };
    // The cell index is x / 20 and a click flips that bit. At 70 it is bit 3, so 5 becomes 13 and
    // then 5 again; at 0 it is bit 0, giving 4; at 99.9 it is bit 4, giving 20. An x of 100 would
    // be cell 5 and is held to the last, which takes 20 back to 4.
    for (const Click& c : {Click{70, 13}, Click{70, 5}, Click{0, 4}, Click{99.9, 20}, Click{100, 4}}) {
        SCOPED_TRACE(c.x);
        CPoint where(c.x, 10);
        EXPECT_EQ(keys->onMouseDown(where, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_EQ(keys->getValue(), c.value);
    }
    // One value is reported per click, and the setValue(5) above does not appear among them.
    EXPECT_EQ(listener.values(), (std::vector<float>{13, 5, 4, 20, 4}));

    EXPECT_TRUE(keys->isTypeOf("AccidentalSelector"));
    // The copy carries over the value 4 left by the last click. It was not added to a frame, so
    // the test releases it itself with forget().
    CView* copy = keys->newCopy();
    EXPECT_TRUE(exactly<AccidentalSelector>(copy));
    EXPECT_EQ(static_cast<AccidentalSelector*>(copy)->getValue(), 4);
    copy->forget();
}

} // namespace
