/*
 * Turns presses, drags and wheel steps into a control value and shows it as a bitmap handle or as
 * rows of thin bars. A press fixes an origin, each move derives the value from the distance to
 * that origin, and the release closes the edit that the press opened. Drawing works from a
 * separate atomic display value. The bar faders cache two layers, one for the filled part and one
 * for the rest; setters only raise flags or store state, and the next draw rebuilds the layers, so
 * they are touched by drawing and destruction alone.
 */
#include "Faders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CBitmap.h"
#include "CDIB.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CGLContextInterface.h"
#include "ControlSettings.h"
#include "DibRaster.h"
#include "VGEditor.h"

namespace {

bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

constexpr BarColour kDisabledBars{128, 128, 128};
constexpr BarColour kLearnedBars{96, 150, 72};
constexpr BarColour kLinkedBars{133, 129, 50};
constexpr BarColour kBackBars{74, 74, 74};

} // namespace

// Reads numbers separated by commas: "0.8,,0.2" gives 0.2 and 0.8. An entry that does not start
// with a number becomes 0, as atof answers.
std::vector<float> parseMarkerList(const char* text)
{
    std::vector<float> out;
    if (!text)
        return out;
    const char* p = text;
    while (*p) {
        while (*p == ',')
            ++p;
        if (!*p)
            break;
        out.push_back(float(std::atof(p)));
        while (*p && *p != ',')
            ++p;
    }
    // Snapping to the next marker and placing drawn markers walk the list in order.
    std::sort(out.begin(), out.end());
    return out;
}

// ---- nFader ---------------------------------------------------------------------------------
nFader::nFader(const CRect& size, CControlListener* listener, int32_t tag, const char* markerText,
    CBitmap* handle, int32_t style, bool centreDetent, bool fullTravel, bool snapInverted, CBitmap* secondHandle)
    : CSlider(size, listener, tag, CPoint(0, 0), int32_t((style & kVertical) ? size.height() : size.width()), handle,
          nullptr, CPoint(0, 0), style),
      centreDetent(centreDetent),
      snapInverted(snapInverted),
      markers(parseMarkerList(markerText)),
      handleBitmap(handle),
      secondHandleBitmap(secondHandle)
{
    // Replaces the travel set up by the base with the view's whole length, on which dragSpan then
    // builds.
    if (fullTravel)
        setTravel((style & kVertical) ? size.height() : size.width());
    // The fader holds its own reference to each bitmap; the destructor gives it back.
    if (handleBitmap)
        handleBitmap->remember();
    if (secondHandleBitmap)
        secondHandleBitmap->remember();
}

nFader::nFader(const nFader& other)
    : CSlider(other),
      CHighlightControl(other),
      nControlMouse(other),
      displayValue(other.displayValue.load()),
      centreDetent(other.centreDetent),
      snapInverted(other.snapInverted),
      markers(other.markers),
      handleBitmap(other.handleBitmap),
      secondHandleBitmap(other.secondHandleBitmap)
{
    // The mixin holds an atomic and so cannot be copied; it starts fresh and its flag is carried
    // over by hand.
    learned.store(other.isMIDILearned());
    // The copied pointers need references of their own, since both faders will call forget.
    if (handleBitmap)
        handleBitmap->remember();
    if (secondHandleBitmap)
        secondHandleBitmap->remember();
}

nFader::~nFader()
{
    if (handleBitmap)
        handleBitmap->forget();
    if (secondHandleBitmap)
        secondHandleBitmap->forget();
}

// Packs buttons and modifiers into one number, so that onMouseMoved can spot a change during a
// drag. Left with the fine key gives 18; the right button or command key gives 130, which already
// contains the left button's 2.
int32_t nFader::dragModeFor(CButtonState buttons)
{
    int32_t mode = 0;
    if (buttons & kLButton)
        mode += 2;
    if (holdsModifier(buttons, fineModifier))
        mode += 16;
    if (holdsModifier(buttons, altModifier))
        mode += 64;
    if (buttons & (kRButton | kApple))
        mode |= 130;
    return mode;
}

// Keeps the drawn value in step with the control's. Calls written as CControl::setValue pass this
// override by and do not store displayValue themselves.
void nFader::setValue(float v)
{
    CSlider::setValue(v);
    displayValue.store(v, std::memory_order_release);
}

