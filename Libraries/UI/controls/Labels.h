#pragma once
// Static texts: one-line labels in a TrueType font (with a highlighted word, as a page tab or a
// toggle heading), the help and status bar, a multi-line display and an editable name field; and
// truncateWithEllipsis, which shortens UTF-8 text to fit.
//
// Threads: setters on the main thread, drawing on the drawing thread; texts that change after
// construction are copied under a mutex of their own.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "CControl.h"
#include "ControlMixins.h"
#include "ValueText.h"

class CDIB;
class TrueTypeFont;

// Copies the first characters of source into dest (destSize bytes) and ends it with an ellipsis
// (U+2026): min(maxChars, destSize - 3) - 1 characters at most, never a cut character, never past
// dest's end or source's terminator. Below 2 of them, or with destSize below 5, the ellipsis alone;
// a buffer too small even for that (destSize below 4) gets an empty text.
void truncateWithEllipsis(char* dest, const char* source, size_t destSize, int maxChars);

// Fits text into width with truncateWithEllipsis at maxChars = characters - 1, - 2, ... into dest;
// answers true when it had to cut. The loop ends at the ellipsis alone, fitting or not.
bool fitWithEllipsis(char* dest, size_t destSize, const char* text, float width, const TrueTypeFont* font, float size);

// A disc of fillColour with a one-point rim of rimColour in a new pixel bitmap at the context's
// backing scale (colours with red in bits 0-7).
CDIB* makeGlyphDisc(CDrawContext* context, uint32_t fillColour, uint32_t rimColour, int corners, float width,
    float height, float radius, float offset);
// The same disc at scale pixels per point.
CDIB* makeGlyphDiscAtScale(float scale, uint32_t fillColour, uint32_t rimColour, int corners, float width,
    float height, float radius, float offset);

class CStaticTextLabel : public CControl {
public:
    CStaticTextLabel(const CRect& size, const char* text, const TrueTypeFont* font, int alignment, int textSize,
        float letterSpacing, float verticalOffset, uint32_t colour);
    CStaticTextLabel(const CStaticTextLabel& other);
    ~CStaticTextLabel() override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    std::string getLabelText() const;
    const TrueTypeFont* getFont() const { return font; }
    uint32_t getColour() const { return colour; }

protected:
    // The label's text in its place, size and spacing with the given text and colour.
    float drawLabel(CDrawContext* context, const char* text, uint32_t colour);

    const TrueTypeFont* font;
    CDIB* image = nullptr;
    int alignment;
    int textSize;
    uint32_t colour;
    float letterSpacing;
    float verticalOffset;
    mutable std::mutex textMutex;
    std::string text;
};

class CTitleLabel : public CStaticTextLabel {
public:
    CTitleLabel(const CRect& size, const char* text, const char* highlightText, const TrueTypeFont* font,
        int textSize, uint32_t colour, uint32_t highlightColour);
    CTitleLabel(const CTitleLabel& other);
    ~CTitleLabel() override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    CDIB* beforeImage = nullptr;
    CDIB* highlightImage = nullptr;
    CDIB* afterImage = nullptr;
    std::string highlightText;
    int titleSize;
    uint32_t titleColour;
    uint32_t highlightColour;
};

class nSectionLabel : public CStaticTextLabel {
public:
    nSectionLabel(const CRect& size, CControlListener* listener, int32_t tag, int pageValue, const char* text,
        const TrueTypeFont* font, uint32_t fillColour, uint32_t shownColour, uint32_t otherColour);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // Shown: the tag is above 0 and the value is the page value.
    bool isShown() const;
    int getPageValue() const { return pageValue; }

protected:
    // Fills the view and draws the text left-aligned at size in colour.
    void drawSection(CDrawContext* context, int size, uint32_t textColour);

    CColor fill;
    int pageValue;
    uint32_t shownColour;
    uint32_t otherColour;
};

class nSectionToggle : public nSectionLabel, public nCanDisable, public nCanMIDILearn, public nCanLink {
public:
    nSectionToggle(const CRect& size, CControlListener* listener, int32_t tag, const char* text,
        const TrueTypeFont* font, uint32_t fillColour);
    nSectionToggle(const nSectionToggle& other);

    void setDisabled(bool flag) override;
    void setMIDILearned(bool flag) override;
    void setLinked(bool flag) override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    uint32_t textColour() const;
};

class nToolTips : public CStaticTextLabel {
public:
    static constexpr size_t kHelpSize = 516;  // bytes, terminator included

    nToolTips(const CRect& size, int32_t tag, const TrueTypeFont* font, uint32_t textColour, uint32_t boxColour,
        bool framed);
    nToolTips(const nToolTips& other);
    ~nToolTips() override;

    // At most 515 bytes, cut on a character boundary; marks the view dirty.
    void setText(const char* text);
    std::string getHelpText() const;
    void setHelpAlignment(int alignment);
    // The info glyph before the text (on at start).
    void setShowIcon(bool on);
    // The help text's colour (0xAARRGGBB) from the next draw on; any thread.
    void setTextColour(uint32_t colour);
    uint32_t getTextColour() const { return textColour.load(); }

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // The info glyph: U+F129.
    static constexpr const char* kInfoGlyph = "\xEF\x84\xA9";

protected:
    CDIB* glyph = nullptr;
    CDIB* glyphImage = nullptr;
    CDIB* helpImage = nullptr;
    uint32_t boxColour;
    std::atomic<int> helpAlignment{0};
    bool framed;
    std::atomic<bool> icon{true};
    std::atomic<uint32_t> textColour;
    mutable std::mutex helpMutex;
    std::string help;
};

class nTextDisplay : public CControl {
public:
    nTextDisplay(const CRect& size, int32_t tag, const char* text, const TrueTypeFont* font, int alignment,
        float textSize, int verticalCentring, uint32_t colour);
    nTextDisplay(const nTextDisplay& other);

    void setText(const char* text);
    std::string getText() const;
    void setTextSize(float size);
    void setAlignment(int horizontal, int vertical);
    void setColour(uint32_t colour);

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    const TrueTypeFont* font;
    std::atomic<float> textSize;
    std::atomic<uint8_t> alignment;
    std::atomic<uint8_t> verticalCentring;
    std::atomic<uint32_t> colour;
    mutable std::mutex textMutex;
    std::string text;
};

// An editable name in a large size that shrinks (30 down to 20) and then cuts with an ellipsis to
// fit its width; an alternative text shows while the value is not 0.
class CBigLabel : public CTTText {
public:
    static constexpr size_t kNameSize = 256;

    CBigLabel(const CRect& size, int32_t tag, CControlListener* listener, VGEditor* editor, bool editable,
        const char* nameText, const char* alternativeText, const TrueTypeFont* font, int32_t clickTag);
    CBigLabel(const CBigLabel& other);
    ~CBigLabel() override;

    // The name (at most 255 bytes), fitted to the width.
    void setText(const char* text) override;
    std::string getName() const;
    std::string getFittedText() const;
    int getFittedSize() const { return fittedSize.load(); }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    using CTTText::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    void looseFocus() override;
    void takeFocus() override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    const TrueTypeFont* secondFont;
    mutable std::mutex nameMutex;
    std::string name, alternative, fitted;
    std::atomic<int> fittedSize{30};
    CDIB* zeroImage = nullptr;
    CDIB* otherImage = nullptr;
    bool editable;
    int32_t clickTag;
};
