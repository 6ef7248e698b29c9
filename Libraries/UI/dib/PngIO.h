#pragma once
// PNG files in and out of pixel bitmaps: bundle bitmaps are PNG files, and tests write what they
// render so that a person can look at it.
#include <string>
#include <string_view>
#include <vector>

#include <cstdint>

class CDIB;

struct DecodedImage {
  int width = 0;
  int height = 0;
  // width x height pixels, memory order blue, green, red, alpha, alpha premultiplied.
  std::vector<uint8_t> pixels;
};

// Decodes PNG (or any format the image reader knows) bytes; false when they do not decode or the
// image is too large for a bitmap.
bool decodeImage(std::string_view bytes, DecodedImage& out);

// Writes the bitmap as an RGBA PNG file (alpha un-premultiplied; an opaque bitmap is written with
// alpha 255). False when the bitmap has no pixels or the file cannot be written.
bool writePNG(const CDIB& bitmap, const std::string& path);