// With the detent, raw positions run from 0 to 1.2 over the travel, which makes room for the hold
// at the centre. A travel of 120 gives a span of 100, and the hold takes 20 of the 120.
double nFader::dragSpan() const
{
    return centreDetent ? getTravel() / 1.2 : getTravel();
}

// Raw positions from 0.5 to 0.7 all stand for 0.5; above them the hold's width is taken off again,
// so 0.9 becomes 0.7 and 1.2 becomes 1.
float nFader::detentMapped(float raw) const
{
    if (!centreDetent || raw < 0.5f)
        return raw;
    if (raw <= 0.7f)
        return 0.5f;
    return raw - 0.2f;
}

// The inverse of detentMapped: 0.7 gives 0.9, which maps back to 0.7.
float nFader::rawFor(float v) const
{
    // The raw position that the detent maps to v, so that a drag starting at v stays at v
    // until the mouse moves (the middle of the hold for the centre itself).
    if (!centreDetent || v < 0.5f)
        return v;
    if (v == 0.5f)
        return 0.6f;
    return v + 0.2f;
}

// Chooses the origin so that onMouseMoved computes the current value at this very point. With
// value 0.25, span 100 and x 40, originX is 15; moving right to 50 then gives 35 / 100 = 0.35.
void nFader::rebaseOrigin(const CPoint& where)
{
    originY = where.y;
    originX = where.x - rawFor(getValue()) * dragSpan();
}

// Callers compare after any clamping, so pushing further against an end of the range sends
// nothing.
void nFader::notifyIfChanged(float before)
{
    if (getValue() != before && listener)
        listener->valueChanged(this);
}

float nFader::snapped(float v) const
{
    // A marker must be nearer than 1 to count, and the strict comparison lets the lower of two
    // equally near markers win: 0.5 between 0.25 and 0.75 goes to 0.25.
    float best = v, bestDistance = 1.0f;
    for (float m : markers)
        if (float d = std::fabs(m - v); d < bestDistance) {
            bestDistance = d;
            best = m;
        }
    return best;
}

bool nFader::keepMouseInFrame(const CPoint& point)
{
    if (!restoreOutsideFrame(*this, point))
        return false;
    // The cursor is back where the drag began, so the origin is rebuilt around that point with the
    // value reached so far. Otherwise the next move would read the warp as a long drag back.
    originX = mouseDownPoint.x - rawFor(getValue()) * dragSpan();
    originY = mouseDownPoint.y;
    startValue = getValue();
    return true;
}

CMouseEventResult nFader::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (buttons & kDoubleClick) {
        // Ends any hiding left from an earlier press; when the cursor is not hidden, the call does
        // nothing.
        showCursor(true, true);
        // Vertical faders count from the bottom: with a height of 200, a click 50 below the top
        // gives 150 / 200 = 0.75.
        const float jumped = isVertical() ? float((size.bottom - where.y) / size.height())
                                          : float((where.x - size.left) / size.width());
        beginEdit();
        CControl::setValue(jumped);
        bounceValue();
        if (listener)
            listener->valueChanged(this);
        endEdit();
        // No release will follow for this press, so the edit has to be opened and closed right
        // here. The reset below does the same.
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if ((buttons & kLButton) && holdsModifier(buttons, resetModifier)) {
        showCursor(true, true);
        const float before = getValue();
        beginEdit();
        CControl::setValue(getDefaultValue());
        notifyIfChanged(before);
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (!(buttons & (kLButton | kRButton | kApple)))
        return kMouseEventNotHandled;
    startValue = getValue();
    rebaseOrigin(where);
    return beginDrag(where, buttons);
}

// Starts a drag whose origin is already set. The press point, mode and dragging flag must be in
// place before onMouseMoved runs: it gives up without the flag, rebases on a different mode, and
// warps relative to the press point. The edit stays open until onMouseUp.
CMouseEventResult nFader::beginDrag(CPoint& where, const CButtonState& buttons)
{
    mouseDownPoint = where;
    dragMode = dragModeFor(buttons);
    dragging = true;
    showCursor(false, true);
    beginEdit();
    // Running the move code at once lets a plain press snap to a marker; a fine press leaves the
    // value as it is.
    if (holdsModifier(buttons, fineModifier))
        return kMouseEventHandled;
    return onMouseMoved(where, buttons);
}

bool nFader::dragContinues(const CButtonState& buttons)
{
    if (!dragging)
        return false;
    // The right button and the command key drag like the left one (the drag mode tells them apart).
    if (!(buttons & (kLButton | kRButton | kApple))) {
        // dragMode keeps its value, from which onMouseUp still knows that an edit is open.
        dragging = false;
        setDirty(true);
        return false;
    }
    return true;
}

CMouseEventResult nFader::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!dragContinues(buttons))
        return kMouseEventHandled;
    if (keepMouseInFrame(where))
        return kMouseEventHandled;
    const bool fine = holdsModifier(buttons, fineModifier);
    const int32_t mode = dragModeFor(buttons);
    // A modifier or button changed during the drag. Taking a new origin here keeps the value from
    // jumping when the scale or the snapping changes.
    if (mode != dragMode) {
        rebaseOrigin(where);
        if (fine)
            startValue = getValue();
    }
    // Outside fine mode the reference follows the value, so it is current when fine adjustment
    // begins.
    if (!fine)
        startValue = getValue();
    dragMode = mode;
    const double span = dragSpan();
    // A view without length has no span to divide by.
    if (span <= 0)
        return kMouseEventHandled;
    // Moving right or up raises the value in both orientations, as y grows downwards.
    float v = float(((where.x - originX) - (where.y - originY)) / span);
    v = detentMapped(v);
    // Without snapInverted the fader snaps unless the alternative modifier is held; with it, only
    // while the modifier is held.
    if (holdsModifier(buttons, altModifier) == snapInverted && !markers.empty())
        v = snapped(v);
    // Fine mode shrinks the distance from the reference: with a zoom factor of 10, a start of 0.5
    // and a reached 0.7 give 0.52. It comes after snapping, so the value moves only part of the
    // way to a marker.
    if (fine)
        v = startValue + (v - startValue) / getZoomFactor();
    const float before = getValue();
    CControl::setValue(v);
    bounceValue();
    notifyIfChanged(before);
    return kMouseEventHandled;
}

