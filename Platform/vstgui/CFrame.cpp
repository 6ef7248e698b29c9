/*
 * Acts as the root of the view tree: input enters here and goes to the modal view if one is set,
 * otherwise down the container or to the focus view. Redraw requests are merged into one pending
 * rectangle that takeInvalidRect hands over and clears. Mouse state and the pending area each have
 * their own mutex, while focus and modal view are atomics. The view-tree lock is separate and
 * recursive per thread, built from an owner id and a depth on top of the installed lock.
 */
#include "CFrame.h"

#include <cstring>

#include "Services.h"

CFrame::CFrame(const CRect& rect, void* systemWindow, VSTGUIEditorInterface* editor)
    : CViewContainer(CRect(0, 0, rect.width(), rect.height()), nullptr, nullptr),
      systemWindow(systemWindow),
      editor(editor)
{
    // The root is its own frame and counts as attached from construction on, with no parent to set
    // either.
    frame = this;
    attachedFlag = true;
    positionX = rect.left;
    positionY = rect.top;
}

CFrame::~CFrame()
{
    // Children go while the frame's own members still exist; by the time the base destructor runs,
    // the focus, modal and mutex members are gone.
    CFrame::removeAll(true);
    frame = nullptr;
    attachedFlag = false;
}

bool CFrame::isOpen() const
{
    return true;
}

void CFrame::idle()
{
    // The walk reads view rectangles that a drawing thread may move (scroll positions applied at
    // the next draw), so it holds the view-tree lock.
    CViewTreeGuard guard(this);
    invalidateDirtyViews();
}

uint32_t CFrame::getTicks() const
{
    // Multiplying before dividing keeps time below a second in whole-number arithmetic: 50 ms
    // gives 3000 / 1000 = 3 ticks.
    return uint32_t(appkit::clock().milliseconds() * 60 / 1000);
}

int32_t CFrame::getKnobMode() const
{
    return editor ? editor->getKnobMode() : 0;
}

bool CFrame::setPosition(CCoord x, CCoord y)
{
    positionX = x;
    positionY = y;
    return true;
}

bool CFrame::getPosition(CCoord& x, CCoord& y) const
{
    x = positionX;
    y = positionY;
    return true;
}

bool CFrame::setSize(CCoord width, CCoord height)
{
    if (width < 0 || height < 0)
        return false;
    setViewSize(CRect(0, 0, width, height), true);
    return true;
}

bool CFrame::getSize(CRect& rect) const
{
    // The view rectangle itself starts at (0, 0), so the position is added back: a 300 x 200 frame
    // placed at (10, 20) answers (10, 20, 310, 220).
    rect = CRect(positionX, positionY, positionX + size.width(), positionY + size.height());
    return true;
}

double CFrame::getScaleFactor() const
{
    return 1.0;
}

bool CFrame::setModalView(CView* view)
{
    CView* current = modalView.load();
    // Null passes and clears the modal view, and setting the current one again passes too.
    // Changing from one modal view to another needs a clearing call in between.
    if (view && current && current != view)
        return false;
    modalView.store(view);
    return true;
}

CView* CFrame::getModalView() const
{
    return modalView.load();
}

void CFrame::beginEdit(int32_t index)
{
    if (editor)
        editor->beginEdit(index);
}

void CFrame::endEdit(int32_t index)
{
    if (editor)
        editor->endEdit(index);
}

CPoint& CFrame::getCurrentMouseLocation(CPoint& where) const
{
    std::lock_guard<std::mutex> lock(mouseMutex);
    where = mouseLocation;
    return where;
}

CButtonState CFrame::getCurrentMouseButtons() const
{
    std::lock_guard<std::mutex> lock(mouseMutex);
    return mouseButtons;
}

void CFrame::setCurrentMouseLocation(const CPoint& where, CButtonState buttons)
{
    std::lock_guard<std::mutex> lock(mouseMutex);
    mouseLocation = where;
    mouseButtons = buttons;
}

void CFrame::setCursor(CCursorType type)
{
    cursor = type;
    appkit::cursorService().setShape(systemWindow, type);
}

