/*
 * Draws buttons and option menus whose background is an image with fixed ends and a repeated
 * middle, with a text label on top. nTiledButton holds the on and off images, the disabled and
 * learned flags and the label's cache slot, and is mixed into toolkit buttons and, through
 * nTiledMenuBase, into the menus. Each draw method picks an image and a label from the value, the
 * focus or both, and then clears the dirty flag. Mouse handlers change the value or choose a tag
 * and tell the listener, which reads tag and value from the control it is given.
 */
#include "TiledControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CDIB.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CGLContextInterface.h"
#include "ControlInterfaces.h"
#include "ControlText.h"
#include "StaticTextLabelCache.h"

namespace {

// A null class name matches nothing. The isTypeOf methods below try their own name here and then
// ask a base class.
bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

std::string upperAscii(std::string text)
{
    // Only the letters a to z change. The bytes of multi-byte UTF-8 characters are all 0x80 or
    // above and pass through whole.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

// i mod n in 0 .. n - 1 for any i; 0 for n of 0 or less.
int32_t wrapIndex(int32_t i, int32_t n)
{
    if (n <= 0)
        return 0;
    const int32_t r = i % n;
    // The remainder takes the sign of i in C++: for i = -1 and n = 5 it is -1, which becomes 4.
    return r < 0 ? r + n : r;
}

void snapToPixels(CDIB* image)
{
    if (image) {
        image->pixelSnap = true;
        image->snapOutward = true;
    }
}

// Rows first .. first + count - 1 of from into to (both as wide), clipped to both.
void copyRows(CDIB* to, const CDIB* from, int first, int count)
{
    if (!to || !to->hasPixels() || !from || !from->hasPixels())
        return;
    const int width = std::min(to->getWidth(), from->getWidth());
    // The source can supply only the rows below first. A result of 0 or less copies nothing.
    const int rows = std::min({count, to->getHeight(), from->getHeight() - first});
    for (int y = 0; y < rows; ++y)
        std::memcpy(to->row(y), from->row(first + y), size_t(width) * 4);
    to->pixelsChanged();
}

constexpr const char* kLockSymbolOn = "\xC4\x93";   // U+0113
constexpr const char* kLockSymbolOff = "\xC4\x92";  // U+0112
constexpr const char* kListenSymbol = "\xC5\x87";   // U+0147

} // namespace

// The separator is the two characters backslash and n as typed in a layout, not a line feed. Null
// gives no parts, an empty text gives one empty part, and a separator at the end gives an empty
// last part.
std::vector<std::string> splitLayoutLines(const char* text)
{
    std::vector<std::string> parts;
    if (!text)
        return parts;
    std::string part;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '\\' && p[1] == 'n') {
            parts.push_back(part);
            part.clear();
            // Steps over the n; the loop's own increment steps over the backslash.
            ++p;
            continue;
        }
        part += *p;
    }
    parts.push_back(part);
    return parts;
}

// ---- nTiledButton ----------------------------------------------------------------------------

nTiledButton::nTiledButton(CDIB* background, const TrueTypeFont* f, CDIB* second) : font(f)
{
    // With two images the first is the on state and the second the off state; both stay shared
    // with the caller and are referenced. A single image holds the off state in its upper half and
    // the on state below it.
    if (second) {
        onImage = background;
        offImage = second;
        if (onImage)
            onImage->remember();
        offImage->remember();
    } else if (background) {
        // An odd height leaves its middle row out: each half is height / 2 rows.
        const int half = background->getHeight() / 2;
        // A height of 41 gives a half of 20: rows 0 to 19 become the off image, rows 20 to 39 the
        // on image, and row 40 is not copied. No remember() is needed, as the destructor's
        // forget() gives back the reference the new images start with.
        onImage = new CDIB(background->getWidth(), half, true);
        offImage = new CDIB(background->getWidth(), half, true);
        copyRows(offImage, background, 0, half);
        copyRows(onImage, background, half, half);
        owned = true;
    }
    snapToPixels(onImage);
    snapToPixels(offImage);
}

