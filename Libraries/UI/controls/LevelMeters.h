#pragma once
// Level and gain-reduction meters. Levels are linear gains (1.0 is 0 dB; 8.0, about +18 dB, is the
// top of the scale). CVU draws in software into pixel layers with the bitmap pixel font; the
// others draw with the toolkit's primitives and the shared text drawer.
//
// Threads: the owner feeds levels and options on its thread; drawing runs on the drawing thread.
// Each meter keeps what both sides touch under its own mutex; its layers belong to drawing.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "CControl.h"
#include "Labels.h"
#include "PixelFont.h"

class CDIB;
class TrueTypeFont;

// Where a level sits on a bar of height pixels, measured down from the bar's top, and back. The
// gain-reduction curve spreads the range around 0 dB.
float meterLevelToPixel(bool grMode, float level, float height, float power);
float meterPixelToLevel(bool grMode, float pixel, float height, float power);

// "%.1f" of offset + 20 log10(gain), or "-inf" for silence (a gain of 0, below 0 or not a number).
std::string meterDbText(float gain, float offsetDb = 0, const char* format = "%.1f");

class CVU : public CControl {
public:
    CVU(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* pixelFontStrip, long zoomTag,
        bool hasGRMeter);
    ~CVU() override;

    // Virtual operations added to CControl's, in this order.
    virtual float valueToPixel(float level);
    virtual float pixelToValue(float pixel);
    // Rebuilds the scale layers when asked to (drawing thread).
    virtual void drawScale();
    virtual void setGRMode(bool on);
    virtual bool isGRMode();
    // The gain-reduction range in dB while the scale shows gain reduction, else 0.
    virtual double getGRRange();
    // A new size; the layers are remade at the next draw.
    virtual void resize(const CRect& rect);

    void setLevels(int channelMode, float levelL, float levelR, float grL, float grR, float peakInL, float peakInR);
    void setOptions(int bits);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    bool isTypeOf(const char* className) const override;

    // Snapshot of the settings and held values, for the owner and tests.
    struct State {
        int channelMode;
        float levelL, levelR, peakL, peakR, grL, grR, grPeakL, grPeakR;
        int options, dbOffset, peakMode;
        double peakExpiry;
        bool grView, autoRange, altPeakColour;
        double power, grRangeInitial, grRange;
        long width, meterHeight;
    };
    State getState() const;
    // The last composed picture (drawing thread), one row taller than the control.
    const CDIB* getOutput() const { return outputLayer; }
    bool hasFont() const { return font && !font->isEmpty(); }

protected:
    // Holding mutex.
    void makeLayers();
    void releaseLayers();
    void drawPixelString(CDIB* target, int x, int y, const std::string& text, uint32_t colour) const;
    int pixelStringWidth(const std::string& text) const;
    float levelToPixelLocked(float level) const;
    // Peaks past their hold fall to the levels; one channel shows on both sides.
    void settlePeaksLocked();

    // Drawing's first steps: false, and the control clean, without a context or an area; remakes
    // stale layers (taking mutex) and the scale.
    bool prepareDraw(CDrawContext* context);

    mutable std::mutex mutex;
    int channelMode = 2;
    float levelL = 0, levelR = 0;
    float peakL = 0, peakR = 0;
    float grL = 1, grR = 1;
    float grPeakL = 1, grPeakR = 1;
    int options = 0;
    int dbOffset = 0;
    int peakMode = 0;
    double peakExpiry = 0;
    bool redrawScale = true;
    bool hasGRMeter;
    bool grView = false;
    long zoomTag;
    double power = 5.6;
    double grRangeInitial = 1.5, grRange = 1.5;
    long width = 0, meterHeight = 0;
    CDIB* backgroundLayer = nullptr;
    CDIB* unlitLayer = nullptr;
    CDIB* litLayer = nullptr;
    CDIB* outputLayer = nullptr;
    std::unique_ptr<PixelFont> font;
    int barWidth = 19, barGap = 4, rightMargin = 10, topMargin = 18;
    int bottomReserve = 38;
    bool autoRange = false;
    bool altPeakColour = false;
    std::atomic<bool> layersStale{false};
};

