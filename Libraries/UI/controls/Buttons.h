#pragma once
// Text buttons: faces drawn as text through the shared text drawer with one cached image per state.
// The two-state text button and its relatives (momentary, icon, two values with a separator, a
// mute label, a three-way selector), kick buttons with a bitmap or a text face, flat buttons on
// pixel layers and the GUI-mode button.
//
// Threads: clicks, wheel and setters on the main thread; drawing on the drawing thread. Texts that
// can change are copied under a mutex; layers are made and remade by drawing only.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "CButtons.h"
#include "CControl.h"
#include "ControlMixins.h"
#include "Labels.h"

class CDIB;
class CTTText;
class TrueTypeFont;

// The state colours shared by the text buttons (0xAARRGGBB words with alpha 0: drawn opaque
// through a cache slot).
inline constexpr uint32_t kButtonDisabledColour = 0x8B3A0Fu;
inline constexpr uint32_t kButtonLearnedColour = 0x489660u;
inline constexpr uint32_t kButtonLearnedOffColour = 0x2F613Eu;
inline constexpr uint32_t kButtonLinkedColour = 0x858132u;
inline constexpr float kButtonTextSize = 11;

class CTextValueButton : public CControl, public CHighlightControl, public nCanDisable, public nCanMIDILearn,
                         public nCanLink {
public:
    // offText shows at value 0 (and always when onText is null); offColour counts only with
    // twoColours, and then 0x848484 replaces it with dimWhenOff.
    CTextValueButton(const CRect& size, CControlListener* listener, int32_t tag, const char* offText,
        const char* onText, const TrueTypeFont* font, bool dimWhenOff, int inset, int alignment, uint32_t onColour,
        bool twoColours, bool restoreMode, uint32_t offColour);
    CTextValueButton(const CTextValueButton& other);
    ~CTextValueButton() override;

    // Added after CControl's operations, in this order (the mixin entries act the same).
    void setDisabled(bool flag) override;
    void setMIDILearned(bool flag) override;
    void setLinked(bool flag) override;

    // A copy of the new text; null: none.
    void setOffText(const char* text);
    void setOnText(const char* text);
    std::optional<std::string> getOffText() const;
    std::optional<std::string> getOnText() const;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    using CControl::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // The text and colour drawn now.
    std::string shownText() const;
    uint32_t shownColour() const;
    uint32_t getOnColour() const { return onColour; }
    uint32_t getOffColour() const { return offColour; }
    // Both state colours as given (no dimming rule); marks the control dirty. While another thread
    // draws, call it under the frame's view-tree lock.
    void setColours(uint32_t on, uint32_t off);

protected:
    // Tells the listener when the value differs from before (the value before the click, not the
    // value last drawn: two quick clicks are both reported).
    void notifyIfChanged(float before);
    // The control's rectangle moved right by the inset.
    CRect textRect() const;

    mutable std::mutex textMutex;
    std::optional<std::string> offText, onText;
    const TrueTypeFont* font;
    int alignment;
    uint32_t onColour;
    uint32_t offColour;
    int inset;
    CDIB* offImage = nullptr;
    CDIB* onImage = nullptr;
    bool restoreMode;
    float storedValue = 1.0f;
};

// Momentary: 1 while pressed inside, and on release the listener hears 1 (when released inside)
// and then 0.
class CTextValueKickButton : public CTextValueButton {
public:
    CTextValueKickButton(const CRect& size, CControlListener* listener, int32_t tag, const char* offText,
        const char* onText, const TrueTypeFont* font, int alignment);
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    bool tracking = false;
};

class nLinkIconButton : public CTextValueButton {
public:
    static constexpr const char* kGlyph = "\xC4\x83";  // U+0103 of the icon font
    nLinkIconButton(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
        uint32_t onColour, uint32_t offColour);
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
};

// A label, a first value, a separator and a second value; the value says which value is strong.
class CDashSeparatedTextValueButton : public CTextValueButton {
public:
    CDashSeparatedTextValueButton(const CRect& size, CControlListener* listener, int32_t tag,
        const TrueTypeFont* font, const char* label, float textSize, const char* firstValue, const char* secondValue,
        bool dimmed, uint32_t colourA, uint32_t colourB, bool colonSeparator, int layout);
    CDashSeparatedTextValueButton(const CDashSeparatedTextValueButton& other);
    ~CDashSeparatedTextValueButton() override;

