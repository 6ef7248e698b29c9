/*
 * Gives a view its default behaviour: it paints its background, reports mouse, key and drop events
 * as unused, and turns changes of its state into redraw requests. Rectangles are held in the
 * parent's coordinates, so a request climbs the chain of parents to reach frame coordinates before
 * the frame gets it. That chain and the frame pointer exist between attached and removed; outside
 * that span redraw requests are dropped without an error. Drawing clears the dirty flag, and so
 * does asking for a redraw of the whole view.
 */
#include "CView.h"

#include <cmath>
#include <cstring>

#include "CBitmap.h"
#include "CDragContainer.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CViewContainer.h"
#include "Services.h"

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

CView::CView(const CView& other)
    : CBaseObject(other),
      size(other.size),
      mouseableArea(other.mouseableArea),
      background(other.background),
      autosizeFlags(other.autosizeFlags),
      mouseEnabled(other.mouseEnabled),
      wantsFocusFlag(other.wantsFocusFlag),
      transparent(other.transparent),
      dirty(other.dirty.load()),
      visible(other.visible.load())
{
    // The initializer list copied the bare pointer, so the copy needs its own reference for its
    // destructor to give back. Frame, parent and the attached flag are left at their defaults,
    // which makes the copy a detached view.
    if (background)
        background->remember();
}

CView::~CView()
{
    if (background)
        background->forget();
}

void CView::draw(CDrawContext* context)
{
    if (background && context)
        background->draw(context, size);
    // Cleared even when there is no bitmap or no context, so a view with nothing to paint doesn't
    // stay dirty.
    setDirty(false);
}

void CView::drawRect(CDrawContext* context, const CRect&)
{
    draw(context);
}

bool CView::checkUpdate(const CRect& updateRect) const
{
    return updateRect.rectOverlap(size);
}

bool CView::isDirty() const
{
    return dirty.load(std::memory_order_acquire);
}

void CView::setDirty(bool d)
{
    dirty.store(d, std::memory_order_release);
}

void CView::invalidRect(const CRect& rect)
{
    if (!frame || !attachedFlag)
        return;
    // Converting one corner is enough because the climb shifts without scaling. In a parent at
    // (10, 20) directly under a frame at the origin, a 20 by 10 rectangle at (5, 5) becomes 20 by
    // 10 at (15, 25).
    CPoint topLeft = rect.topLeft();
    localToFrame(topLeft);
    CRect r(topLeft, rect.width(), rect.height());
    frame->invalidRect(r);
}

void CView::invalid()
{
    // The request below covers the whole view, so the flag goes down first; otherwise a later scan
    // for dirty views would ask again.
    setDirty(false);
    invalidRect(size);
}

void CView::setVisible(bool v)
{
    // The exchange returns the previous state, so setting the same value twice asks for one redraw
    // at most. Hiding needs the redraw too, to repaint what lay beneath.
    if (visible.exchange(v, std::memory_order_acq_rel) != v)
        invalidRect(size);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseEntered(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }
CMouseEventResult CView::onMouseExited(CPoint&, const CButtonState&) { return kMouseEventNotImplemented; }

bool CView::hitTest(const CPoint& where, const CButtonState&)
{
    return mouseableArea.pointInsideWithEdges(where);
}

bool CView::onWheel(const CPoint&, const float&, const CButtonState&)
{
    return false;
}

bool CView::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance, const CButtonState& buttons)
{
    return axis == kMouseWheelAxisY ? onWheel(where, distance, buttons) : false;
}

void CView::setMouseEnabled(bool enabled) { mouseEnabled = enabled; }
bool CView::getMouseEnabled() const { return mouseEnabled; }
void CView::setMouseableArea(const CRect& rect) { mouseableArea = rect; }

CRect& CView::getMouseableArea(CRect& rect) const
{
    rect = mouseableArea;
    return rect;
}

namespace {
std::atomic<DragStartHook> dragStartHook{nullptr};
} // namespace

void setDragStartHook(DragStartHook hook)
{
    dragStartHook.store(hook);
}

int32_t CView::doDrag(CDropSource* source, const CPoint& offset, CBitmap* dragBitmap)
{
    // Loaded once, so the test and the call use the same pointer even if the hook is replaced in
    // between. The hook runs before the null check below and must cope with a null source itself.
    if (DragStartHook hook = dragStartHook.load())
        return hook(this, source, offset, dragBitmap);
    if (!source)
        return 0;
    appkit::DragRequest request;
    for (int32_t i = 0; i < source->getCount(); ++i) {
        const CDropSource::DropSourceEntry* entry = source->getEntry(i);
        appkit::DragEntry out;
        // A plain cast: the numbers of the drop source's entry types must stay equal to those of
        // appkit::DragEntryKind.
        out.kind = appkit::DragEntryKind(entry->type);
        out.data = entry->data;
        out.fileName = entry->fileName;
        request.entries.push_back(std::move(out));
    }
    if (frame) {
        request.parentWindow = frame->getSystemWindow();
        CPoint mouse;
        frame->getCurrentMouseLocation(mouse);
        // The request wants the mouse position multiplied by the frame's scale: x = 100 at scale 2
        // is sent as 200.
        double scale = frame->getScaleFactor();
        request.x = mouse.x * scale;
        request.y = mouse.y * scale;
        frame->setDragSourceView(this);
    }
    if (dragBitmap) {
        request.imageWidth = dragBitmap->getWidth();
        request.imageHeight = dragBitmap->getHeight();
    } else {
        // Without a bitmap the image is taken as twice the offset on both axes, whatever its sign:
        // (-16, 8) gives 32 by 16.
        request.imageWidth = int(2 * std::abs(offset.x));
        request.imageHeight = int(2 * std::abs(offset.y));
    }
    int result = appkit::dragService().startDrag(request);
    if (frame)
        frame->setDragSourceView(nullptr);
    return result;
}

