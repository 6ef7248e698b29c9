/*
 * Turns mouse, wheel and keyboard input into a new control value, reports it to the control's
 * listener and then fetches the text to show from the editor. ValueTextEdit holds the shared input
 * arithmetic and the edit gestures; CTTText and CEQText decide what a press means, hand ordinary
 * presses to startDrag and draw the text. Input that changes the value runs inside a begin and end
 * pair, so the flags dragging and typedEntryOpen must match the gestures still open. A typed entry
 * passes from openTypedEntry through onKeyDown to looseFocus, which applies or drops the text and
 * closes the gesture.
 */
#include "ValueText.h"

#include <cmath>
#include <cstring>
#include <string>

#include "CDIB.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "ControlSettings.h"
#include "ControlText.h"
#include "StaticTextLabelCache.h"
#include "VGEditor.h"

namespace {

constexpr uint32_t kLearnedColour = 0x489660u;
constexpr uint32_t kLinkedColour = 0x858132u;

} // namespace

// ---- ValueTextEdit --------------------------------------------------------------------------
ValueTextEdit::ValueTextEdit(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
    double coarseFactor, double fineFactor, float step, int steps)
    : CTextEdit(size, nullptr, tag),
      editor(editor),
      ownListener(listener),
      coarseFactor(coarseFactor),
      fineFactor(fineFactor),
      step(step),
      stepThreshold(steps ? 400.0f / float(steps) : 0.0f),
      steps(steps)
{
    // The platform field for typed entry.
    setFont("Helvetica", 11);
    setHoriAlign(kCenterText);
    setFontColor(CColor(0xFF000000u));
    setBackColor(CColor(0xFFFFFFFFu));
}

// Settings are copied, but not the state of an input in progress: accumulators, drag points,
// dragging, commitFlag and typedEntryOpen keep their initial values. A copy made in the middle of
// a drag therefore owes the listener no end of edit.
ValueTextEdit::ValueTextEdit(const ValueTextEdit& other)
    : CTextEdit(other),
      CHighlightControl(other),
      nControlMouse(other),
      editor(other.editor),
      ownListener(other.ownListener),
      coarseFactor(other.coarseFactor),
      fineFactor(other.fineFactor),
      step(other.step),
      stepThreshold(other.stepThreshold),
      dragMultiplier(other.dragMultiplier),
      steps(other.steps),
      typedEntryDisabled(other.typedEntryDisabled)
{
}

ValueTextEdit::~ValueTextEdit()
{
    // Gestures still open end here, while the own listener can still be told (the toolkit's
    // destructor knows only its own, empty listener).
    if (getDeferredEditControl() == this)
        finishDeferredEdit();
    // The flags are cleared before the listener is called, so a callback that asks isDragging or
    // isTypedEntryOpen already sees the gesture closed.
    if (typedEntryOpen || dragging) {
        typedEntryOpen = dragging = false;
        if (ownListener)
            ownListener->controlEndEdit(this);
    }
}

CControlListener* ValueTextEdit::getListener() const
{
    return ownListener;
}

void ValueTextEdit::setListener(CControlListener* l)
{
    ownListener = l;
}

void ValueTextEdit::beginEdit()
{
    // An open wheel burst ends before the listener hears of the new gesture.
    finishDeferredEdit();
    if (ownListener)
        ownListener->controlBeginEdit(this);
    CTextEdit::beginEdit();
}

void ValueTextEdit::endEdit()
{
    // Mirrors beginEdit: there the listener is told before the base class, here after it, so the
    // listener's pair encloses the base class's.
    CTextEdit::endEdit();
    if (ownListener)
        ownListener->controlEndEdit(this);
}

void ValueTextEdit::fetchDisplayText()
{
    if (!editor)
        return;
    char text[kTextSize] = {};
    // The value itself is not passed, only the tag, so the text reflects what the editor knows at
    // this moment. Input paths that want the text of a new value have to let the listener hear of
    // it first.
    editor->getDisplayText(tag, text, sizeof text, textVariant() ? 1 : 0, -1);
    setText(text);
}

