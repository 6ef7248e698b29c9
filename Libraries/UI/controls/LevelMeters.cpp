/*
 * Turns gains into pixels and paints level, gain-reduction and loudness meters. In CVU, setters
 * store levels, options and held peaks under a mutex and mark the view dirty; the next draw
 * remakes the layers after a size change, settles expired peaks, then paints bars, peak lines and
 * texts. CTTVU shares that state but paints its bars anew each frame and uses a TrueType font. Two
 * small gain-reduction meters keep their lowest recent gain in a GainReductionHold, fed by
 * setValue and read by draw. Methods ending in Locked expect the mutex to be held; those that lock
 * it must be called without it.
 */
#include "LevelMeters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CDIB.h"
#include "CDrawContext.h"
#include "ControlText.h"
#include "DibRaster.h"
#include "Services.h"
#include "StaticTextLabelCache.h"

namespace {

// A null className matches nothing, so isTypeOf can pass its argument on unchecked.
bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

// Seconds, the unit of kPeakHold, so expiry times are a plain sum of the two.
double nowSeconds()
{
    return double(appkit::clock().milliseconds()) / 1000.0;
}

// Seconds a peak stays up after it was last raised. The comparisons with the expiry time are
// strict, so it falls on the first draw after that time.
constexpr double kPeakHold = 5.0;
// The gain at the top of both curves, about 18.06 dB. Higher levels are clamped to it and stand at
// pixel 0.
constexpr float kMeterTop = 8.0f;

// Scale labels in dB by option type; the gain-reduction view of type 0 has its own.
constexpr int kLevelLabels[4][13] = {
    {18, 14, 10, 5, 0, -6, -12, -20, -28, -39, -53, -73, -107},
    {30, 25, 20, 14, 7, 0, -9, -18, -30, -44, -62, -87, -130},
    {32, 27, 21, 15, 8, 0, -8, -18, -30, -45, -63, -90, -135},
    {38, 33, 28, 22, 16, 9, 0, -9, -20, -34, -51, -76, -118},
};
constexpr int kGRLabels[13] = {18, 0, -1, -2, -3, -4, -5, -6, -7, -9, -12, -18, -30};
// Half the width of the gap each scale line leaves around the middle, where the labels stand. Five
// entries at a spacing of 3 rows make a pattern that repeats every 15 rows.
constexpr int kTickLengths[5] = {11, 13, 15, 15, 13};
// Subtracted from a label before it becomes a gain, and added to the dB text of a peak. The first
// label of each row less its offset is 18 dB (30 - 12, for example), a gain of 7.94 and just under
// kMeterTop, so the top label stays on the scale. Labels and offsets must be changed together.
constexpr int kDbOffsets[4] = {0, 12, 14, 20};
// Exponents of the level curve by option type. A larger one gives quiet levels more room: gain
// 0.01 stands at 0.30 of the height above the bottom with 5.6 and at 0.40 with 7.2.
constexpr double kPowers[4] = {5.6, 7.2, 7.5, 7.0};
// Starting ranges in dB, picked by option bits 5 and 6; setLevels may double them from there.
constexpr double kGRRanges[4] = {1.5, 3, 6, 12};

// Line colours (red in bits 0-7) and pixel-font colours (0x00RRGGBB).
constexpr uint32_t kTickColour = 0x404040;
constexpr uint32_t kUnlitRowColour = 0x3A3A3A;
// With red in the low byte this is red 87, green 133, blue 166, the channels CTTVU::draw passes as
// separate numbers. The two places must agree for both meters to look alike.
constexpr uint32_t kLitRowColour = 0xA68557;
constexpr uint32_t kPeakLineColour = 0x0F3A8B;
constexpr uint32_t kAltPeakLineColour = 0x00FFFF;
constexpr uint32_t kLabelColour = 0x848484;
constexpr uint32_t kDimTextColour = 0x404040;
// The colour of kPeakLineColour with its bytes in the other order, because the pixel font takes
// red in the high byte.
constexpr uint32_t kGRTextColour = 0x8B3A0F;

// Copies the rows and bytes both layers have, so layers of different height are fine. Both must
// use the same pixel layout, since the bytes are moved unconverted.
void copyLayer(const CDIB* from, CDIB* to)
{
    if (!from || !to || !from->hasPixels() || !to->hasPixels())
        return;
    const int rows = std::min(from->getHeight(), to->getHeight());
    const size_t bytes = size_t(std::min(from->getRowBytes(), to->getRowBytes()));
    for (int y = 0; y < rows; ++y)
        std::memcpy(to->row(y), from->row(y), bytes);
    to->pixelsChanged();
}

// Row y of to takes columns [x0, x1) of row y of from; rows and columns outside either layer are
// skipped.
void copyRowPart(const CDIB* from, CDIB* to, int y, int x0, int x1)
{
    // The caller reports the change with pixelsChanged once after its last row, not here for each
    // part.
    if (y < 0 || y >= from->getHeight() || y >= to->getHeight())
        return;
    x0 = std::max(x0, 0);
    x1 = std::min({x1, from->getWidth(), to->getWidth()});
    if (x1 > x0)
        std::memcpy(to->row(y) + x0, from->row(y) + x0, size_t(x1 - x0) * 4);
}

// Takes y0 and y1 in either order, since a gain bar may run up or down from the line of gain 1,
// and fills both end rows.
void fillColumns(CDIB* dib, int x0, int x1, int y0, int y1, uint32_t colour)
{
    if (y0 > y1)
        std::swap(y0, y1);
    for (int y = y0; y <= y1; ++y)
        drawDibLine(dib, x0, y, x1, y, colour);
}

} // namespace

// ---- curves ----------------------------------------------------------------------------------

