#include "ControlMixins.h"

#include <cmath>

#include "CDrawContext.h"
#include "Services.h"

void CHighlightControl::setHighlight(bool on, uint32_t colour)
{
    highlightOn = on ? 1 : 0;
    highlightColour = colour;
}

void CHighlightControl::setThickHighlight(bool on, uint32_t colour)
{
    thickHighlightOn = on ? 1 : 0;
    thickHighlightColour = colour;
}

void CHighlightControl::drawHighlight(CDrawContext* context, const CRect& rect)
{
    if (!context)
        return;
    if (highlightOn) {
        context->setFrameColor(CColor(highlightColour));
        context->drawRect(rect, kDrawStroked);
    }
    if (thickHighlightOn) {
        context->setFrameColor(CColor(thickHighlightColour));
        context->drawRect(rect, kDrawStroked);
        CRect inner = rect;
        inner.inset(1, 1);
        context->drawRect(inner, kDrawStroked);
    }
}

void nControlMouse::setHideMouse(bool on)
{
    hidingEnabled = on ? 1 : 0;
}

void nControlMouse::showCursor(bool show, bool restorePosition)
{
    if (!hidingEnabled)
        return;
    const uint8_t wanted = show ? 1 : 0;
    if (cursorState != wanted)
        return;
    if (restorePosition) {
        if (show)
            restoreMousePosition();
        else
            saveMousePosition();
    }
    setSystemCursorVisible(show);
    cursorState = show ? 0 : 1;
}

void nControlMouse::saveMousePosition()
{
    appkit::cursorService().getPosition(savedX, savedY);
}

void nControlMouse::restoreMousePosition()
{
    // Whole screen pixels, as the warp takes them.
    appkit::cursorService().warp(std::trunc(savedX), std::trunc(savedY));
}

void nControlMouse::moveSavedPosition(double dx, double dy)
{
    savedX += dx;
    savedY += dy;
}

void nControlMouse::setSystemCursorVisible(bool visible)
{
    if (visible)
        appkit::cursorService().show();
    else
        appkit::cursorService().hide();
}
