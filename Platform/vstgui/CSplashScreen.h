#pragma once
// CSplashScreen: a click shows its bitmap over the display rectangle as the frame's modal view;
// the next click hides it. CVuMeter: a level shown as a column (or row) of lit lights, the lit
// part from the on bitmap, the rest from the off bitmap; falling levels fall at most by the
// decrease step per update.
#include "CControl.h"

class CSplashScreen : public CControl {
public:
    CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
        const CRect& toDisplay, const CPoint& offset = CPoint());
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isShown() const { return shown; }
    const CRect& getDisplayRect() const { return toDisplay; }
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    void show(bool on);

    CRect toDisplay;
    CRect keepSize;
    CPoint offset;
    bool shown = false;
};

class CVuMeter : public CControl {
public:
    CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed, int32_t style = kVertical);
    CVuMeter(const CVuMeter& other);
    ~CVuMeter() override;
    void setDecreaseStepValue(float value) { decreaseValue = value; }
    float getDecreaseStepValue() const { return decreaseValue; }
    int32_t getNbLed() const { return nbLed; }
    int32_t getStyle() const { return style; }
    // The lit part of the meter for the shown value, parent coordinates.
    CRect getLitRect() const;

    void setValue(float value) override;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    CBitmap* onBitmap;
    CBitmap* offBitmap;
    int32_t nbLed;
    int32_t style;
    float decreaseValue = 0.1f;
};
