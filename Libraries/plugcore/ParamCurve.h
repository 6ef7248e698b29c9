#pragma once
// The value curves between a parameter's plain value and its normalized value in [0, 1].
#include <cstdint>

enum ParamCurve : int64_t {
    kCurveLinear = 0,
    kCurveLog = 1,         // needs min > 0; linear otherwise
    kCurveSquare = 2,
    kCurveCube = 3,
    kCurveInteger = 4,     // whole numbers min..max, or choices
    kCurveStep6 = 5,       // whole numbers in steps of 6
    kCurveSwitch = 6,
    kCurveStep12 = 7,      // whole numbers in steps of 12
    kCurveBipolarCube = 8,
    kCurveOctave = 9,      // min times powers of two; needs min > 0, linear otherwise
    kCurveRounded = 10,    // linear, rounded down to whole numbers
    kCurveQuartic = 11,
};

// Plain to normalized; the plain value is clamped to [min, max] first. An unknown curve and a
// range without width (max <= min) give 0.
float normalizeValue(int64_t curve, float plain, float min, float max);

// Normalized to plain, clamped to [min, max]; the normalized value is clamped to [0, 1] first.
// An unknown curve gives 0 clamped to the range; a range without width gives min.
// Every whole-number step of the stepped and rounded curves survives
// denormalizeValue(normalizeValue(step)) unchanged.
float denormalizeValue(int64_t curve, float normalized, float min, float max);

// Number of distinct plain values of a stepped curve, 0 for a continuous one.
int32_t curveNumSteps(int64_t curve, float min, float max);

// 12 for kCurveStep12, 6 for kCurveStep6, else 1.
int32_t curveStepSize(int64_t curve);

// The curves whose host value is spaced evenly over their steps (kCurveInteger, kCurveStep6,
// kCurveStep12).
bool curveHasHostSteps(int64_t curve);

// A normalized value clamped to [0, 1]; NaN gives 0.
double clampNormalized(double normalized);

// The whole part of value, saturated to the 32-bit range; 0 for NaN.
int32_t wholePart(double value);
