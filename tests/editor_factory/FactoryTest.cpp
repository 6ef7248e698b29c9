// The control factory as one table over every element name it knows: the class built, the font it
// gets, the fixed colours and sizes it is given; names in any case; unknown names skipped; the
// tags it forces; what it reads from attributes.
#include <algorithm>
#include <cctype>
#include <functional>
#include <typeinfo>

#include "Buttons.h"
#include "ControlBlocks.h"
#include "FactoryFixture.h"
#include "Faders.h"
#include "Labels.h"
#include "LevelMeters.h"
#include "MarkerLine.h"
#include "Menus.h"
#include "MidiPortSelect.h"
#include "NameTexts.h"
#include "Panels.h"
#include "Peek.h"
#include "SetupWindow.h"
#include "StrokedButtons.h"
#include "TableRows.h"
#include "TiledControls.h"
#include "ValueText.h"
#include "ZebComposite.h"
#include "ZebControlFactory.h"
#include "ZebGlobalPreferences.h"
#include "ZebPreferences.h"
#include "nPage.h"

using namespace factorytest;

namespace {

// The font a row expects. None means fontOf() must return null; Bold and Tooltip are turned into
// the bundle's fonts by EveryElementNameBuildsItsClass.
enum class Font { None, Bold, Tooltip };

// The font a built view draws its text with, or null when it has none of its own.
const TrueTypeFont* fontOf(CView* view)
{
    // A dynamic_cast also matches derived classes, so the first branch that fits decides. A row
    // made of a label and a control answers here with its label's font, and the font of the inner
    // control is not looked at.
    if (auto* v = dynamic_cast<nZebControlText*>(view))
        return v->getLabel()->getFont();
    if (auto* v = dynamic_cast<nZebDualControlText*>(view))
        return v->getLabel()->getFont();
    if (auto* v = dynamic_cast<ControlBlock*>(view))
        return v->getLabel()->getFont();
    if (auto* v = dynamic_cast<FilterControlBlock*>(view))
        return v->getSlopeLabel()->getFont();
    // PEEK names the class whose member is read, which may be a base of the object's own: the rows
    // below read ValueTextEdit's steps from a CTTText.
    if (auto* v = dynamic_cast<CaliperSlider*>(view))
        return PEEK(*v, CaliperSlider, labelFont);
    if (auto* v = dynamic_cast<CTTText*>(view))
        return v->getFont();
    if (auto* v = dynamic_cast<CStaticTextLabel*>(view))
        return v->getFont();
    if (auto* v = dynamic_cast<CTextValueButton*>(view))
        return PEEK(*v, CTextValueButton, font);
    if (auto* v = dynamic_cast<nOptionMenu*>(view))
        return PEEK(*v, nOptionMenu, font);
    if (auto* v = dynamic_cast<nTTKickButton*>(view))
        return PEEK(*v, nTTKickButton, font);
    if (auto* v = dynamic_cast<nSCListenSelector*>(view))
        return PEEK(*v, nSCListenSelector, font);
    if (auto* v = dynamic_cast<ZebSelectorButtonStrip*>(view))
        return PEEK(*v, ZebSelectorButtonStrip, font);
    if (auto* v = dynamic_cast<nTiledButton*>(view))
        return PEEK(*v, nTiledButton, font);
    if (auto* v = dynamic_cast<nBypassOverlay*>(view))
        return PEEK(*v, nBypassOverlay, font);
    if (auto* v = dynamic_cast<nTextDisplay*>(view))
        return PEEK(*v, nTextDisplay, font);
    // The preset menu answers with the font of its name text, which has to be cast to CTTText
    // before getFont() can be asked.
    if (auto* v = dynamic_cast<CTTPresetMenu*>(view))
        return dynamic_cast<CTTText*>(v->getNameText())->getFont();
    if (auto* v = dynamic_cast<MidiPortSelectControl*>(view))
        return v->getLabel()->getFont();
    if (auto* v = dynamic_cast<nTableContainer*>(view))
        return PEEK(*v, nTableContainer, font);
    if (auto* v = dynamic_cast<SetupWindow*>(view))
        return PEEK(*v, SetupWindow, font);
    if (auto* v = dynamic_cast<ZebPreferences*>(view))
        return PEEK(*v, ZebPreferences, font);
    // Reached when no branch fits, which is what the Font::None rows expect. A class that draws
    // text but has no branch here also ends at null, so give a new text class its branch before
    // writing its row.
    return nullptr;
}

// Casts a view and records a test failure naming the class when the view is something else. The
// failure is not fatal: the null still goes back to the caller. Derived classes pass, so the exact
// class is checked separately with typeid.
template <class T>
T* as(CView* view)
{
    auto* t = dynamic_cast<T*>(view);
    EXPECT_TRUE(t) << "not a " << typeid(T).name();
    return t;
}

// Unwraps a row of label and control: gives the control inside an nZebControlText, or null with a
// recorded failure when the view is no such row. The checks cast the result on to the class they
// expect inside.
template <class T>
CView* composite(CView* view)
{
    return as<nZebControlText>(view) ? as<nZebControlText>(view)->getControl() : nullptr;
}

// One element name and what is expected of it. The first three fields are the input to
// EditorCase::build(); the others are compared with the view that comes back.
struct Row {
    const char* name;
    const char* attributes;
    // The tag passed to build(), which is not always the one the view ends up with: nResizeBox is
    // built with 3 and must report 506.
    int32_t tag;
    // A type_info cannot be copied, so the row refers to the static object that typeid yields. It
    // is compared with the view's dynamic type, so a derived class does not pass for its base.
    const std::type_info& type;
    Font font;
    // What else the row must carry: fixed colours, sizes, what it read.
    std::function<void(CView*, ZebEd*)> check;
};

// The check for rows where class, font and rectangle say enough. The loop calls check without
// testing it, and an empty std::function would throw there.
void none(CView*, ZebEd*) {}

// The expected results, walked by both the class test and the letter-case test. Colours are
// compared as whole 32-bit words, so the top byte counts: 0xff808080 and 0x808080 are different
// results. Text colours read from "col" keep the order they are written in, while stroke and fill
// colours have red and blue exchanged and an opaque top byte. The raw strings leave \n as two
// characters, a backslash and an n, and texts holding several entries are split there.
const Row kRows[] = {
    {"ControlBlock", R"(label="Mix" setup="1" text="A\nB" markers="0.25,0.5")", Plug::kSynthVolume,
        typeid(ControlBlock), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* block = as<ControlBlock>(v);
            // The comma-separated attribute becomes one float per entry. 0.25 and 0.5 have exact
            // binary forms, so the vectors can be compared with plain equality.
            EXPECT_EQ(block->getFader()->getDrawnMarkers(), (std::vector<float>{0.25f, 0.5f}));
        }},
    {"ControlText", R"(label="Level" unit="1" toggleoff="1" colonXPos="80")", Plug::kSynthMode,
        typeid(nZebControlText), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* row = as<nZebControlText>(v);
            EXPECT_EQ(row->getType(), 1);
            EXPECT_EQ(row->getColonPosition(), 80);
            EXPECT_EQ(row->getClickTag(), -1);
            auto* text = as<CTTText>(row->getControl());
            // A parameter of three values (0 to 2) steps by its normalized step: the integer curve puts
            // 0, 1 and 2 at thirds.
            EXPECT_EQ(PEEK(*text, ValueTextEdit, steps), 3);
            // A third has no exact float, so this comparison allows a small rounding difference.
            EXPECT_FLOAT_EQ(PEEK(*text, ValueTextEdit, step), 1.0f / 3);
            EXPECT_EQ(PEEK(*text, CTTText, toggleReset), true);
            EXPECT_EQ(text->getTextSize(), 14);
            // Two spaces and a colon are added to the label: "Level" reads back as "Level  :".
            EXPECT_EQ(row->getLabel()->getLabelText(), "Level  :");
        }},
    {"ControlNameText", R"(label="Name" toggleoff="0")", Plug::kSynthVolume, typeid(nZebControlText), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* text = as<CNameTTText>(composite<nZebControlText>(v));
            // A continuous parameter has no steps.
            EXPECT_EQ(PEEK(*text, ValueTextEdit, steps), 0);
            EXPECT_EQ(PEEK(*text, ValueTextEdit, step), 0);
            EXPECT_EQ(PEEK(*text, CTTText, toggleReset), false);
        }},
    {"MultiLineControlNameText", R"(label="Lines" lines="3")", Plug::kSynthMode, typeid(nZebControlText), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* text = as<CMultiLineNameTTText>(composite<nZebControlText>(v));
            EXPECT_EQ(text->getMaxLines(), 3);
            // Three lines come to 3 x 20 = 60, taller than the 20 of the row around it. The row
            // itself must still pass the common rectangle check, so the extra height belongs to
            // the inner text alone.
            EXPECT_EQ(text->getViewRect().height(), 60);
            // kSynthMode has three values, and ControlText gets a step of a third from it. The
            // multi-line name text on the same parameter must stay without a step.
            EXPECT_EQ(PEEK(*text, ValueTextEdit, step), 0);
        }},
    {"ControlButton", R"(label="On" text="No\nYes")", Plug::kBypass, typeid(nZebControlText), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* button = as<CTextValueButton>(composite<nZebControlText>(v));
            // One attribute carries both texts. "No\nYes" is split at the \n: the part before it
            // is shown while off, the part after it while on.
            EXPECT_EQ(button->getOffText(), "No");
            EXPECT_EQ(button->getOnText(), "Yes");
        }},
    {"ControlMenu", R"(label="Mode" showTriangle="true" style="2" text="A\nB" fontsize="12")", Plug::kSynthMode,
        typeid(nZebControlText), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* row = as<nZebControlText>(v);
            // The type packs two numbers: the style attribute above the low 16 bits and 14 below
            // them. With style="2" that is 131072 + 14 = 131086.
            EXPECT_EQ(row->getType(), 2 * 65536 + 14);
            auto* menu = as<nOptionMenu>(row->getControl());
            EXPECT_EQ(menu->getStyle(), 2);
            EXPECT_EQ(menu->getNbEntries(), 2);
            // Taken from fontsize="12"; the plain nOptionMenu row, which gives no size, expects
            // 14.
            EXPECT_EQ(PEEK(*menu, nOptionMenu, textSize), 12);
        }},
    {"DynamicControlMenu", R"(label="Channel" text="x" buildMenuTag="kGUISetup")", Plug::kSynthMode,
        typeid(nZebControlText), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* menu = as<DynamicMenu>(composite<nZebControlText>(v));
            // The attribute holds the name of a tag, which is looked up and stored as its number.
            // Other rows expect 500 for the same name.
            EXPECT_EQ(menu->getBuildMenuTag(), ZebEd::kGUISetup);
        }},
    {"DualControlText", R"(label="Pair" toggleoff="1")", Plug::kSynthMode, typeid(nZebDualControlText), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* dual = as<nZebDualControlText>(v);
            // typeid is used instead of as() because a derived text would pass the cast. The
            // snapped variant further down puts an nSnappedTTText in this same place.
            EXPECT_EQ(typeid(*dual->getFirstText()), typeid(CTTText));
            EXPECT_TRUE(dual->getSecondText());
            // Without a linktag attribute the pair has two texts and no link button between them.
            EXPECT_FALSE(dual->getLinkButton());
            EXPECT_EQ(PEEK(*dual->getFirstText(), ValueTextEdit, steps), 3);
            EXPECT_EQ(PEEK(*dual->getFirstText(), CTTText, toggleReset), true);
        }},
    {"LinkedControlText", R"(linktag="kSysexRcv" label="Pair" single="true")", Plug::kSynthMode,
        typeid(nZebDualControlText), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* dual = as<nZebDualControlText>(v);
            // A fatal assertion leaves this lambda but not the test's loop, so the next row still
            // runs. It keeps the line below from following a null pointer.
            ASSERT_TRUE(dual->getLinkButton());
            EXPECT_EQ(dual->getLinkButton()->getTag(), Plug::kSysexRcv);
            // Because of single="true" the second text is left out, although the link button is
            // still built.
            EXPECT_FALSE(dual->getSecondText());
        }},
    {"SnappedLinkedControlText", R"(linktag="kSysexRcv" label="Pair" snaptag="kGUISetup")", Plug::kSynthMode,
        typeid(nZebDualControlText), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* dual = as<nZebDualControlText>(v);
            // The two texts snap to neighbouring tags: the first takes the number behind snaptag,
            // here 500, and the second takes the one after it, 501.
            EXPECT_EQ(as<nSnappedTTText>(dual->getFirstText())->getSnapTag(), 500);
            EXPECT_EQ(as<nSnappedTTText>(dual->getSecondText())->getSnapTag(), 501);
        }},
    {"ControlFader", R"(label="Fade" bipolar="true")", Plug::kSynthVolume, typeid(nZebControlText), Font::Bold,
        [](CView* v, ZebEd*) {
            EXPECT_EQ(as<nZebControlText>(v)->getType(), 11);
            EXPECT_TRUE(as<SLineFader>(composite<nZebControlText>(v))->isBipolarRequested());
        }},
    {"FilterControlBlock", "", 0, typeid(FilterControlBlock), Font::Bold, none},
    {"FilterControlBlock2", "", 0, typeid(FilterControlBlock2), Font::Bold, none},
    {"CTextValueButton", R"(text="A" text2="B" bright="1" align="3" aligntype="1" col="ff0000")", 0,
        typeid(CTextValueButton), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* b = as<CTextValueButton>(v);
            EXPECT_EQ(b->getOffText(), "A");
            EXPECT_EQ(b->getOnText(), "B");
            EXPECT_EQ(b->getOnColour(), 0x00ff0000u);  // a text colour goes on as written
            EXPECT_EQ(b->getOffColour(), 0x848484u);    // two colours, dimmed while off
            // On this button "align" is the inset in pixels and "aligntype" picks the alignment,
            // stored one higher: 1 becomes 2 here, and 0 becomes 1 in the stroked row. Labels and
            // menus differ in that their "align" is the alignment itself.
            EXPECT_EQ(PEEK(*b, CTextValueButton, inset), 3);
            EXPECT_EQ(PEEK(*b, CTextValueButton, alignment), 2);
            // No toggleoff attribute is given, so the mode is off; the D variant below has it on
            // without being asked.
            EXPECT_EQ(PEEK(*b, CTextValueButton, restoreMode), false);
        }},
    {"CTextValueButton2", R"(text="A")", 0, typeid(CTextValueButton), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* b = as<CTextValueButton>(v);
            EXPECT_EQ(b->getOnColour(), 0xff8bafc6u);
            // With no second colour in play the off state is not dimmed, unlike the row above.
            EXPECT_EQ(b->getOffColour(), 0xff8bafc6u);  // one colour
            EXPECT_EQ(PEEK(*b, CTextValueButton, alignment), 1);
        }},
    {"CTextValueButtonD", "", 0, typeid(CTextValueButton), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* b = as<CTextValueButton>(v);
            // The D variant falls back to a single space when no text is given. A plain
            // CTextValueButton without a text reports nullopt instead, so the two cases must not
            // be merged.
            EXPECT_EQ(b->getOffText(), " ");
            EXPECT_EQ(b->getOnText(), " ");
            EXPECT_EQ(b->getOnColour(), 0xff8bafc6u);
            EXPECT_EQ(PEEK(*b, CTextValueButton, restoreMode), true);
        }},
    {"nStrokedTextValueButton",
        R"(text="A" text2="B" align="2" aligntype="0" dualcolour="true" toggleoff="true" sides="4" voff="2" stroke="ff0000" fill="00ff00" highlight="1" fontsize="17")",
        0, typeid(nStrokedTextValueButton), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* b = as<nStrokedTextValueButton>(v);
            // This name honours the fontsize attribute. The FS1 and FS2 names below have sizes of
            // their own.
            EXPECT_EQ(b->getFontSize(), 17);
            EXPECT_EQ(b->getOnColour(), 0xff8bafc6u);
            // With dualcolour="true" the off colour is a separate grey, where a single-colour
            // button would repeat the on colour.
            EXPECT_EQ(b->getOffColour(), 0xffccccccu);
            // Flags may be written as a word or a digit: "true" switches this on, just as "1" does
            // for ControlText's toggleoff.
            EXPECT_EQ(PEEK(*b, CTextValueButton, restoreMode), true);
            EXPECT_EQ(PEEK(*b, CTextValueButton, inset), 2);
            EXPECT_EQ(PEEK(*b, CTextValueButton, alignment), 1);
            EXPECT_EQ(PEEK(*b, nStrokedTextValueButton, radius), 4);
            // Red and blue change places and the top byte becomes opaque: ff0000 as written is
            // stored as ff 00 00 ff, with red in the lowest byte. The fill below is pure green,
            // whose middle byte stays where it is.
            EXPECT_EQ(PEEK(*b, nStrokedTextValueButton, strokeColour), 0xff0000ffu);
            EXPECT_EQ(PEEK(*b, nStrokedTextValueButton, fillColour), 0xff00ff00u);
            EXPECT_EQ(PEEK(*b, nStrokedTextValueButton, textOffset), 2);
            EXPECT_EQ(PEEK(*b, nStrokedTextValueButton, highlightMode), 1);
        }},
    {"nStrokedTextValueButtonFS1", R"(text="A" fontsize="17")", 0, typeid(nStrokedTextValueButton), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<nStrokedTextValueButton>(v)->getFontSize(), 15); }},
    {"nStrokedTextValueButtonFS2", R"(text="A")", 0, typeid(nStrokedTextValueButton), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* b = as<nStrokedTextValueButton>(v);
            EXPECT_EQ(b->getFontSize(), 14);
            // Without a highlight attribute the mode reads 0; the first stroked row sets it to 1.
            EXPECT_EQ(PEEK(*b, nStrokedTextValueButton, highlightMode), 0);
        }},
    {"ZebSelectorButtonStripFS1", R"(numButtons="3" text="A\nB\nC" highlightTop="true")", 0,
        typeid(ZebSelectorButtonStrip), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* s = as<ZebSelectorButtonStrip>(v);
            // Each \n starts a new label, so "A\nB\nC" gives three, matching numButtons="3".
            EXPECT_EQ(s->getLabels(), (std::vector<std::string>{"A", "B", "C"}));
            EXPECT_EQ(s->getFontSize(), 15);
            // highlightTop="true" moves the bar to the top; the FS2 row leaves the flag out and
            // gets the bar at the bottom.
            EXPECT_EQ(s->getHighlightMode(), ZebSelectorButtonStrip::kBarAtTop);
            EXPECT_EQ(s->getSelectedTextColour(), 0xffccccccu);
            EXPECT_EQ(s->getNormalTextColour(), 0xff8bafc6u);
            EXPECT_EQ(s->getNormalCellColour(), 0xff0b1720u);
            // Selected and normal cells share one colour, so a selected button differs in its text
            // colour and not in its cell.
            EXPECT_EQ(s->getSelectedCellColour(), 0xff0b1720u);
        }},
    {"ZebSelectorButtonStripFS2", R"(numButtons="2" text="A\nB")", 0, typeid(ZebSelectorButtonStrip), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* s = as<ZebSelectorButtonStrip>(v);
            EXPECT_EQ(s->getFontSize(), 14);
            EXPECT_EQ(s->getHighlightMode(), ZebSelectorButtonStrip::kBarAtBottom);
        }},
    {"nBypassButton", "", Plug::kBypass, typeid(nBypassButton), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* b = as<nBypassButton>(v);
            EXPECT_EQ(b->getOffText(), "\xC4\x84");
            // There is no separate text for the on state, and the two text colours below are
            // equal. What tells the states apart is the pair of fills, offFill and onFill.
            EXPECT_EQ(b->getOnText(), std::nullopt);
            EXPECT_EQ(b->getOnColour(), 0xc7c7c7u);
            EXPECT_EQ(b->getOffColour(), 0xc7c7c7u);
            EXPECT_EQ(PEEK(*b, nBypassButton, offFill), 0xff134816u);
            EXPECT_EQ(PEEK(*b, nBypassButton, onFill), 0xff131348u);
            EXPECT_EQ(PEEK(*b, nBypassButton, fontSize), 18);
        }},
    {"CTextValueKickButton", R"(text="Go" aligntype="0")", 0, typeid(CTextValueKickButton), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(PEEK(*as<CTextValueButton>(v), CTextValueButton, alignment), 1); }},
    {"DashSeparatedValues", R"(prefix="P" text1="1" text2="2" align="2")", 0, typeid(CDashSeparatedTextValueButton),
        Font::Bold,
        [](CView* v, ZebEd*) {
            auto* b = as<CDashSeparatedTextValueButton>(v);
            // The prefix takes the place of the off text and the first value that of the on text,
            // so the inherited getters return "P" and "1".
            EXPECT_EQ(b->getOffText(), "P");
            EXPECT_EQ(b->getOnText(), "1");
            EXPECT_EQ(PEEK(*b, CDashSeparatedTextValueButton, textSize), 14);
            EXPECT_EQ(PEEK(*b, CDashSeparatedTextValueButton, colourA), 0xff8bafc6u);
            EXPECT_EQ(PEEK(*b, CDashSeparatedTextValueButton, colourB), 0xff808080u);
            // True although the row's attributes do not ask for it, so the separator comes from
            // the element name.
            EXPECT_EQ(PEEK(*b, CDashSeparatedTextValueButton, colonSeparator), true);
            EXPECT_EQ(PEEK(*b, CDashSeparatedTextValueButton, layout), 2);
        }},
    {"CTTText", R"(aligntype="1" isText="0")", Plug::kSynthMode, typeid(CTTText), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* t = as<CTTText>(v);
            // Here, too, aligntype="1" is stored as alignment 2.
            EXPECT_EQ(t->getAlignment(), 2);
            EXPECT_EQ(t->getTextSize(), 15);
            EXPECT_EQ(PEEK(*t, CTTText, numberColour), 0xff8bafc6u);
            EXPECT_EQ(PEEK(*t, CTTText, unitColour), 0xff4ca0dfu);
            EXPECT_EQ(PEEK(*t, ValueTextEdit, steps), 3);
            // The same third as in the ControlText row: kSynthMode has three values, and the plain
            // text steps through them in the same way.
            EXPECT_FLOAT_EQ(PEEK(*t, ValueTextEdit, step), 1.0f / 3);
        }},
    {"CTTTextMini", "", Plug::kSynthMode, typeid(CTTText), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* t = as<CTTText>(v);
            EXPECT_EQ(t->getTextSize(), 10);
            EXPECT_EQ(t->getAlignment(), 1);
            // Unlike CTTText's colours, these two are kept with a zero top byte. Adding 0xff to
            // them in the factory would make this row fail.
            EXPECT_EQ(PEEK(*t, CTTText, numberColour), 0x4e9accu);
            EXPECT_EQ(PEEK(*t, CTTText, unitColour), 0x2e6288u);
            EXPECT_EQ(PEEK(*t, CTTText, hideUnit), true);
            // The mini text ignores the three values of kSynthMode and has no steps, while CTTText
            // on the same parameter has three.
            EXPECT_EQ(PEEK(*t, ValueTextEdit, steps), 0);
        }},
    {"TextParam", R"(align="2")", 0, typeid(CNameTTText), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* t = as<CNameTTText>(v);
            // For this text "align" is the alignment and is taken over unchanged, 2 for 2.
            EXPECT_EQ(t->getAlignment(), 2);
            EXPECT_EQ(t->getTextSize(), 14);
            EXPECT_EQ(PEEK(*t, CTTText, unitColour), 0x2e6288u);
        }},
    {"nOptionMenu", R"(align="1" text="A\nB\nC")", 0, typeid(nOptionMenu), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* m = as<nOptionMenu>(v);
            EXPECT_EQ(m->getNbEntries(), 3);
            // The value used when no style is written; the ControlMenu row passes style="2" and
            // gets exactly 2.
            EXPECT_EQ(m->getStyle(), 0x8000);
            EXPECT_EQ(PEEK(*m, nOptionMenu, alignment), 1);
            EXPECT_EQ(PEEK(*m, nOptionMenu, textSize), 14);
            EXPECT_EQ(PEEK(*m, nOptionMenu, textColour), 0xff8bafc6u);
            EXPECT_EQ(PEEK(*m, nOptionMenu, disabledColour), 0x8b3a0fu);
            EXPECT_EQ(PEEK(*m, nOptionMenu, markerColour), 0x5785a6u);
            EXPECT_EQ(PEEK(*m, nOptionMenu, showMarker), false);
        }},
    {"DynamicMenu", R"(buildMenuTag="kGUISetup" align="0" showTriangle="true")", 0, typeid(DynamicMenu), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* m = as<DynamicMenu>(v);
            EXPECT_EQ(m->getBuildMenuTag(), 500);
            EXPECT_EQ(m->getTextSize(), 14);
            EXPECT_EQ(PEEK(*m, CTTText, numberColour), 0xff8bafc6u);
            EXPECT_EQ(PEEK(*m, DynamicMenu, triangleShown), true);
            // DynamicHeaderMenu uses the same class with these two colours exchanged: its text
            // takes the triangle's colour and its triangle the text's. Its text size is 15 instead
            // of 14.
            EXPECT_EQ(PEEK(*m, DynamicMenu, triangleColour), 0xffbe8f57u);
        }},
    {"DynamicHeaderMenu", R"(buildMenuTag="kNoSuchName" showTriangle="1")", 0, typeid(DynamicMenu), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* m = as<DynamicMenu>(v);
            EXPECT_EQ(m->getBuildMenuTag(), -1);  // not a registered name
            EXPECT_EQ(m->getTextSize(), 15);
            EXPECT_EQ(PEEK(*m, CTTText, numberColour), 0xffbe8f57u);
            EXPECT_EQ(PEEK(*m, DynamicMenu, triangleColour), 0xff8bafc6u);
        }},
    {"DragButton", R"(text="Drag" stroke="0000ff" fill="102030" voff="1")", 0, typeid(nDragButton), Font::Bold,
        [](CView* v, ZebEd* editor) {
            auto* b = as<nDragButton>(v);
            // The editor itself supplies the dragged data. The cast selects its DropDataSource
            // base, whose address need not equal that of the ZebEd object.
            EXPECT_EQ(PEEK(*b, nDragButton, dataSource), static_cast<DropDataSource*>(editor));
            EXPECT_EQ(PEEK(*b, nTTKickButton, textSize), 15);  // large when no size is given
            EXPECT_EQ(PEEK(*b, nStrokedTTKickButton, strokeColour), 0xffff0000u);
            // Three different bytes show the exchange clearly: 102030 becomes 302010, with the
            // first and last swapped, the middle one kept and 0xff put on top.
            EXPECT_EQ(PEEK(*b, nStrokedTTKickButton, fillColour), 0xff302010u);
            EXPECT_EQ(PEEK(*b, nStrokedTTKickButton, radius), 3);
            EXPECT_EQ(PEEK(*b, nStrokedTTKickButton, disabledTextColour), 0x26282bu);
        }},
    {"nSCListenSelector", "", 0, typeid(nSCListenSelector), Font::Bold, none},
    {"nFader", R"(background="101")", 0, typeid(nFader), Font::None,
        [](CView* v, ZebEd*) {
            auto* f = as<nFader>(v);
            EXPECT_EQ(f->getStyle(), 66);
            EXPECT_TRUE(f->getMarkers().empty());
            // Attribute background="101" names the image 101.png that the fixture copied into the
            // resources folder. The comparison is by pointer, so the fader must hold the very
            // bitmap that getDIB() hands out.
            EXPECT_EQ(PEEK(*f, nFader, handleBitmap), VGEditor::getDIB(101));
        }},
    {"nFaderH", R"(background="101")", 0, typeid(nFaderH), Font::None,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<nFader>(v)->getStyle(), 9); }},
    {"nTiled", R"(background="101" clickthru="true")", 3, typeid(nTiled), Font::None,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<CControl>(v)->getTag(), 3); }},
    {"BigText", R"(text="Big")", 0, typeid(CStaticTextLabel), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* l = as<CStaticTextLabel>(v);
            EXPECT_EQ(l->getLabelText(), "Big");
            EXPECT_EQ(PEEK(*l, CStaticTextLabel, textSize), 26);
            EXPECT_EQ(PEEK(*l, CStaticTextLabel, alignment), 1);
            EXPECT_EQ(l->getColour(), 0x484848u);
        }},
    {"BigText2", R"(text="Big")", 0, typeid(CStaticTextLabel), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(PEEK(*as<CStaticTextLabel>(v), CStaticTextLabel, textSize), 25); }},
    {"BigText3", R"(text="Big")", 0, typeid(CStaticTextLabel), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(PEEK(*as<CStaticTextLabel>(v), CStaticTextLabel, letterSpacing), -1); }},
    {"nLinkButton", "", Plug::kSysexRcv, typeid(nLinkIconButton), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* b = as<nLinkIconButton>(v);
            EXPECT_EQ(b->getOnColour(), 0xff8bafc6u);
            EXPECT_EQ(b->getOffColour(), 0xff808080u);
        }},
    {"StaticTextLabel", R"(text="T" align="2" col="ff0000")", 0, typeid(CStaticTextLabel), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* l = as<CStaticTextLabel>(v);
            // A text colour keeps its written order and a zero top byte; a stroke of ff0000 would
            // have become 0xff0000ff.
            EXPECT_EQ(l->getColour(), 0x00ff0000u);
            EXPECT_EQ(PEEK(*l, CStaticTextLabel, textSize), 15);
            EXPECT_EQ(PEEK(*l, CStaticTextLabel, alignment), 2);
        }},
    {"StaticTextLabelFS2", R"(text="T")", 0, typeid(CStaticTextLabel), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* l = as<CStaticTextLabel>(v);
            EXPECT_EQ(l->getColour(), 0xffbe8f57u);  // without "col"
            EXPECT_EQ(PEEK(*l, CStaticTextLabel, textSize), 14);
        }},
    {"StaticTextLabelW", R"(text="T")", 0, typeid(CStaticTextLabel), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* l = as<CStaticTextLabel>(v);
            EXPECT_EQ(l->getColour(), 0xe0e0e0u);
            // Left at 0 because the row gives no align, whereas BigText sets 1 by itself without
            // being asked.
            EXPECT_EQ(PEEK(*l, CStaticTextLabel, alignment), 0);
        }},
    {"StaticTextLabelMini", R"(text="T")", 0, typeid(CStaticTextLabel), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<CStaticTextLabel>(v)->getColour(), 0x848484u); }},
    {"StaticTitleLabel", R"(text="Title" hilit="it" col="112233" highCol="445566")", 0, typeid(CTitleLabel),
        Font::Bold,
        [](CView* v, ZebEd*) {
            auto* l = as<CTitleLabel>(v);
            EXPECT_EQ(PEEK(*l, CTitleLabel, highlightText), "it");
            EXPECT_EQ(PEEK(*l, CTitleLabel, titleSize), 15);
            // Both title colours stay in written order, which the three unequal bytes of 112233
            // would show if they were swapped.
            EXPECT_EQ(PEEK(*l, CTitleLabel, titleColour), 0x112233u);
            EXPECT_EQ(PEEK(*l, CTitleLabel, highlightColour), 0x445566u);
        }},
    {"StaticTitleLabelFS2", R"(text="Title")", 0, typeid(CTitleLabel), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(PEEK(*as<CTitleLabel>(v), CTitleLabel, titleSize), 14); }},
    {"nDarken", "", 500, typeid(nDarken), Font::None,
        [](CView* v, ZebEd*) {
            auto* d = as<nDarken>(v);
            EXPECT_EQ(d->getAlpha(), 204);
            EXPECT_EQ(d->getGrey(), 0);
            // The darkening layer takes clicks itself. The nGrey overlay further down is checked
            // for the opposite.
            EXPECT_TRUE(d->takesClicks());
            EXPECT_EQ(d->getTag(), 500);
        }},
    {"nDraggablePage", R"(pagenumber="2")", 7, typeid(nDraggablePageTiled), Font::None,
        [](CView* v, ZebEd*) {
            // Page number and tag come from different places: "pagenumber" is read from the
            // attributes, the tag is the argument of build(). The values 2 and 7 differ so that a
            // mix-up would show.
            EXPECT_EQ(as<nPage>(v)->getPageNumber(), 2);
            EXPECT_EQ(as<nPage>(v)->getTag(), 7);
        }},
    {"nTextDisplay", R"(text="Hello")", 0, typeid(nTextDisplay), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* t = as<nTextDisplay>(v);
            EXPECT_EQ(t->getText(), "Hello");
            EXPECT_EQ(PEEK(*t, nTextDisplay, textSize), 12);
            EXPECT_EQ(PEEK(*t, nTextDisplay, alignment), 0);
            EXPECT_EQ(PEEK(*t, nTextDisplay, verticalCentring), 0);
            EXPECT_EQ(PEEK(*t, nTextDisplay, colour), 0xffffffu);
        }},
    {"nPageR", R"(pagenumber="1")", 7, typeid(nPageR), Font::None,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<nPage>(v)->getPageNumber(), 1); }},
    {"CPresetMenu", R"(font="101")", ZebEd::kGUIPresetMenu, typeid(CPresetMenu), Font::None,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<CPresetMenu>(v)->getNameText()->getTag(), ZebEd::kGUIPresetName); }},
    {"CPresetSubMenu", "", ZebEd::kGUIPresetMenu, typeid(nZebPresetSubMenu), Font::None,
        [](CView* v, ZebEd*) {
            auto* m = as<nZebPresetSubMenu>(v);
            EXPECT_EQ(m->getStyle(), 0);
            EXPECT_TRUE(m->getFolderPath().empty());
            // Collects drawing operations in a list, so an empty list after draw() proves that the
            // menu paints nothing. The rectangle has the size the test editor is created with, 480
            // by 370.
            CRecordingDrawContext context(CRect(0, 0, 480, 370));
            m->draw(&context);
            EXPECT_TRUE(context.ops.empty());  // invisible
        }},
    {"CTTPresetMenu", "", ZebEd::kGUIPresetMenu, typeid(CTTPresetMenu), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<CTTPresetMenu>(v)->getNameText()->getTag(), ZebEd::kGUIPresetName); }},
    {"nKickButton2", R"(heightOfOneImage="9" background="101")", 0, typeid(nKickButton), Font::None, none},
    {"nTTKickButton", R"(text="Kick" col="010203")", 0, typeid(nTTKickButton), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* b = as<nTTKickButton>(v);
            EXPECT_EQ(PEEK(*b, nTTKickButton, label), "Kick");
            EXPECT_EQ(PEEK(*b, nTTKickButton, textSize), 14);
            // The bytes 01, 02 and 03 all differ, so this would fail if red and blue were
            // exchanged as they are for strokes.
            EXPECT_EQ(PEEK(*b, nTTKickButton, colour), 0x010203u);
            EXPECT_EQ(PEEK(*b, nTTKickButton, offColour), 0xff808080u);
            EXPECT_EQ(PEEK(*b, nTTKickButton, alignment), 1);
            EXPECT_TRUE(b->getPressedLook());
        }},
    {"nTTLabelledKickButton", R"(text="Kick" label="Lab")", 0, typeid(nTTLabelledKickButton), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* b = as<nTTLabelledKickButton>(v);
            EXPECT_EQ(PEEK(*b, nTTKickButton, textSize), 15);
            EXPECT_EQ(PEEK(*b, nTTKickButton, colour), 0xff8bafc6u);
            // The same grey as the unlabelled button's off colour but with a zero top byte; the
            // two expectations are different on purpose of the comparison and cannot share a
            // constant.
            EXPECT_EQ(PEEK(*b, nTTKickButton, offColour), 0x808080u);
            EXPECT_EQ(PEEK(*b, nTTLabelledKickButton, labelText), "Lab");
            EXPECT_EQ(PEEK(*b, nTTLabelledKickButton, labelSize), 14);
            EXPECT_EQ(PEEK(*b, nTTLabelledKickButton, labelColour), 0xff4ca0dfu);
        }},
    {"nStrokedTTKickButton", R"(text="K" fontsize="12" stroke="ff0000" fill="00ff00" voff="2" rcTag="kGUISetup" sendValOnClick="true")",
        0, typeid(nStrokedTTKickButton), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* b = as<nStrokedTTKickButton>(v);
            // Taken from fontsize; without the attribute the size is 15, as the defaults test
            // shows.
            EXPECT_EQ(PEEK(*b, nTTKickButton, textSize), 12);
            EXPECT_EQ(PEEK(*b, nTTKickButton, colour), 0xff8bafc6u);  // without "textcol"
            EXPECT_EQ(PEEK(*b, nStrokedTTKickButton, strokeColour), 0xff0000ffu);
            EXPECT_EQ(PEEK(*b, nStrokedTTKickButton, fillColour), 0xff00ff00u);
            EXPECT_EQ(PEEK(*b, nStrokedTTKickButton, textOffset), 2);
            // rcTag is given by name and stored as its number. Left out, it reads -1, as the
            // defaults test shows.
            EXPECT_EQ(PEEK(*b, nStrokedTTKickButton, rightClickTag), 500);
            EXPECT_EQ(PEEK(*b, nStrokedTTKickButton, sendOnPress), true);
        }},
    {"tiledButton", R"(background="101" text="T" invert="1" ontxt="On")", 0, typeid(tiledButton), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* b = as<tiledButton>(v);
            EXPECT_EQ(b->getText(), "T");
            // The on text comes from its own attribute, "ontxt", and is not split off from "text".
            EXPECT_EQ(PEEK(*b, tiledButton, onText), "On");
            EXPECT_EQ(PEEK(*b, tiledButton, invert), true);
        }},
    {"tiledMenu", R"(background="101" text="a\nb")", 0, typeid(tiledMenu), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<tiledMenu>(v)->getLabels().size(), 2u); }},
    {"tiledKickButton", R"(background="101" text="K")", 0, typeid(tiledKickButton), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<tiledKickButton>(v)->getText(), "K"); }},
    {"tiledMSButton", R"(background="101")", 0, typeid(tiledMSButton), Font::Bold, none},
    {"tiledSCMenu", R"(background="101")", 0, typeid(tiledSCMenu), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<tiledSCMenu>(v)->getNbEntries(), 3); }},
    {"tiledSCMenuNM", R"(background="101")", 0, typeid(tiledSCMenu), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<tiledSCMenu>(v)->getNbEntries(), 2); }},
    {"SOptionMenu", R"(background="101" alttag="kGUISetup" txt="A\nB")", 0, typeid(tiledSOptionMenu), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* m = as<tiledSOptionMenu>(v);
            EXPECT_EQ(m->getAlternateTag(), 500);
            // This menu and CopyToMenu read their entries from "txt", where the other menus use
            // "text".
            EXPECT_EQ(m->getNbEntries(), 2);
        }},
    {"CopyToMenu", R"(background="101" txt="A\nB\nC")", 0, typeid(tiledCopyToMenu), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<tiledCopyToMenu>(v)->getNbEntries(), 3); }},
    // The section's and separator's colours are decimal 0xRRGGBB (255 is blue), drawn opaque.
    {"Section", R"(colour="255")", 4, typeid(nSection), Font::None,
        [](CView* v, ZebEd*) {
            EXPECT_EQ(PEEK(*as<nSection>(v), nSection, fillColour), 0xffff0000u);
            EXPECT_EQ(PEEK(*as<nSection>(v), nSection, distribute), 0);
        }},
    {"Separator", R"(colour="16")", 0, typeid(nSeparator), Font::None,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<nSeparator>(v)->getLineColour(), 0xff100000u); }},
    {"SectionLabel", R"(value="2" text="Sec" colour="ff0000")", 5, typeid(nSectionLabel), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* l = as<nSectionLabel>(v);
            EXPECT_EQ(l->getPageValue(), 2);
            EXPECT_EQ(l->getLabelText(), "Sec");
            // The colour="ff0000" of this row shows up in neither of these two fields; both hold
            // fixed colours.
            EXPECT_EQ(PEEK(*l, nSectionLabel, shownColour), 0xff808080u);
            EXPECT_EQ(PEEK(*l, nSectionLabel, otherColour), 0xff8bafc6u);
        }},
    {"nResizeBox", "", 3, typeid(nResizeBox), Font::None,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<CControl>(v)->getTag(), 506); }},
    {"nResizeBoxXY", "", 3, typeid(nResizeBoxXY), Font::None,
        [](CView* v, ZebEd*) {
            EXPECT_EQ(as<CControl>(v)->getTag(), 506);
            // The two-way box reports under two neighbouring tags, the forced 506 and 507 after
            // it.
            EXPECT_EQ(as<nResizeBoxXY>(v)->getSecondTag(), 507);
        }},
    {"LineFader", R"(bipolar="true")", Plug::kSynthVolume, typeid(SLineFader), Font::None,
        [](CView* v, ZebEd*) {
            auto* f = as<SLineFader>(v);
            EXPECT_EQ(f->getStyle(), 9);
            EXPECT_TRUE(f->isBipolarRequested());
            EXPECT_EQ(PEEK(*f, SLineFader, backgroundWord), 0xff090b0du);
            EXPECT_EQ(PEEK(*f, LineFader, barColour), 0xff50a1ddu);
        }},
    {"VLineFader", "", Plug::kSynthVolume, typeid(SLineFader), Font::None,
        [](CView* v, ZebEd*) {
            EXPECT_EQ(as<SLineFader>(v)->getStyle(), 66);
            // Without the attribute the flag is off; LineFader above asks for it and gets it.
            EXPECT_FALSE(as<SLineFader>(v)->isBipolarRequested());
        }},
    {"MuteButton", R"(text="M")", 0, typeid(MuteButton), Font::Bold,
        [](CView* v, ZebEd*) {
            EXPECT_EQ(PEEK(*as<CStaticTextLabel>(v), CStaticTextLabel, textSize), 10);
            EXPECT_EQ(PEEK(*as<CStaticTextLabel>(v), CStaticTextLabel, alignment), 1);
        }},
    {"CaliperSlider", R"(rtl="1" label="Cal" zoomtag="kGUISetup")", Plug::kSynthMode, typeid(CaliperSlider),
        Font::Bold,
        [](CView* v, ZebEd*) {
            auto* c = as<CaliperSlider>(v);
            // The parameter's plain values at 0 and 1 are the scale's ends.
            EXPECT_EQ(PEEK(*c, CaliperSlider, minDb), 0);
            EXPECT_EQ(PEEK(*c, CaliperSlider, maxDb), 2);
            EXPECT_EQ(PEEK(*c, CaliperSlider, labelOnLeft), true);
            // The label is stored in capitals, so "Cal" reads back as "CAL". EXPECT_STREQ compares
            // the characters, not the pointers.
            EXPECT_STREQ(c->getLabelText(), "CAL");
            EXPECT_EQ(c->getZoomTag(), 500);
            EXPECT_EQ(c->getStyle(), 66);
        }},
    {"TintableCaliperSlider", R"(label="Cal")", Plug::kSynthMode, typeid(TintableCaliperSlider), Font::Bold,
        [](CView* v, ZebEd*) {
            EXPECT_EQ(PEEK(*as<TintableCaliperSlider>(v), TintableCaliperSlider, tintColour), 0x956f4b);
            // A missing zoomtag reads -1 on the caliper sliders but 0 on CVU below, so code that
            // tests for "no tag" must know which control it has.
            EXPECT_EQ(as<CaliperSlider>(v)->getZoomTag(), -1);
        }},
    {"CMeterText", "", 8, typeid(CMeterText), Font::None,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<CMeterText>(v)->getTag(), 8); }},
    {"CVU", "", 8, typeid(CVU), Font::None,
        [](CView* v, ZebEd*) {
            EXPECT_EQ(PEEK(*as<CVU>(v), CVU, zoomTag), 0);
            // CVU, CVUGR and CVUOut build one class. Of the three, CVUGR is the one with the GR
            // meter switched on.
            EXPECT_EQ(PEEK(*as<CVU>(v), CVU, hasGRMeter), false);
            EXPECT_TRUE(as<CVU>(v)->hasFont());  // the pixel-font strip 101
        }},
    {"CVUGR", R"(zoomtag="kGUISetup")", 8, typeid(CVU), Font::None,
        [](CView* v, ZebEd*) {
            EXPECT_EQ(PEEK(*as<CVU>(v), CVU, zoomTag), 500);
            EXPECT_EQ(PEEK(*as<CVU>(v), CVU, hasGRMeter), true);
        }},
    {"CVUOut", "", 8, typeid(CVU), Font::None,
        [](CView* v, ZebEd*) { EXPECT_EQ(PEEK(*as<CVU>(v), CVU, hasGRMeter), false); }},
    {"AboutText", R"(text="Made by us")", 0, typeid(nTextDisplay), Font::Bold,
        [](CView* v, ZebEd*) {
            // The display breaks lines at each backslash.
            EXPECT_EQ(as<nTextDisplay>(v)->getText(), "Quintara 1.10\\Made by us");
        }},
    {"RedLine", "", 3, typeid(nVerticalMarker), Font::None,
        [](CView* v, ZebEd*) {
            auto* m = as<nVerticalMarker>(v);
            EXPECT_EQ(m->getLineColour(), 0xff0c214au);
            // The tag 3 passed to build() must be dropped for 0, and mouse input is switched off
            // on the line below.
            EXPECT_EQ(m->getTag(), 0);
            EXPECT_FALSE(m->getMouseEnabled());
        }},
    {"nLogo", R"(val="3")", 9, typeid(nLogo), Font::None,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<nLogo>(v)->getPageNumber(), 3); }},
    {"nGrey", "", 0, typeid(nBypassOverlay), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* o = as<nBypassOverlay>(v);
            // The caption is fixed, as the row passes no text at all.
            EXPECT_EQ(o->getCaption(), "BYPASSED");
            EXPECT_EQ(o->getAlpha(), 128);
            EXPECT_EQ(o->getGrey(), 128);
            EXPECT_FALSE(o->takesClicks());
            EXPECT_EQ(PEEK(*o, nBypassOverlay, captionColour), 0xff481313u);
        }},
    {"ToolTips", "", 11, typeid(nToolTips), Font::Bold,
        [](CView* v, ZebEd* editor) {
            // Building the element also makes it known to the editor. The pointer must be this
            // very view, since each build creates a new one.
            EXPECT_EQ(editor->getTooltipTextView(), v);
            EXPECT_EQ(as<nToolTips>(v)->getColour(), 0xff808080u);
            EXPECT_EQ(PEEK(*as<nToolTips>(v), nToolTips, boxColour), 0xff808080u);
            EXPECT_EQ(PEEK(*as<nToolTips>(v), nToolTips, framed), false);
        }},
    {"MouseoverTooltip", "", 11, typeid(MouseoverTooltip), Font::Tooltip,
        [](CView* v, ZebEd* editor) {
            auto* t = as<MouseoverTooltip>(v);
            EXPECT_EQ(editor->getHoverTooltipView(), v);
            // The 11 passed to build() is replaced by -1, as it is for SliderTooltip. The ToolTips
            // row above does not check its tag.
            EXPECT_EQ(t->getTag(), -1);
            EXPECT_EQ(t->getMaxLines(), 2);
            EXPECT_EQ(t->getTextSize(), 14);
            EXPECT_EQ(t->getAlignment(), 0);
        }},
    {"SliderTooltip", "", 11, typeid(SliderTooltip), Font::Tooltip,
        [](CView* v, ZebEd* editor) {
            EXPECT_EQ(editor->getSliderTooltipView(), v);
            EXPECT_EQ(as<CControl>(v)->getTag(), -1);
        }},
    {"nRoundFrame", R"(stroke="ff0000" fill="00ff00" flags="2" radius="6")", 0, typeid(roundEdgedFrame), Font::None,
        [](CView* v, ZebEd*) {
            auto* f = as<roundEdgedFrame>(v);
            EXPECT_EQ(PEEK(*f, roundEdgedFrame, strokeColour), 0xff0000ffu);  // drawing order
            EXPECT_EQ(PEEK(*f, roundEdgedFrame, fillColour), 0xff00ff00u);
            EXPECT_EQ(PEEK(*f, roundEdgedFrame, corners), 2);
            EXPECT_EQ(PEEK(*f, roundEdgedFrame, radius), 6);
        }},
    {"MidiPortSelect", R"(label="Port" colonXPos="70")", 12, typeid(MidiPortSelectControl), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* p = as<MidiPortSelectControl>(v);
            // For this control colonXPos sets the width of the label, where ControlText reports
            // the same attribute as its colon position.
            EXPECT_EQ(p->getLabelWidth(), 70);
            // No menu view exists right after building, so code that follows must be ready for
            // null.
            EXPECT_EQ(p->getMenuView(), nullptr);
        }},
    {"TableContainer", "", 13, typeid(nTableContainer), Font::Bold,
        [](CView* v, ZebEd*) {
            auto* c = as<nTableContainer>(v);
            EXPECT_EQ(c->getBarHeight(), 25);
            EXPECT_EQ(PEEK(*c, nTableContainer, headingTop), 4);
            EXPECT_EQ(PEEK(*c, nTableContainer, barColour), 0xff402e16u);
            EXPECT_EQ(c->getTable(), nullptr);  // the table is handed over afterwards
            EXPECT_EQ(c->getTag(), 13);
        }},
    {"SetupWindow", "", 503, typeid(SetupWindow), Font::Bold,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<SetupWindow>(v)->getNumPages(), 4); }},
    {"Preferences", R"(pages="A\nB" numPages="2")", 3, typeid(ZebPreferences), Font::Bold,
        [](CView* v, ZebEd*) {
            // The forced tag 504 replaces the 3 passed in, whatever the layout says.
            EXPECT_EQ(as<ZebPreferences>(v)->getTag(), 504);
            EXPECT_EQ(as<ZebPreferences>(v)->getPageNames(), (std::vector<std::string>{"A", "B"}));
        }},
    {"CMovieButton3", R"(background="101")", 0, typeid(CMovieButton3), Font::None, none},
    {"nPage", R"(fill="ff0000" pagenumber="1")", 6, typeid(nPage), Font::None,
        [](CView* v, ZebEd*) {
            auto* p = as<nPage>(v);
            EXPECT_EQ(p->getPageNumber(), 1);
            // The fill follows the drawing order as well: ff0000 is stored as 0xff0000ff. The
            // defaults test covers a page without a fill.
            EXPECT_EQ(p->getBackgroundColor(), CColor(0xff0000ffu));
        }},
    {"nPageSelect", R"(val="4")", 6, typeid(nPageSelect), Font::None,
        [](CView* v, ZebEd*) { EXPECT_EQ(as<nPageSelect>(v)->getPageNumber(), 4); }},
};

