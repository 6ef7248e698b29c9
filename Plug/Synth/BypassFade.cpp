/*
 * Scales output blocks in place by a linear ramp whose position lives in one atomic word.
 * setBypassed swaps in a word with a full count; process works a block from a snapshot of it, then
 * stores the count left for the next block.
 */
#include "BypassFade.h"

namespace {
constexpr double kStep = 1.0 / BypassFade::kFadeFrames;
}

void BypassFade::setBypassed(bool on)
{
    const uint32_t restarted = (on ? kBypassBit : 0u) | static_cast<uint32_t>(kFadeFrames);
    uint32_t current = state.load(std::memory_order_relaxed);
    // Asking for the state already set leaves a running fade alone. A failed exchange reloads
    // current, so the test runs again on the fresh value.
    while (((current & kBypassBit) != 0) != on)
        if (state.compare_exchange_weak(current, restarted, std::memory_order_relaxed))
            return;
}

void BypassFade::processFloat(float* const* outputs, int numOutputs, int frames)
{
    process(outputs, numOutputs, frames);
}

void BypassFade::processDouble(double* const* outputs, int numOutputs, int frames)
{
    process(outputs, numOutputs, frames);
}

template <typename Sample>
void BypassFade::process(Sample* const* outputs, int numOutputs, int frames)
{
    const uint32_t start = state.load(std::memory_order_relaxed);
    const bool bypassed = (start & kBypassBit) != 0;
    int remaining = static_cast<int>(start & ~kBypassBit);
    if (!bypassed && remaining == 0)
        return;
    for (int j = 0; j < frames; ++j) {
        if (remaining == 0 && !bypassed)
            break;
        // Going on, u runs from 1.0 (1000 left) to 0.001 (1 left), then silence; going off, the
        // gain 1 - u runs from 0 to 0.999, then samples pass untouched.
        const double u = remaining * kStep;
        for (int i = 0; i < numOutputs; ++i) {
            if (!outputs[i])
                continue;
            Sample& sample = outputs[i][j];
            if (remaining == 0)
                sample = 0; // silence, whatever was there
            else
                sample = static_cast<Sample>(sample * (bypassed ? u : 1.0 - u));
        }
        // Stepped once per frame, after the channel loop, so all channels share one gain.
        if (remaining > 0)
            --remaining;
    }
    // A restart that arrived meanwhile wins over this block's count.
    uint32_t expected = start;
    state.compare_exchange_strong(expected, (start & kBypassBit) | static_cast<uint32_t>(remaining),
                                  std::memory_order_relaxed);
}
