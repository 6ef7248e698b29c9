/*
 * Draws rectangles, text and small marks into a 32-bit bitmap and sends parts of such a bitmap to
 * an X drawable. Colours lose their top byte and pixels are written opaque by the fills and the
 * text, which clip themselves to the bitmap. Marks are handed to the anti-aliasing raster
 * functions, with positions given as fractions of their square. putPixels sends the bitmap's own
 * memory when layout and width allow it, a packed copy when only the layout does, and otherwise
 * pixels converted one by one.
 */
#include "Painter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CDIB.h"
#include "DibRaster.h"
#include "TrueTypeFont.h"

namespace x11p {

namespace {

uint32_t opaquePixel(uint32_t rgb)
{
    return 0xFF000000u | (rgb & 0xFFFFFFu);
}

// Mixes colour into an opaque pixel by coverage 0..255.
uint32_t mix(uint32_t pixel, uint32_t rgb, unsigned coverage)
{
    // The 127 rounds to nearest. Text 0x1A (26) at coverage 128 over 0xF2 (242) gives (3328 +
    // 30734 + 127) / 255 = 134. Coverage 0 keeps the channel and 255 replaces it.
    auto channel = [&](int shift) {
        unsigned d = (pixel >> shift) & 0xFF, s = (rgb >> shift) & 0xFF;
        return ((s * coverage + d * (255 - coverage) + 127) / 255) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

} // namespace

void Painter::fill(int x, int y, int width, int height, uint32_t rgb)
{
    if (!target.hasPixels())
        return;
    // The rectangle is cut to the bitmap. With a negative size or a place outside, x1 or y1 ends
    // up below its start; the loop then does not run, or the max with x0 makes the range empty.
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(target.getWidth(), x + width), y1 = std::min(target.getHeight(), y + height);
    const uint32_t pixel = opaquePixel(rgb);
    for (int row = y0; row < y1; ++row)
        std::fill(target.row(row) + x0, target.row(row) + std::max(x0, x1), pixel);
    target.pixelsChanged();
}

void Painter::frame(int x, int y, int width, int height, uint32_t rgb)
{
    // Without this test an empty rectangle would still get lines, as each side is filled with a
    // thickness of 1.
    if (width <= 0 || height <= 0)
        return;
    fill(x, y, width, 1, rgb);
    fill(x, y + height - 1, width, 1, rgb);
    fill(x, y, 1, height, rgb);
    fill(x + width - 1, y, 1, height, rgb);
}

float Painter::text(const TrueTypeFont* font, const std::string& utf8, float pixelHeight, int x, int top, uint32_t rgb)
{
    // The advance is answered even when nothing can be drawn, so callers can go on placing what
    // follows.
    if (!font || utf8.empty() || !target.hasPixels())
        return textWidth(font, utf8, pixelHeight);
    int width = 0, height = 0;
    std::unique_ptr<uint8_t[]> coverage = rasterizeText(font, utf8.c_str(), width, height, pixelHeight);
    if (coverage) {
        for (int row = 0; row < height; ++row) {
            int ty = top + row;
            if (ty < 0 || ty >= target.getHeight())
                continue;
            uint32_t* line = target.row(ty);
            const uint8_t* src = coverage.get() + size_t(row) * size_t(width);
            for (int column = 0; column < width; ++column) {
                int tx = x + column;
                // Clipping is done per pixel, so text may start left of the bitmap or run past its
                // right edge.
                if (tx < 0 || tx >= target.getWidth() || src[column] == 0)
                    continue;
                line[tx] = mix(line[tx], rgb, src[column]);
            }
        }
        target.pixelsChanged();
    }
    return textWidth(font, utf8, pixelHeight);
}

void Painter::checkMark(int x, int y, int size, uint32_t rgb)
{
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const float s = float(size);
    // The stroke grows with the mark but stays at least 1.5 pixels wide: 3.08 at size 22, 1.5
    // instead of 1.4 at size 10. Both strokes share the point at (0.42, 0.76), which forms the
    // corner.
    const float w = std::max(1.5f, s * 0.14f);
    drawThickLineAA(&target, r, g, b, x + s * 0.18f, y + s * 0.52f, x + s * 0.42f, y + s * 0.76f, w, 1.0f);
    drawThickLineAA(&target, r, g, b, x + s * 0.42f, y + s * 0.76f, x + s * 0.84f, y + s * 0.24f, w, 1.0f);
}

void Painter::arrowRight(int x, int y, int size, uint32_t rgb)
{
    const float s = float(size);
    // At size 18 the corners are (6.3, 4.5), (12.6, 9) and (6.3, 13.5) from the square's origin.
    DibPoint points[3] = {{x + s * 0.35f, y + s * 0.25f}, {x + s * 0.70f, y + s * 0.5f}, {x + s * 0.35f, y + s * 0.75f}};
    fillPolygonAA(&target, points, 3, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 1.0f);
}

float textWidth(const TrueTypeFont* font, const std::string& utf8, float pixelHeight)
{
    if (utf8.empty())
        return 0.0f;
    if (!font) {
        size_t characters = 0;
        // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). An "a" and an "é" are
        // three bytes but two characters, at 13 pixels 2 * 13 * 0.55 = 14.3.
        for (unsigned char c : utf8)
            characters += (c & 0xC0) != 0x80;
        return float(characters) * pixelHeight * 0.55f;
    }
    float width = 0.0f;
    measureText(font, utf8.c_str(), &width, nullptr, pixelHeight);
    return width;
}

// False means missing arguments or an image that could not be made; a part that is clipped away
// entirely counts as success. The requests are queued, not flushed, which is left to the caller.
bool putPixels(_XDisplay* display, unsigned long drawable, void* gcPointer, void* visualPointer, int depth,
               const CDIB& source, int srcX, int srcY, int width, int height, int dstX, int dstY)
{
    if (!display || !drawable || !gcPointer || !source.hasPixels())
        return false;
    // Clip the source rectangle to the bitmap.
    if (srcX < 0) {
        // The target moves along with the cut: srcX -3, width 10 and dstX 5 become srcX 0, width 7
        // and dstX 8, so the remaining pixels stay in place.
        width += srcX;
        dstX -= srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        height += srcY;
        dstY -= srcY;
        srcY = 0;
    }
    // Needs srcX and srcY already raised to 0, as the space left is counted from them.
    width = std::min(width, source.getWidth() - srcX);
    height = std::min(height, source.getHeight() - srcY);
    if (width <= 0 || height <= 0)
        return true;
    auto* visual = static_cast<Visual*>(visualPointer);
    if (!visual)
        visual = DefaultVisual(display, DefaultScreen(display));
    GC gc = static_cast<GC>(gcPointer);
    // Direct means that the visual's masks match the bitmap's 0xRRGGBB layout, so no pixel needs
    // converting.
    const bool direct = (depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                        visual->blue_mask == 0xFF;
    // Rows of the part put, as the image the server reads: 32-bit pixels, low byte first. Whole
    // rows of the bitmap are put from its own memory.
    const bool wholeRows = direct && srcX == 0 && width == source.getWidth();
    std::vector<uint32_t> rows;
    if (!wholeRows) {
        // The vector must live until XPutImage has run, since the image only points at it.
        rows.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(&rows[size_t(y) * size_t(width)], source.row(srcY + y) + srcX, size_t(width) * 4);
    }
    XImage* image = nullptr;
    if (direct) {
        char* data = wholeRows ? reinterpret_cast<char*>(const_cast<uint32_t*>(source.row(srcY)))
                               : reinterpret_cast<char*>(rows.data());
        image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, data, unsigned(width), unsigned(height), 32,
                             wholeRows ? source.getRowBytes() : width * 4);
        if (!image)
            return false;
        // XCreateImage presets the server's byte order. The data is declared low byte first here,
        // and XPutImage swaps it if the server differs.
        image->byte_order = LSBFirst;
        image->bitmap_bit_order = LSBFirst;
    } else {
        // Another true-colour layout: each pixel through the visual's masks.
        image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width), unsigned(height),
                             32, 0);
        if (!image)
            return false;
        // Taken from malloc because XDestroyImage frees the data. The row length is the one Xlib
        // worked out for the depth, as 0 was passed for it.
        image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(height)));
        if (!image->data) {
            XDestroyImage(image);
            return false;
        }
        // Fits an 8-bit value into the bits of a mask. For the green mask 0x07E0 the shift is 5
        // and top is 63, so 128 gives (8064 + 127) / 255 = 32, moved up to 0x0400. An empty mask
        // is sorted out first, or the search for its lowest bit would not end.
        auto scale = [](uint32_t value, unsigned long mask) -> unsigned long {
            if (!mask)
                return 0;
            int shift = 0;
            while (!((mask >> shift) & 1))
                ++shift;
            unsigned long top = mask >> shift;
            return ((value * top + 127) / 255) << shift;
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t p = source.row(srcY + y)[srcX + x];
                XPutPixel(image, x, y,
                          scale((p >> 16) & 0xFF, visual->red_mask) | scale((p >> 8) & 0xFF, visual->green_mask) |
                              scale(p & 0xFF, visual->blue_mask));
            }
    }
    XPutImage(display, drawable, gc, image, 0, 0, dstX, dstY, unsigned(width), unsigned(height));
    if (direct)
        image->data = nullptr; // the pixels belong to the bitmap or the vector
    // Also frees image->data, which is the malloc block of a converted image and null for a direct
    // one.
    XDestroyImage(image);
    return true;
}

} // namespace x11p
