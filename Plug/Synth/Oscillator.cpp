/*
 * Keeps two generators in tune: a phase accumulator for saw, square and triangle, and a resonator
 * for the sine. A change of frequency or rate must reach both. retune lets the running sine
 * continue, while setSampleRate restarts it but leaves phase alone.
 */
#include "Oscillator.h"

#include <cmath>

using std::numbers::pi;

SineResonator::SineResonator(double sampleRate, double frequency)
    : sampleRate(sampleRate), frequency(frequency)
{
    reset();
}

void SineResonator::reset()
{
    const double w = frequency / sampleRate;
    b = -1.0 / std::tan(pi * w);
    k = std::cos(2.0 * pi * w);
    // One step before the offset, so the first step yields cos(2 pi * phaseOffset), 1 at offset 0.
    const double theta = 2.0 * pi * (phaseOffset - w);
    s1 = std::cos(theta);
    s2 = std::sin(theta) / b;
}

Oscillator::Oscillator(double sampleRate)
    : sampleRate(sampleRate),
      halfSampleRate(sampleRate * 0.5),
      resonator(sampleRate, frequency)
{
    setIncrement(frequency * period / sampleRate);
}

double Oscillator::nextSample()
{
    double out;
    switch (waveform) {
    case kSaw:
        out = 2.0 * phase / period - 1.0;
        break;
    case kSquare:
        out = naiveSquare(phase);
        break;
    case kTriangle:
        out = (std::fabs(2.0 * phase / period - 1.0) - 0.5) * 2.0;
        break;
    default:
        return resonator.nextSample();
    }
    advancePhase();
    return out;
}

void Oscillator::retune(double f)
{
    frequency = f;
    resonator.frequency = f;
    const double newB = -1.0 / std::tan(pi * f / sampleRate);
    // s2 holds sin(theta) / b, so the old b must go in before it is overwritten.
    resonator.s2 *= resonator.b / newB;
    resonator.b = newB;
    resonator.k = std::cos(2.0 * pi * f / sampleRate);
    setIncrement(f * period / sampleRate);
}

void Oscillator::setSampleRate(double rate)
{
    sampleRate = rate;
    halfSampleRate = rate * 0.5;
    resonator.sampleRate = rate;
    resonator.reset();
    setIncrement(frequency * period / rate);
}

void Oscillator::restart()
{
    phase = 0.0;
    resonator.reset();
}

double PolyBLEPOscillator::squareOrTriangle()
{
    const double t = phase * inversePeriod;
    // The square falls at t = 0.5; shifted by half a cycle, that edge meets polyBlep's jump at 0.
    double half = t + 0.5;
    if (half >= 1.0)
        half -= 1.0;
    const double square = naiveSquare(phase) + polyBlep(t, dt) - polyBlep(half, dt);
    if (waveform != kTriangle)
        return square;
    // A leaky integral of the square.
    double d = increment;
    // The negated test also catches NaN; at 1 the integral equals the square.
    if (!(d <= 1.0))
        d = 1.0;
    triangleState = square * d + (1.0 - d) * triangleState;
    return triangleState;
}
