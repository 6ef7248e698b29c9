/*
 * Maps a control value to the position of a handle along one axis and back again. minPos and
 * maxPos bound the handle's leading edge, measured from the control's top-left; style picks the
 * axis and the end from which the value grows. Drawing goes from value to position through
 * getHandleRect(), while the mouse goes from position to value. A drag starts in onMouseDown(),
 * which stores the grab distance and an anchor, continues in onMouseMoved() and finishes in
 * onMouseUp(). The vertical and horizontal classes just force the orientation bit.
 */
#include "CSlider.h"

#include <algorithm>
#include <cstring>

#include "CBitmap.h"
#include "CDrawContext.h"
#include "ControlGestures.h"

namespace {
bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}
// A style without an orientation is horizontal.
int32_t withOrientation(int32_t style)
{
    // If both orientation bits are set they are kept, and isVertical() then makes the slider
    // vertical.
    return (style & (kHorizontal | kVertical)) ? style : (style | kHorizontal);
}
} // namespace

CSlider::CSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
    CBitmap* h, CBitmap* background, const CPoint& offset, int32_t s)
    : CControl(size, listener, tag, background), style(withOrientation(s))
{
    backOffset = offset;
    // The handle has to be in place before maxPos is computed, because handleLength() reads it.
    setHandle(h);
    offsetHandle = isVertical() ? CPoint(0, iMinPos) : CPoint(iMinPos, 0);
    minPos = iMinPos;
    rangeHandle = iMaxPos - iMinPos;
    // iMaxPos limits the handle's far edge, so its length comes off the range: positions 10 to 110
    // with a 20 unit handle give a leading edge from 10 to 90. A handle longer than the range
    // gives a travel of 0, not a negative one.
    maxPos = minPos + std::max<CCoord>(0, rangeHandle - handleLength());
}

CSlider::CSlider(const CRect& size, CControlListener* listener, int32_t tag, const CPoint& offHandle, int32_t range,
    CBitmap* h, CBitmap* background, const CPoint& offset, int32_t s)
    : CControl(size, listener, tag, background), offsetHandle(offHandle), style(withOrientation(s))
{
    backOffset = offset;
    setHandle(h);
    // The coordinate along the slider becomes the start of the travel; the other one stays in
    // offsetHandle and places the handle across the slider.
    minPos = isVertical() ? offsetHandle.y : offsetHandle.x;
    rangeHandle = range;
    maxPos = minPos + std::max<CCoord>(0, rangeHandle - handleLength());
}

// The drag state is not copied, so a copy made in the middle of a drag starts idle.
CSlider::CSlider(const CSlider& other)
    : CControl(other),
      offsetHandle(other.offsetHandle),
      style(other.style),
      minPos(other.minPos),
      maxPos(other.maxPos),
      rangeHandle(other.rangeHandle),
      zoomFactor(other.zoomFactor),
      freeClick(other.freeClick),
      drawTransparentHandle(other.drawTransparentHandle)
{
    // The handle member is still null at this point, so setHandle() takes a reference for the copy
    // and releases nothing. The destructor gives that reference back.
    setHandle(other.handle);
}

CSlider::~CSlider()
{
    if (handle)
        handle->forget();
}

CCoord CSlider::handleLength() const
{
    if (!handle)
        return 0;
    return isVertical() ? handle->getHeight() : handle->getWidth();
}

void CSlider::setOffsetHandle(const CPoint& p)
{
    // The travel is maxPos - minPos, so it must be read before minPos changes. Moving a 10 to 90
    // slider to 30 gives 30 to 110.
    const CCoord travel = getTravel();
    offsetHandle = p;
    minPos = isVertical() ? p.y : p.x;
    maxPos = minPos + travel;
    setDirty(true);
}

const CPoint& CSlider::getOffsetHandle() const { return offsetHandle; }

// Holds one reference to the current handle. minPos and maxPos are left alone, so a handle of
// another length keeps the travel set before.
void CSlider::setHandle(CBitmap* h)
{
    if (h == handle)
        return;
    if (h)
        h->remember();
    if (handle)
        handle->forget();
    handle = h;
    setDirty(true);
}

CBitmap* CSlider::getHandle() const { return handle; }
void CSlider::setDrawTransparentHandle(bool on) { drawTransparentHandle = on; }
void CSlider::setFreeClick(bool on) { freeClick = on; }
bool CSlider::getFreeClick() const { return freeClick; }
// Shift drags and shift wheel steps divide by this factor, so zero and negative values are
// replaced by 1.
void CSlider::setZoomFactor(float f) { zoomFactor = f > 0 ? f : 1.f; }
float CSlider::getZoomFactor() const { return zoomFactor; }
void CSlider::setStyle(int32_t s) { style = withOrientation(s); setDirty(true); }
int32_t CSlider::getStyle() const { return style; }
void CSlider::setTravel(CCoord travel) { maxPos = minPos + std::max<CCoord>(0, travel); setDirty(true); }
CCoord CSlider::getTravel() const { return maxPos - minPos; }

CCoord CSlider::valueToPosition(float v) const
{
    // An empty value range counts as 0, which avoids a division by zero.
    float t = vmax > vmin ? (v - vmin) / (vmax - vmin) : 0.f;
    t = std::clamp(t, 0.f, 1.f);
    // Coordinates grow downwards, so a vertical slider is reversed unless kTop is set; a
    // horizontal one is reversed with kRight. For value 0.25 of 0 to 1 and positions 10 to 90, the
    // result is 30, or 70 when reversed.
    const bool reversed = isVertical() ? !(style & kTop) : (style & kRight) != 0;
    return reversed ? maxPos - t * getTravel() : minPos + t * getTravel();
}

