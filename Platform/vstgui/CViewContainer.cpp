/*
 * Keeps child views in a doubly linked list ordered from back to front and passes drawing, mouse,
 * wheel, drag and focus traffic on to them. Drawing runs from the first entry and hit testing from
 * the last, so the view added latest is on top in both. Points arrive in the parent's coordinates
 * and are converted one level at a time, with nested containers repeating the step for their own
 * children. The children that hold the mouse press, the hover and the drag are remembered between
 * events, and those pointers must be cleared when a child leaves. Changes to the list and to sizes
 * take the frame's tree lock while the container is attached.
 */
#include "CViewContainer.h"

#include <cstring>

#include "CBitmap.h"
#include "CControl.h"
#include "CDrawContext.h"
#include "CFrame.h"

// A container outside the tree is drawn by nobody, and its frame may be gone.
CViewContainer::TreeGuard::TreeGuard(const CViewContainer* container)
    : frame(container->attachedFlag ? container->frame : nullptr)
{
    if (frame)
        frame->lockViewTree();
}

CViewContainer::TreeGuard::~TreeGuard()
{
    // Uses the frame stored at construction, so lock and unlock stay paired even if the container
    // is detached while the guard lives.
    if (frame)
        frame->unlockViewTree();
}

CViewContainer::CViewContainer(const CRect& size, CFrame* f, CBitmap* bitmap) : CView(size)
{
    // Having a frame isn't being attached: until attached runs, the guard takes no lock and redraw
    // requests are dropped.
    frame = f;
    if (bitmap)
        setBackground(bitmap);
}

CViewContainer::CViewContainer(const CViewContainer& other)
    : CView(other), backgroundColor(other.backgroundColor), backgroundOffset(other.backgroundOffset), offscreen(other.offscreen)
{
    // Children are copied too, in the same order. The reference that comes with a new copy passes
    // to this container; the remembered mouse and drag targets start out null.
    for (CViewListEntry* e = other.firstEntry; e; e = e->next)
        if (CView* copy = e->view->newCopy())
            addView(copy);
}

CViewContainer::~CViewContainer()
{
    // The container holds one reference to a child and gives it up here. A view that has to
    // outlive the container needs a reference of its own, or must be taken out first with
    // withForget false.
    CViewContainer::removeAll(true);
}

bool CViewContainer::addView(CView* view)
{
    // On false the container has taken nothing over, so the view still belongs to the caller.
    if (!view || view == this || view->isAttached())
        return false;
    TreeGuard guard(this);
    auto* entry = new CViewListEntry{view, nullptr, lastEntry};
    if (lastEntry)
        lastEntry->next = entry;
    else
        firstEntry = entry;
    lastEntry = entry;
    ++count;
    // In a detached container the child is just listed; attached brings it into the tree later.
    // The redraw request has to follow this step, since an unattached view's request is dropped.
    if (attachedFlag)
        view->attached(this);
    view->invalid();
    return true;
}

void CViewContainer::forgetTransientView(CView* view)
{
    // A pointer left behind would send the next mouse or drag event to a view that may already be
    // destroyed.
    if (mouseDownView == view)
        mouseDownView = nullptr;
    if (hoverView == view)
        hoverView = nullptr;
    if (dropTarget == view)
        dropTarget = nullptr;
}

bool CViewContainer::removeView(CView* view, bool withForget)
{
    CViewListEntry* entry = firstEntry;
    while (entry && entry->view != view)
        entry = entry->next;
    if (!entry)
        return false;
    TreeGuard guard(this);
    // Must come before removed, which clears the frame that the redraw request goes through.
    view->invalid();
    if (view->isAttached())
        view->removed(this);
    forgetTransientView(view);
    (entry->previous ? entry->previous->next : firstEntry) = entry->next;
    (entry->next ? entry->next->previous : lastEntry) = entry->previous;
    delete entry;
    --count;
    // Last, because it may destroy the view; by now neither the list nor the remembered targets
    // refer to it.
    if (withForget)
        view->forget();
    return true;
}

