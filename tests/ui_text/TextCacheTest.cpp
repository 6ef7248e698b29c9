// Sharing and releasing cached text images between the slots of several controls.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "CDIB.h"
#include "CDIBDrawContext.h"
#include "FontFixture.h"
#include "StaticTextLabelCache.h"
#include "TextDrawer.h"

namespace {

// A control's view of the drawer: one slot, released on destruction.
struct Label {
  CDIB* slot = nullptr;
  ~Label() { releaseTextImage(&slot); }
  float draw(CDrawContext* context, const char* text, uint32_t colour = 0xFFFFFFFF, float size = 13,
             uint32_t glowColour = kDefaultGlowColour, int glow = 0) {
    return drawTextInRect(context, CRect(0, 0, 100, 20), testFont(), text, kTextAlignLeft, true, size, 0, colour, &slot,
                          glow, glowColour);
  }
};

class TextCache : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testFont()) GTEST_SKIP() << kTestFontPath << " is missing (Debian fonts-open-sans)";
    target = new CDIB(120, 30, false);
    context = new CDIBDrawContext(target, testFont());
    std::lock_guard<StaticTextLabelCache> lock(cache());
    entriesBefore = cache().entryCount();
  }
  void TearDown() override {
    if (context) context->forget();
    if (target) target->forget();
  }
  static StaticTextLabelCache& cache() { return StaticTextLabelCache::instance(); }
  size_t newEntries() {
    std::lock_guard<StaticTextLabelCache> lock(cache());
    return cache().entryCount() - entriesBefore;
  }
  int references(const CDIB* image) {
    std::lock_guard<StaticTextLabelCache> lock(cache());
    return cache().referencesOf(image);
  }
  CDIB* target = nullptr;
  CDIBDrawContext* context = nullptr;
  size_t entriesBefore = 0;
};

TEST_F(TextCache, TwoControlsShareOneImageUntilBothAreGone) {
  auto* first = new Label;
  auto* second = new Label;
  EXPECT_GT(first->draw(context, "OFF"), 0);
  EXPECT_GT(second->draw(context, "OFF"), 0);
  ASSERT_NE(first->slot, nullptr);
  EXPECT_EQ(first->slot, second->slot);
  EXPECT_EQ(references(first->slot), 2);
  EXPECT_EQ(newEntries(), 1u);

  // Drawing again touches nothing.
  first->draw(context, "OFF");
  EXPECT_EQ(references(first->slot), 2);

  CDIB* shared = first->slot;
  delete first;
  EXPECT_EQ(references(shared), 1);
  EXPECT_EQ(newEntries(), 1u);
  delete second;
  EXPECT_EQ(newEntries(), 0u);
}

TEST_F(TextCache, ChangingTextSwapsImagesAndReusesTheOnesStillHeld) {
  Label a, b;
  a.draw(context, "ON");
  b.draw(context, "ON");
  CDIB* on = a.slot;
  a.draw(context, "OFF");
  EXPECT_NE(a.slot, on);
  EXPECT_EQ(references(on), 1);  // b still shows it
  a.draw(context, "ON");
  EXPECT_EQ(a.slot, on);  // the cached image, not a new one
  EXPECT_EQ(references(on), 2);
  EXPECT_EQ(newEntries(), 1u);  // "OFF" went with its last slot

  // Alone, the old image goes when the text changes and a new one is rendered on the way back.
  Label c;
  c.draw(context, "Solo");
  EXPECT_EQ(newEntries(), 2u);
  c.draw(context, "Other");
  EXPECT_EQ(newEntries(), 2u);
  c.draw(context, "Solo");
  EXPECT_EQ(references(c.slot), 1);
  EXPECT_EQ(newEntries(), 2u);
}

TEST_F(TextCache, KeyIsFontTextSizeColourAndGlowButNotGlowColour) {
  Label base, colour, size, glow, glowColour;
  base.draw(context, "Key");
  colour.draw(context, "Key", 0xFF00FF00);
  size.draw(context, "Key", 0xFFFFFFFF, 14);
  glow.draw(context, "Key", 0xFFFFFFFF, 13, kDefaultGlowColour, 2);
  glowColour.draw(context, "Key", 0xFFFFFFFF, 13, 0x0000FF, 0);
  EXPECT_NE(colour.slot, base.slot);
  EXPECT_NE(size.slot, base.slot);
  EXPECT_NE(glow.slot, base.slot);
  EXPECT_EQ(glowColour.slot, base.slot);
  EXPECT_EQ(newEntries(), 4u);

  StaticTextLabelCache::Key k{testFont(), "Key", 13, 0xFFFFFFFF, 0};
  std::lock_guard<StaticTextLabelCache> lock(cache());
  EXPECT_TRUE(cache().isCurrent(k, base.slot));
  EXPECT_FALSE(cache().isCurrent(k, colour.slot));
  EXPECT_FALSE(cache().isCurrent(k, nullptr));
  CDIB* found = nullptr;
  EXPECT_TRUE(cache().find(k, found, base.slot));  // current: no new reference
  EXPECT_EQ(found, base.slot);
  EXPECT_EQ(cache().referencesOf(base.slot), 2);
  k.text = "Nothing like it";
  EXPECT_FALSE(cache().find(k, found, nullptr));
  EXPECT_EQ(found, nullptr);
  cache().release(nullptr);  // ignored
}

TEST_F(TextCache, TextsThatRenderToNothingAreNotCached) {
  Label label;
  label.draw(context, "Shown");
  ASSERT_NE(label.slot, nullptr);
  // Size 0 renders no image: the old one is released, nothing is added, the slot is empty.
  EXPECT_EQ(label.draw(context, "Shown", 0xFFFFFFFF, 0), 0);
  EXPECT_EQ(label.slot, nullptr);
  EXPECT_EQ(newEntries(), 0u);
  EXPECT_EQ(label.draw(context, "Shown", 0xFFFFFFFF, 0), 0);
  EXPECT_EQ(newEntries(), 0u);
  // Empty text: nothing drawn and the cache untouched.
  label.draw(context, "Back");
  CDIB* held = label.slot;
  EXPECT_EQ(label.draw(context, ""), 0);
  EXPECT_EQ(label.slot, held);
  EXPECT_EQ(newEntries(), 1u);
}

TEST_F(TextCache, DrawingAndReleasingFromTwoThreads) {
  // The drawing thread renders and swaps images while the main thread makes and destroys
  // controls showing the same texts.
  std::atomic<bool> stop{false};
  std::thread drawing([&] {
    CDIB* pixels = new CDIB(120, 30, false);
    auto* own = new CDIBDrawContext(pixels, testFont());
    Label label;
    const char* texts[] = {"ON", "OFF", "ON", "Bypass"};
    for (int i = 0; i < 400 && !stop; ++i) label.draw(own, texts[i % 4]);
    own->forget();
    pixels->forget();
  });
  for (int i = 0; i < 400; ++i) {
    Label l;
    l.draw(context, i % 2 ? "ON" : "OFF");
  }
  stop = true;
  drawing.join();
  EXPECT_EQ(newEntries(), 0u);
}

} // namespace
