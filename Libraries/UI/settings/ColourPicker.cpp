/*
 * Lets the user choose a colour by dragging in a hue and saturation field, dragging in a
 * brightness strip or typing hex digits. Colours travel as words with red in the low byte, while
 * the typed text has red first. The picker keeps hue, saturation and brightness as its working
 * state and derives the word from them on each drag; setColour goes the other way. Listeners learn
 * of changes through valueChanged and read the picker's value to tell a new colour (0) from a
 * request to close (-1). Drawing goes through a cached bitmap.
 */
#include "ColourPicker.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CDIB.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "ControlSettings.h"
#include "ControlText.h"
#include "WindowHelpers.h"

namespace {

bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

// A colour word 0x00BBGGRR as an opaque pixel 0xAARRGGBB.
uint32_t pixelOf(uint32_t word)
{
    // 0x00332211 becomes 0xFF112233: the low byte moves up to red, green stays and the third byte
    // comes down to blue.
    return 0xFF000000u | (word & 0xFF) << 16 | (word & 0xFF00) | (word >> 16 & 0xFF);
}

// Clamping lets a drag that leaves the field or strip stick to the nearest edge.
float unit(double v)
{
    return float(std::clamp(v, 0.0, 1.0));
}

} // namespace

// ---- nColourPicker ---------------------------------------------------------------------------

nColourPicker::nColourPicker(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* f)
    : CControl(size, listener, tag, nullptr), font(f)
{
    vmin = -1;  // the swatch's "close" value
    setColour(0xFFFFFF);
}

// The bitmap is not copied: each picker owns and forgets its own, and the copy builds one at its
// first draw.
nColourPicker::nColourPicker(const nColourPicker& other)
    : CControl(other), colour(other.getColour()), font(other.font), hue(other.hue), saturation(other.saturation),
      brightness(other.brightness)
{
}

nColourPicker::~nColourPicker()
{
    if (bitmap)
        bitmap->forget();
}

// Does not call the listener. Setting black after pure blue keeps hue 240 and saturation 1, so
// raising the brightness brings the blue back; setting a mid grey keeps the hue but takes over
// saturation 0.
void nColourPicker::setColour(uint32_t word)
{
    word &= 0xFFFFFF;
    float h = 0, s = 0, v = 0;
    colourWordToHsv(word, h, s, v);
    // A grey has no hue and black no saturation: keep what the user had for them.
    if (s > 0 && v > 0)
        hue = h;
    if (v > 0)
        saturation = s;
    brightness = v;
    colour.store(word, std::memory_order_release);
    setDirty(true);
}

// The parts are measured from the right and bottom edges; the max keeps a control narrower than
// the gap from getting an inverted field.
CRect nColourPicker::fieldRect() const
{
    return CRect(size.left, size.top, std::max(size.left, size.right - kStripGap), size.bottom);
}

CRect nColourPicker::stripRect() const
{
    return CRect(std::max(size.left, size.right - kStripWidth), size.top, size.right,
        std::max(size.top, size.bottom - kStripBottomGap));
}

CRect nColourPicker::swatchRect() const
{
    return CRect(std::max(size.left, size.right - kStripWidth), std::max(size.top, size.bottom - kSwatchHeight),
        size.right, size.bottom);
}

void nColourPicker::rebuildBitmap(int width, int height)
{
    if (bitmap)
        bitmap->forget();
    bitmap = new CDIB(width, height, false);
    // Size and colour are recorded even when the bitmap has no pixels, so that draw does not try
    // to allocate again at each call.
    drawnWidth = width;
    drawnHeight = height;
    const uint32_t word = getColour();
    drawnColour = word;
    if (!bitmap->hasPixels())
        return;
    bitmap->fill(0);
    for (int y = 0; y < height; ++y)
        std::fill_n(bitmap->row(y), width, pixelOf(kBackground));
    const int fieldWidth = std::max(0, width - kStripGap);
    for (int y = 0; y < height; ++y) {
        // Saturation falls from 1 in the top row to 0 in the bottom one: with 101 rows, row 50 has
        // 0.5. A single row would divide by zero, so it counts as 1.
        const float s = height > 1 ? 1.0f - float(y) / float(height - 1) : 1.0f;
        // Hue grows with x but stops short of 360: in a field 180 wide, column 90 is 180 degrees
        // and the last column 358. The whole field uses the current brightness.
        for (int x = 0; x < fieldWidth; ++x)
            bitmap->row(y)[x] = pixelOf(hsvToColourWord(360.0f * float(x) / float(fieldWidth), s, brightness));
    }
    const int stripLeft = std::max(0, width - kStripWidth);
    const int stripHeight = std::max(0, height - kStripBottomGap);
    for (int y = 0; y < stripHeight; ++y) {
        const float v = stripHeight > 1 ? 1.0f - float(y) / float(stripHeight - 1) : 1.0f;
        std::fill(bitmap->row(y) + stripLeft, bitmap->row(y) + width, pixelOf(hsvToColourWord(hue, saturation, v)));
    }
    // Painted after the strip, so the swatch wins in any rows they share.
    for (int y = std::max(0, height - kSwatchHeight); y < height; ++y)
        std::fill(bitmap->row(y) + stripLeft, bitmap->row(y) + width, pixelOf(word));
    bitmap->pixelsChanged();
}

