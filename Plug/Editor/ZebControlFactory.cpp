// The maker's control factory: one layout element name and its attributes to one control of the
// library or of the maker, with the fonts, colours and sizes of the maker's look. Names are matched
// in the table's order, ignoring case; the first equal name decides.
#include "ZebControlFactory.h"

#include <cstdio>
#include <string>

#include "Buttons.h"
#include "CDIB.h"
#include "CFrame.h"
#include "ControlBlocks.h"
#include "ControlSettings.h"
#include "Faders.h"
#include "Labels.h"
#include "LayoutDocument.h"
#include "LevelMeters.h"
#include "MarkerLine.h"
#include "MidiPortSelect.h"
#include "NameTexts.h"
#include "Panels.h"
#include "ParamNameRegistry.h"
#include "PlatformDialogs.h"
#include "Plug.h"
#include "ScrollBox.h"
#include "SetupWindow.h"
#include "StrokedButtons.h"
#include "TableRows.h"
#include "TextDrawer.h"
#include "TiledControls.h"
#include "ValueText.h"
#include "ZebComposite.h"
#include "ZebEd.h"
#include "ZebPreferences.h"
#include "nPage.h"

// Only the geometry, listener and tag come from the layout; the base class gets null for both
// pointer arguments and 0 for the last one. The factory therefore reads no attribute for a
// CPresetSubMenu element.
nZebPresetSubMenu::nZebPresetSubMenu(const CRect& size, CControlListener* listener, int32_t tag)
    : CPresetSubMenu(size, listener, tag, nullptr, nullptr, 0)
{
}

// Paints nothing, which leaves whatever lies beneath the view visible. Clearing the dirty mark is
// still needed: a view that stays dirty would keep asking for a redraw it never satisfies.
void nZebPresetSubMenu::draw(CDrawContext*)
{
    setDirty(false);
}

namespace {

// createCustomView puts this font into each Element, so builders that pass e.font share it. The
// two tooltip views fetch kTooltipFontName themselves, and the meters use the bitmap font instead.
constexpr const char* kFontName = "Montserrat-Bold";
constexpr const char* kTooltipFontName = "OpenSans-Regular";
// Joined to the product string by the AboutText row; it has to be changed by hand when the
// displayed version changes.
constexpr const char* kVersionText = "1.10";
// Written as 0xAARRGGBB: alpha ff, red 8b, green af, blue c6. It is the same value as
// AccidentalSelector::kTextColour, so a change of look has to touch both.
constexpr uint32_t kValueColour = 0xff8bafc6u;
constexpr uint32_t kGreyColour = 0xff808080u;
constexpr uint32_t kOrangeColour = 0xffbe8f57u;
constexpr uint32_t kBlueColour = 0xff4ca0dfu;
// Resource number handed to VGEditor::getDIB for CMeterText and for the three meter rows built
// through meter().
constexpr long kPixelFontBitmap = 101;
constexpr int32_t kHorizontalFromLeft = kLeft | kHorizontal;  // 9
constexpr int32_t kVerticalFromBottom = kBottom | kVertical;   // 66

// One element being built: what the builder passes and the readers of its attributes.
struct Element {
    // The members are references and raw pointers to what createCustomView was called with, so an
    // Element is valid only while its builder runs. A control must be given the individual values
    // and never the Element's address. The object is filled by position, so reordering the fields
    // means reordering that initialiser as well.
    ZebEd& editor;
    const CRect& rect;
    CControlListener* listener;
    // Serves two purposes: it is the tag of the control being built and the parameter index that
    // steps(), step() and caliper() ask the plug-in about.
    int32_t tag;
    CFrame* frame;
    const LayoutAttributes& attributes;
    const TrueTypeFont* font;

