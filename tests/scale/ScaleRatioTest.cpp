/*
 * Checks the ratio arithmetic of ScaleDefinition with tables of inputs and expected results:
 * divisors and multiples of 64-bit integers, then reducing, clamping and taking remainders of
 * ratios held as doubles. Many rows sit at a boundary, such as zero, 2^20, or 2^64, where a double
 * no longer fits an unsigned 64-bit integer and the calculation has to change its path.
 */
#include "ScaleDefinition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The largest ratio setRatio lets through; its inverse is the smallest.
constexpr double kTwo20 = 1048576.0;
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A ratio passed in and the exact pair expected back, shared by the reducing and clamping tests.
struct PairCase {
    double num, den;
    double wantNum, wantDen;
};

} // namespace

TEST(ScaleRatio, BinaryGcd)
{
    struct Case { std::uint64_t a, b, gcd; };
    // With a zero on one side the other value is the result, and two zeros give 0. The rows with
    // 2^63 and UINT64_MAX use the full 64 bits.
    const Case cases[] = {
        {0, 0, 0}, {0, 9, 9}, {9, 0, 9}, {48, 18, 6}, {17, 5, 1}, {64, 48, 16},
        {1ull << 63, 1ull << 40, 1ull << 40}, {UINT64_MAX, UINT64_MAX, UINT64_MAX}, {UINT64_MAX, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleDefinition::binaryGcd(c.a, c.b), c.gcd) << c.a << ", " << c.b;
}

TEST(ScaleRatio, GcdAndLcm)
{
    struct Case { std::uint64_t a, b, gcd, lcm; bool fits; };
    // In the last row the multiple would be 3 * 2^63, which does not fit 64 bits: the call returns
    // false and lcm becomes UINT64_MAX, but gcd is still set.
    const Case cases[] = {
        {4, 6, 2, 12, true}, {0, 0, 0, 0, true}, {0, 5, 5, 0, true}, {7, 7, 7, 7, true},
        {1ull << 63, 3, 1, UINT64_MAX, false},
    };
    for (const Case& c : cases) {
        // 99 is no row's answer, so an output that was never written shows up.
        std::uint64_t gcd = 99, lcm = 99;
        EXPECT_EQ(ScaleDefinition::gcdAndLcm(c.a, c.b, gcd, lcm), c.fits) << c.a << ", " << c.b;
        EXPECT_EQ(gcd, c.gcd) << c.a << ", " << c.b;
        EXPECT_EQ(lcm, c.lcm) << c.a << ", " << c.b;
    }
}

TEST(ScaleRatio, IsIntegralRatio)
{
    struct Case { double num, den; bool integral; };
    // Both sides have to be whole, not their quotient: 3/2 passes and 1.5/1 fails. A value as
    // close to whole as 1e-17 counts as whole.
    const Case cases[] = {
        {3, 2, true}, {1.5, 1, false}, {-4, 2, true}, {0, 0, true}, {1e-17, 1, true},
        {kTwo64 - 2048, 1, true}, {kTwo64, 1, false}, {1e300, 1, false}, {kNaN, 1, false}, {kInf, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleDefinition::isIntegralRatio(c.num, c.den), c.integral) << c.num << "/" << c.den;
}

TEST(ScaleRatio, ReduceRatio)
{
    // Whole pairs are divided by their common divisor and keep their signs, as 6/-4 becomes 3/-2.
    // Others are divided out to a denominator of 1, as 3/1.5 becomes 2/1.
    const PairCase cases[] = {
        {6, 4, 3, 2}, {1.5, 1, 1.5, 1}, {3, 1.5, 2, 1}, {0, 5, 0, 1}, {81, 64, 81, 64}, {0, 0, 0, 0},
        {-6, 4, -3, 2}, {6, -4, 3, -2},
        {1.5 * kTwo63, 1ull << 62, 3, 1},                  // whole, close to 2^64
        {kTwo64 - 2048, 2, (kTwo64 - 2048) / 2, 1},        // largest whole double below 2^64
        {kTwo64, 3, kTwo64 / 3, 1},                        // at 2^64: not the whole-number path
        {-1e300, 7, -1e300 / 7, 1},
        {5, 0, 1, 0}, {1.5, 0, 1.5, 0},                    // zero denominator: never divided by
    };
    for (const PairCase& c : cases) {
        double num = c.num, den = c.den;
        ScaleDefinition::reduceRatio(num, den);
        EXPECT_EQ(num, c.wantNum) << c.num << "/" << c.den;
        EXPECT_EQ(den, c.wantDen) << c.num << "/" << c.den;
    }
}

TEST(ScaleRatio, SetRatioClampsAndReduces)
{
    // Results stay within 2^-20 and 2^20, so 1/2^21 becomes 1/2^20. Zero and negative ratios go to
    // the lower limit, and an undefined one, 0/0 or NaN, becomes 1/1.
    const PairCase cases[] = {
        {1, 2 * kTwo20, 1, kTwo20}, {2 * kTwo20, 1, kTwo20, 1}, {12, 8, 3, 2}, {2, 1, 2, 1},
        {kTwo20, 1, kTwo20, 1}, {1, kTwo20, 1, kTwo20},
        {3, 0, kTwo20, 1}, {-3, 0, 1, kTwo20}, {0, 0, 1, 1}, {kNaN, 1, 1, 1}, {kInf, 1, kTwo20, 1},
        {-2, 1, 1, kTwo20}, {0, 1, 1, kTwo20},
        {1.5e19, 1e19, 3, 2},                           // whole below 2^64: reduced exactly
        {std::ldexp(3.0, 70), std::ldexp(1.0, 71), 1.5, 1}, // past 2^64: divided out
    };
    for (const PairCase& c : cases) {
        double num = 0, den = 0;
        ScaleDefinition::setRatio(num, den, c.num, c.den);
        EXPECT_EQ(num, c.wantNum) << c.num << "/" << c.den;
        EXPECT_EQ(den, c.wantDen) << c.num << "/" << c.den;
    }
}

TEST(ScaleRatio, RatioToUnit)
{
    struct Case { double ratio, unit; };
    // The scale is logarithmic, with 40 octaves spread over 0 to 1 and ratio 1 in the middle:
    // ratio 2 gives 0.5 + 1/40 = 0.525. A ratio of -1 counts as 1.
    const Case cases[] = {{1 / kTwo20, 0}, {1, 0.5}, {kTwo20, 1}, {-1, 0.5}, {2, 0.525}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ScaleDefinition::ratioToUnit(c.ratio), c.unit) << c.ratio;
}

TEST(ScaleRatio, RatioModulo)
{
    struct Case { Ratio p, q, want; };
    // Both ratios are brought to a common denominator first: 7/4 mod 1/2 is 7 mod 2 over 4, so
    // 1/4. A remainder that can be reduced is, as in 6/4 mod 5, which gives 3/2.
    const Case cases[] = {
        {{7, 4}, {1, 2}, {1, 4}},
        {{3, 2}, {3, 4}, {0, 4}},                  // exact zero keeps the common denominator
        {{5, 1}, {2, 1}, {1, 1}},
        {{9, 4}, {2, 1}, {1, 4}},
        {{6, 4}, {5, 1}, {3, 2}},
        {{2.5, 1}, {1.25, 1}, {0, 1}},
        {{2.5, 1}, {1.5, 1}, {1, 1}},
        {{1, 1ull << 63}, {1, 3}, {0, 1}},         // common denominator past 64 bits: fmod, tiny -> 0
        {{3, 2}, {0, 1}, {3, 2}},                  // x mod 0 = x
        {{3, 0}, {2, 1}, {3, 0}},
        {{3, 2}, {2, 0}, {3, 2}},
    };
    for (const Case& c : cases) {
        Ratio r = ScaleDefinition::ratioModulo(c.p, c.q);
        EXPECT_DOUBLE_EQ(r.num, c.want.num) << c.p.num << "/" << c.p.den << " mod " << c.q.num << "/" << c.q.den;
        EXPECT_EQ(r.den, c.want.den) << c.p.num << "/" << c.p.den << " mod " << c.q.num << "/" << c.q.den;
    }
    // 2.75 - 2 * 1.2 = 0.35, but 1.2 has no exact binary form, so the result is only near.
    Ratio inexact = ScaleDefinition::ratioModulo({2.75, 1}, {1.2, 1});
    EXPECT_NEAR(inexact.num, 0.35, 1e-12);
    EXPECT_EQ(inexact.den, 1.0);
}
