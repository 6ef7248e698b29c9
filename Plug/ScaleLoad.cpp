// ScaleDefinition::loadFromFile: a Scala scale with its companion map, or the first data set of an
// AnaMark tuning, turned into the scale model.
#include "ScaleDefinition.h"

#include "Alerts.h"
#include "TUN_SCL_Import.h"
#include "TUN_Scale.h"
#include "TUN_StrUtil.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr const char* kAlertTitle = "Zebrune Orvane";
constexpr const char* kNotATuning =
    "Tuning out of range. The period, the ratios and every key's frequency must be finite and positive.";
constexpr std::size_t kMaxNameBytes = 127;
constexpr int kMaxOctSize = ScaleDefinition::kNumSteps + 1;
constexpr int kNumKeys = ScaleDefinition::kNumKeys;
// A road of the ".tun" conversion counts as playing the data set when every key is this close
// (relative) to the data set's own frequency; a wrong road is off by cents, rounding by 1e-15.
constexpr double kTableTolerance = 1e-10;
// Table-wide rebuilds use all keys but the last as steps; the last is the period.
constexpr int kTableOctSize = kNumKeys - 1;

void alertFileError(const std::string& path, const std::string& error)
{
    Alerts::instance().add(kAlertTitle, ("In file (" + path + "), " + error).c_str());
}

