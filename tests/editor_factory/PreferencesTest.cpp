// The preferences panel: page blocks, headings and rows in place, the rows by control type, what a
// row's change stores by datatype, the bracket lines, and the wheel over a table inside the panel.
#include <typeinfo>

#include "Buttons.h"
#include "FactoryFixture.h"
#include "Menus.h"
#include "Peek.h"
#include "Tables.h"
#include "ValueText.h"
#include "ZebComposite.h"
#include "ZebGlobalPreferences.h"
#include "ZebPreferences.h"

using namespace factorytest;

namespace {

constexpr const char* kPanelLayout =
    R"(<Preferences x="0" y="0" width="560" height="%H%" tag="kBypass" pages="Help\nMouse\Keys" numPages="3"/>)";

// Stands for a table: answers as one and records the wheel.
class FakeTable : public CViewContainer {
public:
    explicit FakeTable(const CRect& r) : CViewContainer(r) {}
    bool isTypeOf(const char* className) const override
    {
        return (className && std::string(className) == "nTable") || CViewContainer::isTypeOf(className);
    }
    using CViewContainer::onWheel;
    bool onWheel(const CPoint&, const CMouseWheelAxis&, const float&, const CButtonState&) override
    {
        ++wheels;
        return true;
    }
    int wheels = 0;
};

class PreferencesTest : public EditorCase {
protected:
    ZebPreferences* openPanel(int height = 300)
    {
        std::string layout = kPanelLayout;
        layout.replace(layout.find("%H%"), 3, std::to_string(height));
        open(layout);
        for (int32_t i = 0; i < frame()->getNbViews(); ++i)
            if (auto* panel = dynamic_cast<ZebPreferences*>(frame()->getView(i)))
                return panel;
        return nullptr;
    }
    // The row of an item (its composite), found by its editor's tag.
    nZebControlText* rowOf(ZebPreferences* panel, int item)
    {
        for (int32_t i = 0; i < panel->getNbViews(); ++i)
            if (auto* row = dynamic_cast<nZebControlText*>(panel->getView(i)))
                if (auto* control = dynamic_cast<CControl*>(row->getControl());
                    control && control->getTag() == ZebGlobalPreferences::prefTagBase + item)
                    return row;
        return nullptr;
    }
    template <class T>
    T* editorOf(ZebPreferences* panel, int item)
    {
        nZebControlText* row = rowOf(panel, item);
        return row ? dynamic_cast<T*>(row->getControl()) : nullptr;
    }
    CMouseEventResult click(double x, double y)
    {
        CPoint where(x, y);
        const CMouseEventResult result = frame()->onMouseDown(where, kLButton);
        frame()->onMouseUp(where, kLButton);
        return result;
    }
    // The refresh: the clock moves on and the 10 ms timer's idle runs it.
    void refresh()
    {
        services.clock.advance(40);
        editor->idle();
    }
    ZebGlobalPreferences& prefs() { return ZebGlobalPreferences::getInstance(); }
};

TEST_F(PreferencesTest, PageBlocksHeadingsAndRowsInPlace)
{
    ZebPreferences* panel = openPanel();
    ASSERT_TRUE(panel);
    // The layout's tag is overruled.
    EXPECT_EQ(panel->getTag(), ZebEd::kGUIPrefsChange);
    EXPECT_EQ(panel->getPageNames(), (std::vector<std::string>{"Help", "Mouse\\Keys", ""}));
    // Three and two items, 16 apart; the last page closes the list without items of its own.
    EXPECT_EQ(panel->getBlockHeights(), (std::vector<float>{66, 44, 0}));

    struct Heading {
        const char* text;
        CRect rect;
    };
    const Heading headings[] = {
        {"Help", CRect(16, 12, 128, 78)},
        // A backslash splits a heading at its block's middle (116).
        {"Mouse", CRect(16, 98, 128, 116)},
        {"Keys", CRect(16, 116, 128, 134)},
        {"", CRect(16, 154, 128, 154)},
    };
    const auto& labels = panel->getHeadingLabels();
    ASSERT_EQ(labels.size(), std::size(headings));
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(headings[i].text);
        EXPECT_EQ(labels[i]->getLabelText(), headings[i].text);
        EXPECT_EQ(labels[i]->getViewRect(), headings[i].rect);
        EXPECT_EQ(labels[i]->getColour(), 0xffbe8f57u);
        EXPECT_EQ(labels[i]->getFont(), boldFont());
        EXPECT_EQ(PEEK(*labels[i], CStaticTextLabel, alignment), 2);
        EXPECT_EQ(PEEK(*labels[i], CStaticTextLabel, textSize), 18);
        EXPECT_TRUE(panel->isChild(labels[i]));
    }

