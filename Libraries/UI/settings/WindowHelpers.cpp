/*
 * Finds the screen and mouse position belonging to a frame, and converts colours between RGB, HSV
 * and packed words. The frame functions ask the screen service which screen shows the frame's
 * window; a frame that can remember a window keeps the first one found for later calls. The colour
 * functions are pure arithmetic on hue in degrees and the other components as fractions of 1, with
 * red in the lowest byte of a word.
 */
#include "WindowHelpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CFrame.h"
#include "Services.h"

namespace {

// The rectangle of the screen showing the window; false when there is none.
bool screenOfWindow(void* window, appkit::Rect& out)
{
    appkit::ScreenService& screens = appkit::screenService();
    const int index = screens.screenOfWindow(window);
    const std::vector<appkit::ScreenInfo> all = screens.screens();
    // The index and the list come from separate calls, so the index is checked against the list
    // before use.
    if (index < 0 || size_t(index) >= all.size())
        return false;
    out = all[size_t(index)].rect;
    return true;
}

int channelByte(float component)
{
    // NaN and infinity become 0 before the cast, since converting them to int is undefined. The
    // cast truncates: 0.5 gives 127.
    const int v = std::isfinite(component) ? int(component * 255.0f) : 0;
    return std::clamp(v, 0, 255);
}

} // namespace

void getFrameScreenRect(CFrame* frame, CRect& out)
{
    if (!frame) {
        out = CRect();
        return;
    }
    auto* memory = dynamic_cast<iRemembersScreenWindow*>(frame);
    void* window = memory ? memory->getRememberedScreenWindow() : nullptr;
    if (!window) {
        window = frame->getSystemWindow();
        // Without any window, out keeps what the caller put there, unlike the empty rectangle for
        // a null frame or an unknown screen.
        if (!window)
            return;
        if (memory)
            memory->rememberScreenWindow(window);
    }
    appkit::Rect screen;
    // Only the screen's size is passed on; the origin is always 0, 0.
    out = screenOfWindow(window, screen) ? CRect(0, 0, screen.width(), screen.height()) : CRect();
}

void getFrameMouseLocation(CFrame* frame, CPoint& out)
{
    if (!frame) {
        out = CPoint();
        return;
    }
    double x = 0, y = 0;
    appkit::cursorService().getPosition(x, y);
    appkit::Rect screen;
    // Only y is made relative to the screen: a cursor at y 1300 on a screen whose top is 1080
    // gives 220. With no screen found, y stays as reported.
    const double top = screenOfWindow(frame->getSystemWindow(), screen) ? screen.top : 0;
    out = CPoint(x, y - top);
}

void rgbToHsv(float& hue, float& saturation, float& value, float red, float green, float blue)
{
    const float max = std::max({red, green, blue});
    const float min = std::min({red, green, blue});
    value = max;
    saturation = max == 0 ? 0.0f : 1.0f - min / max;
    // Greys have no hue; returning here also avoids dividing by a zero range.
    if (max == min) {
        hue = 0;
        return;
    }
    const float range = max - min;
    if (max == red)
        hue = 60.0f * (green - blue) / range;
    else if (max == green)
        hue = 60.0f * (blue - red) / range + 120.0f;
    else
        hue = 60.0f * (red - green) / range + 240.0f;
    // Reds leaning to blue come out negative: red 1, green 0, blue 0.5 gives -30, stored as 330.
    if (hue < 0)
        hue += 360.0f;
}

void colourWordToHsv(uint32_t word, float& hue, float& saturation, float& value)
{
    rgbToHsv(hue, saturation, value, float(word & 0xFF) / 255.0f, float((word >> 8) & 0xFF) / 255.0f,
        float((word >> 16) & 0xFF) / 255.0f);
}

void hsvToRgb(float& red, float& green, float& blue, float hue, float saturation, float value)
{
    if (saturation == 0) {
        red = green = blue = value;
        return;
    }
    // 360 degrees is red again, not the sixth sector.
    float h = std::isfinite(hue) ? std::fmod(hue, 360.0f) : 0.0f;
    // fmod keeps the sign of its argument, so -30 becomes 330 here.
    if (h < 0)
        h += 360.0f;
    const float scaled = h / 60.0f;
    int sector = int(std::floor(scaled));
    float f = scaled - float(sector);
    if (sector >= 6)  // a hue that rounds up to 360 is red too
        sector = 0, f = 0;
    // For hue 90 at full saturation and value, sector is 1 and f 0.5, so p is 0 and q 0.5: red
    // 0.5, green 1, blue 0.
    const float p = value * (1 - saturation);
    const float q = value * (1 - f * saturation);
    const float t = value * (1 - (1 - f) * saturation);
    switch (sector) {
    case 0: red = value, green = t, blue = p; break;
    case 1: red = q, green = value, blue = p; break;
    case 2: red = p, green = value, blue = t; break;
    case 3: red = p, green = q, blue = value; break;
    case 4: red = t, green = p, blue = value; break;
    default: red = value, green = p, blue = q; break;
    }
}

uint32_t hsvToColourWord(float hue, float saturation, float value)
{
    float red = 0, green = 0, blue = 0;
    hsvToRgb(red, green, blue, hue, saturation, value);
    return uint32_t(channelByte(red)) | uint32_t(channelByte(green)) << 8 | uint32_t(channelByte(blue)) << 16;
}
