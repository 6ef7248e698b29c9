#pragma once
// A view holding child views. Children's rectangles are relative to the container's top-left;
// drawing shifts the context's offset there and clips to the container. The container owns its
// children: adding takes over the caller's reference, removing forgets it (unless asked not to).
#include "CView.h"
#include "Geometry.h"

// One entry of a container's child list, front (first added, drawn first) to back.
struct CViewListEntry {
    CView* view = nullptr;
    CViewListEntry* next = nullptr;
    CViewListEntry* previous = nullptr;
};

class CViewContainer : public CView {
public:
    CViewContainer(const CRect& size, CFrame* frame = nullptr, CBitmap* background = nullptr);
    // A copy holds copies of the children.
    CViewContainer(const CViewContainer& other);
    ~CViewContainer() override;

    // Virtual operations added to CView's, in this order.
    // Appends view (drawn last, hit first); false for null or a view that has a parent.
    virtual bool addView(CView* view);
    virtual bool removeView(CView* view, bool withForget = true);
    virtual bool removeAll(bool withForget = true);
    virtual bool isChild(CView* view, bool deep = false) const;
    virtual int32_t getNbViews() const;
    virtual CView* getView(int32_t index) const;
    // The topmost visible child whose mouseable area holds where (container coordinates of
    // the parent, like the container's own rectangle); deep descends into child containers.
    virtual CView* getViewAt(const CPoint& where, bool deep = false) const;
    virtual CViewContainer* getContainerAt(const CPoint& where, bool deep = true) const;
    virtual void setBackgroundColor(const CColor& colour);
    virtual CColor getBackgroundColor() const;
    virtual void setBackgroundOffset(const CPoint& offset);
    virtual const CPoint& getBackgroundOffset() const;
    // Fills rect (container-local) with the background bitmap or, unless transparent, colour.
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& rect);
    virtual void useOffscreen(bool on);
    // Moves the focus to the next (reverse: previous) child after oldFocus that wants it.
    virtual bool advanceNextFocusView(CView* oldFocus, bool reverse = false);
    // Invalidates every dirty view in the tree; true when one was found.
    virtual bool invalidateDirtyViews();
    // True when drawing rect (container-local) needs the child.
    virtual bool checkUpdateRect(CView* view, const CRect& rect) const;
    virtual bool hitTestSubViews(const CPoint& where, const CButtonState& buttons = -1);

    // CView.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    using CView::onWheel;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
        const CButtonState& buttons) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    int32_t onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    int32_t onDragMove(CDragContainer* drag, const CPoint& where) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    bool removed(CView* parent) override;
    bool attached(CView* parent) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // Non-virtual.
    CViewListEntry* getFirstEntry() const { return firstEntry; }
    CViewListEntry* getLastEntry() const { return lastEntry; }
    bool isUsingOffscreen() const { return offscreen; }
    // The container's frame from construction or attachment.
    CFrame* getContainerFrame() const { return frame; }
    // Lets go of mouse, hover and drop state that refers to view.
    void forgetTransientView(CView* view);

protected:
    // A point in the container's parent space, made local to the children.
    CPoint toChildSpace(const CPoint& where) const { return CPoint(where.x - size.left, where.y - size.top); }
    // Holds the frame's view-tree lock, when the container knows a frame.
    class TreeGuard {
    public:
        explicit TreeGuard(const CViewContainer* container);
        ~TreeGuard();
        TreeGuard(const TreeGuard&) = delete;
        TreeGuard& operator=(const TreeGuard&) = delete;

    private:
        CFrame* frame;
    };

    CViewListEntry* firstEntry = nullptr;
    CViewListEntry* lastEntry = nullptr;
    int32_t count = 0;
    CColor backgroundColor{0xFF000000u};
    CPoint backgroundOffset;
    bool offscreen = false;
    CView* mouseDownView = nullptr;
    CView* hoverView = nullptr;
    CView* dropTarget = nullptr;
};