    struct RowCase {
        int item;
        CCoord top;
    };
    // "OpenGL" has no control type and gets no row; "Late", on a page the panel does not list, comes
    // right after the rows before it.
    for (const RowCase& r : {RowCase{kMouseoverHelp, 12}, RowCase{kWheel, 34}, RowCase{kTheme, 56},
             RowCase{kRefresh, 94}, RowCase{kGain, 116}, RowCase{kLate, 138}}) {
        SCOPED_TRACE(r.item);
        nZebControlText* row = rowOf(panel, r.item);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->getViewRect(), CRect(160, r.top, 552, r.top + 22));
        EXPECT_EQ(row->getColonPosition(), 187);
        EXPECT_EQ(row->getLabel()->getLabelText(), std::string(prefs().getItemName(r.item)) + "  :");
    }
    EXPECT_FALSE(rowOf(panel, kOpenGL));
    EXPECT_EQ(panel->getNbViews(), 4 + 6);

    // The extras hook gets the row area under the last heading, once.
    ASSERT_EQ(editor->extrasPanels.size(), 1u);
    EXPECT_EQ(editor->extrasPanels[0], panel);
    EXPECT_EQ(editor->extrasAreas[0], CRect(160, 154, 552, 176));
}

TEST_F(PreferencesTest, RowsByControlType)
{
    prefs().setString("Mouseover Help", "oN");  // any letter case counts as on
    prefs().setString("Wheel", "Broad");
    prefs().setInt("Refresh", 45);
    prefs().setDouble("Gain", 1.5);
    ZebPreferences* panel = openPanel();
    ASSERT_TRUE(panel);

    auto* help = editorOf<CTextValueButton>(panel, kMouseoverHelp);
    ASSERT_TRUE(help);
    EXPECT_EQ(typeid(*help), typeid(CTextValueButton));
    EXPECT_EQ(help->getValue(), 1);
    EXPECT_EQ(help->getDefaultValue(), 0);
    EXPECT_EQ(PEEK(*help, CTextValueButton, font), boldFont());

    auto* wheel = editorOf<ZebSelectorButtonStrip>(panel, kWheel);
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->getLabels(), (std::vector<std::string>{"Fine", "Med", "Broad"}));
    EXPECT_EQ(wheel->getValue(), 2);
    EXPECT_EQ(wheel->getOldValue(), 2);
    EXPECT_EQ(wheel->getDefaultValue(), 1);

    auto* theme = editorOf<nOptionMenu>(panel, kTheme);
    ASSERT_TRUE(theme);
    EXPECT_EQ(rowOf(panel, kTheme)->getType(), 0x2000003);
    EXPECT_EQ(theme->getStyle(), 0x200);
    ASSERT_EQ(theme->getNbEntries(), 3);
    EXPECT_EQ(theme->getEntry(2)->getTitle(), "Blue");
    EXPECT_EQ(theme->getValue(), 0);  // the default: nothing stored
    EXPECT_EQ(PEEK(*theme, nOptionMenu, fitText), true);

    auto* refresh = editorOf<CTTText>(panel, kRefresh);
    ASSERT_TRUE(refresh);
    EXPECT_EQ(rowOf(panel, kRefresh)->getType(), nZebControlText::kValueTextUnit);
    EXPECT_EQ(refresh->getMin(), 10);
    EXPECT_EQ(refresh->getMax(), 60);
    EXPECT_EQ(refresh->getDefaultValue(), 30);
    EXPECT_EQ(refresh->getValue(), 45);
    EXPECT_EQ(PEEK(*refresh, ValueTextEdit, coarseFactor), 2.0);
    EXPECT_EQ(PEEK(*refresh, ValueTextEdit, fineFactor), 1.0);
    EXPECT_EQ(PEEK(*refresh, ValueTextEdit, steps), 51);
    EXPECT_EQ(PEEK(*refresh, ValueTextEdit, step), 1.0f);
    EXPECT_EQ(PEEK(*refresh, ValueTextEdit, dragMultiplier), 3.0f);

    auto* gain = editorOf<CTTText>(panel, kGain);
    ASSERT_TRUE(gain);
    EXPECT_EQ(rowOf(panel, kGain)->getType(), nZebControlText::kValueText);
    EXPECT_FLOAT_EQ(gain->getDefaultValue(), 0.25f);
    EXPECT_FLOAT_EQ(gain->getValue(), 0.75f);
    EXPECT_EQ(PEEK(*gain, ValueTextEdit, coarseFactor), 0.5);
    EXPECT_EQ(PEEK(*gain, ValueTextEdit, fineFactor), 0.05);
}