std::string lower(std::string s)
{
    // std::tolower is defined for values that fit an unsigned char, and a plain char may be
    // negative, hence the parameter type. upper() follows the same rule.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// Adds an editor opened on an empty layout, so there is a frame for views before a test body runs.
// Tests that need a layout call open() again with their own.
class FactoryTest : public EditorCase {
protected:
    FactoryTest() { open(); }
};

// Builds each table row through the factory and compares class, font, rectangle and the row's own
// extras. The views pile up in one frame, which owns them until the editor goes.
TEST_F(FactoryTest, EveryElementNameBuildsItsClass)
{
    // These guards give the font checks their meaning. If a font failed to load, its pointer would
    // be null and equal to what fontOf() returns for a view without a font; if both were the same
    // font, Bold and Tooltip could not be told apart.
    ASSERT_TRUE(boldFont());
    ASSERT_TRUE(tooltipFont());
    ASSERT_NE(boldFont(), tooltipFont());
    for (const Row& row : kRows) {
        // Puts the element name into each failure message below, as the lines themselves are
        // shared by the whole table.
        SCOPED_TRACE(row.name);
        CView* view = build(row.name, row.attributes, row.tag);
        // Fatal, since the steps below follow the pointer. The first name that builds nothing
        // therefore ends the test, and later rows are not reached.
        ASSERT_TRUE(view);
        // typeid on a dereferenced pointer gives the dynamic type, so this holds for the exact
        // class.
        EXPECT_EQ(typeid(*view), row.type);
        const TrueTypeFont* expected =
            row.font == Font::Bold ? boldFont() : row.font == Font::Tooltip ? tooltipFont() : nullptr;
        EXPECT_EQ(fontOf(view), expected);
        // build() was called without a rectangle, so this is its default. Even rows whose inner
        // control is taller must keep it for the outer view.
        EXPECT_EQ(view->getViewRect(), CRect(0, 0, 200, 20));
        // The editor goes along for rows that look at its side of the result, such as the tooltips
        // it keeps track of.
        row.check(view, editor);
    }
}

// Builds each row twice more, for example as "npager" and "NPAGER" for nPageR. Two element names
// that differ in case alone could therefore not stand for different controls.
TEST_F(FactoryTest, NamesMatchInAnyCase)
{
    for (const Row& row : kRows) {
        for (const std::string& name : {lower(row.name), upper(row.name)}) {
            SCOPED_TRACE(name);
            CView* view = build(name, row.attributes, row.tag);
            ASSERT_TRUE(view);
            EXPECT_EQ(typeid(*view), row.type);
        }
    }
}

TEST_F(FactoryTest, UnknownNamesBuildNothing)
{
    // Near misses of real names: "ControlTexts" is one letter too long, "Control" and "Text" are
    // the two halves of ControlText. A match on part of a name would build something here.
    for (const char* name : {"NoSuchControl", "", "ControlTexts", "Control", "Text", "nTable"}) {
        SCOPED_TRACE(name);
        // build() returns the null as it is and adds nothing to the frame.
        EXPECT_EQ(build(name, R"(text="x")", 0), nullptr);
    }
    // A null name has to go to the editor directly, because build() takes a std::string, which
    // cannot be made from a null pointer.
    EXPECT_EQ(editor->createCustomView(nullptr, CRect(), editor, 0, frame(), CPoint(), CPoint(), LayoutAttributes()),
        nullptr);

    // In a layout an unknown element is skipped with its children; the elements around it are built.
    open(R"(<Unknown x="0" y="0" width="10" height="10"><StaticTextLabel text="inner"/></Unknown>
            <StaticTextLabel x="0" y="20" width="100" height="20" text="outer"/>)");
    ASSERT_EQ(frame()->getNbViews(), 2);  // the label and the editor's hidden learn menu
    // View 0 is the label from the layout, so the count of two above is made up by the menu behind
    // it. Had the child of the unknown element been built, there would be three views.
    auto* label = dynamic_cast<CStaticTextLabel*>(frame()->getView(0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getLabelText(), "outer");
}

TEST_F(FactoryTest, ElementsWithoutTheirAttributesGetTheDefaults)
{
    // Absent texts stay absent, absent numbers and colours read 0, absent flags are off.
    auto* button = dynamic_cast<CTextValueButton*>(build("CTextValueButton"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getOnColour(), 0xff8bafc6u);
    // nullopt and an empty string are different answers: the attribute was missing, not written as
    // "".
    EXPECT_EQ(button->getOffText(), std::nullopt);
    EXPECT_EQ(PEEK(*button, CTextValueButton, alignment), 1);

    auto* page = dynamic_cast<nPage*>(build("nPage"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->getTransparency());  // without fill the page is transparent

    auto* kick = dynamic_cast<nStrokedTTKickButton*>(build("nStrokedTTKickButton"));
    ASSERT_TRUE(kick);
    EXPECT_EQ(PEEK(*kick, nStrokedTTKickButton, rightClickTag), -1);
    EXPECT_EQ(PEEK(*kick, nTTKickButton, textSize), 15);

    auto* strip = dynamic_cast<ZebSelectorButtonStrip*>(build("ZebSelectorButtonStripFS2"));
    // A missing numButtons reads 0, so the strip exists but has no buttons.
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->getNumButtons(), 0);  // draws nothing and takes no clicks

    auto* about = dynamic_cast<nTextDisplay*>(build("AboutText"));
    ASSERT_TRUE(about);
    // The fixed line and its line break remain even when no text follows them.
    EXPECT_EQ(about->getText(), "Quintara 1.10\\");
}

// Opens a real layout instead of single elements and asks the editor for controls by tag.
// nextControlWithTag() gives an index of 0 or more when it finds one and -1 when it does not.
TEST_F(FactoryTest, LayoutOfFactoryElementsIsCollectedWithItsTags)
{
    open(R"(<Preferences x="0" y="0" width="560" height="200" tag="kSynthMode" pages="A\nB" numPages="2"/>
            <nResizeBox x="462" y="352" width="18" height="18" tag="kBypass"/>
            <ControlText x="0" y="220" width="200" height="20" tag="kSynthMode" label="Mode"/>)");
    // The composite's editor is collected under the row's tag; the forced tags are what the editor finds.
    EXPECT_GE(editor->nextControlWithTag(Plug::kSynthMode, -1), 0);
    EXPECT_GE(editor->nextControlWithTag(ZebEd::kGUIResize, -1), 0);
    // The Preferences element was written with tag="kSynthMode" but is found under its forced tag.
    EXPECT_GE(editor->nextControlWithTag(ZebEd::kGUIPrefsChange, -1), 0);
    // The panel's rows have tags of their own, counted from prefTagBase in the order of the
    // schema. kMouseoverHelp is 0, so this asks for the first entry, which sits on page 0.
    EXPECT_GE(editor->nextControlWithTag(ZebGlobalPreferences::prefTagBase + kMouseoverHelp, -1), 0);
    // The resize box was the one element with kBypass, and its forced tag replaced it, so the
    // written tag must no longer be found.
    EXPECT_EQ(editor->nextControlWithTag(Plug::kBypass, -1), -1);
}

} // namespace
