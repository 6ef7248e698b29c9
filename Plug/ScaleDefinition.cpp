#include "ScaleDefinition.h"

#include "JsonNumber.h"
#include "JsonText.h"

#include <cJSON.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numeric>

namespace {

constexpr double kTwoTo64 = 18446744073709551616.0;

// Rounds toward minus infinity / the matching non-negative remainder; m >= 1.
std::int64_t floorDiv(std::int64_t x, std::int64_t m)
{
    std::int64_t q = x / m;
    return (x % m < 0) ? q - 1 : q;
}

std::int64_t floorMod(std::int64_t x, std::int64_t m)
{
    std::int64_t r = x % m;
    return r < 0 ? r + m : r;
}

bool isWhole(double x)
{
    double a = std::fabs(x);
    return std::fabs(std::floor(a) - a) < DBL_EPSILON && a < kTwoTo64;
}

bool isPositiveFinite(double x)
{
    return std::isfinite(x) && x > 0.0;
}

// num / den when that is a usable ratio, else fallback; never divides by zero.
double ratioValueOr(double num, double den, double fallback)
{
    if (den == 0.0)
        return fallback;
    double value = num / den;
    return isPositiveFinite(value) ? value : fallback;
}

// --- JSON reading: a value of the wrong type counts as missing ---

void readIntMember(const cJSON* object, const char* key, int& out)
{
    plugcore::readJsonInt(cJSON_GetObjectItem(object, key), out);
}

void readDoubleMember(const cJSON* object, const char* key, double& out)
{
    plugcore::readJsonNumber(cJSON_GetObjectItem(object, key), out);
}

void readStringMember(const cJSON* object, const char* key, std::string& out)
{
    const cJSON* item = cJSON_GetObjectItem(object, key);
    if (cJSON_IsString(item) && item->valuestring != nullptr)
        out = item->valuestring;
}

// key is in lower-case letters: a byte matches one in either case, as in cJSON's lookup (only a
// letter gives a lower-case letter with bit 5 set).
bool sameKey(const char* name, const char* key)
{
    for (; *key; ++name, ++key)
        if ((static_cast<unsigned char>(*name) | 0x20) != static_cast<unsigned char>(*key))
            return false;
    return *name == '\0';
}

// A step's members in one pass over the object: the steps hold most of a state's values. As with
// cJSON's lookup, the first member whose key matches in any case counts, whatever its type.
void readStep(const cJSON* element, ScaleStep& step)
{
    enum Key { kNum, kDen, kName, kCol, kKeys };
    static constexpr const char* kNames[kKeys] = {"num", "den", "name", "col"};
    bool seen[kKeys] = {};
    int left = kKeys;
    for (const cJSON* member = element->child; member && left > 0; member = member->next) {
        if (member->string == nullptr)
            continue;
        int key = 0;
        while (key < kKeys && !sameKey(member->string, kNames[key]))
            ++key;
        if (key == kKeys || seen[key])
            continue;
        seen[key] = true;
        --left;
        switch (key) {
        case kNum: plugcore::readJsonNumber(member, step.num); break;
        case kDen: plugcore::readJsonNumber(member, step.den); break;
        case kName:
            if (cJSON_IsString(member) && member->valuestring != nullptr)
                step.name = member->valuestring;
            break;
        case kCol: plugcore::readJsonInt(member, step.col); break;
        }
    }
}

struct JsonDeleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonPointer = std::unique_ptr<cJSON, JsonDeleter>;

// --- JSON writing: each add reports allocation failure ---
// Keys are string literals and go in without a copy: a state document holds tens of thousands
// of step members.

bool addMember(cJSON* object, const char* key, cJSON* item)
{
    if (item == nullptr)
        return false;
    if (!cJSON_AddItemToObjectCS(object, key, item)) {
        cJSON_Delete(item);
        return false;
    }
    return true;
}

bool addNumber(cJSON* object, const char* key, double value)
{
    return addMember(object, key, plugcore::createJsonNumber(value));
}

// Most steps are unnamed fillers: an empty text refers to one shared literal instead of a copy.
bool addString(cJSON* object, const char* key, const std::string& value)
{
    cJSON* item = value.empty() ? cJSON_CreateStringReference("") : cJSON_CreateString(value.c_str());
    return addMember(object, key, item);
}

bool sameStep(const ScaleStep& a, const ScaleStep& b)
{
    return a.num == b.num && a.den == b.den && a.col == b.col && a.name == b.name;
}

// The 2047 steps as one raw item: a cJSON object per step made saving slower than everything else.
cJSON* stepsToJSON(const std::vector<ScaleStep>& steps, int memberDepth)
{
    // A filler step takes about 60 bytes and 5 tabs per level.
    plugcore::JsonArrayText array(memberDepth, steps.size() * (64 + 5 * static_cast<size_t>(memberDepth)) + 2);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ScaleStep& step = steps[i];
        if (i > 0 && sameStep(step, steps[i - 1])) {
            array.repeatLastElement(); // the fillers, mostly
            continue;
        }
        array.beginObject();
        array.addMember("num", step.num);
        array.addMember("den", step.den);
        array.addMember("name", step.name.c_str());
        array.addMember("col", step.col);
        array.endObject();
    }
    return array.makeItem();
}

