/*
 * Scrolls a page's children by moving their rectangles, and draws and drags the bars that show the
 * position. Mouse and wheel handlers turn a gesture into a position from 0 to 1 and post it as a
 * pending value plus a request. drawRect later takes the request, shifts the children, draws them
 * and paints the bars on top. The content extents, the shown flags and the applied positions are
 * shared between both sides. Whether a bar shows is decided at the end of a draw, so the room it
 * takes counts from the next scroll onwards.
 */
#include "ScrollBox.h"

#include <algorithm>
#include <cmath>

#include "CDrawContext.h"
#include "CFrame.h"
#include "ControlSettings.h"

namespace {

constexpr uint32_t kThumbColour = 0xff402e16u;
constexpr CCoord kBar = nScrollBox::kScrollBarWidth;

// NaN needs its own test: std::clamp only compares, so it would hand NaN back unchanged. Here it
// becomes 0.
float clamp01(float v)
{
    return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
}

// The mouseable area is kept apart from the view's rectangle, so both have to move or clicks would
// still land at the old place. A child's own, differently sized mouseable area is replaced by its
// full rectangle.
void moveView(CView* view, CCoord dx, CCoord dy)
{
    CRect r = view->getViewRect();
    r.offset(dx, dy);
    view->setViewSize(r, true);
    view->setMouseableArea(r);
}

} // namespace

nScrollBox::nScrollBox(const CRect& size, CFrame* frame, long tag, CControlListener* listener,
    bool horizontalScrolling, bool verticalScrolling)
    : nPage(size, frame, tag, 0, nullptr, 0),
      horizontalEnabled(horizontalScrolling),
      verticalEnabled(verticalScrolling),
      listener(listener)
{
    setTransparency(true);
}

nScrollBox::~nScrollBox() = default;

int nScrollBox::getScrollBarWidth() const
{
    return scrollBarWidth;
}

bool nScrollBox::isHorizontalBarShown() const
{
    return horizontalShown.load(std::memory_order_acquire);
}

bool nScrollBox::isVerticalBarShown() const
{
    return verticalShown.load(std::memory_order_acquire);
}

void nScrollBox::setHorizontalScrollEnabled(bool on)
{
    horizontalEnabled.store(on);
}

void nScrollBox::setVerticalScrollEnabled(bool on)
{
    verticalEnabled.store(on);
}

// A measured extent already includes the right or bottom margin. When margins change after the
// content was measured, setContentSize(0, 0) is needed for the extents to be worked out again.
void nScrollBox::setMargins(float left, float top, float right, float bottom)
{
    leftMargin.store(left);
    topMargin.store(top);
    rightMargin.store(right);
    bottomMargin.store(bottom);
}

void nScrollBox::setContentSize(float width, float height)
{
    contentWidth.store(width);
    contentHeight.store(height);
}

// The position is stored before the request is raised, and applyHorizontalScroll takes them in the
// opposite order. A position posted in between is therefore either used at once or leaves a
// request for the next draw.
void nScrollBox::setHorizontalScroll(float position)
{
    pendingHorizontal.exchange(position, std::memory_order_acq_rel);
    horizontalRequest.raise();
}

void nScrollBox::setVerticalScroll(float position)
{
    pendingVertical.exchange(position, std::memory_order_acq_rel);
    verticalRequest.raise();
}

// Null and duplicates are ignored, as a view listed twice would move twice per scroll. The list
// holds plain pointers, so a view has to be removed before it is destroyed. The guard keeps the
// list steady while a draw walks it.
void nScrollBox::addScrollAlongView(CView* view)
{
    CViewTreeGuard guard(treeFrame());
    if (view && std::find(scrollAlong.begin(), scrollAlong.end(), view) == scrollAlong.end())
        scrollAlong.push_back(view);
}

void nScrollBox::removeScrollAlongView(CView* view)
{
    CViewTreeGuard guard(treeFrame());
    scrollAlong.erase(std::remove(scrollAlong.begin(), scrollAlong.end(), view), scrollAlong.end());
}

bool nScrollBox::isDirectChild(CView* view) const
{
    return view && isChild(view, false);
}

// An extent of 0 means "not measured yet"; any other value is kept, so added or resized children
// count only after it is set back to 0. Children that fail a hit test at their own top left corner
// are left out. With the furthest right edge at 500 and a right margin of 10 the result is 510.
void nScrollBox::computeContentWidth()
{
    if (contentWidth.load() != 0)
        return;
    CViewTreeGuard guard(treeFrame());
    CCoord right = 0;
    for (CViewListEntry* e = firstEntry; e; e = e->next) {
        const CRect& r = e->view->getViewRect();
        if (e->view->hitTest(r.topLeft(), -1))
            right = std::max(right, r.right);
    }
    contentWidth.store(float(right + rightMargin.load()));
}