TEST_F(PreferencesTest, RowDefaultsSurviveTheRelayout)
{
    ZebPreferences* panel = openPanel();
    ASSERT_TRUE(panel);
    refresh();  // the first refresh lays the editor out and hands every control its default
    EXPECT_EQ(editorOf<ZebSelectorButtonStrip>(panel, kWheel)->getDefaultValue(), 1);
    EXPECT_EQ(editorOf<CTTText>(panel, kRefresh)->getDefaultValue(), 30);
    EXPECT_FLOAT_EQ(editorOf<CTTText>(panel, kGain)->getDefaultValue(), 0.25f);
}

TEST_F(PreferencesTest, OnOffRowIsOffForAnyOtherText)
{
    prefs().setString("Mouseover Help", "Maybe");
    ZebPreferences* panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(editorOf<CTextValueButton>(panel, kMouseoverHelp)->getValue(), 0);
}

TEST_F(PreferencesTest, RowChangesAreStoredByDatatype)
{
    ZebPreferences* panel = openPanel();
    ASSERT_TRUE(panel);

    // Choices store the chosen text: a click on the on/off button, a cell of the strip, an entry of
    // the menu (the popup answers the second entry).
    EXPECT_EQ(click(450, 20), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_STREQ(prefs().getString("Mouseover Help"), "On");
    click(520, 45);
    EXPECT_STREQ(prefs().getString("Wheel"), "Broad");
    services.popup.queueChoice({1});
    click(450, 66);
    EXPECT_STREQ(prefs().getString("Theme"), "Light");

    // A real stores its plain value, an integer its whole part.
    auto* gain = editorOf<CTTText>(panel, kGain);
    gain->setValue(0.75f);
    panel->valueChanged(gain);
    double stored = 0;
    ASSERT_TRUE(prefs().getDouble("Gain", stored));
    EXPECT_DOUBLE_EQ(stored, 1.5);
    auto* rate = editorOf<CTTText>(panel, kRefresh);
    rate->setValue(37.6f);
    panel->valueChanged(rate);
    int whole = 0;
    ASSERT_TRUE(prefs().getInt("Refresh", whole));
    EXPECT_EQ(whole, 37);

    // Each change is queued and shown again by the next refresh.
    gain->setValue(0);
    rate->setValue(10);
    refresh();
    EXPECT_FLOAT_EQ(gain->getValue(), 0.75f);
    EXPECT_FLOAT_EQ(rate->getValue(), 37.6f);
}

TEST_F(PreferencesTest, BracketLinesOnlyOnTheOpenGLContext)
{
    ZebPreferences* panel = openPanel();
    ASSERT_TRUE(panel);
    CRecordingDrawContext software(CRect(0, 0, 560, 300));
    panel->drawRect(&software, CRect(0, 0, 560, 300));
    EXPECT_TRUE(panel->getDrawnBrackets().empty());

    controltest::FakeGLContext gl(CRect(0, 0, 560, 300), 1, 1);
    panel->drawRect(&gl, CRect(0, 0, 560, 300));
    using Line = ZebPreferences::Line;
    auto line = [](CCoord x0, CCoord y0, CCoord x1, CCoord y1) { return Line{CPoint(x0, y0), CPoint(x1, y1)}; };
    const std::vector<Line> expected = {
        line(144, 12, 144, 78), line(144, 12, 160, 12), line(144, 78, 160, 78),
        line(144, 94, 144, 138), line(144, 94, 160, 94), line(144, 138, 160, 138),
        line(144, 154, 144, 154), line(144, 154, 160, 154), line(144, 154, 160, 154),
    };
    const auto& drawn = panel->getDrawnBrackets();
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].from, expected[i].from);
        EXPECT_EQ(drawn[i].to, expected[i].to);
    }
    int bracketOps = 0;
    for (const auto& op : gl.opsOfKind("line"))
        bracketOps += op.frameColour == CColor(ZebPreferences::kBracketColour);
    EXPECT_EQ(bracketOps, int(expected.size()));
}

