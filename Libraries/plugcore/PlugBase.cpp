// Construction, parameter operations and value texts of the plug-in core.
#include "PlugBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Choice `choice` of a '/'-separated label; empty entries count as choices.
void copyChoice(char* text, size_t size, const char* label, int32_t choice)
{
    // Skips one separator per choice: in "Off/Low/High", choice 1 starts after the first '/' and
    // ends at the second, giving "Low". A choice past the last entry gives an empty text.
    const char* start = label;
    for (int32_t i = 0; i < choice; ++i) {
        const char* separator = std::strchr(start, '/');
        if (!separator) {
            *text = 0;
            return;
        }
        start = separator + 1;
    }
    const char* end = std::strchr(start, '/');
    const int length = static_cast<int>(end ? end - start : std::strlen(start));
    std::snprintf(text, size, "%.*s", length, start);
}

void formatIntegerText(char* text, size_t size, const PlugParam& param, double plain)
{
    const int32_t whole = wholePart(plain);
    if (!param.label[0]) {
        std::snprintf(text, size, "%d", whole);
        return;
    }
    const auto separators = std::count(param.label, param.label + std::strlen(param.label), '/');
    // The label is a list of choices when it has exactly one separator fewer than there are whole
    // numbers in the range: "Off/Low/High" fits 1..3, where the plain value 2 is choice 1. Any
    // other label is a unit put straight after the number. Comparing as doubles keeps a fractional
    // range from matching by truncation.
    if (static_cast<double>(separators) == static_cast<double>(param.max) - param.min)
        copyChoice(text, size, param.label, wholePart(plain - param.min));
    else
        std::snprintf(text, size, "%d%s", whole, param.label);
}

void formatContinuousText(char* text, size_t size, const char* label, double plain, int32_t precision)
{
    // A negative precision selects the default digits for the label; any other value overrides
    // them.
    auto digits = [precision](int32_t byDefault) { return precision < 0 ? byDefault : precision; };
    if (std::strcmp(label, "Hz") == 0) {
        // 1000 prints as "1000 Hz" and 1500 as "1.5 kHz" with the default digits.
        if (std::fabs(plain) <= 1000.0)
            std::snprintf(text, size, "%.*f Hz", digits(0), plain);
        else
            std::snprintf(text, size, "%.*f kHz", digits(1), plain * 0.001);
    } else if (std::strcmp(label, "dB") == 0) {
        std::snprintf(text, size, "%.*f dB", digits(2), plain);
    } else if (std::strcmp(label, "%") == 0) {
        std::snprintf(text, size, "%.*f %%", digits(0), plain);
    } else {
        // The limit is where two decimals would round up to 1000.00; from there on the default is
        // no decimals.
        std::snprintf(text, size, "%.*f %s", digits(std::fabs(plain) < 999.995 ? 2 : 0), plain, label);
    }
}

} // namespace

// Builds the live parameters, programs and A/B slots from the static table. Negative counts become
// 0, and the body uses the clamped members rather than the raw arguments to size its containers.
PlugBase::PlugBase(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams, VstInt32 uniqueId,
                   PlugParam* paramTable, VstInt32 numAbSlots)
    : AudioEffectX(audioMaster, std::max(numPrograms, 0), std::max(numParams, 0)),
      paramTable(paramTable),
      numAbSlots(std::max(numAbSlots, 0)),
      channelNames(defaultChannelNames(2))
{
    setUniqueID(uniqueId);
    setNumInputs(2);
    setNumOutputs(2);
    canProcessReplacing(true);
    canDoubleReplacing(true);
    canMono(true);

    // The table's normalized defaults first: programs and slots start from them.
    for (VstInt32 i = 0; i < this->numParams; ++i) {
        PlugParam& p = paramTable[i];
        // The table's value field must hold the plain default at this point. The result stays in
        // the table, where getParameterDefault reads it.
        p.normalized = normalizeValue(p.curve, p.value, p.min, p.max);
    }
    params.assign(paramTable, paramTable + this->numParams);
    programs.assign(this->numPrograms, PlugProgram(paramTable, this->numParams));
    abSlots.assign(this->numAbSlots, PlugProgram(paramTable, this->numParams));

    // The flags start out false, so the first set of each parameter is reported to
    // parametersChanged with force.
    parameterSetOnce = std::make_unique<std::atomic<bool>[]>(this->numParams);
    curProgram.store(0, std::memory_order_relaxed);

    char product[kVstMaxHostStrLen];
    getHostProductString(product);
    // Only the first characters are compared, so a product name with a suffix after "WaveLab"
    // matches too.
    hostIsWaveLab = std::strncmp(product, "WaveLab", 7) == 0;
    hostIsLive = std::strncmp(product, "Ableton", 7) == 0 || std::strncmp(product, "Live", 4) == 0;
}

