#pragma once
// The framework's view container: the editor collects the controls inside it, and it can be
// hidden as a whole (a hidden container neither draws nor takes mouse, wheel or focus). Its class
// name and copy are the toolkit container's.
#include "CViewContainer.h"
#include "ControlInterfaces.h"

class CGViewContainer : public CViewContainer, public iCGinterface {
public:
    // Visible exactly when not hidden.
    CGViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr, bool hidden = false);
    CGViewContainer(const CGViewContainer& other);

    // Added to the container's virtual operations, in this order.
    CViewListEntry* getChildList() override;
    // Stores the flag, shows or hides the container and marks it dirty.
    virtual void setHidden(bool hidden);

    bool isHidden() const { return hidden.load(std::memory_order_acquire); }

    // CViewContainer.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool hitTest(const CPoint& where, const CButtonState& buttons = -1) override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
        const CButtonState& buttons) override;
    bool advanceNextFocusView(CView* oldFocus, bool reverse = false) override;

protected:
    // Set on the main thread, read by a drawing thread.
    std::atomic<bool> hidden{false};
};