void CFrame::setFocusView(CView* view)
{
    // The swap comes before the notice, so code run by looseFocus already finds the new view in
    // getFocusView. Setting the same view again notifies nobody.
    CView* old = focusView.exchange(view);
    if (old && old != view)
        old->looseFocus();
}

CView* CFrame::getFocusView() const
{
    return focusView.load();
}

void CFrame::setDragSourceView(CView* view)
{
    dragSourceView = view;
}

CView* CFrame::getDragSourceView() const
{
    return dragSourceView;
}

const std::vector<std::string>& CFrame::getAcceptedExtensions() const
{
    return acceptedExtensions;
}

void CFrame::addAcceptedExtension(const char* extension)
{
    if (extension)
        acceptedExtensions.emplace_back(extension);
}

void CFrame::setAcceptedExtensions(const std::vector<std::string>& extensions)
{
    // getAcceptedExtensions returns a reference to this very vector, so a caller may pass it
    // straight back; that case has nothing to copy.
    if (&extensions != &acceptedExtensions)
        acceptedExtensions = extensions;
}

void CFrame::setDropActive(bool active)
{
    dropActive.store(active);
}

bool CFrame::isDropActive() const
{
    return dropActive.load();
}

void CFrame::invalidate(const CRect& rect)
{
    for (CViewListEntry* e = firstEntry; e; e = e->next)
        if (e->view->getViewRect().rectOverlap(rect))
            e->view->setDirty(true);
    invalidRect(rect);
}

void CFrame::doIdleStuff()
{
    if (editor)
        editor->doIdleStuff();
}

bool CFrame::onWheel(const float& distance)
{
    CPoint where;
    getCurrentMouseLocation(where);
    return onWheel(where, kMouseWheelAxisY, distance, getCurrentMouseButtons());
}

CPoint CFrame::toViewSpace(const CView* view, const CPoint& where)
{
    CPoint p = where;
    return view->frameToLocal(p);
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    setCurrentMouseLocation(where, buttons);
    // The modal view gets the press even when the point lies outside it. Its parents are bypassed,
    // so the point is converted here instead of on the way down.
    if (CView* modal = modalView.load()) {
        CPoint p = toViewSpace(modal, where);
        return modal->onMouseDown(p, buttons);
    }
    // A click elsewhere ends the focus of the focused view.
    if (CView* focus = focusView.load()) {
        // This happens before the press is passed on, so a view that takes the focus in its own
        // onMouseDown does not lose it to this step.
        CView* under = getViewAt(where, true);
        if (!focus->isParentOf(under))
            setFocusView(nullptr);
    }
    return CViewContainer::onMouseDown(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    setCurrentMouseLocation(where, buttons);
    if (CView* modal = modalView.load()) {
        CPoint p = toViewSpace(modal, where);
        return modal->onMouseUp(p, buttons);
    }
    return CViewContainer::onMouseUp(where, buttons);
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    setCurrentMouseLocation(where, buttons);
    if (CView* modal = modalView.load()) {
        CPoint p = toViewSpace(modal, where);
        return modal->onMouseMoved(p, buttons);
    }
    return CViewContainer::onMouseMoved(where, buttons);
}

bool CFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const CButtonState& buttons)
{
    if (CView* modal = modalView.load())
        return modal->onWheel(toViewSpace(modal, where), axis, distance, buttons);
    return CViewContainer::onWheel(where, axis, distance, buttons);
}

int32_t CFrame::onKeyDown(VstKeyCode& keyCode)
{
    if (CView* modal = modalView.load())
        return modal->onKeyDown(keyCode);
    // The focus view is asked before Tab is looked at, so a view that uses Tab itself keeps the
    // focus.
    CView* focus = focusView.load();
    if (focus) {
        int32_t result = focus->onKeyDown(keyCode);
        if (result != kKeyNotHandled)
            return result;
    }
    if (keyCode.virt == VKEY_TAB) {
        const bool reverse = keyCode.modifier & MODIFIER_SHIFT;
        // If the search from the focus view finds nothing, it is repeated from null to start over.
        // Without a focus view the first call was already that search, so it is not repeated.
        if (advanceNextFocusView(focus, reverse) || (focus && advanceNextFocusView(nullptr, reverse)))
            return kKeyHandled;
    }
    return kKeyNotHandled;
}