    // Tells an absent attribute from one whose value happens to be 0. The nPage row depends on
    // this: a black fill gives opaque 0xff000000, while no fill at all gives 0.
    bool has(const char* name) const { return editor.findAttribute(attributes, name) != nullptr; }
    // The result can be null. tagName, the markers of ControlBlock and AboutText test for that
    // before they use the text; other rows hand the pointer straight to the control.
    const char* text(const char* name) const { return editor.getAttrString(attributes, name); }
    int32_t integer(const char* name) const { return editor.getAttrInt(attributes, name); }
    bool flag(const char* name) const { return editor.getAttrBool(attributes, name); }
    // A text colour, passed on as written (0x00RRGGBB), or fallback when the attribute is absent.
    uint32_t textColour(const char* name, uint32_t fallback) const
    {
        // The two branches differ in the top byte. An attribute of 8bafc6 is passed on as
        // 0x008bafc6, while the fallback kValueColour is 0xff8bafc6, so the same visible colour
        // can reach a control with or without alpha bits.
        return has(name) ? editor.getAttrColour(attributes, name) : fallback;
    }
    // For rows that name no default: with the attribute absent, the colour is whatever
    // getAttrColour returns in that case. titleLabel, nTTKickButton and SectionLabel use this
    // form.
    uint32_t textColour(const char* name) const { return editor.getAttrColour(attributes, name); }
    // A layout colour 0xRRGGBB as an opaque drawing colour 0xFFBBGGRR.
    uint32_t drawingColour(const char* name) const { return opaqueContextColour(editor.getAttrColour(attributes, name)); }
    // A tag name resolved by the registry; -1 when absent or not registered.
    int32_t tagName(const char* name) const
    {
        // The null test must come first because the registry is given only real text. The -1 is
        // passed on unchanged and has a meaning at the receiver: a LinkedControlText without a
        // usable linktag, for example, gets no link button.
        const char* t = text(name);
        return t ? ParamNameRegistry::idForName(t) : -1;
    }
    CDIB* bitmap(const char* name) const { return editor.getAttrDIB(attributes, name); }
    // A size attribute, or fallback when it reads 0.
    int size(const char* name, int fallback) const
    {
        // A written 0 cannot be told from a missing size: fontsize 0 with a fallback of medium()
        // gives medium(). Other numbers, negative ones included, pass through unchanged.
        const int s = integer(name);
        return s != 0 ? s : fallback;
    }

