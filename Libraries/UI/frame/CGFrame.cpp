/*
 * Offers frame events to the editor's callback around the toolkit's own handling. A press is
 * turned into a control tag and shown to the callback, which may consume it; a lost focus is
 * reported and then still handled by the toolkit. Without a callback both go straight to CFrame.
 */
#include "CGFrame.h"

#include <cmath>
#include <cstring>

#include "DragSource.h"
#include "PlatformDialogs.h"
#include "iVSTFrameCallbackInterface.h"

CGFrame::CGFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor, bool isNSView,
    iVSTFrameCallbackInterface* callback)
    : CFrame(size, systemWindow, editor), frameCallback(callback), nsView(isNSView)
{
    // The framework's drags out of the editor and its help books, from the first frame on.
    installFrameworkDragAndDrop();
    registerHelpBooks();
}

long CGFrame::notify(CBaseObject* sender, const char* message)
{
    if (message && std::strcmp(message, kMsgLooseFocus) == 0 && frameCallback)
        frameCallback->frameCallback(iVSTFrameCallbackInterface::kFrameLostFocus, 0);
    return CFrame::notify(sender, message);
}

namespace {
// Whole frame coordinates for the tag lookup; points far outside give no tag.
bool toWhole(CCoord v, int32_t& out)
{
    // The range test comes before the cast, because converting a value that int32_t cannot hold is
    // undefined. 12.9 becomes 12, while NaN and infinities are refused.
    if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0)
        return false;
    out = int32_t(v);
    return true;
}
} // namespace

CMouseEventResult CGFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    int32_t x = 0, y = 0;
    if (frameCallback && toWhole(where.x, x) && toWhole(where.y, y)) {
        // -1 means no tag: getTagAtPoint leaves it unchanged when no control lies under the point,
        // and the press then goes to CFrame.
        int32_t tag = -1;
        frameCallback->getTagAtPoint(x, y, tag);
        if (tag != -1 && frameCallback->frameCallback(iVSTFrameCallbackInterface::kFrameMouseDownOnTag, tag) != 0)
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return CFrame::onMouseDown(where, buttons);
}

bool CGFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
    const CButtonState& buttons)
{
    if (CView* modal = getModalView())
        return modal->onWheel(where, axis, distance, buttons);
    if (CView* view = getViewAt(where, false))
        return view->onWheel(where, axis, distance, buttons);
    return false;
}

CViewListEntry* CGFrame::getChildList()
{
    return firstEntry;
}

bool CGFrame::isTypeOf(const char* className) const
{
    // Answers for its own name first, then for the names CFrame accepts.
    return (className && std::strcmp(className, "CGFrame") == 0) || CFrame::isTypeOf(className);
}