// Also serves as the refresh: setValue(getValue()) leaves the value alone but asks for the text
// again, which is how a changed variant or an abandoned entry gets its proper text.
void ValueTextEdit::setValue(float v)
{
    CTextEdit::setValue(v);
    fetchDisplayText();
    displayTextChanged();
}

void ValueTextEdit::notifyIfChanged(float before)
{
    // Against the value before the event: a value that moves and comes back between two frames
    // is still reported.
    if (getValue() != before && ownListener)
        ownListener->valueChanged(this);
}

// Nearest step number counted from the minimum, so a value between two steps is snapped before
// steps are added. With minimum 0, step 0.25 and value 0.6 the quotient is 2.4 and the index 2. A
// step of 0 gives index 0 instead of a division by zero.
float ValueTextEdit::steppedIndex(float v) const
{
    return step != 0 ? std::round((v - getMin()) / step) : 0.0f;
}

// Upward movement has a negative dy and raises the value. A step of 0 selects the continuous mode,
// where a coarse factor of 1.0 changes the value by 1.0 over 400 points. Otherwise movement is
// collected until it is worth at least one step, and until then v comes back unchanged.
float ValueTextEdit::dragged(float v, float dy, bool fine)
{
    if (dy == 0)
        return v;
    if (step == 0)
        return float(v - dy * (fine ? fineFactor : coarseFactor));
    // dy arrives divided by 400, so the coarse factor turns it back into points and the fine one
    // counts a quarter of them. With 10 steps the threshold is 40: at a multiplier of 1, a coarse
    // drag must pass 40 points for a step and a fine one 160. Distances are added without sign;
    // the direction is taken from the event that crosses the threshold.
    dragAccumulator += std::fabs(dragMultiplier * dy * (fine ? 100.0f : 400.0f));
    if (stepThreshold > 0 && dragAccumulator > stepThreshold) {
        // A fast move can be worth several steps: 85 points at a threshold of 40 give 2. The
        // remaining 5 are dropped, since the accumulator restarts at zero.
        const int n = int(dragAccumulator / stepThreshold);
        dragAccumulator = 0;
        float index = steppedIndex(v) + (dy < 0 ? float(n) : -float(n));
        // The index is limited, not the value, so the result stays on a step between the minimum
        // and the minimum plus steps times step.
        index = std::clamp(index, 0.0f, float(steps));
        return getMin() + step * index;
    }
    return v;
}

// Positive distance raises the value. Without a step the change is proportional to the distance;
// with one, distance is banked across events so that small wheel movements add up to a whole step.
float ValueTextEdit::wheeled(float v, float distance, bool fine)
{
    if (step == 0)
        return float(v + distance * (fine ? fineFactor : coarseFactor) * getWheelInc() * 0.01);
    wheelAccumulator += std::fabs(distance);
    const float x = std::fabs(wheelAccumulator) * dragMultiplier * (fine ? 0.1f : 1.0f) * getWheelInc() * 0.01f;
    // Truncation keeps anything below one step waiting. With 25 steps, a multiplier of 1 and a
    // wheel increment of 10, a distance of 1 gives 2.5 and so 2 steps; in fine mode it gives 0.25,
    // which moves nothing and stays in the accumulator.
    const int n = int(float(steps) * x);
    if (n <= 0)
        return v;
    wheelAccumulator = 0;
    float index = steppedIndex(v) + (distance > 0 ? float(n) : -float(n));
    index = std::clamp(index, 0.0f, float(steps));
    return getMin() + step * index;
}

// Everything onMouseMoved relies on is set before it is called at the end: it ignores moves unless
// dragging is set, and lastY equal to the press point makes the first dy zero. Callers have
// already dealt with refused input and special clicks.
CMouseEventResult ValueTextEdit::startDrag(CPoint& where, const CButtonState& buttons)
{
    dragStartPoint = where;
    lastY = float(where.y);
    lastButtons = buttons;
    dragAccumulator = 0;
    dragging = true;
    beginEdit();
    showCursor(false, true);
    onMouseEntered(where, buttons);
    if (holdsModifier(buttons, fineModifier) || (buttons & kRButton))
        return kMouseEventHandled;
    return onMouseMoved(where, buttons);
}

