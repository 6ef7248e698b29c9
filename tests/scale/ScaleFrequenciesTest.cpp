/*
 * Checks how a scale definition turns into the frequencies of the 128 keys. A key's distance from
 * tonicKey is split into whole periods and a position in the map, the map names a degree, and the
 * degree's step ratio times the period factor scales tonicFreq, which is itself worked back from
 * refKey and refFreq. Setting fields does not refresh the table, so the tests change them first
 * and then call computeFrequencies. Exact comparison is used for copied, doubled or untouched
 * values, and a relative tolerance for most computed ones.
 */
#include "ScaleDefinition.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Relative, so it suits low and high keys alike: at 440 Hz it allows an error of 4.4e-10 Hz.
constexpr double kRelTolerance = 1e-12;

struct KeyFreq {
    int key;
    double hz;
};

void expectFreqs(const ScaleDefinition& scale, std::initializer_list<KeyFreq> expected)
{
    // The key indexes freqs directly, so expected entries must lie within 0 to 127.
    for (const KeyFreq& e : expected)
        EXPECT_NEAR(scale.freqs[e.key], e.hz, e.hz * kRelTolerance) << "key " << e.key;
}

// 5-limit just intonation on C, A above the tonic at 440 Hz (so the tonic is 264 Hz).
ScaleDefinition justScale()
{
    // Entry k is the ratio of degree k + 1. The unison is degree 0 and has no entry, and the
    // octave comes from the period.
    static const double ratios[11][2] = {{16, 15}, {9, 8}, {6, 5}, {5, 4}, {4, 3}, {45, 32},
                                         {3, 2}, {8, 5}, {5, 3}, {9, 5}, {15, 8}};
    ScaleDefinition scale;
    for (int k = 0; k < 11; ++k)
        scale.steps[k] = ScaleStep{ratios[k][0], ratios[k][1], "", 0xffffff};
    // Key 69 is 9 keys above the tonic at 60, so its ratio is 5/3 and the tonic becomes 440 /
    // (5/3) = 264.
    scale.refKey = 69;
    scale.refFreq = 440.0;
    scale.computeFrequencies();
    return scale;
}

} // namespace

TEST(ScaleFrequencies, DefaultIsTwelveToneEqualTemperament)
{
    ScaleDefinition scale;
    EXPECT_EQ(scale.name, "12-TET");
    EXPECT_EQ(scale.description, "Equal Temperament");
    EXPECT_EQ(scale.steps.size(), 2047u);
    EXPECT_EQ(scale.steps[0].name, "C#");
    EXPECT_EQ(scale.steps[0].col, 0x000000);
    EXPECT_EQ(scale.steps[10].name, "B");
    EXPECT_EQ(scale.steps[10].col, 0xffffff);
    // steps[11] belongs to degree 12, which is the period itself and comes from the period ratio.
    // The entry is therefore just an unnamed 1/1 filler.
    EXPECT_EQ(scale.steps[11].num, 1.0);
    EXPECT_EQ(scale.steps[11].name, "");
    EXPECT_EQ(scale.mapping[127], 127);

    // Key 60 is both tonic and reference here, so it must give the reference frequency exactly.
    // Key 72 is also exact, because doubling a double loses nothing.
    EXPECT_EQ(scale.freqs[60], 261.6255653005986);
    EXPECT_EQ(scale.tonicFreq, scale.refFreq);
    EXPECT_EQ(scale.freqs[72], 2.0 * scale.freqs[60]);
    EXPECT_NEAR(scale.freqs[69], 440.0, 440.0 * kRelTolerance);
    for (int n = 0; n < 128; ++n) {
        double expected = 261.6255653005986 * std::pow(2.0, (n - 60) / 12.0);
        EXPECT_NEAR(scale.freqs[n], expected, expected * kRelTolerance) << "key " << n;
    }
}

TEST(ScaleFrequencies, JustScaleAroundTheReference)
{
    ScaleDefinition scale = justScale();
    EXPECT_NEAR(scale.tonicFreq, 264.0, 264.0 * kRelTolerance);
    // Key 0 lies five octaves down, 264 / 32 = 8.25. Key 127 is 67 keys up, five octaves and a
    // fifth: 264 * 32 * 3/2 = 12672.
    expectFreqs(scale, {{0, 8.25}, {48, 132}, {59, 247.5}, {60, 264}, {61, 281.6}, {62, 297}, {64, 330},
                        {66, 371.25}, {67, 396}, {69, 440}, {71, 495}, {72, 528}, {127, 12672}});
}

