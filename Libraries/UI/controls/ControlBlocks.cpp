/*
 * Builds composite rows of label, value control and line fader, and runs a vertical fader whose
 * box moves along a level-meter scale. The rows create their children in the constructor, queue
 * them and hand them to the container on the first attach, so a change to the set of children must
 * come before that. Controls of one parameter share its tag and listener and are not wired to each
 * other here. The caliper slider derives its position and box from the normalized value through a
 * pair of inverse mapping functions; dragging and the wheel work on the position and convert back.
 */
#include "ControlBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Buttons.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "ControlSettings.h"
#include "ControlText.h"
#include "FileHelpers.h"
#include "Labels.h"
#include "LevelMeters.h"
#include "Menus.h"
#include "PlatformDialogs.h"
#include "StaticTextLabelCache.h"
#include "VGEditor.h"
#include "ValueText.h"

namespace {

bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

// Asks the container for a frame only when the parent has none of its own. A null parent gives a
// null frame.
CFrame* frameOf(CViewContainer* parent)
{
    if (!parent)
        return nullptr;
    if (CFrame* f = parent->getFrame())
        return f;
    return parent->getContainerFrame();
}

// The label of a tag: the given text, else the editor's tag name; optionally with its ASCII
// letters upper-cased.
std::string labelFor(VGEditor* editor, int32_t tag, const char* text, bool upper)
{
    // Zero-filled, so that with neither text nor editor the label comes out empty.
    char name[256] = {};
    if (text)
        copyUtf8Bounded(name, sizeof name, text);
    else if (editor)
        editor->getTagName(tag, name);
    // Ends the string inside the buffer whatever getTagName() wrote.
    name[sizeof name - 1] = 0;
    if (upper)
        plugcore::toUpperInPlace(name);
    return name;
}

constexpr uint32_t kSetupColour = 0x5785A6u;
constexpr uint32_t kValueColour = 0x4E9ACCu;
constexpr uint32_t kLabelColour = 0x848484u;
constexpr uint32_t kUnitColour = 0x2E6288u;
constexpr uint32_t kFaderBarColour = 0x4E9ACCu;
constexpr int32_t kHorizontalFromLeft = kHorizontal | kLeft;  // 9
// Both mapping functions must use the same power, or a position turned into a value and back would
// land elsewhere.
constexpr float kMeterPower = 5.6f;

} // namespace

// ---- CompositeBlock --------------------------------------------------------------------------

CompositeBlock::CompositeBlock(const CRect& size, CViewContainer* parent)
    : CGViewContainer(size, frameOf(parent), nullptr, false)
{
    setTransparency(true);
}

CompositeBlock::~CompositeBlock()
{
    // Only children that were never handed over are still queued here; attached() empties the
    // queue, so an added child is not released a second time.
    for (CView* view : pending)
        view->forget();
}

void CompositeBlock::addChild(CView* view)
{
    // Null is skipped, so a constructor can pass an optional child without testing it.
    if (view)
        pending.push_back(view);
}

void CompositeBlock::dropChild(CView* view)
{
    // Finds a child only while it is queued; after the first attach this does nothing. The queue's
    // reference is given up, so the caller's pointer must not be used afterwards.
    auto it = std::find(pending.begin(), pending.end(), view);
    if (it != pending.end()) {
        (*it)->forget();
        pending.erase(it);
    }
}

bool CompositeBlock::attached(CView* parent)
{
    if (!CGViewContainer::attached(parent))
        return false;
    // A block that is removed and attached again keeps its children, so they must not be added
    // twice.
    if (!childrenAdded) {
        childrenAdded = true;
        for (CView* view : pending)
            addView(view);
        // Cleared without forget(), because the references now belong to the container.
        pending.clear();
    }
    return true;
}

bool CompositeBlock::isTypeOf(const char* className) const
{
    return CGViewContainer::isTypeOf(className);
}

// ---- ControlBlock ----------------------------------------------------------------------------

