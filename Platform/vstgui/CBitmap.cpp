/*
 * Both calls end in the context's drawBitmap; with a null context nothing is drawn.
 */
#include "CBitmap.h"

#include "CDrawContext.h"

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    if (context)
        context->drawBitmap(this, rect, offset);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    draw(context, rect, offset);
}
