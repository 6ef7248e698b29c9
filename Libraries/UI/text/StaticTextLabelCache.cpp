/*
 * Keeps text images in a list with a count of the slots holding each. Under the lock a caller asks
 * isCurrent, then find, and on a miss renders an image and passes it to add; release takes one
 * hold back.
 */
#include "StaticTextLabelCache.h"

#include "CDIB.h"

StaticTextLabelCache& StaticTextLabelCache::instance() {
  static StaticTextLabelCache* const cache = new StaticTextLabelCache();
  return *cache;
}

bool StaticTextLabelCache::keysEqual(const Key& a, const Key& b) {
  return a.font == b.font && a.pixelHeight == b.pixelHeight && a.colour == b.colour && a.glow == b.glow &&
         a.text == b.text;
}

bool StaticTextLabelCache::isCurrent(const Key& key, const CDIB* image) const {
  if (!image) return false;
  for (const Entry& e : entries)
    if (e.image == image) return keysEqual(e.key(), key);
  return false;
}

bool StaticTextLabelCache::find(const Key& key, CDIB*& image, const CDIB* current) {
  image = nullptr;
  for (Entry& e : entries)
    if (keysEqual(e.key(), key)) {
      image = e.image;
      // A slot that already holds this image is counted; counting it again would keep the image
      // alive for good.
      if (image != current) ++e.references;
      return true;
    }
  return false;
}

void StaticTextLabelCache::add(const Key& key, CDIB* image) {
  if (!image) return;
  // The key only views its text, so the entry needs a copy of its own.
  entries.push_back({key.font, std::string(key.text), key.pixelHeight, key.colour, key.glow, image, 1});
}

void StaticTextLabelCache::release(CDIB* image) {
  if (!image) return;
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->image == image) {
      if (it->references > 1) {
        --it->references;
      } else {
        // The entry goes first, so the list does not name an image that may be gone.
        entries.erase(it);
        image->forget();
      }
      return;
    }
}

int StaticTextLabelCache::referencesOf(const CDIB* image) const {
  for (const Entry& e : entries)
    if (e.image == image) return e.references;
  return 0;
}

void releaseTextImage(CDIB** slot) {
  if (!slot) return;
  StaticTextLabelCache& cache = StaticTextLabelCache::instance();
  std::lock_guard<StaticTextLabelCache> lock(cache);
  cache.release(*slot);
  *slot = nullptr;
}