bool ValueTextEdit::keepMouseInFrame(const CPoint& point)
{
    if (!restoreOutsideFrame(*this, point))
        return false;
    // The cursor is back at the press point, so the next movement must be measured from there.
    // With the old lastY the jump back would count as a drag and throw the value off.
    lastY = float(dragStartPoint.y);
    return true;
}

CMouseEventResult ValueTextEdit::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (inputRefused())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & (kLButton | kRButton)) || !dragging)
        return kMouseEventHandled;
    if (keepMouseInFrame(where))
        return kMouseEventHandled;
    const float dy = (float(where.y) - lastY) / 400.0f;
    lastY = float(where.y);
    lastButtons = buttons;
    const bool fine = holdsModifier(buttons, fineModifier) || (buttons & kRButton);
    const float before = getValue();
    // The base setter is used here because the value may still be out of range; bounceValue limits
    // it before the listener or the text sees it.
    CControl::setValue(dragged(before, dy, fine));
    bounceValue();
    // Every change is reported, also one that returns to the press point; the move that starts a
    // drag changes nothing.
    notifyIfChanged(before);
    // Fetches the text only now, after the listener has passed the value on, because the editor is
    // asked by tag and not by value.
    setValue(getValue());
    return kMouseEventHandled;
}

CMouseEventResult ValueTextEdit::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    // A drag that began ends, even when the control was disabled meanwhile: its edit must close.
    if (!dragging)
        return inputRefused() ? kMouseDownEventHandledButDontNeedMovedOrUpEvents : kMouseEventHandled;
    // Cleared before the calls below, so the gesture cannot be ended a second time by removed or
    // the destructor.
    dragging = false;
    onMouseExited(where, buttons);
    endEdit();
    showCursor(true, true);
    return inputRefused() ? kMouseDownEventHandledButDontNeedMovedOrUpEvents : kMouseEventHandled;
}

bool ValueTextEdit::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons)
{
    // Returning false leaves the wheel event to others. Once past this test the event counts as
    // handled even if the value stays put, for example while distance is still being collected or
    // at the end of the range.
    if (inputRefused() || !wheelAllowed() || !size.pointInsideWithEdges(where))
        return false;
    const float before = getValue();
    CControl::setValue(wheeled(before, distance, holdsModifier(buttons, fineModifier)));
    bounceValue();
    if (getValue() != before && ownListener) {
        // The deferred pair lets successive wheel events share one edit gesture. It stays open
        // after this call, which is why beginEdit and the destructor finish it explicitly.
        beginEditDeferred();
        ownListener->valueChanged(this);
        endEditDeferred();
    }
    setValue(getValue());
    return true;
}

std::string ValueTextEdit::typedEntryText() const
{
    char text[kTextSize] = {};
    // Unlike fetchDisplayText, this request carries no variant, so the entry starts from the same
    // kind of text whichever variant is on display.
    if (editor)
        editor->getDisplayTextDefault(tag, text, sizeof text);
    else
        getText(text);
    return text;
}

// The shown text has to be saved before it is replaced, since looseFocus restores it when there is
// no editor to ask. Clearing commitFlag keeps a commit from an earlier entry from confirming this
// one.
void ValueTextEdit::openTypedEntry(const char* text)
{
    commitFlag = false;
    textBeforeEntry = getText();
    setText(text);
    takeFocus();
    // One gesture per entry, begun only once the field is open and ended when it closes.
    if (isEditing() && !typedEntryOpen) {
        typedEntryOpen = true;
        beginEdit();
    }
}

int32_t ValueTextEdit::onKeyDown(VstKeyCode& keyCode)
{
    if (!isEditing())
        return kKeyNotHandled;
    switch (keyCode.virt) {
    case VKEY_TAB:
    case VKEY_RETURN:
    case VKEY_ENTER:
        // Must be set before the base class gets the key: closing the field leads to looseFocus,
        // which reads the flag to tell a commit from an abandoned entry.
        commitFlag = true;
        break;
    case VKEY_ESCAPE:
        commitFlag = false;
        endFromField(appkit::TextFieldEnd::Escape);
        return kKeyHandled;
    default:
        break;
    }
    // The field takes the key (and closes itself on Return, Enter and Tab).
    return CTextEdit::onKeyDown(keyCode);
}

