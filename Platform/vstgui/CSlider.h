#pragma once
// Sliders: a handle bitmap moving over a background. The handle's range along the slider is
// given by a minimum position and a range (layout units from the control's top-left); the
// travel is the range less the handle's length. Style bits: kHorizontal or kVertical; the value
// grows from kLeft (default) or kRight, from kBottom (default) or kTop.
#include "CControl.h"

class CSlider : public CControl {
public:
    // The handle moves between iMinPos and iMaxPos (its far edge reaching iMaxPos).
    CSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
        CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kLeft | kHorizontal);
    // The handle starts at offsetHandle and covers rangeHandle along the slider.
    CSlider(const CRect& size, CControlListener* listener, int32_t tag, const CPoint& offsetHandle, int32_t rangeHandle,
        CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kLeft | kHorizontal);
    CSlider(const CSlider& other);
    ~CSlider() override;

    // Virtual operations added to CControl's, in this order.
    virtual void setOffsetHandle(const CPoint& offset);
    virtual const CPoint& getOffsetHandle() const;
    virtual void setHandle(CBitmap* handle);
    virtual CBitmap* getHandle() const;
    virtual void setDrawTransparentHandle(bool on);
    // With free click a press outside the handle moves it there; otherwise only drags count.
    virtual void setFreeClick(bool on);
    virtual bool getFreeClick() const;
    // The fine factor: with shift a drag moves the value this many times slower.
    virtual void setZoomFactor(float factor);
    virtual float getZoomFactor() const;
    virtual void setStyle(int32_t style);
    virtual int32_t getStyle() const;
    // Distance the handle's leading edge moves over the whole value range.
    virtual void setTravel(CCoord travel);
    virtual CCoord getTravel() const;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    using CControl::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    bool isVertical() const { return style & kVertical; }
    CCoord getMinPos() const { return minPos; }
    CCoord getMaxPos() const { return maxPos; }
    CCoord getRangeHandle() const { return rangeHandle; }
    // The handle's rectangle for the current value, in the control's parent coordinates.
    CRect getHandleRect() const;

protected:
    CCoord handleLength() const;
    // Position of the handle's leading edge for a value, and the value for a position.
    CCoord valueToPosition(float value) const;
    float positionToValue(CCoord position) const;
    CCoord along(const CPoint& where) const { return isVertical() ? where.y - size.top : where.x - size.left; }

    CPoint offsetHandle;
    CBitmap* handle = nullptr;
    int32_t style;
    CCoord minPos = 0;
    CCoord maxPos = 0;
    CCoord rangeHandle = 0;
    float zoomFactor = 10.f;
    bool freeClick = true;
    bool drawTransparentHandle = true;
    // Drag state.
    bool tracking = false;
    CCoord delta = 0;
    CCoord anchorAlong = 0;
    float anchorValue = 0;
    CButtonState lastButtons = 0;
};

class CVerticalSlider : public CSlider {
public:
    CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
        CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kBottom);
    CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, const CPoint& offsetHandle,
        int32_t rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kBottom);
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
};

class CHorizontalSlider : public CSlider {
public:
    CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag, int32_t iMinPos, int32_t iMaxPos,
        CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kLeft);
    CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag, const CPoint& offsetHandle,
        int32_t rangeHandle, CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kLeft);
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
};
