/*
 * Draws a piano keyboard of notes 0 to 127 into its own bitmap and turns mouse positions into
 * notes. The control's value is the selected note, or -1 for none, and the hovered note is kept
 * apart in an atomic that draw reads. A new size is only stored under a mutex and flagged; the
 * next draw applies it, replacing the bitmap and the key measurements that hit testing and
 * painting share.
 */
#include "nKeyboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CDIB.h"
#include "CDrawContext.h"
#include "DibRaster.h"

namespace {

// The white key of each semitone (a black key counts as the white key above it).
constexpr int kWhiteIndex[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
constexpr int kWhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr bool kBlack[12] = {false, true, false, true, false, false, true, false, true, false, true, false};

// Zero, negative, NaN and sizes of 65536 or more all become 0, which gives a bitmap without pixels
// that draw then skips.
int wholePixels(CCoord v)
{
    return v > 0 && v < 65536 ? int(v) : 0;
}

int noteOf(float value)
{
    return value >= 0 && value <= 127 ? int(value) : -1;
}

} // namespace

nKeyboard::nKeyboard(const CRect& size, CControlListener* listener, int32_t tag, void* owner)
    : CControl(size, listener, tag, nullptr), ownerData(owner)
{
    // The lower limit is -1 rather than 0 so that "no key" lies within the control's range.
    vmin = -1;
    vmax = 127;
    value = -1;
    applySize(size);
}

nKeyboard::nKeyboard(const nKeyboard& other) : CControl(other), ownerData(other.ownerData)
{
    // The copy makes its own bitmap from the other's size, since each keyboard releases its bitmap
    // in the destructor.
    applySize(other.getViewRect());
}

nKeyboard::~nKeyboard()
{
    if (bitmap)
        bitmap->forget();
}

void nKeyboard::applySize(const CRect& rect)
{
    if (bitmap)
        bitmap->forget();
    bitmap = new CDIB(wholePixels(rect.width()), wholePixels(rect.height()), false);
    whiteWidth = std::max(0.0, rect.width()) / kWhiteKeys;
    // A black key is three quarters of an even 128th of the width: 7.5 pixels at a width of 1280.
    blackWidth = std::max(0.0, rect.width()) * 0.75 / 128;
    keyHeight = std::max(0.0, rect.height());
}

void nKeyboard::setViewSize(const CRect& rect, bool invalidate)
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        pendingSize = rect;
    }
    // The flag is raised after the rectangle is stored, so a thread that sees it finds the new
    // size.
    sizePending.store(true, std::memory_order_release);
    if (invalidate)
        invalid();
    setDirty(true);
}

CRect& nKeyboard::getViewSize(CRect& rect) const
{
    // Until draw has applied a new size, callers are answered with the waiting one, not the old.
    if (sizePending.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(pendingMutex);
        rect = pendingSize;
        return rect;
    }
    return CControl::getViewSize(rect);
}

bool nKeyboard::checkUpdate(const CRect& updateRect) const
{
    CRect area;
    return updateRect.rectOverlap(getViewSize(area));
}

int nKeyboard::noteAt(const CPoint& where) const
{
    if (where.x < size.left)
        return 0;
    if (where.x >= size.right)
        return 127;
    if (!(whiteWidth > 0))
        return 0;
    const double a = where.x - size.left;
    // With white keys 10 wide, a = 75 gives k = 7, w = 0 and octave 1, so note 12.
    const int k = int(std::floor(a / whiteWidth));
    const int w = k % 7;
    const int octave = int(std::floor(a / (7 * whiteWidth)));
    int note = 12 * octave + kWhiteSemitone[w];
    // Black keys exist only in the upper half, each centred on the border between two white keys.
    // With black keys 6 wide, a = 78 lies past 80 - 3, so note 12 becomes 13.
    if (where.y - size.top < (keyHeight + 1) / 2) {
        const bool blackRight = w == 0 || w == 1 || w == 3 || w == 4 || w == 5;
        const bool blackLeft = w == 1 || w == 2 || w == 4 || w == 5 || w == 6;
        if (blackRight && a > (k + 1) * whiteWidth - blackWidth / 2)
            ++note;
        else if (blackLeft && a < k * whiteWidth + blackWidth / 2)
            --note;
    }
    // Note 127 has w = 4, so its upper right corner would count up to 128 without this limit.
    return std::clamp(note, 0, 127);
}