bool CViewContainer::removeAll(bool withForget)
{
    TreeGuard guard(this);
    // Takes entries off the front and leaves the list whole before forget, so code run by a dying
    // view finds a valid list. Unlike removeView, the loop makes no redraw request itself. An
    // empty container also answers true.
    while (firstEntry) {
        CViewListEntry* entry = firstEntry;
        CView* view = entry->view;
        if (view->isAttached())
            view->removed(this);
        forgetTransientView(view);
        firstEntry = entry->next;
        if (firstEntry)
            firstEntry->previous = nullptr;
        else
            lastEntry = nullptr;
        delete entry;
        --count;
        if (withForget)
            view->forget();
    }
    return true;
}

bool CViewContainer::isChild(CView* view, bool deep) const
{
    for (CViewListEntry* e = firstEntry; e; e = e->next) {
        if (e->view == view)
            return true;
        if (deep)
            if (auto* c = dynamic_cast<CViewContainer*>(e->view); c && c->isChild(view, true))
                return true;
    }
    return false;
}

int32_t CViewContainer::getNbViews() const
{
    return count;
}

CView* CViewContainer::getView(int32_t index) const
{
    if (index < 0)
        return nullptr;
    // The index counts down as the walk goes on: for 2 the tests see 2, 1, 0 and the third entry
    // is returned. An index past the end gives null.
    for (CViewListEntry* e = firstEntry; e; e = e->next)
        if (index-- == 0)
            return e->view;
    return nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where, bool deep) const
{
    CPoint local = toChildSpace(where);
    for (CViewListEntry* e = lastEntry; e; e = e->previous) {
        CView* v = e->view;
        if (!v->isVisible())
            continue;
        CRect area;
        v->getMouseableArea(area);
        if (!area.pointInsideWithEdges(local))
            continue;
        // If nothing inside a nested container is hit, the container itself is the answer.
        // Children with the mouse disabled are found as well, unlike in hitTestSubViews.
        if (deep)
            if (auto* c = dynamic_cast<CViewContainer*>(v))
                if (CView* inner = c->getViewAt(local, true))
                    return inner;
        return v;
    }
    return nullptr;
}

CViewContainer* CViewContainer::getContainerAt(const CPoint& where, bool deep) const
{
    CPoint local = toChildSpace(where);
    for (CViewListEntry* e = lastEntry; e; e = e->previous) {
        auto* c = dynamic_cast<CViewContainer*>(e->view);
        if (!c || !c->isVisible() || !c->getViewRect().pointInsideWithEdges(local))
            continue;
        if (deep)
            if (CViewContainer* inner = c->getContainerAt(local, true))
                return inner;
        return c;
    }
    // Falls back to this container even when the point lies outside it, so the result is never
    // null.
    return const_cast<CViewContainer*>(this);
}

void CViewContainer::setBackgroundColor(const CColor& colour)
{
    backgroundColor = colour;
    setDirty(true);
}

CColor CViewContainer::getBackgroundColor() const { return backgroundColor; }
void CViewContainer::setBackgroundOffset(const CPoint& p) { backgroundOffset = p; }
const CPoint& CViewContainer::getBackgroundOffset() const { return backgroundOffset; }

void CViewContainer::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    if (background) {
        // The bitmap's source point moves with rect, so a partial redraw lines up with a full one:
        // with no offset, a piece starting at (30, 10) is taken from (30, 10) in the bitmap. A
        // bitmap takes precedence over the colour.
        background->draw(context, rect, CPoint(rect.left + backgroundOffset.x, rect.top + backgroundOffset.y));
    } else if (!transparent) {
        context->setFillColor(backgroundColor);
        context->drawRect(rect, kDrawFilled);
    }
}

void CViewContainer::useOffscreen(bool on) { offscreen = on; }

bool CViewContainer::checkUpdateRect(CView* view, const CRect& rect) const
{
    return view->isVisible() && view->checkUpdate(rect);
}

