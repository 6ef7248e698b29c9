/*
 * Checks the two mappings between a parameter's plain value and its 0..1 normalized value, for
 * continuous and stepped curves. Known points fix the formulas, and sweeps then check rules that
 * hold for a whole set of curves: results stay in range, bad input gives the low end, and a
 * stepped value survives normalizing and denormalizing unchanged. The last test covers the step
 * counts and sizes derived from the same ranges.
 */
#include "ParamCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The clamping, NaN and degenerate-range sweeps run over this list, so a curve left out of it is
// not covered by them.
constexpr int64_t kAllCurves[] = {kCurveLinear,      kCurveLog,    kCurveSquare,  kCurveCube,
                                  kCurveInteger,     kCurveStep6,  kCurveSwitch,  kCurveStep12,
                                  kCurveBipolarCube, kCurveOctave, kCurveRounded, kCurveQuartic};

struct Point {
    int64_t curve;
    float min, max, plain, normalized;
};

} // namespace

TEST(ParamCurve, KnownPointsMapBothWays)
{
    // Worked values: the cube gives 8 * 0.5^3 = 1, and the bipolar cube turns 0.75 into 2 * 0.75 -
    // 1 = 0.5 and then 0.5^3 = 0.125. Integer and the 6 and 12 step curves divide by the width
    // plus one, so 2 in 0..2 sits at 2/3 and not at 1. Octave 1..16 spans four doublings, and 4 is
    // two of them, hence 0.5.
    const Point points[] = {
        {kCurveLinear, 0, 10, 5, 0.5f},
        {kCurveLog, 20, 20000, 632.455532f, 0.5f},
        {kCurveSquare, 0, 1, 0.25f, 0.5f},
        {kCurveCube, 0, 8, 1, 0.5f},
        {kCurveQuartic, 0, 16, 1, 0.5f},
        {kCurveBipolarCube, -1, 1, 0, 0.5f},
        {kCurveBipolarCube, -1, 1, 0.125f, 0.75f},
        {kCurveBipolarCube, -1, 1, -0.125f, 0.25f},
        {kCurveInteger, 0, 2, 0, 0.0f},
        {kCurveInteger, 0, 2, 1, 1.0f / 3.0f},
        {kCurveInteger, 0, 2, 2, 2.0f / 3.0f},
        {kCurveStep6, 0, 24, 6, 6.0f / 25.0f},
        {kCurveStep12, 0, 24, 12, 12.0f / 25.0f},
        {kCurveSwitch, 0, 1, 1, 1.0f},
        {kCurveOctave, 1, 16, 4, 0.5f},
        {kCurveRounded, 0, 100, 50, 0.5f},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << "curve " << p.curve << " plain " << p.plain);
        EXPECT_NEAR(normalizeValue(p.curve, p.plain, p.min, p.max), p.normalized, 1e-6);
        // The plain tolerance grows with the width of the range, since a tiny normalized error is
        // magnified by it.
        EXPECT_NEAR(denormalizeValue(p.curve, p.normalized, p.min, p.max), p.plain, 1e-4 * (p.max - p.min));
    }
}

TEST(ParamCurve, SteppedCurvesPickTheirStepFromBetweenValues)
{
    // The normalized value is scaled by the width plus one: 0.6 * 3 = 1.8 gives 1, and 0.3 * 25 =
    // 7.5 rounds to 8 before it drops to 6. A maximum that is not a multiple cannot be reached, as
    // 0..10 shows.
    EXPECT_EQ(denormalizeValue(kCurveInteger, 1.0f, 0, 2), 2.0f);  // 3 clamped back to max
    EXPECT_EQ(denormalizeValue(kCurveInteger, 0.6f, 0, 2), 1.0f);  // truncates
    EXPECT_EQ(denormalizeValue(kCurveStep6, 0.3f, 0, 24), 6.0f);   // 8 rounded, stepped down to 6
    EXPECT_EQ(denormalizeValue(kCurveStep6, 1.0f, 0, 10), 6.0f);   // 11 stepped down to 6
    EXPECT_EQ(denormalizeValue(kCurveStep12, 0.95f, 0, 24), 12.0f); // 23 stepped down to 12
    EXPECT_EQ(denormalizeValue(kCurveStep6, 0.4f, -24, 0), -12.0f); // -14: multiples counted from 0
    EXPECT_EQ(denormalizeValue(kCurveStep6, 0.35f, -24, 0), -12.0f); // -15 steps toward zero
    EXPECT_EQ(denormalizeValue(kCurveRounded, 0.505f, 0, 100), 50.0f);
    // Exactly one half still counts as off.
    EXPECT_EQ(denormalizeValue(kCurveSwitch, 0.5f, 0, 1), 0.0f);
    // 0.6 of four octaves is 2.4, cut to 2, which gives 1 * 2^2 = 4.
    EXPECT_EQ(denormalizeValue(kCurveOctave, 0.6f, 1, 16), 4.0f);
    EXPECT_EQ(normalizeValue(kCurveOctave, 5, 1, 16), 0.5f);  // nearest octave step
    // 20 * 2^9 = 10240 is the last octave that fits, as the next is 20480. The maximum therefore
    // normalizes to about 0.903 instead of 1.
    EXPECT_FLOAT_EQ(normalizeValue(kCurveOctave, 20000, 20, 20000), 9.0f / std::log2(1000.0f)); // top step 10240
}

