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

    bool isActive() const { return active; }
    bool isHeld() const { return held; }
    int getNote() const { return note; }
    int getChannel() const { return channel; }
    const Envelope& getEnvelope() const { return envelope; }

private:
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
