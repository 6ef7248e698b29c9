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
