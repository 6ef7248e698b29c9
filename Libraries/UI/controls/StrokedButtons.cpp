/*
 * Draws text buttons, some of them over a cached rounded background, plus a selector that steps
 * through values, and turns their mouse events into listener calls. A resize only marks the
 * background stale; the next draw drops the old bitmap, makes a new one and puts the text on top.
 * On the stroked kick button a right click may borrow a second tag, which holds from the press to
 * the release. The drag button builds on that press and starts a drag once the pointer has moved
 * far enough. Label and selector text reach the drawing code through an atomic pointer or under a
 * mutex.
 */
#include "StrokedButtons.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CDIB.h"
#include "CDragContainer.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CGLContextInterface.h"
#include "ControlGestures.h"
#include "ControlText.h"
#include "DibRaster.h"
#include "StaticTextLabelCache.h"
#include "TextImage.h"
#include "VGEditor.h"

namespace {

bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

constexpr uint32_t kHighlightBarColour = 0xff134816u;

bool isOpenGL(CDrawContext* context)
{
    return asGLContext(context) != nullptr;
}

} // namespace

// ---- StrokedBackground -----------------------------------------------------------------------

StrokedBackground::~StrokedBackground()
{
    if (image)
        image->forget();
}

void StrokedBackground::draw(CDrawContext* context, const CRect& rect, float radius, uint32_t fill, uint32_t stroke)
{
    // The flag is consumed first in the condition, so this happens even when no bitmap exists yet.
    if (stale.consume() && image) {
        image->forget();
        image = nullptr;
    }
    // An empty rectangle makes no bitmap. If making one fails, image stays null and the next draw
    // tries again; rebuilds counts such attempts too.
    if (!image && rect.width() > 0 && rect.height() > 0) {
        image = makeRoundRectBitmap(context, float(rect.width()), float(rect.height()), radius, fill, stroke, kRoundAll);
        ++rebuilds;
    }
    // Radius and colours only count when the bitmap is made. Passing other values later changes
    // nothing until invalidate() has been called.
    if (image)
        image->draw(context, rect);
}

// ---- nStrokedTextValueButton -----------------------------------------------------------------

void nStrokedTextValueButton::setStrokeStyle(int r, uint32_t stroke, uint32_t fill, int offset, const CRect& rect,
    int textSize, int mode)
{
    radius = r;
    strokeColour = stroke;
    fillColour = fill;
    textOffset = offset;
    fontSize = textSize;
    highlightMode = mode;
    // Comes last because it also marks the background stale: the new radius and colours reach the
    // screen only through a rebuilt bitmap, even if the rectangle is the same.
    setViewSize(rect, true);
}

void nStrokedTextValueButton::setViewSize(const CRect& rect, bool invalidate)
{
    CTextValueButton::setViewSize(rect, invalidate);
    backgroundBitmap.invalidate();
}

void nStrokedTextValueButton::draw(CDrawContext* context)
{
    if (!context || size.width() <= 0 || size.height() <= 0) {
        setDirty(false);
        return;
    }
    const bool on = getValue() != 0;
    const std::string text = shownText();
    CRect textArea = textRect();
    backgroundBitmap.draw(context, size, float(radius), fillColour, strokeColour);
    // The bar needs the OpenGL context, the on state and a highlight mode; a mode other than
    // kBarAtTop puts it at the bottom. For a button from 10 to 30 the bar covers 28 to 30 there,
    // or 10 to 12 at the top.
    if (isOpenGL(context) && highlightMode != kNoHighlight && on) {
        context->setFillColor(CColor(kHighlightBarColour));
        const CRect bar = highlightMode == kBarAtTop ? CRect(size.left, size.top, size.right, size.top + 2)
                                                     : CRect(size.left, size.bottom - 2, size.right, size.bottom);
        context->drawRect(bar, kDrawFilled);
    }
    // Only the text's area grows; the background and the bar keep to the button's own rectangle.
    textArea.bottom += textOffset;
    // The on and off states each have their own image slot, so toggling does not make them compete
    // for one cached text image.
    controlDrawText(context, textArea, font, text.c_str(), alignment, true, float(fontSize), 0,
        on ? onColour : offColour, on ? &onImage : &offImage, 0, kDefaultGlowColour);
    setDirty(false);
}

