#pragma once
// Composite controls: rows that show one parameter as a label, a value control and a thin line
// fader (control blocks, filter blocks), and the caliper slider, a vertical fader drawn as a small
// box with a pointer along a level-meter scale, with its value text under the box.
#include <cstdint>
#include <mutex>
#include <vector>

#include "CGViewContainer.h"
#include "ControlMixins.h"
#include "Faders.h"

class CControl;
class CStaticTextLabel;
class CTextValueButton;
class CTTText;
class SLineFader;
class TrueTypeFont;
class VGEditor;
class nOptionMenu;
class nOptionMenuFilterSlope;

// Children made in the constructor and added to the block when it is attached (once); children
// never added are released with the block.
class CompositeBlock : public CGViewContainer {
public:
    CompositeBlock(const CRect& size, CViewContainer* parent);
    ~CompositeBlock() override;

    bool attached(CView* parent) override;
    bool isTypeOf(const char* className) const override;

protected:
    // In the order they are added.
    void addChild(CView* view);
    void dropChild(CView* view);

    std::vector<CView*> pending;
    bool childrenAdded = false;
};

class ControlBlock : public CompositeBlock {
public:
    enum : int { kSetupStyle = 4, kNoLabel = 8 };
    enum : int { kTextValue = 0, kTextValue1 = 1, kOnOffButton = 2, kMenu = 3, kMenuWithoutLabel = 11 };

    // labelText null: the editor's tag name. flags: kSetupStyle, kNoLabel and the value control's
    // type; text: the fader's markers (type 0) or the menu's entries (types 3 and 11).
    ControlBlock(const CRect& size, CControlListener* listener, int32_t tag, CViewContainer* parent, VGEditor* editor,
        float faderTravelScale, float step, const TrueTypeFont* font, const char* labelText, int flags,
        const char* text, bool toggleReset, int faderHeight, int steps);

    // Added after the container's operations, in this order.
    virtual void setDragScaling(int steps, float step);
    virtual void setMarkers(const char* text);

    bool isTypeOf(const char* className) const override;

    CStaticTextLabel* getLabel() const { return label; }
    CControl* getValueControl() const { return valueControl; }
    SLineFader* getFader() const { return fader; }

protected:
    CStaticTextLabel* label = nullptr;
    CControl* valueControl = nullptr;
    SLineFader* fader = nullptr;
};

class FilterControlBlock : public CompositeBlock {
public:
    // Tags: tag (on/off), tag + 1 (frequency), tag + 2 (slope).
    FilterControlBlock(const CRect& size, CControlListener* listener, int32_t tag, CViewContainer* parent,
        VGEditor* editor, float slopeStep, const TrueTypeFont* font, int slopeSteps);

    bool isTypeOf(const char* className) const override;

    CTextValueButton* getButton() const { return button; }
    CStaticTextLabel* getSlopeLabel() const { return slopeLabel; }
    CTTText* getFrequencyText() const { return frequencyText; }
    CTTText* getSlopeText() const { return slopeText; }
    SLineFader* getFrequencyFader() const { return frequencyFader; }

protected:
    CTextValueButton* button = nullptr;
    CStaticTextLabel* slopeLabel = nullptr;
    CTTText* frequencyText = nullptr;
    CTTText* slopeText = nullptr;
    SLineFader* frequencyFader = nullptr;
};

// The filter block with a menu of slopes in place of the slope's value text.
class FilterControlBlock2 : public FilterControlBlock {
public:
    FilterControlBlock2(const CRect& size, CControlListener* listener, int32_t tag, CViewContainer* parent,
        VGEditor* editor, const TrueTypeFont* font);

    bool isTypeOf(const char* className) const override;
    nOptionMenuFilterSlope* getSlopeMenu() const { return slopeMenu; }

protected:
    nOptionMenuFilterSlope* slopeMenu = nullptr;
};

class ScalableLFControlBlock : public CompositeBlock {
public:
    ScalableLFControlBlock(const CRect& size, CControlListener* listener, int32_t tag, CViewContainer* parent,
        VGEditor* editor, float faderTravelScale, float step, const TrueTypeFont* font, const char* labelText,
        const char* markerText, int steps);

    virtual void setMarkers(const char* text);
    bool isTypeOf(const char* className) const override;

    CStaticTextLabel* getLabel() const { return label; }
    CTTText* getValueText() const { return valueText; }
    SLineFader* getFader() const { return fader; }

protected:
    CStaticTextLabel* label = nullptr;
    CTTText* valueText = nullptr;
    SLineFader* fader = nullptr;
};

// Where a normalized parameter value sits on the caliper's meter scale (0 bottom, 1 top) between
// dB limits, and back. Equal limits put every value at the limit's place and every place at 0.
float caliperPositionOf(float value, float minDb, float maxDb);
float caliperValueAt(float position, float minDb, float maxDb);

// The control's value is always the parameter's normalized value; the caliper's place on the scale
// is kept beside it.
class CaliperSlider : public nFader, public nCanLink {
public:
    static constexpr int kLabelBytes = 36;

    CaliperSlider(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
        const TrueTypeFont* font, float minDb, float maxDb, bool labelOnLeft, const char* labelText, int zoomTag,
        int style, bool centreDetent);
    ~CaliperSlider() override;

    // Added after nFader's operations, in this order (the mixin entries act the same).
    void setMIDILearned(bool flag) override;
    void setLinked(bool flag) override;

    void setValue(float value) override;
    void setDefaultValue(float value) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    using nFader::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    bool isTypeOf(const char* className) const override;

    float getPosition() const;
    CRect getCaliperRect() const;
    const char* getLabelText() const { return labelText; }
    CTTText* getValueText() const { return valueText; }
    int getZoomTag() const { return zoomTag; }

protected:
    // The label's colour by state.
    virtual uint32_t labelColour() const;
    // Places the caliper (and the value text, once attached) at the position of v.
    void placeAt(float v);
    // Mouse-ups for the views that took this press's extra mouse-downs.
    void releaseOverlapped(CPoint& where);

    bool labelOnLeft;
    float maxDb, minDb;
    char labelText[kLabelBytes] = {};
    const TrueTypeFont* labelFont;
    mutable std::mutex caliperMutex;
    CRect caliper;
    float position = 0;
    CDIB* labelImage = nullptr;
    int scaleType = 0;
    int zoomTag;
    CTTText* valueText = nullptr;
    float startPosition = 0;
    std::vector<CView*> overlapped;  // held while their press lasts
};

class TintableCaliperSlider : public CaliperSlider {
public:
    TintableCaliperSlider(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
        const TrueTypeFont* font, float minDb, float maxDb, bool labelOnLeft, const char* labelText, int zoomTag,
        int style, bool centreDetent, int tintColour);

    // Added: the label in the tint colour.
    virtual void setTinted(bool on);
    bool isTinted() const { return tinted.load(); }
    bool isTypeOf(const char* className) const override;

protected:
    uint32_t labelColour() const override;

    int tintColour;
    std::atomic<bool> tinted{false};
};
