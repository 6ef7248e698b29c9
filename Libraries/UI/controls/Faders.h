#pragma once
// Faders: a slider dragged by the combined mouse movement from where the drag began, with a fine
// modifier, an optional centre detent, snapping to marker values, a reset modifier and a double
// click that jumps; the cursor hides while dragging. The line faders draw rows of thin bars from
// two pixel layers instead of a handle bitmap.
//
// Threads: mouse, wheel, setValue, setViewSize and setters on the main thread; drawing on the
// drawing thread, which alone makes and remakes the layers. The view's rectangle changes on the
// main thread under the view-tree lock; the layers follow at the next frame.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "AtomicFlag.h"
#include "CSlider.h"
#include "ControlMixins.h"

class CDIB;

// Comma-separated numbers as atof reads them, repeated commas skipped; sorted ascending.
std::vector<float> parseMarkerList(const char* text);

class nFader : public CSlider, public CHighlightControl, public nControlMouse, public nCanMIDILearn {
public:
    nFader(const CRect& size, CControlListener* listener, int32_t tag, const char* markerText, CBitmap* handleBitmap,
        int32_t style, bool centreDetent, bool fullTravel, bool snapInverted, CBitmap* secondHandleBitmap);
    nFader(const nFader& other);
    ~nFader() override;

    // Added after CSlider's operations.
    virtual bool keepMouseInFrame(const CPoint& point);

    // The value and the value drawn.
    void setValue(float value) override;
    float getDisplayValue() const { return displayValue.load(std::memory_order_acquire); }
    int32_t getDragMode() const { return dragMode; }
    bool isDragging() const { return dragging; }
    const std::vector<float>& getMarkers() const { return markers; }
    // The drag mode of a mouse event: 2 left button, 16 fine, 64 alt, or-ed with 130 for the right
    // button or the command key.
    static int32_t dragModeFor(CButtonState buttons);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    using CSlider::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    // The drag span: the travel, shortened for the detent's hold.
    double dragSpan() const;
    // The detent mapping and its inverse (the raw position that gives a value).
    float detentMapped(float raw) const;
    float rawFor(float value) const;
    void rebaseOrigin(const CPoint& where);
    // A press of any drag button at where starts a drag, its start and origin already set: the
    // cursor hides, the edit begins and the press moves the value unless it is a fine one.
    CMouseEventResult beginDrag(CPoint& where, const CButtonState& buttons);
    // Whether a move goes on with the drag; a move with its buttons released ends it.
    bool dragContinues(const CButtonState& buttons);
    void notifyIfChanged(float before);
    float snapped(float value) const;

    float startValue = 0;
    double originX = 0, originY = 0;
    std::atomic<float> displayValue{0};
    int32_t dragMode = 0;
    bool centreDetent;
    bool snapInverted;
    bool dragging = false;
    std::vector<float> markers;
    CPoint mouseDownPoint;
    CBitmap* handleBitmap;
    CBitmap* secondHandleBitmap;
};

class nFaderH : public nFader {
public:
    using nFader::nFader;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
};

// Bars in 0..255 channels.
struct BarColour {
    int red = 0, green = 0, blue = 0;
    static BarColour fromRGB(uint32_t rgb) { return {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)}; }
    bool operator==(const BarColour&) const = default;
};

class LineFader : public nFader, public nCanDisable, public nCanLink {
public:
    LineFader(const CRect& size, CControlListener* listener, int32_t tag, const char* markerText, bool centreDetent,
        int32_t style, bool snapInverted);
    LineFader(const LineFader& other);
    ~LineFader() override;

    // Added after nFader's operations, in this order (the mixin entries act the same).
    virtual void renderLayers();
    void setDisabled(bool flag) override;
    void setMIDILearned(bool flag) override;
    void setLinked(bool flag) override;

    // The rectangle changes at once (under the view-tree lock) and the travel follows; the
    // layers are remade by the next draw.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    bool checkUpdate(const CRect& updateRect) const override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    using nFader::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // The bar colour by state.
    BarColour stateBarColour() const;
    // Drawing thread.
    CDIB* getValueLayer() const { return valueLayer; }
    CDIB* getBackLayer() const { return backLayer; }
    std::vector<float> getDrawnMarkers() const;

protected:
    bool isHorizontal() const { return (style & kHorizontal) != 0; }
    void dropLayers();
    // Draws the bars of both layers: pitch 2u, thickness u, marker bars 3 pixels wide; with
    // bipolar the first bar at or beyond the middle is a centre mark in the bar colour.
    void renderBars(float u, BarColour bar, bool bipolar);
    // The part of the view the value covers (whole points), and whether there is one.
    bool valuePart(float value, bool bipolar, CRect& part) const;

    CDIB* valueLayer = nullptr;
    CDIB* backLayer = nullptr;
    AtomicFlag layersDirty;
    AtomicFlag resizePending;
    mutable std::mutex markerMutex;
    std::vector<float> drawnMarkers;
    uint32_t barColour = 0x4E9ACCu;
    uint32_t markerColour = 0x4A210Cu;
};

class SLineFader : public LineFader {
public:
    SLineFader(const CRect& size, CControlListener* listener, int32_t tag, const char* markerText,
        uint32_t backgroundWord, int32_t style, bool bipolar, uint32_t barColour, bool centreDetent);
    SLineFader(const SLineFader& other);

    // Appends the numbers to the drawn markers (kept ascending) and marks the view dirty.
    void setMarkers(const char* text);
    // Bipolar keeps the default before it (and makes 0.5 the default); off gives it back.
    void setBipolar(bool on);
    bool isBipolarRequested() const { return bipolarRequested.load(); }

    void renderLayers() override;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    // Device pixels per bar unit on this context.
    static float barUnit(CDrawContext* context);

    uint32_t backgroundWord;
    bool bipolarDrawn = false;
    std::atomic<bool> bipolarRequested{false};
    float savedDefault;
    BarColour layerKey;
    int layerWidth = 0, layerHeight = 0;
};