// ---- nBypassButton ---------------------------------------------------------------------------

void nBypassButton::setBypassColours(uint32_t off, uint32_t on, int textSize)
{
    offFill = off;
    onFill = on;
    fontSize = textSize;
    // The fills are painted directly at each draw, with no cached background to invalidate, so
    // marking the button dirty is enough.
    setDirty(true);
}

void nBypassButton::draw(CDrawContext* context)
{
    if (!context) {
        setDirty(false);
        return;
    }
    const bool on = getValue() != 0;
    const std::string text = shownText();
    const CRect area = textRect();
    // The disabled fill replaces both state fills. Otherwise the top byte of the state's fill is
    // its alpha: 0xff134816 gives 0xff and is painted, while a colour with 0 there leaves what
    // lies behind visible.
    if (isDisabled()) {
        context->setFillColor(CColor(nBypassButton::kDisabledFill));
        context->drawRect(area, kDrawFilled);
    } else if (const uint32_t fill = on ? onFill : offFill; (fill >> 24) != 0) {
        context->setFillColor(CColor(fill));
        context->drawRect(area, kDrawFilled);
    }
    // A learned MIDI assignment overrides the text colour of both states.
    const uint32_t colour = isMIDILearned() ? kStrokedLearnedColour : (on ? onColour : offColour);
    controlDrawText(context, area, font, text.c_str(), alignment, true, float(fontSize), 0, colour,
        on ? &onImage : &offImage, 0, kDefaultGlowColour);
    setDirty(false);
}

// ---- nStrokedTTKickButton --------------------------------------------------------------------

nStrokedTTKickButton::nStrokedTTKickButton(const CRect& size, CControlListener* listener, int32_t tag,
    const TrueTypeFont* font, const char* text, float fontSize, uint32_t textColour, int radius, uint32_t stroke,
    uint32_t fill, int textOffset, uint32_t disabledTextColour, int32_t rightClickTag, bool sendOnPress)
    : nTTKickButton(size, listener, tag, font, text, fontSize, textColour, disabledTextColour, kTextAlignCentre),
      radius(radius),
      strokeColour(stroke),
      fillColour(fill),
      textOffset(textOffset),
      sendOnPress(sendOnPress),
      rightClickTag(rightClickTag),
      ownTag(tag),
      disabledTextColour(disabledTextColour)
{
}

nStrokedTTKickButton::~nStrokedTTKickButton()
{
    // Frees a label that was set but never taken over by a draw.
    std::free(pendingLabel.exchange(nullptr));
}

// Hands a heap copy to the drawing thread instead of touching label, which that thread reads
// without a lock. The exchange returns an earlier copy that was not yet taken, which is freed
// here, so the last call before a draw wins. Null counts as an empty text.
void nStrokedTTKickButton::setLabel(const char* text)
{
    char* copy = strdup(text ? text : "");
    std::free(pendingLabel.exchange(copy, std::memory_order_acq_rel));
    setDirty(true);
}

void nStrokedTTKickButton::takePendingLabel()
{
    // Swapping in null makes this thread the sole owner of the copy, so a setLabel() running at
    // the same time cannot free it as well.
    if (char* next = pendingLabel.exchange(nullptr, std::memory_order_acq_rel)) {
        label = next;
        std::free(next);
    }
}

void nStrokedTTKickButton::setMIDILearned(bool flag)
{
    nCanMIDILearn::setMIDILearned(flag);
    setDirty(true);
}

void nStrokedTTKickButton::setViewSize(const CRect& rect, bool invalidate)
{
    nTTKickButton::setViewSize(rect, invalidate);
    backgroundBitmap.invalidate();
}