float meterLevelToPixel(bool grMode, float level, float height, float power)
{
    // NaN counts as silence; without this test it would pass through clamp and reach the
    // conversion to int in the callers.
    const double l = std::isnan(level) ? 0.0 : std::clamp(double(level), 0.0, double(kMeterTop));
    double d;
    if (!grMode) {
        // Example: level 1 with power 5.6 gives (1/8)^(1/5.6) = 0.69, so the result is 0.31 of the
        // height.
        d = std::pow(l / kMeterTop, 1.0 / power);
    } else if (l <= 0) {
        // The two ends are set directly, because the formula below divides by (kMeterTop - l) * l,
        // which is 0 at both.
        d = 0;
    } else if (l >= kMeterTop) {
        d = 1;
    } else {
        // Centred on 0.9, where t is 0, e is 0.5 and d is 0.71. Level 1 gives t = 0.1 / 7 * 100 =
        // 1.43, e = 0.76 and d = 0.87, so unity gain stands 0.13 of the height below the top.
        const double t = (l - 0.9) / ((kMeterTop - l) * l) * 100.0;
        // (sqrt(f^2 + 2t) + f) / 2t with f = t - 1, multiplied out to 1 / (sqrt(t^2 + 1) - t + 1):
        // the same curve without the 0 / 0 at 0.9 and without cancellation around it.
        const double e = 1.0 / (std::sqrt(t * t + 1.0) - t + 1.0);
        d = std::sqrt(e);
    }
    // Pixels count downwards from the top of the meter: kMeterTop gives 0 and level 0 gives the
    // full height. The margin above the meter is not included, so drawing code adds it.
    return float((1.0 - d) * height);
}

// The inverse of meterLevelToPixel for the same mode, height and power. A change to one curve
// needs the matching change here, or a position read back gives another level than the one drawn
// there.
float meterPixelToLevel(bool grMode, float pixel, float height, float power)
{
    double r = double(pixel) / double(height);
    // A height of 0 makes the quotient infinite or NaN. That and positions above the meter count
    // as the top, positions below it as the bottom.
    if (!std::isfinite(r) || r < 0)
        r = 0;
    r = std::min(r, 1.0);
    if (!grMode)
        return float(kMeterTop * std::pow(1.0 - r, double(power)));
    // Undoes the square root of the forward curve: u is the e of meterLevelToPixel.
    const double u = (1.0 - r) * (1.0 - r);
    // Both ends return early, as the next division has (1 - u) * u below the line.
    if (u <= 0)
        return 0;
    if (u >= 1)
        return kMeterTop;
    // Solving the forward formula for t gives (u - 0.5) / ((1 - u) * u); dividing by 100 removes
    // its scale factor. What remains is a quadratic in the level, t * l^2 - q * l - 0.9 = 0, whose
    // positive root is returned.
    const double t = (u - 0.5) / ((1.0 - u) * u) / 100.0;
    const double q = 8.0 * t - 1.0;
    // The sum under the root is 64t^2 - 12.4t + 1, which has no real zero, so it is positive for
    // every t.
    const double root = std::sqrt(3.6 * t + q * q);
    // (root + q) / 2t is 1.8 / (root - q); each form is used where it adds numbers of one sign, so
    // u = 0.5 gives 0.9 instead of 0 / 0.
    return float(q <= 0 ? 1.8 / (root - q) : (root + q) / (2.0 * t));
}

std::string meterDbText(float gain, float offsetDb, const char* format)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative gains;
    // log10 then sees positive finite values only.
    if (!(gain > 0) || !std::isfinite(gain))
        return "-inf";
    char text[32];
    // Example: gain 0.5 with an offset of 12 gives 12 - 6.02 = 5.98 before the format rounds it.
    std::snprintf(text, sizeof text, format, double(offsetDb) + 20.0 * std::log10(double(gain)));
    return text;
}

// ---- CVU -------------------------------------------------------------------------------------

CVU::CVU(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* pixelFontStrip, long zoomTag,
    bool hasGRMeter)
    : CControl(size, listener, tag, nullptr), hasGRMeter(hasGRMeter), zoomTag(zoomTag)
{
    width = long(size.width());
    meterHeight = long(size.height()) - bottomReserve;
    // Without a usable strip the font stays null. The pixel text methods test for that, so the
    // meter still draws its bars, only without numbers and labels.
    if (auto* strip = dynamic_cast<CDIB*>(pixelFontStrip); strip && strip->hasPixels()) {
        font = std::make_unique<PixelFont>(strip, 7, 9, 1);
        if (font->isEmpty())
            font.reset();
    }
    makeLayers();
    // The hold starts out as expired, so unless the peak mode is 1 the first later draw sets the
    // peaks to the current levels.
    peakExpiry = nowSeconds();
    setDirty(true);
}

CVU::~CVU()
{
    releaseLayers();
}

// Gives up this view's reference to each layer and clears the pointer, so a second call does
// nothing. A layer that a draw has remembered lives on until that draw forgets it.
void CVU::releaseLayers()
{
    for (CDIB** layer : {&backgroundLayer, &unlitLayer, &litLayer, &outputLayer})
        if (*layer) {
            (*layer)->forget();
            *layer = nullptr;
        }
}

// Replaces all layers with ones of the current size. Once the view is in use the caller holds the
// mutex, as prepareDraw does. With an empty size the pointers stay null, which the drawing code
// checks.
void CVU::makeLayers()
{
    releaseLayers();
    const int w = int(size.width()), h = int(size.height());
    if (w <= 0 || h <= 0)
        return;
    backgroundLayer = new CDIB(w, h, false);
    backgroundLayer->fill(0x40404040u);
    unlitLayer = new CDIB(w, h, false);
    litLayer = new CDIB(w, h, false);
    outputLayer = new CDIB(w, h + 1, false);
    // New layers hold no scale yet, so the next drawScale must not return early.
    redrawScale = true;
}

// Reads the view mode, meter height and exponent, all of which setters change, so the caller must
// hold the mutex.
float CVU::levelToPixelLocked(float level) const
{
    return meterLevelToPixel(grView, level, float(meterHeight), float(power));
}

// The same conversion for callers without the lock. Calling it with the mutex held would deadlock,
// since std::mutex is not recursive.
float CVU::valueToPixel(float level)
{
    std::lock_guard<std::mutex> lock(mutex);
    return levelToPixelLocked(level);
}

