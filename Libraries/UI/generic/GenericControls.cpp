/*
 * Paints parameter controls in software. A control holds a background layer and a drawing layer;
 * the name, dial and text controls copy the first over the second on each draw, paint on it, show
 * it and then clear the dirty flag. Layers belong to one control and are duplicated when it is
 * copied, while a font strip is shared by counting references. Names and texts come from the
 * editor by tag, and typed text goes back to it the same way.
 */
#include "GenericControls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "CDIB.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "VGEditor.h"

namespace {

bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

// Cuts off fractions, so 20.9 gives 20. Zero, negative, NaN and anything from 65536 up give 0,
// which keeps the conversion to int in range.
int wholeSize(CCoord v)
{
    return v > 0 && v < 65536 ? int(v) : 0;
}

CDIB* newLayer(int width, int height)
{
    return new CDIB(width, height, true);
}

// Gives back one reference and nulls the caller's pointer, so a second call does nothing.
void release(CDIB*& bitmap)
{
    if (bitmap)
        bitmap->forget();
    bitmap = nullptr;
}

// Pixels of the overlapping top-left parts of two bitmaps, row by row.
void copyPixels(CDIB* to, const CDIB* from)
{
    if (!to || !to->hasPixels())
        return;
    // No source counts as an empty picture: the target is cleared instead of keeping its old
    // content.
    if (!from || !from->hasPixels()) {
        to->clear();
        to->pixelsChanged();
        return;
    }
    // Only the part both bitmaps have is copied. A 100 x 20 target with an 80 x 30 source takes 80
    // x 20 pixels, and the clear beforehand keeps old pixels out of the remaining 20 columns.
    const int w = std::min(to->getWidth(), from->getWidth());
    const int h = std::min(to->getHeight(), from->getHeight());
    if (w < to->getWidth() || h < to->getHeight())
        to->clear();
    for (int y = 0; y < h; ++y)
        std::memcpy(to->row(y), from->row(y), size_t(w) * 4);
    to->pixelsChanged();
}

// The caller owns the new layer and has to release it. The two sizes may differ, as copyPixels
// handles that.
CDIB* copyLayer(const CDIB* from, int width, int height)
{
    CDIB* layer = newLayer(width, height);
    copyPixels(layer, from);
    return layer;
}

// Overwrites member without releasing it, so it fits only a member that holds nothing yet, as in
// the constructors. The reference added here is given back by release in the destructor.
void takeStrip(CDIB*& member, CDIB* strip)
{
    member = strip;
    if (member)
        member->remember();
}

constexpr uint32_t kTextColour = 0xFFFFFF;

// One line of pixel-font text centred across the layer with its top at y.
void drawCentredText(const PixelFont& font, CDIB* layer, const std::string& text, int y)
{
    if (!layer || !layer->hasPixels() || font.isEmpty())
        return;
    // A layer 100 wide and a text 63 wide give x = 18. CParamName shortens its text beforehand,
    // but CText passes its text whole, so x can be negative there.
    int x = (layer->getWidth() - font.textWidth(text.c_str())) / 2;
    // The unsigned type keeps codes above 127 from becoming negative. drawChar answers how far to
    // move for the next character.
    for (unsigned char c : text)
        x += font.drawChar(*layer, x, y, c, 1.0f, kTextColour, true);
    layer->pixelsChanged();
}

void showLayer(CDIB* layer, CDrawContext* context, const CRect& rect)
{
    if (layer && layer->hasPixels())
        layer->draw(context, rect);
}

} // namespace

// ---- blendDibPoint ---------------------------------------------------------------------------

