// The maker's editor base: construction, open and close, the value cache and its refresh, the
// tooltips, the relayout, zoom, the UI state and the UI preferences.
#include "ZebEd.h"

#include <algorithm>
#include <cJSON.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Alerts.h"
#include "CFrame.h"
#include "ControlMixins.h"
#include "ControlSettings.h"
#include "Faders.h"
#include "FileHelpers.h"
#include "iControlWrapper.h"
#include "Menus.h"
#include "MidiLearnMap.h"
#include "ParamCurve.h"
#include "Panels.h"
#include "Plug.h"
#include "Services.h"
#include "TableRows.h"
#include "Tables.h"
#include "WindowHelpers.h"
#include "ZebGlobalPreferences.h"

namespace {

constexpr uint32_t kFrameBackground = 0xff030303u; // 0xAABBGGRR
// Side of the square resize box in the bottom right corner: with a layout 800 wide it covers x
// from 782 to 800.
constexpr int32_t kResizeBoxSize = 18;
constexpr int32_t kOverlayTop = 32;
constexpr uint64_t kPacedRate = 30; // refreshes a second without OpenGL

// Rounds up to whole 64-bit words: 0 bits need 0 words, 64 need 1 and 65 need 2. Allocation and
// scanning of the dirty bits both count with it, so they agree on the length.
size_t wordsFor(size_t bits)
{
    return (bits + 63) / 64;
}

// A preference that is not there (null) counts as off, and upper or lower case makes no
// difference.
bool textIsOn(const char* text)
{
    return text && strcasecmp(text, "On") == 0;
}

ZebGlobalPreferences& preferences()
{
    return ZebGlobalPreferences::getInstance();
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

ZebEd::ZebEd(Plug* plug, int32_t width, int32_t height, int32_t tagCacheSize, float tooltipBarHeight)
    : VGEditor(plug, width, height),
      plug(plug),
      tagValues(size_t(std::max(tagCacheSize, 0))),
      tagDirty(new std::atomic<uint64_t>[wordsFor(tagValues.size())]()),
      freeWidth(width),
      freeHeight(height),
      baseWidth(float(width)),
      baseHeight(float(height)),
      tooltipBarHeight(tooltipBarHeight)
{
    largeFontSize = 15;
    mediumFontSize = 14;
    smallFontSize = 13;
    // The same 3 in each colour byte as kFrameBackground.
    dibClearPixel = 0x03030303u;
    installFrameHooks();
    setFrameHooksEnabled(true);
}

// The call is qualified because virtual dispatch in a destructor no longer reaches a derived
// class: what a derived close() does must have run before.
ZebEd::~ZebEd()
{
    ZebEd::close();
}

// ---- open and close --------------------------------------------------------------------------

bool ZebEd::open(void* systemWindow)
{
    // Opening twice starts from a closed state, so no pointer into an earlier frame's views
    // survives and a running MIDI learn is cancelled.
    close();
    openWithLayout(systemWindow, "ui");
    isOpenGL.store(frameIsOpenGL(), std::memory_order_release);
    loadingPreset = false;
    // The new views know nothing yet of layout, presets or mouse settings. These flags make the
    // first mainThreadRefresh do all of it.
    relayoutRequested = true;
    presetMenuRebuild = true;
    wheelChanged = true;
    hideMouseChanged = true;
    // A tick the clock does not reach, so the first doIdleStuff is not taken for a repeat of the
    // last one.
    lastTick = ~uint64_t(0);
    // Comes last: idle and doIdleStuff return while closed is set, so no refresh starts before the
    // setup above is done.
    closed.store(false, std::memory_order_release);
    return true;
}

// Runs from open and the destructor too, so it must bear being called when nothing is open. The
// order matters: stop new refreshes, wait for the running one, forget the views, then let the base
// class close.
void ZebEd::close()
{
    // Raised before the guard is taken: a refresh that starts while this waits sees the flag and
    // returns.
    closed.store(true, std::memory_order_release);
    {
        // A frame being drawn (and its refresh) finishes before the pointers go.
        CViewTreeGuard guard(frame);
        // The pointers are only forgotten here, not deleted; the views themselves were handed to
        // the frame.
        learnMenu = nullptr;
        presetMenu = nullptr;
        currentPresetMenu = nullptr;
        mouseoverTooltipView = nullptr;
        sliderTooltipView = nullptr;
        tooltipTextView = nullptr;
        undoButton = nullptr;
        redoButton = nullptr;
        // Makes updateUndoRedoButtons search again in the next frame instead of keeping the null
        // pointers.
        undoButtonsFound = false;
        hoverControl = nullptr;
        sliderTooltipFader = nullptr;
        sliderTooltipTable = nullptr;
        learningControls.clear();
    }
    // No tag is being learned: learnProgress returns at once.
    learnTag = -1;
    MidiLearnMap::instance().cancelLearning();
    VGEditor::close();
}

// Adds the MIDI learn menu in code. It has an empty rectangle and is hidden, so it takes no room
// and no clicks in the layout.
void ZebEd::layoutBuilt()
{
    learnMenu = new COptionMenu(CRect(), this, kGUIMIDILearn, nullptr, nullptr, 0);
    learnMenu->setVisible(false);
    frame->addView(learnMenu);
}

// ---- the refresh -----------------------------------------------------------------------------

int64_t ZebEd::getTicks()
{
    // Milliseconds; the pacing in doIdleStuff, the hover delay and the learn blink all count in
    // this unit.
    return int64_t(appkit::clock().milliseconds());
}

void ZebEd::idle()
{
    if (!frame || !isEditorOpen() || isClosed())
        return;
    Alerts::instance().showPending();
    // A message box runs a modal loop: the editor may have closed meanwhile.
    if (!frame || isClosed())
        return;
    // Reads and clears the request in one step, so one made while the size is being applied stays
    // for the next call.
    if (resizePending.exchange(false))
        applyEditorSize();
    CControl::pollDeferredEdit();
    // With OpenGL the main thread's part of the refresh runs here, under the guard that keeps the
    // view tree from being drawn meanwhile; doIdleStuff leaves it out in that mode. Without OpenGL
    // doIdleStuff does both parts.
    if (isOpenGLFrame()) {
        CViewTreeGuard guard(frame);
        mainThreadRefresh(uint64_t(getTicks()));
    } else {
        doIdleStuff();
    }
    if (frame)
        frame->idle();
}

// Brings queued values to the controls, at most once a tick. Changes made to one tag between two
// passes collapse into one update with the latest value.
void ZebEd::doIdleStuff()
{
    if (isClosed())
        return;
    const uint64_t ms = uint64_t(getTicks());
    const bool openGL = isOpenGLFrame();
    // With OpenGL each millisecond is a tick of its own. Otherwise there are 30 a second: 1000 ms
    // and 1033 ms both give tick 30 and the second call returns, while 1034 ms gives 31.
    const uint64_t tick = openGL ? ms : ms * kPacedRate / 1000;
    if (tick == lastTick)
        return;
    lastTick = tick;
    // Goes before the scan below, because a relayout queues the value of each parameter again and
    // these then reach the controls in the same pass.
    if (!openGL)
        mainThreadRefresh(ms);

    onIdle();
    const size_t tagCount = tagValues.size();
    for (size_t word = 0; word < wordsFor(tagCount); ++word) {
        // Takes and clears 64 marks at once. Acquire pairs with the release in setParameter, so
        // the value stored before a mark is visible here. A tag set after this line is marked
        // again and comes with the next pass.
        uint64_t bits = tagDirty[word].exchange(0, std::memory_order_acquire);
        while (bits) {
            // Finds the lowest set bit, and the next line clears just that one: 101000 gives bit
            // 3, then bit 5. Bit 5 of word 2 is tag 2 * 64 + 5 = 133.
            const int bit = __builtin_ctzll(bits);
            bits &= bits - 1;
            const size_t tag = word * 64 + size_t(bit);
            if (tag < tagCount)
                applyParameter(int32_t(tag), tagValues[tag].load());
        }
    }
    for (size_t word = 0; word < prefDirtyWords; ++word) {
        uint64_t bits = prefDirty[word].exchange(0, std::memory_order_acquire);
        while (bits) {
            const int bit = __builtin_ctzll(bits);
            bits &= bits - 1;
            const size_t item = word * 64 + size_t(bit);
            // Preferences go straight to the base class, past applyParameter: they need no curve
            // and must not mark the plug as changed.
            if (item < prefValues.size())
                VGEditor::setParameter(int32_t(ZebGlobalPreferences::prefTagBase + item), prefValues[item].load());
        }
    }
    // The values applied above may have made the buttons stale after mainThreadRefresh looked at
    // them. With OpenGL the flag is left for the next mainThreadRefresh.
    if (!openGL && undoButtonsStale.exchange(false))
        updateUndoRedoButtons();
}

// The steps build on each other: the layout finds the preset menu before it is filled, and
// tooltips look at views already in their new places. With OpenGL idle calls it under the guard,
// otherwise doIdleStuff does.
void ZebEd::mainThreadRefresh(uint64_t ms)
{
    if (!frame)
        return;
    const bool openGL = isOpenGLFrame();
    // With a relayout already requested the mode change is left to it, since refreshLayout takes
    // over the requested mode itself; otherwise the layout would be done twice.
    if (uiMode != requestedUiMode.load() && !relayoutRequested.load())
        applyUIMode();
    if (relayoutRequested.load()) {
        refreshLayout();
        if (!openGL && frame)
            frame->invalidate(CRect(0, 0, frame->getWidth(), frame->getHeight()));
    }
    // The exchange comes first in the test, so the request is used up even when the layout has no
    // preset menu.
    if (presetMenuRebuild.exchange(false) && presetMenu)
        buildPresetMenu(presetMenu);
    if (frame)
        tooltipSteps(ms);
    learnProgress(ms);
    if (wheelChanged || hideMouseChanged)
        applyWheelAndMouseSettings();
    if (undoButtonsStale.exchange(false))
        updateUndoRedoButtons();
}

// Follows a MIDI learn by polling the map. Once the map has no parameter waiting, the learn is
// over and blink, tag and control list are reset.
void ZebEd::learnProgress(uint64_t ms)
{
    if (learnTag == -1)
        return;
    if (MidiLearnMap::instance().learningParameter() == MidiLearnMap::kNone) {
        setMidiLearnBlink(false);
        learnTag = -1;
        learningControls.clear();
        updateMidiLearnIndicators();
    } else {
        // Half a second off, half a second on: 1200 ms gives 2, even, so off; 1700 ms gives 3,
        // odd, so on.
        setMidiLearnBlink(((ms / 500) & 1) != 0);
    }
}

void ZebEd::applyWheelAndMouseSettings()
{
    // Both flags are copied and cleared first, so one walk over the controls serves whichever of
    // the two changed.
    const bool wheel = wheelChanged;
    const bool mouse = hideMouseChanged;
    wheelChanged = hideMouseChanged = false;
    for (CControl* control : controls) {
        if (wheel) {
            // Sliders step a hundredth of what other controls do: a sensitivity of 4 gives them
            // 0.04.
            if (dynamic_cast<CSlider*>(control))
                control->setWheelInc(wheelSensitivity * 0.01f);
            else
                control->setWheelInc(wheelSensitivity);
        }
        if (mouse)
            if (auto* hiding = dynamic_cast<nControlMouse*>(control))
                hiding->setHideMouse(hideMouse);
        // A table hands both on to its rows (sliders among its cells take a hundredth) and to the
        // rows it builds later.
        if (auto* wrapper = dynamic_cast<iControlWrapper*>(control))
            if (auto* table = dynamic_cast<nTable*>(wrapper->getWrapped())) {
                if (wheel)
                    table->setWheelInc(wheelSensitivity);
                if (mouse)
                    table->setHideMouse(hideMouse);
            }
    }
}

// ---- tooltips --------------------------------------------------------------------------------

namespace {

// The deepest visible view under where (in the container's parent space), as getViewAt finds it,
// but looking through the tooltip views: a tooltip whose box ends at the mouse must not hide the
// control it describes. A table answers for its own children (scroll bars, the "+" marker): the row
// view under the point is taken, then the cell under it in the row; row names that row.
CView* viewUnder(const CViewContainer* container, const CPoint& where, const CView* skip1, const CView* skip2,
    nTableRow*& row)
{
    CRect size;
    container->getViewSize(size);
    // Moves the point into the space of the container's children: with the container at (100, 50),
    // the point (130, 70) becomes (30, 20).
    const CPoint local(where.x - size.left, where.y - size.top);
    // From the last child to the first, because later children are drawn on top and the topmost
    // hit must win.
    for (int32_t i = container->getNbViews() - 1; i >= 0; --i) {
        CView* view = container->getView(i);
        if (!view || view == skip1 || view == skip2 || !view->isVisible())
            continue;
        CRect area;
        // The area that takes the mouse decides, not the drawn size; layouts set the two
        // separately.
        view->getMouseableArea(area);
        if (!area.pointInsideWithEdges(local))
            continue;
        if (auto* table = dynamic_cast<const nTable*>(view)) {
            nTableRow* under = table->getRowAt(local);
            // Inside the table but on no row: the table answers for itself and row stays as it
            // was.
            if (!under)
                return view;
            row = under;
            CRect box;
            table->getViewSize(box);
            // The row lies in the table's own space, so the table's origin is taken off once more.
            // A table inside a cell would put its own row into row.
            CView* cell = viewUnder(under, CPoint(local.x - box.left, local.y - box.top), skip1, skip2, row);
            return cell ? cell : under;
        }
        // A container none of whose children is hit falls through and is returned itself.
        if (auto* inner = dynamic_cast<const CViewContainer*>(view))
            if (CView* deeper = viewUnder(inner, local, skip1, skip2, row))
                return deeper;
        return view;
    }
    return nullptr;
}

// Whether view is still a cell of one of the table's rows (a rebuild deletes the old cells).
bool isCellOf(const nTable* table, const CView* view)
{
    // Searches the rows the table has now, so a cell dropped by a rebuild is not found. The view
    // is not dereferenced here, since it may already be deleted.
    if (!table)
        return false;
    for (nTableRow* row : table->getRowViews())
        if (row && row->containsCell(const_cast<CView*>(view)))
            return true;
    return false;
}

} // namespace

// Both tooltip views are passed over in the search. On return row names the table row under the
// point, or null when the view is in no table or nothing was hit; callers that do not need it pass
// null.
CView* ZebEd::viewForTooltip(const CPoint& where, nTableRow** row)
{
    nTableRow* found = nullptr;
    CView* view = frame ? viewUnder(frame, where, mouseoverTooltipView, sliderTooltipView, found) : nullptr;
    if (row)
        *row = view ? found : nullptr;
    return view;
}

// The tag goes back to -1, the value for no tag, together with hiding. A null or already hidden
// view is left alone.
void ZebEd::hideTooltipView(CControl* view)
{
    if (view && view->isVisible()) {
        view->setVisible(false);
        view->setTag(-1);
    }
}

// With hoverControl empty, tooltipSteps takes the next control it finds for a new one and starts
// its wait from the beginning.
void ZebEd::dropHoverState()
{
    if (!hoverControl)
        return;
    hoverControl = nullptr;
    hideTooltipView(mouseoverTooltipView);
}

// Needs a frame, which the caller checks. It works in three parts: the help for the tag under the
// mouse, the tooltip after a rest over a control, and the value shown while a fader is dragged.
void ZebEd::tooltipSteps(uint64_t ms)
{
    CPoint mouse;
    frame->getCurrentMouseLocation(mouse);

    bool dropped = false;
    // During an edit no hover tooltip may show; dropped also keeps the block below from starting a
    // new wait in the same pass.
    if (isEditing()) {
        dropHoverState();
        dropped = true;
    } else if (tooltipsOn) {
        // Two answers for the same point: own comes through the virtual call, which a derived
        // editor may override, and deep straight from the base class.
        int32_t own = -1;
        getTagAtPoint(int32_t(mouse.x), int32_t(mouse.y), own);
        int32_t deep = -1;
        VGEditor::getTagAtPoint(int32_t(mouse.x), int32_t(mouse.y), deep);
        showTooltipForTag(own, deep);
        // Asked again, because an edit may have begun since the first test.
        if (isEditing()) {
            dropHoverState();
            dropped = true;
        }
    }

    if (mouseoverTooltipView && !dropped) {
        nTableRow* row = nullptr;
        // The cast gives null both for no view at all and for a view without tooltip support;
        // either way a shown tooltip goes.
        auto* tip = dynamic_cast<nCanMouseoverTooltip*>(viewForTooltip(mouse, &row));
        if (!tip) {
            hoverControl = nullptr;
            hideTooltipView(mouseoverTooltipView);
        } else if (tip != hoverControl && tip->hasMouseoverTooltip()) {
            // The wait starts again, and the last control's tooltip does not stay over this one.
            hoverControl = tip;
            hoverStart = ms;
            hideTooltipView(mouseoverTooltipView);
        } else if (tip->hasMouseoverTooltip()) {
            // A start of 0 means no wait is running. endEdit sets it, so after a click too short
            // for any pass to notice, the tooltip stays away until the mouse has left the control.
            if (!mouseoverTooltipView->isVisible() && hoverStart != 0 && ms - hoverStart > kHoverDelayMs) {
                const int32_t tag = tip->getTooltipTag();
                mouseoverTooltipView->setTag(tag);
                // The box spans the layout's full width from the top down to the mouse: width 800
                // and mouse at y 300 give (0, 0, 800, 300).
                mouseoverTooltipView->setViewSize(CRect(0, 0, baseWidth, mouse.y));
                mouseoverTooltipView->setVisible(true);
                const float value = effect ? effect->getParameter(tag) : 0.0f;
                // A cell's text depends on its row: the row gives the value with itself current.
                if (row && row->containsCell(dynamic_cast<CView*>(tip)))
                    row->setValueForCells(mouseoverTooltipView, tag, value);
                else
                    mouseoverTooltipView->setValue(value);
            }
        } else if (mouseoverTooltipView->isVisible()) {
            // The control under the mouse has stopped offering a tooltip while it was showing.
            hoverControl = nullptr;
            hideTooltipView(mouseoverTooltipView);
        }
    }

    if (sliderTooltipsOn && sliderTooltipView) {
        // A fader cell goes with its row when the table rebuilds: it is let go then.
        if (sliderTooltipFader && sliderTooltipTable && !isCellOf(sliderTooltipTable, sliderTooltipFader)) {
            sliderTooltipFader = nullptr;
            sliderTooltipTable = nullptr;
            hideTooltipView(sliderTooltipView);
        }
        nTableRow* row = nullptr;
        auto* fader = dynamic_cast<LineFader*>(viewForTooltip(mouse, &row));
        // Only horizontal faders, and only while none is held: the first one keeps the tooltip
        // until it is released, even when the mouse passes over others.
        if (fader && !sliderTooltipFader && !(fader->getStyle() & kVertical)) {
            const int32_t mode = fader->getDragMode();
            if ((mode & kLButton) && !(mode & kApple)) {
                sliderTooltipFader = fader;
                sliderTooltipTable = row ? row->getTable() : nullptr;
                CRect box;
                fader->getViewSize(box);
                const float height = float(mediumFontSize.load()) + 2 * kSliderTooltipMargin;
                // The tooltip ends 5 above the fader. With the fader's top at 100 and a height of
                // 20 it runs from 75 to 95. The origin is then converted, as the fader's box is
                // not in frame coordinates.
                CPoint origin(box.left, box.top - 5 - height);
                fader->localToFrame(origin);
                const CRect tipRect(origin, box.width(), height);
                // The tag also tells the later passes which parameter to show while the drag goes
                // on.
                sliderTooltipView->setTag(fader->getTag());
                sliderTooltipView->setViewSize(tipRect);
                sliderTooltipView->setVisible(true);
                sliderTooltipView->setValue(effect ? effect->getParameter(fader->getTag()) : 0.0f);
            }
        }
        // Releasing the left button ends the tooltip; until then its value is read again in each
        // pass.
        if (sliderTooltipFader && !(sliderTooltipFader->getDragMode() & kLButton)) {
            sliderTooltipFader = nullptr;
            sliderTooltipTable = nullptr;
            hideTooltipView(sliderTooltipView);
        } else if (sliderTooltipView->isVisible()) {
            sliderTooltipView->setValue(effect ? effect->getParameter(sliderTooltipView->getTag()) : 0.0f);
        }
    }
}

// ---- the value cache -------------------------------------------------------------------------

void ZebEd::setParameter(VstInt32 tag, float value)
{
    // These two tags are commands to restore a snapshot, not values, so they act at once and come
    // before the range check.
    if (tag == kUndoStateSnapshot || tag == kUndoPresetSnapshot) {
        restorePresetSnapshot(tag == kUndoPresetSnapshot, value != 0.0f);
        return;
    }
    if (tag < 0 || size_t(tag) >= tagValues.size())
        return;
    tagValues[size_t(tag)].store(value);
    // The value is stored before the mark, and release keeps that order: whoever sees the mark
    // sees this value or a newer one. Tag 133 is bit 5 of word 2.
    tagDirty[size_t(tag) / 64].fetch_or(uint64_t(1) << (size_t(tag) % 64), std::memory_order_release);
}

// The last value passed to setParameter, applied or not. A tag outside the cache gives 0, which
// looks the same as a stored 0.
float ZebEd::getCachedValue(int32_t tag) const
{
    return tag >= 0 && size_t(tag) < tagValues.size() ? tagValues[size_t(tag)].load() : 0.0f;
}

// True from setParameter until doIdleStuff has taken the mark.
bool ZebEd::isTagDirty(int32_t tag) const
{
    if (tag < 0 || size_t(tag) >= tagValues.size())
        return false;
    return (tagDirty[size_t(tag) / 64].load() >> (size_t(tag) % 64)) & 1;
}

// Drops waiting changes as well: the marks go first, so the zeros written after them are not sent
// to the controls.
void ZebEd::clearParameterCache()
{
    for (size_t word = 0; word < wordsFor(tagValues.size()); ++word)
        tagDirty[word].store(0);
    for (AtomicFloat& value : tagValues)
        value.store(0.0f);
}

void ZebEd::markPlugDirty()
{
    if (plug)
        plug->markDirty();
}

// Turns a normalized value into what the control for the tag works with. The step curves are
// centred: plain 12 of kCurveStep12 shows as 0, plain 18 as 0.5 and plain 24 as 1. Integer curves
// show the plain number, others stay normalized.
float ZebEd::toDisplayValue(int32_t tag, float value)
{
    if (!plug)
        return value;
    switch (plug->getParameterCurve(tag)) {
    case kCurveStep12:
        return plug->normalizedToPlain(tag, value) / 12.0f - 1.0f;
    case kCurveStep6:
        return plug->normalizedToPlain(tag, value) / 6.0f - 1.0f;
    case kCurveInteger:
        return plug->normalizedToPlain(tag, value);
    default:
        return value;
    }
}

// The exact reverse of toDisplayValue, so a new curve needs a case in both: 0.5 on kCurveStep12
// becomes (0.5 + 1) * 12 = plain 18, then normalized.
float ZebEd::fromDisplayValue(int32_t tag, float value)
{
    if (!plug)
        return value;
    switch (plug->getParameterCurve(tag)) {
    case kCurveStep6:
        return plug->plainToNormalized(tag, (value + 1.0f) * 6.0f);
    case kCurveStep12:
        return plug->plainToNormalized(tag, (value + 1.0f) * 12.0f);
    case kCurveInteger:
        return plug->plainToNormalized(tag, value);
    default:
        return value;
    }
}

// The last step of a queued change, called from doIdleStuff. Editor tags mark the plug as changed
// too, not only its parameters.
void ZebEd::applyParameter(int32_t tag, float value)
{
    markPlugDirty();
    const float shown = toDisplayValue(tag, value);
    // Opening or closing the setup page needs a new layout. It returns early because the tag takes
    // no curve and has no part in undo.
    if (tag == kGUISetup) {
        setupShown = value != 0.0f;
        relayoutRequested = true;
        VGEditor::setParameter(kGUISetup, value);
        return;
    }
    VGEditor::setParameter(tag, shown);
    // Only a flag, so that a batch of many tags updates the buttons once and not for each tag.
    if (plug && plug->isParameter(tag))
        undoButtonsStale = true;
}

// ---- preference tags -------------------------------------------------------------------------

bool ZebEd::isPreferenceTag(int32_t tag) const
{
    const int32_t item = tag - ZebGlobalPreferences::prefTagBase;
    // Each item has one tag, counted from prefTagBase: prefTagBase + 3 is item 3. Tags past the
    // last item are not preferences.
    return tag >= ZebGlobalPreferences::prefTagBase && item < preferences().getNumItems();
}

// Writes the text for a plug tag or a preference. A negative precision means the item's own number
// of digits; a preference that cannot be read shows as "-".
void ZebEd::getDisplayText(int32_t tag, char* text, size_t textSize, int32_t variant, int32_t precision)
{
    if (!text || textSize == 0)
        return;
    if (!isPreferenceTag(tag)) {
        *text = 0;
        if (!plug)
            return;
        // The plug writes up to 256 bytes for its editor tags.
        char full[256] = {};
        // Written to a buffer of its own first, since the caller's may be smaller than what the
        // plug writes.
        plug->getValueText(tag, full, variant != 0, precision);
        full[sizeof(full) - 1] = 0;
        std::snprintf(text, textSize, "%s", full);
        // snprintf cuts at a byte, which can split a character of several bytes; this pass deals
        // with the cut end.
        plugcore::truncateUtf8(text, textSize);
        return;
    }
    const ZebGlobalPreferences& prefs = preferences();
    const int32_t item = tag - ZebGlobalPreferences::prefTagBase;
    const char* name = prefs.getItemName(item);
    const char* unit = prefs.getUnit(item);
    switch (prefs.getDataType(item)) {
    case ZebGlobalPreferences::kInteger: {
        int value = 0;
        if (!prefs.getInt(name, value))
            std::snprintf(text, textSize, "-");
        else if (unit)
            std::snprintf(text, textSize, "%d %s", value, unit);
        else
            std::snprintf(text, textSize, "%d", value);
        break;
    }
    case ZebGlobalPreferences::kReal: {
        double value = 0;
        const int digits = precision >= 0 ? precision : prefs.getPrecision(item);
        if (!prefs.getDouble(name, value))
            std::snprintf(text, textSize, "-");
        else if (unit)
            std::snprintf(text, textSize, "%.*f %s", digits, value, unit);
        else
            std::snprintf(text, textSize, "%.*f", digits, value);
        break;
    }
    case ZebGlobalPreferences::kChoice: {
        const char* choice = prefs.getString(name);
        std::snprintf(text, textSize, "%s", choice ? choice : "-");
        break;
    }
    default:
        std::snprintf(text, textSize, "-");
        break;
    }
    plugcore::truncateUtf8(text, textSize);
}

// Gives a preference in the form its control uses: the index for a choice, a value normalized by
// the item's law for a real, the plain number for an integer. preferenceValueChanged goes the
// other way.
float ZebEd::getTagValue(int32_t tag)
{
    if (!isPreferenceTag(tag))
        return plug ? plug->getParameter(tag) : 0.0f;
    const ZebGlobalPreferences& prefs = preferences();
    const int32_t item = tag - ZebGlobalPreferences::prefTagBase;
    const char* name = prefs.getItemName(item);
    switch (prefs.getDataType(item)) {
    case ZebGlobalPreferences::kChoice: {
        const char* stored = prefs.getString(name);
        // The stored text must match a choice exactly, case included. Without a match the result
        // is 0, the same as for the first choice.
        for (int i = 0; stored && i < prefs.getNumChoices(item); ++i)
            if (const char* choice = prefs.getChoiceText(item, i); choice && std::strcmp(choice, stored) == 0)
                return float(i);
        return 0.0f;
    }
    case ZebGlobalPreferences::kReal: {
        double value = 0;
        prefs.getDouble(name, value);
        return normalizeValue(prefs.getLaw(item), float(value), float(prefs.getMinimum(item)),
            float(prefs.getMaximum(item)));
    }
    case ZebGlobalPreferences::kInteger: {
        int value = 0;
        prefs.getInt(name, value);
        return float(value);
    }
    default:
        return 0.0f;
    }
}

void ZebEd::setValueFromText(int32_t tag, const char* text)
{
    if (!text)
        return;
    const double number = plugcore::parseNumberText(text);
    // A typed number is in plain units, so it is normalized before it goes to the plug as an
    // automated change.
    if (!isPreferenceTag(tag)) {
        if (plug)
            plug->setParameterAutomated(tag, plug->plainToNormalized(tag, float(number)));
        return;
    }
    ZebGlobalPreferences& prefs = preferences();
    const int32_t item = tag - ZebGlobalPreferences::prefTagBase;
    const char* name = prefs.getItemName(item);
    const double low = prefs.getMinimum(item), high = prefs.getMaximum(item);
    // NaN would pass through the clamp unchanged, so it becomes the low limit. std::clamp needs
    // its limits in order, hence min and max for an item that has them reversed. With limits 0 and
    // 10, 25 becomes 10.
    const double clamped = std::isnan(number) ? low : std::clamp(number, std::min(low, high), std::max(low, high));
    switch (prefs.getDataType(item)) {
    case ZebGlobalPreferences::kReal:
        prefs.setDouble(name, clamped);
        // The store keeps the plain number while the control gets the normalized one.
        queuePreferenceValue(item, normalizeValue(prefs.getLaw(item), float(clamped), float(low), float(high)));
        break;
    case ZebGlobalPreferences::kInteger: {
        const int whole = wholePart(clamped);
        prefs.setInt(name, whole);
        queuePreferenceValue(item, float(whole));
        break;
    }
    // Typed text does not change a choice.
    default:
        break;
    }
}

// Each preference row is 22 high: five items make 110.
float ZebEd::getPreferencePageHeight(int32_t page)
{
    return float(preferences().countOnPage(page)) * 22.0f;
}

// Stores what the user set on a preference control. The tag is checked against the item range
// first, so other controls are ignored.
void ZebEd::preferenceValueChanged(CControl* control)
{
    if (!control)
        return;
    ZebGlobalPreferences& prefs = preferences();
    const int32_t item = control->getTag() - ZebGlobalPreferences::prefTagBase;
    if (item < 0 || item >= prefs.getNumItems())
        return;
    const char* name = prefs.getItemName(item);
    const float value = control->getValue();
    switch (prefs.getDataType(item)) {
    case ZebGlobalPreferences::kChoice:
        // An index without a text writes nothing and the stored choice stays.
        if (const char* choice = prefs.getChoiceText(item, wholePart(value)))
            prefs.setString(name, choice);
        break;
    case ZebGlobalPreferences::kReal:
        prefs.setDouble(name, denormalizeValue(prefs.getLaw(item), value, float(prefs.getMinimum(item)),
            float(prefs.getMaximum(item))));
        break;
    case ZebGlobalPreferences::kInteger:
        prefs.setInt(name, wholePart(value));
        break;
    default:
        break;
    }
    // Queued as the control holds it, so other controls with the same tag follow in the next
    // doIdleStuff.
    queuePreferenceValue(item, value);
}

// Works like setParameter, value first and mark second. Until applyUIPreferences has sized the
// cache, each item is out of range and is dropped.
void ZebEd::queuePreferenceValue(int32_t item, float value)
{
    if (item < 0 || size_t(item) >= prefValues.size())
        return;
    prefValues[size_t(item)].store(value);
    prefDirty[size_t(item) / 64].fetch_or(uint64_t(1) << (size_t(item) % 64), std::memory_order_release);
}

// ---- relayout --------------------------------------------------------------------------------

CControl* ZebEd::firstControlWithTag(int32_t tag)
{
    // Starting after index -1 makes the search begin at the first control.
    const int32_t index = nextControlWithTag(tag, -1);
    return index < 0 ? nullptr : controls[size_t(index)];
}

void ZebEd::applyUIMode()
{
    refreshLayout();
    if (!isOpenGLFrame() && frame)
        frame->invalidate(CRect(0, 0, frame->getWidth(), frame->getHeight()));
}

// Places the views for the current mode, zoom and tooltip bar, then queues all values again. It
// does not resize the window itself; idle does that later.
void ZebEd::refreshLayout()
{
    if (!frame)
        return;
    // With OpenGL idle already holds a guard on this frame, so the guard has to allow nesting on
    // one thread.
    CViewTreeGuard guard(frame);
    frame->setBackgroundColor(CColor(kFrameBackground));
    uiMode = requestedUiMode.load();
    // Cleared before the work, so a request that arrives during it leads to another layout instead
    // of being lost.
    relayoutRequested = false;

    tooltipsOn = textIsOn(preferences().getString("Mouseover Help"));
    // The tag says hide, so it takes the opposite of the preference.
    VGEditor::setParameter(kHideTooltips, tooltipsOn ? 0.0f : 1.0f);

    // The tooltip bar adds to the layout's height only while it shows. A layout of 800 x 600 with
    // a bar of 20 gives h = 620, and at zoom 1.5 a window of 1200 x 930.
    const int32_t bar = tooltipsOn ? int32_t(tooltipBarHeight) : 0;
    const int32_t w = int32_t(baseWidth);
    const int32_t h = int32_t(baseHeight) + bar;

    const bool openGL = isOpenGLFrame();
    if (openGL) {
        // Has to come after tooltipsOn is set, as the fit counts the bar, and before zoom is read
        // below, as the fit may lower it.
        const float fitted = fitZoomToScreen();
        const float content = frameContentScale();
        setFrameScale(fitted / (content > 0.0f ? content : 1.0f));
    }
    const float z = zoom.load();
    // Keeps the zoomed width, which saveUIState writes and loadUIState divides by baseWidth to get
    // the zoom back.
    freeWidth = int32_t(float(w) * z);
    // Without OpenGL nothing scales the views: the window keeps the layout's size.
    rect.left = 0;
    rect.top = 0;
    rect.right = VstInt16(openGL ? freeWidth : w);
    rect.bottom = VstInt16(openGL ? int32_t(float(h) * z) : h);
    // The resize waits for the next idle, which does it outside the view tree guard held here.
    resizePending = true;

    if (CControl* page = firstControlWithTag(kGUIFrame)) {
        page->setViewSize(CRect(0, 0, w, h));
        page->setMouseableArea(CRect(0, 0, w, h));
    }
    if (CControl* box = firstControlWithTag(kGUIResize))
        box->setViewSize(CRect(w - kResizeBoxSize, h - kResizeBoxSize, w, h));
    // The height without the tooltip bar, so the overlays below leave the bar uncovered.
    const int32_t content = h - bar;
    // Other controls share tag 0, so the walk goes on until the class fits; only the first overlay
    // found is sized.
    for (int32_t i = nextControlWithTag(0, -1); i >= 0; i = nextControlWithTag(0, i))
        if (auto* overlay = dynamic_cast<nBypassOverlay*>(controls[size_t(i)])) {
            // min and max keep the box upright when the content is lower than the overlay's top: a
            // height of 20 gives 20 to 32.
            overlay->setViewSize(CRect(0, std::min(kOverlayTop, content), w, std::max(kOverlayTop, content)));
            break;
        }
    // The setup tag is shared as well; the darkening view is told apart by its class.
    for (int32_t i = nextControlWithTag(kGUISetup, -1); i >= 0; i = nextControlWithTag(kGUISetup, i)) {
        CControl* control = controls[size_t(i)];
        if (dynamic_cast<nDarken*>(control)) {
            control->setViewSize(CRect(0, kOverlayTop, w, content));
            control->setMouseableArea(CRect(0, kOverlayTop, w, content));
            break;
        }
    }
    // Looked up again at each layout; it becomes null when the tag is absent or belongs to another
    // class.
    presetMenu = dynamic_cast<CPresetSubMenu*>(firstControlWithTag(kGUIPresetMenu));
    if (presetMenu)
        presetMenu->setTransparency(true);
    onPresetChanged();

    if (plug) {
        // Preference rows keep the defaults of their items; the plug knows none for them.
        for (size_t i = 0; i < controls.size() && i < tags.size(); ++i)
            if (!isPreferenceTag(tags[i]))
                controls[i]->setDefaultValue(plug->getParameterDefault(tags[i]));
        // Only queues the values; the next scan in doIdleStuff brings them to the controls.
        for (VstInt32 index = 0; index < plug->getNumParams(); ++index)
            setParameter(index, plug->getParameter(index));
        setParameter(kGUIMode, float(uiMode));
        setParameter(kGUIABMenu, float(plug->getAbSlot()));
    }
    updateUndoRedoButtons();
    updateMidiLearnIndicators();
    // Sent straight to the base class: through applyParameter this tag would request another
    // layout, and so on without end.
    VGEditor::setParameter(kGUISetup, setupShown ? 1.0f : 0.0f);
    if (plug)
        plug->globalPreferencesChanged();
}

// ---- zoom ------------------------------------------------------------------------------------

void ZebEd::setZoomValue(float value)
{
    if (!(value >= kMinZoom)) // NaN too
        value = kMinZoom;
    zoom.store(std::min(value, kMaxZoom));
}

void ZebEd::setZoom(float factor)
{
    if (!isOpenGLFrame() || !(factor > 0.0f))
        return;
    // The frame's zoom includes the screen's content scale, the caller's factor does not: 1.5 on a
    // screen of scale 2 becomes 3, and getZoom divides by the scale again.
    setFrameZoom(frameContentScale() * factor);
    resizePending = true;
}

float ZebEd::getZoom()
{
    if (!isOpenGLFrame())
        return 1.0f;
    const float content = frameContentScale();
    return content > 0.0f ? frameZoom() / content : frameZoom();
}

// False when either side is 0, so that fitZoomToScreen does not fit to a screen it knows nothing
// about.
bool ZebEd::getScreenSize(double& width, double& height)
{
    CRect screen;
    getFrameScreenRect(frame, screen);
    width = screen.width();
    height = screen.height();
    return width != 0 && height != 0;
}

float ZebEd::fitZoomToScreen()
{
    double width = 0, height = 0;
    if (getScreenSize(width, height) && width != 0 && height != 0) {
        // The window's height includes the tooltip bar while it shows: fit that, not the layout alone.
        const float windowHeight = baseHeight + (tooltipsOn ? tooltipBarHeight : 0.0f);
        // Keeps 100 free in each direction. On a 1440 x 900 screen a layout of 800 x 600 without
        // the bar gives the smaller of 1340 / 800 = 1.675 and 800 / 600 = 1.33, so a zoom of 2 is
        // lowered to 1.33.
        const float fit = std::min(float(int32_t(width) - 100) / baseWidth, float(int32_t(height) - 100) / windowHeight);
        float z = zoom.load();
        if (z > fit)
            z = fit;
        // Never under 1: a layout larger than the screen keeps its full size.
        if (z < 1.0f)
            z = 1.0f;
        setZoomValue(z);
        return zoom.load();
    }
    // Without a screen size the stored zoom is left as it is and only the result is raised to at
    // least 1.
    return std::max(zoom.load(), 1.0f);
}

// ---- UI state --------------------------------------------------------------------------------

void ZebEd::saveUIState(cJSON* root, bool)
{
    if (!root)
        return;
    cJSON* settings = cJSON_GetObjectItem(root, "settings");
    if (!cJSON_IsObject(settings))
        settings = cJSON_AddObjectToObject(root, "settings");
    if (!settings)
        return;
    // The mode in force, not one still waiting in requestedUiMode.
    cJSON_AddNumberToObject(settings, "uimode", double(uiMode));
    cJSON_AddNumberToObject(settings, "zoomState", zoomState);
    cJSON_AddNumberToObject(settings, "freeWidth", freeWidth);
    cJSON_AddNumberToObject(settings, "freeHeight", freeHeight);
}

void ZebEd::loadUIState(cJSON* root, bool)
{
    const cJSON* settings = root ? cJSON_GetObjectItem(root, "settings") : nullptr;
    if (cJSON_IsObject(settings)) {
        auto number = [settings](const char* key, int64_t& out) {
            const cJSON* item = cJSON_GetObjectItem(settings, key);
            // A key that is absent, no number or not finite leaves out untouched, and the caller
            // skips the setting.
            if (!cJSON_IsNumber(item) || !std::isfinite(item->valuedouble))
                return false;
            // Converting a double beyond the range of int64_t is undefined; 9.0e18 lies just
            // inside the limit of about 9.22e18.
            out = int64_t(std::clamp(item->valuedouble, -9.0e18, 9.0e18));
            return true;
        };
        int64_t value = 0;
        // Only a request: the next refresh takes it over.
        if (number("uimode", value))
            requestedUiMode = value;
        if (number("zoomState", value))
            zoomState = int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
        // While a preset is loading, the mode may change but the window keeps its size.
        if (!loadingPreset) {
            // A size that is no size is ignored: the window stays as it is.
            if (number("freeWidth", value) && value > 0) {
                freeWidth = int32_t(std::min<int64_t>(value, INT32_MAX));
                // The zoom follows from the width alone: 1200 with a base of 800 gives 1.5, held
                // within the limits by setZoomValue.
                setZoomValue(float(freeWidth) / baseWidth);
            }
            if (number("freeHeight", value) && value > 0)
                freeHeight = int32_t(std::min<int64_t>(value, INT32_MAX));
        }
    }
    // Requested even when there were no settings, so the layout is always redone after a load.
    relayoutRequested = true;
}

// ---- UI preferences --------------------------------------------------------------------------

void ZebEd::applyUIPreferences()
{
    ZebGlobalPreferences& prefs = preferences();
    // Sized once, while no refresh can read the cache.
    if (prefValues.empty() && isClosed() && prefs.getNumItems() > 0) {
        prefValues.resize(size_t(prefs.getNumItems()));
        prefDirtyWords = wordsFor(prefValues.size());
        prefDirty.reset(new std::atomic<uint64_t>[prefDirtyWords]());
    }

    setProToolsModifiers(textIsOn(prefs.getString("ProTools Opt/Shift")));

    // Without the preference the sensitivity is 1, the same as for "Med"; any text other than
    // "Broad" and "Med" gives 0.1.
    float sensitivity = 1.0f;
    if (const char* wheel = prefs.getString("MouseWheel Sensitivity")) {
        if (strcasecmp(wheel, "Broad") == 0)
            sensitivity = 4.0f;
        else if (strcasecmp(wheel, "Med") == 0)
            sensitivity = 1.0f;
        else
            sensitivity = 0.1f;
    }
    // Flagged only on a real change; the walk over the controls is left to mainThreadRefresh.
    if (sensitivity != wheelSensitivity) {
        wheelSensitivity = sensitivity;
        wheelChanged = true;
    }

    const bool hide = textIsOn(prefs.getString("Hide Mouse"));
    if (hide != hideMouse) {
        hideMouse = hide;
        hideMouseChanged = true;
    }
    // Needs no flag, because tooltipSteps reads it in each pass.
    sliderTooltipsOn = textIsOn(prefs.getString("Slider Tooltips"));
}

// ---- edits -----------------------------------------------------------------------------------

void ZebEd::beginEdit(int32_t index)
{
    // Set before the plug is told, so anything it triggers already sees an edit in progress and
    // tooltips stay away.
    editing = true;
    if (plug)
        plug->beginEdit(index);
}

// Must follow each beginEdit, or editing stays set and hover tooltips stay hidden. The buttons are
// updated here because a finished edit can change what undo offers.
void ZebEd::endEdit(int32_t index)
{
    if (plug)
        plug->endEdit(index);
    updateUndoRedoButtons();
    editing = false;
    hoverStart = 0;
}

void ZebEd::editParameterPlain(int32_t index, float plain)
{
    if (plug)
        plug->editParameterPlain(index, plain, false);
}

void ZebEd::editParameterPlainGrouped(int32_t index, float plain)
{
    if (plug)
        plug->editParameterPlainGrouped(index, plain, false);
}

void ZebEd::editParameter(int32_t index, float normalized)
{
    if (plug)
        plug->editParameter(index, normalized, false);
}

void ZebEd::editParameterGrouped(int32_t index, float normalized)
{
    if (plug)
        plug->editParameterGrouped(index, normalized, false);
}

void ZebEd::getTagAtPoint(int32_t x, int32_t y, int32_t& tag)
{
    // Set first, so the caller gets -1 when the base class finds nothing and leaves tag alone.
    tag = -1;
    VGEditor::getTagAtPoint(x, y, tag);
}

// Needs both frame and plug. The buttons are looked up once per opening; close clears the flag.
void ZebEd::updateUndoRedoButtons()
{
    if (!frame || !plug)
        return;
    if (!undoButtonsFound) {
        undoButton = firstControlWithTag(kGUIUndo);
        redoButton = firstControlWithTag(kGUIRedo);
        // Set even when a button was not found, so a layout without them is not searched each
        // time.
        undoButtonsFound = true;
    }
    auto enable = [](CControl* button, bool on) {
        if (!button)
            return;
        if (auto* disabling = dynamic_cast<nCanDisable*>(button)) {
            // isDisabled() equal to on means that the button is in the wrong state. Only then is
            // it changed and marked for redraw.
            if (disabling->isDisabled() == on) {
                disabling->setDisabled(!on);
                button->setDirty(true);
            }
        } else if (button->getMouseEnabled() != on) {
            // Buttons that cannot show a disabled state just stop taking the mouse.
            button->setMouseEnabled(on);
            button->setDirty(true);
        }
    };
    enable(undoButton, plug->canUndo());
    enable(redoButton, plug->canRedo());
}