ControlBlock::ControlBlock(const CRect& size, CControlListener* listener, int32_t tag, CViewContainer* parent,
    VGEditor* editor, float faderTravelScale, float step, const TrueTypeFont* font, const char* labelText, int flags,
    const char* text, bool toggleReset, int faderHeight, int steps)
    : CompositeBlock(size, parent)
{
    const CCoord w = size.width(), h = size.height();
    const bool setup = (flags & kSetupStyle) != 0;
    const bool noLabel = (flags & kNoLabel) != 0;
    // Only the style bit is masked off. kNoLabel stays in the type, which is how a menu without
    // label is matched: flags 15 leave 11, that is 8 + 3, in the setup style.
    const int type = flags & ~kSetupStyle;
    const CCoord row = noLabel ? 22 : 20;
    const uint32_t valueColour = setup ? kSetupColour : kValueColour;
    const uint32_t labelColour = setup ? kSetupColour : kLabelColour;
    const int textSize = setup ? 10 : mediumFontSize.load();
    // In the setup style the value takes the last 60 units of the row. Otherwise it spans the
    // whole row, right-aligned over the left-aligned label.
    const CRect valueArea = setup ? CRect(w - 60, 0, w, row) : CRect(0, 0, w, row);
    const int valueAlignment = setup ? kTextAlignLeft : kTextAlignRight;
    const std::string labelString = noLabel ? std::string() : labelFor(editor, tag, labelText, !setup);

    switch (type) {
    case kTextValue:
    case kTextValue1:
        valueControl = new CTTText(valueArea, listener, tag, editor, font, 1, 0.1, step, valueAlignment, textSize,
            int(valueColour), toggleReset, int(kUnitColour), steps, true);
        break;
    case kOnOffButton: {
        CRect area = valueArea;
        // The button starts where the label's text ends, so it does not cover the label. The limit
        // to w keeps the left edge from passing the right one when the text is wider than the row.
        if (!setup && !noLabel)
            area.left = std::min<CCoord>(w, controlTextWidth(font, labelString.c_str(), float(textSize)));
        valueControl = new CTextValueButton(area, listener, tag, setup ? "Off" : "OFF", setup ? "On" : "ON", font,
            false, 0, valueAlignment, valueColour, false, false, valueColour);
        break;
    }
    case kMenu:
    case kMenuWithoutLabel: {
        auto* menu = new nOptionMenu(valueArea, listener, tag, font, valueAlignment, type == kMenu ? 11.f : 12.f,
            valueColour, 0x8000, nullptr, 0x8B3A0Fu, 0x5785A6u, false);
        addMenuEntriesFromText(menu, text);
        valueControl = menu;
        break;
    }
    default:
        break;
    }
    if (!noLabel)
        label = new CStaticTextLabel(CRect(0, 0, w, row), labelString.c_str(), font, kTextAlignLeft, textSize, 0, 0,
            labelColour);
    // Only type 0 has a fader; for the other types the pointer stays null, and setMarkers() has to
    // test it.
    if (type == kTextValue) {
        fader = new SLineFader(CRect(0, h - faderHeight, w, h), listener, tag, text, 0, kHorizontalFromLeft, false,
            kFaderBarColour, false);
        // Scales the travel the fader's constructor has set, so a scale of 0.5 halves it.
        fader->setTravel(fader->getTravel() * faderTravelScale);
    }
    // The label goes in before the value control: their areas can overlap, and later children lie
    // above earlier ones.
    addChild(label);
    addChild(valueControl);
    addChild(fader);
}

void ControlBlock::setDragScaling(int steps, float step)
{
    // The cast gives null for a button, a menu or no control at all, and the call then has no
    // effect.
    if (auto* text = dynamic_cast<CTTText*>(valueControl))
        text->setDragScaling(steps, step, 1.0f);
}

void ControlBlock::setMarkers(const char* text)
{
    if (fader)
        fader->setMarkers(text);
}

bool ControlBlock::isTypeOf(const char* className) const
{
    return named(className, "ControlBlock") || CompositeBlock::isTypeOf(className);
}