float CVU::pixelToValue(float pixel)
{
    std::lock_guard<std::mutex> lock(mutex);
    return meterPixelToLevel(grView, pixel, float(meterHeight), float(power));
}

int CVU::pixelStringWidth(const std::string& text) const
{
    return font ? font->textWidth(text.c_str()) : 0;
}

// Draws byte by byte and advances by the width of each one-character string, which needs its own
// terminator. The cast keeps bytes above 127 from turning negative.
void CVU::drawPixelString(CDIB* target, int x, int y, const std::string& text, uint32_t colour) const
{
    if (!font || !target)
        return;
    for (char c : text) {
        const char one[2] = {c, 0};
        font->drawChar(*target, x, y, static_cast<unsigned char>(c), 1.0f, colour, true);
        x += font->textWidth(one);
    }
}

// Rebuilds the unlit and lit layers when an option, the view or the size has changed. Ticks and
// labels go into the unlit layer first and are copied to the lit one, so the two differ only in
// the bar rows and draw can switch between them at any row.
void CVU::drawScale()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!redrawScale)
        return;
    redrawScale = false;
    if (!backgroundLayer || !unlitLayer || !litLayer)
        return;
    copyLayer(backgroundLayer, unlitLayer);
    const int w = int(width);
    const int middle = (w - rightMargin) / 2;
    for (int tick = 0, n = 0; tick <= meterHeight; tick += 3, ++n) {
        const int length = kTickLengths[n % 5];
        const int y = tick + topMargin + 1;
        // One rule on each side: from beside the bar to the gap around the middle, and from the
        // gap to beside the other bar.
        drawDibLine(unlitLayer, barWidth + barGap, y, middle - length, y, kTickColour);
        drawDibLine(unlitLayer, middle + length + 1, y, w - rightMargin - barWidth - barGap, y, kTickColour);
    }
    const int type = options & 3;
    const int* labels = grView && type == 0 ? kGRLabels : kLevelLabels[type];
    auto label = [&](const std::string& text, float pixel) {
        // In the gain-reduction view, labels that would fall below the meter are dropped. That
        // includes -inf, whose pixel is the full meter height.
        const int y = int(pixel) + 15;
        if (grView && y > meterHeight)
            return;
        drawPixelString(unlitLayer, (w - pixelStringWidth(text) - rightMargin) / 2, y, text, kLabelColour);
    };
    for (int i = 0; i < 13; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%.0f", double(labels[i]));
        // Example for type 1: label 0 is gain 10^(-12/20) = 0.25, which the level curve with power
        // 7.2 puts at 0.38 of the height.
        label(text, levelToPixelLocked(float(std::pow(10.0, (labels[i] - dbOffset) / 20.0))));
    }
    label("-inf", levelToPixelLocked(0));
    // Must stay between the labels and the bar rows: earlier the lit layer would lack the scale,
    // later it would get unlit rows.
    copyLayer(unlitLayer, litLayer);
    for (int y = topMargin; y <= topMargin + meterHeight; y += 2) {
        drawDibLine(unlitLayer, 0, y, barWidth - 1, y, kUnlitRowColour);
        drawDibLine(unlitLayer, w - rightMargin - barWidth, y, w - rightMargin - 1, y, kUnlitRowColour);
        drawDibLine(litLayer, 0, y, barWidth - 1, y, kLitRowColour);
        drawDibLine(litLayer, w - rightMargin - barWidth, y, w - rightMargin - 1, y, kLitRowColour);
    }
}

// Switches the curve and the labels. The range returns to the chosen start, so widening from an
// earlier visit to the view is lost.
void CVU::setGRMode(bool on)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        grView = on;
        grRange = grRangeInitial;
        redrawScale = true;
    }
    setDirty(true);
}

bool CVU::isGRMode()
{
    std::lock_guard<std::mutex> lock(mutex);
    return grView;
}

// Answers 0 outside the gain-reduction view, whatever range is stored.
double CVU::getGRRange()
{
    std::lock_guard<std::mutex> lock(mutex);
    return grView ? grRange : 0.0;
}

// Only flags the layers as stale. They are replaced in prepareDraw, so a size change never swaps a
// layer in the middle of a draw.
void CVU::resize(const CRect& rect)
{
    CControl::setViewSize(rect, true);
    layersStale.store(true, std::memory_order_release);
    setDirty(true);
}

void CVU::setViewSize(const CRect& rect, bool invalidate)
{
    CControl::setViewSize(rect, invalidate);
    layersStale.store(true, std::memory_order_release);
}

// Stores one set of readings and raises the held peaks. All peaks share a single expiry time, so a
// new high on either channel, in level or in gain, keeps the others up for another five seconds
// too.
void CVU::setLevels(int mode, float inL, float inR, float inGrL, float inGrR, float peakInL, float peakInR)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        const double now = nowSeconds();
        channelMode = mode;
        levelL = inL;
        levelR = inR;
        grL = inGrL;
        grR = inGrR;
        if (peakInL > peakL) {
            peakL = peakInL;
            peakExpiry = now + kPeakHold;
        }
        if (peakInR > peakR) {
            peakR = peakInR;
            peakExpiry = now + kPeakHold;
        }
        // Holds the gain furthest from 1 on its own side, and a gain on the other side replaces
        // it. With 0.5 held, 0.4 is taken and 0.7 is not, but 1.2 is, as it exceeds both 1 and
        // 0.5. NaN fails every comparison and is never held.
        auto holdGR = [&](float gain, float& heldGain) {
            if ((gain < 1 && gain < heldGain) || (gain > 1 && gain > heldGain)) {
                heldGain = gain;
                peakExpiry = now + kPeakHold;
            }
        };
        holdGR(grL, grPeakL);
        holdGR(grR, grPeakR);
        if (grView && autoRange) {
            bool widened = false;
            for (float heldGain : {grPeakL, grPeakR}) {
                // A held gain of 0 or below has no finite dB value to fit a range to.
                if (!(heldGain > 0))
                    continue;
                // The range as a gain factor, tested both ways: 1.5 dB allows gains from 0.84 to
                // 1.19.
                const double bound = std::pow(10.0, grRange / 20.0);
                if (heldGain >= 1.0 / bound && heldGain <= bound)
                    continue;
                const double needed = std::min(24.0, std::fabs(20.0 * std::log10(double(heldGain))));
                // Example: range 1.5 and held gain 0.5 need 6.02 dB, so the range goes 3, 6, 12
                // and stops. The right channel is then measured against the range the left one has
                // already widened.
                do {
                    grRange *= 2;
                } while (grRange < needed);
                widened = true;
            }
            if (widened)
                redrawScale = true;
        }
    }
    setDirty(true);
}

