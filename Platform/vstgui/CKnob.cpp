/*
 * Turns a value into an angle and back, for a knob drawn with a handle bitmap or a line, and for
 * one drawn from a strip of images. A left press opens an edit and sets the anchors, moves go
 * through trackTo, and the release ends the drag. In linear mode the value follows the distance
 * from the anchor; otherwise it follows the angle of the mouse around the centre. Angles are
 * radians, counterclockwise from the right, and the value grows clockwise from startAngle.
 */
#include "CKnob.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "ControlGestures.h"

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}
} // namespace

CKnob::CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* h,
    const CPoint& offset)
    : CControl(size, listener, tag, background), startAngle(1.25f * kPi), rangeAngle(1.5f * kPi)
{
    backOffset = offset;
    setHandleBitmap(h);
}

CKnob::CKnob(const CKnob& other)
    : CControl(other),
      startAngle(other.startAngle),
      rangeAngle(other.rangeAngle),
      inset(other.inset),
      colorHandle(other.colorHandle),
      colorShadowHandle(other.colorShadowHandle),
      zoomFactor(other.zoomFactor)
{
    // The copy takes its own reference to the bitmap, matching the forget in its destructor.
    setHandleBitmap(other.handle);
}

CKnob::~CKnob()
{
    if (handle)
        handle->forget();
}

void CKnob::setStartAngle(float a) { startAngle = a; setDirty(true); }
float CKnob::getStartAngle() const { return startAngle; }
void CKnob::setRangeAngle(float a) { rangeAngle = a; setDirty(true); }
float CKnob::getRangeAngle() const { return rangeAngle; }
void CKnob::setInsetValue(CCoord v) { inset = v; setDirty(true); }
void CKnob::setColorHandle(CColor c) { colorHandle = c; setDirty(true); }
void CKnob::setColorShadowHandle(CColor c) { colorShadowHandle = c; setDirty(true); }
void CKnob::setZoomFactor(float f) { zoomFactor = f; }
float CKnob::getZoomFactor() const { return zoomFactor; }

void CKnob::setHandleBitmap(CBitmap* h)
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

float CKnob::valueToAngle(float v) const
{
    // An empty range gives t = 0 instead of a division by zero. With the default angles and a
    // range of 0 to 1, the value 0.5 gives 1.25 pi - 0.75 pi = 0.5 pi, straight up.
    const float t = vmax > vmin ? (v - vmin) / (vmax - vmin) : 0.f;
    return startAngle - t * rangeAngle;
}

float CKnob::angleToValue(float angle) const
{
    // Distance from the start, clockwise, in [0, 2 pi).
    float d = std::fmod(startAngle - angle, 2 * kPi);
    // fmod keeps the sign of its first argument: a start of 0.5 pi and an angle of pi give -0.5
    // pi, which becomes 1.5 pi.
    if (d < 0)
        d += 2 * kPi;
    if (d > rangeAngle) {
        // In the dead zone: the nearer end.
        d = (d - rangeAngle) < (2 * kPi - d) ? rangeAngle : 0.f;
    }
    const float t = rangeAngle > 0 ? d / rangeAngle : 0.f;
    return vmin + t * (vmax - vmin);
}

CPoint CKnob::handlePoint(float v) const
{
    const CPoint c = size.center();
    const CCoord radius = std::min(size.width(), size.height()) / 2 - inset;
    const float a = valueToAngle(v);
    // The sine is subtracted because y grows downwards; trackTo flips y the same way before atan2.
    return CPoint(c.x + radius * std::cos(a), c.y - radius * std::sin(a));
}

void CKnob::drawHandle(CDrawContext* context)
{
    const CPoint p = handlePoint(getValue());
    if (handle) {
        const CCoord w = handle->getWidth(), h = handle->getHeight();
        handle->drawTransparent(context, CRect(p.x - w / 2, p.y - h / 2, p.x + w / 2, p.y + h / 2));
        return;
    }
    const CPoint c = size.center();
    context->setLineWidth(1);
    // The shadow line is drawn first, one unit right and down, so the handle line lies on top
    // where they meet.
    context->setFrameColor(colorShadowHandle);
    context->moveTo(CPoint(c.x + 1, c.y + 1));
    context->lineTo(CPoint(p.x + 1, p.y + 1));
    context->setFrameColor(colorHandle);
    context->moveTo(c);
    context->lineTo(p);
}

