/*
 * Puts one atomic flag in front of the toolkit container, so that a whole group of controls can be
 * switched off at once. Drawing, mouse, hit-test, wheel and focus calls test the flag first and
 * reach the base class when it is clear; otherwise they return with nothing drawn or a not-handled
 * answer. setHidden() changes the flag and the view's visibility together, and its release store
 * pairs with the acquire load in isHidden().
 */
#include "CGViewContainer.h"

CGViewContainer::CGViewContainer(const CRect& size, CFrame* frame, CBitmap* background, bool hide)
    : CViewContainer(size, frame, background)
{
    hidden.store(hide, std::memory_order_release);
    visible.store(!hide, std::memory_order_release);
}

CGViewContainer::CGViewContainer(const CGViewContainer& other)
    : CViewContainer(other), iCGinterface(other)
{
    // An atomic has no copy constructor, so its value is loaded and stored by hand.
    hidden.store(other.hidden.load());
}

CViewListEntry* CGViewContainer::getChildList()
{
    return firstEntry;
}

void CGViewContainer::setHidden(bool hide)
{
    // The flag goes first, so that whatever setVisible() sets off already sees the new state
    // through isHidden().
    hidden.store(hide, std::memory_order_release);
    setVisible(!hide);
    setDirty(true);
}

void CGViewContainer::draw(CDrawContext* context)
{
    if (!isHidden())
        CViewContainer::draw(context);
}

void CGViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!isHidden())
        CViewContainer::drawRect(context, updateRect);
}

CMouseEventResult CGViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    return isHidden() ? kMouseEventNotHandled : CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CGViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    return isHidden() ? kMouseEventNotHandled : CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CGViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    return isHidden() ? kMouseEventNotHandled : CViewContainer::onMouseMoved(where, buttons);
}

bool CGViewContainer::hitTest(const CPoint& where, const CButtonState& buttons)
{
    return !isHidden() && CViewContainer::hitTest(where, buttons);
}

bool CGViewContainer::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons)
{
    return !isHidden() && CViewContainer::onWheel(where, distance, buttons);
}

bool CGViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
    const CButtonState& buttons)
{
    return !isHidden() && CViewContainer::onWheel(where, axis, distance, buttons);
}

bool CGViewContainer::advanceNextFocusView(CView* oldFocus, bool reverse)
{
    return !isHidden() && CViewContainer::advanceNextFocusView(oldFocus, reverse);
}
