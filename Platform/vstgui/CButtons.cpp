/*
 * Turns mouse presses, drags and wheel steps into control values and shows the state as one image
 * out of a vertical strip. Each draw picks an image index, from the value or, in CAutoAnimation,
 * from the open state, passes it to drawImage and then clears the dirty state. COnOffButton and
 * CAutoAnimation finish their work in the press. The drag controls carry a tracking flag from
 * press to release, except CRockerSwitch, which goes by the left button alone. Listeners read the
 * new value from the control, so the value is set before they are called.
 */
#include "CButtons.h"

#include <cmath>
#include <cstring>

#include "CBitmap.h"
#include "CDrawContext.h"
#include "ControlGestures.h"

// Counts whole images only: a bitmap 100 high with images 30 high gives 3. Without a bitmap or a
// positive image height the old count stays, which is 0 when called from the constructors below.
// heightOfOneImage has to be set first.
void IMultiBitmapControl::computeSubPixmaps(const CBitmap* bitmap)
{
    if (bitmap && heightOfOneImage > 0)
        subPixmaps = int32_t(bitmap->getHeight() / heightOfOneImage);
}

namespace {

// A null class name matches nothing, so the isTypeOf methods need no check before strcmp.
bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

// Draws image number index of a column of images.
void drawImage(CDrawContext* context, CBitmap* bitmap, const CRect& size, const CPoint& offset, CCoord imageHeight,
    int32_t index)
{
    // The index moves the source down by whole images: offset y 5, image height 20 and index 2
    // read from y 45. The index is not checked against the number of images here.
    if (bitmap && context)
        bitmap->draw(context, size, CPoint(offset.x, offset.y + imageHeight * index));
}

// The on image of a two-image toggle: the value in the upper half of the range, above its minimum.
int32_t toggleImage(float value, float vmin, float vmax)
{
    // In a range of 0 to 1, 0.5 gives image 1 and 0.4 gives image 0. The second test matters when
    // the range is empty: with minimum, maximum and value all 0 the first test passes, yet the off
    // image is wanted.
    return value >= 0.5f * (vmin + vmax) && value > vmin ? 1 : 0;
}

} // namespace

// ---- COnOffButton ----------------------------------------------------------------------------

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, int32_t style)
    : CControl(size, listener, tag, background), style(style)
{
}

void COnOffButton::draw(CDrawContext* context)
{
    // One image is as high as the view itself, since this class keeps no separate image height.
    // The source offset is the backOffset inherited from CControl.
    drawImage(context, background, size, backOffset, size.height(), toggleImage(getValue(), vmin, vmax));
    // Besides clearing the flag this records the current value as the one last drawn; without it
    // isDirty would keep answering true after a value change.
    setDirty(false);
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    beginEdit();
    // Any value above the minimum drops to the minimum, and only the minimum itself (or less) goes
    // to the maximum. The change and the listener call sit between beginEdit and endEdit, so one
    // click is one complete gesture.
    setValue(getValue() > vmin ? vmin : vmax);
    if (listener)
        listener->valueChanged(this);
    endEdit();
    setDirty(true);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool COnOffButton::isTypeOf(const char* c) const { return named(c, "COnOffButton") || CControl::isTypeOf(c); }
CView* COnOffButton::newCopy() const { return new COnOffButton(*this); }

// ---- CKickButton -----------------------------------------------------------------------------

CKickButton::CKickButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, const CPoint& offset)
    : CKickButton(size, listener, tag, size.height(), background, offset)
{
}

CKickButton::CKickButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord imageHeight,
    CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset)
{
    heightOfOneImage = imageHeight;
    // Fixed at two, released and pressed, whatever the height of the bitmap.
    subPixmaps = 2;
    setWantsFocus(false);
}

