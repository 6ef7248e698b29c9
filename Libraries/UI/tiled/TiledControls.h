#pragma once
// Buttons and pop-up menus whose background is one small two-state bitmap stretched to any width
// (a left cap, a middle repeated across, a right cap) under a short centred label. nTiledButton
// holds the two state images and draws the background and the label; each class pairs it with a
// toolkit button or menu and chooses the image and the label.
//
// Threads: set up and clicked on the main thread; draw may run on a drawing thread. Labels are
// fixed at construction; the flags are atomic.
#include <cstdint>
#include <string>
#include <vector>

#include "CButtons.h"
#include "COptionMenu.h"
#include "ControlMixins.h"

class CDIB;
class TrueTypeFont;

class nTiledButton : public nCanDisable, public nCanMIDILearn {
public:
    // Text colours of the label (0xAARRGGBB words as the text drawer takes them).
    static constexpr uint32_t kDisabledColour = 0x8B3A0F;
    static constexpr uint32_t kLearnedColour = 0x489660;
    static constexpr uint32_t kActiveColour = 0xCCCCCC;
    static constexpr uint32_t kNormalColour = 0x87A7BF;
    static constexpr uint32_t kGlowColour = 0x202020;

    // Without second: the off image is the upper half of background and the on image the lower
    // half, each background's height / 2 rows (owned). With second: the on image is background
    // and the off image second (shared). Both are drawn texel for texel on whole pixels.
    nTiledButton(CDIB* background, const TrueTypeFont* font, CDIB* second = nullptr);
    // A copy shares the images and has a text image of its own.
    nTiledButton(const nTiledButton& other);
    virtual ~nTiledButton();
    nTiledButton& operator=(const nTiledButton&) = delete;

    // The image stretched over rect: on the OpenGL context caps of 4 device pixels and middle
    // segments of the image's inner pixels as textured quads; elsewhere caps of 3 points and
    // middle segments of width - 6 pixels. An image without a middle draws its caps only.
    void drawBackground(CDrawContext* context, const CRect& rect, CDIB* image);
    // The text centred in (left + 2, top, right, bottom - 2): size 9, 16 for a symbol (first byte
    // 0x80 or above), in the disabled, learned, active or normal colour.
    void drawLabel(CDrawContext* context, const CRect& rect, const char* text, bool active);
    // The colour drawLabel uses.
    uint32_t labelColour(bool active) const;

    CDIB* getOnImage() const { return onImage; }
    CDIB* getOffImage() const { return offImage; }
    bool ownsImages() const { return owned; }

protected:
    // Labels with a size and a disabled colour of their own (the undo and redo buttons).
    void drawLabelWith(CDrawContext* context, const CRect& rect, const char* text, bool active, float size,
        uint32_t disabledColour, CDIB** slot);

    const TrueTypeFont* font = nullptr;
    CDIB* onImage = nullptr;
    CDIB* offImage = nullptr;
    CDIB* textImage = nullptr;
    bool owned = false;
};

// A toggle: a left click flips the value; the on image while the value (reversed by invert) is
// not 0, with the on text when there is one.
class tiledButton : public CMovieButton, public nTiledButton {
public:
    tiledButton(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
        const TrueTypeFont* font, const char* text, bool invert = false, const char* onText = nullptr,
        CDIB* second = nullptr);

    void setDisabled(bool flag) override;
    void setMIDILearned(bool flag) override;
    bool isOn() const;
    const std::string& getText() const { return text; }

    void draw(CDrawContext* context) override;
    // Disabled: taken, nothing happens. Command-click and other buttons: not handled.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new tiledButton(*this); }

protected:
    std::string text;
    std::string onText;
    bool invert = false;
};

// "MS" or "LR" on the off image.
class tiledMSButton : public tiledButton {
public:
    tiledMSButton(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
        const TrueTypeFont* font, CDIB* second = nullptr);
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new tiledMSButton(*this); }
};

// The toolkit's momentary button: the on image and the active colour while pressed.
class tiledKickButton : public CKickButton, public nTiledButton {
public:
    tiledKickButton(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
        const TrueTypeFont* font, const char* text, CDIB* second = nullptr);

    void setDisabled(bool flag) override;
    void setMIDILearned(bool flag) override;
    const std::string& getText() const { return text; }

    void draw(CDrawContext* context) override;
    // Disabled: taken without pressing.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new tiledKickButton(*this); }

protected:
    std::string text;
};

// A kick button whose text is drawn at size 16, greyed (0xC854626C) while disabled.
class tiledUndoRedoButton : public tiledKickButton {
public:
    static constexpr uint32_t kUndoDisabledColour = 0xC854626C;
    using tiledKickButton::tiledKickButton;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new tiledUndoRedoButton(*this); }
};

// The menus: the on image while the menu holds the focus (its popup is open).
class nTiledMenuBase : public COptionMenu, public nTiledButton {
public:
    nTiledMenuBase(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
        const TrueTypeFont* font, CDIB* second);
    void setDisabled(bool flag) override;
    void setMIDILearned(bool flag) override;
    // The popup is open or the frame's focus is here.
    bool isFocused() const;
    // The value as an entry index; negative values count as 0.
    int32_t currentIndex() const;
    // The label for the current state.
    virtual std::string labelText() const = 0;

protected:
    // The alternate-tag notice: the listener hears of this control under tag.
    void notifyWithTag(int32_t tag);
    // Background and label of the state.
    void drawTiled(CDrawContext* context, bool on, const std::string& label);
};

