#pragma once
// Buttons drawn with vector text on a rounded, stroked background rendered once into a cached
// bitmap, the drag button, and a small stepping selector.
#include <cstdint>
#include <mutex>
#include <string>

#include "Buttons.h"
#include "CControl.h"
#include "ControlMixins.h"

class CDIB;
class TrueTypeFont;
class VGEditor;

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

// A text-value button whose face is a filled box: the on fill while the value is not 0, the off fill
// at 0 (a fully transparent fill draws nothing), a fixed fill while disabled. Answers and copies as
// CTextValueButton.
class nBypassButton : public CTextValueButton {
public:
    static constexpr uint32_t kDisabledFill = 0xff1d4a4cu;
    using CTextValueButton::CTextValueButton;

    // Fills are context colours (0xAABBGGRR).
    void setFillColours(uint32_t off, uint32_t on);
    void setFontSize(int size);
    uint32_t getOffFill() const { return offFill.load(); }
    uint32_t getOnFill() const { return onFill.load(); }
    int getFontSize() const { return fontSize.load(); }
    // The text colour drawn now (0xAARRGGBB).
    uint32_t faceTextColour() const;

    void draw(CDrawContext* context) override;

protected:
    std::atomic<uint32_t> offFill{0};
    std::atomic<uint32_t> onFill{0};
    std::atomic<int> fontSize{int(kButtonTextSize)};
};