CMouseEventResult nFader::onMouseUp(CPoint&, const CButtonState&)
{
    // dragging may already be false if a move arrived without buttons, but a started drag has a
    // mode of at least 2. Testing both pairs endEdit with beginEdit, and a release after a double
    // click ends nothing.
    const bool wasDragging = dragMode != 0 || dragging;
    dragging = false;
    dragMode = 0;
    setDirty(true);
    showCursor(true, true);
    if (wasDragging)
        endEdit();
    return kMouseEventHandled;
}

bool nFader::onWheel(const CPoint&, const float& distance, const CButtonState& buttons)
{
    if (!getMouseEnabled())
        return false;
    const float before = getValue();
    float v = before;
    if (((buttons & kAlt) != 0) == snapInverted && !markers.empty()) {
        // Steps from marker to marker by the sign of distance alone. With markers 0.25, 0.5 and
        // 0.75 and the value 0.4, the nearest is 0.5: up goes to 0.5, down to 0.25. From 0.6, up
        // goes on to 0.75.
        size_t nearest = 0;
        for (size_t i = 1; i < markers.size(); ++i)
            if (std::fabs(markers[i] - v) < std::fabs(markers[nearest] - v))
                nearest = i;
        const float m = markers[nearest];
        if (distance > 0)
            v = (v < m || nearest + 1 == markers.size()) ? m : markers[nearest + 1];
        else if (distance < 0)
            v = (v > m || nearest == 0) ? m : markers[nearest - 1];
    } else {
        v += distance * ((buttons & kShift) ? 0.1f : 1.0f) * getWheelInc();
    }
    CControl::setValue(v);
    bounceValue();
    // A step that changes nothing opens no edit.
    if (getValue() != before && listener) {
        beginEditDeferred();
        listener->valueChanged(this);
        endEditDeferred();
    }
    return true;
}

void nFader::draw(CDrawContext* context)
{
    // The drawn value is displayValue; drawing never writes the control's value.
    CBitmap* shown = isMIDILearned() && secondHandleBitmap ? secondHandleBitmap : handleBitmap;
    if (background && !transparent)
        background->draw(context, size, backOffset);
    if (shown) {
        const CCoord pos = valueToPosition(getDisplayValue());
        const CCoord w = shown->getWidth(), h = shown->getHeight();
        CRect r = isVertical() ? CRect(offsetHandle.x, pos, offsetHandle.x + w, pos + h)
                               : CRect(pos, offsetHandle.y, pos + w, offsetHandle.y + h);
        // The handle's rectangle is built relative to the view, then moved to the view's place in
        // its parent.
        r.offset(size.left, size.top);
        shown->drawTransparent(context, r);
    }
    drawHighlight(context, size);
    setDirty(false);
}

