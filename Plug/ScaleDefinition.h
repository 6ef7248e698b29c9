#pragma once
// One tuning: a scale of ratios inside a repeating period, a keyboard map onto its degrees,
// a reference key with its frequency, and the 128 note frequencies they give.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct cJSON;

// One scale degree. A default-constructed step is the filler: the unison, unnamed, white.
struct ScaleStep {
    double num = 1.0;
    double den = 1.0;
    std::string name;
    std::int32_t col = 0xffffff; // 0xRRGGBB
};

// A ratio kept as a pair so that whole-number fractions survive exactly.
struct Ratio {
    double num = 1.0;
    double den = 1.0;
};

class ScaleDefinition {
public:
    static constexpr int kNumKeys = 128;
    static constexpr int kNumSteps = 2047;          // degrees 1..2047; degree 0 is the unison
    static constexpr double kDefaultRefFreq = 261.6255653005986; // key 60 in 12-tone equal temperament
    static constexpr double kDefaultPeriod = 2.0;
    static constexpr double kMaxRatio = 1048576.0;  // 2^20, the range of setRatio

    ScaleDefinition();
    virtual ~ScaleDefinition();
    ScaleDefinition(const ScaleDefinition&) = default;
    ScaleDefinition& operator=(const ScaleDefinition&) = default;
    ScaleDefinition(ScaleDefinition&&) = default;
    ScaleDefinition& operator=(ScaleDefinition&&) = default;

    // Resets every field to 12-tone equal temperament and computes the frequencies.
    void setDefault12Tet();

    // Sets tonicFreq and freqs from the other fields. Allocates nothing (audio thread).
    // Safe for any field values: a period or reference frequency that is not positive and
    // finite counts as the default, a step ratio that is not counts as the unison, a degree
    // past the steps plays the unison, and map positions that hold no entry (negative
    // entries, positions past the 128 stored entries, a map size below 1) are unmapped.
    void computeFrequencies();

    // True when the period, the reference frequency, every step ratio, tonicFreq and all 128
    // freqs are finite and positive: what a tuning read from a file must give to be taken.
    // computeFrequencies plays around values that are not, but they would still be stored,
    // sent to the library as the period, shown and saved.
    bool isFiniteTuning() const;

    // The degree that key plays under the keyboard map, or -1 when the key is unmapped
    // (by the same rules as computeFrequencies). Degrees past the steps are returned as held.
    int keyDegree(int key) const;

    // The scale as a new JSON object owned by the caller; nullptr on allocation failure.
    // "mapping" and "steps" are raw items holding the text of the whole array, formatted as
    // cJSON's formatted print prints it with the object at depth: the number of objects and
    // arrays around it in the document (1 for a member of the root).
    cJSON* toJSON(int depth = 1) const;
    // Applies a scale object in place; null or a non-object changes nothing. A value of the
    // wrong type counts as missing. The arrays of an object from toJSON that was never printed
    // and parsed are read too. The caller calls computeFrequencies afterwards.
    void fromJSON(const cJSON* object);

    // Loads a Scala scale ".scl" (with its companion map: "name.kbm" for channel -1,
    // "name_<channel + 1>.kbm" for channel 0..15) or an AnaMark ".tun" (its first data set), and
    // computes the frequencies. 1 on success. 0 for a missing path or another extension, and for
    // a file that cannot be read or whose tuning is not isFiniteTuning, which is alerted; the
    // scale is then left as it was.
    int loadFromFile(const char* path, int channel);

    // Ratio arithmetic. "Whole" means |floor(x) - x| < 2^-52 with |x| below 2^64.
    static std::uint64_t binaryGcd(std::uint64_t a, std::uint64_t b);
    // gcd and a * b / gcd (both 0 when a and b are 0); false when the lcm does not fit 64 bits.
    static bool gcdAndLcm(std::uint64_t a, std::uint64_t b, std::uint64_t& gcd, std::uint64_t& lcm);
    static bool isIntegralRatio(double num, double den);
    // Whole pairs are divided by their gcd (signs kept); others become (num / den, 1).
    // A pair with a zero denominator that is not whole stays as it is.
    static void reduceRatio(double& num, double& den);
    // Stores a / b clamped to 2^-20 .. 2^20 and reduced. b = 0 counts as a signed infinity;
    // 0 / 0 and NaN give 1/1.
    static void setRatio(double& num, double& den, double a, double b);
    // (log2|r| / 20 + 1) / 2: 2^-20 .. 2^20 map onto 0 .. 1.
    static double ratioToUnit(double ratio);
    // p mod q as a ratio. A zero divisor or a zero denominator leaves p as it is (x mod 0 = x).
    static Ratio ratioModulo(Ratio p, Ratio q);

    int refKey = 60;
    int tonicKey = 60;     // the key that plays mapping entry 0
    int octSize = 12;      // degrees per period, counting degree 0
    int mapSize = 12;      // mapping entries in one repetition of the keyboard map
    double octScale = 1.0; // period numerator
    double octScaleDiv = 1.0;
    double refFreq = kDefaultRefFreq;
    double tonicFreq = kDefaultRefFreq; // derived
    std::vector<ScaleStep> steps;       // steps[k - 1] is degree k; kNumSteps entries
    std::string name;
    std::string description;
    std::array<double, kNumKeys> freqs{}; // derived
    std::array<int, kNumKeys> mapping{};  // degree of each map position, -1 = unmapped

private:
    int degreeAtPosition(std::int64_t position) const;
    double stepRatio(int degree) const;
};
