#pragma once
// Knobs. Value 0 points to the lower left, 0.5 straight up, 1 to the lower right. In linear
// knob mode (the frame's knob mode 2) a vertical or horizontal drag changes the value, in the
// circular modes the angle of the mouse around the centre sets it.
#include "CControl.h"
#include "IMultiBitmapControl.h"

enum : int32_t {
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};

class CKnob : public CControl {
public:
    CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
        const CPoint& offset = CPoint());
    CKnob(const CKnob& other);
    ~CKnob() override;

    // Virtual operations added to CControl's, in this order.
    virtual void drawHandle(CDrawContext* context);
    virtual void setStartAngle(float radians);
    virtual float getStartAngle() const;
    virtual void setRangeAngle(float radians);
    virtual float getRangeAngle() const;
    // The value for an angle, and the angle for the value (radians, counter-clockwise from
    // the right, y up).
    virtual float angleToValue(float angle) const;
    virtual float valueToAngle(float value) const;
    virtual void setInsetValue(CCoord inset);
    virtual void setColorHandle(CColor colour);
    virtual void setColorShadowHandle(CColor colour);
    virtual void setHandleBitmap(CBitmap* handle);
    // Pixels of drag for the whole range in linear mode (times the fine factor with shift).
    virtual void setZoomFactor(float factor);
    virtual float getZoomFactor() const;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    using CControl::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // Where the handle's centre is for the value, in the control's parent coordinates.
    CPoint handlePoint(float value) const;

    static constexpr CCoord kLinearDragRange = 200;

protected:
    // Sets the value from the mouse and tells the listener when it changed.
    void trackTo(const CPoint& where, const CButtonState& buttons);

    CBitmap* handle = nullptr;
    float startAngle;
    float rangeAngle;
    CCoord inset = 3;
    CColor colorHandle{0xFFFFFFFFu};
    CColor colorShadowHandle{0xFF404040u};
    float zoomFactor = 10.f;
    CPoint firstPoint;
    float entryValue = 0;
    CPoint anchorPoint;
    float anchorValue = 0;
    CButtonState lastButtons = 0;
    bool tracking = false;
};

class CAnimKnob : public CKnob, public IMultiBitmapControl {
public:
    CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, const CPoint& offset = CPoint());
    CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps, CCoord heightOfOneImage,
        CBitmap* background, const CPoint& offset = CPoint());
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
};