// ---- FilterControlBlock ----------------------------------------------------------------------

FilterControlBlock::FilterControlBlock(const CRect& size, CControlListener* listener, int32_t tag,
    CViewContainer* parent, VGEditor* editor, float slopeStep, const TrueTypeFont* font, int slopeSteps)
    : CompositeBlock(size, parent)
{
    const CCoord w = size.width(), h = size.height();
    const std::string name = labelFor(editor, tag, nullptr, true);
    // The same name serves as the off and the on caption, so the text stays the same when the
    // button switches.
    button = new CTextValueButton(CRect(0, 3, 75, 20), listener, tag, name.c_str(), name.c_str(), font, false, 0,
        kTextAlignLeft, kSetupColour, true, false, 0x4A4A4Au);
    // The text and the fader below it share tag + 1, as two views of one parameter. With tag 40
    // the button is 40, the frequency 41 and the slope 42.
    frequencyText = new CTTText(CRect(75, 3, w, 20), listener, tag + 1, editor, font, 1, 0.1, 0, kTextAlignRight, 12,
        int(kSetupColour), false, int(kUnitColour), 0, true);
    frequencyFader = new SLineFader(CRect(0, 23, w, 40), listener, tag + 1, nullptr, 0, kHorizontalFromLeft, false,
        kFaderBarColour, false);
    // The slope row is placed from the bottom edge and the frequency fader ends at 40, so the rows
    // stay apart only from a height of 65 upwards.
    slopeLabel = new CStaticTextLabel(CRect(0, h - 25, 75, h - 5), "SLOPE", font, kTextAlignLeft, 12, 0, 0,
        kLabelColour);
    slopeText = new CTTText(CRect(75, h - 25, w, h - 5), listener, tag + 2, editor, font, 1, 0.1, slopeStep,
        kTextAlignRight, 12, int(kSetupColour), false, int(kUnitColour), slopeSteps, true);
    addChild(button);
    addChild(slopeLabel);
    addChild(frequencyText);
    addChild(slopeText);
    addChild(frequencyFader);
}

bool FilterControlBlock::isTypeOf(const char* className) const
{
    return named(className, "FilterControlBlock") || CompositeBlock::isTypeOf(className);
}

FilterControlBlock2::FilterControlBlock2(const CRect& size, CControlListener* listener, int32_t tag,
    CViewContainer* parent, VGEditor* editor, const TrueTypeFont* font)
    : FilterControlBlock(size, listener, tag, parent, editor, 0, font, 0)
{
    // The base constructor has already queued its slope text. It can still be taken out because
    // nothing is attached yet, and the pointer is cleared since dropChild() releases the view.
    dropChild(slopeText);
    slopeText = nullptr;
    const CCoord w = size.width(), h = size.height();
    slopeMenu = new nOptionMenuFilterSlope(CRect(70, h - 25, w, h - 5), listener, tag + 2, font, kTextAlignRight, 11,
        kSetupColour);
    addChild(slopeMenu);
}

bool FilterControlBlock2::isTypeOf(const char* className) const
{
    return named(className, "FilterControlBlock2") || FilterControlBlock::isTypeOf(className);
}

// ---- ScalableLFControlBlock ------------------------------------------------------------------

ScalableLFControlBlock::ScalableLFControlBlock(const CRect& size, CControlListener* listener, int32_t tag,
    CViewContainer* parent, VGEditor* editor, float faderTravelScale, float step, const TrueTypeFont* font,
    const char* labelText, const char* markerText, int steps)
    : CompositeBlock(size, parent)
{
    const CCoord w = size.width(), h = size.height();
    const int medium = mediumFontSize.load();
    valueText = new CTTText(CRect(0, 0, w, 20), listener, tag, editor, font, 1, 0.1, step, kTextAlignRight, medium,
        int(kValueColour), false, int(kUnitColour), steps, true);
    label = new CStaticTextLabel(CRect(0, 0, w, 20), labelFor(editor, tag, labelText, true).c_str(), font,
        kTextAlignLeft, medium, 0, 0, kLabelColour);
    fader = new SLineFader(CRect(0, h - 16, w, h), listener, tag, markerText, 0, kHorizontalFromLeft, false,
        kFaderBarColour, false);
    // As in ControlBlock, the scale multiplies the travel the fader starts with.
    fader->setTravel(fader->getTravel() * faderTravelScale);
    addChild(label);
    addChild(valueText);
    addChild(fader);
}