TEST_F(PreferencesTest, BracketsAreClippedToTheVisibleAreaAndFollowTheScroll)
{
    ZebPreferences* panel = openPanel(50);
    ASSERT_TRUE(panel);
    controltest::FakeGLContext gl(CRect(0, 0, 560, 370), 1, 1);
    panel->drawRect(&gl, CRect(0, 0, 560, 50));
    // Only the first block shows: its line ends at the panel's bottom and only its top has a tick.
    auto drawn = panel->getDrawnBrackets();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].from, CPoint(144, 12));
    EXPECT_EQ(drawn[0].to, CPoint(144, 50));
    EXPECT_EQ(drawn[1].from, CPoint(144, 12));
    EXPECT_EQ(drawn[1].to, CPoint(160, 12));

    // The wheel scrolls the panel; the brackets move with the headings.
    const CCoord headingTop = panel->getHeadingLabels()[0]->getViewRect().top;
    EXPECT_TRUE(panel->onWheel(CPoint(300, 25), kMouseWheelAxisY, -1, 0));
    panel->drawRect(&gl, CRect(0, 0, 560, 50));
    const float offset = panel->getScrollOffset();
    EXPECT_LT(offset, 0);
    EXPECT_EQ(panel->getHeadingLabels()[0]->getViewRect().top, headingTop + offset);
    drawn = panel->getDrawnBrackets();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].from.y, std::max<CCoord>(0, 12 + offset));
}

TEST_F(PreferencesTest, WheelOverATableGoesToTheTable)
{
    ZebPreferences* panel = openPanel(100);
    ASSERT_TRUE(panel);
    auto* table = new FakeTable(CRect(160, 60, 552, 90));
    panel->addView(table);
    controltest::FakeGLContext gl(CRect(0, 0, 560, 370), 1, 1);
    // The first draw shows the scroll bar, which asks for the position again; the second settles it.
    panel->drawRect(&gl, CRect(0, 0, 560, 100));
    panel->drawRect(&gl, CRect(0, 0, 560, 100));
    ASSERT_FALSE(panel->hasVerticalRequest());

    EXPECT_EQ(panel->getViewAt(CPoint(200, 70)), table);
    EXPECT_TRUE(panel->onWheel(CPoint(200, 70), kMouseWheelAxisY, -1, 0));
    EXPECT_EQ(table->wheels, 1);
    EXPECT_FALSE(panel->hasVerticalRequest());
    EXPECT_TRUE(panel->onWheel(CPoint(200, 70), -1.0f, 0));
    EXPECT_EQ(table->wheels, 2);
    EXPECT_FALSE(panel->hasVerticalRequest());

    EXPECT_NE(panel->getViewAt(CPoint(200, 20)), table);
    EXPECT_TRUE(panel->onWheel(CPoint(200, 20), kMouseWheelAxisY, -1, 0));
    EXPECT_EQ(table->wheels, 2);
    EXPECT_TRUE(panel->hasVerticalRequest());
}

TEST_F(PreferencesTest, WheelOverTheLibrarysTableLeavesThePanelStill)
{
    ZebPreferences* panel = openPanel(100);
    ASSERT_TRUE(panel);
    auto* table = new nTable(CRect(160, 60, 552, 90), frame(), 0, editor, editor, 20, 2, boldFont(), 8, false, 0,
        0x8bafc6, 0, 0x202020);
    panel->addView(table);
    controltest::FakeGLContext gl(CRect(0, 0, 560, 370), 1, 1);
    panel->drawRect(&gl, CRect(0, 0, 560, 100));
    panel->drawRect(&gl, CRect(0, 0, 560, 100));
    ASSERT_FALSE(panel->hasVerticalRequest());

    EXPECT_EQ(panel->getViewAt(CPoint(200, 70)), table);
    panel->onWheel(CPoint(200, 70), kMouseWheelAxisY, -1, 0);
    EXPECT_FALSE(panel->hasVerticalRequest());
}

} // namespace
