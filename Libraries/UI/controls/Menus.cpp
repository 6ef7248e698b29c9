/*
 * Draws option menus as text and keeps that text in step with the chosen entry. A value change or
 * a switch to fitted text raises redrawFlag, and the next draw in fitted mode consumes it to
 * rebuild displayText; unfitted menus read the current entry's title at each draw. The preset
 * menus show their name through a separate text control, nameText, which they own and draw, attach
 * and remove themselves. They also accept a value of -1, which is no entry's index.
 */
#include "Menus.h"

#include <cstdio>
#include <cstring>

#include "CDIB.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "ControlSettings.h"
#include "ControlText.h"
#include "Labels.h"
#include "StaticTextLabelCache.h"
#include "VGEditor.h"
#include "ValueText.h"

// ---- nOptionMenu ----------------------------------------------------------------------------
nOptionMenu::nOptionMenu(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
    int alignment, float textSize, uint32_t textColour, int32_t style, VGEditor* editor, uint32_t disabledColour,
    uint32_t markerColour, bool showMarker)
    : COptionMenu(size, listener, tag, nullptr, nullptr, style),
      font(font),
      textColour(textColour),
      disabledColour(disabledColour),
      markerColour(markerColour),
      alignment(alignment),
      textSize(int(textSize)),
      showMarker(showMarker),
      editor(editor)
{
}

// The text images are left out on purpose: each menu's destructor releases its own, so a shared
// pointer would be released twice.
nOptionMenu::nOptionMenu(const nOptionMenu& other)
    : COptionMenu(other),
      CHighlightControl(other),
      font(other.font),
      textColour(other.textColour),
      disabledColour(other.disabledColour),
      markerColour(other.markerColour),
      alignment(other.alignment),
      textSize(other.textSize),
      fitText(other.fitText.load()),
      useEditorText(other.useEditorText.load()),
      showMarker(other.showMarker),
      resetOnModifierClick(other.resetOnModifierClick),
      editor(other.editor)
{
    // The state flags are carried over one by one, as their bases are not copied in the list
    // above. Raising redrawFlag makes the copy build its own displayText at its first fitted draw.
    disabled.store(other.isDisabled());
    learned.store(other.isMIDILearned());
    linked.store(other.isLinked());
    redrawFlag.raise();
}

nOptionMenu::~nOptionMenu()
{
    releaseTextImage(&textImage);
    releaseTextImage(&markerImage);
}

void nOptionMenu::setDisabled(bool flag)
{
    nCanDisable::setDisabled(flag);
    setDirty(true);
}

void nOptionMenu::setMIDILearned(bool flag)
{
    nCanMIDILearn::setMIDILearned(flag);
    setDirty(true);
}

void nOptionMenu::setLinked(bool flag)
{
    linked.store(flag, std::memory_order_release);
    setDirty(true);
}

bool nOptionMenu::wasTextCut() const
{
    return textWasCut.load();
}

void nOptionMenu::setFitText(bool fit, bool editorText)
{
    // The text source is stored before the fit flag, so a draw that sees fitting switched on also
    // sees where the text comes from. Without fitting no rebuild is needed, because draw then
    // takes the title directly.
    useEditorText.store(editorText);
    fitText.store(fit);
    if (fit)
        redrawFlag.raise();
    setDirty(true);
}

bool nOptionMenu::hasMouseoverTooltip()
{
    // True only after the last fitting had to shorten the title, so a title shown whole gets no
    // tooltip.
    return textWasCut.load();
}

int32_t nOptionMenu::getTooltipTag()
{
    return tag;
}

void nOptionMenu::setValue(float v)
{
    COptionMenu::setValue(v);
    // Raised after the base class has taken the value, so the rebuild reads the new entry and not
    // the old one.
    redrawFlag.raise();
}

void nOptionMenu::setTextColours(uint32_t text, uint32_t disabledText)
{
    textColour = text;
    disabledColour = disabledText;
    setDirty(true);
}

uint32_t nOptionMenu::stateColour() const
{
    // The first state that holds wins: a menu that is both disabled and MIDI-learned shows the
    // disabled colour, and a learned one hides that it is linked.
    if (isDisabled())
        return disabledColour;
    if (isMIDILearned())
        return 0x489660u;
    if (isLinked())
        return 0x858132u;
    return textColour;
}