// Each class answers to its own name and passes other names up to its base.
bool nFader::isTypeOf(const char* className) const
{
    return named(className, "nFader") || CSlider::isTypeOf(className);
}

CView* nFader::newCopy() const
{
    return new nFader(*this);
}

bool nFaderH::isTypeOf(const char* className) const
{
    return named(className, "nFaderH") || nFader::isTypeOf(className);
}

CView* nFaderH::newCopy() const
{
    return new nFaderH(*this);
}

// ---- LineFader ------------------------------------------------------------------------------
LineFader::LineFader(const CRect& size, CControlListener* listener, int32_t tag, const char* markerText,
    bool centreDetent, int32_t style, bool snapInverted)
    : nFader(size, listener, tag, markerText, nullptr, style, centreDetent, true, snapInverted, nullptr)
{
    layersDirty.raise();
}

LineFader::LineFader(const LineFader& other)
    : nFader(other), drawnMarkers(other.getDrawnMarkers()), barColour(other.barColour), markerColour(other.markerColour)
{
    disabled.store(other.isDisabled());
    linked.store(other.isLinked());
    // The layers are not shared with the original; the copy renders its own at its first draw.
    layersDirty.raise();
}

LineFader::~LineFader()
{
    dropLayers();
}

// Clearing both pointers lets this run repeatedly and tells the renderers that there is nothing to
// reuse.
void LineFader::dropLayers()
{
    if (valueLayer)
        valueLayer->forget();
    if (backLayer)
        backLayer->forget();
    valueLayer = backLayer = nullptr;
}

// Returns a copy made under the lock, so a render can walk it while setMarkers changes the list.
std::vector<float> LineFader::getDrawnMarkers() const
{
    std::lock_guard<std::mutex> lock(markerMutex);
    return drawnMarkers;
}

void LineFader::setDisabled(bool flag)
{
    if (isDisabled() != flag)
        layersDirty.raise();
    nCanDisable::setDisabled(flag);
    setDirty(true);
}

void LineFader::setMIDILearned(bool flag)
{
    nCanMIDILearn::setMIDILearned(flag);
    layersDirty.raise();
    setDirty(true);
}

void LineFader::setLinked(bool flag)
{
    // The state is stored before layersDirty is raised. In the other order a draw could use up the
    // flag and rebuild with the old colour.
    linked.store(flag, std::memory_order_release);
    layersDirty.raise();
    setDirty(true);
}

// Only one state shows at a time: disabled hides learned, learned hides linked, and the fader's
// own colour comes last.
BarColour LineFader::stateBarColour() const
{
    if (isDisabled())
        return kDisabledBars;
    if (isMIDILearned())
        return kLearnedBars;
    if (isLinked())
        return kLinkedBars;
    return BarColour::fromRGB(barColour);
}

void LineFader::setViewSize(const CRect& rect, bool invalidate)
{
    nFader::setViewSize(rect, invalidate);
    // The travel must follow the new length, or drags would keep the old scale.
    setTravel(isVertical() ? rect.height() : rect.width());
    // Only a flag is raised here; the layers may be in use by a draw, so the next draw replaces
    // them.
    resizePending.raise();
}

bool LineFader::checkUpdate(const CRect& updateRect) const
{
    // While a resize is pending, every update rectangle is accepted, so that the draw that handles
    // it takes place.
    return const_cast<AtomicFlag&>(resizePending).test() || nFader::checkUpdate(updateRect);
}

CMouseEventResult LineFader::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (isDisabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    return nFader::onMouseDown(where, buttons);
}

bool LineFader::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons)
{
    if (isDisabled())
        return false;
    return nFader::onWheel(where, distance, buttons);
}

