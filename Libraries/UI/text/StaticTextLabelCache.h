#pragma once
// The process-wide cache of text images: controls that show the same text in the same font, size,
// colour and glow share one image. A control owns a cache slot (one image pointer) per text it
// shows; the cache counts the slots holding each image and deletes an image with its last slot.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "PlugBaseMutex.h"

class CDIB;
class TrueTypeFont;

class StaticTextLabelCache : public PlugBaseMutex {
public:
  // What makes two images the same: font, text bytes, device pixel height (exact), colour
  // 0xAARRGGBB and glow size in device pixels. Glow colour, letter spacing and vertical shift are
  // not part of it.
  struct Key {
    const TrueTypeFont* font = nullptr;
    std::string_view text;
    float pixelHeight = 0;
    uint32_t colour = 0;
    int glow = 0;
  };

  // The one cache of the process, made on first use. It is never destroyed, so that controls
  // released late in process exit still find it.
  static StaticTextLabelCache& instance();

  static bool keysEqual(const Key& a, const Key& b);

  // All below are called with the cache locked (std::lock_guard on the cache).
  // True when the entry holding image has this key; false when no entry holds it (or image is none).
  bool isCurrent(const Key& key, const CDIB* image) const;
  // The image of the first entry with this key (none when no entry matches); when it is not the
  // current image, one more slot holds it.
  bool find(const Key& key, CDIB*& image, const CDIB* current);
  // A new entry held by one slot; the cache owns the image. A null image is not cached.
  void add(const Key& key, CDIB* image);
  // One slot less for the image; the last one deletes the image and its entry. None is ignored.
  void release(CDIB* image);

  size_t entryCount() const { return entries.size(); }
  // Slots holding the image; 0 when it is not cached.
  int referencesOf(const CDIB* image) const;

private:
  StaticTextLabelCache() = default;
  struct Entry {
    const TrueTypeFont* font;
    std::string text;
    float pixelHeight;
    uint32_t colour;
    int glow;
    CDIB* image;
    int references;
    Key key() const { return {font, text, pixelHeight, colour, glow}; }
  };
  std::vector<Entry> entries;
};

// A control's end of a cache slot: releases the slot's image under the cache lock and empties the
// slot.
void releaseTextImage(CDIB** slot);