void ScalableLFControlBlock::setMarkers(const char* text)
{
    if (fader)
        fader->setMarkers(text);
}

bool ScalableLFControlBlock::isTypeOf(const char* className) const
{
    return named(className, "ScalableLFControlBlock") || CompositeBlock::isTypeOf(className);
}

// ---- caliper mapping -------------------------------------------------------------------------

float caliperPositionOf(float value, float minDb, float maxDb)
{
    const double v = std::isnan(value) ? 0.0 : double(value);
    const double db = v * (double(maxDb) - double(minDb)) + double(minDb);
    const float gain = float(std::pow(10.0, db / 20.0));
    // The meter's scale from the top, turned to a position from the bottom.
    return std::clamp(1.0f - meterLevelToPixel(false, gain, 1.0f, kMeterPower), 0.0f, 1.0f);
}

// Runs the same steps backwards: with limits -40 and 0, a gain of 0.1 is -20 dB and gives (-20 +
// 40) / 40 = 0.5. The result is not limited: a gain of 2 would give about 1.15, so callers follow
// up with bounceValue().
float caliperValueAt(float position, float minDb, float maxDb)
{
    if (!(maxDb != minDb))
        return 0.0f;  // one limit: every position means that limit
    const float p = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
    const double gain = meterPixelToLevel(false, 1.0f - p, 1.0f, kMeterPower);
    // Catches zero, negative and NaN gains before the logarithm. With swapped limits the lower dB
    // limit is at value 1, hence the two answers.
    if (!(gain > 0))
        return maxDb > minDb ? 0.0f : 1.0f;  // silence lies beyond the lower limit
    return float((20.0 * std::log10(gain) - minDb) / (double(maxDb) - double(minDb)));
}

// ---- CaliperSlider ---------------------------------------------------------------------------

CaliperSlider::CaliperSlider(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
    const TrueTypeFont* font, float minDb, float maxDb, bool labelOnLeft, const char* text, int zoomTag, int style,
    bool centreDetent)
    : nFader(size, listener, tag, nullptr, nullptr, style, centreDetent, true, true, nullptr),
      labelOnLeft(labelOnLeft),
      maxDb(maxDb),
      minDb(minDb),
      labelFont(font),
      zoomTag(zoomTag)
{
    // Held by the slider and not added to any container, so the slider must forward its state,
    // draw it, attach it and release it.
    valueText = new CTTText(CRect(0, 0, 66, 20), listener, tag, editor, font, 1, 0.1, 0, kTextAlignCentre, 12,
        int(0x5785A6u), false, int(kUnitColour), 0, true);
    valueText->setSplitNumber(false);
    valueText->setHideMouse(false);
    // The box's top edge can move over the height less 28: a slider 200 high has a travel of 172.
    setTravel(size.height() - 28);
    const std::string name = labelFor(editor, tag, text, true);
    copyUtf8Bounded(labelText, sizeof labelText, name.c_str());
    // Has to follow the creation of the value text and the travel, since setValue() uses both.
    setValue(0);
    mouseableArea.bottom -= 20;
}

CaliperSlider::~CaliperSlider()
{
    // Views still held from an unfinished press give back their reference here without a mouse-up.
    for (CView* view : overlapped)
        view->forget();
    releaseTextImage(&labelImage);
    valueText->forget();
}

void CaliperSlider::setMIDILearned(bool flag)
{
    nFader::setMIDILearned(flag);
    valueText->setMIDILearned(flag);
    setDirty(true);
}

void CaliperSlider::setLinked(bool flag)
{
    linked.store(flag, std::memory_order_release);
    valueText->setLinked(flag);
    setDirty(true);
}

