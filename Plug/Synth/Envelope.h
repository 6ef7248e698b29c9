#pragma once
// Exponential five-stage envelope (off, attack, decay, sustain, release) with its own sample rate.
#include "Oscillator.h"

#include <cstdint>
#include <functional>

class Envelope {
public:
    enum Stage { kOff = 0, kAttack, kDecay, kSustain, kRelease, kNumStages };

    explicit Envelope(double sampleRate = kDefaultSampleRate) : sampleRate(sampleRate) {}

    void setSampleRate(double rate) { sampleRate = rate; }

    // Called when the envelope enters stage off.
    std::function<void()> onEnd;

    void enterStage(int s);
    // Back to stage off at the minimum level without calling onEnd, ready for a new attack.
    void reset();
    // Times of attack, decay and release in seconds, the sustain level; a running stage is stretched.
    void setStageValue(int s, double x);

    double nextSample()
    {
        if (holdsLevel()) [[likely]] // a held note
            return level;
        if (currentSample == stageEnd) [[unlikely]]
            enterStage((stage + 1) % kNumStages);
        level *= multiplier;
        ++currentSample;
        return level;
    }

    int getStage() const { return stage; }
    // Off and sustain: the level stays as it is.
    bool holdsLevel() const { return stage == kOff || stage == kSustain; }
    double getLevel() const { return level; }

    // For a render that steps the level itself: the samples from now on without a change of stage
    // (at most limit; a held level has no end), the factor the level takes at each of them while not
    // held, and taking over the level reached after some of them.
    int samplesWithoutStageChange(int limit) const
    {
        if (holdsLevel())
            return limit;
        const uint64_t left = stageEnd - currentSample;
        return left < static_cast<uint64_t>(limit) ? static_cast<int>(left) : limit;
    }
    double getMultiplier() const { return multiplier; }
    void advance(int samples, double reachedLevel)
    {
        if (holdsLevel())
            return;
        level = reachedLevel;
        currentSample += static_cast<uint64_t>(samples);
    }

    // Start of the attack and end of the release.
    static constexpr double minimumLevel = 0.0001;

private:
    // The multiplier that takes the level to target in the given number of samples.
    void rampTo(double target, uint64_t samples);
    double targetOf(int s) const;

    int stage = kOff;
    double level = minimumLevel;
    double multiplier = 1.0;
    double stageValues[kNumStages] = {0.0, 0.01, 0.01, 1.0, 0.01};
    uint64_t currentSample = 0;
    uint64_t stageEnd = 0;
    double sampleRate;
};
