#pragma once
#include <cstddef>

namespace vst3host {

// Fundamental frequency in Hz of a steady periodic stretch of samples, or 0 when it shows no
// period between minHz and maxHz. A difference-function period estimate, refined over many
// periods, and made exact by the zero crossings where the wave crosses upwards once per period:
// a stretch of a few hundred milliseconds is good to a small fraction of a cent.
double measurePitch(const float* samples, size_t count, double sampleRate, double minHz = 20.0,
                    double maxHz = 5000.0);

} // namespace vst3host
