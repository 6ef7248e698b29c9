// VST3Wrap: parameters, MIDI mapping, units and the program list, the host callback, the
// gain-reduction meter and the host's channel name.
#include "VST3Wrap.h"

#include "VST3WrapEditorView.h"
#include "VST3WrapText.h"

#include "VGEditor.h"

#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Process-wide, shared by all instances: false until setStepCountConvention changes it, which
// InitModule does with true. Only getParameterInfo reads it.
std::atomic<bool> stepCountMinusOne{false};

// value truncated toward zero and limited to lo..hi; NaN gives lo.
int32 wholeNumberIn(double value, int32 lo, int32 hi)
{
    // The negated comparison is what catches NaN, since every comparison with NaN is false. Both
    // limits are tested before the cast because converting a double outside the int32 range is
    // undefined.
    if (!(value >= lo))
        return lo;
    if (value >= hi)
        return hi;
    return static_cast<int32>(value);
}

} // namespace

void VST3Wrap::setStepCountConvention(bool minusOne) { stepCountMinusOne.store(minusOne, std::memory_order_relaxed); }

// --- Parameter IDs ------------------------------------------------------------------------------

VST3Wrap::MidiKind VST3Wrap::midiKindOf(ParamID id)
{
    // Each kind owns a half-open block of IDs sized for all channels, whichever mode is in use.
    // The answer therefore says which block an ID lies in, not whether the parameter is currently
    // offered to the host.
    if (id >= kPitchBendId && id < kPitchBendId + kMidiChannels)
        return MidiKind::PitchBend;
    if (id >= kAftertouchId && id < kAftertouchId + kMidiChannels)
        return MidiKind::Aftertouch;
    if (id >= kControllerId && id < kControllerId + kMidiChannels * kControllersPerChannel)
        return MidiKind::Controller;
    return MidiKind::None;
}

// First ID of a kind's block; subtracting it from an ID gives the offset that holds channel and
// controller. None falls into the default branch, so callers have to sort it out themselves.
ParamID VST3Wrap::firstIdOf(MidiKind kind)
{
    switch (kind) {
    case MidiKind::PitchBend: return kPitchBendId;
    case MidiKind::Aftertouch: return kAftertouchId;
    default: return kControllerId;
    }
}

// One per channel, or a single one shared by all channels, or none if the plug-in takes no MIDI
// parameters or no pitch bend. This count and the two below fix the index layout that
// getParameterCount and parameterIdAt share.
int32 VST3Wrap::pitchBendCount() const
{
    return hasMidiParameters() && wantsPitchBend ? (perChannelControllers ? kMidiChannels : 1) : 0;
}

int32 VST3Wrap::aftertouchCount() const
{
    return hasMidiParameters() && wantsAftertouch ? (perChannelControllers ? kMidiChannels : 1) : 0;
}

int32 VST3Wrap::controllerCount() const
{
    if (!hasMidiParameters() || !wantsControllers)
        return 0;
    return perChannelControllers ? kMidiChannels * kControllersPerChannel : kControllersPerChannel;
}

int32 PLUGIN_API VST3Wrap::getParameterCount()
{
    // The 1 is the program parameter, which is present even when there are no programs.
    return static_cast<int32>(numParams) + 1 + pitchBendCount() + aftertouchCount() + controllerCount();
}

// Turns a position in the host's list into an ID by peeling off one group after another: plug-in
// parameters, program, pitch bend, aftertouch, controllers. With 10 plug-in parameters and shared
// channels with every kind wanted, index 10 is the program, 11 pitch bend, 12 aftertouch and 13
// controller 0. The index must already be below getParameterCount, as nothing is checked here.
ParamID VST3Wrap::parameterIdAt(int32 index) const
{
    if (index < numParams)
        return static_cast<ParamID>(index);
    index -= static_cast<int32>(numParams);
    if (index == 0)
        return kProgramId;
    index -= 1;
    if (index < pitchBendCount())
        return kPitchBendId + static_cast<ParamID>(index);
    index -= pitchBendCount();
    if (index < aftertouchCount())
        return kAftertouchId + static_cast<ParamID>(index);
    return kControllerId + static_cast<ParamID>(index - aftertouchCount());
}

VstInt32 VST3Wrap::programNumberOf(ParamValue value)
{
    // The conversion truncates, so with 8 programs 0.25 gives program 2 and 0.3 (2.4) does too.
    // Limiting keeps a negative or NaN value at program 0.
    return wholeNumberIn(normalizedParamToPlain(kProgramId, value), 0, static_cast<int32>(numPrograms));
}