cJSON* mappingToJSON(const std::array<int, ScaleDefinition::kNumKeys>& mapping, int memberDepth)
{
    plugcore::JsonArrayText array(memberDepth, mapping.size() * 6);
    for (int degree : mapping)
        array.addNumber(degree);
    return array.makeItem();
}

// An array member, or one written by toJSON and not yet printed (a raw item), parsed into held.
const cJSON* arrayMember(const cJSON* object, const char* key, JsonPointer& held)
{
    const cJSON* item = cJSON_GetObjectItem(object, key);
    if (cJSON_IsRaw(item) && item->valuestring != nullptr) {
        held.reset(cJSON_Parse(item->valuestring));
        item = held.get();
    }
    return cJSON_IsArray(item) ? item : nullptr;
}

} // namespace

ScaleDefinition::ScaleDefinition()
{
    setDefault12Tet();
}

ScaleDefinition::~ScaleDefinition() = default;

void ScaleDefinition::setDefault12Tet()
{
    static const char* const kNoteNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

    octScale = kDefaultPeriod;
    octScaleDiv = 1.0;
    refKey = 60;
    tonicKey = 60;
    octSize = 12;
    mapSize = 12;
    refFreq = kDefaultRefFreq;
    description = "Equal Temperament";
    name = "12-TET";

    steps.assign(kNumSteps, ScaleStep{});
    for (int k = 1; k < 12; ++k) {
        ScaleStep& step = steps[k - 1];
        step.num = std::pow(2.0, k / 12.0);
        step.name = kNoteNames[k];
        // One-letter names are the white keys of a piano octave, two-letter names the black.
        step.col = step.name.size() == 1 ? 0xffffff : 0x000000;
    }

    std::iota(mapping.begin(), mapping.end(), 0);
    computeFrequencies();
}

int ScaleDefinition::degreeAtPosition(std::int64_t position) const
{
    if (position < 0 || position >= kNumKeys)
        return -1;
    int degree = mapping[static_cast<std::size_t>(position)];
    return degree < 0 ? -1 : degree;
}

double ScaleDefinition::stepRatio(int degree) const
{
    if (degree <= 0 || static_cast<std::size_t>(degree) > steps.size())
        return 1.0;
    const ScaleStep& step = steps[static_cast<std::size_t>(degree) - 1];
    return ratioValueOr(step.num, step.den, 1.0);
}

int ScaleDefinition::keyDegree(int key) const
{
    if (mapSize < 1)
        return -1;
    return degreeAtPosition(floorMod(std::int64_t{key} - tonicKey, mapSize));
}

