#pragma once
// Oscillators of the audition synthesizer: a recursive sine generator and a saw/square/triangle
// oscillator with PolyBLEP band-limiting. Every object carries its own sample rate, so that two
// synthesizers running at different rates never detune each other.
#include <numbers>

constexpr double kDefaultSampleRate = 44100.0;

// A sine from a two-state recursion. A frequency change keeps the amplitude: the state s2 is rescaled
// by the ratio of the old and the new b when the frequency changes, which gives the next sample
// exactly as a gain on s2 at that sample would, and keeps the step free of it.
class SineResonator {
public:
    explicit SineResonator(double sampleRate = kDefaultSampleRate, double frequency = 440.0);

    // Restarts the sine at the phase offset (0) for the current frequency and sample rate.
    void reset();

    double nextSample()
    {
        step(s1, s2, k);
        return s1;
    }
    // One step of the recursion on a state held elsewhere (the voices' block render).
    static void step(double& s1, double& s2, double k)
    {
        const double t = (s2 + s1) * k;
        const double newS1 = s2 + t;
        s2 = t - s1;
        s1 = newS1;
    }

    double sampleRate;
    double phaseOffset = 0.0; // 0 to 1
    double frequency;
    double s1 = 0.0, s2 = 0.0, k = 0.0, b = 0.0;
};

class Oscillator {
public:
    enum Waveform { kSine = 0, kSaw = 1, kSquare = 2, kTriangle = 3 };

    explicit Oscillator(double sampleRate = kDefaultSampleRate);
    virtual ~Oscillator() = default;

    // The naive (aliasing) waveform at the current phase, then one step on.
    virtual double nextSample();

    // Retunes the running oscillator; the same frequency again changes nothing.
    void setFrequency(double f)
    {
        if (f != frequency)
            retune(f);
    }
    void setSampleRate(double rate);
    void setWaveform(int w) { waveform = w; }
    // Phase 0 and a fresh sine, as at a note start or a change of waveform.
    void restart();

    double getFrequency() const { return frequency; }
    int getWaveform() const { return waveform; }

protected:
    static double naiveSquare(double phase) { return phase < std::numbers::pi ? 1.0 : -1.0; }
    void setIncrement(double value)
    {
        increment = value;
        dt = value / period;
    }
    void advancePhase() { stepPhase(phase, increment); }
    static void stepPhase(double& phase, double increment)
    {
        phase += increment;
        while (phase >= period)
            phase -= period;
    }

    int waveform = kSine;
    static constexpr double period = 2.0 * std::numbers::pi; // length of one phase cycle
    static constexpr double inversePeriod = 1.0 / period;
    double frequency = 440.0;
    double phase = 0.0;
    double sampleRate;
    double halfSampleRate;
    double increment;
    double dt; // increment / period, the phase step as a fraction of a cycle
    SineResonator resonator;

private:
    void retune(double f);
};

class PolyBLEPOscillator : public Oscillator {
public:
    using Oscillator::Oscillator;

    double nextSample() override
    {
        double out;
        switch (waveform) {
        case kSaw:
            out = sawAt(phase, dt);
            break;
        case kSquare:
        case kTriangle: [[unlikely]] // the synthesizer plays sine and saw: these stay out of its inner loop
            out = squareOrTriangle();
            break;
        default:
            out = resonator.nextSample();
            break;
        }
        advancePhase();
        return out;
    }

protected:
    // The band-limited saw at phase; the voices' block render steps it on a phase held elsewhere.
    static double sawAt(double phase, double dt)
    {
        const double t = phase * inversePeriod; // phase / period, without a division per sample
        return 2.0 * t - 1.0 - polyBlep(t, dt);
    }

private:
    // Smooths the step of a unit jump at t = 0 over one sample on each side.
    static double polyBlep(double t, double dt)
    {
        if (t < dt) {
            const double x = t / dt;
            return 2.0 * x - x * x - 1.0;
        }
        if (t > 1.0 - dt) {
            const double x = (t - 1.0) / dt;
            return x * x + 2.0 * x + 1.0;
        }
        return 0.0;
    }
    double squareOrTriangle();

    double triangleState = 0.0;
};