// The MIDI unit follows the root (0) and the plug-in's own units (1 to getNumUnits), which is also
// where getUnitInfo puts it.
UnitID VST3Wrap::midiUnitId() const { return plug->getNumUnits() + 1; }

// Describes one parameter by its position. The position becomes an ID first, and the ID's group
// decides title, default, steps, unit and flags; fields a branch does not set keep the zeros they
// get here.
tresult PLUGIN_API VST3Wrap::getParameterInfo(int32 paramIndex, ParameterInfo& info)
{
    if (paramIndex < 0 || paramIndex >= getParameterCount())
        return kInvalidArgument;
    info = ParameterInfo{};
    const ParamID id = parameterIdAt(paramIndex);
    info.id = id;
    char title[128] = {};
    if (isPlugParameter(id)) {
        const auto index = static_cast<VstInt32>(id);
        plug->getParameterName(index, title);
        // Defaults, like values, pass through convertForHost: true converts from the plug-in's
        // scale to the host's, false the other way.
        info.defaultNormalizedValue = plug->convertForHost(index, true, plug->getParameterDefault(index));
        const VstInt32 values = plug->getParameterNumSteps(index);
        // With the convention on, a parameter of 3 positions reports 2 steps and one of 2
        // positions reports 1. Counts of 0 and 1 pass unchanged, so a parameter without steps does
        // not become negative.
        info.stepCount = values >= 2 && stepCountMinusOne.load(std::memory_order_relaxed) ? values - 1 : values;
        info.unitId = plug->getNumUnits() > 0 ? plug->getParameterUnit(index) : kRootUnitId;
        // The bypass parameter is recognised by its exact title, so renaming it in the plug-in
        // takes the flag away from the host.
        info.flags = ParameterInfo::kCanAutomate | (std::strcmp(title, "Bypass") == 0 ? ParameterInfo::kIsBypass : 0);
    } else if (id == kProgramId) {
        std::snprintf(title, sizeof(title), "Program");
        // The same number that the program conversions multiply and divide by; the two have to
        // change together.
        info.stepCount = static_cast<int32>(numPrograms);
        info.unitId = kRootUnitId;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsProgramChange;
    } else {
        const MidiKind kind = midiKindOf(id);
        // In per-channel mode the offset counts controllers first and channels second:
        // kControllersPerChannel + 7 is controller 7 of the second channel, titled "CC7 Chan 2".
        // In shared mode it is the controller number itself.
        const ParamID offset = id - firstIdOf(kind);
        switch (kind) {
        case MidiKind::PitchBend:
            if (perChannelControllers)
                std::snprintf(title, sizeof(title), "Pitch Bend Chan %u", offset + 1);
            else
                std::snprintf(title, sizeof(title), "Pitch Bend");
            // The wheel's centre. Aftertouch and controllers keep the default of 0.
            info.defaultNormalizedValue = 0.5;
            break;
        case MidiKind::Aftertouch:
            if (perChannelControllers)
                std::snprintf(title, sizeof(title), "Aftertouch Chan %u", offset + 1);
            else
                std::snprintf(title, sizeof(title), "Aftertouch");
            break;
        default:
            if (perChannelControllers)
                std::snprintf(title, sizeof(title), "CC%u Chan %u", offset % kControllersPerChannel,
                              offset / kControllersPerChannel + 1);
            else
                std::snprintf(title, sizeof(title), "CC%u", offset);
            break;
        }
        // No flags are set for MIDI parameters, so the host is not told that they can be
        // automated.
        info.unitId = midiUnitId();
    }
    vst3wrap::copyWide(title, info.title);
    vst3wrap::copyWide(title, info.shortTitle);
    return kResultOk;
}

// --- Values ---------------------------------------------------------------------------------------