// Entries from "text" (parts between backslash-n pairs); the label is the current entry's text
// upper-cased.
class tiledMenu : public nTiledMenuBase {
public:
    tiledMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background, const TrueTypeFont* font,
        const char* text, bool invert = false, CDIB* second = nullptr);
    std::string labelText() const override;
    const std::vector<std::string>& getLabels() const { return labels; }
    void draw(CDrawContext* context) override;
    // Right-click and command-click are taken without opening.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new tiledMenu(*this); }

protected:
    std::vector<std::string> labels;
    bool invert = false;
};

// Side-chain source: "Int", "Ext" and, unless without MIDI, "MIDI"; labelled by index mod 3.
class tiledSCMenu : public nTiledMenuBase {
public:
    tiledSCMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
        const TrueTypeFont* font, bool withMidi = true, CDIB* second = nullptr);
    std::string labelText() const override;
    void setValue(float value) override;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new tiledSCMenu(*this); }
};

// One letter ('A' + value); a right-click or command-click with an alternate tag tells the
// listener under that tag instead of opening.
class tiledSOptionMenu : public nTiledMenuBase {
public:
    tiledSOptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
        const TrueTypeFont* font, int32_t alternateTag = -1, CDIB* second = nullptr);
    std::string labelText() const override;
    int32_t getAlternateTag() const { return alternateTag; }
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new tiledSOptionMenu(*this); }

protected:
    int32_t alternateTag;
};

// "COPY TO" over entries its owner supplies.
class tiledCopyToMenu : public nTiledMenuBase {
public:
    tiledCopyToMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
        const TrueTypeFont* font, CDIB* second = nullptr);
    std::string labelText() const override { return "COPY TO"; }
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new tiledCopyToMenu(*this); }
};

// Oversampling: "x1" .. "x16" and a submenu "Offline" ("As Realtime", "x1" .. "x16") that joins the
// menu's parent while the menu is attached.
class tiledOSMenu : public nTiledMenuBase {
public:
    tiledOSMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
        const TrueTypeFont* font, CDIB* second = nullptr);
    tiledOSMenu(const tiledOSMenu& other);
    ~tiledOSMenu() override;
    std::string labelText() const override;
    COptionMenu* getOfflineMenu() const { return offline; }
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new tiledOSMenu(*this); }

protected:
    COptionMenu* offline = nullptr;
    CViewContainer* offlineParent = nullptr;
};

// Listen mode: a symbol and "S/C EQ" .. "DIFF"; a right-click or command-click tells the listener
// its listen tag (a tag update) instead of opening.
class tiledListenMenu : public nTiledMenuBase {
public:
    tiledListenMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
        const TrueTypeFont* font, int32_t listenTag, CDIB* second = nullptr);
    tiledListenMenu(const tiledListenMenu& other);
    ~tiledListenMenu() override;
    std::string labelText() const override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new tiledListenMenu(*this); }

protected:
    int32_t listenTag;
    CDIB* symbolImage = nullptr;
};

// Graph kind: "FREQ", "TIME", "HISTORY"; the wheel steps through them.
class tiledGraphMenu : public nTiledMenuBase {
public:
    tiledGraphMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
        const TrueTypeFont* font, CDIB* second = nullptr);
    std::string labelText() const override;
    void draw(CDrawContext* context) override;
    using COptionMenu::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new tiledGraphMenu(*this); }
};

// A lock toggle with a menu of what it locks: a left click toggles the lock; other buttons open
// the menu, whose entries check and uncheck (bit i of the mask for entry i, 1 at start) without
// changing the toggle.
class tiledLockMenuButton : public nTiledMenuBase, public CControlListener {
public:
    tiledLockMenuButton(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
        const TrueTypeFont* font, CDIB* second = nullptr);
    // A copy reports its menu to itself.
    tiledLockMenuButton(const tiledLockMenuButton& other);
    std::string labelText() const override;
    uint32_t getLockMask() const { return lockMask; }
    void setLockMask(uint32_t mask);
    CControlListener* getListener() const override { return owner; }
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    void takeFocus() override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new tiledLockMenuButton(*this); }

    // The menu's own reports.
    void valueChanged(CControl* control) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;

protected:
    void checkEntries();
    CControlListener* owner = nullptr;
    uint32_t lockMask = 1;
    float valueBeforeMenu = 0;
};

// Three labels from its text (backslash-n between them), shown by value (0 .. 2, others label 1)
// on the off image. A left click steps 0 -> 1, 1 -> 2, 2 -> 1 and tells the listener under the
// alternate tag; a right-click or command-click while the value is not 0 opens "Relink" and the
// two copy entries.
class nLinkButton : public nTiledMenuBase {
public:
    nLinkButton(const CRect& size, CControlListener* listener, int32_t tag, CDIB* background,
        const TrueTypeFont* font, const char* text, int32_t alternateTag, CDIB* second = nullptr);
    std::string labelText() const override;
    const std::vector<std::string>& getLabels() const { return labels; }
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override { return new nLinkButton(*this); }

protected:
    std::vector<std::string> labels;
    int32_t alternateTag;
};

// Parts of a layout text between the two characters '\' and 'n'; null gives none.
std::vector<std::string> splitLayoutLines(const char* text);
