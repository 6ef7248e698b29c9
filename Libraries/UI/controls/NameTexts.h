#pragma once
// Value texts in special forms: a name text that fits its text with an ellipsis and then offers a
// tooltip, a text that asks the editor for a menu, a text whose drag reports to a second tag, a
// pair of texts joined by " = ", a multi-line text with word wrap, and the two floating tooltips.
//
// Threads: values and mouse events arrive on the main thread (values also from the drawing
// thread's refresh); fitting and wrapping happen while drawing. A changed text reaches the drawing
// thread through a raised refit flag; what is fitted belongs to the drawing thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "AtomicFlag.h"
#include "CGViewContainer.h"
#include "ControlMixins.h"
#include "StrokedButtons.h"
#include "ValueText.h"

class CStaticTextLabel;
class TrueTypeFont;

// Lines of a text wrapped to width at a size: whole words where they fit, split with "-" where a
// word is wider than a line (a character wider than the line goes alone), at most maxLines; what
// does not fit on the last line is cut with an ellipsis there. Characters are never split.
struct WrappedText {
    std::vector<std::string> lines;
    bool truncated = false;  // a word was split or the text was cut
};
WrappedText wrapTextLines(const char* text, float width, int maxLines, const TrueTypeFont* font, float size);

// A value text that fits its display text into its width with an ellipsis; a shortened text
// offers a mouse-over tooltip.
class CNameTTText : public CTTText, public nCanMouseoverTooltip {
public:
    CNameTTText(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor, const TrueTypeFont* font,
        double coarseFactor, double fineFactor, float step, int alignment, int textSize, int numberColour,
        bool toggleReset, int unitColour, int steps, bool splitDraw);

    void setValue(float value) override;
    void looseFocus() override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void draw(CDrawContext* context) override;

    bool hasMouseoverTooltip() override { return truncated.load(std::memory_order_acquire); }
    int32_t getTooltipTag() override { return getTag(); }
    // The text last drawn (drawing thread).
    const std::string& getFittedText() const { return fitted; }
    // The colour the name is drawn in: learned and linked colour it, being disabled does not.
    uint32_t faceColour() const { return nameColour(); }

protected:
    // Drawing thread: fits the display text when asked to; answers the drawn width.
    void refit();
    float drawName(CDrawContext* context, const CRect& rect, uint32_t colour);
    uint32_t nameColour() const;

    AtomicFlag refitFlag;
    std::atomic<bool> truncated{false};
    std::string fitted;
};

// A name text that asks the editor to build a menu when clicked (a tag update with the build-menu
// tag) and steps through it with the wheel (value -1 up, -2 down under its wheel tag).
class DynamicMenu : public CNameTTText {
public:
    DynamicMenu(const CRect& size, CControlListener* listener, int32_t tag, int32_t buildMenuTag, VGEditor* editor,
        const TrueTypeFont* font, int alignment, int fontSize, uint32_t colour);

    void setTriangle(bool shown, uint32_t colour);
    void setWheelLock(bool locked) { wheelLock.store(locked); }
    bool isWheelLocked() const { return wheelLock.load(); }
    void setWheelTag(int32_t t) { wheelTag.store(t); }
    int32_t getBuildMenuTag() const { return buildMenuTag; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    using CNameTTText::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;

protected:
    int32_t buildMenuTag;
    std::atomic<uint32_t> triangleColour{0xffbe8f57u};
    std::atomic<bool> wheelLock{true};
    std::atomic<bool> triangleShown{false};
    float triangleWidth = 0;
    std::atomic<int32_t> wheelTag;
    CDIB* triangleImage = nullptr;
};

// The slider tooltip: a name text on a small rounded plate, shown by the editor while a slider is
// dragged.
class SliderTooltip : public CNameTTText {
public:
    SliderTooltip(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor, const TrueTypeFont* font);

    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void draw(CDrawContext* context) override;
    const StrokedBackground& getPlate() const { return plate; }

protected:
    float margin = 4;
    StrokedBackground plate;
};

// A value text whose drag and wheel report, while snapping, a continuous value under a second tag.
class nSnappedTTText : public CTTText {
public:
    nSnappedTTText(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
        const TrueTypeFont* font, double coarseFactor, double fineFactor, float step, int alignment, int textSize,
        int numberColour, bool toggleReset, int unitColour, int steps, bool splitDraw, int32_t snapTag,
        int snapMode = 2);