tresult PLUGIN_API VST3Wrap::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
    if (!string)
        return kInvalidArgument;
    char text[kVstMaxParamStrLen] = {};
    const MidiKind kind = midiKindOf(id);
    if (kind == MidiKind::PitchBend) {
        std::snprintf(text, sizeof(text), "%f", 2.0 * valueNormalized - 1.0);
    } else if (kind != MidiKind::None) {
        std::snprintf(text, sizeof(text), "%d", wholeNumberIn(normalizedParamToPlain(id, valueNormalized), 0, 127));
    } else if (id == kProgramId) {
        std::snprintf(text, sizeof(text), "%d", programNumberOf(valueNormalized) + 1);
    } else if (isPlugParameter(id)) {
        const auto index = static_cast<VstInt32>(id);
        plug->formatValueText(index, text, false, -1,
                              plug->convertForHost(index, false, static_cast<float>(valueNormalized)));
    } else {
        return kInvalidArgument;
    }
    vst3wrap::copyWide(text, string);
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized)
{
    if (!string)
        return kInvalidArgument;
    char text[130] = {};
    vst3wrap::copyNarrow(string, 128, text, sizeof(text));
    // "1k5" is 1.5 thousand.
    double scale = 1.0;
    // The letter becomes the decimal point, so "1k5" is read as 1.5 and scaled to 1500, and "2k"
    // as "2." and scaled to 2000. Since atof stops at the first character it cannot use, a unit
    // after the number does no harm, and text without a number gives 0.
    for (char& c : text) {
        if (c == 'k') {
            c = '.';
            scale = 1000.0;
        }
    }
    valueNormalized = plainParamToNormalized(id, std::atof(text) * scale);
    return kResultOk;
}

// The MIDI ranges have an even number of steps and so no exact middle. Two straight pieces meet at
// 0.5 to put the centre on 8192 or 64 and still reach the top value: pitch bend 1.0 gives 8191 +
// 8192 = 16383, a controller 63 + 64 = 127. At 0.75 a controller gives 95.5, truncated to 95.
ParamValue PLUGIN_API VST3Wrap::normalizedParamToPlain(ParamID id, ParamValue v)
{
    switch (midiKindOf(id)) {
    case MidiKind::PitchBend: return std::trunc(v <= 0.5 ? v * 16384.0 : (2.0 * v - 1.0) * 8191.0 + 8192.0);
    case MidiKind::Aftertouch:
    case MidiKind::Controller: return std::trunc(v <= 0.5 ? v * 128.0 : (2.0 * v - 1.0) * 63.0 + 64.0);
    case MidiKind::None: break;
    }
    if (id == kProgramId)
        return std::trunc(static_cast<double>(numPrograms) * v);
    const auto index = static_cast<VstInt32>(id);
    // Host scale to plug-in scale first, then to the plain value; plainParamToNormalized takes the
    // same two steps in reverse order.
    return plug->normalizedToPlain(index, plug->convertForHost(index, false, static_cast<float>(v)));
}

// Inverts the two pieces of normalizedParamToPlain, split at the centre: controller 64 gives 64 /
// 128 = 0.5 and 127 gives 63 * 0.5 / 63 + 0.5 = 1.0. The result is not limited, so a plain value
// out of range gives a normalized one out of range.
ParamValue PLUGIN_API VST3Wrap::plainParamToNormalized(ParamID id, ParamValue p)
{
    switch (midiKindOf(id)) {
    case MidiKind::PitchBend: return p > 8192.0 ? (p - 8192.0) * 0.5 / 8191.0 + 0.5 : p / 16384.0;
    case MidiKind::Aftertouch:
    case MidiKind::Controller: return p > 64.0 ? (p - 64.0) * 0.5 / 63.0 + 0.5 : p / 128.0;
    case MidiKind::None: break;
    }
    if (id == kProgramId)
        return numPrograms > 0 ? p / static_cast<double>(numPrograms) : 0.0;
    const auto index = static_cast<VstInt32>(id);
    return plug->convertForHost(index, true, plug->plainToNormalized(index, static_cast<float>(p)));
}

// The last value sent for a MIDI parameter. With shared channels the IDs of all channels lead to
// one entry, so the channel part of the offset is dropped. The kind must be the ID's own and not
// None, which would be indexed as a controller.
std::atomic<double>& VST3Wrap::midiCacheOf(MidiKind kind, ParamID id)
{
    const ParamID offset = id - firstIdOf(kind);
    switch (kind) {
    case MidiKind::PitchBend: return pitchBendCache[perChannelControllers ? offset : 0];
    case MidiKind::Aftertouch: return aftertouchCache[perChannelControllers ? offset : 0];
    default: return controllerCache[perChannelControllers ? offset : offset % kControllersPerChannel];
    }
}