TEST(ParamCurve, ValuesOutsideTheirRangeAreClamped)
{
    for (int64_t curve : kAllCurves) {
        SCOPED_TRACE(testing::Message() << "curve " << curve);
        // A positive minimum keeps the log and octave curves on their own formulas instead of the
        // linear fallback.
        const float min = 2, max = 50;
        EXPECT_EQ(normalizeValue(curve, -100, min, max), normalizeValue(curve, min, min, max));
        EXPECT_EQ(normalizeValue(curve, 1e9f, min, max), normalizeValue(curve, max, min, max));
        EXPECT_EQ(denormalizeValue(curve, -0.5f, min, max), denormalizeValue(curve, 0.0f, min, max));
        EXPECT_EQ(denormalizeValue(curve, 1.5f, min, max), denormalizeValue(curve, 1.0f, min, max));
        // The running sum of 0.01f is rounded at each step and may miss 1 exactly; the checks
        // above already cover that end.
        for (float t = 0.0f; t <= 1.0f; t += 0.01f) {
            const float plain = denormalizeValue(curve, t, min, max);
            EXPECT_GE(plain, min);
            EXPECT_LE(plain, max);
            const float normalized = normalizeValue(curve, plain, min, max);
            EXPECT_GE(normalized, 0.0f);
            EXPECT_LE(normalized, 1.0f);
        }
    }
}

// An unknown curve yields 0 both ways, but the plain result is still clamped, so 3..10 gives 3.
// NaN fails every ordered comparison and can slip through a clamp, so it is tested apart from the
// out-of-range values.
TEST(ParamCurve, UnknownCurvesAndNaNGiveTheLowEnd)
{
    for (int64_t curve : {int64_t{12}, int64_t{-1}, int64_t{1000}}) {
        EXPECT_EQ(normalizeValue(curve, 5, 0, 10), 0.0f);
        EXPECT_EQ(denormalizeValue(curve, 0.5f, 0, 10), 0.0f);
        EXPECT_EQ(denormalizeValue(curve, 0.5f, 3, 10), 3.0f); // 0 clamped into the range
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int64_t curve : kAllCurves) {
        EXPECT_EQ(denormalizeValue(curve, nan, 1, 10), denormalizeValue(curve, 0.0f, 1, 10)) << curve;
        EXPECT_EQ(normalizeValue(curve, nan, 1, 10), 0.0f) << curve;
    }
}

// Every state and program load passes values plain -> normalized -> plain; no step may drift.
TEST(ParamCurve, EveryStepSurvivesTheRoundTrip)
{
    struct Range {
        float min, max;
    };
    // The wide and offset ranges strain float precision: near 1000000 neighbouring floats are
    // 0.0625 apart, and with 100000 steps the normalized values lie very close together.
    const Range ranges[] = {{0, 1},     {0, 2},       {0, 24},     {-24, 24},    {0, 127},
                            {1, 1000},  {-5000, 5000}, {0, 65535}, {0, 100000}, {1000000, 1000100}};
    struct Stepping {
        int64_t curve;
        int step;
    };
    const Stepping steppings[] = {{kCurveInteger, 1}, {kCurveRounded, 1}, {kCurveSwitch, 1},
                                  {kCurveStep6, 6},   {kCurveStep12, 12}};
    for (const Stepping& s : steppings) {
        for (const Range& r : ranges) {
            // A switch has only two positions, so the values inside a wider range could not come
            // back.
            if (s.curve == kCurveSwitch && r.max - r.min > 1)
                continue;
            int failures = 0;
            // Starts at the first multiple of the step inside the range: for -5000 and 6 that is
            // -833 * 6 = -4998. Counting in double keeps the loop value exact.
            for (double v = std::ceil(r.min / s.step) * s.step; v <= r.max; v += s.step) {
                const float plain = static_cast<float>(v);
                const float back = denormalizeValue(s.curve, normalizeValue(s.curve, plain, r.min, r.max), r.min, r.max);
                // Reports at most three failures for each curve and range, so one broken formula
                // does not flood the log.
                if (back != plain && ++failures <= 3)
                    ADD_FAILURE() << "curve " << s.curve << " range " << r.min << ".." << r.max << ": " << plain
                                  << " came back as " << back;
            }
        }
    }
}

