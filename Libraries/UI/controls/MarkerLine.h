#pragma once
// A thin vertical marker line, and the toolkit's movie button that hands right-clicks and
// command-clicks to its listener and remembers whether the option key was held.
#include "CButtons.h"
#include "CControl.h"

class nVerticalMarker : public CControl {
public:
    static constexpr uint32_t kDefaultColour = 0xff0c214au;

    // No listener, tag 0, no bitmap, mouse handling off.
    explicit nVerticalMarker(const CRect& size, uint32_t colour = kDefaultColour);
    nVerticalMarker(const nVerticalMarker& other) = default;

    void setLineColour(uint32_t colour) { lineColour = colour; }
    uint32_t getLineColour() const { return lineColour; }

    // On the OpenGL context the line moves half a device pixel per extra backing scale so that it
    // stays on a pixel centre.
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    uint32_t lineColour;
};

class CMovieButton3 : public CMovieButton {
public:
    CMovieButton3(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
        CBitmap* background, const CPoint& offset = CPoint());

    // Added to the toolkit's virtual operations: the option key was held at the last plain click.
    virtual bool wasOptionClicked() const;

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

protected:
    bool optionHeld = false;
};