// Each group has its own source: the program comes from the plug-in, plug-in parameters from
// hostValues and MIDI parameters from the cache of sent values.
ParamValue PLUGIN_API VST3Wrap::getParamNormalized(ParamID id)
{
    if (id == kProgramId)
        return numPrograms > 0 ? plug->getProgram() / static_cast<double>(numPrograms) : 0.0;
    // hostValues keeps the host's number as it was given, so the host reads back exactly what it
    // set, without a round trip through the plug-in's float scale.
    if (isPlugParameter(id))
        return hostValues[id].load(std::memory_order_relaxed);
    if (const MidiKind kind = midiKindOf(id); kind != MidiKind::None) {
        const double cached = midiCacheOf(kind, id).load(std::memory_order_relaxed);
        // A negative entry means that nothing has been sent yet; the answer is then the default
        // that getParameterInfo reports.
        if (cached >= 0.0)
            return cached;
        return kind == MidiKind::PitchBend ? 0.5 : 0.0;
    }
    const auto index = static_cast<VstInt32>(id);
    return plug->convertForHost(index, true, plug->getParameter(index));
}

// MIDI parameters reach the plug-in as events and the program as a program change. For a plug-in
// parameter only hostValues is written; the plug-in itself is not called from here.
tresult PLUGIN_API VST3Wrap::setParamNormalized(ParamID id, ParamValue value)
{
    if (midiKindOf(id) != MidiKind::None) {
        sendMidiParameter(id, false, value);
        return kResultOk;
    }
    if (id == kProgramId) {
        // A plug-in may report the program change back through answerPlug while setProgram runs.
        // The flag makes setProgramParameter ignore that report, which would otherwise return to
        // the host as a new edit of its own change.
        applyingHostProgram = true;
        plug->setProgram(programNumberOf(value));
        applyingHostProgram = false;
        return kResultOk;
    }
    if (!isPlugParameter(id))
        return kInvalidArgument;
    hostValues[id].store(value, std::memory_order_relaxed);
    return kResultOk;
}

tresult VST3Wrap::performEdit(ParamID id, ParamValue valueNormalized)
{
    const tresult result = SingleComponentEffect::performEdit(id, valueNormalized);
    // hostValues follows edits that come from the plug-in's side, so getParamNormalized agrees
    // with what the host was told. A host's kInvalidArgument still counts as delivered; any other
    // failure leaves the old value in place.
    if ((result == kResultOk || result == kInvalidArgument) && isPlugParameter(id))
        hostValues[id].store(valueNormalized, std::memory_order_relaxed);
    return result;
}

// Turns a normalized value into one MIDI message and hands it to the plug-in at once. The plain
// value comes from normalizedParamToPlain, the channel and controller from the ID's offset. A
// value equal to the last one sent is dropped; the comparison is on the normalized value, so two
// close values that yield the same bytes are both sent.
void VST3Wrap::sendMidiParameter(ParamID id, bool fromProcessing, ParamValue value)
{
    const MidiKind kind = midiKindOf(id);
    const double plain = normalizedParamToPlain(id, value);
    const auto offset = static_cast<int32>(id - firstIdOf(kind));
    int32 status = 0;
    int32 data1 = 0;
    int32 data2 = 0;
    switch (kind) {
    case MidiKind::PitchBend: {
        const int32 bend = wholeNumberIn(plain, 0, 16383);
        status = 0xE0 + (perChannelControllers ? offset : 0);
        // Fourteen bits, low seven first: 0.75 becomes 12287, sent as 127 and 95, and the centre
        // 8192 as 0 and 64.
        data1 = bend & 127;
        data2 = (bend >> 7) & 127;
        break;
    }
    case MidiKind::Aftertouch:
        status = 0xD0 + (perChannelControllers ? offset : 0);
        data1 = wholeNumberIn(plain, 0, 127);
        break;
    case MidiKind::Controller: {
        const int32 k = offset;
        // Undoes the layout of getMidiControllerAssignment: the quotient is the channel. In shared
        // mode every message goes out on the first channel.
        status = 0xB0 + (perChannelControllers ? k / kControllersPerChannel : 0);
        data1 = k & 127;
        data2 = wholeNumberIn(plain, 0, 127);
        break;
    }
    case MidiKind::None: return;
    }
    // Both threads send: the exchange lets exactly one of two equal values through.
    if (midiCacheOf(kind, id).exchange(value, std::memory_order_relaxed) == value)
        return;

    VstMidiEvent event = makeVstMidiEvent(status, data1, data2);
    VstEvents list{};
    list.numEvents = 1;
    // Tells the plug-in where the event comes from: 0 for the processing call, 1 for a value set
    // through setParamNormalized.
    list.reserved = fromProcessing ? 0 : 1;
    // The event lives on this stack frame, so the pointer is good only until processEvents
    // returns.
    list.events[0] = reinterpret_cast<VstEvent*>(&event);
    plug->processEvents(&list);
}