// The copy shares the images and takes a reference to each, to match its own destructor. The
// label's cache slot is left out on purpose: the cache counts slots, and a copied pointer would be
// released twice but counted once.
nTiledButton::nTiledButton(const nTiledButton& other)
    : nCanDisable(), nCanMIDILearn(), font(other.font), onImage(other.onImage), offImage(other.offImage),
      owned(other.owned)
{
    nCanDisable::setDisabled(other.isDisabled());
    nCanMIDILearn::setMIDILearned(other.isMIDILearned());
    if (onImage)
        onImage->remember();
    if (offImage)
        offImage->remember();
}

nTiledButton::~nTiledButton()
{
    // The label image belongs to the shared cache, so it is given back there and not with
    // forget().
    releaseTextImage(&textImage);
    if (onImage)
        onImage->forget();
    if (offImage)
        offImage->forget();
}

// Draws the left end, then the middle part as often as needed, then the right end, so that the
// ends keep their shape at any button width. The ends are 4 image pixels wide on OpenGL and 3
// otherwise.
void nTiledButton::drawBackground(CDrawContext* context, const CRect& rect, CDIB* image)
{
    if (!context || !image || !image->hasPixels() || rect.isEmpty())
        return;
    const int w = image->getWidth();
    if (CGLContextInterface* gl = asGLContext(context)) {
        // A backing scale of 0 or less counts as 1, since it is divided by below.
        const float s = gl->getBackingScale() > 0 ? gl->getBackingScale() : 1.0f;
        const float drawing = gl->getDrawingScale() > 0 ? gl->getDrawingScale() : 1.0f;
        const float vertical = 1.0f / drawing;
        const double cap = 4.0 / s;
        gl->drawBitmapTexture(image, CRect(rect.left, rect.top, rect.left + cap, rect.bottom), CPoint(), 255, s,
            vertical);
        // An image of 8 pixels or less has no middle to repeat.
        const int middle = w - 8;
        if (middle > 0) {
            double x = rect.left + cap;
            const double end = rect.right - cap;
            while (x < end) {
                // The last piece is cut to what is left. With s = 2, an image 40 pixels wide and a
                // button 100 units wide, the ends take 2 units each and the middle piece 16, so 6
                // pieces fill the 96 units between them.
                const double pixels = std::min((end - x) * s, double(middle));
                // Without progress in x the loop would not end, so a width that is zero or not a
                // number leaves it.
                if (!(pixels > 0))
                    break;
                // The source offset is in layout units, so the 4 pixels of the left end are 4 / s.
                gl->drawBitmapTexture(image, CRect(x, rect.top, x + pixels / s, rect.bottom), CPoint(4.0 / s, 0), 255,
                    s, vertical);
                x += pixels / s;
            }
        }
        gl->drawBitmapTexture(image, CRect(rect.right - cap, rect.top, rect.right, rect.bottom),
            CPoint((w - 4) / double(s), 0), 255, s, vertical);
        return;
    }
    constexpr double kCap = 3;
    image->draw(context, CRect(rect.left, rect.top, rect.left + kCap, rect.bottom), CPoint(0, 0));
    const int middle = w - 6;
    // Here one image pixel is one unit. An image 30 wide has a middle of 24, so a button 60 wide
    // fills its 54 units with pieces of 24, 24 and 6.
    if (middle > 0) {
        double x = rect.left + kCap;
        const double end = rect.right - kCap;
        while (x < end) {
            const double segment = std::min(end - x, double(middle));
            image->draw(context, CRect(x, rect.top, x + segment, rect.bottom), CPoint(kCap, 0));
            x += segment;
        }
    }
    image->draw(context, CRect(rect.right - kCap, rect.top, rect.right, rect.bottom), CPoint(w - kCap, 0));
}

uint32_t nTiledButton::labelColour(bool active) const
{
    // The order sets the priority: disabled hides learned, and learned hides the on and off
    // colours.
    if (isDisabled())
        return kDisabledColour;
    if (isMIDILearned())
        return kLearnedColour;
    return active ? kActiveColour : kNormalColour;
}

