#include "Voice.h"

#include <algorithm>

Voice::Voice()
{
    envelope.onEnd = [this] { active = false; };
}

void Voice::setSampleRate(double rate)
{
    Oscillator::setSampleRate(rate);
    envelope.setSampleRate(rate);
}

void Voice::start(int key, int channel, int velocity, const double* table, float velocitySensitivity)
{
    restart();
    envelope.reset();
    note = key;
    this->channel = channel;
    if (table)
        setFrequency(clampFrequency(table[key]));
    const float s = velocitySensitivity;
    gain = std::clamp(1.0f - s + static_cast<float>(velocity) / 127.0f * s, 0.0f, 1.0f);
    active = true;
    // A restarted voice plays a new, pressed key: whatever the pedal held before is gone.
    held = false;
    envelope.enterStage(Envelope::kAttack);
}

void Voice::noteOff(bool pedalDown)
{
    if (pedalDown && envelope.getStage() != Envelope::kRelease)
        held = true;
    else
        release();
}

// The voices' states stay in registers over the run, and the voices of a group step side by side:
// each one's sine recursion is a chain of dependent operations, which several voices at once
// overlap. A held level makes gain x level the same at every sample, so it is formed once. Every
// operation is the per-sample render's own, in its order, so the samples are the same.
template <int waveform, bool holdsLevel, int count>
void Voice::mixGroup(Voice* const* group, double* mix, int frames)
{
    double s1[count], s2[count], k[count], phase[count], increment[count], dt[count];
    double level[count], multiplier[count], gain[count];
    for (int v = 0; v < count; ++v) {
        const Voice& voice = *group[v];
        s1[v] = voice.resonator.s1;
        s2[v] = voice.resonator.s2;
        k[v] = voice.resonator.k;
        phase[v] = voice.phase;
        increment[v] = voice.increment;
        dt[v] = voice.dt;
        level[v] = voice.envelope.getLevel();
        multiplier[v] = voice.envelope.getMultiplier();
        gain[v] = voice.gain;
    }
    for (int j = 0; j < frames; ++j) {
        double sum = mix[j];
#pragma GCC unroll 8
        for (int v = 0; v < count; ++v) {
            double oscillator;
            if constexpr (waveform == kSine) {
                // The sine takes no phase: every change of waveform restarts the phase.
                SineResonator::step(s1[v], s2[v], k[v]);
                oscillator = s1[v];
            } else {
                oscillator = sawAt(phase[v], dt[v]);
                stepPhase(phase[v], increment[v]);
            }
            if constexpr (!holdsLevel)
                level[v] *= multiplier[v];
            sum += gain[v] * level[v] * oscillator;
        }
        mix[j] = sum;
    }
    for (int v = 0; v < count; ++v) {
        Voice& voice = *group[v];
        voice.resonator.s1 = s1[v];
        voice.resonator.s2 = s2[v];
        voice.phase = phase[v];
        voice.envelope.advance(frames, level[v]);
    }
}

namespace {
using GroupRender = void (*)(Voice* const*, double*, int);
}

void Voice::mixSteadily(Voice* const* group, int count, double* mix, int frames)
{
    static_assert(kGroupSize == 4);
    static constexpr GroupRender renders[2][2][kGroupSize] = {
        {{mixGroup<kSine, false, 1>, mixGroup<kSine, false, 2>, mixGroup<kSine, false, 3>, mixGroup<kSine, false, 4>},
         {mixGroup<kSine, true, 1>, mixGroup<kSine, true, 2>, mixGroup<kSine, true, 3>, mixGroup<kSine, true, 4>}},
        {{mixGroup<kSaw, false, 1>, mixGroup<kSaw, false, 2>, mixGroup<kSaw, false, 3>, mixGroup<kSaw, false, 4>},
         {mixGroup<kSaw, true, 1>, mixGroup<kSaw, true, 2>, mixGroup<kSaw, true, 3>, mixGroup<kSaw, true, 4>}},
    };
    const Voice& first = *group[0];
    renders[first.waveform == kSaw][first.envelope.holdsLevel()][count - 1](group, mix, frames);
}
