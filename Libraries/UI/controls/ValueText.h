#pragma once
// Value text controls: a parameter's value shown as text, changed by dragging vertically, by the
// wheel, by typing (a double click opens the platform text field) or reset by a modifier click.
// The text always comes from the editor (getDisplayText for the tag) and typed text goes back
// through it (setValueFromText), so the controls know nothing of units or curves.
//
// Threads: mouse, wheel, keys and typed entry on the main thread; setValue on the main thread or
// the drawing thread's refresh; draw on the drawing thread. The text lives behind the text edit's
// mutex and the colours and flags that drawing reads are atomic.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "CTextEdit.h"
#include "ControlMixins.h"
#include "PixelFont.h"

class CDIB;
class TrueTypeFont;
class VGEditor;

// The common part of CTTText and CEQText: editor and listener, the drag, wheel and reset
// arithmetic, the hidden cursor and typed entry. Has no class name of its own.
class ValueTextEdit : public CTextEdit, public CHighlightControl, public nControlMouse {
public:
    ValueTextEdit(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor, double coarseFactor,
        double fineFactor, float step, int steps);
    ValueTextEdit(const ValueTextEdit& other);
    ~ValueTextEdit() override;

    // Puts the cursor back where the drag began when point (parent coordinates) left the frame;
    // true then. Only while cursor hiding is enabled and the control sits in a frame.
    virtual bool keepMouseInFrame(const CPoint& point);

    // The control's own listener (the text edit part has none, so that closing the field tells
    // no one by itself).
    CControlListener* getListener() const override;
    void setListener(CControlListener* listener) override;
    // The listener hears of edit gestures too.
    void beginEdit() override;
    void endEdit() override;

    // The value, then the display text from the editor.
    void setValue(float value) override;

    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    using CTextEdit::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    void looseFocus() override;
    bool removed(CView* parent) override;

    VGEditor* getEditorLink() const { return editor; }
    int32_t getLastButtons() const { return lastButtons; }
    bool isTypedEntryOpen() const { return typedEntryOpen; }
    // Drag state for tests and tooltips.
    bool isDragging() const { return dragging; }

protected:
    // Whether mouse, wheel and typed entry are refused (a disabled control).
    virtual bool inputRefused() const { return false; }
    // Whether the wheel is taken at all.
    virtual bool wheelAllowed() const { return true; }
    // The display text is asked for with this variant.
    virtual bool textVariant() const { return false; }
    // After the display text changed (the mouseable area may follow it).
    virtual void displayTextChanged() {}
    // Called when a committed, changed text is applied; the default hands it to the editor (or to
    // the listener without one).
    virtual void applyTypedText(const char* text);

    // Drag start (the shared step 9): remembers the point, begins the edit, hides the cursor.
    CMouseEventResult startDrag(CPoint& where, const CButtonState& buttons);
    // Opens the field with text; the edit gesture begins only when the field opened.
    void openTypedEntry(const char* text);
    // The text a typed entry starts from: the editor's display text of the tag, without an
    // editor the field's own.
    std::string typedEntryText() const;
    // The listener hears of the value when it differs from before.
    void notifyIfChanged(float before);
    // Display text of the tag into the text edit.
    void fetchDisplayText();
    // One step of the drag arithmetic for dy (points / 400) and the wheel arithmetic.
    float dragged(float value, float dy, bool fine);
    float wheeled(float value, float distance, bool fine);
    float steppedIndex(float value) const;

    VGEditor* editor;
    CControlListener* ownListener;
    int32_t lastButtons = 0;
    float lastY = 0;
    double coarseFactor, fineFactor;
    float step;
    float dragAccumulator = 0, wheelAccumulator = 0;
    float stepThreshold;
    float dragMultiplier = 1.0f;
    int steps;
    bool typedEntryDisabled = false;
    CPoint mouseDownPoint, dragStartPoint;
    bool commitFlag = false;
    bool typedEntryOpen = false;
    std::string textBeforeEntry;
    bool dragging = false;
};