void nTiledButton::drawLabelWith(CDrawContext* context, const CRect& rect, const char* text, bool active, float size,
    uint32_t disabledColour, CDIB** slot)
{
    // An empty text leaves the slot as it is; its image is given back when another text is drawn
    // or the control goes.
    if (!text || !*text)
        return;
    const uint32_t colour = isDisabled() ? disabledColour : labelColour(active);
    // Taking 2 units off the left and the bottom moves the centre of the text 1 unit right and 1
    // unit up.
    controlDrawText(context, CRect(rect.left + 2, rect.top, rect.right, rect.bottom - 2), font, text,
        kTextAlignCentre, true, size, 0, colour, slot, 0, kGlowColour);
}

void nTiledButton::drawLabel(CDrawContext* context, const CRect& rect, const char* text, bool active)
{
    // A first byte of 0x80 or above starts a multi-byte UTF-8 character, which is taken for a
    // symbol and drawn larger. The cast matters because plain char may be signed and would then
    // never reach 0x80.
    const float size = text && static_cast<unsigned char>(text[0]) >= 0x80 ? 16.0f : 9.0f;
    drawLabelWith(context, rect, text, active, size, kDisabledColour, &textImage);
}

// ---- tiledButton -----------------------------------------------------------------------------

tiledButton::tiledButton(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
    const TrueTypeFont* f, const char* t, bool inv, const char* on, CDIB* second)
    : CMovieButton(size, listener, tag, nullptr), nTiledButton(background, f, second), text(t ? t : ""),
      onText(on ? on : ""), invert(inv)
{
}

void tiledButton::setDisabled(bool flag)
{
    // The label's colour depends on the flag, so the control has to be drawn again. The setters of
    // the other buttons and the menus follow the same pattern.
    nTiledButton::setDisabled(flag);
    setDirty(true);
}

void tiledButton::setMIDILearned(bool flag)
{
    nTiledButton::setMIDILearned(flag);
    setDirty(true);
}

bool tiledButton::isOn() const
{
    // With invert set, a value of 0 shows as on and any other value as off.
    return (getValue() != 0) != invert;
}

void tiledButton::draw(CDrawContext* context)
{
    const bool on = isOn();
    drawBackground(context, size, on ? onImage : offImage);
    // A button without a text for its on state keeps the normal text and changes only image and
    // colour.
    drawLabel(context, size, (on && !onText.empty() ? onText : text).c_str(), on);
    setDirty(false);
}

CMouseEventResult tiledButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    // A disabled button still claims the click, so that it goes no further. Clicks without the
    // left button, or with the Apple key, are left to others.
    if (isDisabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if ((buttons & kApple) || !(buttons & kLButton))
        return kMouseEventNotHandled;
    const float before = getValue();
    beginEdit();
    // Flips between 0 and 1. The listener hears of it only if the value really changed, and
    // between beginEdit and endEdit, so that the change forms one edit.
    setValue(1.0f - before);
    if (getValue() != before && listener)
        listener->valueChanged(this);
    endEdit();
    setDirty(true);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// The press has done all the work. Claiming moves and releases here keeps the base class from
// acting on them.
CMouseEventResult tiledButton::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventHandled;
}

CMouseEventResult tiledButton::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventHandled;
}

bool tiledButton::isTypeOf(const char* className) const
{
    return named(className, "tiledButton") || CMovieButton::isTypeOf(className);
}

tiledMSButton::tiledMSButton(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
    const TrueTypeFont* f, CDIB* second)
    : tiledButton(size, listener, tag, background, f, "LR", false, "MS", second)
{
}

void tiledMSButton::draw(CDrawContext* context)
{
    const bool on = getValue() != 0;
    // The background is the off image in both states; only the text and its colour tell them
    // apart.
    drawBackground(context, size, offImage);
    drawLabel(context, size, on ? "MS" : "LR", on);
    setDirty(false);
}

bool tiledMSButton::isTypeOf(const char* className) const
{
    return named(className, "tiledMSButton") || tiledButton::isTypeOf(className);
}

// ---- tiledKickButton -------------------------------------------------------------------------