TEST(ScaleFrequencies, ReferenceBelowTheTonicCountsPeriodsDownward)
{
    ScaleDefinition scale;
    scale.refKey = 59; // floor(-1 / 12) = -1, map position 11
    scale.refFreq = 440.0;
    scale.computeFrequencies();
    const double up = 440.0 * std::pow(2.0, 1.0 / 12.0);
    // The reference is one period down and eleven steps up, a factor of 2^(-1/12), so the tonic
    // lies one semitone above 440.
    EXPECT_NEAR(scale.tonicFreq, up, up * kRelTolerance);
    expectFreqs(scale, {{47, 220}, {59, 440}, {60, up}, {71, 880}});
}

TEST(ScaleFrequencies, UnmappedKeysCopyTheMappedKeyBelow)
{
    ScaleDefinition scale;
    scale.mapping[1] = -1;
    scale.computeFrequencies();
    // All four keys fall on map position 1, in different periods; key 1 does because (1 - 60) mod
    // 12 = 1. They copy the neighbour's value, so equality is exact.
    for (int key : {61, 73, 49, 1})
        EXPECT_EQ(scale.freqs[key], scale.freqs[key - 1]) << "key " << key;
    EXPECT_NE(scale.freqs[62], scale.freqs[61]);
}

TEST(ScaleFrequencies, UnmappedReferenceKeyAppliesNoStepRatio)
{
    ScaleDefinition scale;
    scale.mapping[2] = -1;
    scale.refKey = 62;
    scale.refFreq = 300.0;
    scale.computeFrequencies();
    const double semitone = std::pow(2.0, 1.0 / 12.0);
    // Position 2 has no degree and thus no ratio to divide by, and key 62 is in the tonic's own
    // period, so the reference frequency passes to the tonic unchanged.
    EXPECT_EQ(scale.tonicFreq, 300.0);
    // The reference key copies key 61; it does not sound at refFreq.
    expectFreqs(scale, {{50, 150 * semitone}, {60, 300}, {61, 300 * semitone}, {62, 300 * semitone},
                        {63, 300 * std::pow(2.0, 0.25)}, {74, 600 * semitone}});
}

TEST(ScaleFrequencies, KeysBelowTheFirstMappedKeyTakeItsFrequency)
{
    ScaleDefinition scale;
    scale.mapping.fill(-1);
    scale.mapping[5] = 5;
    // Overwrites the default table, so that a key the calculation failed to write would show up as
    // -1.
    scale.freqs.fill(-1.0);
    scale.computeFrequencies();
    // Key 5 is the first key at map position 5: (5 - 60) mod 12 = 5, five periods down.
    const double first = 261.6255653005986 * std::pow(2.0, -5.0 + 5.0 / 12.0);
    EXPECT_NEAR(scale.freqs[5], first, first * kRelTolerance);
    // Covers two rules: keys 0 to 4 have no mapped key below them and take the first one's value,
    // and keys 6 to 16 copy from below.
    for (int key = 0; key < 17; ++key)
        EXPECT_EQ(scale.freqs[key], scale.freqs[5]) << "key " << key;
    EXPECT_EQ(scale.freqs[17], 2.0 * scale.freqs[5]);
    // Mapped keys are 5, 17 and so on up to 125, so 126 and 127 copy key 125.
    EXPECT_EQ(scale.freqs[127], scale.freqs[125]);
}

TEST(ScaleFrequencies, NothingMappedLeavesFrequencies)
{
    ScaleDefinition scale;
    scale.mapping.fill(-1);
    scale.freqs.fill(7.0);
    scale.refFreq = 100.0;
    scale.computeFrequencies();
    // The tonic is still worked out from the reference, even though no key can use it.
    EXPECT_EQ(scale.tonicFreq, 100.0);
    for (double f : scale.freqs)
        EXPECT_EQ(f, 7.0);
}