// Bits 0-1 pick labels, offset and exponent, 2-3 the peak mode, 4 the other peak colour, 5-6 the
// starting range, and 7 turns on widening. Example: 0xA5 is type 1 (offset 12, power 7.2), peak
// mode 1, range 3 dB, widening on.
void CVU::setOptions(int bits)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        options = bits;
        dbOffset = kDbOffsets[bits & 3];
        power = kPowers[bits & 3];
        grRange = grRangeInitial = kGRRanges[(bits >> 5) & 3];
        autoRange = (bits & 0x80) != 0;
        altPeakColour = (bits & 0x10) != 0;
        // Mode 1 keeps peaks until a click or a new high, mode 2 hides the peak lines, and the
        // other two let peaks fall after the hold time.
        peakMode = (bits >> 2) & 3;
        redrawScale = true;
    }
    setDirty(true);
}

// One lock around the whole copy, so the values belong together. They are matched to the members
// of State by position, so both lists must keep the same order.
CVU::State CVU::getState() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return State{channelMode, levelL, levelR, peakL, peakR, grL, grR, grPeakL, grPeakR, options, dbOffset, peakMode,
        peakExpiry, grView, autoRange, altPeakColour, power, grRangeInitial, grRange, width, meterHeight};
}

// Common start of both draw methods; false means there is nothing to draw and the dirty flag is
// already cleared. Must be called without the mutex, which it and drawScale take in turn.
bool CVU::prepareDraw(CDrawContext* context)
{
    if (!context || size.width() <= 0 || size.height() <= 0) {
        setDirty(false);
        return false;
    }
    // The flag is cleared before the size is read, so a resize arriving meanwhile sets it again
    // and the next draw catches up.
    if (layersStale.exchange(false, std::memory_order_acq_rel)) {
        std::lock_guard<std::mutex> lock(mutex);
        width = long(size.width());
        meterHeight = long(size.height()) - bottomReserve;
        makeLayers();
    }
    drawScale();
    return true;
}

// Lets expired peaks fall to the current levels. The expiry time is not renewed, so they follow
// the levels on each draw until setLevels finds a new high. The caller holds the mutex.
void CVU::settlePeaksLocked()
{
    if (peakMode != 1 && nowSeconds() > peakExpiry) {
        peakL = levelL;
        peakR = levelR;
        grPeakL = grL;
        grPeakR = grR;
    }
    // Channel mode 1 shows the left channel on both sides. This comes after the fall above, so the
    // right side copies settled values.
    if (channelMode == 1) {
        levelR = levelL;
        peakR = peakL;
        grR = grL;
        grPeakR = grPeakL;
    }
}

// Composes the frame in the output layer with the mutex held and paints it to the context after
// letting go.
void CVU::draw(CDrawContext* context)
{
    if (!prepareDraw(context))
        return;
    std::unique_lock<std::mutex> lock(mutex);
    if (!outputLayer || !unlitLayer || !litLayer || !outputLayer->hasPixels()) {
        lock.unlock();
        setDirty(false);
        return;
    }
    settlePeaksLocked();
    const int w = int(width);
    const int half = w / 2;
    const int yL = std::max(0, int(levelToPixelLocked(levelL)) + topMargin);
    const int yR = std::max(0, int(levelToPixelLocked(levelR)) + topMargin);
    // The rows below the bars reach past the layers (top margin + meter + reserve is the height
    // plus the top margin): they stop at the last row every layer has.
    const int lastRow = std::min({topMargin + int(meterHeight) + bottomReserve, outputLayer->getHeight() - 1,
        unlitLayer->getHeight() - 1});
    for (int y = 0; y <= lastRow; ++y) {
        // Rows above the level come from the unlit layer, those from the level down from the lit
        // one. The halves are split at column half + 1, so each side follows its own level.
        copyRowPart(y < yL ? unlitLayer : litLayer, outputLayer, y, 0, half + 1);
        copyRowPart(y < yR ? unlitLayer : litLayer, outputLayer, y, half + 1, w);
    }
    outputLayer->pixelsChanged();

    if (font) {
        const int textY = int(meterHeight) + topMargin + 12;
        const std::string left = meterDbText(peakL, float(dbOffset));
        const std::string right = meterDbText(peakR, float(dbOffset));
        // Centred under the bar, but moved inward when the text is wider than the bar: the left
        // one never starts before column 0, the right one never ends past the right margin.
        drawPixelString(outputLayer, std::max(0, barWidth / 2 - pixelStringWidth(left) / 2), textY, left, kLabelColour);
        int xr = w - rightMargin - barWidth / 2 - pixelStringWidth(right) / 2;
        xr = std::min(xr, w - rightMargin - pixelStringWidth(right));
        drawPixelString(outputLayer, xr, textY, right, kLabelColour);
        drawPixelString(outputLayer, (w - rightMargin) / 2 - pixelStringWidth("dB") / 2, textY, "dB", kDimTextColour);
    }
    const uint32_t peakColour = altPeakColour ? kAltPeakLineColour : kPeakLineColour;
    const int barTop = topMargin, barBottom = topMargin + int(meterHeight);
    // Keeps peak lines and gain bars between the first and last bar row. Without the clamp they
    // could run into the text rows.
    auto barPixel = [&](float level) {
        return std::clamp(int(levelToPixelLocked(level)) + topMargin, barTop, barBottom);
    };
    if (peakMode != 2) {
        const int pl = barPixel(peakL), pr = barPixel(peakR);
        drawDibLine(outputLayer, 0, pl, barWidth - 1, pl, peakColour);
        drawDibLine(outputLayer, w - rightMargin - barWidth, pr, w - rightMargin - 1, pr, peakColour);
    }
    if (hasGRMeter) {
        // Gain bars start at the row of gain 1, so a reduction grows downwards and a boost
        // upwards.
        const int y0 = topMargin + int(levelToPixelLocked(1.0f));
        const int lx0 = barWidth + 4, lx1 = barWidth + 11;
        const int rx0 = w - rightMargin - barWidth - 11, rx1 = w - rightMargin - barWidth - 4;
        fillColumns(outputLayer, lx0, lx1, y0, barPixel(grL), kPeakLineColour);
        fillColumns(outputLayer, rx0, rx1, y0, barPixel(grR), kPeakLineColour);
        if (peakMode != 2) {
            const int hl = barPixel(grPeakL), hr = barPixel(grPeakR);
            drawDibLine(outputLayer, lx0, hl, lx1, hl, peakColour);
            drawDibLine(outputLayer, rx0, hr, rx1, hr, peakColour);
        }
        if (font) {
            // No offset here: a gain change is the same number of dB on every scale type.
            const std::string left = meterDbText(grPeakL);
            const std::string right = meterDbText(grPeakR);
            drawPixelString(outputLayer, std::max(0, barWidth / 2 - pixelStringWidth(left) / 2), 1, left, kGRTextColour);
            drawPixelString(outputLayer,
                std::min(w - rightMargin - barWidth / 2 - pixelStringWidth(right) / 2,
                    w - rightMargin - pixelStringWidth(right)),
                1, right, kGRTextColour);
            drawPixelString(outputLayer, (w - rightMargin) / 2 - pixelStringWidth("GR") / 2, 1, "GR", kDimTextColour);
        }
    }
    CDIB* picture = outputLayer;
    // The extra reference keeps the layer alive while it is painted without the lock; the forget
    // after painting balances it.
    picture->remember();
    lock.unlock();
    picture->draw(context, size);
    picture->forget();
    setDirty(false);
}

