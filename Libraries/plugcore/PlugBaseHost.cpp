// Processing entry points, host-facing answers and host hooks of the plug-in core.
#include "PlugBase.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void describePin(VstPinProperties* properties, const char* format, VstInt32 index, VstInt32 count,
                 VstInt32 arrangement)
{
    // Zeroed first, so that fields not set below, such as the short label, reach the host empty.
    std::memset(properties, 0, sizeof(*properties));
    // The index counts from 0 and the label from 1: index 0 with "Input %d" gives "Input 1". A
    // longer label is cut to the field's size.
    std::snprintf(properties->label, sizeof(properties->label), format, index + 1);
    properties->flags = kVstPinIsActive | kVstPinUseSpeaker | (count == 2 ? kVstPinIsStereo : 0);
    properties->arrangementType = arrangement;
}

VstInt32 inputArrangement(VstInt32 count)
{
    switch (count) {
    case 1: return kSpeakerArrMono;
    case 2: return kSpeakerArrStereo;
    case 3: return kSpeakerArr30Music;
    case 4: return kSpeakerArr40Music;
    // Counts without a named layout here, such as 0 or 6, end up as user defined.
    default: return kSpeakerArrUserDefined;
    }
}

} // namespace

VstIntPtr PlugBase::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Answered here, so this opcode does not reach AudioEffectX, which would call the editor's
    // idle.
    if (opcode == effEditIdle)
        return 0;
    return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

void PlugBase::idleTick()
{
    // The host may have work left from the audio thread (the VST3 wrapper's deferred updates).
    masterIdle();
    timerIdle();
}

void PlugBase::resume()
{
    // Refreshed before parametersChanged, so that code recalculating there already sees the right
    // mode.
    updateOfflineMode();
    wantEvents(1);
    for (VstInt32 i = 0; i < numParams; ++i)
        parameterSetOnce[i].store(false, std::memory_order_relaxed);
    parametersChanged(true);
}

void PlugBase::setSampleRate(float rate)
{
    // Written as a negated comparison so that NaN fails it too; infinity is caught by isfinite.
    // After such a call the previous rate stays and nothing is recalculated.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    AudioEffectX::setSampleRate(rate);
    parametersChanged(false);
}

void PlugBase::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    updateOfflineMode();
    processFloat(inputs, outputs, sampleFrames, 0.0);
    // Counted after the block: while processFloat runs, this block is not yet included. With
    // blocks of 512, the second one runs with the first 512 counted.
    samplesProcessed.fetch_add(sampleFrames, std::memory_order_relaxed);
}

void PlugBase::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    updateOfflineMode();
    processDouble(inputs, outputs, sampleFrames, 0.0);
    samplesProcessed.fetch_add(sampleFrames, std::memory_order_relaxed);
}

// The accumulating entry point of VST 2. It differs from processReplacing only in the last
// argument, 1.0 instead of 0.0.
void PlugBase::process(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    updateOfflineMode();
    processFloat(inputs, outputs, sampleFrames, 1.0);
    samplesProcessed.fetch_add(sampleFrames, std::memory_order_relaxed);
}

void PlugBase::updateOfflineMode()
{
    const bool now = getCurrentProcessLevel() == kVstProcessLevelOffline;
    // exchange stores the new mode and yields the old one in one step, so the hook runs on a
    // change and not for each block.
    if (offline.exchange(now, std::memory_order_relaxed) != now)
        offlineModeChanged(now);
}

bool PlugBase::getInputProperties(VstInt32 index, VstPinProperties* properties)
{
    const VstInt32 count = cEffect.numInputs;
    if (index < 0 || index >= count)
        return false;
    describePin(properties, "Input %d", index, count, inputArrangement(count));
    // These hosts mishandle speaker arrangements on input pins.
    char vendor[kVstMaxHostStrLen];
    getHostVendorString(vendor);
    // The whole vendor string must match, including case. Only the flag goes; arrangementType
    // keeps its value.
    if (std::strcmp(vendor, "Ableton") == 0 || std::strcmp(vendor, "Cakewalk, Inc") == 0)
        properties->flags &= ~kVstPinUseSpeaker;
    return true;
}

bool PlugBase::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    const VstInt32 count = cEffect.numOutputs;
    if (index < 0 || index >= count)
        return false;
    // Only a single output counts as mono; other counts are described as stereo.
    describePin(properties, "Output %d", index, count, count == 1 ? kSpeakerArrMono : kSpeakerArrStereo);
    return true;
}

VstIntPtr PlugBase::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) { return 0; }

bool PlugBase::getVendorString(char* text)
{
    std::snprintf(text, kVstMaxVendorStrLen, "%s", "Kestrune");
    return true;
}

// Leaves text untouched. getEffectName passes this answer on, so a caller that ignores the result,
// as createHeaderJson does, must fill its buffer beforehand.
bool PlugBase::getProductString(char* text) { return false; }

bool PlugBase::getEffectName(char* text) { return getProductString(text); }

VstInt32 PlugBase::getPlugCategory() { return kPlugCategEffect; }

void PlugBase::setChannelNames(const std::vector<ChannelName>& names) { channelNames = names; }

VstInt32 PlugBase::getNumUnits() { return static_cast<VstInt32>(unitNames.size()); }

const char* PlugBase::getUnitName(VstInt32 unit)
{
    // The pointer belongs to unitNames and holds only while that entry is unchanged.
    return unit >= 0 && unit < getNumUnits() ? unitNames[unit].c_str() : nullptr;
}
