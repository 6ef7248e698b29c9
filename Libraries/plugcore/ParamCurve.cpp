/*
 * Maps single values between a plain range and [0, 1], one formula per curve, and keeps no state
 * between calls. normalizeValue and denormalizeValue switch over the same curve numbers with
 * inverse formulas, so a change to one needs the matching change in the other. Both compute in
 * double, deal with ranges without width before anything else and clamp the result at the end.
 * Whole-number curves absorb the rounding of the float normalized value, either with the allowance
 * in floorStep or by rounding to nearest.
 */
#include "ParamCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Written so that NaN falls to the lower bound.
double clampRange(double v, double min, double max) { return v > min ? std::min(v, max) : min; }

bool hasWidth(double min, double max) { return max > min; }

// The logarithm and the division by min need a positive lower bound; callers fall back to the
// linear formula when this is false.
bool hasLogRange(double min, double max) { return min > 0.0 && max > min; }

// A float normalized value k / n comes back from t * n as k (1 +- 2^-24); rounding down must
// not lose step k to that error, so the allowance grows with the number of steps n. It stays
// well below half a step.
double floorStep(double x, double steps, double allowance)
{
    // With 2047 steps and an allowance of 1e-5 the sum is about 5e-4, so 4.9999 counts as step 5
    // while 4.99 stays at 4.
    return std::floor(x + std::min(allowance + steps * 0x1p-22, 0.25));
}

// Steps counted down to a multiple of step (from 0, toward zero for negative values).
double stepDown(double y, double step) { return y - std::fmod(y, step); }

double octaveCount(double min, double max) { return std::log2(max / min); }

} // namespace

float normalizeValue(int64_t curve, float plain, float min, float max)
{
    if (!hasWidth(min, max))
        return 0.0f;
    const double lo = min, hi = max;
    const double v = clampRange(plain, lo, hi);
    const double range = hi - lo;
    const double x = (v - lo) / range;
    double t = 0.0;
    switch (curve) {
    case kCurveLinear:
    case kCurveSwitch:
    case kCurveRounded: t = x; break;
    case kCurveLog: t = hasLogRange(lo, hi) ? std::log(v / lo) / std::log(hi / lo) : x; break;
    case kCurveSquare: t = std::sqrt(x); break;
    case kCurveCube: t = std::cbrt(x); break;
    case kCurveQuartic: t = std::sqrt(std::sqrt(x)); break;
    case kCurveInteger:
    case kCurveStep6:
    // Dividing by range + 1 gives each whole number an equal share of [0, 1]: for 0..3, the value
    // 2 becomes 2 / 4 = 0.5 and the top value 3 becomes 0.75, not 1.
    case kCurveStep12: t = (v - lo) / (range + 1.0); break;
    case kCurveBipolarCube: t = 0.5 + 0.5 * std::cbrt(2.0 * x - 1.0); break;
    case kCurveOctave:
        if (hasLogRange(lo, hi)) {
            // The nearest octave step that lies inside the range.
            const double octaves = octaveCount(lo, hi);
            const double top = floorStep(octaves, octaves, 1e-5);
            // For 1..10 there are about 3.32 octaves, so top is 3; the value 7 has log2 of about
            // 2.81, rounds to 3 and comes back as 8.
            t = std::clamp(std::round(std::log2(v / lo)), 0.0, top) / octaves;
        } else {
            t = x;
        }
        break;
    default: return 0.0f;
    }
    return static_cast<float>(clampNormalized(t));
}

float denormalizeValue(int64_t curve, float normalized, float min, float max)
{
    if (!hasWidth(min, max))
        return min;
    const double lo = min, hi = max;
    const double t = clampNormalized(normalized);
    const double range = hi - lo;
    double plain = 0.0;
    switch (curve) {
    case kCurveLinear: plain = lo + t * range; break;
    case kCurveLog: plain = hasLogRange(lo, hi) ? lo * std::exp(t * std::log(hi / lo)) : lo + t * range; break;
    case kCurveSquare: plain = lo + t * t * range; break;
    case kCurveCube: plain = lo + t * t * t * range; break;
    case kCurveQuartic: plain = lo + t * t * t * t * range; break;
    case kCurveInteger: plain = floorStep(lo + t * (range + 1.0), range + 1.0, 1e-5); break;
    // Rounds to the nearest whole number first, then drops to a multiple of 6: for 0..24, t = 0.48
    // gives 12, and t = 0.4 gives 10 and then 6.
    case kCurveStep6: plain = stepDown(std::floor(lo + t * (range + 1.0) + 0.5), 6.0); break;
    case kCurveStep12: plain = stepDown(floorStep(lo + t * (range + 1.0), range + 1.0, 1e-5), 12.0); break;
    // For 0..1 the result is 1 only when t is within about 1e-5 of 1; everything lower gives 0.
    case kCurveSwitch: plain = floorStep(lo + t * range, range, 1e-5); break;
    case kCurveRounded: plain = floorStep(lo + t * range, range, 2e-6); break;
    case kCurveBipolarCube: {
        const double u = 2.0 * t - 1.0;
        plain = lo + (u * u * u * 0.5 + 0.5) * range;
        break;
    }
    case kCurveOctave:
        if (hasLogRange(lo, hi)) {
            const double octaves = octaveCount(lo, hi);
            plain = std::floor(lo * std::exp2(floorStep(t * octaves, octaves, 1e-5)));
        } else {
            plain = lo + t * range;
        }
        break;
    default: break;
    }
    // The clamp is part of the stepped formulas: kCurveInteger at t = 1 computes max + 1, and
    // stepDown can land below a min that is not a multiple of the step.
    return static_cast<float>(clampRange(plain, lo, hi));
}

int32_t curveNumSteps(int64_t curve, float min, float max)
{
    const int32_t whole = hasWidth(min, max) ? wholePart(static_cast<double>(max) - min) : 0;
    switch (curve) {
    case kCurveInteger:
    case kCurveOctave:
    // The guard keeps the + 1 from overflowing when wholePart has saturated.
    case kCurveRounded: return whole == std::numeric_limits<int32_t>::max() ? whole : whole + 1;
    case kCurveStep6: return whole / 6 + 1;
    case kCurveStep12: return whole / 12 + 1;
    case kCurveSwitch: return 1;
    default: return 0;
    }
}

int32_t curveStepSize(int64_t curve)
{
    switch (curve) {
    case kCurveStep12: return 12;
    case kCurveStep6: return 6;
    default: return 1;
    }
}

bool curveHasHostSteps(int64_t curve)
{
    return curve == kCurveInteger || curve == kCurveStep6 || curve == kCurveStep12;
}

int32_t wholePart(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // Clamping comes before the cast because converting an out-of-range double to int32_t is
    // undefined.
    return static_cast<int32_t>(std::clamp(std::trunc(value), lo, hi));
}

double clampNormalized(double normalized) { return normalized > 0.0 ? std::min(normalized, 1.0) : 0.0; }
