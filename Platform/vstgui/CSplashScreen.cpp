/*
 * Holds two controls: one that toggles a bitmap over a larger rectangle, and a level meter. The
 * first switches its own view size and the frame's modal view in show(), which each left click
 * calls with the opposite state. The meter limits falling levels in setValue(), turns the value
 * into a whole number of lights in getLitRect() and draws that part of the on bitmap over the off
 * bitmap.
 */
#include "CSplashScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"

namespace {
bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}
} // namespace

CSplashScreen::CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
    const CRect& display, const CPoint& offset)
    : CControl(size, listener, tag, background), toDisplay(display), keepSize(size), offset(offset)
{
    toDisplay.normalize();
}

void CSplashScreen::show(bool on)
{
    // A repeated call must stop here: showing twice would store the display rectangle in keepSize
    // and lose the normal one.
    if (on == shown)
        return;
    shown = on;
    if (on) {
        keepSize = size;
        setViewSize(toDisplay);
        if (frame)
            frame->setModalView(this);
    } else {
        // The modal view is cleared only if it is still this one, so another view's modal state is
        // left alone.
        if (frame && frame->getModalView() == this)
            frame->setModalView(nullptr);
        setViewSize(keepSize);
    }
    // The value is set before the listener is called, so the listener can read the new state.
    setValue(on ? vmax : vmin);
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
}

void CSplashScreen::draw(CDrawContext* context)
{
    if (shown && background)
        background->draw(context, size, offset);
    setDirty(false);
}

CMouseEventResult CSplashScreen::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    show(!shown);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool CSplashScreen::isTypeOf(const char* c) const { return named(c, "CSplashScreen") || CControl::isTypeOf(c); }
CView* CSplashScreen::newCopy() const { return new CSplashScreen(*this); }

// The count is at least 1 because getLitRect() divides by it. Both bitmaps are optional, and the
// meter takes a reference to each one given.
CVuMeter::CVuMeter(const CRect& size, CBitmap* on, CBitmap* off, int32_t leds, int32_t style)
    : CControl(size), onBitmap(on), offBitmap(off), nbLed(std::max(leds, 1)), style(style)
{
    if (onBitmap)
        onBitmap->remember();
    if (offBitmap)
        offBitmap->remember();
    setMouseEnabled(false);
}

CVuMeter::CVuMeter(const CVuMeter& other)
    : CControl(other), onBitmap(other.onBitmap), offBitmap(other.offBitmap), nbLed(other.nbLed), style(other.style),
      decreaseValue(other.decreaseValue)
{
    if (onBitmap)
        onBitmap->remember();
    if (offBitmap)
        offBitmap->remember();
}

CVuMeter::~CVuMeter()
{
    if (onBitmap)
        onBitmap->forget();
    if (offBitmap)
        offBitmap->forget();
}

void CVuMeter::setValue(float v)
{
    const float shown = getValue();
    // Rises show at once, falls are limited per call: from 0.8 with step 0.1, a new level of 0.2
    // gives 0.7. The level therefore sinks further only while calls keep coming.
    if (v < shown)
        v = std::max(v, shown - decreaseValue);
    CControl::setValue(std::clamp(v, vmin, vmax));
}

CRect CVuMeter::getLitRect() const
{
    const float t = vmax > vmin ? (getValue() - vmin) / (vmax - vmin) : 0.f;
    // Rounds to whole lights: 0.46 of 10 lights becomes 5 lights, or 0.5 of the length.
    const CCoord lit = std::floor(t * nbLed + 0.5f) / nbLed;
    CRect r = size;
    if (style & kHorizontal)
        r.right = r.left + lit * size.width();
    else
        r.top = r.bottom - lit * size.height();
    return r;
}

void CVuMeter::draw(CDrawContext* context)
{
    const CRect lit = getLitRect();
    if (offBitmap)
        offBitmap->draw(context, size);
    // The source offset equals the lit part's place in the meter, so both bitmaps stay aligned.
    // Half of a 100 unit column is drawn from 50 down in the on bitmap.
    if (onBitmap && !lit.isEmpty())
        onBitmap->draw(context, lit, CPoint(lit.left - size.left, lit.top - size.top));
    setDirty(false);
}

bool CVuMeter::isTypeOf(const char* c) const { return named(c, "CVuMeter") || CControl::isTypeOf(c); }
CView* CVuMeter::newCopy() const { return new CVuMeter(*this); }