PlugBase::~PlugBase() = default;

void PlugBase::setParameter(VstInt32 index, float normalized)
{
    if (!isParameter(index))
        return;
    normalized = static_cast<float>(clampNormalized(normalized));
    const VstInt32 ab = getAbParameter();
    // While a program is being applied, the A/B parameter is stored like any other value, so the
    // slot does not switch halfway through.
    if (index == ab && !isApplyingProgram()) {
        const VstInt32 slot = wholePart(normalizedToPlain(ab, normalized));
        if (slot != getAbSlot()) {
            // The live record takes the new slot number before selectAbSlot runs. This path
            // returns without storeValue, so it does not itself write the A/B value into the
            // program or slot records.
            params[ab].value = static_cast<float>(slot);
            params[ab].normalized = plainToNormalized(ab, static_cast<float>(slot));
            selectAbSlot(slot);
            notifyEditor(index, normalized);
            return;
        }
    }
    storeValue(index, normalized);
    // exchange returns the previous flag, so of several threads setting the same parameter just
    // one sees it as the first. The value is already stored when parametersChanged runs.
    const bool firstSinceResume = !parameterSetOnce[index].exchange(true, std::memory_order_relaxed);
    parametersChanged(firstSinceResume);
    if (!(isApplyingProgram() && index == ab))
        notifyEditor(index, normalized);
}

void PlugBase::storeValue(VstInt32 index, float normalized)
{
    // The index must already be checked and the value clamped. normalized keeps what was passed
    // in, while value is snapped by the curve: for kCurveInteger over 0..3, 0.6 is stored as 0.6
    // with the plain value 2.
    PlugParam& p = params[index];
    p.normalized = normalized;
    // The record is null when the program does not exist, for instance with no programs at all;
    // the live value is still stored.
    if (PlugProgram* program = getProgramRecord(getProgram()))
        program->values[index] = normalized;
    if (PlugProgram* slot = getAbSlotRecord(getAbSlot()))
        slot->values[index] = normalized;
    p.value = denormalizeValue(p.curve, normalized, p.min, p.max);
}

void PlugBase::notifyEditor(VstInt32 index, float normalized)
{
    if (editor)
        editor->setParameter(index, normalized);
}

float PlugBase::getParameter(VstInt32 index) { return isParameter(index) ? params[index].normalized.load() : 0.0f; }

void PlugBase::setParameterAutomated(VstInt32 index, float normalized)
{
    // Storing comes first, so a host that reads the parameter back during the automate call gets
    // the new value.
    setParameter(index, normalized);
    if (isParameter(index))
        callHost(audioMasterAutomate, index, 0, nullptr, normalized);
}

void PlugBase::getParameterName(VstInt32 index, char* text)
{
    if (isParameter(index))
        std::snprintf(text, kVstMaxParamStrLen, "%.31s", params[index].name);
}

void PlugBase::getParameterLabel(VstInt32 index, char* text) {}

// Goes through the virtual getValueText, so a plug-in's own texts reach the host's display as
// well.
void PlugBase::getParameterDisplay(VstInt32 index, char* text) { getValueText(index, text, false, -1); }