void CKickButton::draw(CDrawContext* context)
{
    drawImage(context, background, size, offset, heightOfOneImage, getValue() > vmin ? 1 : 0);
    setDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    return gesture::startDrag(*this, tracking, where, buttons);
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!tracking)
        return kMouseEventNotHandled;
    if (buttons & kLButton) {
        // Leaving the button while pressed lowers the value and coming back raises it again. The
        // listener is not told here; it hears nothing of these changes until the release.
        const float v = size.pointInsideWithEdges(where) ? vmax : vmin;
        if (v != getValue()) {
            setValue(v);
            setDirty(true);
        }
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint&, const CButtonState&)
{
    if (!tracking)
        return kMouseEventNotHandled;
    // Cleared before the listener is called, so a move or release that arrives during the callback
    // is turned away.
    tracking = false;
    // The value still holds what the last press or move set, so it tells whether the mouse was
    // inside. This call must come before the reset below, or the listener would read the minimum
    // both times and miss the click.
    if (getValue() > vmin && listener)
        listener->valueChanged(this);
    setValue(vmin);
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    // Comes last so that both listener calls fall inside the edit.
    endEdit();
    return kMouseEventHandled;
}

bool CKickButton::isTypeOf(const char* c) const { return named(c, "CKickButton") || CControl::isTypeOf(c); }
CView* CKickButton::newCopy() const { return new CKickButton(*this); }

// ---- CRockerSwitch ---------------------------------------------------------------------------

CRockerSwitch::CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
    const CPoint& offset, int32_t style)
    : CRockerSwitch(size, listener, tag, size.height(), background, offset, style)
{
}

CRockerSwitch::CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag, CCoord imageHeight,
    CBitmap* background, const CPoint& offset, int32_t style)
    : CControl(size, listener, tag, background), offset(offset), style(style)
{
    heightOfOneImage = imageHeight;
    subPixmaps = 3;
    // Replaces CControl's default range of 0 to 1, so that the resting value 0 lies in the middle
    // and each half of the switch has its own sign.
    setMin(-1);
    setMax(1);
    setValue(0);
    setDefaultValue(0);
}

void CRockerSwitch::draw(CDrawContext* context)
{
    const float v = getValue();
    // The strip runs from -1 at the top through 0 to +1 at the bottom: images 0, 1 and 2. Only the
    // sign counts, not the size of the value.
    drawImage(context, background, size, offset, heightOfOneImage, v > 0 ? 2 : (v < 0 ? 0 : 1));
    setDirty(false);
}

CMouseEventResult CRockerSwitch::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    beginEdit();
    // The press is handled as a first move, so the half under the mouse takes effect at once,
    // without waiting for the mouse to move.
    return onMouseMoved(where, buttons);
}

CMouseEventResult CRockerSwitch::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // Stays 0 when the mouse is outside, so dragging off the switch releases it while the edit
    // stays open. Inside, the middle belongs to the second half: on a switch 100 wide, 49 from the
    // left gives -1 and 50 gives +1.
    float v = 0;
    if (size.pointInsideWithEdges(where)) {
        if (style & kVertical)
            v = where.y < size.top + size.height() / 2 ? -1.f : 1.f;
        else
            v = where.x < size.left + size.width() / 2 ? -1.f : 1.f;
    }
    gesture::changeTo(*this, listener, v);
    return kMouseEventHandled;
}

CMouseEventResult CRockerSwitch::onMouseUp(CPoint&, const CButtonState&)
{
    // Back to rest before the edit ends, so the return to 0 belongs to the same gesture as the
    // press.
    gesture::changeTo(*this, listener, 0);
    endEdit();
    return kMouseEventHandled;
}

bool CRockerSwitch::onWheel(const CPoint&, const float& distance, const CButtonState&)
{
    if (distance == 0)
        return false;
    // The deferred pair joins quick wheel steps into one edit; a plain beginEdit and endEdit would
    // make a separate gesture of each step.
    beginEditDeferred();
    // Each step is a short pulse: the listener hears +1 or -1, then 0. Only the direction of the
    // wheel counts, so distances 1 and 3 act alike. Both calls are needed, as the value is back at
    // 0 by the time this method returns.
    setValue(distance > 0 ? 1.f : -1.f);
    if (listener)
        listener->valueChanged(this);
    setValue(0);
    if (listener)
        listener->valueChanged(this);
    endEditDeferred();
    setDirty(true);
    return true;
}

bool CRockerSwitch::isTypeOf(const char* c) const { return named(c, "CRockerSwitch") || CControl::isTypeOf(c); }
CView* CRockerSwitch::newCopy() const { return new CRockerSwitch(*this); }

// ---- CMovieButton ----------------------------------------------------------------------------