TEST(ParamCurve, EveryOctaveSurvivesTheRoundTrip)
{
    const float ranges[][2] = {{1, 16}, {1, 1024}, {20, 20000}, {27.5f, 14080}, {0.5f, 8}, {3, 3 << 20}};
    for (const auto& r : ranges) {
        for (double k = 0; r[0] * std::exp2(k) <= r[1]; ++k) {
            // Octave steps are whole numbers, except that flooring must not fall below the
            // minimum: 27.5 floors to 27 and is raised back to 27.5, while the next step is 55.
            const float plain = std::max(static_cast<float>(std::floor(r[0] * std::exp2(k))), r[0]);
            const float back = denormalizeValue(kCurveOctave, normalizeValue(kCurveOctave, plain, r[0], r[1]), r[0], r[1]);
            EXPECT_EQ(back, plain) << r[0] << ".." << r[1] << " octave " << k;
        }
    }
}

TEST(ParamCurve, DegenerateRangesStayFinite)
{
    for (int64_t curve : kAllCurves) {
        SCOPED_TRACE(testing::Message() << "curve " << curve);
        // Dividing by a zero width would give NaN or infinity, so a range without width, or with
        // its ends swapped, normalizes to 0 and denormalizes to its min argument.
        EXPECT_EQ(normalizeValue(curve, 5, 5, 5), 0.0f); // no width
        EXPECT_EQ(denormalizeValue(curve, 0.7f, 5, 5), 5.0f);
        EXPECT_EQ(normalizeValue(curve, 5, 10, 0), 0.0f); // upside down
        EXPECT_EQ(denormalizeValue(curve, 0.7f, 10, 0), 10.0f);
    }
    // Curves that need min > 0 act linear otherwise.
    for (int64_t curve : {kCurveLog, kCurveOctave}) {
        // The ratio max / min has no usable logarithm when min is zero or negative.
        for (float min : {0.0f, -10.0f}) {
            // Steps of 0.125 are exact in binary, so t does reach 1.
            for (float t = 0.0f; t <= 1.0f; t += 0.125f) {
                const float plain = denormalizeValue(curve, t, min, 10);
                EXPECT_TRUE(std::isfinite(plain));
                EXPECT_FLOAT_EQ(plain, denormalizeValue(kCurveLinear, t, min, 10));
                EXPECT_NEAR(normalizeValue(curve, plain, min, 10), t, 1e-6);
            }
        }
    }
}

TEST(ParamCurve, StepCountsAndSizes)
{
    struct Case {
        int64_t curve;
        float min, max;
        int32_t steps, stepSize;
    };
    // Integer, rounded and octave count the width plus one, so 1..16 has 16 steps and not 5. The 6
    // and 12 curves count multiples: 0..24 holds 0, 6, 12, 18 and 24. A switch reports 1,
    // continuous curves report 0, and a width beyond int32 saturates.
    const Case cases[] = {
        {kCurveInteger, 0, 2, 3, 1},   {kCurveRounded, 0, 100.5f, 101, 1}, {kCurveOctave, 1, 16, 16, 1},
        {kCurveStep6, 0, 24, 5, 6},    {kCurveStep12, 0, 48, 5, 12},       {kCurveStep12, 0, 11, 1, 12},
        {kCurveSwitch, 0, 1, 1, 1},    {kCurveLinear, 0, 10, 0, 1},        {kCurveLog, 20, 20000, 0, 1},
        {kCurveInteger, 5, 5, 1, 1},   {kCurveInteger, 0, 1e20f, std::numeric_limits<int32_t>::max(), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(curveNumSteps(c.curve, c.min, c.max), c.steps) << c.curve << " " << c.min << ".." << c.max;
        EXPECT_EQ(curveStepSize(c.curve), c.stepSize) << c.curve;
    }
}
