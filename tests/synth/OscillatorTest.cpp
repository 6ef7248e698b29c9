/*
 * Runs the PolyBLEP oscillator by itself, one sample at a time. The saw is checked for its first
 * value and the size of its steps, the sine for its level and pitch when its frequency is set
 * while it runs.
 */
#include "Oscillator.h"
#include "SynthTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

TEST(PolyBLEPOscillator, SawStartsAtZeroAndSpreadsTheJump)
{
    PolyBLEPOscillator saw;
    saw.setWaveform(Oscillator::kSaw);
    saw.setFrequency(1000.0);
    EXPECT_EQ(saw.nextSample(), 0.0); // 2 x 0 - 1 minus the correction -1

    // The naive saw drops by 2 at the wrap; band-limited, no step between samples exceeds 1.5.
    double previous = saw.nextSample();
    double largestStep = 0.0;
    for (int i = 0; i < 2000; ++i) {
        const double sample = saw.nextSample();
        largestStep = std::max(largestStep, std::fabs(sample - previous));
        previous = sample;
    }
    // The lower bound shows that the loop met a wrap; on the ramp alone the steps are small, and
    // the upper bound would then hold without testing anything.
    EXPECT_GT(largestStep, 1.0);
    EXPECT_LT(largestStep, 1.5 + 0.1);
}

TEST(PolyBLEPOscillator, SineKeepsItsAmplitudeAcrossAFrequencyChange)
{
    PolyBLEPOscillator sine;
    PolyBLEPOscillator untouched;
    for (int i = 0; i < 1000; ++i) {
        sine.setFrequency(440.0); // the same value: no rescaling at all
        ASSERT_EQ(sine.nextSample(), untouched.nextSample()) << "sample " << i;
    }

    sine.setFrequency(1000.0);
    std::vector<float> after;
    for (int i = 0; i < 44100; ++i)
        after.push_back(static_cast<float>(sine.nextSample()));
    const auto [low, high] = std::minmax_element(after.begin(), after.end());
    EXPECT_NEAR(*high, 1.0, 1e-3);
    EXPECT_NEAR(*low, -1.0, 1e-3);
    EXPECT_NEAR(measureFrequency(after, kDefaultSampleRate), 1000.0, 0.01);
}