// The editor interprets the text, so the resulting value is read back from it and not computed
// here. Without an editor the value stays as it is and the listener is merely told; the typed text
// can then be read from the control.
void ValueTextEdit::applyTypedText(const char* text)
{
    if (editor) {
        editor->setValueFromText(tag, text);
        setValue(editor->getTagValue(tag));
    } else if (ownListener) {
        ownListener->valueChanged(this);
    }
}

// Closes the field and settles the entry. When the control still has the frame's focus, the first
// call only gives the focus away and the nested call does the work; after it the field is no
// longer being edited, so nothing runs twice.
void ValueTextEdit::looseFocus()
{
    if (!isEditing())
        return;
    showCursor(true, false);
    if (frame && frame->getFocusView() == this) {
        frame->setFocusView(nullptr);  // comes back here
        return;
    }
    // Taken before the base class closes the field, so that it can be compared with the text
    // afterwards. A Return on untouched text then leaves the value alone, where reading back a
    // rounded display text could shift it.
    const std::string before = getText();
    CTextEdit::looseFocus();
    const bool committed = commitFlag || wasCommitted();
    commitFlag = false;
    const std::string typed = getText();
    if (committed && typed != before) {
        applyTypedText(typed.c_str());
    } else {
        // Without an editor nothing gives the text back: the one shown before the entry returns.
        if (!editor)
            setText(textBeforeEntry.c_str());
        setValue(getValue());
    }
    // The gesture ends last, so that a value change caused by the typed text still falls inside
    // it.
    if (typedEntryOpen) {
        typedEntryOpen = false;
        endEdit();
    }
}

bool ValueTextEdit::removed(CView* parent)
{
    // A field closed by leaving the tree still ends its edit gesture.
    const bool wasOpen = typedEntryOpen;
    // Cleared before endEdit and the base class call, so a looseFocus on the way out finds no open
    // entry and does not end the gesture again.
    typedEntryOpen = false;
    if (wasOpen)
        endEdit();
    if (dragging) {
        dragging = false;
        endEdit();
        showCursor(true, false);
    }
    return CTextEdit::removed(parent);
}

// ---- CTTText --------------------------------------------------------------------------------
CTTText::CTTText(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
    const TrueTypeFont* font, double coarseFactor, double fineFactor, float step, int alignment, int textSize,
    int numberColour, bool toggleReset, int unitColour, int steps, bool splitDraw)
    : ValueTextEdit(size, listener, tag, editor, coarseFactor, fineFactor, step, steps),
      font(font),
      alignment(alignment),
      textSize(textSize),
      numberColour(uint32_t(numberColour)),
      unitColour(uint32_t(unitColour)),
      toggleReset(toggleReset),
      splitDraw(splitDraw)
{
    // Called here and not in the base constructor because the request depends on the virtual
    // textVariant, which resolves to the CTTText version only once this constructor runs.
    fetchDisplayText();
    float w = 0, h = 0;
    // The extent of two digits becomes the minimum size of the text mouse area, so a very short or
    // empty text can still be hit. If measuring gives nothing, the defaults of 10 remain.
    controlTextExtent(font, "88", float(textSize), &w, &h);
    if (w > 0)
        minTextWidth = w;
    if (h > 0)
        minTextHeight = h;
}

// The two cached images are left null: each instance releases its own in the destructor, and
// sharing them would release them twice. previousValue is not carried over either, so the copy has
// no value to toggle back to yet.
CTTText::CTTText(const CTTText& other)
    : ValueTextEdit(other),
      nCanDisable(),
      nCanMIDILearn(),
      nCanLink(),
      font(other.font),
      alignment(other.alignment),
      displayVariant(other.displayVariant.load()),
      textMouseArea(other.textMouseArea.load()),
      textSize(other.textSize),
      numberColour(other.numberColour.load()),
      unitColour(other.unitColour.load()),
      disabledColour(other.disabledColour.load()),
      hideUnit(other.hideUnit.load()),
      splitNumber(other.splitNumber.load()),
      toggleReset(other.toggleReset),
      splitDraw(other.splitDraw),
      minTextWidth(other.minTextWidth),
      minTextHeight(other.minTextHeight)
{
    // The mixins start out default-constructed, and their states are stored directly because the
    // setters would also mark the view dirty or change its focus setting.
    disabled.store(other.isDisabled());
    learned.store(other.isMIDILearned());
    linked.store(other.isLinked());
}