CMovieButton::CMovieButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, const CPoint& offset)
    : CMovieButton(size, listener, tag, size.height(), background, offset)
{
}

CMovieButton::CMovieButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord imageHeight,
    CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset)
{
    heightOfOneImage = imageHeight;
    subPixmaps = 2;
}

void CMovieButton::draw(CDrawContext* context)
{
    drawImage(context, background, size, offset, heightOfOneImage, toggleImage(getValue(), vmin, vmax));
    setDirty(false);
}

CMouseEventResult CMovieButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Taken before the button check: only a drag reads it.
    entryValue = getValue();
    return gesture::startDrag(*this, tracking, where, buttons);
}

CMouseEventResult CMovieButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!tracking)
        return kMouseEventNotHandled;
    if (buttons & kLButton) {
        // Worked out from the value at the press, not the current one; otherwise each further move
        // inside would flip it again. Starting at 0 in a range of 0 to 1, moves inside keep giving
        // 1, a move outside gives 0, and a return gives 1 again.
        const float flipped = entryValue > vmin ? vmin : vmax;
        gesture::changeTo(*this, listener, size.pointInsideWithEdges(where) ? flipped : entryValue);
    }
    return kMouseEventHandled;
}

CMouseEventResult CMovieButton::onMouseUp(CPoint&, const CButtonState&)
{
    return gesture::endDrag(*this, tracking);
}

bool CMovieButton::isTypeOf(const char* c) const { return named(c, "CMovieButton") || CControl::isTypeOf(c); }
CView* CMovieButton::newCopy() const { return new CMovieButton(*this); }

// ---- CMovieBitmap ----------------------------------------------------------------------------

CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, const CPoint& offset)
    : CMovieBitmap(size, listener, tag, 0, size.height(), background, offset)
{
    // Runs after the other constructor has stored the image height, which the count is divided by.
    computeSubPixmaps(background);
}

CMovieBitmap::CMovieBitmap(const CRect& size, CControlListener* listener, int32_t tag, int32_t images,
    CCoord imageHeight, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset)
{
    heightOfOneImage = imageHeight;
    subPixmaps = images;
    // A display only: its value comes from outside, through setValue.
    setMouseEnabled(false);
}

void CMovieBitmap::draw(CDrawContext* context)
{
    drawImage(context, background, size, offset, heightOfOneImage, imageIndex(getValue(), vmin, vmax));
    setDirty(false);
}

bool CMovieBitmap::isTypeOf(const char* c) const { return named(c, "CMovieBitmap") || CControl::isTypeOf(c); }
CView* CMovieBitmap::newCopy() const { return new CMovieBitmap(*this); }

// ---- CAutoAnimation --------------------------------------------------------------------------

CAutoAnimation::CAutoAnimation(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
    const CPoint& offset)
    : CAutoAnimation(size, listener, tag, 0, size.height(), background, offset)
{
    computeSubPixmaps(background);
}

CAutoAnimation::CAutoAnimation(const CRect& size, CControlListener* listener, int32_t tag, int32_t images,
    CCoord imageHeight, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset)
{
    heightOfOneImage = imageHeight;
    subPixmaps = images;
}

void CAutoAnimation::draw(CDrawContext* context)
{
    // The picture follows the open state and the current step, not the control's value.
    drawImage(context, background, size, offset, heightOfOneImage, windowOpened ? currentImage : 0);
    setDirty(false);
}

CMouseEventResult CAutoAnimation::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    if (windowOpened)
        closeWindow();
    else
        openWindow();
    // The value follows the new state: maximum when open, minimum when closed. Calling openWindow
    // or closeWindow directly changes the picture but leaves the value alone and tells no
    // listener.
    gesture::editTo(*this, listener, windowOpened ? vmax : vmin);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CAutoAnimation::openWindow()
{
    windowOpened = true;
    // Image 0 is kept for the closed state, so an opened animation starts at image 1. With fewer
    // than two images there is no step to show and it stays at 0.
    currentImage = subPixmaps > 1 ? 1 : 0;
    setDirty(true);
}

void CAutoAnimation::closeWindow()
{
    windowOpened = false;
    currentImage = 0;
    setDirty(true);
}