bool CViewContainer::hitTestSubViews(const CPoint& where, const CButtonState& buttons)
{
    CPoint local = toChildSpace(where);
    for (CViewListEntry* e = lastEntry; e; e = e->previous) {
        CView* v = e->view;
        if (v->isVisible() && v->getMouseEnabled() && v->hitTest(local, buttons))
            return true;
    }
    return false;
}

void CViewContainer::draw(CDrawContext* context)
{
    drawRect(context, size);
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (!context)
        return;
    // Restores the caller's clip and offset on the way out, including the early return.
    CDrawContextStateSaver saver(context);
    CRect clip;
    context->getClipRect(clip);
    clip.bound(size);
    clip.bound(updateRect);
    if (clip.isEmpty()) {
        setDirty(false);
        return;
    }
    // The clip is set in the parent's space before the origin moves to this container; local is
    // the same area in child space. For a container at 10,10 to 110,60 and an update of 50,0 to
    // 200,30, the clip is 50,10 to 110,30 and local is 40,0 to 100,20.
    context->setClipRect(clip);
    const CPoint outer = context->getOffset();
    context->setOffset(CPoint(outer.x + size.left, outer.y + size.top));
    CRect local = clip;
    local.offset(-size.left, -size.top);

    drawBackgroundRect(context, local);
    for (CViewListEntry* e = firstEntry; e; e = e->next) {
        CView* v = e->view;
        if (!checkUpdateRect(v, local))
            continue;
        CRect childArea;
        v->getViewSize(childArea);
        childArea.bound(local);
        if (childArea.isEmpty())
            continue;
        // Replaces the previous child's clip, so none has to be restored between children. Being
        // cut to local, it also keeps a child from painting outside the container.
        context->setClipRect(childArea);
        v->drawRect(context, childArea);
    }
    // Clears the container's own flag alone. Children clear theirs when drawn, so one that was
    // skipped stays dirty.
    CView::setDirty(false);
}

bool CViewContainer::isDirty() const
{
    if (CView::isDirty())
        return true;
    for (CViewListEntry* e = firstEntry; e; e = e->next)
        if (e->view->isVisible() && e->view->isDirty())
            return true;
    return false;
}

bool CViewContainer::invalidateDirtyViews()
{
    if (!isVisible())
        return false;
    // A dirty container asks for its whole rectangle, which covers the children, so there is no
    // need to go down into them.
    if (CView::isDirty()) {
        invalid();
        return true;
    }
    bool found = false;
    for (CViewListEntry* e = firstEntry; e; e = e->next) {
        CView* v = e->view;
        if (!v->isVisible())
            continue;
        if (auto* c = dynamic_cast<CViewContainer*>(v)) {
            // The call stands on the right of |=, so it runs even when found is already true; a
            // short-circuiting || would leave later containers unasked.
            found |= c->invalidateDirtyViews();
        } else if (v->isDirty()) {
            v->invalid();
            found = true;
        }
    }
    return found;
}

bool CViewContainer::advanceNextFocusView(CView* oldFocus, bool reverse)
{
    CFrame* f = frame;
    // With no old focus the first candidate wins; otherwise entries are passed over until the old
    // view, or the container holding it, has been met. In the order A, a container with B and C,
    // then D, going forward from C finds nothing more inside the container and moves on to D.
    // False means this level is exhausted; there is no wrap to the start.
    bool pastOld = oldFocus == nullptr;
    for (CViewListEntry* e = reverse ? lastEntry : firstEntry; e; e = reverse ? e->previous : e->next) {
        CView* v = e->view;
        auto* container = dynamic_cast<CViewContainer*>(v);
        if (!pastOld) {
            if (v == oldFocus) {
                pastOld = true;
            } else if (container && container->isParentOf(oldFocus)) {
                if (container->advanceNextFocusView(oldFocus, reverse))
                    return true;
                pastOld = true;
            }
            continue;
        }
        if (!v->isVisible())
            continue;
        if (v->wantsFocus()) {
            if (f)
                f->setFocusView(v);
            // A text edit opens its platform field in takeFocus, so moving the focus to one starts
            // editing at once.
            if (v->isTypeOf("CTextEdit"))
                if (auto* control = dynamic_cast<CControl*>(v)) {
                    control->beginEdit();
                    control->takeFocus();
                }
            return true;
        }
        if (container && container->advanceNextFocusView(nullptr, reverse))
            return true;
    }
    return false;
}

CMouseEventResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The topmost visible, mouse-enabled child that accepts the point gets the click.
    CPoint local = toChildSpace(where);
    for (CViewListEntry* e = lastEntry; e; e = e->previous) {
        CView* v = e->view;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local, buttons))
            continue;
        // A right click or a modifier click goes to a control's listener first.
        if (buttons & kModifierClickMask)
            if (auto* control = dynamic_cast<CControl*>(v); control && control->getListener())
                if (control->getListener()->controlModifierClicked(control, buttons) != 0)
                    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        // The child gets a copy of the point, so its changes don't reach the caller or the
        // listener step above.
        CPoint p = local;
        CMouseEventResult result = v->onMouseDown(p, buttons);
        // Just this answer captures the mouse for later moves and the release. Whatever the
        // answer, the click goes no further to views beneath.
        if (result == kMouseEventHandled)
            mouseDownView = v;
        return result;
    }
    return kMouseEventNotHandled;
}

CMouseEventResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    CView* v = mouseDownView;
    if (!v)
        return kMouseEventNotHandled;
    // Cleared before the call, so the handler may remove the view or begin another press. No hit
    // test is made: the release reaches the pressed child wherever the pointer is.
    mouseDownView = nullptr;
    CPoint p = toChildSpace(where);
    return v->onMouseUp(p, buttons);
}

CMouseEventResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    CPoint local = toChildSpace(where);
    if (CView* v = mouseDownView) {
        CPoint p = local;
        CMouseEventResult result = v->onMouseMoved(p, buttons);
        // A child that stops handling moves loses the capture, and with it the mouse-up. During a
        // capture the hover view isn't updated.
        if (result != kMouseEventHandled)
            mouseDownView = nullptr;
        return result;
    }
    CView* under = nullptr;
    for (CViewListEntry* e = lastEntry; e && !under; e = e->previous) {
        CView* v = e->view;
        if (v->isVisible() && v->getMouseEnabled() && v->hitTest(local, buttons))
            under = v;
    }
    // Going from one child to another gives exit on the old, enter on the new, then the move on
    // the new. Over empty space there is just the exit.
    if (under != hoverView) {
        if (hoverView) {
            CPoint p = local;
            hoverView->onMouseExited(p, buttons);
        }
        hoverView = under;
        if (under) {
            CPoint p = local;
            under->onMouseEntered(p, buttons);
        }
    }
    if (!under)
        return kMouseEventNotHandled;
    CPoint p = local;
    return under->onMouseMoved(p, buttons);
}

CMouseEventResult CViewContainer::onMouseExited(CPoint& where, const CButtonState& buttons)
{
    if (hoverView) {
        CPoint p = toChildSpace(where);
        CView* v = hoverView;
        hoverView = nullptr;
        v->onMouseExited(p, buttons);
    }
    return kMouseEventHandled;
}

bool CViewContainer::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
    const CButtonState& buttons)
{
    CPoint local = toChildSpace(where);
    for (CViewListEntry* e = lastEntry; e; e = e->previous) {
        CView* v = e->view;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local, buttons))
            continue;
        // Unlike a click, an unused wheel turn falls through to the next child beneath the point.
        if (v->onWheel(local, axis, distance, buttons))
            return true;
    }
    return false;
}