    void setSecondValue(const char* text);
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    uint32_t strongColour() const;
    uint32_t weakColour() const;

protected:
    std::string secondValue;
    CDIB* separatorImage = nullptr;
    CDIB* labelImage = nullptr;
    bool dimmed;
    bool colonSeparator;
    float textSize;
    uint32_t colourA, colourB;
    int layout;
};

class SCListenButton : public CTextValueButton {
public:
    static constexpr const char* kGlyph = "\xC5\x85";  // U+0145
    SCListenButton(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font);
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
};

// A label that mutes: a click toggles the value and disables the linked value text while muted.
class MuteButton : public CStaticTextLabel {
public:
    // linkedControl may be null.
    MuteButton(const CRect& size, CControlListener* listener, int32_t tag, const char* text,
        const TrueTypeFont* font, CTTText* linkedControl, int alignment, int textSize);
    MuteButton(const MuteButton& other);

    void setLinkedControl(CTTText* control);
    // The linked control follows the value.
    void setValue(float value) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    bool isHovered() const { return hover.load(); }

protected:
    void syncLinked();
    CTTText* linked;
    std::atomic<bool> hover{false};
};

// Three states 0, 1, 2 shown as three icon characters; left click steps up, right or command click
// steps down, wrapping.
class nSCListenSelector : public CControl {
public:
    nSCListenSelector(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font);
    nSCListenSelector(const nSCListenSelector& other);
    ~nSCListenSelector() override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // The glyph of a value (value modulo 3).
    static const char* glyphFor(float value);

protected:
    const TrueTypeFont* font;
    CDIB* image = nullptr;
};

// A kick button whose bitmap holds the released and pressed images, or (without the pressed
// look) a third image shown always.
class nKickButton : public CKickButton {
public:
    nKickButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
        CBitmap* background, const CPoint& offset = CPoint());
    void setPressedLook(bool on) { pressedLook = on; setDirty(true); }
    bool getPressedLook() const { return pressedLook; }
    bool isPressed() const { return getValue() > getMin(); }

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    bool pressedLook = false;
};

class nTTKickButton : public nKickButton {
public:
    nTTKickButton(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
        const char* label, float textSize, uint32_t colour, uint32_t offColour, int alignment);
    nTTKickButton(const nTTKickButton& other);
    ~nTTKickButton() override;
    // The pressed-look and plain colours; marks the control dirty. While another thread draws,
    // call it under the frame's view-tree lock.
    void setColours(uint32_t colour, uint32_t offColour);
    uint32_t getColour() const { return colour; }
    uint32_t getPlainColour() const { return offColour; }
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    std::string label;
    const TrueTypeFont* font;
    CDIB* image = nullptr;
    float textSize;
    uint32_t colour, offColour;
    int alignment;
};

// A toggle drawn on two pixel layers (off and on) of the control's size, with a small label.
class FlatButton : public CMovieButton, public nCanDisable, public nCanMIDILearn, public nCanLink {
public:
    FlatButton(const CRect& size, CControlListener* listener, int32_t tag, const char* label,
        const TrueTypeFont* font);
    FlatButton(const FlatButton& other);
    ~FlatButton() override;

    void setDisabled(bool flag) override;
    void setMIDILearned(bool flag) override;
    void setLinked(bool flag) override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    bool isOn() const { return getValue() >= 0.5f; }
    uint32_t labelColour() const;
    // The layers drawn last (drawing thread).
    CDIB* getLayer(bool on) const { return on ? onLayer : offLayer; }

protected:
    // Makes the layers for the current size when they are missing or of another size.
    virtual void buildLayers(CDrawContext* context);
    void dropLayers();
    void drawLabel(CDrawContext* context, int glow, uint32_t colour);

    std::string label;
    const TrueTypeFont* font;
    CDIB* offLayer = nullptr;
    CDIB* onLayer = nullptr;
    CDIB* image = nullptr;
};

class FlatButton2 : public FlatButton {
public:
    // onColour (0xAABBGGRR, as the rounded-rectangle maker reads it) fills the on layer; -1: no
    // on face.
    FlatButton2(const CRect& size, CControlListener* listener, int32_t tag, const char* label,
        const TrueTypeFont* font, int32_t onColour = -1);
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
    uint32_t labelColour2() const;

protected:
    void buildLayers(CDrawContext* context) override;
    int32_t onColour;
};

// The four GUI modes as a movie button: a click in the left or right half moves between them;
// value 4 and the alt click hand tag updates to the listener.
class nGUIModeButton : public CMovieButton {
public:
    nGUIModeButton(const CRect& size, CControlListener* listener, int32_t tag, int32_t secondTag,
        CCoord heightOfOneImage, CBitmap* background);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    int32_t secondTag;
};