// A left click drops the held peaks to the current levels. With a zoom tag above 0, a double
// click, right click or kApple click also toggles the gain-reduction view.
CMouseEventResult CVU::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (buttons & kLButton) {
        // This lock ends with the if block; isGRMode and setGRMode below take the mutex
        // themselves.
        std::lock_guard<std::mutex> lock(mutex);
        peakL = levelL;
        peakR = levelR;
        grPeakL = grL;
        grPeakR = grR;
    }
    if (zoomTag > 0 && (buttons & (kDoubleClick | kRButton | kApple))) {
        const int32_t ownTag = tag;
        const float ownValue = getValue();
        // The listener reads tag and value from the control, so both are exchanged for the
        // duration of the call: it sees the zoom tag with 1 for the gain-reduction view or 0 for
        // the level view. Both must be restored afterwards, or later changes would be reported
        // under the wrong tag.
        tag = int32_t(zoomTag);
        const bool view = !isGRMode();
        setGRMode(view);
        setValue(view ? 1.f : 0.f);
        if (listener)
            listener->valueChanged(this);
        tag = ownTag;
        setValue(ownValue);
    }
    setDirty(true);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// Tries its own name, then asks the base class, so the name of a base matches as well. The other
// classes do the same.
bool CVU::isTypeOf(const char* className) const
{
    return named(className, "CVU") || CControl::isTypeOf(className);
}

// ---- CTTVU -----------------------------------------------------------------------------------

CTTVU::CTTVU(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font, long zoomTag,
    bool hasGRMeter)
    : CVU(size, listener, tag, nullptr, zoomTag, hasGRMeter), ttFont(font)
{
}

// Each text has its own image slot, which controlDrawText is given on every draw; the slots are
// released here.
CTTVU::~CTTVU()
{
    for (CDIB*& slot : labelImages)
        releaseTextImage(&slot);
    for (CDIB*& slot : valueImages)
        releaseTextImage(&slot);
}

void CTTVU::drawScale()
{
    // The scale is drawn with each frame; only the request is cleared.
    std::lock_guard<std::mutex> lock(mutex);
    redrawScale = false;
}