void nStrokedTTKickButton::draw(CDrawContext* context)
{
    // Done before the size check, so that even a button with no area takes over its new label.
    takePendingLabel();
    if (!context || size.width() <= 0 || size.height() <= 0) {
        setDirty(false);
        return;
    }
    const bool enabled = getMouseEnabled();
    const bool pressed = getValue() != 0;
    const CCoord shift = pressed && enabled ? 1 : 0;
    // The background is one unit shorter than the button, which leaves room for the pressed shift.
    // With a height of 20 it spans 0 to 19 at rest and 1 to 20 when pressed; its size stays the
    // same, so one bitmap serves both states.
    backgroundBitmap.draw(context, CRect(size.left, size.top + shift, size.right, size.bottom - 1 + shift),
        float(radius), fillColour, strokeColour);
    CRect area = size;
    area.offset(0, shift);
    area.bottom += textOffset;
    // The learned colour comes first, even on a disabled button; the pressed colour shows only
    // while the button is enabled.
    uint32_t textColour;
    if (isMIDILearned())
        textColour = kStrokedLearnedColour;
    else if (enabled)
        textColour = pressed ? kStrokedPressedColour : colour;
    else
        textColour = disabledTextColour;
    controlDrawText(context, area, font, label.c_str(), kTextAlignCentre, true, textSize, 0, textColour, &image, 0,
        kDefaultGlowColour);
    setDirty(false);
}

// Swaps the right button bit for the left one and keeps the other bits. With a right-click tag of
// -1 the buttons come back unchanged, and onMouseDown() relies on that difference to choose the
// tag.
CButtonState nStrokedTTKickButton::substituted(CButtonState buttons) const
{
    if ((buttons & kRButton) && rightClickTag != -1)
        return (buttons & ~kRButton) | kLButton;
    return buttons;
}

CMouseEventResult nStrokedTTKickButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    const CButtonState b = substituted(buttons);
    // Set before the base class handles the press, so that calls made during the press already see
    // the tag it stands for. It stays in place until the release or the removal.
    tag = b != buttons ? rightClickTag : ownTag;
    const float before = getValue();
    const CMouseEventResult result = nTTKickButton::onMouseDown(where, b);
    // Sends at once only if this press moved the value to something other than 0; a press that
    // changed nothing stays silent.
    if (sendOnPress && getValue() != 0 && getValue() != before && listener)
        listener->valueChanged(this);
    // No mouse-up follows a press that was not taken: the own tag comes back at once.
    if (result != kMouseEventHandled)
        tag = ownTag;
    return result;
}

CMouseEventResult nStrokedTTKickButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // The same swap as at the press, so the base class sees the left button held throughout a
    // substituted right click.
    return nTTKickButton::onMouseMoved(where, substituted(buttons));
}

// Ends the press without the base class. Without sendOnPress the listener is called twice, first
// with the pressed value and then with the minimum; with it, the first call was already made at
// the press. If the value is back at 0 by now, only the call with the minimum remains. The own tag
// returns last, so the listener and endEdit() still see the tag of the press.
CMouseEventResult nStrokedTTKickButton::onMouseUp(CPoint&, const CButtonState&)
{
    if (!tracking) {
        tag = ownTag;
        return kMouseEventNotHandled;
    }
    tracking = false;
    if (!sendOnPress && getValue() != 0 && listener)
        listener->valueChanged(this);
    setValue(getMin());
    if (listener)
        listener->valueChanged(this);
    if (isDirty())
        invalid();
    endEdit();
    tag = ownTag;
    return kMouseEventHandled;
}

bool nStrokedTTKickButton::removed(CView* parent)
{
    // A press cut short by leaving the tree still gives the own tag back.
    if (tracking) {
        // The value is reset and the edit closed while the button is still in the tree, but the
        // listener is not called, so a cut-short press does not count as a click.
        tracking = false;
        setValue(getMin());
        endEdit();
    }
    tag = ownTag;
    return nTTKickButton::removed(parent);
}

// ---- nTTLabelledKickButton -------------------------------------------------------------------

nTTLabelledKickButton::~nTTLabelledKickButton()
{
    releaseTextImage(&labelImage);
}

void nTTLabelledKickButton::setLabel(const char* text, float s, uint32_t c)
{
    labelText = text ? text : "";
    labelSize = s;
    labelColour = c;
    setDirty(true);
}

void nTTLabelledKickButton::draw(CDrawContext* context)
{
    if (context) {
        const bool enabled = getMouseEnabled();
        CRect r = size;
        if (isPressed() && enabled)
            r.offset(0, 1);
        if (!label.empty())
            controlDrawText(context, r, font, label.c_str(), kTextAlignLeft, true, textSize, 0, colour, &image, 0,
                kDefaultGlowColour);
        // The right-hand label disappears while the button is disabled, whereas the text on the
        // left is still drawn. It has its own image slot because both texts are drawn in the same
        // frame.
        if (enabled && !labelText.empty())
            controlDrawText(context, r, font, labelText.c_str(), kTextAlignRight, true, labelSize, 0, labelColour,
                &labelImage, 0, kDefaultGlowColour);
    }
    setDirty(false);
}