// The same meter drawn with vector text and anti-aliased bars.
class CTTVU : public CVU {
public:
    CTTVU(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font, long zoomTag,
        bool hasGRMeter);
    ~CTTVU() override;

    void drawScale() override;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;

protected:
    const TrueTypeFont* ttFont;
    static constexpr int kLabelSlots = 14;
    CDIB* labelImages[kLabelSlots] = {};
    CDIB* valueImages[4] = {};
};

// A small pixel-font text for a meter value, written by the meter's owner.
class CMeterText : public CControl {
public:
    CMeterText(const CRect& size, int32_t tag, CBitmap* pixelFontStrip);

    // The owner's text (cut to 31 bytes). Any thread.
    void setText(const char* text);
    std::string getText() const;
    bool isHeld() const { return held.load(std::memory_order_acquire); }

    void setValue(float value) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;

protected:
    std::unique_ptr<PixelFont> font;
    std::atomic<bool> held{false};
    mutable std::mutex textMutex;
    char text[32] = {};
};

// The lowest gain of the last five seconds, for the gain-reduction meters: the owner's thread
// notes gains, drawing reads what is held.
class GainReductionHold {
public:
    // A gain below the held one, or any gain once the hold has run out, is held anew.
    void note(float gain);
    float held() const;
    // Drawing: once the hold has run out the current gain is held; the held gain.
    float refresh(float current);

private:
    mutable std::mutex mutex;
    float value = 1;
    double expiry = 0;
};

// A horizontal gain-reduction bar with its held minimum and a dB text.
class clipGRmeter : public CControl {
public:
    clipGRmeter(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font);
    ~clipGRmeter() override;

    // A gain (1 = no reduction); a new minimum is held for five seconds.
    void setValue(float gain) override;
    float getHeldValue() const;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;

protected:
    const TrueTypeFont* font;
    CDIB* textImage = nullptr;
    GainReductionHold hold;
};

// A vertical gain-reduction bar with a dB scale and its held value.
class miniGRmeter : public CControl {
public:
    miniGRmeter(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font);
    ~miniGRmeter() override;

    void setValue(float gain) override;
    float getHeldValue() const;
    // Layout units per point of the bar's geometry (1 by default).
    void setScale(float scale) { drawScale.store(scale); }
    // The bar's pixel for a gain.
    float gainToPixel(float gain) const;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;

protected:
    const TrueTypeFont* font;
    CDIB* heldImage = nullptr;
    CDIB* scaleImages[6] = {};
    std::atomic<float> drawScale{1};
    GainReductionHold hold;
};

// A dot that lights while a release is active (value not 0).
class ReleaseLED : public CControl {
public:
    ReleaseLED(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font);
    ~ReleaseLED() override;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;

protected:
    const TrueTypeFont* font;
    CDIB* image = nullptr;
};

// A loudness reading: a number, a space and a unit. With "LUFS" or "LKFS" the number is coloured
// by loudness (its hue runs with the value over 0 to -80) at size 16; other units at size 12.
class loudnessMeterView : public CStaticTextLabel {
public:
    loudnessMeterView(const CRect& size, const TrueTypeFont* font, const char* unit);
    ~loudnessMeterView() override;

    // The loudness in its unit (written where the meter is fed, read while drawing).
    void setValue(float value) override;
    void setUnit(const char* unit);
    std::string getUnit() const;
    // The number's colour (0xAARRGGBB) for a loudness in a unit.
    static uint32_t numberColour(float value, const std::string& unit);
    static bool isLoudnessUnit(const std::string& unit);

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;

protected:
    mutable std::mutex unitMutex;
    std::string unit;
    CDIB* unitImage = nullptr;
};