CTTText::~CTTText()
{
    releaseTextImage(&numberImage);
    releaseTextImage(&unitImage);
}

bool CTTText::resetToDefault()
{
    beginEdit();
    const float before = getValue();
    float next = getDefaultValue();
    // With toggling, a reset at the default goes back to the value before it. With default 0.5 and
    // value 0.8, the first click gives 0.5 and remembers 0.8, the second gives 0.8, the third 0.5
    // again. A previousValue of -1 means nothing is remembered, and the default stays.
    if (toggleReset) {
        if (before != getDefaultValue()) {
            previousValue = before;
        } else {
            next = previousValue == -1.0f ? getDefaultValue() : previousValue;
            previousValue = getDefaultValue();
        }
    }
    setValue(next);
    notifyIfChanged(before);
    endEdit();
    return true;
}

void CTTText::setHideUnit(bool hide)
{
    hideUnit.store(hide);
    setDirty(true);
}

void CTTText::setDragFactors(double coarse, double fine)
{
    coarseFactor = coarse;
    fineFactor = fine;
}

// The step decides between continuous and stepped dragging, while n sets the threshold and the
// upper index. With n of 0 the threshold is 0, which dragged takes as never stepping. Change these
// together, as the highest value reachable is the minimum plus n times s.
void CTTText::setDragScaling(int n, float s, float multiplier)
{
    steps = n;
    step = s;
    dragMultiplier = multiplier;
    stepThreshold = n ? 400.0f / float(n) : 0.0f;
}

void CTTText::setDisplayVariant(bool variant)
{
    displayVariant.store(variant);
    // Fetches the text again in the new variant, so the flag has to be stored first.
    setValue(getValue());
    setDirty(true);
}

bool CTTText::getDisplayVariant() const
{
    return displayVariant.load();
}

void CTTText::setDisabled(bool flag)
{
    nCanDisable::setDisabled(flag);
    setWantsFocus(!flag);
    setDirty(true);
}

void CTTText::setTypedEntryDisabled(bool flag)
{
    typedEntryDisabled = flag;
}

void CTTText::setDisabledColour(uint32_t colour)
{
    disabledColour.store(colour);
    setDirty(true);
}

void CTTText::setSplitNumber(bool split)
{
    splitNumber.store(split);
    setDirty(true);
}

// Switching on fits the area to the current text at once, and each later setValue refits it
// through displayTextChanged. Switching off gives the whole control back to the mouse.
void CTTText::setTextMouseArea(bool on)
{
    textMouseArea.store(on);
    if (on)
        updateTextMouseArea();
    else
        setMouseableArea(size);
}

void CTTText::setMIDILearned(bool flag)
{
    nCanMIDILearn::setMIDILearned(flag);
    setDirty(true);
}

void CTTText::setLinked(bool flag)
{
    linked.store(flag, std::memory_order_release);
    setDirty(true);
}

void CTTText::setTextColour(uint32_t colour)
{
    numberColour.store(colour);
    setDirty(true);
}

bool CTTText::isNumericChar(char c) const
{
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 128)
        return false;
    return (u >= '0' && u <= '9') || u == '+' || u == ',' || u == '-' || u == '.';
}

void CTTText::displayTextChanged()
{
    if (textMouseArea.load())
        updateTextMouseArea();
}

// Places the area where the text is drawn: 0 is left, 2 is right, anything else centred. A text 20
// wide in a control 100 wide, starting at 0, gets 0 to 20, 80 to 100 or 40 to 60. Vertically it is
// centred in each case.
void CTTText::updateTextMouseArea()
{
    const std::string text = getText();
    float w = 0, h = 0;
    controlTextExtent(font, text.c_str(), float(textSize), &w, &h);
    w = std::max(w, minTextWidth);
    h = std::max(h, minTextHeight);
    CRect area;
    switch (alignment) {
    case 0: area.left = size.left; break;
    case 2: area.left = size.right - w; break;
    default: area.left = size.left + (size.width() - w) * 0.5; break;
    }
    area.right = area.left + w;
    area.top = size.top + (size.height() - h) * 0.5;
    area.bottom = area.top + h;
    setMouseableArea(area);
}