void nOptionMenu::refreshDisplayText()
{
    // Fitting measures text, so it runs once per raised flag and other draws reuse displayText.
    if (!redrawFlag.consume())
        return;
    if (useEditorText.load() && editor) {
        editor->getDisplayText(tag, displayText, sizeof displayText, 1, -1);
        return;
    }
    CMenuItem* current = getCurrent();
    // Titles are copied with the buffer's bound, whatever their length.
    char title[kDisplaySize] = {};
    // Without a current entry the title is empty, and an empty text is fitted like any other.
    copyUtf8Bounded(title, sizeof title, current ? current->getTitle().c_str() : "");
    textWasCut.store(fitWithEllipsis(displayText, sizeof displayText, title, float(size.width()), font,
        float(textSize)));
}

void nOptionMenu::draw(CDrawContext* context)
{
    std::string shown;
    if (fitText.load()) {
        refreshDisplayText();
        shown = displayText;
    } else if (CMenuItem* current = getCurrent()) {
        shown = current->getTitle();
    }
    // The returned width is that of the text as drawn, and it places the marker below: with left
    // 10 and a width of 40, the marker starts at 55.
    const float w = controlDrawText(context, size, font, shown.c_str(), alignment, true, float(textSize), 0,
        stateColour(), &textImage, 0, kDefaultGlowColour);
    if (showMarker) {
        CRect r = size;
        r.left += w + 5;
        controlDrawText(context, r, font, kMarkerText, 0, true, float(textSize), 0, markerColour, &markerImage, 0,
            kDefaultGlowColour);
    }
    setDirty(false);
}

CMouseEventResult nOptionMenu::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (isDisabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // A left click with the reset modifier restores the default value instead of opening the menu.
    // The change sits between beginEdit and endEdit, and the listener hears of it only if the
    // value really moved.
    if (resetOnModifierClick && (buttons & kLButton) && holdsModifier(buttons, resetModifier)) {
        beginEdit();
        const float before = getValue();
        setValue(getDefaultValue());
        if (getValue() != before && listener)
            listener->valueChanged(this);
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return COptionMenu::onMouseDown(where, buttons);
}

bool nOptionMenu::onWheel(const CPoint&, const float& distance, const CButtonState&)
{
    if (isDisabled())
        return false;
    // A wheel event without movement counts as handled but changes nothing.
    if (distance == 0)
        return true;
    const int32_t count = getNbEntries();
    // Nothing to step to: no value of -1 and no message.
    if (count <= 0)
        return false;
    const int32_t direction = distance > 0 ? 1 : -1;
    int32_t index = int32_t(getValue()) + direction;
    // Separators cannot be chosen, so the step runs on in the same direction. With a separator at
    // index 1, a step up from 0 lands on 2.
    while (index >= 0 && index < count && getEntry(index)->isSeparator())
        index += direction;
    // Stepping past an end stays at that end: with 8 entries, a step up from 7 gives 8, which is
    // brought back to 7.
    index = std::clamp(index, 0, count - 1);
    setValue(float(index));
    if (listener) {
        beginEditDeferred();
        listener->valueChanged(this);
        endEditDeferred();
    }
    return true;
}

bool nOptionMenu::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "nOptionMenu") == 0) || COptionMenu::isTypeOf(className);
}

CView* nOptionMenu::newCopy() const
{
    return new nOptionMenu(*this);
}

// ---- nOptionMenuFilterSlope -----------------------------------------------------------------
nOptionMenuFilterSlope::nOptionMenuFilterSlope(const CRect& size, CControlListener* listener, int32_t tag,
    const TrueTypeFont* font, int alignment, float textSize, uint32_t textColour)
    : nOptionMenu(size, listener, tag, font, alignment, textSize, textColour, 0x8000, nullptr, 0x8B3A0Fu, 0x5785A6u,
          false)
{
    // Entry i stands for a slope of 6 * (i + 1), so the entries run from 6 to 48 and index 3 is 24
    // dB/Oct. Each title must begin with its digits, because draw cuts the number out of it.
    for (int i = 0; i < 8; ++i) {
        char title[32];
        std::snprintf(title, sizeof title, "%d dB/Oct", 6 * (i + 1));
        addEntry(title);
    }
}

// unitImage is not taken from the other menu, since each destructor releases its own.
nOptionMenuFilterSlope::nOptionMenuFilterSlope(const nOptionMenuFilterSlope& other) : nOptionMenu(other) {}