tiledKickButton::tiledKickButton(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
    const TrueTypeFont* f, const char* t, CDIB* second)
    : CKickButton(size, listener, tag, nullptr), nTiledButton(background, f, second), text(t ? t : "")
{
}

void tiledKickButton::setDisabled(bool flag)
{
    nTiledButton::setDisabled(flag);
    setDirty(true);
}

void tiledKickButton::setMIDILearned(bool flag)
{
    nTiledButton::setMIDILearned(flag);
    setDirty(true);
}

void tiledKickButton::draw(CDrawContext* context)
{
    const bool on = getValue() != 0;
    drawBackground(context, size, on ? onImage : offImage);
    drawLabel(context, size, text.c_str(), on);
    setDirty(false);
}

CMouseEventResult tiledKickButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The disabled case is caught here because the base class does not get to see the flag; an
    // enabled button behaves as a plain CKickButton.
    if (isDisabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    return CKickButton::onMouseDown(where, buttons);
}

bool tiledKickButton::isTypeOf(const char* className) const
{
    return named(className, "tiledKickButton") || CKickButton::isTypeOf(className);
}

void tiledUndoRedoButton::draw(CDrawContext* context)
{
    const bool on = getValue() != 0;
    drawBackground(context, size, on ? onImage : offImage);
    // The size is fixed at 16 whatever the text begins with, and the disabled colour differs from
    // that of the other buttons.
    drawLabelWith(context, size, text.c_str(), on, 16.0f, kUndoDisabledColour, &textImage);
    setDirty(false);
}

bool tiledUndoRedoButton::isTypeOf(const char* className) const
{
    return named(className, "tiledUndoRedoButton") || tiledKickButton::isTypeOf(className);
}

// ---- menus -----------------------------------------------------------------------------------

nTiledMenuBase::nTiledMenuBase(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
    const TrueTypeFont* f, CDIB* second)
    : COptionMenu(size, listener, tag), nTiledButton(background, f, second)
{
}

void nTiledMenuBase::setDisabled(bool flag)
{
    nTiledButton::setDisabled(flag);
    setDirty(true);
}

void nTiledMenuBase::setMIDILearned(bool flag)
{
    nTiledButton::setMIDILearned(flag);
    setDirty(true);
}

bool nTiledMenuBase::isFocused() const
{
    // True while the popup is open, and also while the frame's keyboard focus is on this menu;
    // most menus draw their on image then.
    return isPopupOpen() || (frame && frame->getFocusView() == this);
}

int32_t nTiledMenuBase::currentIndex() const
{
    const float v = getValue();
    // Cuts off the fraction, so 2.7 gives entry 2. Negative values and NaN give 0, and the upper
    // bound keeps the float within int32_t, beyond which the conversion is undefined.
    return v > 0 && v < 2147483520.0f ? int32_t(v) : 0;
}

// Lets the listener see this control under another tag for the length of one call. The tag is put
// back afterwards, so a listener has to read it during the call, and the control must still exist
// when the call returns.
void nTiledMenuBase::notifyWithTag(int32_t alternate)
{
    const int32_t saved = getTag();
    setTag(alternate);
    if (listener)
        listener->valueChanged(this);
    setTag(saved);
}

// The common drawing of the menus with a single label; it uses the one label slot of nTiledButton.
void nTiledMenuBase::drawTiled(CDrawContext* context, bool on, const std::string& label)
{
    drawBackground(context, size, on ? onImage : offImage);
    drawLabel(context, size, label.c_str(), on);
    setDirty(false);
}

tiledMenu::tiledMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
    const TrueTypeFont* f, const char* text, bool inv, CDIB* second)
    : nTiledMenuBase(size, listener, tag, background, f, second), invert(inv)
{
    for (const std::string& part : splitLayoutLines(text)) {
        addEntry(part.c_str());
        // Entries and labels are added in step and share an index: the popup shows "Low" while the
        // button shows "LOW".
        labels.push_back(upperAscii(part));
    }
}

