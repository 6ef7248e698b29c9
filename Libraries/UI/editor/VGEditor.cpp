/*
 * Opens and closes an editor's frame, fills it from a layout or from the effect's parameter count,
 * and carries values between the effect and the controls. Once the views are in the frame,
 * layoutBuilt runs and collectControls flattens the tree into controls and tags, two lists read
 * with the same index. Values from the effect reach the controls through setParameter, which
 * searches those lists, and control changes go back through valueChanged. The bitmap cache, the
 * hooks and the live count are shared by the editors of the process, and the caches are released
 * when the count returns to 0.
 */
#include "VGEditor.h"

#include "CFrame.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <locale.h>
#include <stdlib.h>

#include "AudioEffectX.h"
#include "Bundle.h"
#include "CDIB.h"
#include "CGFrame.h"
#include "ControlInterfaces.h"
#include "ControlMixins.h"
#include "ControlText.h"
#include "GenericControls.h"
#include "iControlWrapper.h"

namespace {

// Main thread; the caches end with the last editor object.
int32_t liveEditors = 0;
// bitmapNumbers[i] is the resource number of bitmaps[i], so the two lists must grow and be cleared
// together.
std::vector<int32_t> bitmapNumbers;
std::vector<CDIB*> bitmaps;

// Both hooks stay installed while frameHooksEnabled is false; the flag only decides whether they
// are used.
VGEditor::FrameFactoryHook frameFactoryHook = nullptr;
VGEditor::BitmapDrawHook bitmapDrawHook = nullptr;
bool frameHooksEnabled = false;

// Shifts the index by one into the colour table: 2 reads slot 3, green, while 7 is first turned
// into -1 and reads slot 0, black.
uint32_t highlightColourFor(int32_t index)
{
    if (index < -1 || index > 3)
        index = -1;
    return VGEditor::kHighlightColours[index + 1];
}

// A number typed by the user, read as atof reads it in the C locale, whatever the host's locale.
double parseNumberText(const char* text)
{
    // Made on the first call and kept for the process. If it cannot be made, strtod reads the text
    // by the current locale instead.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return cLocale ? strtod_l(text, nullptr, cLocale) : std::strtod(text, nullptr);
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

VGEditor::VGEditor(AudioEffect* effect, int32_t width, int32_t height) : AEffGUIEditor(effect)
{
    setDesignSize(width, height);
    ++liveEditors;
}

VGEditor::VGEditor(AudioEffect* effect) : AEffGUIEditor(effect)
{
    // Reports whatever rectangle the base constructor left until setDesignSize replaces both.
    reportedRect = rect;
    ++liveEditors;
}

VGEditor::~VGEditor()
{
    // Sent before the teardown, while the frame and the control lists still exist.
    if (hostCallback)
        hostCallback->frameCallback(kFrameEditorDestroyed, 0);
    // An editor destroyed while open must not leave a frame whose views point back at it.
    if (frame)
        VGEditor::close();
    // Comes after close, so this editor's own views have been let go before the caches drop their
    // references.
    if (--liveEditors == 0) {
        releaseBitmapCache();
        releaseFontCache();
    }
    clearControls();
}

void VGEditor::setDesignSize(int32_t width, int32_t height)
{
    // ERect runs top, left, bottom, right, so a design 400 wide and 300 high is stored as {0, 0,
    // 300, 400}. The fields are 16 bits wide, which limits each side to 32767.
    rect = ERect{0, 0, VstInt16(height), VstInt16(width)};
    reportedRect = rect;
}

// ---- toolkit editor --------------------------------------------------------------------------

bool VGEditor::getRect(ERect** r)
{
    *r = &reportedRect;
    // The caller gets a pointer to the member, not a copy: it sees later size changes and must not
    // use it after the editor is gone.
    return true;
}

void VGEditor::close()
{
    // Cleared before anything is torn down, so a thread that polls isEditorOpen sees the editor
    // closed first.
    editorOpen = false;
    if (frame) {
        frame->setFocusView(nullptr);
        // frame is null before the old one is released, so a setParameter or getControl call
        // arriving during the release returns at once instead of reaching dying views.
        CFrame* old = frame;
        frame = nullptr;
        old->forget();
    }
    clearControls();
    reportedRect = rect;
    AEffGUIEditor::close();
}

bool VGEditor::onKeyDown(VstKeyCode& keyCode)
{
    if (keyCode.virt == VKEY_TAB)
        return false;
    return AEffGUIEditor::onKeyDown(keyCode);
}

bool VGEditor::onKeyUp(VstKeyCode& keyCode)
{
    if (keyCode.virt == VKEY_TAB)
        return false;
    return AEffGUIEditor::onKeyUp(keyCode);
}

void VGEditor::setParameter(VstInt32 tag, float value)
{
    if (!frame)
        return;
    // Does not stop at the first match, since several controls may share a tag, as the dial and
    // the text of the generic editor do. Both sizes are tested so that the index stays inside the
    // shorter list.
    for (size_t i = 0; i < controls.size() && i < tags.size(); ++i)
        if (tags[i] == tag) {
            controls[i]->setValue(value);
            controls[i]->setDirty(true);
        }
}

// ---- the editor's operations -----------------------------------------------------------------

bool VGEditor::openWithLayout(void* systemWindow, const char* layoutName)
{
    AEffGUIEditor::open(systemWindow);
    setKnobMode(2);
    // Opening twice without a close would lose the first frame with its views.
    if (frame) {
        // The lists are emptied while the old views still exist, so no entry outlives its view.
        CFrame* old = frame;
        frame = nullptr;
        clearControls();
        old->forget();
    }
    frame = createFrame(CRect(0, 0, getDesignWidth(), getDesignHeight()), systemWindow);
    if (frame) {
        // A frame that draws on its own thread may already run: build and collect under its lock,
        // so the first frame it draws sees the whole tree and the control list.
        CViewTreeGuard guard(frame);
        frame->setDropActive(false);
        loadLayoutResource(layoutName);
    }
    // Set after the lock is released, and also when no frame was made or the layout was missing; a
    // true flag therefore does not promise a frame.
    editorOpen = true;
    return true;
}

bool VGEditor::openWithPlatformType(void* parent, bool nsView)
{
    // Must be stored before open, because createFrame passes it to the new frame.
    isNSView = nsView;
    return open(parent);
}

void VGEditor::valueChanged(CControl* control)
{
    // The control's tag serves directly as the parameter index.
    if (control && effect)
        effect->setParameterAutomated(control->getTag(), control->getValue());
}

int32_t VGEditor::frameCallback(int32_t code, int32_t value)
{
    if (hostCallback)
        return hostCallback->frameCallback(code, value);
    if (code == kFrameSizeChanged)
        if (auto* x = dynamic_cast<AudioEffectX*>(effect)) {
            // A 400 by 300 design at a zoom of 1.5 asks for 600 by 450; fractions are cut off. An
            // installed host callback has already returned above, so it has to size the window
            // itself.
            const double zoom = getZoom();
            x->sizeWindow(VstInt32(getDesignWidth() * zoom), VstInt32(getDesignHeight() * zoom));
        }
    return 0;
}

void VGEditor::getTagAtPoint(int32_t x, int32_t y, int32_t& tag)
{
    if (!frame)
        return;
    // tag keeps the caller's value when no CControl lies at the point, so the caller should preset
    // it to something recognisable.
    if (auto* control = dynamic_cast<CControl*>(frame->getViewAt(CPoint(x, y), true)))
        tag = control->getTag();
}

void VGEditor::setControlHighlight(int32_t tag, bool on, int32_t colourIndex)
{
    const uint32_t colour = highlightColourFor(colourIndex);
    // Stored even when no frame is open, so a highlight set early appears once the controls are
    // collected. The index is kept as given and limited again at each replay.
    if (on)
        highlights[tag] = colourIndex;
    else
        highlights.erase(tag);
    for (size_t i = 0; i < controls.size() && i < tags.size(); ++i)
        if (tags[i] == tag)
            if (auto* h = dynamic_cast<CHighlightControl*>(controls[i])) {
                h->setHighlight(on, colour);
                controls[i]->setDirty(true);
            }
}

void VGEditor::setControlMarker(int32_t tag, bool on, int32_t kind)
{
    // Only bit 0 counts, which keeps the index inside the table: kind 2 gives cyan and kind 3
    // magenta.
    const uint32_t colour = kMarkerColours[kind & 1];
    for (size_t i = 0; i < controls.size() && i < tags.size(); ++i)
        if (tags[i] == tag)
            if (auto* h = dynamic_cast<CHighlightControl*>(controls[i])) {
                h->setThickHighlight(on, colour);
                controls[i]->setDirty(true);
            }
}

// Zoom is fixed at 1 here; an editor that scales has to override getZoom as well, since
// frameCallback multiplies the design size by it.
void VGEditor::setZoom(float) {}

float VGEditor::getZoom()
{
    return 1.0f;
}

void VGEditor::applyEditorSize()
{
    if (frame) {
        frame->setSize(getDesignWidth(), getDesignHeight());
        // The size is read back from the frame, which may differ from the one asked for. This
        // happens before the callback, so a getRect call made from inside it already gets the new
        // size.
        reportedRect.right = VstInt16(reportedRect.left + int32_t(frame->getWidth()));
        reportedRect.bottom = VstInt16(reportedRect.top + int32_t(frame->getHeight()));
    }
    frameCallback(kFrameSizeChanged, 0);
}

void VGEditor::restoreHighlights()
{
    // A copy: an override may change the map while it is replayed.
    const std::map<int32_t, int32_t> remembered = highlights;
    for (const auto& [tag, index] : remembered)
        setControlHighlight(tag, true, index);
}

void VGEditor::getDisplayText(int32_t tag, char* text, size_t textSize, int32_t, int32_t)
{
    if (!text || textSize == 0)
        return;
    *text = 0;
    if (!effect)
        return;
    // The effect writes up to kVstMaxParamStrLen bytes, which may be more than the caller has.
    char full[kVstMaxParamStrLen + 1] = {};
    effect->getParameterDisplay(tag, full);
    // Ends the text even if the effect wrote into the last byte.
    full[kVstMaxParamStrLen] = 0;
    copyUtf8Bounded(text, textSize, full);
}

void VGEditor::getDisplayTextDefault(int32_t tag, char* text, size_t textSize)
{
    // Goes through the virtual getDisplayText, so an override there changes this text too.
    getDisplayText(tag, text, textSize, 0, -1);
}

float VGEditor::getTagValue(int32_t tag)
{
    return effect ? effect->getParameter(tag) : 0.f;
}

void VGEditor::getTagName(int32_t tag, char* text)
{
    if (!text)
        return;
    *text = 0;
    if (effect)
        effect->getParameterName(tag, text);
}

void VGEditor::setValueFromText(int32_t tag, const char* text)
{
    // The number is passed on unscaled, and reading stops at the first character that does not
    // fit: "0.5 dB" sends 0.5.
    if (effect && text)
        effect->setParameterAutomated(tag, float(parseNumberText(text)));
}

void VGEditor::getTagLabel(int32_t tag, char* text)
{
    if (!text)
        return;
    *text = 0;
    if (effect)
        effect->getParameterLabel(tag, text);
}

int32_t VGEditor::reservedHook()
{
    return 0;
}

bool VGEditor::openGenericEditor(void* systemWindow, int32_t fontBitmap)
{
    AEffGUIEditor::open(systemWindow);
    setKnobMode(2);
    if (frame) {
        CFrame* old = frame;
        frame = nullptr;
        clearControls();
        old->forget();
    }
    frame = new CGFrame(CRect(0, 0, getDesignWidth(), getDesignHeight()), systemWindow, this, isNSView, nullptr);
    // Built and collected under the frame's lock, as a layout is.
    CViewTreeGuard guard(frame);
    CDIB* font = getDIB(fontBitmap);
    // Without an effect the count is 0, so neither loop below touches the null pointer.
    const int32_t count = effect ? std::max<VstInt32>(0, effect->getAeffect()->numParams) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const GenericEditorCell cell = genericEditorCell(i, frame->getWidth());
        const float value = effect->getParameter(i);
        frame->addView(new CParamName(cell.name, this, i, this, font, nullptr));
        // The dial reports to this editor, while the text below gets no listener. Both take the
        // parameter's value at opening as their default.
        auto* dial = new CLineDial(cell.dial, this, i);
        dial->setDefaultValue(value);
        frame->addView(dial);
        auto* text = new CText(cell.text, nullptr, i, this, font, nullptr);
        text->setDefaultValue(value);
        frame->addView(text);
    }
    layoutBuilt();
    collectControls();
    // setParameter finds controls through the collected lists, so this must follow
    // collectControls; one call updates the controls that carry tag i.
    for (int32_t i = 0; i < count; ++i)
        setParameter(i, effect->getParameter(i));
    editorOpen = true;
    return true;
}

// Worked example: a width of 320 holds 6 columns, so index 8 falls in column 2 of row 1. The
// offset is then (100, 100), and the name rectangle becomes (110, 110, 150, 120).
GenericEditorCell genericEditorCell(int32_t index, CCoord frameWidth)
{
    // A frame narrower than one column still gets one column per row.
    const double columns = std::isfinite(frameWidth) ? std::floor(frameWidth / 50) : 1;
    // The lower bound keeps the remainder and division below from dividing by 0; the upper one
    // keeps the conversion within int32_t.
    const int32_t perRow = int32_t(std::clamp(columns, 1.0, 1e6));
    const CCoord dx = 50.0 * (index % perRow), dy = 100.0 * (index / perRow);
    GenericEditorCell cell;
    cell.name = CRect(10, 10, 50, 20).offset(dx, dy);
    cell.dial = CRect(10, 20, 50, 60).offset(dx, dy);
    cell.text = CRect(10, 70, 50, 80).offset(dx, dy);
    return cell;
}

void VGEditor::loadLayoutResource(const char* name)
{
    // No name asks for no layout.
    if (!name || !*name)
        return;
    char* data = nullptr;
    size_t length = 0;
    if (loadBundleResource(name, "xml", data, length) != 0) {
        std::fprintf(stderr, "Layout resource %s.xml not found; the editor opens empty\n", name);
        return;
    }
    buildLayoutFromText(data, length);
    // Pairs with the std::malloc in loadBundleResource.
    std::free(data);
}

void VGEditor::buildLayoutFromText(const char* data, size_t length)
{
    if (!data || length == 0)
        return;
    {
        // The inner scope destroys the document before layoutBuilt runs, so overrides of
        // layoutBuilt cannot rely on its elements.
        const std::unique_ptr<LayoutDocument> document = LayoutDocument::parse(data, length);
        if (LayoutElement root = document->root())
            buildLayout(root.firstChild(), frame, frame, this);
    }
    // Runs first so that views an override adds to the frame are collected too.
    layoutBuilt();
    collectControls();
}

void VGEditor::collectControls()
{
    // Starting from empty lists lets this run again without duplicates. The highlights are
    // replayed last because they can only be applied to controls already in the lists.
    clearControls();
    collectControlsIn(dynamic_cast<iCGinterface*>(frame));
    restoreHighlights();
}

// Walks depth first in child order, and that order sets the control indices: control A, a plain
// container holding B, then control C give A, B, C.
void VGEditor::collectControlsIn(iCGinterface* container)
{
    if (!container)
        return;
    for (CViewListEntry* entry = container->getChildList(); entry; entry = entry->next) {
        CView* view = entry->view;
        if (!view)
            continue;
        // The three casts are separate tests, not alternatives, because one view may be both a
        // control and a container.
        if (auto* control = dynamic_cast<CControl*>(view)) {
            controls.push_back(control);
            tags.push_back(control->getTag());
        }
        if (auto* asControl = dynamic_cast<iControl*>(view)) {
            // The wrapper lets an iControl stand in a list of CControl pointers. It belongs to
            // this editor, and wrappers records it for release.
            auto* wrapper = new iControlWrapper(asControl);
            wrappers.push_back(wrapper);
            controls.push_back(wrapper);
            tags.push_back(asControl->getTag());
        }
        if (auto* inner = dynamic_cast<iCGinterface*>(view))
            collectControlsIn(inner);
    }
}

void VGEditor::clearControls()
{
    // Only the wrappers are released, as the other entries belong to the view tree. highlights is
    // left alone, so collectControls can replay it.
    for (iControlWrapper* wrapper : wrappers)
        wrapper->forget();
    wrappers.clear();
    controls.clear();
    tags.clear();
}

CControl* VGEditor::getControl(int32_t index)
{
    if (!frame)
        return nullptr;
    if (index >= 0 && size_t(index) < controls.size())
        return controls[size_t(index)];
    // An index past the list is used unchanged as a child index: with 5 collected controls, 5 asks
    // for the frame's child 5. getControlTag has no such fallback and answers -1 there.
    return dynamic_cast<CControl*>(frame->getView(index));
}

int32_t VGEditor::getControlTag(int32_t index)
{
    if (index < 0 || size_t(index) >= tags.size())
        return -1;
    return tags[size_t(index)];
}

int32_t VGEditor::nextControlWithTag(int32_t tag, int32_t afterIndex)
{
    const int32_t count = int32_t(tags.size());
    // With tags 3, 7, 3 a search for 3 gives 0 from -1, then 2 from 0, then -1 from 2.
    for (int32_t i = afterIndex < -1 ? 0 : afterIndex + 1; i < count; ++i)
        if (tags[size_t(i)] == tag)
            return i;
    return -1;
}

float VGEditor::getControlValue(int32_t tag)
{
    for (size_t i = 0; i < controls.size() && i < tags.size(); ++i)
        if (tags[i] == tag)
            return controls[i]->getValue();
    return -1.0f;
}

int32_t VGEditor::getNumControls()
{
    return int32_t(controls.size());
}

void VGEditor::rebuildTagList()
{
    // tags is a copy taken at collection, so a control whose tag changes later is not found under
    // the new one until this runs.
    tags.clear();
    for (CControl* control : controls)
        tags.push_back(control->getTag());
}

CFrame* VGEditor::createFrame(const CRect& r, void* systemWindow)
{
    if (frameHooksEnabled && frameFactoryHook)
        return frameFactoryHook(this, r, systemWindow, isNSView);
    // The editor is passed twice, the second time as the frame callback. Whichever frame is
    // returned, this editor later releases it with forget.
    return new CGFrame(r, systemWindow, this, isNSView, this);
}

void VGEditor::layoutBuilt() {}

CView* VGEditor::createCustomView(const char*, const CRect&, CControlListener*, int32_t, CFrame*, const CPoint&,
    const CPoint&, const LayoutAttributes&)
{
    return nullptr;
}

// ---- process-wide ----------------------------------------------------------------------------

CDIB* VGEditor::getDIB(long resourceNumber)
{
    if (resourceNumber == 0)
        return nullptr;
    for (size_t i = 0; i < bitmaps.size(); ++i)
        if (bitmapNumbers[i] == int32_t(resourceNumber) && bitmaps[i])
            return bitmaps[i];
    auto* bitmap = new CDIB(resourceNumber);
    // One reference beyond the creation one: the views' releases never free a cached bitmap.
    bitmap->remember();
    bitmapNumbers.push_back(int32_t(resourceNumber));
    bitmaps.push_back(bitmap);
    // Later calls with this number answer the same object and add no reference for the caller.
    return bitmap;
}

CBitmap* VGEditor::getBitmap(long resourceNumber)
{
    return getDIB(resourceNumber);
}

void VGEditor::releaseBitmapCache()
{
    // The cache's two references go; a view or cache that still holds one keeps its bitmap
    // until it lets go.
    for (CDIB* bitmap : bitmaps) {
        // With one view still holding the bitmap, the count goes from 3 to 1 here and that view's
        // release frees it.
        bitmap->forget();
        bitmap->forget();
    }
    bitmaps.clear();
    bitmapNumbers.clear();
}

int VGEditor::loadBundleResource(const char* name, const char* type, char*& data, size_t& length)
{
    // Set first, so both failure returns leave null and 0 behind.
    data = nullptr;
    length = 0;
    std::string bytes;
    if (!name || !cf::readResource(name, type ? type : "", bytes))
        return 1;
    // The extra byte holds the terminator and is not counted in length: a 10-byte file gives an
    // 11-byte buffer and length 10. An empty file still gets a valid buffer.
    auto* buffer = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (!buffer)
        return 2;
    std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = 0;
    data = buffer;
    length = bytes.size();
    return 0;
}

void VGEditor::setFrameHooksEnabled(bool on)
{
    // createFrame reads the flag only when a frame is made, so open editors keep theirs;
    // getActiveBitmapDrawHook reads it at each call.
    frameHooksEnabled = on;
}

bool VGEditor::getFrameHooksEnabled()
{
    return frameHooksEnabled;
}

void VGEditor::setFrameFactoryHook(FrameFactoryHook hook)
{
    frameFactoryHook = hook;
}

void VGEditor::setBitmapDrawHook(BitmapDrawHook hook)
{
    bitmapDrawHook = hook;
}

VGEditor::BitmapDrawHook VGEditor::getActiveBitmapDrawHook()
{
    return frameHooksEnabled ? bitmapDrawHook : nullptr;
}

int32_t VGEditor::getLiveEditorCount()
{
    return liveEditors;
}

size_t VGEditor::getCachedBitmapCount()
{
    return bitmaps.size();
}