void ScaleDefinition::computeFrequencies()
{
    const double period = ratioValueOr(octScale, octScaleDiv, kDefaultPeriod);
    const double reference = isPositiveFinite(refFreq) ? refFreq : kDefaultRefFreq;
    if (mapSize < 1) {
        // No map entries: nothing is mapped, freqs stay.
        tonicFreq = reference;
        return;
    }
    const std::int64_t size = mapSize;
    const std::int64_t refOffset = std::int64_t{refKey} - tonicKey;
    const std::int64_t refPeriods = floorDiv(refOffset, size);
    // Frequency of the tonic's degree 0 in the reference key's period. Each key then counts its
    // periods relative to the reference key, so a tonic key far outside 0..127 cannot push an
    // intermediate power out of the double range.
    const double base = reference / stepRatio(degreeAtPosition(floorMod(refOffset, size)));
    tonicFreq = base * std::pow(period, static_cast<double>(-refPeriods));

    const std::int64_t firstOffset = -std::int64_t{tonicKey};
    std::int64_t position = floorMod(firstOffset, size);
    std::int64_t periods = floorDiv(firstOffset, size) - refPeriods;
    std::int64_t powerPeriods = 0;
    double power = 1.0;
    bool anyMapped = false;
    double last = 0.0;
    for (int key = 0; key < kNumKeys; ++key) {
        const int degree = degreeAtPosition(position);
        if (degree >= 0) {
            // Keys ascend, so the period count only grows: one power per period reached.
            if (periods != powerPeriods) {
                power = std::pow(period, static_cast<double>(periods));
                powerPeriods = periods;
            }
            last = base * power * stepRatio(degree);
            if (!anyMapped) {
                // Keys below the first mapped key take its frequency.
                std::fill(freqs.begin(), freqs.begin() + key, last);
                anyMapped = true;
            }
        }
        if (anyMapped)
            freqs[static_cast<std::size_t>(key)] = last; // an unmapped key copies the nearest mapped key below
        if (++position == size) {
            position = 0;
            ++periods;
        }
    }
}

bool ScaleDefinition::isFiniteTuning() const
{
    const auto finiteRatio = [](double num, double den) {
        return std::isfinite(num) && std::isfinite(den) && den != 0.0 && isPositiveFinite(num / den);
    };
    if (!finiteRatio(octScale, octScaleDiv) || !isPositiveFinite(refFreq) || !isPositiveFinite(tonicFreq))
        return false;
    for (const ScaleStep& step : steps)
        if (!finiteRatio(step.num, step.den))
            return false;
    return std::all_of(freqs.begin(), freqs.end(), isPositiveFinite);
}

cJSON* ScaleDefinition::toJSON(int depth) const
{
    cJSON* object = cJSON_CreateObject();
    if (object == nullptr)
        return nullptr;
    const int memberDepth = depth + 1;
    bool ok = addNumber(object, "tonickey", tonicKey)
        && addNumber(object, "refkey", refKey)
        && addNumber(object, "reffreq", refFreq)
        && addNumber(object, "octsize", octSize)
        && addNumber(object, "octscale", octScale)
        && addNumber(object, "octscalediv", octScaleDiv)
        && addNumber(object, "mapsize", mapSize)
        && addString(object, "name", name)
        && addString(object, "description", description)
        && addMember(object, "mapping", mappingToJSON(mapping, memberDepth))
        && addMember(object, "steps", stepsToJSON(steps, memberDepth));
    if (!ok) {
        cJSON_Delete(object);
        return nullptr;
    }
    return object;
}

void ScaleDefinition::fromJSON(const cJSON* object)
{
    if (!cJSON_IsObject(object))
        return;

    readIntMember(object, "tonickey", tonicKey);
    readIntMember(object, "refkey", refKey);
    readDoubleMember(object, "reffreq", refFreq);
    readDoubleMember(object, "octscale", octScale);
    readDoubleMember(object, "octscalediv", octScaleDiv);
    readIntMember(object, "octsize", octSize);
    if (!plugcore::readJsonInt(cJSON_GetObjectItem(object, "mapsize"), mapSize))
        mapSize = octSize;

    readStringMember(object, "name", name);
    readStringMember(object, "description", description);

    JsonPointer parsedSteps;
    if (const cJSON* array = arrayMember(object, "steps", parsedSteps)) {
        steps.assign(kNumSteps, ScaleStep{});
        std::size_t i = 0;
        const cJSON* element = nullptr;
        cJSON_ArrayForEach(element, array) {
            if (i == steps.size())
                break;
            ScaleStep& step = steps[i++];
            if (cJSON_IsObject(element))
                readStep(element, step);
        }
    }

    JsonPointer parsedMapping;
    if (const cJSON* array = arrayMember(object, "mapping", parsedMapping)) {
        std::size_t i = 0;
        const cJSON* element = nullptr;
        cJSON_ArrayForEach(element, array) {
            if (i == mapping.size())
                break;
            plugcore::readJsonInt(element, mapping[i++]);
        }
    } else {
        std::iota(mapping.begin(), mapping.end(), 0);
    }
}

