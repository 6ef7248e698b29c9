/*
 * Lets an iControl be handled through a CControl pointer by passing value, tag, dirty state,
 * geometry and background calls to the wrapped object, with neutral answers when there is none.
 */
#include "iControlWrapper.h"

#include <cstring>

// The base gets tag 0 and no listener; the real tag comes from getTag, which asks the wrapped
// control each time.
iControlWrapper::iControlWrapper(iControl* wrapped)
    : CControl(wrapped ? wrapped->getViewSize() : CRect(), nullptr, 0, nullptr), wrapped(wrapped)
{
}

void iControlWrapper::setValue(float value)
{
    if (wrapped)
        wrapped->setValue(value);
}

float iControlWrapper::getValue() const
{
    return wrapped ? wrapped->getValue() : 0.f;
}

int32_t iControlWrapper::getTag() const
{
    return wrapped ? wrapped->getTag() : 0;
}

void iControlWrapper::setDirty(bool dirty)
{
    if (wrapped)
        wrapped->setDirty(dirty);
}

void iControlWrapper::setViewSize(const CRect& rect, bool invalidate)
{
    if (wrapped)
        wrapped->setViewSize(rect, invalidate);
}

void iControlWrapper::setMouseableArea(const CRect& rect)
{
    if (wrapped)
        wrapped->setMouseableArea(rect);
}

void iControlWrapper::setBackground(CBitmap* background)
{
    if (wrapped)
        wrapped->setBackground(background);
}

// Draws nothing, because the wrapped control is itself a view in the tree.
void iControlWrapper::draw(CDrawContext*) {}

bool iControlWrapper::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "iControlWrapper") == 0) || CControl::isTypeOf(className);
}

CView* iControlWrapper::newCopy() const
{
    return new iControlWrapper(*this);
}