class CTTText : public ValueTextEdit, public nCanDisable, public nCanMIDILearn, public nCanLink {
public:
    CTTText(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor, const TrueTypeFont* font,
        double coarseFactor, double fineFactor, float step, int alignment, int textSize, int numberColour,
        bool toggleReset, int unitColour, int steps, bool splitDraw);
    CTTText(const CTTText& other);
    ~CTTText() override;

    // Virtual operations added, in this order.
    virtual bool resetToDefault();
    virtual void setHideUnit(bool hide);
    virtual void setDragFactors(double coarse, double fine);
    virtual void setDragScaling(int steps, float step, float multiplier);
    virtual void setDisplayVariant(bool variant);
    virtual bool getDisplayVariant() const;
    // Also the mixin's entry: tabbing skips a disabled field.
    void setDisabled(bool disabled) override;
    virtual void setTypedEntryDisabled(bool disabled);
    virtual void setDisabledColour(uint32_t colour);
    virtual void setSplitNumber(bool split);
    virtual void setTextMouseArea(bool on);
    void setMIDILearned(bool learned) override;
    void setLinked(bool linked) override;
    virtual void setTextColour(uint32_t colour);
    // ASCII digits and "+", ",", "-", "."; never a byte of 128 or above.
    virtual bool isNumericChar(char c) const;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // The parts of a display text as drawn (number, unit).
    struct Parts {
        std::string number, unit;
    };
    Parts splitText(const std::string& text) const;
    // The colours the parts are drawn in now (0xAARRGGBB).
    void stateColours(uint32_t& number, uint32_t& unit) const;
    const TrueTypeFont* getFont() const { return font; }
    int getTextSize() const { return textSize; }
    int getAlignment() const { return alignment; }

protected:
    bool inputRefused() const override { return isDisabled(); }
    bool textVariant() const override { return displayVariant.load(std::memory_order_acquire); }
    void displayTextChanged() override;
    void updateTextMouseArea();

    const TrueTypeFont* font;
    int alignment;
    CDIB* numberImage = nullptr;
    CDIB* unitImage = nullptr;
    std::atomic<bool> displayVariant{false};
    std::atomic<bool> textMouseArea{false};
    int textSize;
    std::atomic<uint32_t> numberColour;
    std::atomic<uint32_t> unitColour;
    std::atomic<uint32_t> disabledColour{0x8B3A0Fu};
    std::atomic<bool> hideUnit{false};
    std::atomic<bool> splitNumber{true};
    bool toggleReset;
    float previousValue = -1.0f;
    bool splitDraw;
    float minTextWidth = 10, minTextHeight = 10;
};

// The pixel-font sibling: draws with the bitmap pixel font into a pixel bitmap of its own.
class CEQText : public ValueTextEdit {
public:
    CEQText(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, VGEditor* editor, float step,
        bool opaque, int steps);
    CEQText(const CEQText& other);
    ~CEQText() override;

    // Split mode 0, fit-cutting, strip and notify on, pixel-font spacing 3.
    void setFitMode();
    void setTextColour(uint32_t colour) { textColour.store(colour & 0xFFFFFFu); setDirty(true); }
    void setSplitMode(int mode) { splitMode.store(mode); setDirty(true); }
    void setDisplayVariant(bool on) { displayVariant.store(on); setDirty(true); }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // The bitmap the text was last drawn into.
    CDIB* getLayer() const { return layer; }
    // The texts drawn last (for tests): number and unit in split mode, else the whole text.
    std::string getDrawnText() const;

protected:
    bool wheelAllowed() const override { return getMouseEnabled(); }
    void applyTypedText(const char* text) override;
    void renderLayer();
    int drawPixelText(const std::string& text, int x, int y, uint32_t colour);

    CDIB* fontBitmap;
    std::unique_ptr<PixelFont> pixelFont;
    CDIB* layer = nullptr;
    bool opaque;
    std::atomic<uint32_t> textColour{0xFFFFFFu};
    std::atomic<int> splitMode{1};
    std::atomic<bool> displayVariant{false};
    std::atomic<bool> fitCutting{false};
    bool strip = false;
    bool notify = false;
    std::string drawn;
};
