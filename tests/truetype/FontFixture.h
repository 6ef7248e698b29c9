#pragma once
// The test font: Debian's OpenSans Regular, loaded once per test binary.
#include <gtest/gtest.h>

#include <filesystem>

#include "TrueTypeFont.h"

inline const char* kTestFontPath = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";

inline const TrueTypeFont* testFont() {
  static const std::unique_ptr<TrueTypeFont> font = TrueTypeFont::fromFile(kTestFontPath);
  return font.get();
}

// Skips the calling test when the font is not installed.
#define REQUIRE_TEST_FONT()                                                                   \
  do {                                                                                        \
    if (!testFont()) GTEST_SKIP() << kTestFontPath << " is missing (Debian fonts-open-sans)"; \
  } while (0)
