#include "ScaleExport.h"

#include "FileHelpers.h"
#include "ScaleDefinition.h"
#include "TUN_Names.h"
#include "TUN_Scale.h"
#include "TUN_StrUtil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

namespace {

constexpr int kNumKeys = ScaleDefinition::kNumKeys;
constexpr int kFileFreqDecimals = 6;
constexpr int kStreamFreqDecimals = 5;
constexpr int kCentsDecimals = 5;

// Fixed-point text without the locale (printf's %.Nf would take its decimal point).
std::string fixedText(double value, int decimals)
{
    char buffer[400]; // the largest double has 309 integer digits
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// A line-break byte (one the line readers end a line at) would split a comment or the
// description into lines the readers take for data.
std::string singleLine(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; }, ' ');
    return text;
}

std::string fileNameOf(const char* path)
{
    const std::string file(path);
    return file.substr(file.rfind('/') + 1);
}

std::string streamTitle(const ScaleDefinition& scale, const char* extension)
{
    std::string name = scale.name;
    std::replace(name.begin(), name.end(), '/', '_');
    return name + extension;
}

// The reader takes the first data line as the description unless it is all digits (then it is
// the note count) or a comment ('!'); such a text is written in double quotes.
std::string descriptionLine(const std::string& description)
{
    std::string text = singleLine(description);
    TUN::trim(text);
    if (text.empty())
        return "-";
    if (text[0] == '!' || TUN::isDigits(text))
        return "\"" + text + "\"";
    return text;
}

std::string ratioLine(double num, double den)
{
    if (ScaleDefinition::isIntegralRatio(num, den))
        return " " + fixedText(std::trunc(num), 0) + "/" + fixedText(std::trunc(den), 0) + "\n";
    return " " + fixedText(TUN::ratioToCents(num / den), kCentsDecimals) + "\n";
}

std::string sclText(const ScaleDefinition& scale, const std::string& title)
{
    const int count = std::clamp(scale.octSize, 1, static_cast<int>(scale.steps.size()) + 1);
    std::string text = "! " + singleLine(title) + "\n!\n" + descriptionLine(scale.description) + "\n!\n " +
                       std::to_string(count) + "\n!\n";
    for (int degree = 1; degree < count; ++degree) {
        const ScaleStep& step = scale.steps[static_cast<std::size_t>(degree) - 1];
        text += ratioLine(step.num, step.den);
    }
    return text + ratioLine(scale.octScale, scale.octScaleDiv);
}

// The plain map has map size 0 and formal octave 0 and no entries.
std::string kbmText(const ScaleDefinition& scale, const std::string& title, int freqDecimals, bool plain)
{
    const int size = plain ? 0 : std::clamp(scale.mapSize, 0, kNumKeys);
    std::string text = "! " + singleLine(title) + "\n!\n! Size of map:\n" + std::to_string(size) +
                       "\n! First MIDI note number to retune:\n0\n! Last MIDI note number to retune:\n127\n"
                       "! Middle note where the first entry in the mapping is mapped to:\n" +
                       std::to_string(scale.tonicKey) + "\n! Reference note for which frequency is given:\n" +
                       std::to_string(scale.refKey) + "\n! Frequency to tune the above note to:\n" +
                       fixedText(scale.refFreq, freqDecimals) + "\n! Scale degree to consider as formal octave:\n" +
                       std::to_string(plain ? 0 : scale.octSize) + "\n! Mapping:\n";
    for (int i = 0; i < size; ++i) {
        const int degree = scale.mapping[static_cast<std::size_t>(i)];
        text += degree < 0 ? std::string("x") : std::to_string(degree);
        text += '\n';
    }
    return text;
}

bool writeText(const char* path, const std::string& text)
{
    return path != nullptr && plugcore::writeWholeFile(path, text.data(), text.size());
}

bool writeText(std::ostream& out, const std::string& text)
{
    if (!out)
        return false;
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

// The ratio of a degree as its pair; degree 0 and degrees past the steps are the unison.
Ratio degreeRatio(const ScaleDefinition& scale, int degree)
{
    if (degree < 1 || static_cast<std::size_t>(degree) > scale.steps.size())
        return Ratio{};
    const ScaleStep& step = scale.steps[static_cast<std::size_t>(degree) - 1];
    return Ratio{step.num, step.den};
}

// The degree note i of the first period plays; an unmapped note 0 borrows the nearest mapped map
// position below its own, else above it.
int exportedDegree(const ScaleDefinition& scale, int note, int mapSize, int tonicNote)
{
    int degree = scale.keyDegree(note);
    if (degree >= 0 || note != 0)
        return degree;
    const int position = (mapSize - tonicNote) % mapSize;
    for (int key = -1; key >= -position && degree < 0; --key)
        degree = scale.keyDegree(key);
    for (int key = 1; key < mapSize - position && degree < 0; ++key)
        degree = scale.keyDegree(key);
    return degree;
}

} // namespace