// The leading run of numeric characters is the number and the rest the unit, including its space:
// "4.5 dB" becomes "4.5" and " dB". A ratio such as "1:4" stays whole, as the colon would
// otherwise cut it after the 1.
CTTText::Parts CTTText::splitText(const std::string& text) const
{
    Parts parts;
    if (splitNumber.load() && text.compare(0, 2, "1:") != 0) {
        size_t i = 0;
        while (i < text.size() && isNumericChar(text[i]))
            ++i;
        parts.number = text.substr(0, i);
        if (!hideUnit.load())
            parts.unit = text.substr(i);
    } else {
        parts.number = text;
    }
    // A text without leading digits, such as "Off", moves into the number part and so takes the
    // number colour. With the unit hidden there is nothing to move, and both parts stay empty.
    if (parts.number.empty()) {
        parts.number = std::move(parts.unit);
        parts.unit.clear();
    }
    return parts;
}

// The states exclude each other in this order: disabled, then learned, then linked. Each of them
// gives both parts one colour; the two separate colours show only when none applies.
void CTTText::stateColours(uint32_t& number, uint32_t& unit) const
{
    if (isDisabled())
        number = unit = disabledColour.load();
    else if (isMIDILearned())
        number = unit = kLearnedColour;
    else if (isLinked())
        number = unit = kLinkedColour;
    else {
        number = numberColour.load();
        unit = unitColour.load();
    }
}

void CTTText::draw(CDrawContext* context)
{
    if (isEditing()) {
        CTextEdit::draw(context);
        return;
    }
    const Parts parts = splitText(getText());
    uint32_t nc = 0, uc = 0;
    stateColours(nc, uc);
    const float s = float(textSize);
    const CRect view = size;
    auto text = [&](const CRect& r, const std::string& t, int align, uint32_t colour, CDIB** slot) {
        return controlDrawText(context, r, font, t.c_str(), align, true, s, 0, colour, slot, 0, kDefaultGlowColour);
    };
    if (alignment == 0 && splitDraw) {
        // The width returned by drawing the number tells where the unit starts. Right alignment
        // works the other way round: the unit is drawn first against the right edge and the number
        // ends where it begins.
        const float w = text(view, parts.number, 0, nc, &numberImage);
        CRect r = view;
        r.left += w;
        text(r, parts.unit, 0, uc, &unitImage);
    } else if (alignment == 2 && splitDraw) {
        const float w = text(view, parts.unit, 2, uc, &unitImage);
        CRect r = view;
        r.right -= w;
        text(r, parts.number, 2, nc, &numberImage);
    } else if (splitDraw && !parts.unit.empty()) {
        // Centring needs both widths before anything is drawn. In a view 100 wide with parts of 30
        // and 20, the number starts at 25 and the unit at 55, both then drawn left-aligned.
        const float nw = controlTextWidth(font, parts.number.c_str(), s);
        const float uw = controlTextWidth(font, parts.unit.c_str(), s);
        const double x = view.left + (view.width() - nw - uw) * 0.5;
        if (nc == 0)
            uc = 0;
        text(CRect(x, view.top, view.right, view.bottom), parts.number, 0, nc, &numberImage);
        text(CRect(x + nw, view.top, view.right, view.bottom), parts.unit, 0, uc, &unitImage);
    } else {
        // Reached for a centred text without a unit and whenever splitDraw is off; just the number
        // part is drawn.
        text(view, parts.number, alignment, nc, &numberImage);
    }
    setDirty(false);
}

