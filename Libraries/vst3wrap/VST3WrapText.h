#pragma once
// Text between the plug-in's 8-bit strings and the host's UTF-16 ones.
#include "pluginterfaces/vst/vsttypes.h"

#include <cstddef>

namespace vst3wrap {

// At most maxUnits code units of text into out (outSize bytes, always terminated); code units
// above 127 become '?'.
inline void copyNarrow(const Steinberg::Vst::TChar* text, size_t maxUnits, char* out, size_t outSize)
{
    size_t n = 0;
    for (; n + 1 < outSize && n < maxUnits && text[n]; ++n)
        out[n] = text[n] > 127 ? '?' : static_cast<char>(text[n]);
    out[n] = 0;
}

// 8-bit text into a String128, each byte widened as it is; always terminated.
inline void copyWide(const char* text, Steinberg::Vst::String128 out)
{
    size_t n = 0;
    for (; n + 1 < 128 && text[n]; ++n)
        out[n] = static_cast<unsigned char>(text[n]);
    out[n] = 0;
}

} // namespace vst3wrap
