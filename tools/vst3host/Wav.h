#pragma once
#include "Score.h"

#include <string>

namespace vst3host {

// Writes audio as a 32-bit float WAV file; false with error set when it cannot.
bool writeWav(const std::string& path, const Audio& audio, std::string& error);

} // namespace vst3host