void nKeyboard::paintKey(int note, uint32_t colour)
{
    const int red = int(colour >> 16 & 0xFF), green = int(colour >> 8 & 0xFF), blue = int(colour & 0xFF);
    const int octave = note / 12, semitone = note % 12;
    // For a white key this is its left edge, for a black key the border it straddles: note 13
    // gives 8 white widths.
    const double x = (kWhiteIndex[semitone] + 7 * octave) * whiteWidth;
    if (kBlack[semitone])
        drawThickLineAA(bitmap, red, green, blue, float(x), 0, float(x), float((keyHeight + 1) / 2),
            float(blackWidth), 1.0f);
    else
        drawThickLineAA(bitmap, red, green, blue, float(x + whiteWidth / 2), 0, float(x + whiteWidth / 2),
            float(keyHeight), float(whiteWidth), 1.0f);
}

void nKeyboard::draw(CDrawContext* context)
{
    // The flag is cleared before the size is read, so a resize arriving in between causes another
    // pass instead of being lost.
    if (sizePending.exchange(false, std::memory_order_acq_rel)) {
        CRect rect;
        {
            std::lock_guard<std::mutex> lock(pendingMutex);
            rect = pendingSize;
        }
        // The base version is named explicitly; this class's own would just store the size again.
        CControl::setViewSize(rect, false);
        applySize(rect);
    }
    if (!bitmap || !bitmap->hasPixels()) {
        setDirty(false);
        return;
    }
    const int width = bitmap->getWidth(), height = bitmap->getHeight();
    bitmap->fill(kKeyGrey * 0x01010101u);
    const int selected = noteOf(getValue());
    // Read once, so the whole picture uses one hovered note even if the mouse moves meanwhile.
    const int hover = getHoverNote();
    if (hover != -1 && hover != selected)
        paintKey(hover, kHoverColour);
    if (selected != -1)
        paintKey(selected, kSelectedColour);

    const double middle = (keyHeight + 1) / 2;
    auto line = [&](double x, double y0, double y1) {
        // The limits keep a line at the far right edge inside the last pixel column.
        const int px = std::clamp(int(x), 0, width - 1);
        drawDibLine(bitmap, px, std::clamp(int(y0), 0, height - 1), px, std::clamp(int(y1), 0, height - 1), 0);
    };
    int whites = 0;
    for (int i = 0; i < 127; ++i) {
        const int semitone = i % 12;
        if (!kBlack[semitone])
            ++whites;
        // The count includes the current white key, so x is its right edge, or the border under a
        // black key: note 4 gives 3 widths.
        const double x = whites * whiteWidth;
        if (kBlack[semitone]) {
            // Highlighted black keys were painted above and would be covered here; the others must
            // come after the highlights, to lie over a coloured white neighbour.
            if (i != selected && i != hover)
                drawThickLineAA(bitmap, 0, 0, 0, float(x), 0, float(x), float(middle), float(blackWidth), 1.0f);
            line(x, middle, keyHeight);
        } else if (semitone == 4 || semitone == 11) {
            line(x, 0, keyHeight);
        }
    }
    drawDibLine(bitmap, 0, 0, width - 1, 0, 0);
    bitmap->pixelsChanged();
    bitmap->draw(context, size);
    setDirty(false);
}

CMouseEventResult nKeyboard::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    setValue(float(noteAt(where)));
    dragging = true;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult nKeyboard::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    const int note = noteAt(where);
    hoverNote.store(note, std::memory_order_release);
    // During a drag the value follows the mouse; leaving the view clears the hover note but does
    // not end the drag.
    if (dragging)
        setValue(float(note));
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult nKeyboard::onMouseUp(CPoint&, const CButtonState&)
{
    dragging = false;
    return kMouseEventHandled;
}

CMouseEventResult nKeyboard::onMouseExited(CPoint&, const CButtonState&)
{
    hoverNote.store(-1, std::memory_order_release);
    setDirty(true);
    return kMouseEventHandled;
}

bool nKeyboard::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "nKeyboard") == 0) || CControl::isTypeOf(className);
}

CView* nKeyboard::newCopy() const
{
    return new nKeyboard(*this);
}