nOptionMenuFilterSlope::~nOptionMenuFilterSlope()
{
    releaseTextImage(&unitImage);
}

void nOptionMenuFilterSlope::draw(CDrawContext* context)
{
    std::string number;
    // Takes the leading digits only: "24 dB/Oct" gives "24", stopping at the space. The unit is
    // drawn separately so that it can have its own colour, and without a current entry it stands
    // alone.
    if (CMenuItem* current = getCurrent())
        for (char c : current->getTitle()) {
            if (c < '0' || c > '9')
                break;
            number += c;
        }
    static constexpr const char* kUnit = "dB/Oct";
    const float s = float(textSize);
    const float nw = controlTextWidth(font, number.c_str(), s);
    const float uw = controlTextWidth(font, kUnit, s);
    // Number and unit are placed as one block, so right alignment subtracts both widths: with
    // right 100 and widths of 12 and 30, the number starts at 58 and the unit at 70. Both are then
    // drawn left-aligned, as x already holds the alignment. Any alignment other than 2 starts at
    // the left edge.
    const double x = alignment == 2 ? size.right - nw - uw : size.left;
    const uint32_t numberColour = isDisabled() ? 0x8B3A0Fu : isMIDILearned() ? 0x489660u : textColour;
    const uint32_t unitColour = isDisabled() ? 0x8B3A0Fu : isMIDILearned() ? 0x489660u : 0x2E6288u;
    controlDrawText(context, CRect(x, size.top, size.right, size.bottom), font, number.c_str(), 0, true, s, 0,
        numberColour, &textImage, 0, kDefaultGlowColour);
    controlDrawText(context, CRect(x + nw, size.top, size.right, size.bottom), font, kUnit, 0, true, s, 0,
        unitColour, &unitImage, 0, kDefaultGlowColour);
    setDirty(false);
}

bool nOptionMenuFilterSlope::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "nOptionMenuFilterSlope") == 0) || nOptionMenu::isTypeOf(className);
}

CView* nOptionMenuFilterSlope::newCopy() const
{
    return new nOptionMenuFilterSlope(*this);
}

// ---- CPresetSubMenu -------------------------------------------------------------------------
CPresetSubMenu::CPresetSubMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
    CBitmap* bgWhenClick, int32_t style)
    : COptionMenu(size, listener, tag, background, bgWhenClick, style)
{
}

CPresetSubMenu::CPresetSubMenu(const CPresetSubMenu& other) : COptionMenu(other), folderPath(other.folderPath) {}

// Does nothing here, as this class has no text control to show a name; PresetMenuBase passes the
// name to its nameText.
void CPresetSubMenu::setPresetName(const char*) {}

bool CPresetSubMenu::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CPresetSubMenu") == 0) || COptionMenu::isTypeOf(className);
}

CView* CPresetSubMenu::newCopy() const
{
    return new CPresetSubMenu(*this);
}

// ---- preset menus ---------------------------------------------------------------------------
PresetMenuBase::PresetMenuBase(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
    int32_t style)
    : CPresetSubMenu(size, listener, tag, background, nullptr, style)
{
}

// The name control is cloned, not shared, because each menu detaches and forgets its own. nameText
// must therefore hold a ValueTextEdit whose newCopy returns one too, or the cast is invalid.
PresetMenuBase::PresetMenuBase(const PresetMenuBase& other)
    : CPresetSubMenu(other),
      CHighlightControl(other),
      nameText(other.nameText ? static_cast<ValueTextEdit*>(other.nameText->newCopy()) : nullptr)
{
}

PresetMenuBase::~PresetMenuBase()
{
    if (nameText) {
        // A control that is still attached has to leave its parent before the menu gives up its
        // reference.
        if (nameText->isAttached())
            nameText->removed(nameText->getParentView());
        nameText->forget();
    }
}

void PresetMenuBase::setPresetName(const char* text)
{
    if (nameText)
        nameText->setText(text);
    setDirty(true);
}

void PresetMenuBase::setValue(float v)
{
    // The value -1 goes straight to CControl, past the option menu's handling of entry indices.
    // All other values take the usual path.
    if (v == -1.0f) {
        CControl::setValue(-1.0f);
        setDirty(true);
        return;
    }
    CPresetSubMenu::setValue(v);
}