std::string tiledMenu::labelText() const
{
    // A menu without entries shows no label.
    if (labels.empty())
        return {};
    // A value beyond the end wraps round: index 4 of 3 labels shows label 1.
    return labels[size_t(wrapIndex(currentIndex(), int32_t(labels.size())))];
}

void tiledMenu::draw(CDrawContext* context)
{
    // invert swaps the two looks, so such a menu is lit at rest and dark while it has the focus.
    drawTiled(context, isFocused() != invert, labelText());
}

CMouseEventResult tiledMenu::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Right and Apple clicks are claimed without effect, so they neither open the menu nor travel
    // on.
    if (buttons & (kRButton | kApple))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    return COptionMenu::onMouseDown(where, buttons);
}

bool tiledMenu::isTypeOf(const char* className) const
{
    return named(className, "tiledMenu") || COptionMenu::isTypeOf(className);
}

tiledSCMenu::tiledSCMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
    const TrueTypeFont* f, bool withMidi, CDIB* second)
    : nTiledMenuBase(size, listener, tag, background, f, second)
{
    addEntry("Int");
    addEntry("Ext");
    if (withMidi)
        addEntry("MIDI");
}

void tiledSCMenu::setValue(float v)
{
    // Negative values become 0, the first entry, before the base class sees them.
    COptionMenu::setValue(v < 0 ? 0.0f : v);
}

std::string tiledSCMenu::labelText() const
{
    static const char* const kLabels[3] = {"INT", "EXT", "MIDI"};
    return kLabels[wrapIndex(currentIndex(), 3)];
}

void tiledSCMenu::draw(CDrawContext* context)
{
    drawTiled(context, isFocused(), labelText());
}

bool tiledSCMenu::isTypeOf(const char* className) const
{
    return named(className, "tiledSCMenu") || COptionMenu::isTypeOf(className);
}

tiledSOptionMenu::tiledSOptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
    const TrueTypeFont* f, int32_t alternate, CDIB* second)
    : nTiledMenuBase(size, listener, tag, background, f, second), alternateTag(alternate)
{
}

std::string tiledSOptionMenu::labelText() const
{
    // Entry 0 shows A and entry 1 shows B; from 25 upwards it stays at Z, so no character beyond
    // the alphabet appears.
    return std::string(1, char('A' + std::min(currentIndex(), int32_t(25))));
}

void tiledSOptionMenu::draw(CDrawContext* context)
{
    drawTiled(context, isFocused(), labelText());
}

CMouseEventResult tiledSOptionMenu::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // An alternate tag of -1 means there is none, and the click is then treated like any other by
    // the base class.
    if ((buttons & (kRButton | kApple)) && alternateTag != -1) {
        notifyWithTag(alternateTag);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return COptionMenu::onMouseDown(where, buttons);
}

bool tiledSOptionMenu::isTypeOf(const char* className) const
{
    return named(className, "tiledSOptionMenu") || COptionMenu::isTypeOf(className);
}

tiledCopyToMenu::tiledCopyToMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
    const TrueTypeFont* f, CDIB* second)
    : nTiledMenuBase(size, listener, tag, background, f, second)
{
}

void tiledCopyToMenu::draw(CDrawContext* context)
{
    drawTiled(context, isFocused(), labelText());
}

bool tiledCopyToMenu::isTypeOf(const char* className) const
{
    return named(className, "tiledCopyToMenu") || COptionMenu::isTypeOf(className);
}

// ---- oversampling ----------------------------------------------------------------------------

tiledOSMenu::tiledOSMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
    const TrueTypeFont* f, CDIB* second)
    : nTiledMenuBase(size, listener, tag, background, f, second)
{
    static const char* const kFactors[5] = {"x1", "x2", "x4", "x8", "x16"};
    for (const char* factor : kFactors)
        addEntry(factor);
    // The submenu has no listener of its own. Its first entry shifts the factors by one: x1 is
    // entry 0 of the main menu but entry 1 here.
    offline = new COptionMenu(size, nullptr, tag);
    offline->addEntry("As Realtime");
    for (const char* factor : kFactors)
        offline->addEntry(factor);
    offline->setVisible(false);
    offline->remember();  // the entry takes one reference; the menu keeps its own
    addEntry(offline, "Offline");
}

