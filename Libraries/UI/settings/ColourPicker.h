#pragma once
// The colour picker of the UI-settings panels: a hue-by-saturation field with a brightness strip
// and a swatch (nColourPicker), the colour as hex text (nColourPickerText) and an invisible view
// under them whose click closes them (nPickerCloser). Colours are words 0x00BBGGRR.
//
// Main thread; draw may run on a drawing thread and is the only writer of the picker's bitmap.
#include <atomic>
#include <cstdint>

#include "CControl.h"
#include "ValueText.h"

class CDIB;
class TrueTypeFont;

class nColourPicker : public CControl {
public:
    static constexpr uint32_t kBackground = 0x414141;
    // Widths and heights of the parts: the field leaves kStripGap at the right, where the strip
    // of kStripWidth ends kStripBottomGap above the bottom; the swatch fills the strip's column in
    // the bottom kSwatchHeight.
    static constexpr int kStripGap = 62;
    static constexpr int kStripWidth = 58;
    static constexpr int kStripBottomGap = 44;
    static constexpr int kSwatchHeight = 21;

    nColourPicker(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font);
    nColourPicker(const nColourPicker& other);
    ~nColourPicker() override;

    // A new colour; hue and saturation follow it unless it is a grey.
    void setColour(uint32_t word);
    uint32_t getColour() const { return colour.load(std::memory_order_acquire); }
    float getHue() const { return hue; }
    float getSaturation() const { return saturation; }
    float getBrightness() const { return brightness; }

    // The parts in the view's coordinates (its parent's).
    CRect fieldRect() const;
    CRect stripRect() const;
    CRect swatchRect() const;

    // The bitmap again when the size or the colour changed since it was made, then drawn.
    void draw(CDrawContext* context) override;
    // Left button: the swatch sets the value to -1 and tells the listener (the owner closes the
    // picker); the field sets hue and saturation, the strip the brightness, and a drag goes on.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    CDIB* getBitmap() const { return bitmap; }

protected:
    enum class Drag { None, Field, Strip };
    // Takes the colour at the point from the part being dragged; tells the listener.
    void pick(const CPoint& where);
    void rebuildBitmap(int width, int height);

    CDIB* bitmap = nullptr;
    std::atomic<uint32_t> colour{0xFFFFFF};
    // The colour the bitmap shows, -1 before the first.
    int64_t drawnColour = -1;
    int drawnWidth = 0, drawnHeight = 0;
    const TrueTypeFont* font = nullptr;
    float hue = 0, saturation = 0, brightness = 1;
    Drag drag = Drag::None;
};

// Any click tells the listener and ends the press.
class nPickerCloser : public CControl {
public:
    nPickerCloser(CControlListener* listener, int32_t tag);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
};

// The picked colour as "#RRGGBB" on black; its value is the colour word. A single click opens
// typed entry: hex digits after an optional "#" set the colour and tell the listener; a text that
// is no colour is refused and the colour shown again. The wheel is taken and does nothing.
class nColourPickerText : public CTTText {
public:
    static constexpr uint32_t kTextColour = 0x808080;

    nColourPickerText(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font);

    // The colour word (0 .. 0xFFFFFF), shown as its hex text.
    void setValue(float value) override;
    uint32_t getColour() const;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    using CTTText::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    void applyTypedText(const char* text) override;
};

// The colour as "#RRGGBB" for a colour word, and back: the hex digits after an optional "#" (as
// "%x" reads them); false, word unchanged, when there are none or they are above 0xFFFFFF.
void colourWordToHexText(uint32_t word, char* text, size_t textSize);
bool hexTextToColourWord(const char* text, uint32_t& word);