// Everything the texts and lines need is worked out with the mutex held and copied into locals;
// the painting to the context then runs without the lock.
void CTTVU::draw(CDrawContext* context)
{
    if (!prepareDraw(context))
        return;
    std::unique_lock<std::mutex> lock(mutex);
    settlePeaksLocked();
    // The bars: unlit rows, then the lit part from the level down, both anti-aliased, in a layer.
    CDIB* layer = litLayer;
    if (!layer || !layer->hasPixels()) {
        lock.unlock();
        setDirty(false);
        return;
    }
    layer->fill(0x40404040u);
    const int w = int(width);
    const float xl0 = 0, xl1 = float(barWidth);
    const float xr0 = float(w - rightMargin - barWidth), xr1 = float(w - rightMargin);
    const float yL = levelToPixelLocked(levelL) + float(topMargin);
    const float yR = levelToPixelLocked(levelR) + float(topMargin);
    for (int y = topMargin; y <= topMargin + meterHeight; y += 2) {
        // A row is lit once it lies at or below the level. Rows stand 2 apart, the first at the
        // top margin.
        drawHorizontalBarAA(layer, y >= yL ? 87 : 58, y >= yL ? 133 : 58, y >= yL ? 166 : 58, xl0, xl1, float(y), 1, 1);
        drawHorizontalBarAA(layer, y >= yR ? 87 : 58, y >= yR ? 133 : 58, y >= yR ? 166 : 58, xr0, xr1, float(y), 1, 1);
    }
    if (hasGRMeter) {
        const float y0 = float(topMargin) + levelToPixelLocked(1.0f);
        const float gl = float(topMargin) + levelToPixelLocked(grL);
        const float gr = float(topMargin) + levelToPixelLocked(grR);
        // Reaches from the line of gain 1 to the current gain; min and max put the ends in order
        // for reductions and boosts alike.
        drawVerticalBarAA(layer, 0x8B, 0x3A, 0x0F, float(barWidth) + 8, std::min(y0, gl), std::max(y0, gl), 8, 1);
        drawVerticalBarAA(layer, 0x8B, 0x3A, 0x0F, float(w - rightMargin - barWidth) - 8, std::min(y0, gr),
            std::max(y0, gr), 8, 1);
    }
    const float pl = std::clamp(levelToPixelLocked(peakL) + float(topMargin), float(topMargin), float(topMargin + meterHeight));
    const float pr = std::clamp(levelToPixelLocked(peakR) + float(topMargin), float(topMargin), float(topMargin + meterHeight));
    const int type = options & 3;
    const int* labels = grView && type == 0 ? kGRLabels : kLevelLabels[type];
    // Thirteen numbers and -inf in the last slot, measured from the top of the meter; the top
    // margin is added when they are drawn.
    float labelY[14];
    for (int i = 0; i < 13; ++i)
        labelY[i] = levelToPixelLocked(float(std::pow(10.0, (labels[i] - dbOffset) / 20.0)));
    labelY[13] = levelToPixelLocked(0);
    const int mode = peakMode;
    const uint32_t peakColour = altPeakColour ? 0xFF00FFFFu : 0xFF0F3A8Bu;
    const std::string peakTexts[2] = {meterDbText(peakL, float(dbOffset)), meterDbText(peakR, float(dbOffset))};
    const std::string grTexts[2] = {meterDbText(grPeakL), meterDbText(grPeakR)};
    const bool showGR = hasGRMeter;
    const bool gr = grView;
    const long mh = meterHeight;
    // Keeps the layer alive once the lock is gone, until the forget after it is painted.
    layer->remember();
    lock.unlock();

    layer->pixelsChanged();
    layer->draw(context, size);
    layer->forget();
    if (mode != 2) {
        context->setFrameColor(CColor(peakColour));
        context->moveTo(CPoint(size.left + xl0, size.top + pl));
        context->lineTo(CPoint(size.left + xl1, size.top + pl));
        context->moveTo(CPoint(size.left + xr0, size.top + pr));
        context->lineTo(CPoint(size.left + xr1, size.top + pr));
    }
    const CCoord mid = size.left + (w - rightMargin) / 2.0;
    for (int i = 0; i < 14; ++i) {
        // The same rule as in CVU::drawScale: labels close to the bottom are left out of the
        // gain-reduction view.
        if (gr && labelY[i] + 15 > mh)
            continue;
        char text[16];
        if (i < 13)
            std::snprintf(text, sizeof text, "%.0f", double(labels[i]));
        else
            std::snprintf(text, sizeof text, "-inf");
        const CCoord y = size.top + labelY[i] + topMargin;
        controlDrawText(context, CRect(mid - 20, y - 6, mid + 20, y + 6), ttFont, text, kTextAlignCentre, true, 10, 0,
            0x848484, &labelImages[i], 0, kDefaultGlowColour);
    }
    const CCoord textTop = size.top + mh + topMargin + 6;
    controlDrawText(context, CRect(size.left, textTop, size.left + barWidth + 10, textTop + 12), ttFont,
        peakTexts[0].c_str(), kTextAlignLeft, true, 10, 0, 0x848484, &valueImages[0], 0, kDefaultGlowColour);
    controlDrawText(context, CRect(size.left + xr0 - 10, textTop, size.left + xr1, textTop + 12), ttFont,
        peakTexts[1].c_str(), kTextAlignRight, true, 10, 0, 0x848484, &valueImages[1], 0, kDefaultGlowColour);
    if (showGR) {
        controlDrawText(context, CRect(size.left, size.top, size.left + barWidth + 10, size.top + 12), ttFont,
            grTexts[0].c_str(), kTextAlignLeft, true, 10, 0, 0x8B3A0F, &valueImages[2], 0, kDefaultGlowColour);
        controlDrawText(context, CRect(size.left + xr0 - 10, size.top, size.left + xr1, size.top + 12), ttFont,
            grTexts[1].c_str(), kTextAlignRight, true, 10, 0, 0x8B3A0F, &valueImages[3], 0, kDefaultGlowColour);
    }
    setDirty(false);
}

bool CTTVU::isTypeOf(const char* className) const
{
    return named(className, "CTTVU") || CVU::isTypeOf(className);
}

// ---- CMeterText ------------------------------------------------------------------------------

CMeterText::CMeterText(const CRect& size, int32_t tag, CBitmap* pixelFontStrip) : CControl(size, nullptr, tag, nullptr)
{
    if (auto* strip = dynamic_cast<CDIB*>(pixelFontStrip); strip && strip->hasPixels()) {
        font = std::make_unique<PixelFont>(strip, 7, 9, 1);
        if (font->isEmpty())
            font.reset();
    }
}

// Copies at most the size of the text buffer, terminator included; a longer text is shortened.
void CMeterText::setText(const char* t)
{
    {
        std::lock_guard<std::mutex> lock(textMutex);
        copyUtf8Bounded(text, sizeof text, t);
    }
    setDirty(true);
}

std::string CMeterText::getText() const
{
    std::lock_guard<std::mutex> lock(textMutex);
    return text;
}

// While the text is held with the mouse, new values are dropped rather than kept for later, so the
// control continues with the old value until the next call after release.
void CMeterText::setValue(float v)
{
    if (!isHeld())
        CControl::setValue(v);
}