float CaliperSlider::getPosition() const
{
    std::lock_guard<std::mutex> lock(caliperMutex);
    return position;
}

CRect CaliperSlider::getCaliperRect() const
{
    // The mutex guards position and caliper, which placeAt() writes together; the caller gets a
    // copy.
    std::lock_guard<std::mutex> lock(caliperMutex);
    return caliper;
}

void CaliperSlider::placeAt(float v)
{
    // With the top at 100, a travel of 172 and a position of 0.75, the box starts at 100 +
    // int(0.25 * 172) = 143 and ends at 156.
    const float p = caliperPositionOf(v, minDb, maxDb);
    CRect r(size.left, size.top + int((1 - p) * getTravel()), size.left + 44, 0);
    r.bottom = r.top + 13;
    if (labelOnLeft)
        r.offset(22, 0);
    {
        // The lock covers just the two stores. The mutex is not recursive, so holding it through
        // the calls below would deadlock if one of them asked for the position.
        std::lock_guard<std::mutex> lock(caliperMutex);
        position = p;
        caliper = r;
    }
    if (valueText->isAttached()) {
        // A strip 20 units high, starting 3 below the box: a box from 143 to 156 puts the text at
        // 159 to 179.
        const CRect textRect(r.left, r.top + 16, r.right, r.bottom + 23);
        valueText->setViewSize(textRect, true);
        valueText->setMouseableArea(textRect);
    }
    setDirty(true);
}

void CaliperSlider::setValue(float v)
{
    nFader::setValue(v);
    valueText->setValue(v);
    placeAt(v);
}

void CaliperSlider::setDefaultValue(float v)
{
    nFader::setDefaultValue(v);
    valueText->setDefaultValue(v);
}

void CaliperSlider::setViewSize(const CRect& rect, bool invalidate)
{
    nFader::setViewSize(rect, invalidate);
    // The travel depends on the height, so it must be updated before placeAt() works out the box.
    setTravel(rect.height() - 28);
    mouseableArea.bottom -= 20;
    placeAt(getValue());
}

uint32_t CaliperSlider::labelColour() const
{
    // MIDI learn wins over the link when both are set.
    if (isMIDILearned())
        return 0x489660u;
    if (isLinked())
        return 0x858132u;
    return 0x5785A6u;
}

void CaliperSlider::draw(CDrawContext* context)
{
    if (!context) {
        setDirty(false);
        return;
    }
    // One copy serves the whole drawing, so the parts stay together even if the box is moved
    // meanwhile.
    const CRect box = getCaliperRect();
    // For a label on the left, x is the box's right edge and the offsets run leftwards. Both forms
    // span 66 units: the box is shifted by 22, so x is 66 and the pointer's line ends at 66 - 66 =
    // 0.
    const double d = labelOnLeft ? -1 : 1;
    const double x = labelOnLeft ? box.left + 44 : box.left;
    const double y = box.top;
    context->setFrameColor(CColor(dragging ? 0xFFB2A28Du : 0xFF66471Cu));
    const CPoint frameLines[8] = {{x + 0.5 * d, y}, {x + 43.5 * d, y}, {x + 0.5 * d, y + 12}, {x + 43.5 * d, y + 12},
        {x + 0.5 * d, y}, {x + 0.5 * d, y + 12}, {x + 43.5 * d, y}, {x + 43.5 * d, y + 12}};
    // The points are taken in pairs, each pair being one side of the box.
    for (int i = 0; i < 8; i += 2) {
        context->moveTo(frameLines[i]);
        context->lineTo(frameLines[i + 1]);
    }
    context->setFrameColor(CColor(0xFFDDA150u));
    context->setFillColor(CColor(0xFFDDA150u));
    const CPoint pointer[3] = {{x + 46 * d, y + 3.5}, {x + 52 * d, y + 6}, {x + 46 * d, y + 8.5}};
    context->drawPolygon(pointer, 3, kDrawFilledAndStroked);
    context->moveTo(CPoint(x + 51 * d, y + 6));
    context->lineTo(CPoint(x + 66 * d, y + 6));
    controlDrawText(context, box, labelFont, labelText, kTextAlignCentre, true, 9.5f, 0, labelColour(), &labelImage,
        0, kDefaultGlowColour);
    valueText->draw(context);
    setDirty(false);
}