// The copy shares the submenu instead of making a second one and holds its own reference.
// offlineParent is not copied, because the copy has not placed the submenu in any container.
tiledOSMenu::tiledOSMenu(const tiledOSMenu& other) : nTiledMenuBase(other), offline(other.offline)
{
    if (offline)
        offline->remember();
}

tiledOSMenu::~tiledOSMenu()
{
    if (offline)
        offline->forget();
}

std::string tiledOSMenu::labelText() const
{
    static const char* const kLabels[5] = {"x1", "x2", "x4", "x8", "x16"};
    return kLabels[wrapIndex(currentIndex(), 5)];
}

void tiledOSMenu::draw(CDrawContext* context)
{
    drawTiled(context, isFocused(), labelText());
}

CMouseEventResult tiledOSMenu::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (buttons & (kRButton | kApple))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    return COptionMenu::onMouseDown(where, buttons);
}

bool tiledOSMenu::attached(CView* parent)
{
    if (!COptionMenu::attached(parent))
        return false;
    // The hidden submenu is placed in the same container as this menu. If it is attached already,
    // for example by a copy sharing it, it stays there, and offlineParent stays empty so that this
    // menu will not remove it.
    if (auto* container = dynamic_cast<CViewContainer*>(parent); container && !offline->isAttached()) {
        offline->remember();  // taken over by the container
        container->addView(offline);
        offlineParent = container;
    }
    return true;
}

bool tiledOSMenu::removed(CView* parent)
{
    if (offlineParent) {
        CViewContainer* container = offlineParent;
        // Cleared before the removal, so a further call finds nothing left to do.
        offlineParent = nullptr;
        // The container may have dropped the submenu already. The removal answers the reference
        // handed over in attached; the menu's own reference lasts until the destructor.
        if (container->isChild(offline))
            container->removeView(offline, true);
    }
    return COptionMenu::removed(parent);
}

bool tiledOSMenu::isTypeOf(const char* className) const
{
    return named(className, "tiledOSMenu") || COptionMenu::isTypeOf(className);
}

// ---- listen ----------------------------------------------------------------------------------

tiledListenMenu::tiledListenMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
    const TrueTypeFont* f, int32_t listen, CDIB* second)
    : nTiledMenuBase(size, listener, tag, background, f, second), listenTag(listen)
{
    for (const char* entry : {"S/C EQ", "Split-band", "Output", "Pass-band", "Difference"})
        addEntry(entry);
}

// The symbol's cache slot is not copied, for the same reason as the label's: each control has to
// count its own.
tiledListenMenu::tiledListenMenu(const tiledListenMenu& other) : nTiledMenuBase(other), listenTag(other.listenTag)
{
}

tiledListenMenu::~tiledListenMenu()
{
    // This menu has a second slot for its symbol; the base class releases only the label's.
    releaseTextImage(&symbolImage);
}

std::string tiledListenMenu::labelText() const
{
    // Shorter names for the entries added in the constructor, in the same order; the two lists
    // have to be changed together.
    static const char* const kLabels[5] = {"S/C EQ", "SPLIT", "OUTPUT", "PASS", "DIFF"};
    return kLabels[wrapIndex(currentIndex(), 5)];
}

void tiledListenMenu::draw(CDrawContext* context)
{
    const bool on = isFocused();
    drawBackground(context, size, on ? onImage : offImage);
    // The symbol has its own slot. Sharing one with the label would make each draw throw out the
    // other's image and render both again. The label starts at 18, inside the symbol's 24 units,
    // as both texts are centred in their parts.
    drawLabelWith(context, CRect(size.left, size.top, size.left + 24, size.bottom), kListenSymbol, on, 16.0f,
        kDisabledColour, &symbolImage);
    drawLabel(context, CRect(size.left + 18, size.top, size.right, size.bottom), labelText().c_str(), on);
    setDirty(false);
}