void blendDibPoint(CDIB* bitmap, float x, float y, int red, int green, int blue, int alphaRed, int alphaGreen,
    int alphaBlue)
{
    // NaN has to be refused here, since it would pass both comparisons below and its conversion to
    // int is undefined.
    if (!bitmap || !bitmap->hasPixels() || !std::isfinite(x) || !std::isfinite(y))
        return;
    const float fx = std::floor(x), fy = std::floor(y);
    // The four pixels must lie inside: the last row and column have no neighbour to share with.
    if (fx < 0 || fy < 0 || fx >= float(bitmap->getWidth() - 1) || fy >= float(bitmap->getHeight() - 1))
        return;
    const int ix = int(fx), iy = int(fy);
    const float ax = x - fx, ay = y - fy;
    // Top left, top right, bottom left, bottom right; the four sum to 1. A point at x = 10.25, y =
    // 4.5 gives 0.375, 0.125, 0.375, 0.125. In the loop i / 2 picks the row and i % 2 the column
    // in this same order.
    const float weights[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
    // Blue comes first to match the order of the bytes in a pixel.
    const int colour[3] = {blue, green, red};
    const int alpha[3] = {alphaBlue, alphaGreen, alphaRed};
    for (int i = 0; i < 4; ++i) {
        const float w = weights[i];
        auto* pixel = reinterpret_cast<uint8_t*>(bitmap->row(iy + i / 2) + ix + i % 2);
        for (int c = 0; c < 3; ++c) {
            // At weight 0.5 over an old 100, colour 255 with alpha 255 gives 127.5 + 50 = 177.5,
            // stored as 177; colour 128 with alpha 0 gives 64 + 100 = 164. The clamp is needed
            // because alpha 0 only adds, so overlapping points can pass 255.
            const float v = w * float(colour[c]) + (1.0f - float(alpha[c]) / 255.0f * w) * float(pixel[c]);
            pixel[c] = uint8_t(std::clamp(v, 0.0f, 255.0f));
        }
    }
    bitmap->pixelsChanged();
}

// ---- nControl --------------------------------------------------------------------------------

nControl::nControl(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background)
    : CControl(size, listener, tag, nullptr), width(wholeSize(size.width())), height(wholeSize(size.height()))
{
    backgroundLayer = newLayer(width, height);
    drawingLayer = newLayer(width, height);
    rowLength = backgroundLayer->hasPixels() ? backgroundLayer->getRowBytes() / 4 : 0;
    // The background bitmap is only read here, so no reference to it is kept.
    copyPixels(backgroundLayer, background);
    copyPixels(drawingLayer, backgroundLayer);
}

nControl::nControl(const nControl& other)
    : CControl(other), width(other.width), height(other.height), rowLength(other.rowLength)
{
    // The copy gets layers of its own, so that each destructor releases only what its control
    // made.
    backgroundLayer = copyLayer(other.backgroundLayer, width, height);
    drawingLayer = copyLayer(other.drawingLayer, width, height);
}

nControl::~nControl()
{
    release(backgroundLayer);
    release(drawingLayer);
}

void nControl::restoreDrawingLayer()
{
    copyPixels(drawingLayer, backgroundLayer);
}

// Does not restore the background first, so whatever was last painted into the drawing layer is
// what appears.
void nControl::draw(CDrawContext* context)
{
    showLayer(drawingLayer, context, size);
    setDirty(false);
}

bool nControl::isTypeOf(const char* className) const
{
    return named(className, "nControl") || CControl::isTypeOf(className);
}

CView* nControl::newCopy() const
{
    return new nControl(*this);
}

// ---- CParamName ------------------------------------------------------------------------------

CParamName::CParamName(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
    CDIB* fontStrip, CDIB* background)
    : nControl(size, listener, tag, background)
{
    // The strip is taken first, because the font is set up from the member that takeStrip fills.
    takeStrip(fontBitmap, fontStrip);
    font.init(fontBitmap, 7, 9, 1);
    if (editor) {
        char text[256] = {};
        editor->getTagName(tag, text);
        // Ends the string even if getTagName has filled the whole buffer. The name is read only
        // once, here, and draw works from this stored string.
        text[sizeof text - 1] = 0;
        name = text;
    }
}

CParamName::CParamName(const CParamName& other)
    : nControl(other), CHighlightControl(other), name(other.name)
{
    takeStrip(fontBitmap, other.fontBitmap);
    // The font is set up afresh on this control's own strip member rather than copied from the
    // other control.
    font.init(fontBitmap, 7, 9, 1);
}

CParamName::~CParamName()
{
    release(fontBitmap);
}

std::string CParamName::fittedName() const
{
    std::string text = name;
    bool cut = false;
    // Measures again after each removed character, so characters of different widths are handled.
    // If only five characters fit, "Filt. Cutoff" becomes "Filt." and then "Filt"; a name that
    // fits whole keeps its final dot.
    while (!text.empty() && font.textWidth(text.c_str()) > width) {
        text.pop_back();
        cut = true;
    }
    if (cut && !text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

void CParamName::draw(CDrawContext* context)
{
    // Starting from the background keeps text from earlier draws out of the picture.
    restoreDrawingLayer();
    drawCentredText(font, drawingLayer, fittedName(), (height - 10) / 2);
    showLayer(drawingLayer, context, size);
    // Drawn after the layer so that it lies on top, and into the context only, so it never stays
    // in the layer.
    drawHighlight(context, size);
    setDirty(false);
}

bool CParamName::isTypeOf(const char* className) const
{
    return named(className, "CParamName") || nControl::isTypeOf(className);
}

CView* CParamName::newCopy() const
{
    return new CParamName(*this);
}

// ---- CLineDial -------------------------------------------------------------------------------

CLineDial::CLineDial(const CRect& size, CControlListener* listener, int32_t tag)
    : CKnob(size, listener, tag, nullptr, nullptr), width(wholeSize(size.width())), height(wholeSize(size.height()))
{
    backgroundLayer = newLayer(width, height);
    drawingLayer = newLayer(width, height);
}

CLineDial::CLineDial(const CLineDial& other)
    : CKnob(other), CHighlightControl(other), width(other.width), height(other.height)
{
    backgroundLayer = copyLayer(other.backgroundLayer, width, height);
    drawingLayer = copyLayer(other.drawingLayer, width, height);
}

CLineDial::~CLineDial()
{
    release(backgroundLayer);
    release(drawingLayer);
}

// Does not limit the value; draw clamps it beforehand. Value 0.5 gives 45 + 135 = 180 degrees,
// straight up.
float CLineDial::pointerAngle(float value)
{
    return 45.0f + 270.0f * value;
}

void CLineDial::draw(CDrawContext* context)
{
    copyPixels(drawingLayer, backgroundLayer);
    const float cx = float(width) / 2, cy = float(height) / 2;
    // The inset keeps the ring off the last column, which blendDibPoint refuses: a width of 40
    // gives radius 18 and points from x = 2 to 38. The height plays no part in the radius.
    const float radius = float(width) / 2 - 2;
    constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
    // One point per degree. y grows downwards, so adding the cosine puts 0 degrees at the bottom
    // and 90 at the left. Alpha 0 adds the grey, so the ring gets brighter where neighbouring
    // points share pixels.
    for (int a = 45; a <= 314; ++a) {
        const float r = float(a) * kDegree;
        blendDibPoint(drawingLayer, cx - std::sin(r) * radius, cy + std::cos(r) * radius, 128, 128, 128, 0, 0, 0);
    }
    const float v = std::clamp(getValue(), 0.0f, 1.0f);
    const float angle = pointerAngle(v) * kDegree;
    // Unit vector from the centre to the pointer's tip; the shade offset is this vector turned by
    // a quarter. At value 0.5 it is (0, -1) and the offset (1, 0), so the shades lie right and
    // left.
    const float dx = -std::sin(angle), dy = std::cos(angle);
    // The shade lines run one pixel to either side of the pointer.
    const float nx = -dy, ny = dx;
    for (float t = 0; t <= radius; t += 1.0f) {
        const float px = cx + dx * t, py = cy + dy * t;
        blendDibPoint(drawingLayer, px + nx, py + ny, 64, 64, 64, 0, 0, 0);
        blendDibPoint(drawingLayer, px - nx, py - ny, 64, 64, 64, 0, 0, 0);
        blendDibPoint(drawingLayer, px, py, 255, 255, 255, 255, 255, 255);
    }
    showLayer(drawingLayer, context, size);
    drawHighlight(context, size);
    setDirty(false);
}

bool CLineDial::isTypeOf(const char* className) const
{
    return named(className, "CLineDial") || CKnob::isTypeOf(className);
}

CView* CLineDial::newCopy() const
{
    return new CLineDial(*this);
}

// ---- CText -----------------------------------------------------------------------------------

CText::CText(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* ed, CDIB* fontStrip,
    CDIB* background)
    : CTextEdit(size, listener, tag, nullptr, nullptr), editor(ed), width(wholeSize(size.width())),
      height(wholeSize(size.height()))
{
    takeStrip(fontBitmap, fontStrip);
    font.init(fontBitmap, 7, 9, 1);
    backgroundLayer = newLayer(width, height);
    drawingLayer = newLayer(width, height);
    copyPixels(backgroundLayer, background);
    // Comes last because it needs the editor and the tag already set.
    refreshText();
}

CText::CText(const CText& other)
    : CTextEdit(other), CHighlightControl(other), editor(other.editor), width(other.width), height(other.height)
{
    takeStrip(fontBitmap, other.fontBitmap);
    font.init(fontBitmap, 7, 9, 1);
    backgroundLayer = copyLayer(other.backgroundLayer, width, height);
    drawingLayer = copyLayer(other.drawingLayer, width, height);
}

CText::~CText()
{
    release(fontBitmap);
    release(backgroundLayer);
    release(drawingLayer);
}

void CText::refreshText()
{
    if (!editor)
        return;
    // Zeroed, so the text is an empty string if the editor writes nothing.
    char text[kTextSize] = {};
    editor->getDisplayText(tag, text, sizeof text, 0, -1);
    setText(text);
}

void CText::setValue(float v)
{
    // The editor is asked by tag and is not given v, so the text shows the editor's own state of
    // the parameter.
    CTextEdit::setValue(v);
    refreshText();
}

CMouseEventResult CText::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    // A double click on a text that is not being typed into opens typed entry.
    if ((buttons & kDoubleClick) && !isEditing() && !(frame && frame->getFocusView() == this)) {
        // Opens the edit that looseFocus closes with endEdit. The text is refreshed before the
        // focus is taken, so that entry starts from the current one.
        beginEdit();
        refreshText();
        takeFocus();
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CText::looseFocus()
{
    if (!field)
        return;
    // The typed text is copied and the decision made before closeField, while the field is still
    // there to be read.
    const std::string typed = field->getText();
    // Escape keeps the value; any other end of a changed text applies it.
    const bool apply = endReason != appkit::TextFieldEnd::Escape && typed != textBeforeEdit;
    closeField();
    if (apply && editor) {
        editor->setValueFromText(tag, typed.c_str());
        // The value is read back rather than worked out from the typed text, so the control shows
        // what the editor really took.
        setValue(editor->getTagValue(tag));
    } else {
        setValue(getValue());
    }
    // Closed only after the new value is set, so the change falls inside the edit.
    if (gestureOpen)
        endEdit();
    setDirty(true);
}

void CText::draw(CDrawContext* context)
{
    // During typed entry the base class draws, and neither the pixel text nor the highlight is
    // painted.
    if (isEditing()) {
        CTextEdit::draw(context);
        return;
    }
    copyPixels(drawingLayer, backgroundLayer);
    drawCentredText(font, drawingLayer, getText(), (height - 10) / 2);
    showLayer(drawingLayer, context, size);
    drawHighlight(context, size);
    setDirty(false);
}

bool CText::isTypeOf(const char* className) const
{
    return named(className, "CText") || CTextEdit::isTypeOf(className);
}

CView* CText::newCopy() const
{
    return new CText(*this);
}
