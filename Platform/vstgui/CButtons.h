#pragma once
// Bitmap buttons and switches. Their background holds the images of their states one above
// the other.
#include "CControl.h"
#include "IMultiBitmapControl.h"

// Two states, off (upper image) and on (lower image); a click toggles.
class COnOffButton : public CControl {
public:
    COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, int32_t style = 0);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t getStyle() const { return style; }
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    int32_t style;
};

// A momentary button: 1 while pressed inside, 0 otherwise. A release inside tells the listener
// 1 and then 0; a release outside only 0: the 1 reaches the listener exactly once per click.
class CKickButton : public CControl, public IMultiBitmapControl {
public:
    CKickButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
        const CPoint& offset = CPoint());
    CKickButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
        CBitmap* background, const CPoint& offset = CPoint());
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    CPoint offset;
    bool tracking = false;
};

// Three states: -1 while the left (top) half is pressed, +1 for the right (bottom) half, 0
// when released.
class CRockerSwitch : public CControl, public IMultiBitmapControl {
public:
    CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
        const CPoint& offset = CPoint(), int32_t style = kHorizontal);
    CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
        CBitmap* background, const CPoint& offset = CPoint(), int32_t style = kHorizontal);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    using CControl::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    int32_t getStyle() const { return style; }
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    CPoint offset;
    int32_t style;
};

// A toggle with two images; a press flips the value, moving out while pressed puts it back.
class CMovieButton : public CControl, public IMultiBitmapControl {
public:
    CMovieButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
        const CPoint& offset = CPoint());
    CMovieButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
        CBitmap* background, const CPoint& offset = CPoint());
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    CPoint offset;
    float entryValue = 0;
    bool tracking = false;
};

// Shows the image for its value; takes no clicks.
class CMovieBitmap : public CControl, public IMultiBitmapControl {
public:
    CMovieBitmap(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
        const CPoint& offset = CPoint());
    CMovieBitmap(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
        CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    CPoint offset;
};

// A click opens or closes an animation; while open, nextPixmap and previousPixmap step through
// the images after the first (the first shows while closed).
class CAutoAnimation : public CControl, public IMultiBitmapControl {
public:
    CAutoAnimation(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
        const CPoint& offset = CPoint());
    CAutoAnimation(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
        CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    virtual void openWindow();
    virtual void closeWindow();
    virtual void nextPixmap();
    virtual void previousPixmap();
    bool isWindowOpened() const { return windowOpened; }
    int32_t getCurrentImage() const { return currentImage; }
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    CPoint offset;
    bool windowOpened = false;
    int32_t currentImage = 0;
};

// A switch with several positions stacked vertically (or side by side); a press or drag picks
// the position under the mouse.
class CSwitchBase : public CControl, public IMultiBitmapControl {
public:
    CSwitchBase(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, const CPoint& offset);
    CSwitchBase(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
        CCoord heightOfOneImage, int32_t maxPositions, CBitmap* background, const CPoint& offset);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    int32_t getMaxPositions() const { return maxPositions; }

protected:
    // The position for a point: 0 .. maxPositions - 1.
    virtual int32_t positionAt(const CPoint& where) const = 0;

    CPoint offset;
    int32_t maxPositions = 0;
    bool tracking = false;
};

class CVerticalSwitch : public CSwitchBase {
public:
    using CSwitchBase::CSwitchBase;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    int32_t positionAt(const CPoint& where) const override;
};

class CHorizontalSwitch : public CSwitchBase {
public:
    using CSwitchBase::CSwitchBase;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    int32_t positionAt(const CPoint& where) const override;
};