void nColourPicker::draw(CDrawContext* context)
{
    // Sides that are zero, negative, NaN or 16384 and above become 0, and then nothing is drawn; a
    // side below 1 truncates to 0 as well.
    const int width = size.width() > 0 && size.width() < 16384 ? int(size.width()) : 0;
    const int height = size.height() > 0 && size.height() < 16384 ? int(size.height()) : 0;
    if (width == 0 || height == 0) {
        setDirty(false);
        return;
    }
    if (!bitmap || width != drawnWidth || height != drawnHeight || drawnColour != int64_t(getColour()))
        rebuildBitmap(width, height);
    bitmap->draw(context, size);
    setDirty(false);
}

// Changes only the components of the part where the drag began. In a field 200 wide and 100 high,
// a point 50 across and 25 down gives hue 90 and saturation 0.75. The word is computed from the
// kept components, so dragging the brightness to 0 and back loses no hue.
void nColourPicker::pick(const CPoint& where)
{
    if (drag == Drag::Field) {
        const CRect field = fieldRect();
        if (field.width() > 0)
            hue = 360.0f * unit((where.x - field.left) / field.width());
        if (field.height() > 0)
            saturation = 1.0f - unit((where.y - field.top) / field.height());
    } else if (drag == Drag::Strip) {
        const CRect strip = stripRect();
        if (strip.height() > 0)
            brightness = 1.0f - unit((where.y - strip.top) / strip.height());
    }
    colour.store(hsvToColourWord(hue, saturation, brightness), std::memory_order_release);
    // Replaces a -1 left by a swatch click, so the listener does not take this for a close.
    setValue(0);
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
}

CMouseEventResult nColourPicker::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // The swatch is a button: it reports -1 at once and starts no drag.
    if (swatchRect().pointInside(where)) {
        setValue(-1);
        if (listener)
            listener->valueChanged(this);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // The part under the press owns the drag until the button is released, wherever the pointer
    // goes. A press between the parts is handled but changes nothing.
    if (fieldRect().pointInside(where))
        drag = Drag::Field;
    else if (stripRect().pointInside(where))
        drag = Drag::Strip;
    else
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    pick(where);
    return kMouseEventHandled;
}

CMouseEventResult nColourPicker::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (drag == Drag::None)
        return kMouseEventNotHandled;
    if (buttons & kLButton)
        pick(where);
    return kMouseEventHandled;
}

CMouseEventResult nColourPicker::onMouseUp(CPoint&, const CButtonState&)
{
    drag = Drag::None;
    return kMouseEventHandled;
}

bool nColourPicker::isTypeOf(const char* className) const
{
    return named(className, "nColourPicker") || CControl::isTypeOf(className);
}

CView* nColourPicker::newCopy() const
{
    return new nColourPicker(*this);
}

// ---- nPickerCloser ---------------------------------------------------------------------------

nPickerCloser::nPickerCloser(CControlListener* listener, int32_t tag) : CControl(CRect(), listener, tag, nullptr) {}

void nPickerCloser::draw(CDrawContext*)
{
    setDirty(false);
}

