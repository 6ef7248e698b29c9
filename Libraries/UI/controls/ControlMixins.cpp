/*
 * Draws the highlight frames and manages the hidden cursor for controls that mix these classes in.
 * The cursor side is a two-state switch: hiding saves the mouse position, showing warps back to
 * it, and a drag that leaves the frame warps back while the cursor stays hidden. All cursor work
 * goes through the one cursor service of appkit, so the saved position is in that service's
 * coordinates, not in a view's.
 */
#include "ControlMixins.h"

#include <cmath>

#include "CDrawContext.h"
#include "CFrame.h"
#include "Services.h"
#include "VGEditor.h"

namespace {

// The frame's rectangle in layout units: an OpenGL frame is sized in zoomed points.
CRect frameRectInLayoutUnits(CFrame* frame)
{
    // With a zoom of 2, an 800 by 600 frame becomes 400 by 300, which can be compared with layout
    // points; a zoom of 0 or less leaves the rectangle unscaled.
    CRect r = frame->getViewRect();
    if (frame->isTypeOf("OGLFrame"))
        if (auto* editor = dynamic_cast<VGEditor*>(frame->getEditor()))
            if (float zoom = editor->getZoom(); zoom > 0)
                r.scale(1.0 / zoom);
    return r;
}

} // namespace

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
    // The state starts at 0, so showing before any hiding returns here and never warps to an
    // unsaved position.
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

bool nControlMouse::restoreOutsideFrame(const CView& view, const CPoint& point)
{
    CFrame* frame = view.getFrame();
    if (!isHidingEnabled() || !frame)
        return false;
    CPoint p = point;
    view.localToFrame(p);
    if (frameRectInLayoutUnits(frame).pointInsideWithEdges(p))
        return false;
    // cursorState is left alone, so the later showCursor(true, ...) still takes effect.
    restoreMousePosition();
    return true;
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
