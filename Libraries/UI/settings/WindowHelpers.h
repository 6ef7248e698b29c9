#pragma once
// The screen a frame's window is on (the maker's editor limits its zoom with its size), the mouse
// on that screen, and the colour spaces of the colour picker and the meters (HSV and RGB, every
// component 0 .. 1, hue in degrees). Main thread.
#include <cstdint>

#include "Geometry.h"

class CFrame;

// A frame that keeps the window it was first asked about (the OpenGL frame), so that later asks
// need not look for it again.
class iRemembersScreenWindow {
public:
    virtual ~iRemembersScreenWindow() = default;
    virtual void* getRememberedScreenWindow() const = 0;
    virtual void rememberScreenWindow(void* window) = 0;
};

// (0, 0, width, height) of the screen showing the frame's window: (0, 0, 0, 0) for a null frame
// or a window without a screen; out unchanged for a frame without a platform window. A frame
// that remembers its window is asked for it first, and told it after the first look.
void getFrameScreenRect(CFrame* frame, CRect& out);
// The mouse in screen pixels, y measured down from the top of the frame window's screen; (0, 0)
// without a frame.
void getFrameMouseLocation(CFrame* frame, CPoint& out);

// value = max; saturation = 1 - min / max (0 for black); hue 0 for greys, else 0 .. 360.
void rgbToHsv(float& hue, float& saturation, float& value, float red, float green, float blue);
// The colour word 0x00BBGGRR (red in bits 0-7) to HSV.
void colourWordToHsv(uint32_t word, float& hue, float& saturation, float& value);
// Hue is taken modulo 360 (360 is red again); saturation 0 gives the grey value.
void hsvToRgb(float& red, float& green, float& blue, float hue, float saturation, float value);
// (int)(red x 255) | (int)(green x 255) << 8 | (int)(blue x 255) << 16, each channel kept in 0 .. 255.
uint32_t hsvToColourWord(float hue, float saturation, float value);