// Any button counts. No value is set, as the call itself is the whole message.
CMouseEventResult nPickerCloser::onMouseDown(CPoint&, const CButtonState&)
{
    if (listener)
        listener->valueChanged(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool nPickerCloser::isTypeOf(const char* className) const
{
    return named(className, "nPickerCloser") || CControl::isTypeOf(className);
}

CView* nPickerCloser::newCopy() const
{
    return new nPickerCloser(*this);
}

// ---- nColourPickerText ----------------------------------------------------------------------

nColourPickerText::nColourPickerText(const CRect& size, CControlListener* listener, int32_t tag,
    const TrueTypeFont* f)
    : CTTText(size, listener, tag, nullptr, f, 1.0, 0.1, 0, 1, 12, 0x5785A6, false, 0x2E6288, 0, true)
{
    // The value is the colour word itself. A float holds every whole number up to 2 to the 24th
    // exactly, so no word is rounded.
    vmax = float(0xFFFFFF);
    setValue(0xFFFFFF);
}

uint32_t nColourPickerText::getColour() const
{
    const float v = getValue();
    return v > 0 ? uint32_t(std::min(v, float(0xFFFFFF))) : 0u;
}

// Keeps the shown text in step with the value: 255, which is full red, shows as #FF0000. Values
// that are not finite become 0.
void nColourPickerText::setValue(float v)
{
    CTTText::setValue(std::isfinite(v) ? std::clamp(v, 0.0f, float(0xFFFFFF)) : 0.0f);
    char text[16];
    colourWordToHexText(getColour(), text, sizeof text);
    setText(text);
}

void nColourPickerText::applyTypedText(const char* text)
{
    uint32_t word = 0;
    // Typing #FF8000 gives the word 0x0080FF, so the value becomes 33023. Only text that reads as
    // a colour reaches the listener.
    if (!hexTextToColourWord(text, word)) {
        setValue(getValue());  // no colour: the one before shows again
        return;
    }
    setValue(float(word));
    if (ownListener)
        ownListener->valueChanged(this);
}

void nColourPickerText::draw(CDrawContext* context)
{
    if (isEditing()) {
        CTextEdit::draw(context);
        return;
    }
    context->setFillColor(CColor(0xFF000000u));
    context->drawRect(size, kDrawFilled);
    controlDrawText(context, size, font, getText().c_str(), kTextAlignCentre, true, float(textSize), 0, kTextColour,
        &numberImage, 0, kDefaultGlowColour);
    setDirty(false);
}

CMouseEventResult nColourPickerText::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Only an unmodified left press opens the text entry; other presses, and a disabled control,
    // get the inherited handling.
    const bool plainLeft = (buttons & kLButton) && !(buttons & kApple) && !holdsModifier(buttons, resetModifier)
        && !((buttons & kShift) && (buttons & kControl));
    if (isDisabled() || !plainLeft)
        return CTTText::onMouseDown(where, buttons);
    if (!isEditing() && frame)
        openTypedEntry(getText().c_str());
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// Wheel turns are swallowed, so the packed colour is not stepped like a number.
bool nColourPickerText::onWheel(const CPoint&, const float&, const CButtonState&)
{
    return true;
}

bool nColourPickerText::isTypeOf(const char* className) const
{
    return named(className, "nColourPickerText") || CTTText::isTypeOf(className);
}

CView* nColourPickerText::newCopy() const
{
    return new nColourPickerText(*this);
}

// ---- hex texts -------------------------------------------------------------------------------

void colourWordToHexText(uint32_t word, char* text, size_t textSize)
{
    if (!text || textSize == 0)
        return;
    // The same byte swap as in hexTextToColourWord. The full text needs 8 bytes with its
    // terminator; a smaller buffer gets it cut short but terminated.
    const uint32_t rgb = (word & 0xFF) << 16 | (word & 0xFF00) | (word >> 16 & 0xFF);
    std::snprintf(text, textSize, "#%06X", rgb);
}

bool hexTextToColourWord(const char* text, uint32_t& word)
{
    if (!text)
        return false;
    while (*text == ' ')
        ++text;
    if (*text == '#')
        ++text;
    // strtoul itself would skip blanks and take a sign, and would return 0 for no digits; this
    // test refuses such text first.
    if (!std::isxdigit(static_cast<unsigned char>(*text)))
        return false;
    // As "%x" reads: the leading hex digits, whatever follows them.
    errno = 0;
    const unsigned long rgb = std::strtoul(text, nullptr, 16);
    // Too large a number fails and leaves word unchanged. Short text is not widened: F00 reads as
    // 0x000F00, a dark green.
    if (errno != 0 || rgb > 0xFFFFFF)
        return false;
    word = uint32_t((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF));
    return true;
}