TEST(ScaleFrequencies, PeriodThatIsNotAMappedDegree)
{
    // White keys of the just scale: a 7-entry map, the 2/1 period itself is not mapped.
    ScaleDefinition scale = justScale();
    // The map repeats every seven keys while each repeat still raises the pitch by an octave, so
    // key 67 sounds at twice key 60.
    scale.mapSize = 7;
    const int white[7] = {0, 2, 4, 5, 7, 9, 11};
    for (int j = 0; j < 7; ++j)
        scale.mapping[j] = white[j];
    scale.computeFrequencies();
    // Key 69 is map position 2 (degree 4, 5/4) one period up: the tonic is 440 / 2 / (5/4).
    EXPECT_NEAR(scale.tonicFreq, 176.0, 176.0 * kRelTolerance);
    expectFreqs(scale, {{53, 88}, {59, 165}, {60, 176}, {61, 198}, {62, 220}, {63, 176.0 * 4 / 3},
                        {64, 264}, {65, 176.0 * 5 / 3}, {66, 330}, {67, 352}, {69, 440}});
}

TEST(ScaleFrequencies, NonOctavePeriod)
{
    ScaleDefinition scale;
    scale.octSize = 13;
    scale.mapSize = 13;
    // The period is 3/1, divided into 13 equal steps. Key 73 is 13 keys above the tonic and so
    // sounds at three times its frequency.
    scale.octScale = 3.0;
    for (int k = 1; k < 13; ++k)
        scale.steps[k - 1] = ScaleStep{std::pow(3.0, k / 13.0), 1.0, "", 0xffffff};
    scale.computeFrequencies();
    expectFreqs(scale, {{47, 261.6255653005986 / 3}, {60, 261.6255653005986}, {73, 3 * 261.6255653005986},
                        {66, 261.6255653005986 * std::pow(3.0, 6.0 / 13.0)}});
}

TEST(ScaleFrequencies, DegreesPastTheScaleOrTheStepsPlayTheUnison)
{
    ScaleDefinition scale;
    scale.octSize = 7;
    scale.mapSize = 7;
    // Degrees 7 to 11 go back to the 1/1 filler; the default steps would otherwise leave semitone
    // ratios there. Degree 9, mapped below, reads steps[8].
    for (int k = 6; k < 11; ++k)
        scale.steps[k] = ScaleStep{};
    scale.mapping[3] = 9;     // past the scale: a filler
    scale.mapping[4] = 5000;  // past the 2047 steps
    scale.mapping[5] = -7;    // no entry: unmapped
    scale.computeFrequencies();
    EXPECT_EQ(scale.freqs[63], scale.freqs[60]);
    EXPECT_EQ(scale.freqs[64], scale.freqs[60]);
    EXPECT_EQ(scale.freqs[65], scale.freqs[64]);
    EXPECT_EQ(scale.freqs[67], 2.0 * scale.freqs[60]);

    // Without any steps each degree plays the unison, but the period still applies, so key 67
    // stays an octave above key 60.
    scale.steps.clear();
    scale.computeFrequencies();
    EXPECT_EQ(scale.freqs[62], scale.freqs[60]);
    EXPECT_EQ(scale.freqs[67], 2.0 * scale.freqs[60]);
}

TEST(ScaleFrequencies, FarTonicKeyGivesTheSameTable)
{
    // Only the tonic's place in the map matters: 10^8 periods up changes nothing.
    const ScaleDefinition reference;
    ScaleDefinition scale;
    // 1,200,000,060 still fits in an int, and as the shift is a multiple of 12 each key keeps its
    // map position.
    scale.tonicKey = 60 + 12 * 100000000;
    scale.computeFrequencies();
    for (int n = 0; n < 128; ++n)
        EXPECT_NEAR(scale.freqs[n], reference.freqs[n], reference.freqs[n] * 1e-9) << "key " << n;
}

TEST(ScaleFrequencies, KeyDegreeFollowsTheMap)
{
    ScaleDefinition scale;
    scale.mapping[1] = -1;
    scale.mapping[2] = -5;
    EXPECT_EQ(scale.keyDegree(60), 0);
    EXPECT_EQ(scale.keyDegree(61), -1);
    // Key 50 is at position 2, whose entry is -5: a negative entry is reported as -1, not as its
    // own value.
    EXPECT_EQ(scale.keyDegree(50), -1);
    EXPECT_EQ(scale.keyDegree(59), 11);
    // INT_MIN - 60 does not fit in an int, so the distance has to be taken in a wider type.
    EXPECT_EQ(scale.keyDegree(INT_MIN), scale.mapping[4]); // (INT_MIN - 60) mod 12 = 4
    scale.mapSize = 200;
    EXPECT_EQ(scale.keyDegree(59), -1); // position 199 holds no entry
    // A map size of 0 must be caught before the modulo, which would divide by zero.
    scale.mapSize = 0;
    EXPECT_EQ(scale.keyDegree(60), -1);
}

