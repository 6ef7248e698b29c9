#pragma once
// Software drawing of the windows this layer draws itself (menus, alerts) into opaque pixel
// bitmaps, and putting pixel bitmaps into X windows. Colours are 0xRRGGBB.
#include <cstdint>
#include <string>

class CDIB;
class TrueTypeFont;
struct _XDisplay;

namespace x11p {

class Painter {
public:
    explicit Painter(CDIB& target) : target(target) {}

    void fill(int x, int y, int width, int height, uint32_t rgb);
    // A one-pixel outline just inside the rectangle.
    void frame(int x, int y, int width, int height, uint32_t rgb);
    // The text with the top of its line box at top; answers its advance in pixels. Nothing is
    // drawn without a font.
    float text(const TrueTypeFont* font, const std::string& utf8, float pixelHeight, int x, int top, uint32_t rgb);
    // A check mark in a square of side size at (x, y).
    void checkMark(int x, int y, int size, uint32_t rgb);
    // A triangle pointing right in a square of side size at (x, y).
    void arrowRight(int x, int y, int size, uint32_t rgb);

private:
    CDIB& target;
};

// Advance of a text in pixels; without a font a rough estimate, so that layouts stay usable.
float textWidth(const TrueTypeFont* font, const std::string& utf8, float pixelHeight);

// Puts width x height pixels of a pixel bitmap, from (srcX, srcY), into an X drawable at
// (dstX, dstY) through gc. The bitmap's colour is premultiplied, so it shows over black. The
// drawable's visual is the screen's default one or any true-colour visual given.
bool putPixels(_XDisplay* display, unsigned long drawable, void* gc, void* visual, int depth, const CDIB& source,
               int srcX, int srcY, int width, int height, int dstX, int dstY);

} // namespace x11p