int32_t CFrame::onKeyUp(VstKeyCode& keyCode)
{
    if (CView* modal = modalView.load())
        return modal->onKeyUp(keyCode);
    if (CView* focus = focusView.load())
        return focus->onKeyUp(keyCode);
    return kKeyNotHandled;
}

void CFrame::invalidRect(const CRect& rect)
{
    CRect r = rect;
    // Clipping comes first, so a rect wholly outside the frame leaves no pending area behind.
    r.bound(CRect(0, 0, size.width(), size.height()));
    if (r.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(invalidMutex);
    // The flag, not the rectangle, tells whether an area is pending. After a take, the old
    // rectangle is still stored and must be replaced, not united with the new one.
    if (hasInvalidArea)
        invalidArea.unite(r);
    else
        invalidArea = r;
    hasInvalidArea = true;
}

bool CFrame::takeInvalidRect(CRect& rect)
{
    std::lock_guard<std::mutex> lock(invalidMutex);
    if (!hasInvalidArea)
        return false;
    rect = invalidArea;
    hasInvalidArea = false;
    return true;
}

CBitmap* CFrame::getDragImage()
{
    return dragSourceView ? dragSourceView->getDragImage() : nullptr;
}

const std::vector<int32_t>& CFrame::getAcceptedDropTypes()
{
    return dragSourceView ? dragSourceView->getAcceptedDropTypes() : CView::defaultAcceptedDropTypes();
}

void CFrame::viewRemoved(CView* view)
{
    if (view == this)
        return;
    CView* v = view;
    focusView.compare_exchange_strong(v, nullptr);
    // A failed compare_exchange_strong writes the value it found into v, so v has to be set again
    // before the second test. Clearing only on a match leaves a different focus or modal view in
    // place.
    v = view;
    modalView.compare_exchange_strong(v, nullptr);
    if (dragSourceView == view)
        dragSourceView = nullptr;
}

bool CFrame::removeView(CView* view, bool withForget)
{
    return CViewContainer::removeView(view, withForget);
}

bool CFrame::removeAll(bool withForget)
{
    return CViewContainer::removeAll(withForget);
}

VSTGUIEditorInterface* CFrame::getEditor() const
{
    return editor;
}

bool CFrame::attached(CView*)
{
    return false;
}

bool CFrame::removed(CView*)
{
    return false;
}

long CFrame::notify(CBaseObject* sender, const char* message)
{
    // The sender is not checked: this message clears the focus whichever view holds it.
    if (message && std::strcmp(message, kMsgLooseFocus) == 0) {
        setFocusView(nullptr);
        return 1;
    }
    return CViewContainer::notify(sender, message);
}

bool CFrame::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "CFrame") == 0) || CViewContainer::isTypeOf(className);
}

void CFrame::setViewTreeLock(ViewTreeLock* lock)
{
    treeLock = lock;
}

void CFrame::lockViewTree()
{
    if (!treeLock)
        return;
    const std::thread::id me = std::this_thread::get_id();
    // Only this thread ever stores its own id, so a match means it already holds the lock and just
    // counts one level deeper. Any other thread sees a different id and goes on to wait in lock().
    if (treeOwner.load(std::memory_order_acquire) == me) {
        ++treeDepth;
        return;
    }
    treeLock->lock();
    treeOwner.store(me, std::memory_order_release);
    treeDepth = 1;
}

void CFrame::unlockViewTree()
{
    // A call from a thread that is not the owner is ignored, which also protects treeDepth: only
    // the holder changes it.
    if (!treeLock || treeOwner.load(std::memory_order_acquire) != std::this_thread::get_id())
        return;
    if (--treeDepth == 0) {
        // The owner is cleared while the lock is still held. After unlock() another thread could
        // store its id at once, and a late clear would wipe it out.
        treeOwner.store(std::thread::id(), std::memory_order_release);
        treeLock->unlock();
    }
}

bool CFrame::holdsViewTree() const
{
    return treeLock && treeOwner.load(std::memory_order_acquire) == std::this_thread::get_id();
}
