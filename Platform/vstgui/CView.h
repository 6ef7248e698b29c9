#pragma once
// The base of every view. A view's rectangle (its size) lives in its parent container's
// coordinates; mouse and drag points handed to a view are in the same space. The frame is the
// root; a view knows its frame and parent once attached.
//
// Threads: the view tree belongs to the main thread. A drawing thread may draw it while it
// holds the frame's view-tree lock (CFrame::lockViewTree); flags that drawing reads and mouse
// events write (dirty, visible) are atomic.
#include <atomic>
#include <cstdint>
#include <vector>

#include "AEffect.h"
#include "CBaseObject.h"
#include "Geometry.h"
#include "ToolkitTypes.h"

class CBitmap;
class CDragContainer;
class CDrawContext;
class CDropSource;
class CFrame;
class CViewContainer;
class VSTGUIEditorInterface;

class CView;

// Runs doDrag in place of the toolkit's own road (the editor framework installs one); the
// answer is doDrag's.
using DragStartHook = int32_t (*)(CView* view, CDropSource* source, const CPoint& offset, CBitmap* dragBitmap);
void setDragStartHook(DragStartHook hook);

class CView : public CBaseObject {
public:
    explicit CView(const CRect& size);
    // A copy has the same rectangle, flags and background and is attached nowhere.
    CView(const CView& other);
    CView& operator=(const CView&) = delete;
    ~CView() override;

    // Virtual operations, in this order.
    // Draws the view; the default draws the background bitmap over the rectangle.
    virtual void draw(CDrawContext* context);
    // Draws the part of the view within updateRect (parent coordinates); the default: draw.
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);
    // True when drawing updateRect needs this view.
    virtual bool checkUpdate(const CRect& updateRect) const;
    virtual bool isDirty() const;
    virtual void setDirty(bool dirty = true);
    // Asks the frame to redraw rect (parent coordinates).
    virtual void invalidRect(const CRect& rect);
    virtual void invalid();
    virtual void setVisible(bool visible);

    virtual CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons);
    // True when where lies in the mouseable area, edges included.
    virtual bool hitTest(const CPoint& where, const CButtonState& buttons = -1);
    // Wheel turns; the axis form hands the vertical axis to the distance form.
    virtual bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons);
    virtual bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
        const CButtonState& buttons);

    virtual void setMouseEnabled(bool enabled);
    virtual bool getMouseEnabled() const;
    // The area that takes clicks, parent coordinates; the rectangle by default.
    virtual void setMouseableArea(const CRect& rect);
    virtual CRect& getMouseableArea(CRect& rect) const;

    // Starts a drag out of the editor with the source's entries; the drag service's result
    // (through the installed DragStartHook when there is one).
    virtual int32_t doDrag(CDropSource* source, const CPoint& offset = CPoint(), CBitmap* dragBitmap = nullptr);
    virtual bool onDrop(CDragContainer* drag, const CPoint& where);
    // 0 refuses the drop, 1 offers a move, 2 a copy, other values a generic drop.
    virtual int32_t onDragEnter(CDragContainer* drag, const CPoint& where);
    virtual void onDragLeave(CDragContainer* drag, const CPoint& where);
    virtual int32_t onDragMove(CDragContainer* drag, const CPoint& where);
    // The bitmap shown while this view is dragged; none by default.
    virtual CBitmap* getDragImage();
    // The item kinds this view accepts; by default text, file and private data (1, 0, 3).
    virtual const std::vector<int32_t>& getAcceptedDropTypes();

    // kKeyHandled (1) when used, kKeyNotHandled (-1) otherwise.
    virtual int32_t onKeyDown(VstKeyCode& keyCode);
    virtual int32_t onKeyUp(VstKeyCode& keyCode);

    virtual void setViewSize(const CRect& rect, bool invalidate = true);
    virtual CRect& getViewSize(CRect& rect) const;
    // The part of the rectangle that the parents leave visible, parent coordinates.
    virtual CRect& getVisibleSize(CRect& rect) const;
    virtual void parentSizeChanged();
    // Between frame coordinates and the coordinates this view's rectangle is given in.
    virtual CPoint& frameToLocal(CPoint& point) const;
    virtual CPoint& localToFrame(CPoint& point) const;
    virtual void setAutosizeFlags(int32_t flags);
    virtual int32_t getAutosizeFlags() const;

    virtual void looseFocus();
    virtual void takeFocus();
    virtual bool wantsFocus() const;
    virtual void setWantsFocus(bool wants);

    // The view remembers its background and forgets it when replaced or destroyed.
    virtual void setBackground(CBitmap* background);
    virtual CBitmap* getBackground() const;
    virtual void setTransparency(bool transparent);
    virtual bool getTransparency() const;

    // Tree membership; false when the view was not attached (removed) or already is (attached).
    virtual bool removed(CView* parent);
    virtual bool attached(CView* parent);
    virtual VSTGUIEditorInterface* getEditor() const;

    virtual bool isTypeOf(const char* className) const;
    virtual CView* newCopy() const;

    // Non-virtual access.
    const CRect& getViewRect() const { return size; }
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }
    bool isVisible() const { return visible.load(std::memory_order_acquire); }
    bool isAttached() const { return attachedFlag; }
    CFrame* getFrame() const { return frame; }
    CView* getParentView() const { return parent; }
    // True when this view is view or one of its containers.
    bool isParentOf(const CView* view) const;

    // The default list of getAcceptedDropTypes.
    static const std::vector<int32_t>& defaultAcceptedDropTypes();

protected:
    CRect size;
    CRect mouseableArea;
    CFrame* frame = nullptr;
    CView* parent = nullptr;
    CBitmap* background = nullptr;
    int32_t autosizeFlags = kAutosizeNone;
    bool attachedFlag = false;
    bool mouseEnabled = true;
    bool wantsFocusFlag = false;
    bool transparent = false;
    std::atomic<bool> dirty{false};
    std::atomic<bool> visible{true};
};
