#pragma once
// Reference counting of toolkit objects: a new object holds one reference; forget() drops one
// and deletes the object at zero.
#include <atomic>

class CBaseObject {
public:
  CBaseObject() = default;
  CBaseObject(const CBaseObject&) : refs(1) {}
  CBaseObject& operator=(const CBaseObject&) { return *this; }
  virtual ~CBaseObject() = default;

  virtual void forget() {
    if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  virtual void remember() { refs.fetch_add(1, std::memory_order_relaxed); }
  // Message hook between objects; answers 0 when not understood.
  virtual long notify(CBaseObject* sender, const char* message) { return 0; }
  int getNbReference() const { return refs.load(std::memory_order_relaxed); }

private:
  std::atomic<int> refs{1};
};
