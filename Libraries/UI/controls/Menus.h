#pragma once
// Option and preset menus: a popup menu whose current entry is drawn as TrueType text (cut to fit
// with an ellipsis on request), with the library's state colours and wheel stepping; and the
// preset menus, which show the current preset's name in an embedded value text that also takes the
// typed-in name.
//
// Threads: values and entries change on the main thread; drawing runs on the drawing thread under
// the frame's view-tree lock. A value change raises the redraw flag; only drawing rebuilds the
// fitted text.
#include <atomic>
#include <cstdint>
#include <string>

#include "AtomicFlag.h"
#include "COptionMenu.h"
#include "ControlMixins.h"

class CDIB;
class CEQText;
class CTTText;
class TrueTypeFont;
class ValueTextEdit;
class VGEditor;

class nOptionMenu : public COptionMenu,
                    public CHighlightControl,
                    public nCanDisable,
                    public nCanMIDILearn,
                    public nCanLink,
                    public nCanMouseoverTooltip {
public:
    static constexpr size_t kDisplaySize = 256;

    nOptionMenu(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font, int alignment,
        float textSize, uint32_t textColour, int32_t style, VGEditor* editor, uint32_t disabledColour,
        uint32_t markerColour, bool showMarker);
    nOptionMenu(const nOptionMenu& other);
    ~nOptionMenu() override;

    // Virtual operations added, in this order (the mixin entries act the same).
    void setDisabled(bool flag) override;
    void setMIDILearned(bool flag) override;
    void setLinked(bool flag) override;
    virtual bool wasTextCut() const;

    // fit: draw the display text, cut to the width; useEditorText: the display text is the
    // editor's value text for the tag (not cut).
    void setFitText(bool fit, bool useEditorText);
    void setResetOnModifierClick(bool on) { resetOnModifierClick = on; }

    // nCanMouseoverTooltip: while the shown text had to be cut.
    bool hasMouseoverTooltip() override;
    int32_t getTooltipTag() override;

    void setValue(float value) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    using COptionMenu::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // The normal and the disabled text colour (0xAARRGGBB); marks the menu dirty. While another
    // thread draws, call it under the frame's view-tree lock.
    void setTextColours(uint32_t text, uint32_t disabledText);
    uint32_t getTextColour() const { return textColour; }
    uint32_t getDisabledColour() const { return disabledColour; }
    // The text colour by state (0xAARRGGBB).
    uint32_t stateColour() const;
    // The marker drawn after the text.
    static constexpr const char* kMarkerText = "\xC4\x8A";

protected:
    // Rebuilds the display text when the redraw flag is raised (drawing thread only).
    void refreshDisplayText();

    const TrueTypeFont* font;
    CDIB* textImage = nullptr;
    CDIB* markerImage = nullptr;
    uint32_t textColour;
    uint32_t disabledColour;
    uint32_t markerColour;
    int alignment;
    int textSize;
    AtomicFlag redrawFlag;
    char displayText[kDisplaySize] = {};
    std::atomic<bool> fitText{false};
    std::atomic<bool> textWasCut{false};
    std::atomic<bool> useEditorText{false};
    bool showMarker;
    bool resetOnModifierClick = false;
    VGEditor* editor;
};

class nOptionMenuFilterSlope : public nOptionMenu {
public:
    nOptionMenuFilterSlope(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
        int alignment, float textSize, uint32_t textColour);
    nOptionMenuFilterSlope(const nOptionMenuFilterSlope& other);
    ~nOptionMenuFilterSlope() override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    CDIB* unitImage = nullptr;
};

// A menu of presets that carries the folder they come from.
class CPresetSubMenu : public COptionMenu {
public:
    CPresetSubMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background = nullptr,
        CBitmap* bgWhenClick = nullptr, int32_t style = 0);
    CPresetSubMenu(const CPresetSubMenu& other);

    // Added after COptionMenu's operations; empty here.
    virtual void setPresetName(const char* text);

    void setFolderPath(const std::string& path) { folderPath = path; }
    const std::string& getFolderPath() const { return folderPath; }

    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    std::string folderPath;
};

// The shared part of the preset menus: the embedded name text over the whole view.
class PresetMenuBase : public CPresetSubMenu, public CHighlightControl {
public:
    PresetMenuBase(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, int32_t style);
    PresetMenuBase(const PresetMenuBase& other);
    ~PresetMenuBase() override;

    // The embedded text shows the name.
    void setPresetName(const char* text) override;
    // -1: no entry is current (none carries the tick).
    void setValue(float value) override;
    // A right click, or a command click, edits the name; other clicks open the popup.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    void draw(CDrawContext* context) override;
    // The embedded text joins the same parent, so that it finds the frame for typed entry.
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;

    ValueTextEdit* getNameText() const { return nameText; }

protected:
    ValueTextEdit* nameText = nullptr;
};

class CPresetMenu : public PresetMenuBase {
public:
    CPresetMenu(const CRect& size, CControlListener* listener, int32_t tag, CDIB* fontBitmap, int32_t textTag,
        CBitmap* background);
    CPresetMenu(const CPresetMenu& other);
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
};

class CTTPresetMenu : public PresetMenuBase {
public:
    CTTPresetMenu(const CRect& size, CControlListener* listener, int32_t tag, int32_t textTag,
        const TrueTypeFont* font);
    CTTPresetMenu(const CTTPresetMenu& other);
    // None of the last four entries (the fixed load, save, save-as-default and reset items) shows
    // the tick: from there the value becomes -1 before the popup opens.
    void takeFocus() override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
};

// A boxed variant; its popup has no last-four rule.
class CTTPresetMenu2 : public CTTPresetMenu {
public:
    using CTTPresetMenu::CTTPresetMenu;
    void takeFocus() override;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
};