// Each axis has its own 0 test, so a subclass can fix one extent and have the other measured.
void nScrollBox::computeContentHeight()
{
    if (contentHeight.load() != 0)
        return;
    CViewTreeGuard guard(treeFrame());
    CCoord bottom = 0;
    for (CViewListEntry* e = firstEntry; e; e = e->next) {
        const CRect& r = e->view->getViewRect();
        if (e->view->hitTest(r.topLeft(), -1))
            bottom = std::max(bottom, r.bottom);
    }
    contentHeight.store(float(bottom + bottomMargin.load()));
}

void nScrollBox::drawScrollBars(CDrawContext* context)
{
    computeContentWidth();
    computeContentHeight();
    const bool wasHorizontal = horizontalShown.load();
    const bool wasVertical = verticalShown.load();
    // The horizontal test uses the vertical bar's state from the previous draw, the vertical test
    // below uses the fresh horizontal one. With a 200 by 100 box and content of 195 by 300, the
    // first draw shows only the vertical bar (195 is not above 200); the second shows both, since
    // 195 exceeds 187.
    const bool showHorizontal =
        horizontalEnabled.load() && contentWidth.load() > size.width() - (wasVertical ? kBar : 0);
    horizontalShown.store(showHorizontal);
    if (showHorizontal)
        drawHorizontalBar(context);
    const bool showVertical =
        verticalEnabled.load() && contentHeight.load() > size.height() - (showHorizontal ? kBar : 0);
    verticalShown.store(showVertical);
    if (showVertical)
        drawVerticalBar(context);
    // A bar that came or went changes the visible extent: apply the positions again.
    if (showHorizontal != wasHorizontal)
        horizontalRequest.raise();
    if (showVertical != wasVertical)
        verticalRequest.raise();
}

// The thumb's length is the visible share of the content, at least minimumThumbFraction of the
// track. For a width of 200, content of 500 and no vertical bar, f is 0.4 and the track 192. At
// position 1 the span runs from 119.2 to 196, and the 4 point inset at each end leaves a thumb
// from 123.2 to 192.
void nScrollBox::drawHorizontalBar(CDrawContext* context)
{
    const CCoord v = verticalBarTake();
    const float content = contentWidth.load();
    const float f = content > 0 ? std::clamp(float((size.width() - v) / content), minimumThumbFraction, 1.f) : 1.f;
    const CCoord track = std::trunc(size.width() - 8 - v);
    if (track <= 0)
        return;  // no room for a thumb in a box of 8 units or less
    const CCoord x0 = size.left + 4 + (1 - f) * horizontalPosition.load() * track;
    context->setFillColor(CColor(kThumbColour));
    context->drawRect(CRect(x0 + 4, size.bottom - kBar + 4, x0 + f * track - 4, size.bottom - 4), kDrawFilled);
}

void nScrollBox::drawVerticalBar(CDrawContext* context)
{
    const CCoord u = horizontalBarTake();
    const float content = contentHeight.load();
    const float f = content > 0 ? std::clamp(float((size.height() - u) / content), minimumThumbFraction, 1.f) : 1.f;
    // Unlike the horizontal track, this one gives up no room to the other bar: the corner belongs
    // to the vertical bar. onMouseMoved measures vertical drags over the same length, and the two
    // must stay equal.
    const CCoord track = std::trunc(size.height() - 8);
    if (track <= 0)
        return;
    const CCoord y0 = size.top + 4 + (1 - f) * verticalPosition.load() * track;
    context->setFillColor(CColor(kThumbColour));
    context->drawRect(CRect(size.right - kBar + 4, y0 + 4, size.right - 4, y0 + f * track - 4), kDrawFilled);
}

// Runs inside drawRect's guard and takes the guard again, as computeContentWidth does, so the
// view-tree lock has to allow nesting.
void nScrollBox::applyHorizontalScroll()
{
    if (!horizontalRequest.consume())
        return;
    const float p = pendingHorizontal.load(std::memory_order_acquire);
    computeContentWidth();
    CViewTreeGuard guard(treeFrame());
    // The request is already consumed here, but the pending position stays. When drawScrollBars
    // first shows the bar it raises the request again, and a position posted too early is applied
    // then.
    if (!horizontalShown.load() || !firstEntry)
        return;
    // The first and last children in list order stand for the content's edges, so the order of the
    // children matters to the limits. A move of 0 leaves the stored position alone, which keeps it
    // in step with where the children are.
    if (shiftHorizontally(p, firstEntry->view->getViewRect().left, lastEntry->view->getViewRect().right) == 0)
        return;
    horizontalPosition.store(clamp01(p));
    invalid();
    setDirty(true);
}