CMouseEventResult PresetMenuBase::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // A right-click or command-click edits the name instead of opening the menu: nameText is
    // handed a left double-click. It gets a copy of the point, so the caller's own stays
    // unchanged.
    if (nameText && ((buttons & kRButton) || ((buttons & kLButton) && (buttons & kApple)))) {
        CPoint p = where;
        return nameText->onMouseDown(p, kLButton | kDoubleClick);
    }
    return CPresetSubMenu::onMouseDown(where, buttons);
}

void PresetMenuBase::draw(CDrawContext* context)
{
    if (background)
        background->draw(context, size, backOffset);
    if (nameText)
        nameText->draw(context);
    // Drawn last so that the highlight lies over both the background and the name.
    drawHighlight(context, size);
    setDirty(false);
}

bool PresetMenuBase::attached(CView* parent)
{
    if (!CPresetSubMenu::attached(parent))
        return false;
    // The name control joins the parent only once the menu itself has, and the check keeps it from
    // being attached twice.
    if (nameText && !nameText->isAttached())
        nameText->attached(parent);
    return true;
}

bool PresetMenuBase::removed(CView* parent)
{
    // Runs in the reverse order of attached: the name control leaves while the menu is still in
    // the parent.
    if (nameText && nameText->isAttached())
        nameText->removed(parent);
    return CPresetSubMenu::removed(parent);
}

CPresetMenu::CPresetMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap,
    int32_t textTag, CBitmap* background)
    : PresetMenuBase(size, listener, tag, background, kCheckStyle)
{
    // The text covers the same rectangle as the menu but carries its own tag, so the listener can
    // tell an edited name from a chosen entry.
    auto* text = new CEQText(size, listener, textTag, fontBitmap, nullptr, 0, false, 0);
    text->setTextColour(0xC0C0C0u);
    text->setFitMode();
    nameText = text;
}

CPresetMenu::CPresetMenu(const CPresetMenu& other) : PresetMenuBase(other) {}

bool CPresetMenu::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CPresetMenu") == 0) || CPresetSubMenu::isTypeOf(className);
}

CView* CPresetMenu::newCopy() const
{
    return new CPresetMenu(*this);
}

CTTPresetMenu::CTTPresetMenu(const CRect& size, CControlListener* listener, int32_t tag, int32_t textTag,
    const TrueTypeFont* font)
    : PresetMenuBase(size, listener, tag, nullptr, kCheckStyle)
{
    auto* text = new CTTText(size, listener, textTag, nullptr, font, 1, 0.1, 0, 1, 9, 0x87A7BF, false, 0x2E6288, 0,
        true);
    text->setSplitNumber(false);
    nameText = text;
}

CTTPresetMenu::CTTPresetMenu(const CTTPresetMenu& other) : PresetMenuBase(other) {}

void CTTPresetMenu::takeFocus()
{
    // If the value is on one of the last four entries, it is cleared before the menu opens. With
    // 20 entries that means values 16 to 19, while 15 is kept.
    if (getValue() >= float(getNbEntries() - 4))
        setValue(-1.0f);
    CPresetSubMenu::takeFocus();
}

bool CTTPresetMenu::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CTTPresetMenu") == 0) || CPresetSubMenu::isTypeOf(className);
}

CView* CTTPresetMenu::newCopy() const
{
    return new CTTPresetMenu(*this);
}

void CTTPresetMenu2::takeFocus()
{
    // Calls past CTTPresetMenu's version, so this menu opens with its value unchanged even on the
    // last four entries.
    CPresetSubMenu::takeFocus();
}

void CTTPresetMenu2::draw(CDrawContext* context)
{
    // Paints its own field in place of a background bitmap: opaque black, then a line down the
    // left side and one along the top. The name and highlight must follow, or the fill would cover
    // them.
    context->setFillColor(CColor(0xFF000000u));
    context->drawRect(size, kDrawFilled);
    context->setFrameColor(CColor(0xFF272720u));
    context->moveTo(CPoint(size.left, size.top));
    context->lineTo(CPoint(size.left, size.bottom - 1));
    context->setFrameColor(CColor(0xFF42423Fu));
    context->moveTo(CPoint(size.left - 1, size.top));
    context->lineTo(CPoint(size.right - 1, size.top));
    if (nameText)
        nameText->draw(context);
    drawHighlight(context, size);
    setDirty(false);
}

bool CTTPresetMenu2::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CTTPresetMenu2") == 0) || CTTPresetMenu::isTypeOf(className);
}

CView* CTTPresetMenu2::newCopy() const
{
    return new CTTPresetMenu2(*this);
}