bool scaleToDataSet(const ScaleDefinition& scale, TUN::CSingleScale& dataSet)
{
    dataSet = TUN::CSingleScale();
    dataSet.setInfo(TUN::kKeyName, scale.name);
    const int mapSize = std::clamp(scale.mapSize, 1, kNumKeys);
    const int tonicNote = ((scale.tonicKey % mapSize) + mapSize) % mapSize;
    bool ok = true;
    for (int note = 0; note < mapSize; ++note) {
        if (note == tonicNote)
            continue;
        const int degree = exportedDegree(scale, note, mapSize, tonicNote);
        if (degree < 0)
            continue;
        Ratio ratio = degreeRatio(scale, degree);
        // Notes below the tonic's note lie in the period below it.
        const bool below = note < tonicNote;
        TUN::CFormula formula;
        if (ratio.den == 1.0 && !ScaleDefinition::isIntegralRatio(ratio.num, 1.0)) {
            double cents = TUN::ratioToCents(ratio.num);
            if (below)
                cents -= TUN::ratioToCents(scale.octScale / scale.octScaleDiv);
            formula = TUN::CFormula::reference(note, tonicNote, 1.0, 1.0, cents);
        } else {
            if (below) {
                ratio.num *= scale.octScaleDiv;
                ratio.den *= scale.octScale;
            }
            formula = TUN::CFormula::reference(note, tonicNote, ratio.num, ratio.den);
        }
        ok = dataSet.addFormula(formula) && ok;
    }
    ok = dataSet.addFormula(TUN::CFormula::periodLoop(mapSize, mapSize, scale.octScale, scale.octScaleDiv)) && ok;
    // An unmapped reference key (or one off the keyboard) does not sound refFreq: it only places the
    // unison of its period. The tonic's note then carries the pitch, at the frequency of that unison.
    const bool refSounds = scale.refKey >= 0 && scale.refKey < kNumKeys && scale.keyDegree(scale.refKey) >= 0;
    if (refSounds) {
        ok = dataSet.addFormula(TUN::CFormula::absolute(scale.refKey, scale.refFreq)) && ok;
    } else {
        const double period = scale.octScale / scale.octScaleDiv;
        // tonicNote - tonicKey is a whole number of periods.
        const auto periods = (std::int64_t{tonicNote} - scale.tonicKey) / mapSize;
        const double unison = scale.tonicFreq * std::pow(period, static_cast<double>(periods));
        ok = dataSet.addFormula(TUN::CFormula::absolute(tonicNote, unison)) && ok;
    }
    return ok;
}

bool exportScale(const ScaleDefinition& scale, const char* path)
{
    return path != nullptr && writeText(path, sclText(scale, fileNameOf(path)));
}

bool exportScale(const ScaleDefinition& scale, std::ostream& out)
{
    return writeText(out, sclText(scale, streamTitle(scale, ".scl")));
}

bool exportMap(const ScaleDefinition& scale, const char* path)
{
    return path != nullptr && writeText(path, kbmText(scale, fileNameOf(path), kFileFreqDecimals, false));
}

bool exportMap(const ScaleDefinition& scale, std::ostream& out)
{
    return writeText(out, kbmText(scale, streamTitle(scale, ".kbm"), kStreamFreqDecimals, false));
}

bool exportPlainMap(const ScaleDefinition& scale, const char* path)
{
    return path != nullptr && writeText(path, kbmText(scale, fileNameOf(path), kFileFreqDecimals, true));
}

bool exportTuning(const ScaleDefinition& scale, const char* path)
{
    TUN::CSingleScale dataSet;
    const bool built = scaleToDataSet(scale, dataSet);
    return path != nullptr && dataSet.WriteToFile(path, 0, 200) && built;
}

bool exportTuning(const ScaleDefinition& scale, std::ostream& out)
{
    TUN::CSingleScale dataSet;
    const bool built = scaleToDataSet(scale, dataSet);
    return dataSet.Write(out, 0, 200) && built;
}