// Only the end the content moves towards is limited. With extent and contentEnd 500, length 200,
// another bar of 13 and no margins, the range is 313. Going from 0 to 1.2 gives -375.6, which
// would leave the end at 124.4, short of 187; adding 62.6 brings the move back to -313.
CCoord nScrollBox::scrollDelta(float from, float to, CCoord extent, CCoord length, CCoord otherBar,
    CCoord leadMargin, CCoord trailMargin, CCoord contentStart, CCoord contentEnd)
{
    CCoord delta = (from - to) * (extent - length + otherBar - leadMargin);
    if (delta < 0) {
        const CCoord end = contentEnd + delta;
        if (end + trailMargin < length - otherBar)
            delta += (length - otherBar) - end - trailMargin;
    } else if (delta > 0) {
        const CCoord start = contentStart + delta;
        if (start - leadMargin > 0)
            delta -= start - leadMargin;
    }
    return std::roundf(float(delta));
}

CCoord nScrollBox::shiftHorizontally(float p, CCoord contentLeft, CCoord contentRight)
{
    const CCoord delta = scrollDelta(horizontalPosition.load(), p, contentWidth.load(), size.width(),
        verticalBarTake(), leftMargin.load(), rightMargin.load(), contentLeft, contentRight);
    if (delta == 0)
        return 0;
    for (CViewListEntry* e = firstEntry; e; e = e->next)
        if (!e->view->isTypeOf("nTableInsert"))
            moveView(e->view, delta, 0);
    for (CView* view : scrollAlong)
        moveView(view, delta, 0);
    return delta;
}

void nScrollBox::applyVerticalScroll()
{
    // Cleared before the request is looked at, so the value describes the latest draw alone and is
    // 0 when that draw moved nothing vertically.
    lastVerticalDelta.store(0);
    if (!verticalRequest.consume())
        return;
    const float p = pendingVertical.load(std::memory_order_acquire);
    computeContentHeight();
    CViewTreeGuard guard(treeFrame());
    if (!verticalShown.load() || !firstEntry)
        return;
    const CCoord delta = scrollDelta(verticalPosition.load(), p, contentHeight.load(), size.height(),
        horizontalBarTake(), topMargin.load(), bottomMargin.load(), firstEntry->view->getViewRect().top,
        lastEntry->view->getViewRect().bottom);
    if (delta == 0)
        return;
    lastVerticalDelta.store(float(delta));
    // Table inserts move here too, unlike in shiftHorizontally, and the scroll-along views stay.
    for (CViewListEntry* e = firstEntry; e; e = e->next)
        moveView(e->view, 0, delta);
    verticalPosition.store(clamp01(p));
    invalid();
    setDirty(true);
}

// Divides by the same range scrollDelta multiplies by, so the resulting move equals the child's
// offset. With a range of 313, a child 100 points right of the first one gives about 0.319, and a
// scroll from 0 then moves 100 points.
void nScrollBox::scrollToChildHorizontally(CView* child)
{
    CViewTreeGuard guard(treeFrame());
    if (!isDirectChild(child))
        return;
    computeContentWidth();
    const CCoord denominator =
        contentWidth.load() - size.width() + verticalBarTake() - leftMargin.load();
    // Measured from the first child rather than from the box, so the offset does not depend on how
    // far the content is scrolled now.
    const CCoord offset = child->getViewRect().left - firstEntry->view->getViewRect().left;
    setHorizontalScroll(denominator > 0 ? clamp01(float(offset / denominator)) : 0.f);
}

void nScrollBox::scrollToChildVertically(CView* child)
{
    CViewTreeGuard guard(treeFrame());
    if (!isDirectChild(child))
        return;
    computeContentHeight();
    const CCoord denominator =
        contentHeight.load() - size.height() + horizontalBarTake() - topMargin.load();
    const CCoord offset = child->getViewRect().top - firstEntry->view->getViewRect().top;
    setVerticalScroll(denominator > 0 ? clamp01(float(offset / denominator)) : 0.f);
}

// Requests are applied before the children draw, so they appear at their new places, and even when
// the box is hidden or has no context.
void nScrollBox::drawRect(CDrawContext* context, const CRect& updateRect)
{
    CViewTreeGuard guard(treeFrame());
    applyHorizontalScroll();
    applyVerticalScroll();
    if (isHidden() || !context)
        return;
    nPage::drawRect(context, updateRect);
    drawScrollBars(context);
}

