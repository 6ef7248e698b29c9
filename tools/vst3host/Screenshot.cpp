// Screenshots of the editor window as PNG files.
#include "EditorX11.h"

#include <X11/Xutil.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <bit>
#include <vector>

namespace vst3host {

namespace {

// The 8-bit value of one colour channel of a TrueColor pixel.
unsigned char channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask has no lowest set bit, and max would become a zero divisor below.
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    unsigned long max = mask >> shift;
    // Scales the field to 0..255 whatever its width. With the mask 0x07E0, shift is 5 and max is
    // 63, so a field of 63 gives 255 and one of 32 gives 129.
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

bool writeScreenshot(Display* display, Window window, const std::string& path, int& width, int& height,
                     std::string& error)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) {
        error = "the editor window is gone";
        return false;
    }
    // The colour masks used below describe pixels only for these two visual classes.
    if (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor) {
        error = "screenshots need a TrueColor visual";
        return false;
    }
    // Set before the capture, so the caller's values change even when a later step fails.
    width = attributes.width;
    height = attributes.height;
    XImage* image = nullptr;
    {
        // The window can vanish or be unmapped after its attributes were read, and Xlib's default
        // error handler would end the process.
        XErrorTrap trap(display);
        image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                          AllPlanes, ZPixmap);
        if (trap.failed() && image) {
            XDestroyImage(image);
            image = nullptr;
        }
    }
    if (!image) {
        error = "XGetImage of the editor window failed (is it mapped?)";
        return false;
    }
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    unsigned char* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            *out++ = channel(pixel, attributes.visual->red_mask);
            *out++ = channel(pixel, attributes.visual->green_mask);
            *out++ = channel(pixel, attributes.visual->blue_mask);
        }
    }
    XDestroyImage(image);
    // Rows are packed without padding, so the stride is three bytes per pixel times the width.
    if (!stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace vst3host
