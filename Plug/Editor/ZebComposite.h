#pragma once
// The maker's composite rows: a right-aligned label left of a colon position and one editor
// control right of it (nZebControlText), two linked value texts under one label
// (nZebDualControlText), and the two small selectors used as editors inside them: a strip of
// labelled buttons (ZebSelectorButtonStrip) and a five-key accidental selector.
//
// Threads: construction, mouse and resizing on the main thread (resizes under the view-tree lock);
// values also from the refresh; drawing on the drawing thread, which alone makes and drops the
// cached bitmaps and text images.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "CControl.h"
#include "CGViewContainer.h"
#include "Labels.h"

class CDIB;
class CTTText;
class TrueTypeFont;
class VGEditor;

// The segments of text between the two characters backslash and n, exactly count of them:
// segments beyond count are dropped, missing ones are empty. A text ending in the separator has
// one further, empty segment. A null text gives count empty strings.
std::vector<std::string> splitTextLines(const char* text, int count);

// The composites' label: a static label whose colour may change while another thread draws it.
class ZebRowLabel : public CStaticTextLabel {
public:
    ZebRowLabel(const CRect& size, const char* text, const TrueTypeFont* font, int alignment, int textSize,
        uint32_t colour);

    // True when the colour changed (the label is then marked dirty).
    bool setColour(uint32_t colour);
    uint32_t getLabelColour() const { return labelColour.load(std::memory_order_acquire); }

    void draw(CDrawContext* context) override;

protected:
    std::atomic<uint32_t> labelColour;
};

class nZebControlText : public CGViewContainer {
public:
    // The low byte of the type selects the editor; for menus the upper 16 bits carry the menu style.
    enum ControlTextType : int32_t {
        kValueText = 0,
        kValueTextUnit = 1,
        kOnOffButton = 2,
        kMenu = 3,
        kNameText = 4,
        kDynamicMenu = 6,
        kDualText = 7,
        kMultiLineText = 9,
        kLineFader = 10,
        kBipolarLineFader = 11,
        kSelectorStrip = 12,
        kAccidentals = 13,
        kMenuWithTriangle = 14,
        kStrokedButton = 15,
    };
    static constexpr CCoord kRowHeight = 20;
    static constexpr CCoord kColonGap = 6;
    static constexpr size_t kMaxLabelBytes = 252;

    // parent: the container the composite is built for (its frame is the composite's). labelText
    // null: the editor's name of the tag in capitals. colonPosition 0: the middle of the width.
    // clickTag -1: clicks no child takes are not bracketed as an edit.
    nZebControlText(const CRect& size, CControlListener* listener, int32_t tag, CViewContainer* parent,
        VGEditor* editor, float step, float colonPosition, const TrueTypeFont* font, const char* labelText,
        int32_t type, const char* text, bool flag, int count, int32_t buildMenuTag, int32_t clickTag, int fontSize);
    ~nZebControlText() override;

    // Added after the container's operations, in this order.
    virtual CStaticTextLabel* getLabel();
    virtual void setLabelColour(uint32_t colour);
    // For a value-text editor: its drag scaling with multiplier 1.
    virtual void setDragScaling(int steps, float step);
    // The editor view (a control, or for the dual text a container); null for a label-only row.
    virtual CView* getControl();

    // Adds the label and the editor as children (once).
    bool attached(CView* parent) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

    int32_t getType() const { return type; }
    float getColonPosition() const { return colonPosition; }
    int32_t getClickTag() const { return clickTag; }
    // The colon's x for a width: the given position, or half the width when it is 0.
    CCoord colonFor(CCoord width) const;
    // Where the editor of this type sits in a composite of that width (composite coordinates).
    CRect editorRectFor(CCoord width) const;

protected:
    CControlListener* rowListener;
    ZebRowLabel* label = nullptr;
    CView* editorView = nullptr;
    float colonPosition;
    int32_t clickTag;
    int32_t type;
    int count;
    bool childrenAdded = false;
    bool clickBracketOpen = false;
};