// Inverse of valueToPosition(), but without clamping: with positions 10 to 90 and values 0 to 1,
// position 110 gives 1.25. Without travel there is nothing to divide by and the result is vmin.
float CSlider::positionToValue(CCoord position) const
{
    const CCoord travel = getTravel();
    if (travel <= 0)
        return vmin;
    CCoord t = (position - minPos) / travel;
    const bool reversed = isVertical() ? !(style & kTop) : (style & kRight) != 0;
    if (reversed)
        t = 1 - t;
    return vmin + float(t) * (vmax - vmin);
}

// Without a handle the rectangle has no size but still sits at the value's position.
CRect CSlider::getHandleRect() const
{
    const CCoord pos = valueToPosition(getValue());
    const CCoord w = handle ? handle->getWidth() : 0;
    const CCoord h = handle ? handle->getHeight() : 0;
    CRect r = isVertical() ? CRect(offsetHandle.x, pos, offsetHandle.x + w, pos + h)
                           : CRect(pos, offsetHandle.y, pos + w, offsetHandle.y + h);
    r.offset(size.left, size.top);
    return r;
}

void CSlider::draw(CDrawContext* context)
{
    if (background && !transparent)
        background->draw(context, size, backOffset);
    if (handle) {
        if (drawTransparentHandle)
            handle->drawTransparent(context, getHandleRect());
        else
            handle->draw(context, getHandleRect());
    }
    setDirty(false);
}

CMouseEventResult CSlider::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // When checkDefaultValue() takes the press, neither a drag nor an edit is started here.
    if (checkDefaultValue(buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const CRect handleRect = getHandleRect();
    const CCoord handleStart = isVertical() ? handleRect.top - size.top : handleRect.left - size.left;
    const bool onHandle = handleRect.pointInsideWithEdges(where);
    if (!onHandle && !freeClick)
        return kMouseEventNotHandled;
    tracking = true;
    // delta is the distance from the handle's leading edge to the mouse. Grabbing a handle at 30
    // from position 35 gives 5, so the handle does not jump; a free click at 60 with a 20 unit
    // handle uses 10, which centres the handle on the mouse.
    delta = onHandle ? along(where) - handleStart : handleLength() / 2;
    anchorAlong = along(where);
    // For a free click the anchor is the value at the pressed spot, so a press with shift held
    // still lands there instead of moving a fraction of the way.
    anchorValue = onHandle ? getValue() : positionToValue(along(where) - delta);
    lastButtons = buttons;
    beginEdit();
    // Handling the press as a first move makes a free click take effect at once. tracking, delta
    // and the anchor must be set by then.
    return onMouseMoved(where, buttons);
}

CMouseEventResult CSlider::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!tracking)
        return kMouseEventNotHandled;
    if (!(buttons & kLButton))
        return kMouseEventHandled;
    // When shift changes during a drag, the anchor moves to the present mouse position and value,
    // so fine movement starts from where the slider stands.
    if ((buttons & kShift) != (lastButtons & kShift)) {
        anchorAlong = along(where);
        anchorValue = getValue();
    }
    lastButtons = buttons;
    float v = positionToValue(along(where) - delta);
    if (buttons & kShift)
        v = anchorValue + (v - positionToValue(anchorAlong - delta)) / zoomFactor;
    gesture::setBounced(*this, listener, v);
    return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseUp(CPoint&, const CButtonState&)
{
    return gesture::endDrag(*this, tracking);
}

bool CSlider::onWheel(const CPoint&, const float& distance, const CButtonState& buttons)
{
    // The wheel distance is scaled by wheelInc, and shift makes the step smaller by the same
    // factor as in a fine drag.
    float step = distance * wheelInc;
    if (buttons & kShift)
        step /= zoomFactor;
    gesture::wheelStep(*this, listener, step, vmin, vmax);
    return true;
}

// The name is tried here first and then in the base class, so a derived slider also answers to
// "CSlider".
bool CSlider::isTypeOf(const char* c) const { return named(c, "CSlider") || CControl::isTypeOf(c); }
CView* CSlider::newCopy() const { return new CSlider(*this); }

// Replaces the orientation bits but keeps the rest of the style, so a caller's kTop or kBottom
// survives and a stray kHorizontal has no effect.
CVerticalSlider::CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t iMinPos,
    int32_t iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style)
    : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset, (style & ~kHorizontal) | kVertical)
{
}

CVerticalSlider::CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, const CPoint& offsetHandle,
    int32_t rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style)
    : CSlider(size, listener, tag, offsetHandle, rangeHandle, handle, background, offset, (style & ~kHorizontal) | kVertical)
{
}

bool CVerticalSlider::isTypeOf(const char* c) const { return named(c, "CVerticalSlider") || CSlider::isTypeOf(c); }
// Overridden in each slider class so that a copy made through a base pointer keeps its own class.
CView* CVerticalSlider::newCopy() const { return new CVerticalSlider(*this); }

CHorizontalSlider::CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t iMinPos,
    int32_t iMaxPos, CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style)
    : CSlider(size, listener, tag, iMinPos, iMaxPos, handle, background, offset, (style & ~kVertical) | kHorizontal)
{
}

CHorizontalSlider::CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag,
    const CPoint& offsetHandle, int32_t rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset,
    int32_t style)
    : CSlider(size, listener, tag, offsetHandle, rangeHandle, handle, background, offset, (style & ~kVertical) | kHorizontal)
{
}

bool CHorizontalSlider::isTypeOf(const char* c) const { return named(c, "CHorizontalSlider") || CSlider::isTypeOf(c); }
CView* CHorizontalSlider::newCopy() const { return new CHorizontalSlider(*this); }
