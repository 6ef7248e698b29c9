#include "CControl.h"

#include <algorithm>
#include <cstring>

#include "CBitmap.h"
#include "CFrame.h"
#include "Services.h"

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* bitmap)
    : CView(size), listener(listener), tag(tag)
{
    if (bitmap)
        setBackground(bitmap);
}

CControl::CControl(const CControl& other)
    : CView(other),
      listener(other.listener),
      tag(other.tag),
      value(other.value.load()),
      oldValue(other.oldValue.load()),
      vmin(other.vmin),
      vmax(other.vmax),
      defaultValue(other.defaultValue),
      wheelInc(other.wheelInc),
      backOffset(other.backOffset)
{
}

namespace {

// The one open wheel burst of the process. Main thread only: wheel events, the idle that ends
// a burst and the removal of views all run there.
struct DeferredBurst {
    CControl* control = nullptr;
    bool stepOpen = false;   // between a step's beginEditDeferred and its endEditDeferred
    uint64_t deadline = 0;   // platform-clock milliseconds when the burst may end
};
DeferredBurst burst;

} // namespace

CControl::~CControl()
{
    // Still open here only for a control that was never in a tree or was deleted in it: end
    // the gesture with what is left (the frame is gone; the listener still hears of it).
    if (burst.control == this) {
        burst = {};
        CControl::endEdit();
    }
}

void CControl::finishDeferredEdit()
{
    CControl* control = burst.control;
    if (!control)
        return;
    burst = {};
    control->endEdit();
}

void CControl::pollDeferredEdit()
{
    if (burst.control && !burst.stepOpen && appkit::clock().milliseconds() >= burst.deadline)
        finishDeferredEdit();
}

CControl* CControl::getDeferredEditControl()
{
    return burst.control;
}

bool CControl::removed(CView* p)
{
    // While the frame is still known, so that the host hears the end of the edit.
    if (burst.control == this)
        finishDeferredEdit();
    return CView::removed(p);
}

void CControl::setValue(float v) { value.store(v, std::memory_order_release); }
float CControl::getValue() const { return value.load(std::memory_order_acquire); }
void CControl::setMin(float v) { vmin = v; }
float CControl::getMin() const { return vmin; }
void CControl::setMax(float v) { vmax = v; }
float CControl::getMax() const { return vmax; }
void CControl::setOldValue(float v) { oldValue.store(v, std::memory_order_release); }
float CControl::getOldValue() const { return oldValue.load(std::memory_order_acquire); }
void CControl::setDefaultValue(float v) { defaultValue = v; }
float CControl::getDefaultValue() const { return defaultValue; }

void CControl::bounceValue()
{
    float v = getValue();
    if (v > vmax)
        setValue(vmax);
    else if (v < vmin)
        setValue(vmin);
}

bool CControl::checkDefaultValue(CButtonState buttons)
{
    if (!(buttons & kLButton) || !(buttons & kControl))
        return false;
    beginEdit();
    setValue(getDefaultValue());
    if (isDirty() && listener)
        listener->valueChanged(this);
    endEdit();
    return true;
}

void CControl::setTag(int32_t t) { tag = t; }
int32_t CControl::getTag() const { return tag; }

void CControl::beginEdit()
{
    // A new gesture never overlaps an open wheel burst, not even on this control.
    finishDeferredEdit();
    if (listener)
        listener->controlBeginEdit(this);
    if (frame) {
        frame->setFocusView(this);
        frame->beginEdit(tag);
    }
}

void CControl::endEdit()
{
    if (frame)
        frame->endEdit(tag);
    if (listener)
        listener->controlEndEdit(this);
}

void CControl::beginEditDeferred()
{
    if (burst.control == this) {
        burst.stepOpen = true;
        return;
    }
    finishDeferredEdit();  // the burst open on another control
    beginEdit();
    burst.control = this;
    burst.stepOpen = true;
}

void CControl::endEditDeferred()
{
    if (burst.control != this)
        return;
    burst.stepOpen = false;
    burst.deadline = appkit::clock().milliseconds() + kDeferredEndMs;
}

void CControl::setListener(CControlListener* l) { listener = l; }
CControlListener* CControl::getListener() const { return listener; }
void CControl::setBackOffset(const CPoint& p) { backOffset = p; }
const CPoint& CControl::getBackOffset() const { return backOffset; }
void CControl::setWheelInc(float v) { wheelInc = v; }
float CControl::getWheelInc() const { return wheelInc; }

void CControl::draw(CDrawContext* context)
{
    if (background && context)
        background->draw(context, size, backOffset);
    setDirty(false);
}

bool CControl::isDirty() const
{
    return getOldValue() != getValue() || CView::isDirty();
}

void CControl::setDirty(bool d)
{
    CView::setDirty(d);
    if (!d)
        setOldValue(getValue());
}

bool CControl::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CControl") == 0) || CView::isTypeOf(className);
}

CView* CControl::newCopy() const
{
    return new CControl(*this);
}

bool CControl::isDoubleClick()
{
    const uint64_t now = appkit::clock().milliseconds();
    if (hasLastClick && now >= lastClickMs && now - lastClickMs <= kDoubleClickIntervalMs) {
        hasLastClick = false;
        return true;
    }
    hasLastClick = true;
    lastClickMs = now;
    return false;
}