// Fills both layers with slots of 2 * u pixels, each holding one bar or one marker. Both layers
// share the same grid, so the pattern runs on unbroken where the filled part meets the rest.
void LineFader::renderBars(float u, BarColour bar, bool bipolar)
{
    const int W = valueLayer->getWidth(), H = valueLayer->getHeight();
    const bool horizontal = isHorizontal();
    const int length = horizontal ? W : H;
    const BarColour marker = BarColour::fromRGB(markerColour);
    const std::vector<float> placed = getDrawnMarkers();
    size_t next = 0;
    bool centreMarked = false;
    const float pitch = 2 * u;
    auto bar1 = [&](CDIB* layer, BarColour c, float at, float thickness, bool wide) {
        if (horizontal)
            drawVerticalBarAA(layer, c.red, c.green, c.blue, at, wide ? -1.0f : 0.0f, wide ? H + 1.0f : float(H),
                thickness, 1.0f);
        else
            drawHorizontalBarAA(layer, c.red, c.green, c.blue, wide ? -1.0f : 0.0f, wide ? W + 1.0f : float(W), at,
                thickness, 1.0f);
    };
    for (float p = 0; p < float(length); p += pitch) {
        // Markers that fall before this slot (outside the range) are passed over, not left to
        // hold back the ones after them.
        while (next < placed.size() && placed[next] * float(length) < p)
            ++next;
        // A marker replaces the bar of its slot: at length 100 and u 1, marker 0.25 lies at 25 and
        // takes the slot from 24 to 26. A second marker in that slot is passed over at the next
        // one.
        if (next < placed.size() && placed[next] * float(length) < p + pitch) {
            ++next;
            bar1(valueLayer, marker, p + 0.5f, 3, true);
            bar1(backLayer, marker, p + 0.5f, 3, true);
            continue;
        }
        bar1(valueLayer, bar, p + u / 2, u, false);
        BarColour back = kBackBars;
        // The first plain bar from the middle on gets the bar colour in the back layer too, so the
        // centre stays visible. If a marker holds that slot, the next bar takes over.
        if (bipolar && !centreMarked && p >= float(length) * 0.5f) {
            back = bar;
            centreMarked = true;
        }
        bar1(backLayer, back, p + u / 2, u, false);
    }
}

// Finds the part of the view that shows the value layer, from the start or, if bipolar, from the
// middle. With left 10, width 200 and v 0.25 it spans 10 to 60, or 60 to 110 if bipolar. False
// means nothing is filled, and part may then be unset.
bool LineFader::valuePart(float v, bool bipolar, CRect& part) const
{
    v = std::clamp(v, 0.0f, 1.0f);
    // A bipolar fader's default is the middle (setBipolar makes it so); drawing does not read the
    // default, which the main thread writes.
    if (bipolar && v == 0.5f)
        return false;
    if (isHorizontal()) {
        double a = size.left + size.width() * (bipolar ? 0.5 : 0.0);
        double b = size.left + size.width() * v;
        if (a > b)
            std::swap(a, b);
        part = CRect(std::floor(a), size.top, std::floor(b), size.bottom);
    } else {
        double a = size.bottom - size.height() * (bipolar ? 0.5 : 0.0);
        double b = size.bottom - size.height() * v;
        if (a < b)
            std::swap(a, b);
        part = CRect(size.left, std::floor(b), size.right, std::floor(a));
    }
    return !part.isEmpty();
}

void LineFader::renderLayers()
{
    // consume comes first, so the flag is cleared even when missing layers force the rebuild
    // anyway.
    if (!layersDirty.consume() && valueLayer)
        return;
    dropLayers();
    const int w = int(size.width()), h = int(size.height());
    if (w <= 0 || h <= 0)
        return;
    valueLayer = new CDIB(w, h, true);
    backLayer = new CDIB(w, h, true);
    const uint32_t low = dibClearPixel.load() & 0xFFu;
    // Repeats the low byte in all four: 0x40 gives 0x40404040.
    const uint32_t pattern = low | low << 8 | low << 16 | low << 24;
    valueLayer->fill(pattern);
    backLayer->fill(pattern);
    renderBars(1.0f, stateBarColour(), false);
}

void LineFader::draw(CDrawContext* context)
{
    // Must precede renderLayers, so that this same draw already uses layers of the new size.
    if (resizePending.consume())
        layersDirty.raise();
    renderLayers();
    if (valueLayer && backLayer) {
        CRect part;
        const bool any = valuePart(getDisplayValue(), false, part);
        if (any)
            valueLayer->draw(context, part, CPoint(part.left - size.left, part.top - size.top));
        // The rest of the view shows the back layer.
        CRect rest = size;
        // The filled part touches the left or bottom edge, so a single rectangle covers what
        // remains.
        if (any) {
            if (isHorizontal())
                rest.left = part.right;
            else
                rest.bottom = part.top;
        }
        if (!rest.isEmpty())
            backLayer->draw(context, rest, CPoint(rest.left - size.left, rest.top - size.top));
    }
    setDirty(false);
}

bool LineFader::isTypeOf(const char* className) const
{
    return named(className, "LineFader") || nFader::isTypeOf(className);
}