// --- MIDI mapping ---------------------------------------------------------------------------------

tresult PLUGIN_API VST3Wrap::getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber controller,
                                                         ParamID& id)
{
    // Callers that ignore the result still see an ID that belongs to no parameter.
    id = static_cast<ParamID>(-1);
    // Only parameters that exist are assigned.
    if (!hasMidiParameters() || (perChannelControllers && (channel < 0 || channel >= kMidiChannels)))
        return kResultFalse;
    // In shared mode the channel is neither checked nor used, so every channel is given the same
    // parameter. In per-channel mode controller 7 on channel 1, counted from 0, becomes
    // kControllerId + 7 + kControllersPerChannel, which sendMidiParameter takes apart again.
    const ParamID channelOffset = perChannelControllers ? static_cast<ParamID>(channel) : 0;
    if (controller == kPitchBend && wantsPitchBend)
        id = kPitchBendId + channelOffset;
    else if (controller == kAfterTouch && wantsAftertouch)
        id = kAftertouchId + channelOffset;
    else if (controller >= 0 && controller < kControllersPerChannel && wantsControllers)
        id = kControllerId + static_cast<ParamID>(controller) + channelOffset * kControllersPerChannel;
    else
        return kResultFalse;
    return kResultOk;
}

// --- Units and the program list -------------------------------------------------------------------

int32 PLUGIN_API VST3Wrap::getUnitCount()
{
    // The root, the plug-in's units and, if there are MIDI parameters, one unit that gathers them.
    return 1 + plug->getNumUnits() + (hasMidiParameters() ? 1 : 0);
}

tresult PLUGIN_API VST3Wrap::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
    if (unitIndex < 0 || unitIndex >= getUnitCount())
        return kInvalidArgument;
    info = UnitInfo{};
    // Index and ID are the same number. Parameters name their unit by this ID, so the order root,
    // plug-in units, MIDI must not change alone. Every unit but the root hangs directly below it,
    // and all refer to list 0, the only program list.
    info.id = unitIndex;
    info.parentUnitId = unitIndex == 0 ? kNoParentUnitId : kRootUnitId;
    info.programListId = 0;
    const char* name = "MIDI";
    if (unitIndex == 0)
        name = "Unit";
    else if (unitIndex <= plug->getNumUnits())
        name = plug->getUnitName(unitIndex - 1);
    vst3wrap::copyWide(name ? name : "", info.name);
    return kResultOk;
}

int32 PLUGIN_API VST3Wrap::getProgramListCount() { return 1; }

tresult PLUGIN_API VST3Wrap::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
    if (listIndex != 0)
        return kInvalidArgument;
    info = ProgramListInfo{};
    info.id = 0;
    vst3wrap::copyWide("Presets", info.name);
    info.programCount = static_cast<int32>(numPrograms);
    return kResultOk;
}