void CMeterText::draw(CDrawContext* context)
{
    const std::string shown = getText();
    if (context && font && !shown.empty() && size.width() > 0 && size.height() > 0) {
        // The text is drawn into a small layer of the control's size and that is drawn, which
        // both contexts can do (the OpenGL one as a texture).
        const int w = int(size.width()), h = int(size.height());
        // Made for this one draw and given up by the forget below, which must run even if the
        // layer got no pixels.
        auto* layer = new CDIB(w, h, true);
        if (layer->hasPixels()) {
            // A text wider than the control gives a negative start, so it overhangs on both sides
            // about equally.
            int x = int((w - font->textWidth(shown.c_str())) / 2);
            const int y = int((h - 7) / 2);
            for (char c : shown) {
                const char one[2] = {c, 0};
                font->drawChar(*layer, x, y, static_cast<unsigned char>(c), 1.0f, 0xFFFFFF, true);
                x += font->textWidth(one);
            }
            // Uses the whole-number size of the layer, not the control's own, so the pixels are
            // not stretched.
            layer->draw(context, CRect(size.left, size.top, size.left + w, size.top + h));
        }
        layer->forget();
    }
    setDirty(false);
}

// Answers kMouseEventHandled, unlike CVU, because the mouse-up must reach this control to end the
// hold.
CMouseEventResult CMeterText::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (buttons & kLButton)
        held.store(true, std::memory_order_release);
    return kMouseEventHandled;
}

CMouseEventResult CMeterText::onMouseUp(CPoint&, const CButtonState&)
{
    held.store(false, std::memory_order_release);
    return kMouseEventHandled;
}

CMouseEventResult CMeterText::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventHandled;
}

bool CMeterText::isTypeOf(const char* className) const
{
    return named(className, "CMeterText") || CControl::isTypeOf(className);
}

// ---- GainReductionHold -----------------------------------------------------------------------

void GainReductionHold::note(float gain)
{
    std::lock_guard<std::mutex> lock(mutex);
    const double now = nowSeconds();
    if (gain < value || now > expiry) {
        value = gain;
        expiry = now + kPeakHold;
    }
}

float GainReductionHold::held() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return value;
}

// For drawing: after expiry the held value follows the current one without starting a new hold, so
// the mark falls back even when no new gain is noted.
float GainReductionHold::refresh(float current)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (nowSeconds() > expiry)
        value = current;
    return value;
}

// ---- clipGRmeter -----------------------------------------------------------------------------

clipGRmeter::clipGRmeter(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font)
    : CControl(size, listener, tag, nullptr), font(font)
{
    // Gain 1 means no reduction. The base setter is named explicitly, so this start value is not
    // noted as a reading.
    CControl::setValue(1.f);
}

clipGRmeter::~clipGRmeter()
{
    releaseTextImage(&textImage);
}

void clipGRmeter::setValue(float gain)
{
    CControl::setValue(gain);
    hold.note(gain);
}

float clipGRmeter::getHeldValue() const
{
    return hold.held();
}

void clipGRmeter::draw(CDrawContext* context)
{
    if (!context) {
        setDirty(false);
        return;
    }
    const float gain = std::clamp(getValue(), 0.f, 1.f);
    // Takes the unclamped value, so the text can show what the bar cannot; the mark gets its own
    // clamp below.
    const float minimum = hold.refresh(getValue());
    const CCoord span = size.width() - 46;
    // The square stretches small reductions: gain 0.5 fills 1 - 0.25 = 0.75 of the span. The 46
    // taken off the width leave room for the number at the right.
    const CCoord length = (1 - gain * gain) * span;
    context->setFillColor(CColor(0xFF0F3A8Bu));
    if (length > 0)
        context->drawRect(CRect(size.left, size.top + 7, size.left + length, size.top + 11), kDrawFilled);
    const float m = std::clamp(minimum, 0.f, 1.f);
    const CCoord heldX = size.left + (1 - m * m) * span;
    context->drawRect(CRect(heldX, size.top + 7, heldX + 1, size.top + 11), kDrawFilled);
    char text[32];
    // The sign is dropped, so a held gain of 0.5 reads 6.0dB; 0 and non-finite gains have no
    // logarithm to print.
    if (minimum > 0 && std::isfinite(minimum))
        std::snprintf(text, sizeof text, "%.1fdB", std::fabs(20.0 * std::log10(double(minimum))));
    else
        std::snprintf(text, sizeof text, "infdB");
    controlDrawText(context, CRect(size.right - 28, size.top, size.right, size.bottom), font, text, kTextAlignRight,
        true, 11, 0, 0x8B3A0F, &textImage, 0, kDefaultGlowColour);
    setDirty(false);
}

bool clipGRmeter::isTypeOf(const char* className) const
{
    return named(className, "clipGRmeter") || CControl::isTypeOf(className);
}

// ---- miniGRmeter -----------------------------------------------------------------------------

miniGRmeter::miniGRmeter(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font)
    : CControl(size, listener, tag, nullptr), font(font)
{
    CControl::setValue(1.f);
}

miniGRmeter::~miniGRmeter()
{
    releaseTextImage(&heldImage);
    for (CDIB*& slot : scaleImages)
        releaseTextImage(&slot);
}

void miniGRmeter::setValue(float gain)
{
    CControl::setValue(gain);
    hold.note(gain);
}

float miniGRmeter::getHeldValue() const
{
    return hold.held();
}

// Gain 1 gives the lower edge of the text strip, gain 0 the bottom of the control. The fourth root
// spreads out low gains: 0.0625 has root 0.5 and stands halfway. NaN counts as 0.
float miniGRmeter::gainToPixel(float gain) const
{
    const float top = float(int(17 * drawScale.load()));
    const float g = std::clamp(std::isnan(gain) ? 0.f : gain, 0.f, 1.f);
    return (1 - std::pow(g, 0.25f)) * (float(size.height()) - top) + top;
}