class nZebDualControlText : public CGViewContainer {
public:
    // linkTag -1: no link button. snapTag -1: plain value texts; else snapping ones that report to
    // snapTag and snapTag + 1. single without snapping: no second text. The second text has tag + 1.
    nZebDualControlText(const CRect& size, CControlListener* listener, int32_t tag, int32_t linkTag,
        CViewContainer* parent, float step, VGEditor* editor, const TrueTypeFont* font, const char* labelText,
        bool flag, int count, int32_t snapTag, bool single);
    ~nZebDualControlText() override;

    // Added after the container's operations, in this order.
    virtual CStaticTextLabel* getLabel();
    // Each value text's drag scaling with multiplier 1.
    virtual void setDragScaling(int steps, float step);

    bool attached(CView* parent) override;

    CTTText* getFirstText() const { return first; }
    CTTText* getSecondText() const { return second; }
    CControl* getLinkButton() const { return linkButton; }

protected:
    ZebRowLabel* label = nullptr;
    CTTText* first = nullptr;
    CTTText* second = nullptr;
    CControl* linkButton = nullptr;
    bool childrenAdded = false;
};

// A row of n labelled cells; the value is the index of the selected one. Without cells it draws
// nothing and takes no clicks.
class ZebSelectorButtonStrip : public CControl {
public:
    enum HighlightMode : int32_t { kNoBar = -1, kBarAtBottom = 0, kBarAtTop = 1 };

    // Colours: texts 0xAARRGGBB, cells 0xAARRGGBB (turned into the drawing order for the bitmaps).
    ZebSelectorButtonStrip(const CRect& size, CControlListener* listener, int32_t tag, int32_t numButtons,
        const char* labelsText, float textOffset, const TrueTypeFont* font, uint32_t selectedTextColour,
        uint32_t normalTextColour, uint32_t normalCellColour, int32_t highlightMode, int fontSize,
        uint32_t selectedCellColour);
    ZebSelectorButtonStrip(const ZebSelectorButtonStrip& other);
    ~ZebSelectorButtonStrip() override;

    int32_t getNumButtons() const { return numButtons; }
    const std::vector<std::string>& getLabels() const { return labels; }
    int getFontSize() const { return fontSize; }
    int32_t getHighlightMode() const { return highlightMode; }
    float getTextOffset() const { return textOffset; }
    uint32_t getSelectedTextColour() const { return selectedTextColour; }
    uint32_t getNormalTextColour() const { return normalTextColour; }
    uint32_t getNormalCellColour() const { return normalCellColour; }
    uint32_t getSelectedCellColour() const { return selectedCellColour; }
    // The cell under x (parent coordinates), clamped; -1 without cells or width.
    int32_t cellAt(CCoord x) const;
    // The selected index the value stands for, or -1 when it names no cell.
    int32_t selectedIndex() const;

    // The cell bitmaps follow the new size at the next draw.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    void dropCellBitmaps();

    int32_t numButtons;
    int fontSize;
    uint32_t selectedTextColour;
    uint32_t normalTextColour;
    uint32_t normalCellColour;
    uint32_t selectedCellColour;
    int32_t highlightMode;
    const TrueTypeFont* font;
    float textOffset;
    std::vector<std::string> labels;
    // Drawing thread.
    std::vector<CDIB*> labelImages;
    CDIB* normalCell = nullptr;
    CDIB* selectedCell = nullptr;
    CCoord cellWidth = 0, cellHeight = 0;
    float cellScale = 0;
};

// Five keys (C#/Db, D#/Eb, F#/Gb, G#/Ab, A#/Bb): the value is a 5-bit mask, bit i set shows key
// i's flat name. A click toggles the key under it.
class AccidentalSelector : public CControl {
public:
    static constexpr const char* kSharpNames[5] = {"C#", "D#", "F#", "G#", "A#"};
    static constexpr const char* kFlatNames[5] = {"Db", "Eb", "Gb", "Ab", "Bb"};
    static constexpr uint32_t kTextColour = 0xff8bafc6u;

    AccidentalSelector(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font);
    AccidentalSelector(const AccidentalSelector& other);
    ~AccidentalSelector() override;

    // The names shown now, key by key.
    std::vector<std::string> shownNames() const;
    int32_t mask() const;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    const TrueTypeFont* font;
    CDIB* images[5] = {};
};