CMouseEventResult CaliperSlider::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Returns before any other view is pressed, so no releases are owed for a double click.
    if (buttons & kDoubleClick)
        return valueText->onMouseDown(where, buttons);
    // Views of the same container under the point get a plain left click too; each of them that
    // takes it gets the matching release with this press's release.
    if (auto* parentContainer = dynamic_cast<CViewContainer*>(getParentView())) {
        for (CViewListEntry* e = parentContainer->getFirstEntry(); e; e = e->next) {
            CView* v = e->view;
            if (v == this || !v->isVisible() || !v->getMouseEnabled() || !v->hitTest(where, kLButton))
                continue;
            CPoint p = where;
            if (v->onMouseDown(p, kLButton) == kMouseEventHandled) {
                // The extra reference keeps the view alive until releaseOverlapped(), even if it
                // leaves the container during the drag.
                v->remember();
                overlapped.push_back(v);
            }
        }
    }
    if ((buttons & kLButton) && holdsModifier(buttons, resetModifier)) {
        showCursor(true, true);
        const float before = getValue();
        beginEdit();
        setValue(getDefaultValue());
        notifyIfChanged(before);
        endEdit();
        // The result below tells the frame to send no mouse-up for this press, so the other views
        // must be released now.
        releaseOverlapped(where);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (!(buttons & (kLButton | kRButton | kApple))) {
        releaseOverlapped(where);
        return kMouseEventNotHandled;
    }
    startPosition = getPosition();
    // Chosen so that the first move gives the present position and the box does not jump. With
    // travel 200, position 0.5 and a press at x = 30, originX is -70, and (30 + 70) / 200 is 0.5
    // again.
    originX = where.x - startPosition * getTravel();
    originY = where.y;
    return beginDrag(where, buttons);
}

CMouseEventResult CaliperSlider::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!dragContinues(buttons))
        return kMouseEventHandled;
    if (nFader::keepMouseInFrame(where)) {
        // Re-based on the caliper's place, not on the value.
        originX = mouseDownPoint.x - int(getTravel() * getPosition());
        originY = mouseDownPoint.y;
        startPosition = getPosition();
        return kMouseEventHandled;
    }
    const bool fine = holdsModifier(buttons, fineModifier);
    const int32_t mode = dragModeFor(buttons);
    const float current = getPosition();
    // A change of drag mode takes the present place as the new origin, so pressing or releasing
    // the fine modifier does not make the box jump.
    if (mode != dragMode) {
        originY = where.y;
        originX = where.x - current * getTravel();
        if (fine)
            startPosition = current;
    }
    // Outside fine mode the start follows the box, ready to be the fixed point when fine mode
    // begins.
    if (!fine)
        startPosition = current;
    dragMode = mode;
    const double travel = getTravel();
    // A slider no higher than 28 has no travel to divide by.
    if (travel <= 0)
        return kMouseEventHandled;
    // Moving right and moving up both raise the position, and their distances add up.
    float p = float(((where.x - originX) - (where.y - originY)) / travel);
    if (fine)
        p = startPosition + (p - startPosition) / getZoomFactor();
    p = std::clamp(p, 0.0f, 1.0f);
    // The box has not moved (a plain click, or a move back onto the same place): the value stays,
    // rather than coming back from the scale a rounding away.
    if (std::fabs(p - current) < 1e-6f)
        return kMouseEventHandled;
    const float before = getValue();
    // Goes past this class's own setValue(), so the display value and the box are updated by hand
    // below, after bounceValue() has brought the value into range.
    CControl::setValue(caliperValueAt(p, minDb, maxDb));
    bounceValue();
    displayValue.store(getValue(), std::memory_order_release);
    placeAt(getValue());
    notifyIfChanged(before);
    return kMouseEventHandled;
}