// The file name, extension included, cut to kMaxNameBytes without splitting a UTF-8 sequence.
std::string scaleNameFromPath(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') + 1);
    if (name.size() > kMaxNameBytes) {
        std::size_t cut = kMaxNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

int clampToInt(long value)
{
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

void setStep(ScaleStep& step, double num, double den)
{
    step = ScaleStep{num, den, "", 0xffffff};
}

double stepValue(const ScaleStep& step)
{
    return step.num / step.den;
}

// --- ".scl" with its companion ".kbm" ---

std::string companionMapPath(const std::string& path, int channel)
{
    std::string base = path.substr(0, path.rfind('.'));
    if (channel >= 0 && channel < 16)
        base += "_" + std::to_string(channel + 1);
    return base + ".kbm";
}

bool loadScl(ScaleDefinition& scale, const std::string& path, int channel)
{
    TUN::CSCL_Import scala;
    if (!scala.ImportScl(path)) {
        alertFileError(path, scala.getError());
        return false;
    }
    scale.description = scala.getDescription();

    // A map that cannot be read leaves the scale one to one; the header values the reader took
    // before its error (or its defaults) still place the scale.
    const bool withMap = scala.ImportKbm(companionMapPath(path, channel));
    const long count = scala.getNoteCount();
    const auto takeEntry = [&scala](ScaleStep& step, long entry) {
        setStep(step, scala.getNum(entry), scala.getDen(entry));
        ScaleDefinition::reduceRatio(step.num, step.den);
    };

    long periodEntry = 0;
    if (withMap) {
        const int size = static_cast<int>(std::clamp<long>(scala.getMapSize(), 1, kNumKeys));
        const long formalOctave = std::clamp(scala.getFormalOctave(), 0L, count);
        bool octaveMapped = false;
        for (int i = 0; i < size; ++i) {
            scale.mapping[static_cast<std::size_t>(i)] = static_cast<int>(scala.getKeyMapEntry(i));
            octaveMapped = octaveMapped || scala.getKeyMapEntry(i) == formalOctave;
        }
        scale.mapSize = size;
        // A mapped formal octave is a degree of its own; otherwise its entry leaves the steps and
        // becomes the period.
        scale.octSize = static_cast<int>(std::min<long>(count + (octaveMapped ? 1 : 0), kMaxOctSize));
        long skip = 0;
        for (int i = 0; i + 1 < scale.octSize; ++i) {
            if (!octaveMapped && i == formalOctave - 1)
                skip = 1;
            takeEntry(scale.steps[static_cast<std::size_t>(i)], i + 1 + skip);
        }
        periodEntry = formalOctave;
    } else {
        scale.octSize = static_cast<int>(std::min<long>(count, kMaxOctSize));
        scale.mapSize = static_cast<int>(std::min<long>(count, kNumKeys));
        for (int i = 0; i + 1 < scale.octSize; ++i)
            takeEntry(scale.steps[static_cast<std::size_t>(i)], i + 1);
        periodEntry = scale.octSize;
    }
    scale.octScale = scala.getNum(periodEntry);
    scale.octScaleDiv = scala.getDen(periodEntry);
    ScaleDefinition::reduceRatio(scale.octScale, scale.octScaleDiv);

    scale.tonicKey = static_cast<int>(scala.getMiddleNote());
    scale.refKey = static_cast<int>(scala.getRefNote());
    scale.refFreq = scala.getRefFreq();
    scale.computeFrequencies();
    return true;
}

// --- ".tun" ---

// The note every formula before the first loop formula refers to, when they all are plain
// reference formulas to one note other than 0; else 0.
long commonReferenceNote(const TUN::CSingleScale& dataSet)
{
    if (dataSet.getTuningKind() != TUN::CSingleScale::kFunctionalTuning)
        return 0;
    long note = 0;
    for (const TUN::CFormula& formula : dataSet.getFormulas()) {
        if (formula.getLoopLength() != 0)
            break;
        const long ref = formula.getRefNote();
        if (ref == 0 || (note != 0 && ref != note))
            return 0;
        note = ref;
    }
    return note;
}

struct FormulaCounts {
    int loops = 0;
    int steps = 0;
};

// Periods, the reference and the per-note ratios (steps[note]) from the formulas.
FormulaCounts readFormulas(ScaleDefinition& scale, const TUN::CSingleScale& dataSet, long commonNote)
{
    FormulaCounts counts;
    bool absoluteSeen = false;
    for (const TUN::CFormula& formula : dataSet.getFormulas()) {
        const long loopLength = formula.getLoopLength();
        if (loopLength != 0 && loopLength < kNumKeys) {
            ++counts.loops;
            scale.octSize = static_cast<int>(loopLength);
            scale.octScale = formula.getLoopRatio();
            scale.octScaleDiv = formula.divisor;
        } else if (formula.absoluteFreq > 0.0) {
            if (!absoluteSeen) {
                scale.refKey = clampToInt(formula.note);
                scale.refFreq = formula.absoluteFreq;
                absoluteSeen = true;
            }
        } else if (formula.getRefRatio() != 0.0 && (commonNote != 0 || formula.getRefNote() == 0)) {
            if (formula.note >= 0 && formula.note < kNumKeys)
                setStep(scale.steps[static_cast<std::size_t>(formula.note)], formula.getRefRatio(), formula.divisor);
            ++counts.steps;
        }
    }
    return counts;
}

void removeFirstStep(ScaleDefinition& scale)
{
    scale.steps.erase(scale.steps.begin());
    scale.steps.emplace_back();
}

// One loop formula over octSize notes: the held ratios are the steps of one period.
void rebuildFromSingleLoop(ScaleDefinition& scale, const TUN::CSingleScale& dataSet, long commonNote)
{
    const int n = scale.octSize;
    scale.mapSize = n;
    if (commonNote > 0) {
        // Re-rooted on the common note: the notes above it, then those below it a period up.
        std::vector<ScaleStep> rooted;
        for (long i = commonNote + 1; i < n; ++i)
            rooted.push_back(scale.steps[static_cast<std::size_t>(i)]);
        for (long i = 0; i < commonNote; ++i) {
            ScaleStep step = scale.steps[static_cast<std::size_t>(i)];
            step.num *= scale.octScale;
            step.den *= scale.octScaleDiv;
            rooted.push_back(step);
        }
        std::copy_n(rooted.begin(), n - 1, scale.steps.begin());
        return;
    }

    if (scale.steps[0].num == 1.0 && scale.steps[0].den == 1.0)
        removeFirstStep(scale);
    const long loopSize = dataSet.getLoopSize();
    if (loopSize < 1 || loopSize >= kNumKeys)
        return;
    std::vector<int> degrees;
    for (long key = 0; key < loopSize; ++key) {
        const long entry = dataSet.getKeyboardEntry(key);
        if (entry < 0 || entry >= 2L * n)
            return;
        degrees.push_back(static_cast<int>(entry >= n ? entry - n : entry));
    }
    const auto smallest = std::min_element(degrees.begin(), degrees.end());
    scale.tonicKey = static_cast<int>(smallest - degrees.begin());
    std::rotate(degrees.begin(), smallest, degrees.end());
    scale.mapSize = static_cast<int>(loopSize);
    std::copy(degrees.begin(), degrees.end(), scale.mapping.begin());
}

// A table of one ratio per note against note 0 (the tuning sections, or formulas without a loop).
void rebuildFromAbsoluteRatios(ScaleDefinition& scale, const TUN::CSingleScale& dataSet)
{
    const double r0 = stepValue(scale.steps[0]);
    removeFirstStep(scale);
    if (dataSet.getTuningKind() == TUN::CSingleScale::kExactTuning)
        scale.refFreq *= r0;
    scale.tonicKey = 0;
    scale.octSize = kTableOctSize;
    scale.mapSize = kTableOctSize;
    scale.octScale = stepValue(scale.steps[kTableOctSize - 1]) / r0;
    scale.octScaleDiv = 1.0;
    for (int i = 0; i + 1 < kTableOctSize; ++i) {
        ScaleStep& step = scale.steps[static_cast<std::size_t>(i)];
        setStep(step, stepValue(step) / r0, 1.0);
    }
}

// The frequency of the key the data set maps each key to.
double dataSetKeyFreq(const TUN::CSingleScale& dataSet, int key)
{
    return dataSet.getFrequency(dataSet.getMappedNote(key));
}

// Every key its own step against key 0; reproduces any positive table. A table with a key that
// is not finite and positive gives a ratio that is not either, and the load refuses it.
void rebuildFromFrequencyTable(ScaleDefinition& scale, const TUN::CSingleScale& dataSet)
{
    const double f0 = dataSetKeyFreq(dataSet, 0);
    const auto ratioToKey0 = [f0](double f) { return f / f0; };
    scale.steps.assign(ScaleDefinition::kNumSteps, ScaleStep{});
    scale.refKey = 0;
    scale.tonicKey = 0;
    scale.octSize = kTableOctSize;
    scale.mapSize = kTableOctSize;
    scale.refFreq = f0;
    scale.octScale = ratioToKey0(dataSetKeyFreq(dataSet, kNumKeys - 1));
    scale.octScaleDiv = 1.0;
    for (int key = 1; key < kNumKeys - 1; ++key)
        scale.steps[static_cast<std::size_t>(key - 1)].num = ratioToKey0(dataSetKeyFreq(dataSet, key));
    for (int i = 0; i < kNumKeys; ++i)
        scale.mapping[static_cast<std::size_t>(i)] = i;
}

// Fillers past the period, reduced ratios, frequencies.
void finishTunRoad(ScaleDefinition& scale)
{
    if (scale.octSize <= kNumKeys)
        std::fill(scale.steps.begin() + (scale.octSize - 1), scale.steps.begin() + kNumKeys, ScaleStep{});
    for (int i = 0; i + 1 < scale.octSize; ++i)
        ScaleDefinition::reduceRatio(scale.steps[static_cast<std::size_t>(i)].num,
                                     scale.steps[static_cast<std::size_t>(i)].den);
    ScaleDefinition::reduceRatio(scale.octScale, scale.octScaleDiv);
    scale.computeFrequencies();
}

bool playsDataSet(const ScaleDefinition& scale, const TUN::CSingleScale& dataSet)
{
    for (int key = 0; key < kNumKeys; ++key) {
        const double expected = dataSetKeyFreq(dataSet, key);
        const double played = scale.freqs[static_cast<std::size_t>(key)];
        if (!(std::fabs(played - expected) <= kTableTolerance * std::fabs(expected)))
            return false;
    }
    return true;
}

bool loadTun(ScaleDefinition& scale, const std::string& path)
{
    TUN::CSingleScale dataSet;
    if (dataSet.ReadFromFile(path) <= 0 || dataSet.getTuningKind() == TUN::CSingleScale::kNoTuning) {
        alertFileError(path, dataSet.getError());
        return false;
    }
    scale.description = dataSet.getDescription();
    scale.refKey = clampToInt(dataSet.getBaseNote());
    scale.refFreq = dataSet.getBaseFreq();

    const long commonNote = commonReferenceNote(dataSet);
    const FormulaCounts counts = readFormulas(scale, dataSet, commonNote);
    const bool functional = dataSet.getTuningKind() == TUN::CSingleScale::kFunctionalTuning;
    if (functional && counts.loops == 1 && counts.steps == scale.octSize - 1)
        rebuildFromSingleLoop(scale, dataSet, commonNote);
    else if (counts.loops == 0)
        rebuildFromAbsoluteRatios(scale, dataSet);
    else
        rebuildFromFrequencyTable(scale, dataSet);
    finishTunRoad(scale);
    if (playsDataSet(scale, dataSet))
        return true;

    // The scale's shape may be right with its pitch taken from the wrong note (a base note the
    // formulas moved): take the reference key's frequency from the data set's own table.
    if (scale.refKey >= 0 && scale.refKey < kNumKeys) {
        scale.refFreq = dataSetKeyFreq(dataSet, scale.refKey);
        scale.computeFrequencies();
        if (playsDataSet(scale, dataSet))
            return true;
    }
    // Otherwise every key becomes a step of its own, which plays any table (the rebuild sets
    // every field the other roads change).
    rebuildFromFrequencyTable(scale, dataSet);
    finishTunRoad(scale);
    return true;
}

} // namespace

int ScaleDefinition::loadFromFile(const char* path, int channel)
{
    if (path == nullptr)
        return 0;
    const std::string file(path);
    const std::size_t dot = file.rfind('.');
    if (file.size() < 4 || dot == std::string::npos)
        return 0;
    const std::string extension = TUN::lowerCopy(file.substr(dot + 1));
    if (extension != "tun" && extension != "scl")
        return 0;

    // Built aside, so that a file that cannot be read leaves this scale as it was.
    ScaleDefinition loaded;
    loaded.name = scaleNameFromPath(file);
    loaded.steps.assign(kNumSteps, ScaleStep{});
    const bool ok = extension == "tun" ? loadTun(loaded, file) : loadScl(loaded, file, channel);
    if (!ok)
        return 0;
    // Values each reader takes (a period of 2e30, cents of 2000000) can still give keys at 0 Hz,
    // infinity or NaN: such a file is refused as one that cannot be read.
    if (!loaded.isFiniteTuning()) {
        alertFileError(file, kNotATuning);
        return 0;
    }
    *this = std::move(loaded);
    return 1;
}