void miniGRmeter::draw(CDrawContext* context)
{
    if (!context) {
        setDirty(false);
        return;
    }
    const float minimum = hold.refresh(getValue());
    const float s = drawScale.load();
    // Must be computed as in gainToPixel, so that gain 1 yields exactly this value and draws no
    // bar.
    const float top = float(int(17 * s));
    const CCoord barRight = size.left + 4 * s;
    context->setFillColor(CColor(0xFF0F3A8Bu));
    const float y = gainToPixel(getValue());
    if (y > top)
        context->drawRect(CRect(size.left, size.top + top, barRight, size.top + y), kDrawFilled);
    static constexpr int kScale[6] = {0, -6, -12, -24, -48, -96};
    for (int i = 0; i < 6; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%.0f", double(kScale[i]));
        // Labels use the same curve as the bar, so they line up with it: -24 dB is gain 0.063,
        // about halfway down.
        const CCoord ly = size.top + gainToPixel(float(std::pow(10.0, kScale[i] / 20.0)));
        controlDrawText(context, CRect(barRight + 2, ly - 5, size.right, ly + 5), font, text, kTextAlignLeft, true, 10,
            0, 0x666666, &scaleImages[i], 0, kDefaultGlowColour);
    }
    const std::string heldText = meterDbText(minimum);
    // The held value stands in the strip above the bar, which gainToPixel leaves free.
    controlDrawText(context, CRect(size.left, size.top, size.right, size.top + top), font, heldText.c_str(),
        kTextAlignCentre, true, 10, 0, 0x8B3A0F, &heldImage, 0, kDefaultGlowColour);
    setDirty(false);
}

bool miniGRmeter::isTypeOf(const char* className) const
{
    return named(className, "miniGRmeter") || CControl::isTypeOf(className);
}

// ---- ReleaseLED ------------------------------------------------------------------------------

ReleaseLED::ReleaseLED(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font)
    : CControl(size, listener, tag, nullptr), font(font)
{
}

ReleaseLED::~ReleaseLED()
{
    releaseTextImage(&image);
}

void ReleaseLED::draw(CDrawContext* context)
{
    if (context) {
        CRect r = size;
        // The lamp is a large full stop, which sits low in its line, so the rectangle is moved up
        // to bring the dot into place.
        r.offset(0, -22);
        controlDrawText(context, r, font, ".", kTextAlignCentre, true, 32, 0, getValue() != 0.f ? 0x8B3A0F : 0x848484,
            &image, 0, kDefaultGlowColour);
    }
    setDirty(false);
}

bool ReleaseLED::isTypeOf(const char* className) const
{
    return named(className, "ReleaseLED") || CControl::isTypeOf(className);
}

// ---- loudnessMeterView -----------------------------------------------------------------------

loudnessMeterView::loudnessMeterView(const CRect& size, const TrueTypeFont* font, const char* unitText)
    : CStaticTextLabel(size, "", font, kTextAlignLeft, 16, 0, 0, 0x294D65u), unit(unitText ? unitText : "")
{
}

loudnessMeterView::~loudnessMeterView()
{
    releaseTextImage(&unitImage);
}

// Marks the view dirty on every call, even if the value is the same as before.
void loudnessMeterView::setValue(float v)
{
    CControl::setValue(v);
    setDirty(true);
}

// A null text clears the unit, which also changes the size and colour of the number at the next
// draw.
void loudnessMeterView::setUnit(const char* text)
{
    {
        std::lock_guard<std::mutex> lock(unitMutex);
        unit = text ? text : "";
    }
    setDirty(true);
}

std::string loudnessMeterView::getUnit() const
{
    std::lock_guard<std::mutex> lock(unitMutex);
    return unit;
}

// An exact, case-sensitive match; it decides both the size of the number and whether its colour
// follows the loudness.
bool loudnessMeterView::isLoudnessUnit(const std::string& u)
{
    return u == "LUFS" || u == "LKFS";
}

uint32_t loudnessMeterView::numberColour(float value, const std::string& u)
{
    if (u.empty())
        return 0x294D65u;
    if (!isLoudnessUnit(u))
        return 0x848484u;
    // Hue from loud (0: red) to quiet (-80 and below: the far end of the wheel), full value.
    const double h = std::isnan(value) ? 1.0 : std::clamp(double(value) / -80.0, 0.0, 1.0) * 300.0;
    // Standard HSV to RGB conversion. Example: -23 gives hue 86.25 in sector 1, with c = 0.51, x =
    // 0.287 and m = 0.34, so red 160, green 217, blue 87.
    const double s = 0.6, v = 0.85;
    const double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    // The hue is at most 300, so the sector is 0 to 5; the last one is reached only at -80 or
    // below.
    switch (int(h / 60.0) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    auto byte = [](double channel) { return uint32_t(std::lround(std::clamp(channel, 0.0, 1.0) * 255)); };
    return 0xFF000000u | byte(r + m) << 16 | byte(g + m) << 8 | byte(b + m);
}

void loudnessMeterView::draw(CDrawContext* context)
{
    if (!context || size.width() <= 0 || size.height() <= 0) {
        setDirty(false);
        return;
    }
    // Read once, so that size, colour and unit text of a frame agree even if setUnit runs
    // meanwhile.
    const std::string u = getUnit();
    const float v = getValue();
    char number[32];
    if (std::isfinite(v))
        std::snprintf(number, sizeof number, "%.1f", double(v));
    else
        std::snprintf(number, sizeof number, "-inf");
    const float numberSize = isLoudnessUnit(u) ? 16.f : 12.f;
    const float w = controlDrawText(context, size, font, number, kTextAlignLeft, true, numberSize, 0,
        numberColour(v, u), &image, 0, kDefaultGlowColour);
    // Placed 4 after the width returned for the number, so the unit moves along as digits come and
    // go; the number must be drawn first.
    if (!u.empty())
        controlDrawText(context, CRect(size.left + w + 4, size.top, size.right, size.bottom), font, u.c_str(),
            kTextAlignLeft, true, 12, 0, 0x414141u, &unitImage, 0, kDefaultGlowColour);
    setDirty(false);
}

bool loudnessMeterView::isTypeOf(const char* className) const
{
    return named(className, "loudnessMeterView") || CStaticTextLabel::isTypeOf(className);
}
