/*
 * Keeps each setting in its own atomic, which lets drawing read one without a lock while another
 * thread writes. The reset reuses the modifier swap's off case for the three keys.
 */
#include "ControlSettings.h"

std::atomic<int> largeFontSize{12};
std::atomic<int> mediumFontSize{11};
std::atomic<int> smallFontSize{10};
std::atomic<uint32_t> dibClearPixel{0};
std::atomic<CButtonState> fineModifier{kShift};
std::atomic<CButtonState> resetModifier{kControl};
std::atomic<CButtonState> altModifier{kAlt};

void setProToolsModifiers(bool on) {
  fineModifier.store(on ? kControl : kShift);
  resetModifier.store(on ? kAlt : kControl);
  altModifier.store(on ? kShift : kAlt);
}

void resetControlSettings() {
  largeFontSize.store(12);
  mediumFontSize.store(11);
  smallFontSize.store(10);
  dibClearPixel.store(0);
  setProToolsModifiers(false);
}