// The order of the tests decides which action wins when several match. The shift and control click
// comes before the reset, and the reset before the double click, so a double click with the reset
// modifier resets and opens no field.
CMouseEventResult CTTText::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (isDisabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (textMouseArea.load()) {
        CRect area;
        getMouseableArea(area);
        if (!area.pointInsideWithEdges(where))
            return kMouseEventNotHandled;
    }
    // The open field has the click. (Every drag leaves the focus on the control, so the field being
    // open, not the focus, tells a second double click from the first.)
    if (isEditing())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    lastButtons = 0;
    mouseDownPoint = where;
    if (buttons & kApple)
        return kMouseEventNotImplemented;
    if ((buttons & kLButton) && (buttons & kShift) && (buttons & kControl)) {
        displayVariant.store(!displayVariant.load());
        setValue(getValue());
        setDirty(true);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & kLButton) && holdsModifier(buttons, resetModifier)) {
        resetToDefault();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & kDoubleClick) && !typedEntryDisabled && frame) {
        std::string shown = typedEntryText();
        if (splitNumber.load()) {
            // The field opens with the bare number, so the unit need not be edited around: "-6.0
            // dB" starts as "-6.0". For a ratio the prefix is skipped as well, and "1:4" starts as
            // "4".
            size_t start = shown.compare(0, 2, "1:") == 0 ? 2 : 0;
            size_t end = start;
            while (end < shown.size() && isNumericChar(shown[end]))
                ++end;
            shown = shown.substr(start, end - start);
        }
        openTypedEntry(shown.c_str());
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (!(buttons & (kLButton | kRButton)))
        return kMouseEventNotHandled;
    return startDrag(where, buttons);
}

bool CTTText::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CTTText") == 0) || ValueTextEdit::isTypeOf(className);
}

CView* CTTText::newCopy() const
{
    return new CTTText(*this);
}

// ---- CEQText --------------------------------------------------------------------------------
CEQText::CEQText(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, VGEditor* editor,
    float step, bool opaque, int steps)
    : ValueTextEdit(size, listener, tag, editor, 1.0, 0.1, step, steps), fontBitmap(fontBitmap), opaque(opaque)
{
    // The control holds its own reference to the font bitmap, given back in the destructor; the
    // caller's reference is not consumed.
    if (fontBitmap)
        fontBitmap->remember();
    pixelFont = std::make_unique<PixelFont>();
    if (fontBitmap)
        pixelFont->init(fontBitmap, 7, 9, 1);
    const int w = int(size.width()), h = int(size.height());
    // A control without area gets no layer. draw checks for that before it calls renderLayer,
    // which uses the layer unconditionally.
    if (w > 0 && h > 0)
        layer = new CDIB(w, h, !opaque);
    fetchDisplayText();
}

CEQText::CEQText(const CEQText& other)
    : ValueTextEdit(other),
      fontBitmap(other.fontBitmap),
      opaque(other.opaque),
      textColour(other.textColour.load()),
      splitMode(other.splitMode.load()),
      displayVariant(other.displayVariant.load()),
      fitCutting(other.fitCutting.load()),
      strip(other.strip),
      notify(other.notify)
{
    if (fontBitmap)
        fontBitmap->remember();
    // The pixel font and layer are built anew, so original and copy never draw into the same
    // bitmap. The spacing is taken from the other font, which keeps the one set by setFitMode.
    pixelFont = std::make_unique<PixelFont>();
    if (fontBitmap)
        pixelFont->init(fontBitmap, 7, 9, other.pixelFont->getSpacing());
    const int w = int(size.width()), h = int(size.height());
    if (w > 0 && h > 0)
        layer = new CDIB(w, h, !opaque);
}

CEQText::~CEQText()
{
    // The pixel font was initialised with the bitmap, so it goes before the reference to the
    // bitmap is given up.
    pixelFont.reset();
    if (layer)
        layer->forget();
    if (fontBitmap)
        fontBitmap->forget();
}

void CEQText::setFitMode()
{
    // Split mode has to be off for the cutting to take effect, because renderLayer consults
    // fitCutting only when it draws the text as a whole.
    splitMode.store(0);
    fitCutting.store(true);
    strip = true;
    notify = true;
    if (fontBitmap)
        pixelFont->init(fontBitmap, 7, 9, 3);
    setDirty(true);
}

