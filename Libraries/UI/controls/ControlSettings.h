#pragma once
// Process-wide settings the controls read and the maker's editor writes: the three text sizes, the
// pixel pattern layers are cleared with, and which modifier keys mean fine adjustment, reset to
// default and the third (alternative) action. Written on the main thread, read while drawing.
#include <atomic>
#include <cstdint>

#include "ToolkitTypes.h"

extern std::atomic<int> largeFontSize;   // 12 at start
extern std::atomic<int> mediumFontSize;  // 11
extern std::atomic<int> smallFontSize;   // 10
// Every byte of a cleared layer pixel (the low byte serves byte-wise clears).
extern std::atomic<uint32_t> dibClearPixel;  // 0 at start
extern std::atomic<CButtonState> fineModifier;   // kShift at start
extern std::atomic<CButtonState> resetModifier;  // kControl
extern std::atomic<CButtonState> altModifier;    // kAlt

// The swapped assignment of the "ProTools Opt/Shift" preference: fine kControl, reset kAlt, alt
// kShift; off puts the start assignment back.
void setProToolsModifiers(bool on);
// Every setting back to its start value.
void resetControlSettings();

inline bool holdsModifier(CButtonState buttons, const std::atomic<CButtonState>& modifier) {
  return (buttons & modifier.load(std::memory_order_relaxed)) != 0;
}
