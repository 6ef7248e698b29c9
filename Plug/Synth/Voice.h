#pragma once
// One voice of the audition synthesizer: a band-limited oscillator, its envelope, the note and
// channel it plays and its gain. Voices live in a fixed array of the synthesizer and are never moved.
#include "Envelope.h"
#include "Oscillator.h"

class Voice final : public PolyBLEPOscillator {
public:
    Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    using PolyBLEPOscillator::nextSample;

    void setSampleRate(double rate);

    // Starts key on channel from silence; table (128 frequencies, may be null) gives its pitch.
    void start(int key, int channel, int velocity, const double* table, float velocitySensitivity);
    // Note-off: kept sounding as held while the pedal is down, else released.
    void noteOff(bool pedalDown);
    void release() { envelope.enterStage(Envelope::kRelease); }
    // Silent at once; the voice is free afterwards.
    void stop() { envelope.enterStage(Envelope::kOff); }
    void setReleaseTime(double seconds) { envelope.setStageValue(Envelope::kRelease, seconds); }

    // The next sample; a table retunes the note at once.
    double nextSample(const double* table)
    {
        if (!active)
            return 0.0;
        if (table)
            setFrequency(clampFrequency(table[note]));
        const double oscillator = PolyBLEPOscillator::nextSample();
        return gain * envelope.nextSample() * oscillator;
    }

    // ---- Block render ----
    // Retunes the note from table (128 frequencies), as a retuning sample does.
    void retune(const double* table) { setFrequency(clampFrequency(table[note])); }
    // Whether the next frames samples can go through mixSteadily: a sine or a saw whose envelope
    // changes no stage within them.
    bool rendersSteadily(int frames) const
    {
        return (waveform == kSine || waveform == kSaw) && envelope.samplesWithoutStageChange(frames) == frames;
    }
    // Adds the next frames samples of each voice of group (count of them, at most kGroupSize, all
    // active, rendering steadily and of one steadyKind) to mix, voice after voice in the given order
    // at every frame, as the per-sample render sums them.
    static constexpr int kGroupSize = 4;
    static void mixSteadily(Voice* const* group, int count, double* mix, int frames);
    // Voices that mixSteadily can take in one group have the same kind.
    int steadyKind() const { return waveform * 2 + envelope.holdsLevel(); }
    // Adds the next frames samples of this voice to mix one by one (any waveform and stage).
    void mixEachSample(double* mix, int frames)
    {
        for (int j = 0; j < frames && active; ++j)
            mix[j] += nextSample(nullptr);
    }

    bool isActive() const { return active; }
    bool isHeld() const { return held; }
    int getNote() const { return note; }
    int getChannel() const { return channel; }
    const Envelope& getEnvelope() const { return envelope; }

private:
    template <int waveform, bool holdsLevel, int count>
    static void mixGroup(Voice* const* group, double* mix, int frames);

    // Within [1, half the sample rate]; NaN gives 1.
    double clampFrequency(double f) const
    {
        if (!(f >= 1.0))
            return 1.0;
        return f > halfSampleRate ? halfSampleRate : f;
    }

    Envelope envelope;
    int note = -1;
    int channel = 0;
    float gain = 0.0f;
    bool active = false;
    bool held = false; // released while the sustain pedal was down
};
