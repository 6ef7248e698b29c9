/*
 * Shows and hides container pages by a shared number, paints one page kind as a rounded frame, and
 * turns mouse presses into a page choice. A page decides its visibility in setValue by comparing
 * the incoming value with its own number. The hot spot changes its value while the button is held
 * and tells the listener on release. The framed page splits a resize in two: setViewSize stores
 * the rectangle under a mutex, and drawRect later applies it and rebuilds the cached bitmap, so
 * the bitmap is replaced during drawing.
 */
#include "nPage.h"

#include <cstring>

#include "CDIB.h"
#include "CDrawContext.h"
#include "DibRaster.h"

// ---- nPage -----------------------------------------------------------------------------------

nPage::nPage(const CRect& size, CFrame* frame, long tag, long pageNumber, CBitmap* background, uint32_t fillColour)
    : CGViewContainer(size, frame, background, pageNumber != 0), tag(tag), creationRect(size), pageNumber(pageNumber)
{
    // The base was given pageNumber != 0 as its hidden flag. That agrees with the initial value of
    // 0, so visibility is right before the first setValue.
    if (fillColour != 0)
        setBackgroundColor(CColor(fillColour));
    else
        setTransparency(true);
}

void nPage::setValue(float v)
{
    value.store(v, std::memory_order_release);
    // The comparison is exact: page 2 shows for 2.0 and hides for 1.99, so senders must pass whole
    // numbers.
    setHidden(double(v) != double(pageNumber));
    setDirty(true);
}

void nPage::setPageNumber(long number)
{
    pageNumber = number;
    // Runs the current value through setValue again, so visibility follows the new number at once:
    // with value 2, renumbering page 1 to 2 shows it.
    setValue(getValue());
}

int32_t nPage::getTag() const
{
    return int32_t(tag);
}

float nPage::getValue() const
{
    return value.load(std::memory_order_acquire);
}

// This and the next three overrides serve two bases: a call through iControl ends in the
// container's own version.
void nPage::setDirty(bool d)
{
    CGViewContainer::setDirty(d);
}

void nPage::setViewSize(const CRect& rect, bool invalidate)
{
    CGViewContainer::setViewSize(rect, invalidate);
}

void nPage::setMouseableArea(const CRect& rect)
{
    CGViewContainer::setMouseableArea(rect);
}

void nPage::setBackground(CBitmap* bitmap)
{
    CGViewContainer::setBackground(bitmap);
}

CRect nPage::getViewSize() const
{
    // setViewSize leaves this rectangle alone; roundEdgedFrame overrides the method to answer its
    // stored size instead.
    return creationRect;
}

void nPage::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    if (background) {
        CGViewContainer::drawBackgroundRect(context, rect);
        return;
    }
    if (transparent && backgroundColor.alpha() == 0xFF)
        return;
    context->setFillColor(backgroundColor);
    context->drawRect(rect, kDrawFilled);
}

bool nPage::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "nPage") == 0) || CGViewContainer::isTypeOf(className);
}

// ---- roundEdgedFrame -------------------------------------------------------------------------

roundEdgedFrame::roundEdgedFrame(const CRect& size, CFrame* frame, long tag, uint32_t stroke, uint32_t fill,
    int32_t corners, int32_t radius)
    : nPage(size, frame, tag, 0, nullptr, 0),
      strokeColour(stroke),
      fillColour(fill),
      corners(corners),
      radius(radius),
      storedRect(size)
{
    // The fill colour of 0 handed to nPage switched transparency on; undo that here, since the
    // real fill goes into the bitmap.
    setTransparency(false);
}

roundEdgedFrame::~roundEdgedFrame()
{
    if (frameBitmap)
        frameBitmap->forget();
}

void roundEdgedFrame::setViewSize(const CRect& rect, bool)
{
    // Rectangle and flag change under one lock, so drawRect sees them together. Several calls
    // before a draw collapse into the last one.
    std::lock_guard<std::mutex> lock(sizeMutex);
    storedRect = rect;
    rebuild = true;
}

CRect& roundEdgedFrame::getViewSize(CRect& rect) const
{
    std::lock_guard<std::mutex> lock(sizeMutex);
    rect = storedRect;
    return rect;
}

CRect roundEdgedFrame::getViewSize() const
{
    CRect rect;
    // No lock here: the overload takes sizeMutex itself, and locking a std::mutex twice on one
    // thread is not allowed.
    return getViewSize(rect);
}

void roundEdgedFrame::drawRect(CDrawContext* context, const CRect& updateRect)
{
    bool resize = false;
    CRect pending;
    {
        // Copy the request and release the lock before resizing; a getViewSize call made during
        // the resize would otherwise block on the same mutex.
        std::lock_guard<std::mutex> lock(sizeMutex);
        if (rebuild) {
            rebuild = false;
            resize = true;
            pending = storedRect;
        }
    }
    if (resize) {
        if (frameBitmap) {
            frameBitmap->forget();
            frameBitmap = nullptr;
        }
        // Qualified on purpose: the override would merely store the rectangle and request another
        // rebuild.
        CViewContainer::setViewSize(pending, true);
    }
    if (isHidden() || !context)
        return;
    const CCoord width = size.width();
    const CCoord height = size.height();
    if (!(width > 0 && height > 0))
        return;
    // The bitmap has whole pixels: a width of 120.7 gives 120.
    if (!frameBitmap)
        frameBitmap = makeRoundRectBitmap(context, float(int(width)), float(int(height)), float(radius), fillColour,
            strokeColour, corners);
    if (frameBitmap) {
        CRect area = updateRect;
        area.bound(size);
        // The offset selects the matching part of the bitmap: with size.left 10 and area.left 30,
        // copying starts at column 20.
        if (!area.isEmpty())
            context->drawBitmap(frameBitmap, area, CPoint(area.left - size.left, area.top - size.top));
    }
    CDrawContextStateSaver saver(context);
    // Keep children one pixel inside the frame so they cannot paint over its border, without
    // widening the clip already in force.
    CRect inner = size;
    inner.inset(1, 1);
    CRect clip;
    context->getClipRect(clip);
    clip.bound(inner);
    context->setClipRect(clip);
    CViewContainer::drawRect(context, updateRect);
}

// Left empty because drawRect has already painted the frame bitmap; a fill here would cover it.
void roundEdgedFrame::drawBackgroundRect(CDrawContext*, const CRect&) {}

bool roundEdgedFrame::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "roundEdgedFrame") == 0) || nPage::isTypeOf(className);
}

// ---- nPageSelect -----------------------------------------------------------------------------

nPageSelect::nPageSelect(const CRect& size, CControlListener* listener, int32_t tag, int32_t pageNumber)
    : CControl(size, listener, tag, nullptr), pageNumber(pageNumber)
{
}

CMouseEventResult nPageSelect::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Must precede onMouseMoved, which overwrites the value.
    savedValue = getValue();
    return onMouseMoved(where, buttons);
}

CMouseEventResult nPageSelect::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // Dragging off restores the old value and dragging back selects again: for page 3 and an old
    // value of 1, the value goes 3, 1, 3.
    setValue(size.pointInsideWithEdges(where) ? float(pageNumber) : savedValue);
    return kMouseEventHandled;
}

CMouseEventResult nPageSelect::onMouseUp(CPoint&, const CButtonState&)
{
    if (listener)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

void nPageSelect::draw(CDrawContext*)
{
    setDirty(false);
}

bool nPageSelect::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "nPageSelect") == 0) || CControl::isTypeOf(className);
}

CView* nPageSelect::newCopy() const
{
    return new nPageSelect(*this);
}