CMouseEventResult nTTLabelledKickButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // A click on a disabled button, or one without the left button when leftButtonOnly is set, is
    // swallowed: it is reported as handled, but the value and the listener stay untouched.
    if (getMouseEnabled() && (!leftButtonOnly || (buttons & kLButton)))
        return nTTKickButton::onMouseDown(where, buttons);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// ---- nDragButton -----------------------------------------------------------------------------

nDragButton::nDragButton(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
    const char* text, float fontSize, uint32_t textColour, int radius, uint32_t stroke, uint32_t fill, int textOffset,
    uint32_t disabledTextColour, DropDataSource* dataSource)
    : nStrokedTTKickButton(size, listener, tag, font, text, fontSize, textColour, radius, stroke, fill, textOffset,
          disabledTextColour, -1, false),
      dataSource(dataSource)
{
}

nDragButton::~nDragButton()
{
    if (dragImage)
        dragImage->forget();
}

// The button keeps ownership of the returned image, and the next call releases it, so a caller
// must not hold on to the pointer. The text size is multiplied by the scale of the last draw: size
// 14 at scale 2 is rendered at 28.
CBitmap* nDragButton::getDragImage()
{
    if (dragImage) {
        dragImage->forget();
        dragImage = nullptr;
    }
    dragImage = renderTextImage(font, label.c_str(), kStrokedPressedColour, 0, kDefaultGlowColour,
        textSize * drawingScale.load(), 0, 0);
    return dragImage;
}

void nDragButton::draw(CDrawContext* context)
{
    const CGLContextInterface* gl = asGLContext(context);
    // Stored atomically for getDragImage(), which runs from the mouse handling and has no context
    // to ask. Without an OpenGL context the scale is 1.
    drawingScale.store(gl ? gl->getDrawingScale() : 1.0f);
    nStrokedTTKickButton::draw(context);
}

CMouseEventResult nDragButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The start point and cleared flags are set before the base class sees the press, so each
    // press measures its own distance and may ask the data source once.
    mouseDownPoint = where;
    hasMouseDownPoint = true;
    dataSourceAsked = false;
    dragStarted = false;
    return nStrokedTTKickButton::onMouseDown(where, buttons);
}

CMouseEventResult nDragButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // Once a drag went out, the press stays marked as dragged (-1) until its release.
    if (dragStarted)
        return kMouseEventHandled;
    const CMouseEventResult result = nStrokedTTKickButton::onMouseMoved(where, buttons);
    if (!tracking || getValue() == 0 || !dataSource || !hasMouseDownPoint || dataSourceAsked)
        return result;
    // Both axes must stay within the limit for the press to remain a click. From (100, 100), a
    // move to (103, 97) still does, while (104, 100) goes on to the drag.
    if (std::fabs(where.x - mouseDownPoint.x) <= 3 && std::fabs(where.y - mouseDownPoint.y) <= 3)
        return result;
    // Asked once per press.
    dataSourceAsked = true;
    CBitmap* image = getDragImage();
    // Minus half the image's size centres it on the pointer: a 60 by 20 image gives (-30, -10).
    // Without an image the offset is zero.
    const CPoint offset(image ? -image->getWidth() / 2.0 : 0, image ? -image->getHeight() / 2.0 : 0);
    if (CFrame* f = getFrame())
        f->setDragSourceView(this);
    auto* drop = new CDropSource();
    dataSource->fillDropSource(this, drop);
    // An empty drop source starts no drag: the frame's drag source is cleared and the press goes
    // on as an ordinary click, though dataSourceAsked prevents a second try before the next press.
    if (drop->getCount() >= 1) {
        doDrag(drop, offset, image);
        dragStarted = true;
        setValue(-1);
        if (listener)
            listener->valueChanged(this);
    } else if (CFrame* f = getFrame()) {
        f->setDragSourceView(nullptr);
    }
    // Gives up the reference held since the creation, on both paths.
    drop->forget();
    return result;
}