// Fields that no loader writes but a state may carry: never a crash, never a NaN, and the
// documented fallbacks.
TEST(ScaleFrequencies, HostileFieldsAreSafe)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const ScaleDefinition reference;
    // Default means that the bad field is replaced and the standard table results, Unchanged that
    // freqs is not written at all, and NoNaN just that no entry is NaN.
    enum class Expect { Default, Unchanged, NoNaN };
    struct Case {
        const char* what;
        std::function<void(ScaleDefinition&)> change;
        Expect expect;
    };
    const Case cases[] = {
        {"period 0", [](ScaleDefinition& s) { s.octScale = 0; }, Expect::Default},
        {"period -2", [](ScaleDefinition& s) { s.octScale = -2; }, Expect::Default},
        {"period NaN", [&](ScaleDefinition& s) { s.octScale = nan; }, Expect::Default},
        {"period inf", [&](ScaleDefinition& s) { s.octScale = inf; }, Expect::Default},
        {"period divisor 0", [](ScaleDefinition& s) { s.octScaleDiv = 0; }, Expect::Default},
        {"refFreq 0", [](ScaleDefinition& s) { s.refFreq = 0; }, Expect::Default},
        {"refFreq -440", [](ScaleDefinition& s) { s.refFreq = -440; }, Expect::Default},
        {"refFreq NaN", [&](ScaleDefinition& s) { s.refFreq = nan; }, Expect::Default},
        {"refFreq inf", [&](ScaleDefinition& s) { s.refFreq = inf; }, Expect::Default},
        {"step den 0", [](ScaleDefinition& s) { s.steps[0].den = 0; }, Expect::NoNaN},
        {"step NaN", [&](ScaleDefinition& s) { s.steps[0].num = nan; }, Expect::NoNaN},
        {"step overflow", [](ScaleDefinition& s) { s.steps[0] = ScaleStep{1e300, 1e-300, "", 0}; }, Expect::NoNaN},
        {"map size 0", [](ScaleDefinition& s) { s.mapSize = 0; }, Expect::Unchanged},
        {"map size -5", [](ScaleDefinition& s) { s.mapSize = -5; }, Expect::Unchanged},
        {"map size INT_MIN", [](ScaleDefinition& s) { s.mapSize = INT_MIN; }, Expect::Unchanged},
        {"map size 129", [](ScaleDefinition& s) { s.mapSize = 129; }, Expect::NoNaN},
        {"map size INT_MAX", [](ScaleDefinition& s) { s.mapSize = INT_MAX; }, Expect::NoNaN},
        {"entries INT_MIN / INT_MAX", [](ScaleDefinition& s) { s.mapping[0] = INT_MIN; s.mapping[1] = INT_MAX; },
         Expect::NoNaN},
        {"tonic INT_MAX", [](ScaleDefinition& s) { s.tonicKey = INT_MAX; }, Expect::NoNaN},
        {"tonic INT_MIN", [](ScaleDefinition& s) { s.tonicKey = INT_MIN; }, Expect::NoNaN},
        {"ref INT_MAX, tonic INT_MIN", [](ScaleDefinition& s) { s.refKey = INT_MAX; s.tonicKey = INT_MIN; },
         Expect::NoNaN},
        {"ref INT_MIN, tonic INT_MAX, size 1",
         [](ScaleDefinition& s) { s.refKey = INT_MIN; s.tonicKey = INT_MAX; s.mapSize = 1; }, Expect::NoNaN},
    };
    for (const Case& c : cases) {
        ScaleDefinition scale;
        // 7.0 marks entries that were not written, which tells a table left alone from one filled
        // with the defaults.
        scale.freqs.fill(7.0);
        c.change(scale);
        scale.computeFrequencies();
        for (int n = 0; n < 128; ++n) {
            const double f = scale.freqs[n];
            // An infinite value passes: the step 1e300 / 1e-300 is too large for a double, and
            // this check rejects NaN alone.
            ASSERT_FALSE(std::isnan(f)) << c.what << ", key " << n;
            if (c.expect == Expect::Default) {
                // Exact, because the fallback values are those of an untouched definition and lead
                // through the same arithmetic.
                ASSERT_EQ(f, reference.freqs[n]) << c.what << ", key " << n;
            } else if (c.expect == Expect::Unchanged) {
                ASSERT_EQ(f, 7.0) << c.what << ", key " << n;
            }
        }
    }
}