void CaliperSlider::releaseOverlapped(CPoint& where)
{
    std::vector<CView*> views;
    // The list is emptied before any view is called, so a nested call finds nothing and no view is
    // released twice.
    views.swap(overlapped);
    auto* parentContainer = dynamic_cast<CViewContainer*>(getParentView());
    for (CView* v : views) {
        // A view that has left the container gets no mouse-up, but its reference is still given
        // back.
        if (parentContainer && parentContainer->isChild(v)) {
            CPoint p = where;
            v->onMouseUp(p, kLButton);
        }
        v->forget();
    }
}

CMouseEventResult CaliperSlider::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    const CMouseEventResult result = nFader::onMouseUp(where, buttons);
    releaseOverlapped(where);
    return result;
}

bool CaliperSlider::onWheel(const CPoint&, const float& distance, const CButtonState& buttons)
{
    if (!getMouseEnabled())
        return false;
    // The step is added on the meter scale, not to the value, so a notch moves the box equally far
    // anywhere. With an increment of 0.05, a distance of 1 moves it by 0.05, or 0.005 with Shift.
    const float from = caliperPositionOf(getDisplayValue(), minDb, maxDb);
    const float p = std::clamp(float(from + distance * ((buttons & kShift) ? 0.1f : 1.0f) * getWheelInc()), 0.0f, 1.0f);
    const float before = getValue();
    CControl::setValue(caliperValueAt(p, minDb, maxDb));
    bounceValue();
    displayValue.store(getValue(), std::memory_order_release);
    placeAt(getValue());
    // The edit is opened and reported only if the value really changed; at the end of the range
    // the wheel is still consumed.
    if (getValue() != before && listener) {
        beginEditDeferred();
        listener->valueChanged(this);
        endEditDeferred();
    }
    return true;
}

bool CaliperSlider::attached(CView* parent)
{
    if (!nFader::attached(parent))
        return false;
    // The value text knows the parent and frame for typed entry, but is drawn by the slider.
    valueText->attached(parent);
    // Comes after the value text is attached, because placeAt() skips the text until then.
    placeAt(getValue());
    return true;
}

bool CaliperSlider::removed(CView* parent)
{
    // Pending releases are sent before the base class detaches the slider, while getParentView()
    // can still lead to the container that holds those views.
    CPoint where = mouseDownPoint;
    releaseOverlapped(where);
    if (valueText->isAttached())
        valueText->removed(parent);
    return nFader::removed(parent);
}

bool CaliperSlider::isTypeOf(const char* className) const
{
    return named(className, "CaliperSlider") || nFader::isTypeOf(className);
}

// ---- TintableCaliperSlider -------------------------------------------------------------------

TintableCaliperSlider::TintableCaliperSlider(const CRect& size, CControlListener* listener, int32_t tag,
    VGEditor* editor, const TrueTypeFont* font, float minDb, float maxDb, bool labelOnLeft, const char* labelText,
    int zoomTag, int style, bool centreDetent, int tintColour)
    : CaliperSlider(size, listener, tag, editor, font, minDb, maxDb, labelOnLeft, labelText, zoomTag, style,
          centreDetent),
      tintColour(tintColour)
{
}

void TintableCaliperSlider::setTinted(bool on)
{
    // Only the label's colour depends on this flag, so a redraw is all that has to follow.
    tinted.store(on);
    setDirty(true);
}

uint32_t TintableCaliperSlider::labelColour() const
{
    // The link flag does not count here.
    if (isMIDILearned())
        return 0x489660u;
    return tinted.load() ? uint32_t(tintColour) : 0x5785A6u;
}

bool TintableCaliperSlider::isTypeOf(const char* className) const
{
    // Answers to its own name and passes others up the chain, so it also counts as a
    // CaliperSlider.
    return named(className, "TintableCaliperSlider") || CaliperSlider::isTypeOf(className);
}
