/*
 * Draws a passive vertical line at the left edge of its rectangle, and sorts mouse clicks on a
 * movie button before the toolkit's own handling sees them.
 */
#include "MarkerLine.h"

#include <cstring>

#include "CDrawContext.h"
#include "CGLContextInterface.h"

nVerticalMarker::nVerticalMarker(const CRect& size, uint32_t colour)
    : CControl(size, nullptr, 0, nullptr), lineColour(colour)
{
    setMouseEnabled(false);
}

void nVerticalMarker::draw(CDrawContext* context)
{
    if (context) {
        // At a backing scale of 2 a line whose left is 10 is drawn at x 10.5; at a scale of 1 it
        // stays at 10.
        const CCoord x = size.left + (getContextBackingScale(context) - 1) * 0.5;
        context->setFrameColor(CColor(lineColour));
        context->moveTo(CPoint(x, size.top));
        context->lineTo(CPoint(x, size.bottom));
    }
    setDirty(false);
}

bool nVerticalMarker::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "nVerticalMarker") == 0) || CControl::isTypeOf(className);
}

CView* nVerticalMarker::newCopy() const
{
    return new nVerticalMarker(*this);
}

CMovieButton3::CMovieButton3(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
    CBitmap* background, const CPoint& offset)
    : CMovieButton(size, listener, tag, heightOfOneImage, background, offset)
{
}

bool CMovieButton3::wasOptionClicked() const
{
    return optionHeld;
}

CMouseEventResult CMovieButton3::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if ((buttons & kRButton) || ((buttons & kApple) && (buttons & kLButton))) {
        if (listener)
            listener->controlModifierClicked(this, buttons);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (buttons & kApple)
        return kMouseEventNotImplemented;
    // Noted before the base class runs, so a listener it notifies can already ask
    // wasOptionClicked. The clicks turned away above leave the earlier answer in place.
    optionHeld = (buttons & kAlt) != 0;
    return CMovieButton::onMouseDown(where, buttons);
}