// Names are read by index, without switching the current program.
tresult PLUGIN_API VST3Wrap::getProgramName(ProgramListID listId, int32 programIndex, String128 name)
{
    if (listId != 0 || programIndex < 0 || programIndex >= numPrograms)
        return kInvalidArgument;
    char text[kVstMaxProgNameLen] = {};
    plug->getProgramNameIndexed(0, programIndex, text);
    vst3wrap::copyWide(text, name);
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::getProgramInfo(ProgramListID, int32, Vst::CString, String128) { return kResultFalse; }

tresult PLUGIN_API VST3Wrap::hasProgramPitchNames(ProgramListID, int32) { return kResultFalse; }

tresult PLUGIN_API VST3Wrap::getProgramPitchName(ProgramListID, int32, int16, String128) { return kResultFalse; }

tresult PLUGIN_API VST3Wrap::selectUnit(UnitID) { return kResultOk; }

tresult PLUGIN_API VST3Wrap::getUnitByBus(MediaType type, BusDirection, int32, int32, UnitID& unitId)
{
    // Audio buses belong to the root unit; other media types have no unit assigned.
    if (type != kAudio)
        return kResultFalse;
    unitId = kRootUnitId;
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::setUnitProgramData(int32, int32, IBStream*) { return kResultFalse; }

// --- Program changes, view, meter, channel name ---------------------------------------------------

void VST3Wrap::setProgramParameter(VstInt32 program)
{
    if (applyingHostProgram)
        return;
    beginEdit(kProgramId);
    performEdit(kProgramId, plainParamToNormalized(kProgramId, program));
    endEdit(kProgramId);
}

IPlugView* PLUGIN_API VST3Wrap::createView(FIDString name)
{
    // One editor object per plug-in: a second view may exist, but not while one shows it.
    if (!name || std::strcmp(name, ViewType::kEditor) != 0 || attachedView)
        return nullptr;
    // The cast also yields null for a null editor or one of another type, so both cases end
    // without a view.
    auto* editor = dynamic_cast<VGEditor*>(plug ? plug->getEditor() : nullptr);
    if (!editor)
        return nullptr;
    return new VST3WrapEditorView(this, editor, hostName);
}

void VST3Wrap::editorAttached(EditorView* view) { attachedView = view; }

void VST3Wrap::editorRemoved(EditorView* view)
{
    // Only the view that is shown may clear the pointer: removing or destroying a second,
    // unattached view must not make the plug-in look free while the first still uses the editor.
    if (attachedView == view)
        attachedView = nullptr;
}

void VST3Wrap::editorDestroyed(EditorView* view) { editorRemoved(view); }

double PLUGIN_API VST3Wrap::getGainReductionValueInDb()
{
    // The mean of two channels' decibel values, not the decibels of their mean: linear gains of 1
    // and 0.5 give 0 and about -6.02, so about -3.01.
    return (20.0 * std::log10(plug->getGainReduction(0)) + 20.0 * std::log10(plug->getGainReduction(1))) / 2.0;
}

tresult PLUGIN_API VST3Wrap::setChannelContextInfos(IAttributeList* list)
{
    String128 name{};
    // The size is given in bytes, and sizeof covers the whole array because name is a local one.
    // Without a name the plug-in keeps the track name it has, and the host still gets kResultOk.
    if (list && list->getString(ChannelContext::kChannelNameKey, name, sizeof(name)) == kResultTrue) {
        char text[129] = {};
        vst3wrap::copyNarrow(name, 128, text, sizeof(text));
        plug->setTrackName(text);
    }
    return kResultOk;
}

// --- The plug-in's host ---------------------------------------------------------------------------

VstIntPtr VST3Wrap::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt)
{
    auto* wrap = effect ? static_cast<VST3Wrap*>(effect->user) : nullptr;
    return wrap ? wrap->answerPlug(opcode, index, value, ptr, opt) : 0;
}

// Answers the plug-in's host calls by passing edits, latency changes and program changes on to the
// VST3 host; opcodes without a case get 0.
VstIntPtr VST3Wrap::answerPlug(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // A state the host loads is no edit of the user's: the values the plug-in sets meanwhile reach
    // the host once, by the restart at the end of setState, and never as automation or undo steps.
    if (loadingState.load(std::memory_order_relaxed) &&
        (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit ||
            (opcode == audioMasterVendorSpecific && index == PlugBase::kProgramChangeSelector)))
        return 0;
    switch (opcode) {
    case audioMasterAutomate:
        // The plug-in reports the value in its own scale, so it is converted before the host sees
        // it. performEdit then also records it in hostValues.
        performEdit(static_cast<ParamID>(index), plug->convertForHost(index, true, opt));
        return 0;
    // The plug-in gets the address of the wrapper's own timeInfo, not a copy, so it reads whatever
    // is in there at the time.
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&timeInfo);
    case audioMasterProcessEvents: queueEventsForHost(static_cast<const VstEvents*>(ptr)); return 0;
    case audioMasterIOChanged: restartComponent(kLatencyChanged); return 0;
    case audioMasterUpdateDisplay: plugParametersChanged(); return 1;
    case audioMasterIdle: idleFromPlug(); return 0;
    case audioMasterGetCurrentProcessLevel:
        return offline.load(std::memory_order_relaxed) ? kVstProcessLevelOffline : kVstProcessLevelRealtime;
    case audioMasterGetProductString:
        // Without a known host name the plug-in's buffer is left untouched.
        if (ptr && hostName[0])
            std::snprintf(static_cast<char*>(ptr), kVstMaxHostStrLen, "%s", hostName);
        return 0;
    case audioMasterVendorSpecific:
        if (index == PlugBase::kProgramChangeSelector)
            setProgramParameter(static_cast<VstInt32>(value));
        return 0;
    case audioMasterBeginEdit: beginEdit(static_cast<ParamID>(index)); return 0;
    case audioMasterEndEdit: endEdit(static_cast<ParamID>(index)); return 0;
    default: return 0;
    }
}