float PlugBase::getParameterDefault(VstInt32 index)
{
    // Reads the table, not the live records, so edits do not change the answer.
    return isParameter(index) ? paramTable[index].normalized.load() : 0.0f;
}

float PlugBase::plainToNormalized(VstInt32 index, float plain)
{
    if (!isParameter(index))
        return 0.0f;
    const PlugParam& p = params[index];
    return normalizeValue(p.curve, plain, p.min, p.max);
}

float PlugBase::normalizedToPlain(VstInt32 index, float normalized)
{
    if (!isParameter(index))
        return 0.0f;
    const PlugParam& p = params[index];
    return denormalizeValue(p.curve, normalized, p.min, p.max);
}

float PlugBase::getParameterNormalized(VstInt32 index) { return getParameter(index); }

float PlugBase::getParameterPlain(VstInt32 index) { return isParameter(index) ? params[index].value.load() : 0.0f; }

void PlugBase::getValueText(VstInt32 tag, char* text, bool flag, VstInt32 precision)
{
    if (isParameter(tag))
        formatValueText(tag, text, flag, precision, params[tag].normalized);
}

void PlugBase::formatValueText(VstInt32 tag, char* text, bool flag, VstInt32 precision, float normalized)
{
    if (!isParameter(tag))
        return;
    const PlugParam& p = params[tag];
    // The text is made from the normalized argument, not from the stored value, so a value can be
    // shown without setting it.
    const double plain = normalizedToPlain(tag, normalized);
    constexpr size_t size = kVstMaxParamStrLen;
    switch (p.curve) {
    case kCurveSwitch: std::snprintf(text, size, "%s", plain < 0.5 ? "Off" : "On"); break;
    case kCurveStep6:
    case kCurveStep12: std::snprintf(text, size, "%d %s", wholePart(plain), p.label); break;
    case kCurveInteger: formatIntegerText(text, size, p, plain); break;
    // Precision has an effect only on this path; the other curves print whole numbers, choices or
    // On and Off.
    default: formatContinuousText(text, size, p.label, plain, precision); break;
    }
}

int64_t PlugBase::getParameterCurve(VstInt32 index) { return isParameter(index) ? params[index].curve : -1; }

float PlugBase::getParameterMin(VstInt32 index) { return isParameter(index) ? params[index].min : 0.0f; }

float PlugBase::getParameterMax(VstInt32 index) { return isParameter(index) ? params[index].max : 1.0f; }

VstInt32 PlugBase::getParameterNumSteps(VstInt32 index)
{
    if (!isParameter(index))
        return 0;
    const PlugParam& p = params[index];
    return curveNumSteps(p.curve, p.min, p.max);
}

VstInt32 PlugBase::getParameterStepSize(VstInt32 index)
{
    return isParameter(index) ? curveStepSize(params[index].curve) : 1;
}

float PlugBase::convertForHost(VstInt32 index, bool toHost, float value)
{
    if (!isParameter(index) || !curveHasHostSteps(params[index].curve))
        return value;
    const PlugParam& p = params[index];
    const double range = static_cast<double>(p.max) - p.min;
    // Written as a negation so that a NaN range also ends here instead of reaching the division.
    if (!(range > 0.0))
        return 0.0f;
    // For kCurveInteger over 0..3, step 2 is 0.5 normalized and goes to the host as 2 / 3; step 3
    // is 0.75 and goes out as 1.
    if (toHost)
        return static_cast<float>((normalizedToPlain(index, value) - p.min) / range);
    // The way back turns 2 / 3 into the plain value 2 and then 0.5. A host value between two steps
    // is not snapped here; that happens when it is denormalized.
    return plainToNormalized(index, static_cast<float>(p.min + value * range));
}

VstInt32 PlugBase::getParameterUnit(VstInt32 index) { return isParameter(index) ? params[index].unit : 0; }

float PlugBase::roundTrip(VstInt32 index, float normalized)
{
    // For kCurveInteger over 0..3, 0.6 becomes the plain value 2 and returns as 0.5.
    return plainToNormalized(index, normalizedToPlain(index, normalized));
}
