#pragma once
// The plug's bypass fade: when bypass goes on the outputs fade to silence over 1000 frames and stay
// silent; when it goes off they fade back in over 1000 frames. Applied per block after the render.
#include <atomic>
#include <cstdint>

class BypassFade {
public:
    static constexpr int kFadeFrames = 1000;

    // Any thread: a change of bypass restarts the fade.
    void setBypassed(bool on);

    // Render thread: scales outputs[0 .. numOutputs - 1] (null ones are skipped) over frames.
    void processFloat(float* const* outputs, int numOutputs, int frames);
    void processDouble(double* const* outputs, int numOutputs, int frames);

private:
    template <typename Sample>
    void process(Sample* const* outputs, int numOutputs, int frames);

    // The bypass state and the frames left of the fade in one word, so a restart is never half seen.
    static constexpr uint32_t kBypassBit = 0x80000000u;
    std::atomic<uint32_t> state{0};
};