bool CView::onDrop(CDragContainer*, const CPoint&) { return false; }
int32_t CView::onDragEnter(CDragContainer*, const CPoint&) { return 0; }
void CView::onDragLeave(CDragContainer*, const CPoint&) {}
int32_t CView::onDragMove(CDragContainer*, const CPoint&) { return 0; }
CBitmap* CView::getDragImage() { return nullptr; }

const std::vector<int32_t>& CView::defaultAcceptedDropTypes()
{
    static const std::vector<int32_t> types{kDropItemText, kDropItemFile, kDropItemPrivate};
    return types;
}

const std::vector<int32_t>& CView::getAcceptedDropTypes()
{
    return defaultAcceptedDropTypes();
}

int32_t CView::onKeyDown(VstKeyCode&) { return kKeyNotHandled; }
int32_t CView::onKeyUp(VstKeyCode&) { return kKeyNotHandled; }

void CView::setViewSize(const CRect& rect, bool invalidate)
{
    // Held for the whole change, so a thread drawing under the tree lock can't see a half-written
    // rectangle. The old area is invalidated before the assignment and the new one after it, which
    // also repaints the space the view leaves.
    CViewTreeGuard guard(attachedFlag ? frame : nullptr);
    if (invalidate)
        invalidRect(size);
    size = rect;
    // An area set earlier with setMouseableArea is lost here and has to be set again after a
    // resize.
    mouseableArea = rect;
    if (invalidate)
        invalidRect(size);
    setDirty(true);
}

CRect& CView::getViewSize(CRect& rect) const
{
    rect = size;
    return rect;
}

CRect& CView::getVisibleSize(CRect& rect) const
{
    // Clip to each container's content area on the way up, then come back to the parent space.
    rect = size;
    // dx and dy add up the shifts made on the climb so that they can be undone at the end. A view
    // spanning x 80 to 120 in a parent 100 wide comes back as 80 to 100.
    CCoord dx = 0, dy = 0;
    for (const CView* p = parent; p; p = p->getParentView()) {
        const CRect& ps = p->getViewRect();
        rect.bound(CRect(0, 0, ps.width(), ps.height()));
        rect.offset(ps.left, ps.top);
        dx += ps.left;
        dy += ps.top;
    }
    rect.offset(-dx, -dy);
    return rect;
}

void CView::parentSizeChanged() {}

CPoint& CView::frameToLocal(CPoint& point) const
{
    // Starts at the parent because this view's own rectangle is already in the parent's space; its
    // own origin must not be counted.
    for (const CView* c = parent; c; c = c->parent)
        point.offset(-c->size.left, -c->size.top);
    return point;
}

CPoint& CView::localToFrame(CPoint& point) const
{
    for (const CView* c = parent; c; c = c->parent)
        point.offset(c->size.left, c->size.top);
    return point;
}

void CView::setAutosizeFlags(int32_t flags) { autosizeFlags = flags; }
int32_t CView::getAutosizeFlags() const { return autosizeFlags; }
void CView::looseFocus() {}
void CView::takeFocus() {}
bool CView::wantsFocus() const { return wantsFocusFlag; }
void CView::setWantsFocus(bool wants) { wantsFocusFlag = wants; }

void CView::setBackground(CBitmap* bitmap)
{
    if (bitmap == background)
        return;
    // The view adds its own reference and leaves the caller's alone. Null is accepted and removes
    // the background.
    if (bitmap)
        bitmap->remember();
    if (background)
        background->forget();
    background = bitmap;
    setDirty(true);
}

CBitmap* CView::getBackground() const { return background; }
void CView::setTransparency(bool t) { transparent = t; }
bool CView::getTransparency() const { return transparent; }

bool CView::removed(CView* p)
{
    if (!attachedFlag)
        return false;
    // The frame is told while the parent and frame pointers still stand, so it can still place the
    // view in the tree.
    if (frame)
        frame->viewRemoved(this);
    attachedFlag = false;
    parent = nullptr;
    frame = nullptr;
    return true;
}

bool CView::attached(CView* p)
{
    if (attachedFlag || !p)
        return false;
    parent = p;
    // The frame is read from the parent once, so a parent must have its own frame before its
    // children are attached.
    frame = p->getFrame();
    attachedFlag = true;
    return true;
}

VSTGUIEditorInterface* CView::getEditor() const
{
    return frame ? frame->getEditor() : nullptr;
}

bool CView::isTypeOf(const char* className) const
{
    return className && std::strcmp(className, "CView") == 0;
}

CView* CView::newCopy() const
{
    return new CView(*this);
}

bool CView::isParentOf(const CView* view) const
{
    // The walk begins at view itself, so a view counts as its own parent here; null gives false.
    for (const CView* v = view; v; v = v->getParentView())
        if (v == this)
            return true;
    return false;
}