    void setValue(float value) override;
    // The continuous value starts again from the current value.
    void resetContinuousValue();
    float getContinuousValue() const { return continuousValue; }
    int32_t getSnapTag() const { return snapTag; }
    // Whether a drag or wheel event with these buttons snaps.
    bool snaps(CButtonState buttons) const;

    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    using CTTText::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;

protected:
    // The value becomes v and the listener hears of it under the snap tag (when it changed).
    void reportSnapped(float before);

    int32_t snapTag;
    int snapMode;
    float continuousValue = -1;
};

// "A = B": two value texts with a separator label between them; the first text's width follows
// its text while drawing, and the separator and second text move with it.
class nDualCTTText : public CGViewContainer {
public:
    nDualCTTText(const CRect& size, CControlListener* listener, int32_t firstTag, int32_t secondTag,
        CViewContainer* parent, VGEditor* editor, const TrueTypeFont* font, const char* separatorText);

    void setDragScaling(int steps, float step);
    void setValue(float value);
    void setDefaultValue(float value);
    CTTText* getFirst() const { return first; }
    CTTText* getSecond() const { return second; }
    CStaticTextLabel* getSeparator() const { return separator; }
    bool isRelayoutBusy() const;

    // How long a double click waits at most for a relayout in progress.
    static constexpr int kRelayoutWaitMs = 200;

    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

protected:
    // Drawing thread, under the view-tree lock.
    void relayout();

    CStaticTextLabel* separator = nullptr;
    CTTText* first = nullptr;
    CTTText* second = nullptr;
    const TrueTypeFont* font;
    std::atomic<bool> mouseInteraction{false};
    // The double-click flag and the busy flag change under layoutMutex, so that a relayout never
    // starts after a double click has begun waiting for a settled layout.
    mutable std::mutex layoutMutex;
    std::condition_variable layoutSettled;
    bool doubleClick = false;
    bool relayoutBusy = false;
};

// A value text on several lines with word wrap; a split or cut text offers a tooltip. Plain clicks
// are not taken (it is not dragged).
class CMultiLineNameTTText : public CTTText, public nCanMouseoverTooltip {
public:
    CMultiLineNameTTText(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
        const TrueTypeFont* font, int alignment, int fontSize, int maxLines);
    ~CMultiLineNameTTText() override;

    void setValue(float value) override;
    void looseFocus() override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

    bool hasMouseoverTooltip() override { return truncated.load(std::memory_order_acquire); }
    int32_t getTooltipTag() override { return getTag(); }
    int getMaxLines() const { return maxLines; }
    // The lines last wrapped (drawing thread).
    const std::vector<std::string>& getLines() const { return lines; }

protected:
    void wrapLines(float width);
    CDIB** lineSlot(size_t line);

    int maxLines;
    std::vector<std::string> lines;
    AtomicFlag refitFlag;
    std::atomic<bool> truncated{false};
    std::vector<CDIB*> lineImages;
};

// The floating mouse-over help: the editor sets its tag, value and a rectangle across the frame
// whose bottom is the mouse's y; it draws its text in a box above the mouse, kept inside the frame.
class MouseoverTooltip : public CMultiLineNameTTText {
public:
    MouseoverTooltip(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
        const TrueTypeFont* font, int alignment, int fontSize, int maxLines);

    // Searches by tag never find the tooltip.
    int32_t getTag() const override { return -1; }
    bool hasMouseoverTooltip() override { return false; }
    // The placement rectangle (the box is worked out from it at the next draw).
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void draw(CDrawContext* context) override;
    CRect getRequestedRect() const;
    const StrokedBackground& getPlate() const { return plate; }

protected:
    float margin = 4;
    StrokedBackground plate;
    mutable std::mutex requestMutex;
    CRect requested;
    bool hasLines = false;
};