// A press on a bar starts a drag and at once moves to the pressed point through onMouseMoved. The
// corner goes to the vertical bar, because the horizontal test stops short of it. A bar reacts
// only if its axis is enabled and the content exceeds the visible length.
CMouseEventResult nScrollBox::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (isHidden())
        return kMouseEventNotHandled;
    CViewTreeGuard guard(treeFrame());
    const CCoord v = verticalBarTake(), u = horizontalBarTake();
    draggingHorizontal = draggingVertical = false;
    if (where.y >= size.bottom - kBar && where.x < size.right - v) {
        computeContentWidth();
        draggingHorizontal = horizontalEnabled.load() && size.width() - v < contentWidth.load();
    }
    if (where.x >= size.right - kBar) {
        computeContentHeight();
        draggingVertical = verticalEnabled.load() && size.height() - u < contentHeight.load();
    }
    if (draggingHorizontal || draggingVertical)
        return onMouseMoved(where, buttons);
    return nPage::onMouseDown(where, buttons);
}

CMouseEventResult nScrollBox::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (draggingHorizontal || draggingVertical) {
        // A box of 8 units or less has no track to follow.
        if (draggingHorizontal) {
            const double track = (size.width() - verticalBarTake()) - 8;
            // In a box 200 wide without a vertical bar the track is 192, so a pointer 100 points
            // from the left edge gives 96 / 192 = 0.5. A pointer beyond the track gives a value
            // outside 0 to 1, which is limited when applied.
            if (track > 0)
                setHorizontalScroll(float(((where.x - size.left) - 4) / track));
        }
        if (draggingVertical) {
            const double track = size.height() - 8;
            if (track > 0)
                setVerticalScroll(float(((where.y - size.top) - 4) / track));
        }
        return kMouseEventHandled;
    }
    CViewTreeGuard guard(treeFrame());
    return nPage::onMouseMoved(where, buttons);
}

// The page gets the release even after a drag. The result is then reported as handled, since the
// press was the box's own.
CMouseEventResult nScrollBox::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    const bool wasDragging = draggingHorizontal || draggingVertical;
    draggingHorizontal = draggingVertical = false;
    CViewTreeGuard guard(treeFrame());
    const CMouseEventResult result = nPage::onMouseUp(where, buttons);
    return wasDragging && result == kMouseEventNotHandled ? kMouseEventHandled : result;
}

bool nScrollBox::forwardWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
    const CButtonState& buttons)
{
    forwarding.store(true);
    bool taken = false;
    if (!isHidden()) {
        CViewTreeGuard guard(treeFrame());
        // Names the base class explicitly: a virtual call would come back to this box's onWheel
        // and from there to forwardWheel without end.
        taken = CViewContainer::onWheel(where, axis, distance, buttons);
    }
    forwarding.store(false);
    return taken;
}

bool nScrollBox::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons)
{
    if (horizontalEnabled.load() || verticalEnabled.load())
        return onWheel(where, kMouseWheelAxisY, distance, buttons);
    return forwardWheel(where, kMouseWheelAxisY, distance, buttons);
}

bool nScrollBox::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
    const CButtonState& buttons)
{
    if (!horizontalEnabled.load() && !verticalEnabled.load())
        return forwardWheel(where, axis, distance, buttons);
    // A focused view inside the box loses the focus before the scroll moves it. Focus on the box
    // itself or elsewhere stays.
    if (CFrame* f = getFrame()) {
        CView* focus = f->getFocusView();
        if (focus && focus != this && isChild(focus, true))
            f->setFocusView(nullptr);
    }
    // A positive distance goes towards the start: from 0.5, a distance of 1 asks for 0.4, or 0.499
    // with the fine modifier.
    const float step = holdsModifier(buttons, fineModifier) ? 0.001f : 0.1f;
    if (axis == kMouseWheelAxisY) {
        setVerticalScroll(verticalPosition.load() - distance * step);
        return true;
    }
    if (axis == kMouseWheelAxisX) {
        setHorizontalScroll(horizontalPosition.load() - distance * step);
        return true;
    }
    return false;
}

void nScrollBox::setViewSize(const CRect& rect, bool invalidate)
{
    setHorizontalScroll(0);
    setVerticalScroll(0);
    nPage::setViewSize(rect, invalidate);
}

// Points over a shown bar belong to the box, so a child lying beneath the bar is not found there.
CView* nScrollBox::getViewAt(const CPoint& where, bool deep) const
{
    if ((horizontalShown.load() && where.y > size.bottom - kBar) ||
        (verticalShown.load() && where.x > size.right - kBar))
        return const_cast<nScrollBox*>(this);
    return nPage::getViewAt(where, deep);
}
