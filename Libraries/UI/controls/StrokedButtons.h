#pragma once
// Buttons drawn with vector text on a rounded, stroked background rendered once into a cached
// bitmap, the drag button, and a small stepping selector.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "AtomicFlag.h"
#include "Buttons.h"
#include "CControl.h"
#include "ControlMixins.h"

class CDIB;
class CDropSource;
class TrueTypeFont;
class VGEditor;

inline constexpr uint32_t kStrokedLearnedColour = 0x489660u;
inline constexpr uint32_t kStrokedPressedColour = 0xff8bafc6u;

// The stroked buttons keep their rounded background in a bitmap made at the first draw after a
// resize. A resize takes effect at once (under the view-tree lock, as every toolkit resize); the
// drawing thread, which owns the bitmap, drops and remakes it at its next draw.
class StrokedBackground {
public:
    ~StrokedBackground();
    // Any thread: the bitmap is out of date.
    void invalidate() { stale.raise(); }
    bool isStale() { return stale.test(); }
    // Drawing thread: draws the rounded rectangle (width x height, drawing colours) at rect's
    // top-left, remade when stale or missing.
    void draw(CDrawContext* context, const CRect& rect, float radius, uint32_t fill, uint32_t stroke);
    const CDIB* bitmap() const { return image; }
    int rebuildCount() const { return rebuilds; }

private:
    CDIB* image = nullptr;
    AtomicFlag stale;
    int rebuilds = 0;
};

// The on/off text button on a rounded, stroked background, with an optional bar that marks the
// on state on the OpenGL context.
class nStrokedTextValueButton : public CTextValueButton {
public:
    enum HighlightMode { kNoHighlight = 0, kBarAtBottom = 1, kBarAtTop = 2 };

    using CTextValueButton::CTextValueButton;
    // The stroked look: corner radius, stroke and fill (drawing colours), the text's extra depth,
    // the rectangle, the text size and the highlight mode.
    void setStrokeStyle(int radius, uint32_t stroke, uint32_t fill, int textOffset, const CRect& rect, int fontSize,
        int highlightMode);

    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void draw(CDrawContext* context) override;

    const StrokedBackground& getStrokedBackground() const { return backgroundBitmap; }
    int getFontSize() const { return fontSize; }

protected:
    StrokedBackground backgroundBitmap;
    int radius = 3;
    uint32_t strokeColour = 0xff000000u;
    uint32_t fillColour = 0xff000000u;
    int textOffset = 0;
    int fontSize = int(kButtonTextSize);
    int highlightMode = kNoHighlight;
};

// The bypass switch: a face filled in its state's colour with a glyph on it.
class nBypassButton : public CTextValueButton {
public:
    static constexpr uint32_t kDisabledFill = 0xff1d4a4cu;
    using CTextValueButton::CTextValueButton;
    // Drawing colours (0xAABBGGRR); a colour with alpha 0 fills nothing.
    void setBypassColours(uint32_t offColour, uint32_t onColour, int fontSize);
    uint32_t getOffFill() const { return offFill; }
    uint32_t getOnFill() const { return onFill; }
    int getFontSize() const { return fontSize; }

    void draw(CDrawContext* context) override;

protected:
    uint32_t offFill = 0xff134816u;
    uint32_t onFill = 0xff131348u;
    int fontSize = 18;
};

// A kick button with vector text on a rounded, stroked background. A right click can stand for a
// left click under another tag; the label can be replaced from any thread.
class nStrokedTTKickButton : public nTTKickButton, public nCanMIDILearn {
public:
    nStrokedTTKickButton(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
        const char* text, float fontSize, uint32_t textColour, int radius, uint32_t stroke, uint32_t fill,
        int textOffset, uint32_t disabledTextColour, int32_t rightClickTag, bool sendOnPress);
    ~nStrokedTTKickButton() override;

    // Any thread: the label drawn from the next frame on.
    void setLabel(const char* text);
    std::string getLabel() const { return label; }  // drawing thread
    int32_t getOwnTag() const { return ownTag; }
    void setMIDILearned(bool flag) override;

    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    bool removed(CView* parent) override;

    const StrokedBackground& getStrokedBackground() const { return backgroundBitmap; }

protected:
    // A right click on a button with a right-click tag counts as a left click under that tag.
    CButtonState substituted(CButtonState buttons) const;
    void takePendingLabel();

    StrokedBackground backgroundBitmap;
    int radius;
    uint32_t strokeColour, fillColour;
    int textOffset;
    bool sendOnPress;
    int32_t rightClickTag;
    int32_t ownTag;
    uint32_t disabledTextColour;
    std::atomic<char*> pendingLabel{nullptr};
};

// A kick button with its text on the left and a label on the right.
class nTTLabelledKickButton : public nTTKickButton {
public:
    using nTTKickButton::nTTKickButton;
    ~nTTLabelledKickButton() override;

    void setLabel(const char* text, float size, uint32_t colour);
    void setLeftButtonOnly(bool on) { leftButtonOnly = on; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

protected:
    std::string labelText;
    float labelSize = 14;
    uint32_t labelColour = 0xff4ca0dfu;
    bool leftButtonOnly = false;
    CDIB* labelImage = nullptr;
};

// What a drag out of a drag button carries: its owner fills the drop source (and may add nothing,
// in which case no drag starts).
class DropDataSource {
public:
    virtual ~DropDataSource() = default;
    virtual void fillDropSource(CView* source, CDropSource* drop) {}
};

// A stroked kick button that starts a drag out of the editor once the mouse moves more than 3
// units while it is pressed.
class nDragButton : public nStrokedTTKickButton {
public:
    nDragButton(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font, const char* text,
        float fontSize, uint32_t textColour, int radius, uint32_t stroke, uint32_t fill, int textOffset,
        uint32_t disabledTextColour, DropDataSource* dataSource);
    ~nDragButton() override;

    // The label as a text image at the drawing scale (kept until the next call).
    CBitmap* getDragImage() override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

    bool wasDataSourceAsked() const { return dataSourceAsked; }

protected:
    CPoint mouseDownPoint;
    bool hasMouseDownPoint = false;
    bool dataSourceAsked = false;
    bool dragStarted = false;
    DropDataSource* dataSource;
    std::atomic<float> drawingScale{1.0f};
    CDIB* dragImage = nullptr;
};

// Steps through a number of values: the left button up, the right button or the command key
// down, wrapping at both ends. Shows the editor's display text of its tag.
class nSelector : public CControl, public nCanDisable {
public:
    nSelector(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor, int32_t numValues,
        const TrueTypeFont* font, float fontSize, int alignment, uint32_t colour);
    nSelector(const nSelector& other);
    ~nSelector() override;

    // Stores the value and fetches its text anew.
    void setValue(float value) override;
    void setDisabled(bool flag) override;
    std::string getDisplayText() const;
    int32_t getNumValues() const { return numValues; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    void refreshText();

    int32_t numValues;
    const TrueTypeFont* font;
    VGEditor* editor;
    float fontSize;
    int alignment;
    uint32_t colour;
    CDIB* textImage = nullptr;
    // Written where the value is set, read while drawing.
    mutable std::mutex textMutex;
    char displayText[256] = {};
};
