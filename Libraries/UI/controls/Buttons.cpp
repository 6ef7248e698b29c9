/*
 * Implements the editor's buttons, most of which show their state through coloured text or glyphs
 * instead of bitmap frames. Clicks change the control's value and tell the listener, usually
 * inside a beginEdit and endEdit pair; setters store the new state and mark the view dirty, and
 * drawing reads it and clears the mark. Rendered text is kept in image slots that belong to one
 * control, so destructors release them and copies start without any. Strings that can change while
 * a draw is running are guarded by textMutex and copied out before use.
 */
#include "Buttons.h"

#include <cmath>
#include <cstring>

#include "CBitmap.h"
#include "CDIB.h"
#include "CDrawContext.h"
#include "CGLContextInterface.h"
#include "ControlInterfaces.h"
#include "ControlGestures.h"
#include "ControlSettings.h"
#include "ControlText.h"
#include "DibRaster.h"
#include "StaticTextLabelCache.h"
#include "ValueText.h"

namespace {

// Keeps null apart from an empty string: shownText falls back to the off text for a null on text,
// but shows nothing for an empty one.
std::optional<std::string> optionalText(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

} // namespace

// ---- CTextValueButton -----------------------------------------------------------------------
CTextValueButton::CTextValueButton(const CRect& size, CControlListener* listener, int32_t tag, const char* off,
    const char* on, const TrueTypeFont* font, bool dimWhenOff, int inset, int alignment, uint32_t onColour,
    bool twoColours, bool restoreMode, uint32_t offColourArg)
    : CControl(size, listener, tag, nullptr),
      offText(optionalText(off)),
      onText(optionalText(on)),
      font(font),
      alignment(alignment),
      onColour(onColour),
      offColour(!twoColours ? onColour : dimWhenOff ? 0x848484u : offColourArg),
      inset(inset),
      restoreMode(restoreMode)
{
}

// The image slots are left out on purpose of ownership: each button releases its own, so a shared
// pointer would be released twice. The texts come through the locking getters, since the source
// may be changed meanwhile.
CTextValueButton::CTextValueButton(const CTextValueButton& other)
    : CControl(other),
      CHighlightControl(other),
      offText(other.getOffText()),
      onText(other.getOnText()),
      font(other.font),
      alignment(other.alignment),
      onColour(other.onColour),
      offColour(other.offColour),
      inset(other.inset),
      restoreMode(other.restoreMode),
      storedValue(other.storedValue)
{
    // Atomic flags cannot be copied in the initialiser list, so their values are read and stored
    // one by one.
    disabled.store(other.isDisabled());
    learned.store(other.isMIDILearned());
    linked.store(other.isLinked());
}

CTextValueButton::~CTextValueButton()
{
    releaseTextImage(&offImage);
    releaseTextImage(&onImage);
}

// Override that adds a redraw, because the flag decides the colour in shownColour. The flag is set
// first, so the draw that follows finds it.
void CTextValueButton::setDisabled(bool flag)
{
    nCanDisable::setDisabled(flag);
    setDirty(true);
}

void CTextValueButton::setMIDILearned(bool flag)
{
    nCanMIDILearn::setMIDILearned(flag);
    setDirty(true);
}

void CTextValueButton::setLinked(bool flag)
{
    linked.store(flag, std::memory_order_release);
    setDirty(true);
}

void CTextValueButton::setOffText(const char* text)
{
    {
        // The lock ends with this block, so the mutex is not held while setDirty runs.
        std::lock_guard<std::mutex> lock(textMutex);
        offText = optionalText(text);
    }
    setDirty(true);
}

void CTextValueButton::setOnText(const char* text)
{
    {
        std::lock_guard<std::mutex> lock(textMutex);
        onText = optionalText(text);
    }
    setDirty(true);
}

std::optional<std::string> CTextValueButton::getOffText() const
{
    std::lock_guard<std::mutex> lock(textMutex);
    return offText;
}

std::optional<std::string> CTextValueButton::getOnText() const
{
    std::lock_guard<std::mutex> lock(textMutex);
    return onText;
}

// Returns a copy made under the lock, so draw can go on using its characters while another thread
// replaces the text.
std::string CTextValueButton::shownText() const
{
    std::lock_guard<std::mutex> lock(textMutex);
    if (onText && getValue() != 0)
        return *onText;
    return offText.value_or(std::string());
}

// The states have a fixed priority: disabled, then learned, then linked, then the plain on and off
// colours. A button that is both disabled and learned therefore shows the disabled colour. Linked
// uses one colour whatever the value.
uint32_t CTextValueButton::shownColour() const
{
    const bool on = getValue() != 0;
    if (isDisabled())
        return kButtonDisabledColour;
    if (isMIDILearned())
        return on ? kButtonLearnedColour : kButtonLearnedOffColour;
    if (isLinked())
        return kButtonLinkedColour;
    return on ? onColour : offColour;
}

// Shifts the whole rectangle, so its width stays the same: an inset of 4 turns 0..50 into 4..54.
CRect CTextValueButton::textRect() const
{
    CRect r = size;
    r.offset(inset, 0);
    return r;
}

// Each state has its own image slot, so switching between on and off does not make one text
// replace the other's image. A value of exactly 0 is off and anything else is on, the same test as
// in shownText and shownColour.
void CTextValueButton::draw(CDrawContext* context)
{
    const std::string text = shownText();
    controlDrawText(context, textRect(), font, text.c_str(), alignment, true, kButtonTextSize, 0, shownColour(),
        getValue() == 0 ? &offImage : &onImage, 0, kDefaultGlowColour);
    setDirty(false);
}

// Compares with the value read before the click, so a click that ends on the same value is not
// reported.
void CTextValueButton::notifyIfChanged(float before)
{
    if (getValue() != before && listener)
        listener->valueChanged(this);
}

// Without restoreMode a click mirrors the value, so 0 becomes 1 and 0.25 becomes 0.75. With it, a
// click jumps to 0, or to 1 with the alt modifier, and a second such click brings the old value
// back: from 0.3 a click stores 0.3 and gives 0, the next gives 0.3. The press completes the
// action, so no move or release events are asked for.
CMouseEventResult CTextValueButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    // Tested before the button, so a disabled control swallows presses of any mouse button.
    if (isDisabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    const float before = getValue();
    if (restoreMode) {
        const float target = holdsModifier(buttons, altModifier) ? 1.0f : 0.0f;
        if (before != target) {
            // Saved only when the value is about to leave its place; at the target already, the
            // saved value must survive to be restored.
            storedValue = before;
            setValue(target);
        } else {
            setValue(storedValue);
        }
    } else {
        setValue(1.0f - before);
    }
    beginEdit();
    notifyIfChanged(before);
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// Direction and distance are ignored: each wheel event flips the value once. The deferred edit
// calls are used because a wheel has no release that would end the gesture.
bool CTextValueButton::onWheel(const CPoint&, const float&, const CButtonState&)
{
    if (isDisabled())
        return false;
    beginEditDeferred();
    setValue(1.0f - getValue());
    if (listener)
        listener->valueChanged(this);
    endEditDeferred();
    return true;
}

// Falls through to the base class, so asking for an ancestor's name also succeeds. The other
// isTypeOf overrides below work the same way.
bool CTextValueButton::isTypeOf(const char* className) const
{
    return named(className, "CTextValueButton") || CControl::isTypeOf(className);
}

CView* CTextValueButton::newCopy() const
{
    return new CTextValueButton(*this);
}

// ---- CTextValueKickButton -------------------------------------------------------------------
CTextValueKickButton::CTextValueKickButton(const CRect& size, CControlListener* listener, int32_t tag,
    const char* off, const char* on, const TrueTypeFont* font, int alignment)
    : CTextValueButton(size, listener, tag, off, on, font, true, 0, alignment, 0xA68557u, true, false, 0)
{
}

// Acts on release and not on the press: the value goes to 1 for display, and the listener hears
// nothing until onMouseUp. The edit opened here is closed there, so both must run as a pair.
CMouseEventResult CTextValueKickButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (isDisabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    tracking = true;
    setValue(1.0f);
    beginEdit();
    // Lets the move handler settle the value from the pointer position; its answer also keeps the
    // move and release events coming.
    return onMouseMoved(where, buttons);
}

// While the left button is held, the value follows the pointer: 0 outside the rectangle, 1 back
// inside. This lets the user cancel by dragging away before letting go.
CMouseEventResult CTextValueKickButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // Moves without an earlier press on this button are passed on untouched.
    if (!tracking)
        return kMouseEventNotHandled;
    if (buttons & kLButton) {
        const float v = size.pointInsideWithEdges(where) ? 1.0f : 0.0f;
        if (v != getValue()) {
            setValue(v);
            setDirty(true);
        }
    }
    return kMouseEventHandled;
}

// Released inside, the listener gets 1 and then 0, a full pulse; released outside, it gets just
// the 0. Either way the button ends at 0.
CMouseEventResult CTextValueKickButton::onMouseUp(CPoint&, const CButtonState&)
{
    if (!tracking)
        return kMouseEventNotHandled;
    tracking = false;
    // Has to be sent before the value is reset, because the listener reads it from the control.
    if (getValue() == 1.0f && listener)
        listener->valueChanged(this);
    setValue(0.0f);
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    endEdit();
    return kMouseEventHandled;
}

bool CTextValueKickButton::isTypeOf(const char* className) const
{
    return named(className, "CTextValueKickButton") || CTextValueButton::isTypeOf(className);
}

CView* CTextValueKickButton::newCopy() const
{
    return new CTextValueKickButton(*this);
}

// ---- nLinkIconButton ------------------------------------------------------------------------
void CTextValueButton::setColours(uint32_t on, uint32_t off)
{
    onColour = on;
    offColour = off;
    setDirty(true);
}

nLinkIconButton::nLinkIconButton(const CRect& size, CControlListener* listener, int32_t tag,
    const TrueTypeFont* font, uint32_t onColour, uint32_t offColourArg)
    : CTextValueButton(size, listener, tag, kGlyph, nullptr, font, false, 0, 1, onColour, true, false, offColourArg)
{
}

// Chooses between the two plain colours directly and does not go through shownColour, so disabled,
// learned and linked states leave the look unchanged. The text is the same in both states, but
// each colour has its own slot.
void nLinkIconButton::draw(CDrawContext* context)
{
    const bool on = getValue() != 0;
    controlDrawText(context, size, font, kGlyph, 1, true, 16, 0, on ? onColour : offColour,
        on ? &onImage : &offImage, 0, kDefaultGlowColour);
    setDirty(false);
}

bool nLinkIconButton::isTypeOf(const char* className) const
{
    return named(className, "nLinkIconButton") || CTextValueButton::isTypeOf(className);
}

CView* nLinkIconButton::newCopy() const
{
    return new nLinkIconButton(*this);
}

// ---- CDashSeparatedTextValueButton ----------------------------------------------------------
CDashSeparatedTextValueButton::CDashSeparatedTextValueButton(const CRect& size, CControlListener* listener,
    int32_t tag, const TrueTypeFont* font, const char* label, float textSize, const char* firstValue,
    const char* secondValue, bool dimmed, uint32_t colourA, uint32_t colourB, bool colonSeparator, int layout)
    : CTextValueButton(size, listener, tag, label, firstValue, font, false, 0, 0, colourA, true, false, colourB),
      secondValue(secondValue ? secondValue : ""),
      dimmed(dimmed),
      colonSeparator(colonSeparator),
      textSize(textSize),
      colourA(colourA),
      colourB(colourB),
      layout(layout)
{
}

CDashSeparatedTextValueButton::CDashSeparatedTextValueButton(const CDashSeparatedTextValueButton& other)
    : CTextValueButton(other),
      secondValue(other.secondValue),
      dimmed(other.dimmed),
      colonSeparator(other.colonSeparator),
      textSize(other.textSize),
      colourA(other.colourA),
      colourB(other.colourB),
      layout(other.layout)
{
}

// Releases the two slots added by this class; the base destructor takes care of offImage and
// onImage.
CDashSeparatedTextValueButton::~CDashSeparatedTextValueButton()
{
    releaseTextImage(&separatorImage);
    releaseTextImage(&labelImage);
}

// Null is stored as an empty string here, unlike the off and on texts of the base, so draw needs
// no fallback.
void CDashSeparatedTextValueButton::setSecondValue(const char* text)
{
    {
        std::lock_guard<std::mutex> lock(textMutex);
        secondValue = text ? text : "";
    }
    setDirty(true);
}

// Colour for the label and the chosen value. Disabled and linked come first, and dimmed replaces
// the colour passed to the constructor by a fixed one.
uint32_t CDashSeparatedTextValueButton::strongColour() const
{
    if (isDisabled())
        return kButtonDisabledColour;
    if (isLinked())
        return kButtonLinkedColour;
    return dimmed ? 0x4E9ACCu : colourA;
}

uint32_t CDashSeparatedTextValueButton::weakColour() const
{
    return dimmed ? 0x848484u : colourB;
}

// Shows label, first value, separator and second value as one line. The value picks the
// highlighted side: at 0 the first value has the strong colour and the second the weak one,
// otherwise the reverse. The label stays strong and the separator weak.
void CDashSeparatedTextValueButton::draw(CDrawContext* context)
{
    std::string label, first, second;
    {
        // All three texts are copied under one lock, so a draw does not mix strings from before
        // and after a setter.
        std::lock_guard<std::mutex> lock(textMutex);
        label = offText.value_or(std::string());
        first = onText.value_or(std::string());
        second = secondValue;
    }
    const bool zero = getValue() == 0;
    const uint32_t strong = strongColour(), weak = weakColour();
    const char* separator = colonSeparator ? " : " : " - ";
    struct Piece {
        const std::string text;
        uint32_t colour;
        CDIB** slot;
    };
    // The base's off and on slots are reused for the two values, and the label and separator have
    // their own, so no two pieces compete for one image.
    const Piece pieces[] = {
        {label, strong, &labelImage},
        {first, zero ? strong : weak, &offImage},
        {separator, weak, &separatorImage},
        {second, zero ? weak : strong, &onImage},
    };
    // Each piece starts where the one before it ended, using the width controlDrawText returns.
    // Layouts other than 0 and 2 draw no text.
    if (layout == 0) {
        double x = size.left;
        for (const Piece& p : pieces) {
            const CRect r(x, size.top, size.right, size.bottom);
            x += controlDrawText(context, r, font, p.text.c_str(), 0, true, textSize, 0, p.colour, p.slot, 0,
                kDefaultGlowColour);
        }
    } else if (layout == 2) {
        double x = size.right;
        // Runs from the last piece to the first, because right-aligned text is placed from the
        // right edge and every width drawn moves that edge left.
        for (int i = 3; i >= 0; --i) {
            const Piece& p = pieces[i];
            const CRect r(size.left, size.top, x, size.bottom);
            x -= controlDrawText(context, r, font, p.text.c_str(), 2, true, textSize, 0, p.colour, p.slot, 0,
                kDefaultGlowColour);
        }
    }
    setDirty(false);
}

bool CDashSeparatedTextValueButton::isTypeOf(const char* className) const
{
    return named(className, "CDashSeparatedTextValueButton") || CTextValueButton::isTypeOf(className);
}

CView* CDashSeparatedTextValueButton::newCopy() const
{
    return new CDashSeparatedTextValueButton(*this);
}

// ---- SCListenButton -------------------------------------------------------------------------
SCListenButton::SCListenButton(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font)
    : CTextValueButton(size, listener, tag, kGlyph, kGlyph, font, false, 0, 1, 0xA68557u, false, false, 0)
{
}

// Disabled, learned and linked replace the on and off colours, in that order. Under them the
// colour no longer tells on from off, though the image slot still follows the value.
void SCListenButton::draw(CDrawContext* context)
{
    const bool on = getValue() != 0;
    uint32_t colour = on ? 0x848484u : 0x4A4A4Au;
    if (isDisabled())
        colour = kButtonDisabledColour;
    else if (isMIDILearned())
        colour = kButtonLearnedColour;
    else if (isLinked())
        colour = kButtonLinkedColour;
    controlDrawText(context, textRect(), font, kGlyph, 0, true, 16, 0, colour, on ? &onImage : &offImage, 0,
        kDefaultGlowColour);
    setDirty(false);
}

bool SCListenButton::isTypeOf(const char* className) const
{
    return named(className, "SCListenButton") || CTextValueButton::isTypeOf(className);
}

CView* SCListenButton::newCopy() const
{
    return new SCListenButton(*this);
}

// ---- MuteButton -----------------------------------------------------------------------------
MuteButton::MuteButton(const CRect& size, CControlListener* l, int32_t t, const char* text,
    const TrueTypeFont* font, CTTText* linkedControl, int alignment, int textSize)
    : CStaticTextLabel(size, text, font, alignment, textSize, 0, 0, 0x848484u), linked(linkedControl)
{
    // Assigned here because the label constructor used above takes neither a listener nor a tag.
    listener = l;
    tag = t;
}

// The copy points at the same linked control as the original, so either button can switch it.
MuteButton::MuteButton(const MuteButton& other) : CStaticTextLabel(other), linked(other.linked) {}

// Syncs at once, so the new control takes on the current mute state without waiting for a click. A
// control linked before keeps the state it had; null ends the link.
void MuteButton::setLinkedControl(CTTText* control)
{
    linked = control;
    syncLinked();
}

void MuteButton::syncLinked()
{
    // Only on a change: the linked control is told once, not on every frame.
    const bool muted = getValue() != 0;
    if (linked && linked->isDisabled() != muted)
        linked->setDisabled(muted);
}

// Overridden so that any change made through setValue, and not just a click, reaches the linked
// control.
void MuteButton::setValue(float v)
{
    CStaticTextLabel::setValue(v);
    syncLinked();
}

// A muted button keeps its own label in the darker colour. Hovering swaps the label for "MUTE"
// only while it is not muted, as a hint of what a click will do.
void MuteButton::draw(CDrawContext* context)
{
    if (getValue() != 0)
        drawLabel(context, getLabelText().c_str(), 0x404040u);
    else if (hover.load())
        drawLabel(context, "MUTE", 0x404040u);
    else
        drawLabel(context, getLabelText().c_str(), 0x848484u);
    setDirty(false);
}

CMouseEventResult MuteButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    beginEdit();
    // Any non-zero value counts as muted and goes to 0. The linked control is updated inside this
    // call, before the listener is told.
    setValue(getValue() != 0 ? 0.0f : 1.0f);
    if (listener)
        listener->valueChanged(this);
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult MuteButton::onMouseEntered(CPoint&, const CButtonState&)
{
    // Atomic, so the draw code can read it while mouse events write it.
    hover.store(true);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult MuteButton::onMouseExited(CPoint&, const CButtonState&)
{
    hover.store(false);
    setDirty(true);
    return kMouseEventHandled;
}

bool MuteButton::isTypeOf(const char* className) const
{
    return named(className, "MuteButton") || CStaticTextLabel::isTypeOf(className);
}

CView* MuteButton::newCopy() const
{
    return new MuteButton(*this);
}

// ---- nSCListenSelector ----------------------------------------------------------------------
nSCListenSelector::nSCListenSelector(const CRect& size, CControlListener* listener, int32_t tag,
    const TrueTypeFont* font)
    : CControl(size, listener, tag, nullptr), font(font)
{
    // The three choices are the values 0, 1 and 2.
    setMax(2);
}

nSCListenSelector::nSCListenSelector(const nSCListenSelector& other) : CControl(other), font(other.font) {}

nSCListenSelector::~nSCListenSelector()
{
    releaseTextImage(&image);
}

// Wraps values outside 0 to 2 instead of indexing past the table: 4 gives entry 1. The C++
// remainder keeps the sign, so -1 stays -1 and the added 3 turns it into 2.
const char* nSCListenSelector::glyphFor(float value)
{
    static const char* const glyphs[3] = {"\xC5\x85", "\xC5\x86", "\xC5\x87"};
    int v = int(value) % 3;
    if (v < 0)
        v += 3;
    return glyphs[v];
}

void nSCListenSelector::draw(CDrawContext* context)
{
    controlDrawText(context, size, font, glyphFor(getValue()), 0, true, 12, 0, 0xA68557u, &image, 0,
        kDefaultGlowColour);
    setDirty(false);
}

// The left button steps forward and the right button, or a press with kApple, steps back, wrapping
// at both ends: 2 goes to 0 and 0 goes to 2. The backward test comes first, so kApple with the
// left button also steps back.
CMouseEventResult nSCListenSelector::onMouseDown(CPoint&, const CButtonState& buttons)
{
    int step = 0;
    if (buttons & (kRButton | kApple))
        step = -1;
    else if (buttons & kLButton)
        step = 1;
    // Other buttons change nothing but still count as handled.
    if (step == 0)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    int v = int(getValue()) + step;
    if (v < 0)
        v = 2;
    else if (v > 2)
        v = 0;
    gesture::editTo(*this, listener, float(v));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool nSCListenSelector::isTypeOf(const char* className) const
{
    return named(className, "nSCListenSelector") || CControl::isTypeOf(className);
}

CView* nSCListenSelector::newCopy() const
{
    return new nSCListenSelector(*this);
}

// ---- nKickButton ----------------------------------------------------------------------------
nKickButton::nKickButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord imageHeight,
    CBitmap* background, const CPoint& offset)
    : CKickButton(size, listener, tag, imageHeight, background, offset)
{
}

// The bitmap stacks its images vertically. With pressedLook the first is the released and the
// second the pressed look; without it the third is shown whatever the press state. For images 20
// high the source rows start at 0, 20 and 40.
void nKickButton::draw(CDrawContext* context)
{
    if (background && context) {
        const CCoord s = pressedLook ? (isPressed() ? heightOfOneImage : 0) : 2 * heightOfOneImage;
        const CPoint source(offset.x, offset.y + s);
        CRect r = size;
        // Not past the bitmap's right and bottom edges.
        r.setWidth(std::max<CCoord>(0, std::min<CCoord>(r.width(), background->getWidth() - source.x)));
        // A source that starts beyond the bitmap gives a height of 0, and the empty test then
        // skips the draw.
        r.setHeight(std::max<CCoord>(0, std::min<CCoord>(r.height(), background->getHeight() - source.y)));
        if (!r.isEmpty())
            background->draw(context, r, source);
    }
    setDirty(false);
}

bool nKickButton::isTypeOf(const char* className) const
{
    return named(className, "nKickButton") || CKickButton::isTypeOf(className);
}

CView* nKickButton::newCopy() const
{
    return new nKickButton(*this);
}

nTTKickButton::nTTKickButton(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
    const char* label, float textSize, uint32_t colour, uint32_t offColour, int alignment)
    : nKickButton(size, listener, tag, size.height(), nullptr),
      label(label ? label : ""),
      font(font),
      textSize(textSize),
      colour(colour),
      offColour(offColour),
      alignment(alignment)
{
    // Without this flag draw would use offColour and ignore the press, since there is no bitmap to
    // show another look.
    pressedLook = true;
}

nTTKickButton::nTTKickButton(const nTTKickButton& other)
    : nKickButton(other),
      label(other.label),
      font(other.font),
      textSize(other.textSize),
      colour(other.colour),
      offColour(other.offColour),
      alignment(other.alignment)
{
}

nTTKickButton::~nTTKickButton()
{
    releaseTextImage(&image);
}

void nTTKickButton::setColours(uint32_t c, uint32_t off)
{
    colour = c;
    offColour = off;
    setDirty(true);
}

void nTTKickButton::draw(CDrawContext* context)
{
    // Works on a copy, so the one-pixel drop of a pressed label does not move the view itself.
    CRect r = size;
    if (pressedLook && isPressed())
        r.offset(0, 1);
    // A button the editor has switched off (undo with nothing to undo) shows in the plain colour.
    const uint32_t shown = pressedLook && getMouseEnabled() ? colour : offColour;
    controlDrawText(context, r, font, label.c_str(), alignment, true, textSize, 0, shown, &image, 0,
        kDefaultGlowColour);
    setDirty(false);
}

bool nTTKickButton::isTypeOf(const char* className) const
{
    return named(className, "nTTKickButton") || nKickButton::isTypeOf(className);
}

CView* nTTKickButton::newCopy() const
{
    return new nTTKickButton(*this);
}

// ---- FlatButton -----------------------------------------------------------------------------
FlatButton::FlatButton(const CRect& size, CControlListener* listener, int32_t tag, const char* label,
    const TrueTypeFont* font)
    : CMovieButton(size, listener, tag, nullptr), label(label ? label : ""), font(font)
{
}

// Neither the layers nor the label image are copied, as each button releases its own; the copy
// builds them on its first draw.
FlatButton::FlatButton(const FlatButton& other) : CMovieButton(other), label(other.label), font(other.font)
{
    disabled.store(other.isDisabled());
    learned.store(other.isMIDILearned());
    linked.store(other.isLinked());
}

FlatButton::~FlatButton()
{
    dropLayers();
    releaseTextImage(&image);
}

// Clears both pointers after releasing, so it can run again from a rebuild or the destructor
// without releasing twice.
void FlatButton::dropLayers()
{
    if (offLayer)
        offLayer->forget();
    if (onLayer)
        onLayer->forget();
    offLayer = onLayer = nullptr;
}

// Also switches mouse input, so enabling the button here overrides an earlier
// setMouseEnabled(false).
void FlatButton::setDisabled(bool flag)
{
    nCanDisable::setDisabled(flag);
    setMouseEnabled(!flag);
    setDirty(true);
}

void FlatButton::setMIDILearned(bool flag)
{
    nCanMIDILearn::setMIDILearned(flag);
    setDirty(true);
}

void FlatButton::setLinked(bool flag)
{
    linked.store(flag, std::memory_order_release);
    setDirty(true);
}

// Learned comes before linked, and the linked colour is the same for on and off. Being disabled
// has no colour of its own here.
uint32_t FlatButton::labelColour() const
{
    const bool on = isOn();
    if (isMIDILearned())
        return on ? 0x489660u : 0x356844u;
    if (isLinked())
        return 0x858132u;
    return on ? 0xCFC7B7u : 0x534B3Au;
}

void FlatButton::buildLayers(CDrawContext*)
{
    const int w = int(size.width()), h = int(size.height());
    // Checking one layer is enough because both are made and dropped together. Unless the size in
    // whole units has changed, the existing bitmaps are kept.
    if (offLayer && offLayer->getWidth() == w && offLayer->getHeight() == h)
        return;
    dropLayers();
    // The old layers are already gone at this point, so a view without area ends up with none and
    // draw shows just the label.
    if (w <= 0 || h <= 0)
        return;
    // A button labelled exactly "S" gets its own pair of fill colours; the comparison is
    // case-sensitive.
    const bool solo = label == "S";
    offLayer = new CDIB(w, h, true);
    onLayer = new CDIB(w, h, true);
    offLayer->fill(solo ? 0xFF161F19u : 0xFF2D231Bu);
    onLayer->fill(solo ? 0xFF16542Bu : 0xFF78330Du);
    // Darker corner pixels make the square look slightly rounded.
    for (CDIB* layer : {offLayer, onLayer}) {
        // In a layer one pixel wide or high both entries are 0, so the same corner is darkened
        // more than once.
        const int xs[2] = {0, w - 1}, ys[2] = {0, h - 1};
        for (int y : ys)
            for (int x : xs) {
                uint32_t& p = layer->row(y)[x];
                uint32_t out = 0;
                // Each of the four bytes is scaled by 189 / 256, the alpha included: 255 becomes
                // 188. Taking them one at a time keeps a product from spilling into the next byte.
                for (int shift = 0; shift < 32; shift += 8)
                    out |= ((p >> shift & 0xFFu) * 189u >> 8) << shift;
                p = out;
            }
        layer->pixelsChanged();
    }
}

// The text area ends one unit above the button's bottom edge. One image slot serves both states,
// unlike in the text value buttons.
void FlatButton::drawLabel(CDrawContext* context, int glow, uint32_t colour)
{
    CRect r = size;
    r.bottom -= 1;
    controlDrawText(context, r, font, label.c_str(), 1, true, 9, 0, colour, &image, glow, kDefaultGlowColour);
}

void FlatButton::draw(CDrawContext* context)
{
    // The layers follow the view's size; only drawing makes them, so a resize from the main thread
    // takes effect here.
    buildLayers(context);
    // The layer goes down first because the label has to lie on top of it.
    if (CDIB* layer = getLayer(isOn()))
        layer->draw(context, size);
    drawLabel(context, 1, labelColour());
    setDirty(false);
}

bool FlatButton::isTypeOf(const char* className) const
{
    return named(className, "FlatButton") || CMovieButton::isTypeOf(className);
}

CView* FlatButton::newCopy() const
{
    return new FlatButton(*this);
}

FlatButton2::FlatButton2(const CRect& size, CControlListener* listener, int32_t tag, const char* label,
    const TrueTypeFont* font, int32_t onColour)
    : FlatButton(size, listener, tag, label, font), onColour(onColour)
{
}

void FlatButton2::buildLayers(CDrawContext* context)
{
    // -1 means a button without a background, so no layers are made and draw shows the label
    // alone.
    if (onColour == -1)
        return;
    // The layers are in device pixels, so a change of backing scale rebuilds them as well as a
    // resize: 20 units at scale 2 give 41. The sizes computed here must equal those of
    // makeRoundRectBitmap's result, or both layers would be remade on each draw.
    const float b = getContextBackingScale(context);
    const int w = int(size.width() * b) + 1, h = int(size.height() * b) + 1;
    if (offLayer && offLayer->getWidth() == w && offLayer->getHeight() == h)
        return;
    dropLayers();
    offLayer = makeRoundRectBitmap(context, float(size.width()), float(size.height()), 2, 0, 0x1F1F1F, 3);
    onLayer = makeRoundRectBitmap(context, float(size.width()), float(size.height()), 2, uint32_t(onColour), 0x1F1F1F,
        3);
}

// Same order as labelColour, but the plain on colour is 0, to stand out against the filled layer.
uint32_t FlatButton2::labelColour2() const
{
    const bool on = isOn();
    if (isMIDILearned())
        return on ? 0x489660u : 0x356844u;
    if (isLinked())
        return 0x858132u;
    return on ? 0u : 0x555555u;
}

// Draws the label without a glow. The -1 test is repeated here because buildLayers leaves the
// layers alone in that case.
void FlatButton2::draw(CDrawContext* context)
{
    buildLayers(context);
    if (onColour != -1)
        if (CDIB* layer = getLayer(isOn()))
            layer->draw(context, size);
    drawLabel(context, 0, labelColour2());
    setDirty(false);
}

bool FlatButton2::isTypeOf(const char* className) const
{
    return named(className, "FlatButton2") || FlatButton::isTypeOf(className);
}

CView* FlatButton2::newCopy() const
{
    return new FlatButton2(*this);
}

// ---- nGUIModeButton -------------------------------------------------------------------------
nGUIModeButton::nGUIModeButton(const CRect& size, CControlListener* listener, int32_t tag, int32_t secondTag,
    CCoord heightOfOneImage, CBitmap* background)
    : CMovieButton(size, listener, tag, heightOfOneImage, background), secondTag(secondTag)
{
    // Values 0 to 3 are the modes a click can switch between; 4 is a separate state that
    // onMouseDown reports under the second tag.
    setMax(4);
}

void nGUIModeButton::draw(CDrawContext* context)
{
    if (background && context && heightOfOneImage > 0) {
        const int images = int(background->getHeight() / heightOfOneImage);
        // The frame number is limited to the images the bitmap holds. For a bitmap 100 high with
        // images of 20 there are 5, so value 4 draws from row 80. The inner max keeps the upper
        // limit from falling below 0 when the bitmap is shorter than one image.
        const int index = std::clamp(int(getValue()), 0, std::max(0, images - 1));
        background->draw(context, size, CPoint(offset.x, offset.y + heightOfOneImage * index));
    }
    setDirty(false);
}

// A left press takes one of three routes. With alt the listener gets the button's own tag and the
// unchanged value; at value 4 it gets the second tag; otherwise the clicked half of the button
// picks the next mode as a normal edit.
CMouseEventResult nGUIModeButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    const float v = getValue();
    if (holdsModifier(buttons, altModifier)) {
        if (listener) {
            // A temporary that carries just a tag and a value. It lives on the stack, so the
            // listener must not keep the pointer after the call.
            CTagUpdate update(tag, v);
            listener->valueChanged(&update);
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (v == 4.0f) {
        if (listener) {
            CTagUpdate update(secondTag, v);
            listener->valueChanged(&update);
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // Only the four modes map; any other value is left alone.
    const int mode = int(v);
    // Rejects fractions such as 1.5 and keeps the index inside the four-entry tables below.
    if (float(mode) != v || mode < 0 || mode > 3)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // The left half swaps 0 with 3 and 1 with 2, the right half swaps 0 with 2 and 1 with 3. Each
    // table undoes itself, so a second click on the same half returns to the earlier mode.
    static constexpr int leftHalf[4] = {3, 2, 1, 0};
    static constexpr int rightHalf[4] = {2, 3, 0, 1};
    // A click exactly on the middle counts as the right half.
    const bool left = where.x < size.left + size.width() * 0.5;
    gesture::editTo(*this, listener, float(left ? leftHalf[mode] : rightHalf[mode]));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// The press already does all the work, so this and onMouseUp replace the inherited handlers with
// ones that change nothing.
CMouseEventResult nGUIModeButton::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventNotHandled;
}

CMouseEventResult nGUIModeButton::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventNotHandled;
}

bool nGUIModeButton::isTypeOf(const char* className) const
{
    return named(className, "nGUIModeButton") || CMovieButton::isTypeOf(className);
}

CView* nGUIModeButton::newCopy() const
{
    return new nGUIModeButton(*this);
}
