#pragma once
// A page whose children are larger than the box: the wheel and two thin scroll bars inside its
// right and bottom edges scroll them. Scrolling moves the children themselves (their rectangles and
// mouseable areas) by whole pixels.
//
// Threads: mouse and wheel events only hand a pending position to the drawing thread (an atomic
// exchange and a raised request); the drawing thread alone moves the children, under the frame's
// view-tree lock. Because children move while drawing, the box holds the same lock while it
// routes events to them or measures them on the event thread.
#include <atomic>
#include <vector>

#include "AtomicFlag.h"
#include "nPage.h"

class nScrollBox : public nPage {
public:
    static constexpr int kScrollBarWidth = 13;

    nScrollBox(const CRect& size, CFrame* frame, long tag, CControlListener* listener, bool horizontalScrolling,
        bool verticalScrolling);
    ~nScrollBox() override;

    // Toolkit operations.
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
        const CButtonState& buttons) override;
    // Sends the content back to the start (at the next draw), then the container's resize.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    CView* getViewAt(const CPoint& where, bool deep = false) const override;
    using nPage::getViewSize;

    // The box's own operations, in this order.
    virtual int getScrollBarWidth() const;
    virtual bool isHorizontalBarShown() const;
    virtual bool isVerticalBarShown() const;
    // Request the position that brings a direct child's left (top) edge to the start.
    virtual void scrollToChildHorizontally(CView* child);
    virtual void scrollToChildVertically(CView* child);
    virtual void setHorizontalScrollEnabled(bool on);
    virtual void setVerticalScrollEnabled(bool on);
    virtual void setMargins(float left, float top, float right, float bottom);
    // Positions 0 (start) to 1 (end); clamped when applied. Any thread.
    virtual void setHorizontalScroll(float position);
    virtual void setVerticalScroll(float position);
    // Drawing thread: consume a request and move the children.
    virtual void applyHorizontalScroll();
    virtual void applyVerticalScroll();
    virtual void drawScrollBars(CDrawContext* context);
    virtual void drawHorizontalBar(CDrawContext* context);
    virtual void drawVerticalBar(CDrawContext* context);
    // Fill in the content extent from the children when it is 0.
    virtual void computeContentWidth();
    virtual void computeContentHeight();
    virtual bool isDirectChild(CView* view) const;

    // Views outside the box that move with every horizontal scroll (not owned).
    void addScrollAlongView(CView* view);
    void removeScrollAlongView(CView* view);

    float getHorizontalPosition() const { return horizontalPosition.load(std::memory_order_acquire); }
    float getVerticalPosition() const { return verticalPosition.load(std::memory_order_acquire); }
    float getContentWidth() const { return contentWidth.load(std::memory_order_acquire); }
    float getContentHeight() const { return contentHeight.load(std::memory_order_acquire); }
    // A subclass may keep its own extent; 0 computes it from the children.
    void setContentSize(float width, float height);
    float getLastVerticalDelta() const { return lastVerticalDelta.load(std::memory_order_acquire); }
    bool isForwarding() const { return forwarding.load(std::memory_order_acquire); }
    bool isDraggingHorizontalBar() const { return draggingHorizontal; }
    bool isDraggingVerticalBar() const { return draggingVertical; }
    bool hasHorizontalRequest() { return horizontalRequest.test(); }
    bool hasVerticalRequest() { return verticalRequest.test(); }

protected:
    // The frame whose view-tree lock guards the children's geometry, when attached.
    CFrame* treeFrame() const { return attachedFlag ? frame : nullptr; }
    // Widths the other bar takes off: 13 while that bar is shown.
    CCoord verticalBarTake() const { return verticalShown.load() ? kScrollBarWidth : 0; }
    CCoord horizontalBarTake() const { return horizontalShown.load() ? kScrollBarWidth : 0; }
    bool forwardWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
        const CButtonState& buttons);
    // The distance a scroll from position `from` to `to` moves the content along one axis, in
    // whole points: the content (of extent points, from contentStart to contentEnd in the box's
    // coordinates) keeps its ends within the margins of the box's length less the other bar.
    static CCoord scrollDelta(float from, float to, CCoord extent, CCoord length, CCoord otherBar,
        CCoord leadMargin, CCoord trailMargin, CCoord contentStart, CCoord contentEnd);
    // Moves the children (table inserts stay) and the scroll-along views sideways for a scroll
    // from the current position to p, keeping the content's edges (contentLeft, contentRight, in
    // the box's coordinates) within the margins. The distance moved, 0 when nothing moved; the
    // caller then stores the position.
    CCoord shiftHorizontally(float p, CCoord contentLeft, CCoord contentRight);

    std::atomic<float> contentWidth{0};
    std::atomic<float> contentHeight{0};
    std::atomic<float> horizontalPosition{0};
    std::atomic<float> verticalPosition{0};
    std::atomic<float> lastVerticalDelta{0};
    std::atomic<bool> horizontalEnabled;
    std::atomic<bool> verticalEnabled;
    std::atomic<bool> horizontalShown{false};
    std::atomic<bool> verticalShown{false};
    bool draggingHorizontal = false;
    bool draggingVertical = false;
    std::atomic<bool> forwarding{false};
    int scrollBarWidth = kScrollBarWidth;
    std::atomic<float> leftMargin{0}, rightMargin{0}, topMargin{0}, bottomMargin{0};
    float minimumThumbFraction = 0.2f;
    std::atomic<float> pendingHorizontal{0};
    std::atomic<float> pendingVertical{0};
    AtomicFlag horizontalRequest;
    AtomicFlag verticalRequest;
    CControlListener* listener;
    std::vector<CView*> scrollAlong;
};