CMouseEventResult tiledListenMenu::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (buttons & (kRButton | kApple)) {
        if (listener) {
            // Reports the present value under the listen tag without touching this menu's own tag
            // or value. The update lives on the stack, so the listener must not keep its address.
            CTagUpdate update(listenTag, getValue());
            listener->valueChanged(&update);
        }
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return COptionMenu::onMouseDown(where, buttons);
}

bool tiledListenMenu::isTypeOf(const char* className) const
{
    return named(className, "tiledListenMenu") || COptionMenu::isTypeOf(className);
}

// ---- graph -----------------------------------------------------------------------------------

tiledGraphMenu::tiledGraphMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
    const TrueTypeFont* f, CDIB* second)
    : nTiledMenuBase(size, listener, tag, background, f, second)
{
    for (const char* entry : {"Freq", "Time", "History"})
        addEntry(entry);
}

std::string tiledGraphMenu::labelText() const
{
    static const char* const kLabels[3] = {"FREQ", "TIME", "HISTORY"};
    return kLabels[wrapIndex(currentIndex() + 3, 3)];
}

void tiledGraphMenu::draw(CDrawContext* context)
{
    drawTiled(context, isFocused(), labelText());
}

bool tiledGraphMenu::onWheel(const CPoint&, const float& distance, const CButtonState&)
{
    // An empty or non-finite movement is claimed but changes nothing.
    if (distance == 0 || !std::isfinite(distance))
        return true;
    const int32_t last = std::max(0, getNbEntries() - 1);
    // One wheel event moves one entry, however large the distance, and stops at the ends: from
    // entry 2 of 3 a step up stays at 2. The listener is told even then.
    const int32_t index = std::clamp(currentIndex() + (distance > 0 ? 1 : -1), int32_t(0), last);
    setValue(float(index));
    if (listener) {
        beginEdit();
        listener->valueChanged(this);
        endEdit();
    }
    // A menu with the focus is drawn as on, so the focus is given up to let it return to its
    // normal look.
    if (frame && frame->getFocusView() == this)
        frame->setFocusView(nullptr);
    setDirty(true);
    return true;
}

bool tiledGraphMenu::isTypeOf(const char* className) const
{
    return named(className, "tiledGraphMenu") || COptionMenu::isTypeOf(className);
}

// ---- lock ------------------------------------------------------------------------------------

tiledLockMenuButton::tiledLockMenuButton(const CRect& size, CControlListener* listener, int32_t tag,
    CDIB* background, const TrueTypeFont* f, CDIB* second)
    : nTiledMenuBase(size, nullptr, tag, background, f, second), owner(listener)
{
    // The menu reports here; the owner hears of the changes.
    setListener(this);
    setStyle(kMultipleCheckStyle);
    for (const char* entry : {"Gain", "HPF", "ISP", "Dither", "Clipper", "Limiter"})
        addEntry(entry);
    // Has to come after the entries are added, since it walks through those that exist.
    checkEntries();
}

tiledLockMenuButton::tiledLockMenuButton(const tiledLockMenuButton& other)
    : nTiledMenuBase(other), CControlListener(other), owner(other.owner), lockMask(other.lockMask),
      valueBeforeMenu(other.valueBeforeMenu)
{
    // The base class copy would otherwise report to the menu it was copied from, and this one's
    // mask would not follow its own choices.
    setListener(this);
}

// Takes over a mask from outside; the owner is not told of it.
void tiledLockMenuButton::setLockMask(uint32_t mask)
{
    lockMask = mask;
    checkEntries();
    setDirty(true);
}

void tiledLockMenuButton::checkEntries()
{
    for (int32_t i = 0; i < getNbEntries(); ++i)
        checkEntry(i, i < 32 && (lockMask >> i & 1) != 0);
}

std::string tiledLockMenuButton::labelText() const
{
    return getValue() != 0 ? kLockSymbolOn : kLockSymbolOff;
}

void tiledLockMenuButton::draw(CDrawContext* context)
{
    drawTiled(context, getValue() != 0, labelText());
}

void tiledLockMenuButton::takeFocus()
{
    // Saved before the menu opens, because choosing an entry overwrites the value; valueChanged
    // puts it back.
    valueBeforeMenu = getValue();
    COptionMenu::takeFocus();
}

