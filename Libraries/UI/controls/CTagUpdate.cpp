/*
 * Carries a tag and a value in a control with no listener or background; drawing it just clears
 * the dirty flag.
 */
#include <cstring>

#include "ControlInterfaces.h"

CTagUpdate::CTagUpdate(int32_t tag, float value) : CControl(CRect(), nullptr, tag, nullptr)
{
    setValue(value);
}

void CTagUpdate::draw(CDrawContext*)
{
    setDirty(false);
}

bool CTagUpdate::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CTagUpdate") == 0) || CControl::isTypeOf(className);
}

CView* CTagUpdate::newCopy() const
{
    return new CTagUpdate(*this);
}