std::uint64_t ScaleDefinition::binaryGcd(std::uint64_t a, std::uint64_t b)
{
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    int shift = 0;
    while (((a | b) & 1u) == 0) {
        a >>= 1;
        b >>= 1;
        ++shift;
    }
    while ((a & 1u) == 0)
        a >>= 1;
    while (b != 0) {
        while ((b & 1u) == 0)
            b >>= 1;
        if (a > b)
            std::swap(a, b);
        b -= a;
    }
    return a << shift;
}

bool ScaleDefinition::gcdAndLcm(std::uint64_t a, std::uint64_t b, std::uint64_t& gcd, std::uint64_t& lcm)
{
    gcd = binaryGcd(a, b);
    if (gcd == 0) {
        lcm = 0;
        return true;
    }
    if (__builtin_mul_overflow(a / gcd, b, &lcm)) {
        lcm = UINT64_MAX;
        return false;
    }
    return true;
}

bool ScaleDefinition::isIntegralRatio(double num, double den)
{
    return isWhole(num) && isWhole(den);
}

void ScaleDefinition::reduceRatio(double& num, double& den)
{
    if (isIntegralRatio(num, den)) {
        auto g = binaryGcd(static_cast<std::uint64_t>(std::fabs(num)), static_cast<std::uint64_t>(std::fabs(den)));
        if (g >= 2) {
            num /= static_cast<double>(g);
            den /= static_cast<double>(g);
        }
    } else if (den != 1.0 && den != 0.0) {
        num /= den;
        den = 1.0;
    }
}

void ScaleDefinition::setRatio(double& num, double& den, double a, double b)
{
    double value;
    if (b != 0.0)
        value = a / b;
    else
        value = a > 0.0 ? INFINITY : a < 0.0 ? -INFINITY : NAN;

    if (std::isnan(value)) {
        num = 1.0;
        den = 1.0;
    } else if (value > kMaxRatio) {
        num = kMaxRatio;
        den = 1.0;
    } else if (value < 1.0 / kMaxRatio) {
        num = 1.0;
        den = kMaxRatio;
    } else {
        num = a;
        den = b;
    }
    reduceRatio(num, den);
}

double ScaleDefinition::ratioToUnit(double ratio)
{
    return (std::log2(std::fabs(ratio)) / 20.0 + 1.0) / 2.0;
}

Ratio ScaleDefinition::ratioModulo(Ratio p, Ratio q)
{
    if (q.num == 0.0 || q.den == 0.0 || p.den == 0.0)
        return p;

    const bool nonNegativeWhole = isIntegralRatio(p.num, p.den) && isIntegralRatio(q.num, q.den)
        && p.num >= 0.0 && p.den > 0.0 && q.num > 0.0 && q.den > 0.0;
    if (nonNegativeWhole) {
        auto pNum = static_cast<std::uint64_t>(p.num);
        auto pDen = static_cast<std::uint64_t>(p.den);
        auto qNum = static_cast<std::uint64_t>(q.num);
        auto qDen = static_cast<std::uint64_t>(q.den);
        std::uint64_t gcd = 0;
        std::uint64_t common = 0;
        std::uint64_t pScaled = 0;
        std::uint64_t qScaled = 0;
        // Exact only while everything fits 64 bits; otherwise the floating-point remainder below.
        // (Values below 2^-52 count as whole 0, hence the checks on the integers themselves.)
        if (pDen != 0 && qDen != 0 && qNum != 0 && gcdAndLcm(pDen, qDen, gcd, common)
            && !__builtin_mul_overflow(pNum, common / pDen, &pScaled)
            && !__builtin_mul_overflow(qNum, common / qDen, &qScaled)) {
            Ratio result{static_cast<double>(pScaled % qScaled), static_cast<double>(common)};
            if (result.num != 0.0)
                reduceRatio(result.num, result.den);
            return result;
        }
    }

    double remainder = std::fmod(p.num / p.den, q.num / q.den);
    return Ratio{remainder < 1e-6 ? 0.0 : remainder, 1.0};
}
