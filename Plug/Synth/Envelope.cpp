/*
 * Gives each ramp a length in samples and a factor per sample. enterStage sets the start level,
 * then rampTo derives the factor from it, so that order matters. nextSample multiplies until
 * currentSample meets stageEnd.
 */
#include "Envelope.h"

#include <algorithm>
#include <cmath>

void Envelope::enterStage(int s)
{
    if (s == stage)
        return;
    if (s == kOff) {
        // The callback still sees the old stage and level.
        if (onEnd)
            onEnd();
        stage = kOff;
        currentSample = 0;
        stageEnd = 0;
        level = 0.0;
        multiplier = 1.0;
        return;
    }
    stage = s;
    currentSample = 0;
    stageEnd = s == kSustain ? 0 : static_cast<uint64_t>(stageValues[s] * sampleRate);
    switch (s) {
    case kAttack:
        level = minimumLevel;
        break;
    case kDecay:
        level = 1.0;
        break;
    case kSustain:
        level = stageValues[kSustain];
        multiplier = 1.0;
        return;
    default: // release starts from the level reached
        break;
    }
    rampTo(targetOf(s), stageEnd);
}

void Envelope::reset()
{
    stage = kOff;
    level = minimumLevel;
    multiplier = 1.0;
    currentSample = 0;
    stageEnd = 0;
}

void Envelope::setStageValue(int s, double x)
{
    if (x == stageValues[s])
        return;
    stageValues[s] = x;
    if (s == kSustain) {
        if (stage == kSustain)
            level = x;
        else if (stage == kDecay)
            rampTo(targetOf(kDecay), stageEnd - currentSample);
        return;
    }
    if (s != stage)
        return;
    // Stretch what is left of the running stage to the new time.
    const double done = stageEnd > 0 ? static_cast<double>(currentSample) / static_cast<double>(stageEnd) : 1.0;
    // At 44100 Hz, a quarter done, a new 0.02 s leaves 661 samples.
    const auto remaining = static_cast<uint64_t>((1.0 - done) * x * sampleRate);
    stageEnd = currentSample + remaining;
    rampTo(targetOf(s), remaining);
}

void Envelope::rampTo(double target, uint64_t samples)
{
    // First-order form of exp(ln(target / level) / samples): a 441-sample attack ends near 0.91,
    // and decay then starts at exactly 1.
    multiplier = 1.0 + (std::log(target) - std::log(level)) / static_cast<double>(samples);
}

double Envelope::targetOf(int s) const
{
    switch (s) {
    case kAttack:
        return 1.0;
    case kDecay:
        // The floor avoids log(0) in rampTo for a sustain of 0.
        return std::max(minimumLevel, stageValues[kSustain]);
    default:
        return minimumLevel;
    }
}
