/*
 * Converts between encoded image bytes or PNG files and bitmap pixels. The codec works in red,
 * green, blue, alpha order with straight alpha, while bitmaps hold blue, green, red, alpha
 * premultiplied, so both directions swap red with blue and rescale the colours by alpha.
 */
#include "PngIO.h"

#include <cstring>
#include <limits>

#include "CDIB.h"

// The image reader and writer are compiled into this file only, with their functions static, so
// that another library of the program may carry its own copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {
constexpr int kMaxSide = 1 << 15;
}

bool decodeImage(std::string_view bytes, DecodedImage& out) {
  out = {};
  // The reader takes its length as an int, so longer input is refused before the cast.
  if (bytes.empty() || bytes.size() > size_t(std::numeric_limits<int>::max())) return false;
  int w = 0, h = 0, channels = 0;
  // The last argument asks for four channels whatever the file holds; an image without alpha comes
  // back with alpha 255.
  stbi_uc* rgba = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()),
                                        &w, &h, &channels, 4);
  if (!rgba) return false;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    stbi_image_free(rgba);
    return false;
  }
  out.width = w;
  out.height = h;
  out.pixels.resize(size_t(w) * size_t(h) * 4);
  const size_t n = size_t(w) * size_t(h);
  for (size_t i = 0; i < n; ++i) {
    const stbi_uc* s = rgba + i * 4;
    uint8_t* d = out.pixels.data() + i * 4;
    const unsigned a = s[3];
    // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
    d[0] = uint8_t((s[2] * a + 127) / 255);
    d[1] = uint8_t((s[1] * a + 127) / 255);
    d[2] = uint8_t((s[0] * a + 127) / 255);
    d[3] = uint8_t(a);
  }
  stbi_image_free(rgba);
  return true;
}

bool writePNG(const CDIB& bitmap, const std::string& path) {
  if (!bitmap.hasPixels()) return false;
  const int w = bitmap.getWidth(), h = bitmap.getHeight();
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    // Source rows are getRowBytes() apart and may be padded; the output rows are packed at w * 4.
    const uint8_t* s = bitmap.getPixels() + size_t(y) * size_t(bitmap.getRowBytes());
    uint8_t* d = rgba.data() + size_t(y) * size_t(w) * 4;
    for (int x = 0; x < w; ++x, s += 4, d += 4) {
      const unsigned a = bitmap.isOpaque() ? 255 : s[3];
      // Alpha 0 leaves no colour to recover and would divide by zero below.
      if (a == 0) {
        std::memset(d, 0, 4);
        continue;
      }
      // Inverse of the premultiply, within rounding: 100 at alpha 128 gives 25564 / 128 = 199. The
      // cap keeps a colour larger than its alpha from wrapping in the byte.
      const auto unmul = [a](unsigned c) { return uint8_t(std::min(255u, (c * 255 + a / 2) / a)); };
      d[0] = unmul(s[2]);
      d[1] = unmul(s[1]);
      d[2] = unmul(s[0]);
      d[3] = uint8_t(a);
    }
  }
  return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}
