#pragma once
// The small scene the OpenGL road's tests and benchmarks draw, and helpers around it that need no
// test framework.
#include <string>

#include "CDIB.h"
#include "CFrame.h"
#include "GLSurface.h"

class TrueTypeFont;

namespace gltest {

// A strip of 70 pixel-font cells (7 x 9, or 9 x 11 when 11 high) whose glyph n fills its first
// n % cellWidth + 1 columns in opaque white.
CDIB* makePixelFontStrip(int height);

// A panel with a background colour, a bitmap, rectangles, lines, a polygon, a thick line, text
// through the atlas and through a text image, and pixel-font text, and four value bars, in a
// frame of 480 x 370 layout units.
void buildTestScene(CFrame& frame, const TrueTypeFont* font);

// Writes an image read back from a surface as a PNG file.
bool writePixelImage(const glp::PixelImage& image, const std::string& path);

} // namespace gltest
