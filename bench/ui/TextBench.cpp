// Editor text: measuring and rasterising a 20-character label at 13 pixels, and the text-image
// cache hit that every control pays on each draw. Needs Debian's OpenSans (fonts-open-sans).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "CDIB.h"
#include "CDIBDrawContext.h"
#include "StaticTextLabelCache.h"
#include "TextDrawer.h"
#include "TextImage.h"
#include "TrueTypeFont.h"

namespace {

constexpr const char* kLabel = "Synth Level -18.0 dB";  // 20 characters
constexpr float kSize = 13.0f;

const TrueTypeFont* font() {
  static const auto f = TrueTypeFont::fromFile("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf");
  return f.get();
}

bool haveFont(benchmark::State& state) {
  if (font()) return true;
  state.SkipWithError("OpenSans-Regular.ttf is missing (Debian fonts-open-sans)");
  return false;
}

void BM_MeasureLabel(benchmark::State& state) {
  if (!haveFont(state)) return;
  float w = 0, h = 0;
  for (auto _ : state) {
    measureText(font(), kLabel, &w, &h, kSize);
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_MeasureLabel);

void BM_RasterizeLabel(benchmark::State& state) {
  if (!haveFont(state)) return;
  int w = 0, h = 0;
  for (auto _ : state) {
    auto bitmap = rasterizeText(font(), kLabel, w, h, kSize);
    benchmark::DoNotOptimize(bitmap.get());
  }
}
BENCHMARK(BM_RasterizeLabel);

void BM_RenderLabelImage(benchmark::State& state) {
  if (!haveFont(state)) return;
  for (auto _ : state) {
    CDIB* image = renderTextImage(font(), kLabel, 0xFFFFFFFF, int(state.range(0)), 0x202020, kSize, 0, 0);
    benchmark::DoNotOptimize(image);
    image->forget();
  }
}
BENCHMARK(BM_RenderLabelImage)->Arg(0)->Arg(2);

// A control drawing its unchanged label again: the cache lock and one comparison. The label lies
// outside the clip, so no pixels are copied.
void BM_TextImageCacheHit(benchmark::State& state) {
  if (!haveFont(state)) return;
  CDIB* target = new CDIB(480, 370, false);
  auto* context = new CDIBDrawContext(target, font());
  CDIB* slot = nullptr;
  // Other controls' images in the cache ahead of this one.
  std::vector<CDIB*> others(64, nullptr);
  for (size_t i = 0; i < others.size(); ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "Label %zu", i);
    drawTextInRect(context, CRect(0, 0, 200, 20), font(), text, 0, true, kSize, 0, 0xFFFFFFFF, &others[i]);
  }
  const CRect rect(10, 10, 200, 30);
  drawTextInRect(context, rect, font(), kLabel, 1, true, kSize, 0, 0xFFFFFFFF, &slot);
  context->setClipRect(CRect(300, 300, 310, 310));
  for (auto _ : state) {
    float w = drawTextInRect(context, rect, font(), kLabel, 1, true, kSize, 0, 0xFFFFFFFF, &slot);
    benchmark::DoNotOptimize(w);
  }
  releaseTextImage(&slot);
  for (CDIB*& other : others) releaseTextImage(&other);
  context->forget();
  target->forget();
}
BENCHMARK(BM_TextImageCacheHit);

// The same with the image copied into the software context's pixels.
void BM_TextImageCacheHitDrawn(benchmark::State& state) {
  if (!haveFont(state)) return;
  CDIB* target = new CDIB(480, 370, false);
  auto* context = new CDIBDrawContext(target, font());
  CDIB* slot = nullptr;
  const CRect rect(10, 10, 200, 30);
  for (auto _ : state) {
    float w = drawTextInRect(context, rect, font(), kLabel, 1, true, kSize, 0, 0xFFFFFFFF, &slot);
    benchmark::DoNotOptimize(w);
  }
  releaseTextImage(&slot);
  context->forget();
  target->forget();
}
BENCHMARK(BM_TextImageCacheHitDrawn);

} // namespace

BENCHMARK_MAIN();