CMouseEventResult tiledLockMenuButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (buttons & kApple)
        return kMouseEventNotHandled;
    // Clicks without the left button go to the base class. A left click turns the lock itself on
    // or off.
    if (!(buttons & kLButton))
        return COptionMenu::onMouseDown(where, buttons);
    beginEdit();
    setValue(1.0f - getValue());
    // Calls the owner directly and not through the listener, which is this object: valueChanged
    // would take the click for a menu choice and undo the toggle.
    if (owner)
        owner->valueChanged(this);
    endEdit();
    setDirty(true);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void tiledLockMenuButton::valueChanged(CControl* control)
{
    if (control != this)
        return;
    const int32_t chosen = getLastResult();
    // The menu set the value to the chosen entry: the toggle keeps its state.
    setValue(valueBeforeMenu);
    if (chosen >= 0 && chosen < 32) {
        // Flips the chosen entry's bit: with a mask of 5, choosing entry 1 gives 7, and choosing
        // it again gives 5. A result outside 0 to 31, such as a negative one, leaves the mask
        // alone.
        lockMask ^= 1u << chosen;
        checkEntries();
    }
    // The value is back to what it was, so the owner finds what changed in the mask and not in the
    // value.
    if (owner)
        owner->valueChanged(this);
    setDirty(true);
}

// Because this object took the listener's place, the start and end of an edit have to be passed on
// for the owner to hear of them.
void tiledLockMenuButton::controlBeginEdit(CControl* control)
{
    if (owner)
        owner->controlBeginEdit(control);
}

void tiledLockMenuButton::controlEndEdit(CControl* control)
{
    if (owner)
        owner->controlEndEdit(control);
}

bool tiledLockMenuButton::isTypeOf(const char* className) const
{
    return named(className, "tiledLockMenuButton") || COptionMenu::isTypeOf(className);
}

// ---- link ------------------------------------------------------------------------------------

nLinkButton::nLinkButton(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
    const TrueTypeFont* f, const char* text, int32_t alternate, CDIB* second)
    : nTiledMenuBase(size, listener, tag, background, f, second), labels(splitLayoutLines(text)),
      alternateTag(alternate)
{
    // Makes sure that labels 0, 1 and 2 exist, as the lines below and labelText use them without a
    // check. Missing ones are empty.
    labels.resize(std::max<size_t>(labels.size(), 3));
    addEntry("Relink");
    char entry[600];
    // With labels 1 and 2 being L and R, the entries read "Copy L->R" and "Copy R->L". A longer
    // text is cut to the buffer, with room kept for the final zero.
    std::snprintf(entry, sizeof entry, "Copy %s->%s", labels[1].c_str(), labels[2].c_str());
    addEntry(entry);
    std::snprintf(entry, sizeof entry, "Copy %s->%s", labels[2].c_str(), labels[1].c_str());
    addEntry(entry);
}

std::string nLinkButton::labelText() const
{
    const float v = getValue();
    // Any value other than 0 and 2 shows label 1, so 0.5 does too.
    const size_t index = v == 0 ? 0 : v == 2 ? 2 : 1;
    return labels[index];
}

void nLinkButton::draw(CDrawContext* context)
{
    drawTiled(context, false, labelText());
}

CMouseEventResult nLinkButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (buttons & (kRButton | kApple)) {
        // At value 0 a right or Apple click is left to others; at any other value it goes on to
        // the menu.
        if (getValue() == 0)
            return kMouseEventNotHandled;
        takeFocus();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    const float v = getValue();
    // The first click goes from 0 to 1, and later ones switch between 2 and 1, so a left click
    // does not lead back to 0.
    setValue(v == 0 ? 1.0f : v == 1 ? 2.0f : 1.0f);
    // The listener sees the click under the alternate tag, after the new value is set; the
    // control's own tag is back once the call returns.
    notifyWithTag(alternateTag);
    setDirty(true);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool nLinkButton::isTypeOf(const char* className) const
{
    return named(className, "nLinkButton") || COptionMenu::isTypeOf(className);
}