bool CViewContainer::onDrop(CDragContainer* drag, const CPoint& where)
{
    if (!frame || !frame->isDropActive())
        return false;
    CPoint local = toChildSpace(where);
    // getViewAt converts the point itself, so it takes where; passing local would apply this
    // container's origin twice. The search is shallow because a nested container finds its own
    // target.
    CView* v = getViewAt(where, false);
    dropTarget = nullptr;
    return v ? v->onDrop(drag, local) : false;
}

int32_t CViewContainer::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    if (!frame || !frame->isDropActive())
        return 0;
    CPoint local = toChildSpace(where);
    // A target left from an earlier drag gets its leave before the new one is entered, keeping the
    // calls paired.
    if (dropTarget) {
        CView* old = dropTarget;
        dropTarget = nullptr;
        old->onDragLeave(drag, local);
    }
    dropTarget = getViewAt(where, false);
    return dropTarget ? dropTarget->onDragEnter(drag, local) : 0;
}

void CViewContainer::onDragLeave(CDragContainer* drag, const CPoint& where)
{
    if (CView* old = dropTarget) {
        dropTarget = nullptr;
        old->onDragLeave(drag, toChildSpace(where));
    }
}

int32_t CViewContainer::onDragMove(CDragContainer* drag, const CPoint& where)
{
    if (!frame || !frame->isDropActive())
        return 0;
    CPoint local = toChildSpace(where);
    CView* v = getViewAt(where, false);
    if (v != dropTarget) {
        if (CView* old = dropTarget) {
            dropTarget = nullptr;
            old->onDragLeave(drag, local);
        }
        dropTarget = v;
        // When the drag crosses to another child, the answer to its enter serves as the answer to
        // this move.
        return v ? v->onDragEnter(drag, local) : 0;
    }
    return v ? v->onDragMove(drag, local) : 0;
}

void CViewContainer::setViewSize(const CRect& rect, bool invalidate)
{
    TreeGuard guard(this);
    const CRect old = size;
    CView::setViewSize(rect, invalidate);
    const CCoord dw = rect.width() - old.width();
    const CCoord dh = rect.height() - old.height();
    // Child rectangles are relative to the container, so a move without a change of size leaves
    // them as they are.
    if (dw == 0 && dh == 0)
        return;
    for (CViewListEntry* e = firstEntry; e; e = e->next) {
        CView* v = e->view;
        const int32_t flags = v->getAutosizeFlags();
        if (flags == kAutosizeNone)
            continue;
        // Flags name the edges that follow the growth. If the container widens by 50, a child from
        // 10 to 60 becomes 10 to 110 with the right flag, and 60 to 110 with both left and right.
        CRect r = v->getViewRect();
        if (flags & kAutosizeLeft)
            r.left += dw;
        if (flags & kAutosizeRight)
            r.right += dw;
        if (flags & kAutosizeTop)
            r.top += dh;
        if (flags & kAutosizeBottom)
            r.bottom += dh;
        // The virtual call lets a nested container adjust its own children before
        // parentSizeChanged reports the finished size.
        v->setViewSize(r, invalidate);
        v->parentSizeChanged();
    }
}

bool CViewContainer::removed(CView* p)
{
    if (!attachedFlag)
        return false;
    // Children go first, while this container still has the parent and frame they are reached
    // through. They stay in the list and return with the next attached.
    for (CViewListEntry* e = firstEntry; e; e = e->next)
        if (e->view->isAttached())
            e->view->removed(this);
    mouseDownView = hoverView = dropTarget = nullptr;
    return CView::removed(p);
}

bool CViewContainer::attached(CView* p)
{
    // The base step comes first because children read their frame from this container.
    if (!CView::attached(p))
        return false;
    for (CViewListEntry* e = firstEntry; e; e = e->next)
        e->view->attached(this);
    return true;
}

bool CViewContainer::isTypeOf(const char* className) const
{
    // Falling back to the base lets a container answer to "CView" as well, so callers can ask for
    // any class along the chain.
    return (className && std::strcmp(className, "CViewContainer") == 0) || CView::isTypeOf(className);
}

CView* CViewContainer::newCopy() const
{
    return new CViewContainer(*this);
}