void CKnob::draw(CDrawContext* context)
{
    if (background)
        background->draw(context, size, backOffset);
    drawHandle(context);
    setDirty(false);
}

void CKnob::trackTo(const CPoint& where, const CButtonState& buttons)
{
    float v;
    const int32_t mode = frame ? frame->getKnobMode() : kCircularMode;
    if (mode == kLinearMode) {
        // A fine drag (shift) re-anchors where shift was pressed or released.
        if ((buttons & kShift) != (lastButtons & kShift)) {
            // Starting again from the current point and value keeps the value from jumping when
            // the drag range changes.
            anchorPoint = where;
            anchorValue = getValue();
        }
        const CCoord range = (buttons & kShift) ? kLinearDragRange * zoomFactor : kLinearDragRange;
        // Moving up and moving right both raise the value: 10 up and 5 right give 15. A distance
        // equal to range sweeps the whole span from vmin to vmax.
        const CCoord diff = (anchorPoint.y - where.y) + (where.x - anchorPoint.x);
        v = anchorValue + float(diff / range) * (vmax - vmin);
    } else {
        const CPoint c = size.center();
        v = angleToValue(std::atan2(float(c.y - where.y), float(where.x - c.x)));
    }
    lastButtons = buttons;
    gesture::setBounced(*this, listener, v);
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // This return comes before tracking is set and beginEdit is called, so no drag or edit is left
    // open.
    if (checkDefaultValue(buttons))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    tracking = true;
    firstPoint = anchorPoint = where;
    entryValue = anchorValue = getValue();
    lastButtons = buttons;
    beginEdit();
    const int32_t mode = frame ? frame->getKnobMode() : kCircularMode;
    // The edit is already open, so a jump to the pressed angle falls inside it. In linear mode a
    // press alone changes nothing.
    if (mode != kLinearMode)
        trackTo(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!tracking)
        return kMouseEventNotHandled;
    // A move without the left button leaves the value alone but does not end the drag; that is
    // left to onMouseUp.
    if (buttons & kLButton)
        trackTo(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint&, const CButtonState&)
{
    return gesture::endDrag(*this, tracking);
}

bool CKnob::onWheel(const CPoint&, const float& distance, const CButtonState& buttons)
{
    float step = distance * wheelInc;
    if (buttons & kShift)
        step *= 0.1f;
    gesture::wheelStep(*this, listener, step, vmin, vmax);
    return true;
}

bool CKnob::isTypeOf(const char* c) const { return named(c, "CKnob") || CControl::isTypeOf(c); }
CView* CKnob::newCopy() const { return new CKnob(*this); }

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset)
{
    // One image is taken to be as tall as the view here; the other constructor gets height and
    // count from its caller.
    heightOfOneImage = size.height();
    computeSubPixmaps(background);
}

CAnimKnob::CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t images, CCoord imageHeight,
    CBitmap* background, const CPoint& offset)
    : CKnob(size, listener, tag, background, nullptr, offset)
{
    heightOfOneImage = imageHeight;
    subPixmaps = images;
}

void CAnimKnob::draw(CDrawContext* context)
{
    // The source offset moves down by whole images: index 3 with a height of 40 adds 120 to
    // backOffset.y. No separate handle is drawn.
    if (background)
        background->draw(context, size,
            CPoint(backOffset.x, backOffset.y + heightOfOneImage * imageIndex(getValue(), vmin, vmax)));
    setDirty(false);
}

bool CAnimKnob::isTypeOf(const char* c) const { return named(c, "CAnimKnob") || CKnob::isTypeOf(c); }
CView* CAnimKnob::newCopy() const { return new CAnimKnob(*this); }