void CAutoAnimation::nextPixmap()
{
    if (!windowOpened || subPixmaps <= 1)
        return;
    // Wraps to 1, not 0, to skip the closed image: four images run 1, 2, 3, 1. With two images it
    // stays at 1.
    currentImage = currentImage + 1 >= subPixmaps ? 1 : currentImage + 1;
    setDirty(true);
}

void CAutoAnimation::previousPixmap()
{
    if (!windowOpened || subPixmaps <= 1)
        return;
    // The same cycle backwards: with four images, 1 is followed by 3.
    currentImage = currentImage - 1 < 1 ? subPixmaps - 1 : currentImage - 1;
    setDirty(true);
}

bool CAutoAnimation::isTypeOf(const char* c) const { return named(c, "CAutoAnimation") || CControl::isTypeOf(c); }
// The copy takes over the open state and current image too, so copying an open animation gives an
// open one at the same step.
CView* CAutoAnimation::newCopy() const { return new CAutoAnimation(*this); }

// ---- switches --------------------------------------------------------------------------------

CSwitchBase::CSwitchBase(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, const CPoint& offset)
    : CSwitchBase(size, listener, tag, 0, size.height(), 0, background, offset)
{
    computeSubPixmaps(background);
    // One position for each image found. The other constructor takes the two numbers separately,
    // so there they may differ.
    maxPositions = subPixmaps;
}

CSwitchBase::CSwitchBase(const CRect& size, CControlListener* listener, int32_t tag, int32_t images,
    CCoord imageHeight, int32_t positions, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), offset(offset)
{
    heightOfOneImage = imageHeight;
    subPixmaps = images;
    maxPositions = positions;
}

void CSwitchBase::draw(CDrawContext* context)
{
    drawImage(context, background, size, offset, heightOfOneImage, imageIndex(getValue(), vmin, vmax));
    setDirty(false);
}

CMouseEventResult CSwitchBase::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    return gesture::startDrag(*this, tracking, where, buttons);
}

CMouseEventResult CSwitchBase::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!tracking)
        return kMouseEventNotHandled;
    if ((buttons & kLButton) && maxPositions > 0) {
        const int32_t position = positionAt(where);
        // Spreads the positions evenly with both ends included: four positions over 0 to 1 give 0,
        // 1/3, 2/3 and 1. A single position would divide by zero, so it gives the minimum.
        gesture::changeTo(*this, listener,
            maxPositions > 1 ? vmin + (vmax - vmin) * float(position) / float(maxPositions - 1) : vmin);
    }
    return kMouseEventHandled;
}

CMouseEventResult CSwitchBase::onMouseUp(CPoint&, const CButtonState&)
{
    return gesture::endDrag(*this, tracking);
}

namespace {
// Splits the length into equal parts and tells which one a point falls in. With length 100 and 4
// positions, 60 gives 2.
int32_t positionIn(CCoord along, CCoord length, int32_t positions)
{
    if (positions <= 0 || length <= 0)
        return 0;
    const int32_t p = int32_t(std::floor(along / (length / positions)));
    // The clamp covers the far edge and drags beyond the view: in that example 100 would give 4
    // and becomes 3, and -10 gives -1 and becomes 0.
    return p < 0 ? 0 : (p >= positions ? positions - 1 : p);
}
} // namespace

int32_t CVerticalSwitch::positionAt(const CPoint& where) const
{
    // Measured from the top edge, so the topmost position is 0 and stands for the minimum value.
    return positionIn(where.y - size.top, size.height(), maxPositions);
}

int32_t CHorizontalSwitch::positionAt(const CPoint& where) const
{
    // Measured from the left edge, so the leftmost position stands for the minimum.
    return positionIn(where.x - size.left, size.width(), maxPositions);
}

// Goes straight on to CControl, because CSwitchBase has no type name of its own to match.
bool CVerticalSwitch::isTypeOf(const char* c) const { return named(c, "CVerticalSwitch") || CControl::isTypeOf(c); }
CView* CVerticalSwitch::newCopy() const { return new CVerticalSwitch(*this); }
bool CHorizontalSwitch::isTypeOf(const char* c) const { return named(c, "CHorizontalSwitch") || CControl::isTypeOf(c); }
CView* CHorizontalSwitch::newCopy() const { return new CHorizontalSwitch(*this); }