int CEQText::drawPixelText(const std::string& text, int x, int y, uint32_t colour)
{
    // Reading the bytes as unsigned keeps those of 128 and above from turning negative where char
    // is signed. The returned x is where the next text continues, which places the unit right
    // behind the number.
    for (unsigned char c : text)
        x += pixelFont->drawChar(*layer, x, y, c, 1.0f, colour, opaque);
    return x;
}

std::string CEQText::getDrawnText() const
{
    return drawn;
}

// Needs a layer and an initialised pixel font; draw makes sure of both. The text is centred in the
// layer, and drawn records what was left of it after shortening.
void CEQText::renderLayer()
{
    layer->clear();
    const int w = layer->getWidth();
    const int y = (layer->getHeight() - 7) / 2;
    std::string text = getText();
    if (splitMode.load() == 1 && !displayVariant.load()) {
        size_t i = 0;
        while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '-' || text[i] == '.'))
            ++i;
        std::string number = text.substr(0, i), unit = text.substr(i);
        // Measures the current strings at each call, so every shortening below is judged by its
        // own result. In "12.5 kHz" the unit goes from " kHz" to "kHz", then to "k", then away,
        // stopping as soon as the pair fits. The space must go first, or the test for "k" would
        // not match. The number is never shortened.
        auto pairWidth = [&] { return pixelFont->textWidth(number.c_str()) + pixelFont->textWidth(unit.c_str()); };
        if (pairWidth() > w && !unit.empty() && unit[0] == ' ')
            unit.erase(0, 1);
        if (pairWidth() > w && !unit.empty() && unit[0] == 'k')
            unit = "k";
        if (pairWidth() > w)
            unit.clear();
        const int x = (w - pairWidth()) / 2;
        const int after = drawPixelText(number, x, y, 0xFFFFFFu);
        drawPixelText(unit, after, y, 0xA68557u);
        drawn = number + unit;
    } else {
        if (text.size() > 255)
            text.resize(255);
        // Drops characters from the end until the rest fits, measuring again each time; a layer
        // narrower than one character leaves an empty text.
        if (fitCutting.load())
            while (!text.empty() && pixelFont->textWidth(text.c_str()) > w)
                text.pop_back();
        drawPixelText(text, (w - pixelFont->textWidth(text.c_str())) / 2, y, textColour.load());
        drawn = text;
    }
    layer->pixelsChanged();
}

void CEQText::draw(CDrawContext* context)
{
    if (isEditing()) {
        CTextEdit::draw(context);
        return;
    }
    if (layer && !pixelFont->isEmpty()) {
        renderLayer();
        layer->draw(context, size);
    }
    drawHighlight(context, size);
    setDirty(false);
}

CMouseEventResult CEQText::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (isEditing())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    lastButtons = 0;
    mouseDownPoint = where;
    if (buttons & kApple)
        return kMouseEventNotImplemented;
    // Reset runs as a complete gesture of its own and returns before startDrag, so no move or
    // release is expected afterwards.
    if ((buttons & kLButton) && (holdsModifier(buttons, resetModifier) || holdsModifier(buttons, altModifier))) {
        beginEdit();
        const float before = getValue();
        setValue(getDefaultValue());
        notifyIfChanged(before);
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & kDoubleClick) && !typedEntryDisabled && frame) {
        const std::string text = typedEntryText();
        const char* shown = text.c_str();
        if (strip)
            while (*shown && ((*shown >= '0' && *shown <= '9') || *shown == ' ' || *shown == '-'))
                ++shown;
        openTypedEntry(shown);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (!(buttons & (kLButton | kRButton)))
        return kMouseEventNotHandled;
    return startDrag(where, buttons);
}

void CEQText::applyTypedText(const char* text)
{
    if (editor) {
        editor->setValueFromText(tag, text);
        setValue(editor->getTagValue(tag));
    }
    // With notify on, the listener is told even after the editor has taken the text, and also when
    // the value came out the same. With it off, the editor alone learns of a typed entry.
    if (notify && ownListener)
        ownListener->valueChanged(this);
}

bool CEQText::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CEQText") == 0) || ValueTextEdit::isTypeOf(className);
}

CView* CEQText::newCopy() const
{
    return new CEQText(*this);
}