// Replaces the stroked button's release. The value returns to the minimum first, and the listener
// is then called once, only if the pointer is inside the button or on its edge.
CMouseEventResult nDragButton::onMouseUp(CPoint& where, const CButtonState&)
{
    hasMouseDownPoint = false;
    dragStarted = false;
    if (!tracking)
        return kMouseEventNotHandled;
    tracking = false;
    setValue(getMin());
    if (listener && size.pointInsideWithEdges(where))
        listener->valueChanged(this);
    if (isDirty())
        invalid();
    endEdit();
    return kMouseEventHandled;
}

// ---- nSelector -------------------------------------------------------------------------------

nSelector::nSelector(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor, int32_t numValues,
    const TrueTypeFont* font, float fontSize, int alignment, uint32_t colour)
    : CControl(size, listener, tag, nullptr),
      numValues(numValues),
      font(font),
      editor(editor),
      fontSize(fontSize),
      alignment(alignment),
      colour(colour)
{
    // Fetches the text right away, so the selector can show something before its first setValue().
    refreshText();
}

// The mutex cannot be copied and the text image belongs to one selector, so both start afresh
// here; the copy renders its own image when it is first drawn.
nSelector::nSelector(const nSelector& other)
    : CControl(other),
      nCanDisable(),
      numValues(other.numValues),
      font(other.font),
      editor(other.editor),
      fontSize(other.fontSize),
      alignment(other.alignment),
      colour(other.colour)
{
    disabled.store(other.isDisabled());
    std::memcpy(displayText, other.displayText, sizeof displayText);
}

nSelector::~nSelector()
{
    releaseTextImage(&textImage);
}

void nSelector::refreshText()
{
    char text[sizeof displayText] = {};
    // The editor is asked before the lock is taken, so a slow answer does not hold up drawing, and
    // an editor that calls getDisplayText() does not deadlock. Without an editor the text is
    // empty.
    if (editor)
        editor->getDisplayText(tag, text, sizeof text, 0, -1);
    std::lock_guard<std::mutex> lock(textMutex);
    std::memcpy(displayText, text, sizeof displayText);
    displayText[sizeof displayText - 1] = 0;
}

std::string nSelector::getDisplayText() const
{
    std::lock_guard<std::mutex> lock(textMutex);
    return displayText;
}

void nSelector::setValue(float v)
{
    // The value is stored first, so that an editor looking at the control while giving the text
    // finds the new value.
    CControl::setValue(v);
    refreshText();
}

void nSelector::setDisabled(bool flag)
{
    nCanDisable::setDisabled(flag);
    setDirty(true);
}

void nSelector::draw(CDrawContext* context)
{
    // A disabled selector draws nothing at all, but still clears its dirty flag.
    if (context && !isDisabled()) {
        const std::string text = getDisplayText();
        controlDrawText(context, size, font, text.c_str(), alignment, true, fontSize, 0, colour, &textImage, 0,
            kDefaultGlowColour);
    }
    setDirty(false);
}

CMouseEventResult nSelector::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (isDisabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & (kLButton | kRButton | kApple)))
        return kMouseEventNotHandled;
    // With no values, last would be -1 and the clamp's upper bound would lie below its lower one,
    // which std::clamp does not allow.
    if (numValues <= 0)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // Holding the right button or the command key turns the step downwards, even together with the
    // left button.
    const bool up = (buttons & kLButton) && !(buttons & (kRButton | kApple));
    const int32_t last = numValues - 1;
    // The value is rounded and brought into range before the step. With four values, up goes from
    // 2 to 3 and from 3 to 0, down goes from 0 to 3, and a stray 9 counts as 3.
    int32_t v = int32_t(std::lround(getValue()));
    v = std::clamp(v, int32_t(0), last);
    v = up ? (v >= last ? 0 : v + 1) : (v <= 0 ? last : v - 1);
    gesture::editTo(*this, listener, float(v));
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool nSelector::isTypeOf(const char* className) const
{
    return named(className, "nSelector") || CControl::isTypeOf(className);
}

CView* nSelector::newCopy() const
{
    return new nSelector(*this);
}