    // Can be null, for which steps(), step(), caliper() and the AboutText row each provide. New
    // code that uses the plug-in needs the same test.
    Plug* plug() const { return editor.getPlug(); }
    // Discrete values of the tag's parameter (0 for a continuous one or no parameter).
    int steps() const { return plug() ? int(plug()->getParameterNumSteps(tag)) : 0; }
    // The normalized size of one step; 0 for continuous parameters.
    float step() const
    {
        // steps() already yields 0 without a plug-in, so either test leads to the same answer.
        // Returning here keeps the pointer from being used below when it is null.
        if (!plug() || steps() <= 0)
            return 0;
        // plainToNormalized expects a plain value, not a distance, so the step is added to the
        // minimum first. For a linear parameter from -2 to 2 with step 1, the plain value is -1
        // and the result 0.25. On a curved parameter this is the size of the first step only.
        return plug()->plainToNormalized(tag, plug()->getParameterMin(tag) + float(plug()->getParameterStepSize(tag)));
    }
};

// Read afresh for each element built, and passed on as a plain number. A later change of the
// setting therefore reaches elements built afterwards, not the arguments of those already made.
int large()
{
    return largeFontSize.load();
}

int medium()
{
    return mediumFontSize.load();
}

// The composite rows share one constructor; the rows differ in type, text, flag, count and tags.
CView* controlText(Element& e, float step, int32_t type, const char* text, bool flag, int count,
    int32_t buildMenuTag, int fontSize)
{
    // A colonXPos of 0 puts the colon in the middle, so a row 200 wide has it at 100, while 80
    // puts it at 80. A missing label may stay null, since the composite then takes the editor's
    // name for the tag. The -1 before fontSize is the click tag: rows from a layout do not bracket
    // clicks that no child takes.
    return new nZebControlText(e.rect, e.listener, e.tag, e.frame, &e.editor, step, float(e.integer("colonXPos")),
        e.font, e.text("label"), type, text, flag, count, buildMenuTag, -1, fontSize);
}

CView* dualText(Element& e, int32_t linkTag, bool flag, int32_t snapTag, bool single)
{
    // Step size and step count are read from e.tag alone, although the second text edits tag + 1.
    // The pair is thus built on the assumption that both parameters are stepped alike.
    return new nZebDualControlText(e.rect, e.listener, e.tag, linkTag, e.frame, e.step(), &e.editor, e.font,
        e.text("label"), flag, e.steps(), snapTag, single);
}

CView* textValueButton(Element& e, bool twoColours)
{
    // The layout counts aligntype from 0 and the control from 1, hence the + 1: aligntype 0 is
    // passed as 1. The align attribute is a separate argument and goes through unshifted.
    return new CTextValueButton(e.rect, e.listener, e.tag, e.text("text"), e.text("text2"), e.font,
        e.integer("bright") != 0, e.integer("align"), e.integer("aligntype") + 1, e.textColour("col", kValueColour),
        twoColours, false, kGreyColour);
}

// The label constructor receives neither listener nor tag, so a tag given to one of these elements
// has no effect on the label. Text comes from the layout; size, spacing and colour are decided by
// the row.
CView* staticLabel(Element& e, int alignment, int size, float spacing, uint32_t colour)
{
    return new CStaticTextLabel(e.rect, e.text("text"), e.font, alignment, size, spacing, 0, colour);
}

CView* titleLabel(Element& e, int size)
{
    // Neither colour has a fallback here, so a title element should state both col and highCol.
    return new CTitleLabel(e.rect, e.text("text"), e.text("hilit"), e.font, size, e.textColour("col"),
        e.textColour("highCol"));
}

// The style argument carries the whole difference between LineFader and VLineFader: starting edge
// and axis. Both read bipolar from the layout and pass no bitmap.
CView* lineFader(Element& e, int32_t style)
{
    return new SLineFader(e.rect, e.listener, e.tag, nullptr, 0xff090b0du, style, e.flag("bipolar"), 0xff50a1ddu,
        false);
}

// CVU and CVUOut pass 0 as the zoom tag and so are built identically. CVUGR passes its resolved
// zoomtag, which is -1 rather than 0 when the name is absent or unregistered.
CView* meter(Element& e, long zoomTag, bool grMeter)
{
    return new CVU(e.rect, e.listener, e.tag, VGEditor::getDIB(kPixelFontBitmap), zoomTag, grMeter);
}

// Fills a freshly made menu and hands the same pointer back, so a table row can create, fill and
// return a menu in one expression. Nothing is copied or released here; the menu passes on to the
// caller of createCustomView.
CView* optionMenuWithEntries(COptionMenu* menu, const char* entries)
{
    addMenuEntriesFromText(menu, entries);
    return menu;
}

// The font size comes from the row: FS1 and FS2 ignore the fontsize attribute, while the plain row
// passes it exactly as it reads, without the fallback that size() would supply.
CView* strokedButton(Element& e, int fontSize)
{
    auto* button = new nStrokedTextValueButton(e.rect, e.listener, e.tag, e.text("text"), e.text("text2"), e.font,
        false, e.integer("align"), e.integer("aligntype") + 1, kValueColour, e.flag("dualcolour"), e.flag("toggleoff"),
        0xffccccccu);
    // The constructor knows nothing of outline, fill, font size or highlight bar, so this second
    // call has to follow before the button is returned. Stroke and fill go through drawingColour
    // because they need the drawing byte order; the text colour above does not.
    button->setStrokeStyle(e.integer("sides"), e.drawingColour("stroke"), e.drawingColour("fill"), e.integer("voff"),
        e.rect, fontSize,
        e.integer("highlight") != 0 ? nStrokedTextValueButton::kBarAtBottom : nStrokedTextValueButton::kNoHighlight);
    return button;
}

CView* dynamicMenu(Element& e, int fontSize, uint32_t colour, uint32_t triangleColour)
{
    // An unresolved buildMenuTag arrives here as -1. The two callers swap their colours:
    // DynamicMenu has value-coloured text and an orange triangle, DynamicHeaderMenu the reverse
    // with the large font.
    auto* menu = new DynamicMenu(e.rect, e.listener, e.tag, e.tagName("buildMenuTag"), &e.editor, e.font,
        e.integer("align"), fontSize, colour);
    // The triangle colour is used only under this flag; without it the menu keeps the state its
    // constructor gave it.
    if (e.flag("showTriangle"))
        menu->setTriangle(true, triangleColour);
    return menu;
}

CView* caliper(Element& e, bool tinted)
{
    Plug* plug = e.plug();
    // The plain values at both ends of the normalized range are taken from the parameter itself,
    // so the slider's scale follows it. A parameter from -60 to 12 gives atZero -60 and atOne 12;
    // without a plug-in both are 0.
    const float atZero = plug ? plug->normalizedToPlain(e.tag, 0) : 0;
    const float atOne = plug ? plug->normalizedToPlain(e.tag, 1) : 0;
    // Both branches pass the same arguments in the same order, and the tintable slider takes one
    // more, its colour. A change to one call usually belongs in the other too.
    if (tinted)
        return new TintableCaliperSlider(e.rect, e.listener, e.tag, &e.editor, e.font, atZero, atOne,
            e.integer("rtl") != 0, e.text("label"), e.tagName("zoomtag"), kVerticalFromBottom, false, 0x956f4b);
    return new CaliperSlider(e.rect, e.listener, e.tag, &e.editor, e.font, atZero, atOne, e.integer("rtl") != 0,
        e.text("label"), e.tagName("zoomtag"), kVerticalFromBottom, false);
}

using Builder = CView* (*)(Element&);
// One table entry. Builder is a plain function pointer, so a row's lambda cannot capture anything;
// all it needs has to arrive through the Element.
struct Row {
    const char* name;
    // The lambda's return type must be exactly CView*. Rows that return a new derived control
    // directly therefore spell out the type, since the deduced derived pointer would not convert
    // to Builder. Rows that return a helper's CView* can leave it out.
    Builder build;
};

// Every recognised element name, in matching order.
const Row kRows[] = {
    {"ControlBlock",
        [](Element& e) -> CView* {
            // The setup number is multiplied by 4 before it is passed, so setup 2 arrives as 8.
            // The layout holds the small number, not the product.
            auto* block = new ControlBlock(e.rect, e.listener, e.tag, e.frame, &e.editor, 3.0f, e.step(), e.font,
                e.text("label"), e.integer("setup") * 4, e.text("text"), false, large(), e.steps());
            // setMarkers is called only when the attribute exists; otherwise the block keeps the
            // markers its constructor left it with.
            if (const char* markers = e.text("markers"))
                block->setMarkers(markers);
            return block;
        }},
    {"ControlText",
        [](Element& e) {
            // The unit attribute is used directly as the composite's type: 0 gives a plain value
            // text, 1 one with its unit. Other numbers are not filtered, so unit 10 would select
            // the line fader.
            return controlText(e, e.step(), e.integer("unit"), nullptr, e.integer("toggleoff") != 0, e.steps(), -1,
                medium());
        }},
    {"ControlNameText",
        [](Element& e) {
            return controlText(e, e.step(), nZebControlText::kNameText, nullptr, e.integer("toggleoff") != 0,
                e.steps(), -1, medium());
        }},
    {"MultiLineControlNameText",
        [](Element& e) {
            // For this type the count argument carries the number of text lines instead of the
            // parameter's steps, and the step is 0.
            return controlText(e, 0, nZebControlText::kMultiLineText, nullptr, false, e.integer("lines"), -1,
                medium());
        }},
    {"ControlButton",
        [](Element& e) {
            return controlText(e, e.step(), nZebControlText::kOnOffButton, e.text("text"), false, e.steps(), -1,
                medium());
        }},
    {"ControlMenu",
        [](Element& e) {
            // Packs two values into one integer, which works because the editor types fit the low
            // byte. Style 2 with a triangle gives 2 * 65536 + 14 = 131086, or 0x2000e: the upper
            // 16 bits hold 2 and the low byte selects kMenuWithTriangle. Without the triangle the
            // low byte is 3.
            const int32_t type = e.integer("style") * 65536 +
                (e.flag("showTriangle") ? nZebControlText::kMenuWithTriangle : nZebControlText::kMenu);
            // The other rows built through controlText use medium() outright; this one lets the
            // layout override it.
            return controlText(e, e.step(), type, e.text("text"), false, e.steps(), -1, e.size("fontsize", medium()));
        }},
    {"DynamicControlMenu",
        [](Element& e) {
            // The type is passed without upper bits, so the menu style is 0 here, and neither
            // style nor showTriangle is read.
            return controlText(e, e.step(), nZebControlText::kDynamicMenu, e.text("text"), false, e.steps(),
                e.tagName("buildMenuTag"), medium());
        }},
    {"DualControlText", [](Element& e) { return dualText(e, -1, e.integer("toggleoff") != 0, -1, false); }},
    {"LinkedControlText",
        [](Element& e) {
            // The single flag counts here because the snap tag is -1: only without snapping does
            // it leave out the second text.
            return dualText(e, e.tagName("linktag"), e.integer("toggleoff") != 0, -1, e.flag("single"));
        }},
    {"SnappedLinkedControlText",
        [](Element& e) {
            // If snaptag resolves to 40, the two texts report to 40 and 41. If it does not
            // resolve, the -1 turns the row into an ordinary linked pair with plain value texts.
            return dualText(e, e.tagName("linktag"), e.integer("toggleoff") != 0, e.tagName("snaptag"), false);
        }},
    {"ControlFader",
        [](Element& e) {
            return controlText(e, e.step(),
                e.flag("bipolar") ? nZebControlText::kBipolarLineFader : nZebControlText::kLineFader, nullptr, false,
                e.steps(), -1, medium());
        }},
    {"FilterControlBlock",
        [](Element& e) -> CView* {
            return new FilterControlBlock(e.rect, e.listener, e.tag, e.frame, &e.editor, 0, e.font, 0);
        }},
    {"FilterControlBlock2",
        [](Element& e) -> CView* {
            return new FilterControlBlock2(e.rect, e.listener, e.tag, e.frame, &e.editor, e.font);
        }},
    {"CTextValueButton", [](Element& e) { return textValueButton(e, true); }},
    {"CTextValueButton2", [](Element& e) { return textValueButton(e, false); }},
    {"CTextValueButtonD",
        [](Element& e) -> CView* {
            // The layout's text is not read: both captions are a single space. The last two flags
            // are also reversed against textValueButton with two colours, false then true.
            return new CTextValueButton(e.rect, e.listener, e.tag, " ", " ", e.font, false, 0, kTextAlignCentre,
                kValueColour, false, true, 0x4a4a4au);
        }},
    {"nStrokedTextValueButton", [](Element& e) { return strokedButton(e, e.integer("fontsize")); }},
    {"nStrokedTextValueButtonFS1", [](Element& e) { return strokedButton(e, large()); }},
    {"nStrokedTextValueButtonFS2", [](Element& e) { return strokedButton(e, medium()); }},
    {"ZebSelectorButtonStripFS1",
        [](Element& e) -> CView* {
            // Selected and normal cells have the same colour, so the selection shows only in the
            // lighter text and in the bar. The flag chooses between kBarAtTop (1) and kBarAtBottom
            // (0); kNoBar cannot be reached from a layout.
            return new ZebSelectorButtonStrip(e.rect, e.listener, e.tag, e.integer("numButtons"), e.text("text"), 0,
                e.font, 0xffccccccu, kValueColour, 0xff0b1720u, e.flag("highlightTop") ? 1 : 0, large(), 0xff0b1720u);
        }},
    {"ZebSelectorButtonStripFS2",
        [](Element& e) -> CView* {
            // Identical to the FS1 row except for the medium font, so colours have to be changed
            // in both.
            return new ZebSelectorButtonStrip(e.rect, e.listener, e.tag, e.integer("numButtons"), e.text("text"), 0,
                e.font, 0xffccccccu, kValueColour, 0xff0b1720u, e.flag("highlightTop") ? 1 : 0, medium(), 0xff0b1720u);
        }},
    {"nBypassButton",
        [](Element& e) -> CView* {
            // The bypass glyph U+0104 of the icon font.
            auto* button = new nBypassButton(e.rect, e.listener, e.tag, "\xC4\x84", nullptr, e.font, false, 0,
                kTextAlignCentre, 0xc7c7c7u, true, false, 0xc7c7c7u);
            button->setBypassColours(0xff134816u, 0xff131348u, 18);
            return button;
        }},
    {"CTextValueKickButton",
        [](Element& e) -> CView* {
            return new CTextValueKickButton(e.rect, e.listener, e.tag, e.text("text"), e.text("text2"), e.font,
                e.integer("aligntype") + 1);
        }},
    {"DashSeparatedValues",
        [](Element& e) -> CView* {
            // The captions are read from text1 and text2, unlike textValueButton, which reads text
            // and text2.
            return new CDashSeparatedTextValueButton(e.rect, e.listener, e.tag, e.font, e.text("prefix"),
                float(medium()), e.text("text1"), e.text("text2"), false, kValueColour, kGreyColour, true,
                e.integer("align"));
        }},
    {"CTTText",
        [](Element& e) -> CView* {
            // The control takes its colours as int, so the casts are explicit; 0xff8bafc6 keeps
            // its bits but becomes a negative number. isText affects only the second colour,
            // value-coloured for texts and blue for numbers.
            return new CTTText(e.rect, e.listener, e.tag, &e.editor, e.font, 1, 0.1, e.step(),
                e.integer("aligntype") + 1, large(), int(kValueColour), false,
                int(e.integer("isText") != 0 ? kValueColour : kBlueColour), e.steps(), true);
        }},
    {"CTTTextMini",
        [](Element& e) -> CView* {
            // Step and count are both 0, so the text is set up as for a continuous parameter even
            // when the tag's parameter has discrete steps.
            auto* text = new CTTText(e.rect, e.listener, e.tag, &e.editor, e.font, 1, 0.1, 0, kTextAlignCentre, 10,
                0x4e9acc, false, 0x2e6288, 0, true);
            text->setHideUnit(true);
            return text;
        }},
    {"TextParam",
        [](Element& e) -> CView* {
            return new CNameTTText(e.rect, e.listener, e.tag, &e.editor, e.font, 1, 0.1, 0, e.integer("align"),
                medium(), int(kValueColour), false, 0x2e6288, 0, true);
        }},
    {"nOptionMenu",
        [](Element& e) -> CView* {
            return optionMenuWithEntries(new nOptionMenu(e.rect, e.listener, e.tag, e.font, e.integer("align"),
                                             float(medium()), kValueColour, 0x8000, nullptr, 0x8b3a0fu, 0x5785a6u,
                                             false),
                e.text("text"));
        }},
    {"DynamicMenu", [](Element& e) { return dynamicMenu(e, medium(), kValueColour, kOrangeColour); }},
    {"DynamicHeaderMenu", [](Element& e) { return dynamicMenu(e, large(), kOrangeColour, kValueColour); }},
    {"DragButton",
        [](Element& e) -> CView* {
            return new nDragButton(e.rect, e.listener, e.tag, e.font, e.text("text"), float(e.size("fontsize", large())),
                kValueColour, 3, e.drawingColour("stroke"), e.drawingColour("fill"), e.integer("voff"), 0x26282bu,
                &e.editor);
        }},
    {"nSCListenSelector", [](Element& e) -> CView* { return new nSCListenSelector(e.rect, e.listener, e.tag, e.font); }},
    {"nFader",
        [](Element& e) -> CView* {
            return new nFader(e.rect, e.listener, e.tag, nullptr, e.bitmap("background"), kVerticalFromBottom, false,
                true, true, nullptr);
        }},
    {"nFaderH",
        [](Element& e) -> CView* {
            // Besides the style, only the first of the three flags differs from nFader: true here,
            // false there.
            return new nFaderH(e.rect, e.listener, e.tag, nullptr, e.bitmap("background"), kHorizontalFromLeft, true,
                true, true, nullptr);
        }},
    {"nTiled",
        [](Element& e) -> CView* { return new nTiled(e.rect, e.tag, e.bitmap("background"), e.flag("clickthru")); }},
    {"BigText", [](Element& e) { return staticLabel(e, kTextAlignCentre, 26, 0, 0x484848u); }},
    {"BigText2", [](Element& e) { return staticLabel(e, kTextAlignCentre, 25, 0, 0x484848u); }},
    {"BigText3", [](Element& e) { return staticLabel(e, kTextAlignCentre, 26, -1, 0x484848u); }},
    {"nLinkButton",
        [](Element& e) -> CView* {
            return new nLinkIconButton(e.rect, e.listener, e.tag, e.font, kValueColour, kGreyColour);
        }},
    {"StaticTextLabel",
        [](Element& e) { return staticLabel(e, e.integer("align"), large(), 0, e.textColour("col", kOrangeColour)); }},
    {"StaticTextLabelFS2",
        [](Element& e) { return staticLabel(e, e.integer("align"), medium(), 0, e.textColour("col", kOrangeColour)); }},
    {"StaticTextLabelW", [](Element& e) { return staticLabel(e, kTextAlignLeft, large(), 0, 0xe0e0e0u); }},
    {"StaticTextLabelMini", [](Element& e) { return staticLabel(e, kTextAlignCentre, large(), 0, 0x848484u); }},
    {"StaticTitleLabel", [](Element& e) { return titleLabel(e, large()); }},
    {"StaticTitleLabelFS2", [](Element& e) { return titleLabel(e, medium()); }},
    {"nDarken", [](Element& e) -> CView* { return new nDarken(e.rect, e.tag, e.listener, 204, 0, true); }},
    {"nDraggablePage",
        [](Element& e) -> CView* {
            return new nDraggablePageTiled(e.rect, e.frame, e.tag, e.integer("pagenumber"), e.bitmap("background"));
        }},
    {"nTextDisplay",
        [](Element& e) -> CView* {
            return new nTextDisplay(e.rect, e.tag, e.text("text"), e.font, kTextAlignLeft, 12, 0, 0xffffffu);
        }},
    {"nPageR", [](Element& e) -> CView* { return new nPageR(e.rect, e.frame, e.tag, e.integer("pagenumber")); }},
    {"CPresetMenu",
        [](Element& e) -> CView* {
            // The font attribute names a bitmap here and the shared TrueType font is not used.
            // CTTPresetMenu below uses e.font instead; both pass kGUIPresetName along with their
            // own tag.
            return new CPresetMenu(e.rect, e.listener, e.tag, e.bitmap("font"), ZebEd::kGUIPresetName,
                e.bitmap("background"));
        }},
    {"CPresetSubMenu", [](Element& e) -> CView* { return new nZebPresetSubMenu(e.rect, e.listener, e.tag); }},
    {"CTTPresetMenu",
        [](Element& e) -> CView* {
            return new CTTPresetMenu(e.rect, e.listener, e.tag, ZebEd::kGUIPresetName, e.font);
        }},
    {"nKickButton2",
        [](Element& e) -> CView* {
            // The height of one frame comes from an attribute, so the element may have another
            // height than a frame of its bitmap. CMovieButton3 derives it from the rectangle
            // instead.
            return new nKickButton(e.rect, e.listener, e.tag, CCoord(e.integer("heightOfOneImage")),
                e.bitmap("background"), CPoint(0, 0));
        }},
    {"nTTKickButton",
        [](Element& e) -> CView* {
            // Only offcol has a default; col is taken as getAttrColour returns it, so the layout
            // should state it.
            return new nTTKickButton(e.rect, e.listener, e.tag, e.font, e.text("text"),
                float(e.size("fontsize", medium())), e.textColour("col"), e.textColour("offcol", kGreyColour),
                kTextAlignCentre);
        }},
    {"nTTLabelledKickButton",
        [](Element& e) -> CView* {
            auto* button = new nTTLabelledKickButton(e.rect, e.listener, e.tag, e.font, e.text("text"), float(large()),
                kValueColour, 0x808080u, kTextAlignCentre);
            button->setLabel(e.text("label"), float(medium()), kBlueColour);
            return button;
        }},
    {"nStrokedTTKickButton",
        [](Element& e) -> CView* {
            return new nStrokedTTKickButton(e.rect, e.listener, e.tag, e.font, e.text("text"),
                float(e.size("fontsize", large())), e.textColour("textcol", kValueColour), 3, e.drawingColour("stroke"),
                e.drawingColour("fill"), e.integer("voff"), 0x26282bu, e.tagName("rcTag"), e.flag("sendValOnClick"));
        }},
    {"tiledButton",
        [](Element& e) -> CView* {
            return new tiledButton(e.rect, e.listener, e.tag, e.bitmap("background"), e.font, e.text("text"),
                e.integer("invert") != 0, e.text("ontxt"), nullptr);
        }},
    {"tiledMenu",
        [](Element& e) -> CView* {
            return new tiledMenu(e.rect, e.listener, e.tag, e.bitmap("background"), e.font, e.text("text"),
                e.integer("invert") != 0, nullptr);
        }},
    {"tiledKickButton",
        [](Element& e) -> CView* {
            return new tiledKickButton(e.rect, e.listener, e.tag, e.bitmap("background"), e.font, e.text("text"),
                nullptr);
        }},
    {"tiledMSButton",
        [](Element& e) -> CView* {
            return new tiledMSButton(e.rect, e.listener, e.tag, e.bitmap("background"), e.font, nullptr);
        }},
    {"tiledSCMenu",
        [](Element& e) -> CView* {
            // The boolean before the last argument is all that separates this row from
            // tiledSCMenuNM.
            return new tiledSCMenu(e.rect, e.listener, e.tag, e.bitmap("background"), e.font, true, nullptr);
        }},
    {"tiledSCMenuNM",
        [](Element& e) -> CView* {
            return new tiledSCMenu(e.rect, e.listener, e.tag, e.bitmap("background"), e.font, false, nullptr);
        }},
    {"SOptionMenu",
        [](Element& e) -> CView* {
            // The entries of this menu and of CopyToMenu are read from txt, while nOptionMenu
            // reads them from text.
            return optionMenuWithEntries(new tiledSOptionMenu(e.rect, e.listener, e.tag, e.bitmap("background"),
                                             e.font, e.tagName("alttag"), nullptr),
                e.text("txt"));
        }},
    {"CopyToMenu",
        [](Element& e) -> CView* {
            return optionMenuWithEntries(
                new tiledCopyToMenu(e.rect, e.listener, e.tag, e.bitmap("background"), e.font, nullptr), e.text("txt"));
        }},
    // The colour of a section and of a separator is a decimal integer.
    {"Section", [](Element& e) -> CView* { return new nSection(e.rect, e.frame, uint32_t(e.integer("colour")), e.tag, 0); }},
    {"Separator", [](Element& e) -> CView* { return new nSeparator(e.rect, uint32_t(e.integer("colour"))); }},
    {"SectionLabel",
        [](Element& e) -> CView* {
            // The attribute is named colour as in Section and Separator, but it is read through
            // getAttrColour as a colour, not as a decimal integer. A value copied from one of
            // those elements would be read differently.
            return new nSectionLabel(e.rect, e.listener, e.tag, e.integer("value"), e.text("text"), e.font,
                e.textColour("colour"), kGreyColour, kValueColour);
        }},
    // The grips always carry the resize tags, whatever the element says.
    {"nResizeBox", [](Element& e) -> CView* { return new nResizeBox(e.rect, e.listener, ZebEd::kGUIResize); }},
    {"nResizeBoxXY",
        [](Element& e) -> CView* {
            return new nResizeBoxXY(e.rect, e.listener, ZebEd::kGUIResize, ZebEd::kGUIResizeY);
        }},
    {"LineFader", [](Element& e) { return lineFader(e, kHorizontalFromLeft); }},
    {"VLineFader", [](Element& e) { return lineFader(e, kVerticalFromBottom); }},
    {"MuteButton",
        [](Element& e) -> CView* {
            return new MuteButton(e.rect, e.listener, e.tag, e.text("text"), e.font, nullptr, kTextAlignCentre, 10);
        }},
    {"CaliperSlider", [](Element& e) { return caliper(e, false); }},
    {"TintableCaliperSlider", [](Element& e) { return caliper(e, true); }},
    {"CMeterText",
        [](Element& e) -> CView* { return new CMeterText(e.rect, e.tag, VGEditor::getDIB(kPixelFontBitmap)); }},
    {"CVU", [](Element& e) { return meter(e, 0, false); }},
    {"CVUGR", [](Element& e) { return meter(e, e.tagName("zoomtag"), true); }},
    {"CVUOut", [](Element& e) { return meter(e, 0, false); }},
    {"AboutText",
        [](Element& e) -> CView* {
            // Zeroed so that it is a valid empty string when there is no plug-in to fill it. The
            // size is the limit the VST interface sets for product strings.
            char product[kVstMaxProductStrLen] = {};
            if (Plug* plug = e.plug())
                plug->getProductString(product);
            const char* about = e.text("text");
            // A single backslash separates the version from the layout's text: product "Abc" with
            // text "Hello" gives "Abc 1.10\Hello". A missing text must become an empty string,
            // because appending a null pointer to a std::string is undefined.
            const std::string text = std::string(product) + " " + kVersionText + "\\" + (about ? about : "");
            return new nTextDisplay(e.rect, e.tag, text.c_str(), e.font, kTextAlignLeft, 12, 0, 0xffffffu);
        }},
    {"RedLine", [](Element& e) -> CView* { return new nVerticalMarker(e.rect, nVerticalMarker::kDefaultColour); }},
    {"nLogo",
        [](Element& e) -> CView* {
            return new nLogo(e.rect, e.listener, e.tag, e.integer("val"), VGEditor::getDIB(910), VGEditor::getDIB(911));
        }},
    {"nGrey",
        [](Element& e) -> CView* { return new nBypassOverlay(e.rect, e.tag, e.font, 0xff481313u, "BYPASSED", false); }},
    {"ToolTips",
        [](Element& e) -> CView* {
            auto* view = new nToolTips(e.rect, e.tag, e.font, kGreyColour, kGreyColour, false);
            // Registered while the concrete type is still known; the caller of createCustomView
            // gets only a CView*. The two tooltip rows below do the same with their own setters.
            e.editor.setTooltipTextView(view);
            return view;
        }},
    {"MouseoverTooltip",
        [](Element& e) -> CView* {
            // The tag is fixed at -1, so one written in the layout is ignored, and the tooltip
            // font takes the place of e.font.
            auto* view = new MouseoverTooltip(e.rect, e.listener, -1, &e.editor, VGEditor::getFont(kTooltipFontName),
                kTextAlignLeft, medium(), 2);
            e.editor.setMouseoverTooltipView(view);
            return view;
        }},
    {"SliderTooltip",
        [](Element& e) -> CView* {
            auto* view = new SliderTooltip(e.rect, e.listener, -1, &e.editor, VGEditor::getFont(kTooltipFontName));
            e.editor.setSliderTooltipView(view);
            return view;
        }},
    {"nRoundFrame",
        [](Element& e) -> CView* {
            return new roundEdgedFrame(e.rect, e.frame, e.tag, e.drawingColour("stroke"), e.drawingColour("fill"),
                e.integer("flags"), e.integer("radius"));
        }},
    {"MidiPortSelect",
        [](Element& e) -> CView* {
            return new MidiPortSelectControl(e.rect, e.tag, e.frame, &e.editor, double(e.integer("colonXPos")), e.font,
                e.text("label"), nullptr);
        }},
    {"TableContainer",
        [](Element& e) -> CView* {
            return new nTableContainer(e.rect, e.frame, e.tag, e.listener, e.font, 25, 4, 0xff402e16u);
        }},
    {"SetupWindow",
        [](Element& e) -> CView* { return new SetupWindow(e.rect, e.listener, e.tag, e.font, nullptr); }},
    // The panel always carries the preference-change tag.
    {"Preferences",
        [](Element& e) -> CView* {
            return new ZebPreferences(e.rect, e.frame, ZebEd::kGUIPrefsChange, e.listener, &e.editor, e.font,
                e.text("pages"), e.integer("numPages"));
        }},
    {"CMovieButton3",
        [](Element& e) -> CView* {
            // The element's own height is used as the height of one frame, so the layout must make
            // it exactly as high as a frame: a bitmap 40 high with two states needs an element 20
            // high.
            return new CMovieButton3(e.rect, e.listener, e.tag, e.rect.height(), e.bitmap("background"), CPoint(0, 0));
        }},
    {"nPage",
        [](Element& e) -> CView* {
            // Without a fill the page is transparent.
            const uint32_t fill = e.has("fill") ? e.drawingColour("fill") : 0;
            // The null is the background bitmap: this page is painted from its fill colour alone,
            // whereas nDraggablePage takes a bitmap.
            return new nPage(e.rect, e.frame, e.tag, e.integer("pagenumber"), nullptr, fill);
        }},
    {"nPageSelect",
        [](Element& e) -> CView* { return new nPageSelect(e.rect, e.listener, e.tag, e.integer("val")); }},
};

} // namespace

// Each successful call makes a new view and hands it to the caller. The two unnamed points are not
// used. Null means no view was made, so callers have to test the result.
CView* ZebEd::createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
    CFrame* frameForViews, const CPoint&, const CPoint&, const LayoutAttributes& attributes)
{
    if (!name)
        return nullptr;
    // Whole names are compared, so CVU does not hide CVUGR and new rows may go anywhere. A row
    // whose name equals an earlier one apart from case would not be reached.
    for (const Row& row : kRows) {
        if (!layoutNamesEqual(name, row.name))
            continue;
        // The initialiser follows the field order of Element. It refers to this call's arguments,
        // which is sufficient because the builder finishes before they go out of scope. The font
        // is looked up only once a name has matched.
        Element element{*this, rect, listener, tag, frameForViews, attributes, getFont(kFontName)};
        return row.build(element);
    }
    // An unknown name is not reported here; the null is the only sign the caller gets.
    return nullptr;
}