CView* LineFader::newCopy() const
{
    return new LineFader(*this);
}

// ---- SLineFader -----------------------------------------------------------------------------
SLineFader::SLineFader(const CRect& size, CControlListener* listener, int32_t tag, const char* markerText,
    uint32_t backgroundWord, int32_t style, bool bipolar, uint32_t bar, bool centreDetent)
    : LineFader(size, listener, tag, markerText, centreDetent, style, true),
      backgroundWord(backgroundWord),
      savedDefault(getDefaultValue())
{
    barColour = bar;
    setBipolar(bipolar);
}

// The bipolar state is copied directly; going through setBipolar would save the 0.5 already set as
// the default to return to.
SLineFader::SLineFader(const SLineFader& other)
    : LineFader(other),
      backgroundWord(other.backgroundWord),
      bipolarRequested(other.bipolarRequested.load()),
      savedDefault(other.savedDefault)
{
}

void SLineFader::setMarkers(const char* text)
{
    // Parsed before the lock is taken, to hold it only for the merge. The new markers join those
    // already drawn, and snapping keeps using the constructor's list.
    const std::vector<float> more = parseMarkerList(text);
    {
        std::lock_guard<std::mutex> lock(markerMutex);
        drawnMarkers.insert(drawnMarkers.end(), more.begin(), more.end());
        std::sort(drawnMarkers.begin(), drawnMarkers.end());
    }
    layersDirty.raise();
    setDirty(true);
}

void SLineFader::setBipolar(bool on)
{
    // A repeated call must stop here: switching on twice would save 0.5 over the real default.
    if (bipolarRequested.load() == on)
        return;
    bipolarRequested.store(on);
    if (on) {
        savedDefault = getDefaultValue();
        setDefaultValue(0.5f);
    } else {
        setDefaultValue(savedDefault);
    }
    setDirty(true);
}

// Left empty because draw builds the layers itself, at a size that depends on the context's
// scales.
void SLineFader::renderLayers() {}

// One bar is one layout point thick at zoom 1: a backing scale of 2 gives bars of 2 pixels,
// repeated every 4.
float SLineFader::barUnit(CDrawContext* context)
{
    return getContextBackingScale(context);
}

void SLineFader::draw(CDrawContext* context)
{
    if (resizePending.consume())
        dropLayers();
    const BarColour bar = stateBarColour();
    CGLContextInterface* gl = asGLContext(context);
    const float s = gl ? gl->getDrawingScale() : 1.0f;
    const float b = gl ? gl->getBackingScale() : 1.0f;
    // Layers are sized in device pixels: a width of 100 with drawing scale 1.5 and backing scale 2
    // needs 300.
    const int W = int(std::ceil(size.width() * s * b)), H = int(std::ceil(size.height() * s * b));
    const bool bipolar = bipolarRequested.load();
    // Consumed before the test below, whose short circuit could otherwise leave the flag raised
    // and cause a second rebuild.
    const bool markersChanged = layersDirty.consume();
    if (!valueLayer || W != layerWidth || H != layerHeight || !(bar == layerKey) || bipolar != bipolarDrawn
        || markersChanged) {
        dropLayers();
        // Kept for valuePart as well, so the filled part matches the layers even if setBipolar is
        // called during this draw.
        bipolarDrawn = bipolar;
        layerKey = bar;
        layerWidth = W;
        layerHeight = H;
        if (W > 0 && H > 0) {
            valueLayer = new CDIB(W, H, true);
            backLayer = new CDIB(W, H, true);
            valueLayer->scale = backLayer->scale = s * b;
            valueLayer->clear();
            if (backgroundWord)
                backLayer->fill(backgroundWord);
            else
                backLayer->clear();
            renderBars(barUnit(context), bar, bipolarDrawn);
        }
    }
    if (valueLayer && backLayer) {
        // Unlike in the base class, the back layer covers the whole view and the filled part goes
        // on top, since a bipolar part can leave free space on both sides.
        backLayer->draw(context, size);
        CRect part;
        if (valuePart(getDisplayValue(), bipolarDrawn, part))
            valueLayer->draw(context, part, CPoint(part.left - size.left, part.top - size.top));
    }
    setDirty(false);
}

bool SLineFader::isTypeOf(const char* className) const
{
    return named(className, "SLineFader") || LineFader::isTypeOf(className);
}

CView* SLineFader::newCopy() const
{
    return new SLineFader(*this);
}
