// VST3Wrap: construction, buses and arrangements, processing and state.
#include "VST3Wrap.h"

#include "SpeakerNames.h"
#include "StateChunk.h"
#include "VST3WrapText.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Steinberg;
using namespace Steinberg::Vst;

// A constructor cannot return failure, so it leaves plug empty and this method checks for that.
// release() gives up the wrapper's first reference and so destroys it. Callers get either null or
// a wrapper with a plug-in, which the other methods rely on when they use plug unchecked.
VST3Wrap* VST3Wrap::create(PlugCreator creator)
{
    VST3Wrap* wrap = nullptr;
    try {
        wrap = new VST3Wrap(creator);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!wrap->plug) {
        wrap->release();
        return nullptr;
    }
    return wrap;
}

// The wrapper reaches FUnknown through several interfaces, so the cast names one of them to make
// the conversion unambiguous.
FUnknown* VST3Wrap::createInstance(void*) { return static_cast<IAudioProcessor*>(create()); }

VST3Wrap::VST3Wrap(PlugCreator creator)
{
    AudioEffect* effect = creator ? creator(hostCallback) : nullptr;
    // An effect of another class fails the cast and is still owned by the raw pointer, hence the
    // delete below. On success plug owns it.
    plug.reset(dynamic_cast<PlugBase*>(effect));
    if (!plug) {
        delete effect;
        return;
    }
    AEffect* aeffect = plug->getAeffect();
    // Ties the plug-in to this wrapper before the queries below; the destructor clears the link
    // again.
    aeffect->user = this;
    canMono = (aeffect->flags & effFlagsCanMono) != 0;
    numPrograms = aeffect->numPrograms;
    numParams = aeffect->numParams;

    wantsPitchBend = plug->vendorSpecific(kVendorCode, kWantsPitchBend, nullptr, 0.0f) != 0;
    wantsAftertouch = plug->vendorSpecific(kVendorCode, kWantsAftertouch, nullptr, 0.0f) != 0;
    wantsControllers = plug->vendorSpecific(kVendorCode, kWantsControllers, nullptr, 0.0f) != 0;
    multiChannelMidi = plug->vendorSpecific(kVendorCode, kMultiChannelMidi, nullptr, 0.0f) != 0;
    perChannelControllers = plug->vendorSpecific(kVendorCode, kPerChannelControllers, nullptr, 0.0f) != 0;

    plug->setHostedByVST3Wrap(true);
    // One slot per parameter, holding the value as the host sees it: convertForHost with true goes
    // from plug-in to host, with false the other way. The slots are atomic because process writes
    // them while other threads may use them.
    hostValues = std::make_unique<std::atomic<double>[]>(static_cast<size_t>(numParams));
    for (VstInt32 i = 0; i < numParams; ++i)
        hostValues[i].store(plug->convertForHost(i, true, plug->getParameter(i)), std::memory_order_relaxed);

    // With per-channel controllers the caches hold one group per MIDI channel, otherwise a single
    // group shared by the channels. The vectors get their final size here, since a vector of
    // atomics cannot grow later.
    const size_t channels = perChannelControllers ? kMidiChannels : 1;
    pitchBendCache = std::vector<std::atomic<double>>(channels);
    aftertouchCache = std::vector<std::atomic<double>>(channels);
    controllerCache = std::vector<std::atomic<double>>(channels * kControllersPerChannel);
    for (auto* cache : {&pitchBendCache, &aftertouchCache, &controllerCache})
        for (std::atomic<double>& entry : *cache)
            entry.store(-1.0, std::memory_order_relaxed);
}

VST3Wrap::~VST3Wrap()
{
    if (plug) {
        // A plug-in being destroyed talks to no host.
        plug->getAeffect()->user = nullptr;
        // Destroyed here rather than with the members, so the plug-in goes while the rest of the
        // wrapper still exists.
        plug.reset();
    }
    // The queue frees the events still in it.
}

tresult PLUGIN_API VST3Wrap::initialize(FUnknown* context)
{
    if (FUnknownPtr<IHostApplication> application(context); application) {
        String128 name{};
        if (application->getName(name) == kResultOk)
            vst3wrap::copyNarrow(name, 128, hostName, sizeof(hostName));
    }
    tresult result = SingleComponentEffect::initialize(context);
    // When the base class refuses, no bus is added and the host gets its error code unchanged.
    if (result != kResultOk)
        return result;

    addDefaultBuses();
    receivesMidi = plug->canDo("receiveVstMidiEvent");
    // The event input offers 16 channels if the plug-in asked for either multi-channel MIDI or
    // per-channel controllers, else one. A canDo answer of 0 or below means no event input.
    if (receivesMidi > 0)
        addEventInput(STR16("MIDI In"), multiChannelMidi || perChannelControllers ? kMidiChannels : 1, kMain, 0);
    if (plug->canDo("sendVstEvents") > 0 && plug->canDo("sendVstMidiEvent") > 0)
        addEventOutput(STR16("MIDI Out"), kMidiChannels);
    return kResultOk;
}

void VST3Wrap::addDefaultBuses()
{
    const AEffect* aeffect = plug->getAeffect();
    // More inputs than outputs means the surplus is a sidechain: 4 in and 2 out gives one, 2 in
    // and 2 out does not. It is added after the main input, because render takes bus 0 as main and
    // bus 1 as sidechain.
    const bool sidechain = aeffect->numOutputs < aeffect->numInputs;
    addAudioInput(STR16("Stereo In"), SpeakerArr::kStereo);
    if (sidechain)
        addAudioInput(STR16("Sidechain"), SpeakerArr::kStereo, kAux);
    addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo);
}

tresult PLUGIN_API VST3Wrap::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                int32 numOuts)
{
    // The main input and the output must have the same arrangement. A second input is allowed as
    // the sidechain, but its arrangement is not looked at: when the buses are rebuilt it gets the
    // main one.
    if (!inputs || !outputs || (numIns != 1 && numIns != 2) || numOuts != 1 || inputs[0] != outputs[0])
        return kResultFalse;
    const SpeakerArrangement arrangement = inputs[0];
    const int32 channels = SpeakerArr::getChannelCount(arrangement);
    const bool surround = plug->supportsSurround();
    // Stereo is open to every plug-in, mono needs canMono, and anything else needs surround
    // support and at most kMaxChannels channels, the size of the pointer arrays in render.
    const bool accepted = arrangement == SpeakerArr::kStereo || (arrangement == SpeakerArr::kMono && canMono) ||
                          (surround && channels <= kMaxChannels);
    if (!accepted)
        return kResultFalse;

    auto* mainInput = audioInputs.empty() ? nullptr : static_cast<AudioBus*>(audioInputs[0].get());
    // Buses are rebuilt just when the arrangement changes; a host that repeats the current one
    // keeps its bus objects.
    if (!mainInput || mainInput->getArrangement() != arrangement) {
        removeAudioBusses();
        const TChar* inName = STR16("Surround In");
        const TChar* outName = STR16("Surround Out");
        if (arrangement == SpeakerArr::kStereo) {
            inName = STR16("Stereo In");
            outName = STR16("Stereo Out");
        } else if (arrangement == SpeakerArr::kMono) {
            inName = STR16("Mono In");
            outName = STR16("Mono Out");
        }
        addAudioInput(inName, arrangement);
        addAudioOutput(outName, arrangement);
        const AEffect* aeffect = plug->getAeffect();
        if (aeffect->numOutputs < aeffect->numInputs)
            addAudioInput(STR16("Sidechain"), arrangement, kAux);
    }
    // A plug-in without surround support keeps its own channel counts; render fills in whatever
    // the host's buses do not supply.
    if (!surround)
        return kResultOk;

    plug->setNumInputs(channels);
    plug->setNumOutputs(channels);
    // The names follow the channel order of the arrangement, so they are renewed together with the
    // channel counts, before resume().
    plug->setChannelNames(vst3wrap::channelNamesOf(arrangement));
    plug->resume();
    return kResultOk;
}

bool VST3Wrap::canDoubleReplacing() const
{
    return (plug->getAeffect()->flags & effFlagsCanDoubleReplacing) != 0;
}

tresult PLUGIN_API VST3Wrap::canProcessSampleSize(int32 symbolicSampleSize)
{
    if (symbolicSampleSize == kSample32)
        return kResultTrue;
    return symbolicSampleSize == kSample64 && canDoubleReplacing() ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API VST3Wrap::getLatencySamples()
{
    // Clamped before the cast: a delay of -1 would otherwise reach the host as 4294967295 samples.
    return static_cast<uint32>(std::max(plug->getAeffect()->initialDelay, 0));
}

uint32 PLUGIN_API VST3Wrap::getTailSamples()
{
    return static_cast<uint32>(std::max(plug->getGetTailSize(), 0));
}

tresult PLUGIN_API VST3Wrap::setupProcessing(ProcessSetup& setup)
{
    tresult result = SingleComponentEffect::setupProcessing(setup);
    if (result != kResultOk)
        return result;
    plug->setSampleRate(static_cast<float>(setup.sampleRate));
    plug->setBlockSize(setup.maxSamplesPerBlock);
    offline.store(setup.processMode == kOffline, std::memory_order_relaxed);

    // Scratch channels for the render, made here so that process never allocates.
    scratchFrames = std::max(setup.maxSamplesPerBlock, 0);
    // Two sets of kMaxChannels slots, each slot scratchFrames long: inputs first, then outputs.
    // With blocks of 512 frames, slot c begins at sample c * 512.
    const size_t samples = static_cast<size_t>(scratchFrames) * 2 * kMaxChannels;
    // Just the buffer of the chosen sample size gets samples; the other is emptied, which render's
    // scratchChannel treats as having no scratch.
    scratch32.assign(setup.symbolicSampleSize == kSample32 ? samples : 0, 0.0f);
    scratch64.assign(setup.symbolicSampleSize == kSample64 ? samples : 0, 0.0);

    // Off and on again after the new rate and block size are set, so that the plug-in restarts
    // with both in place.
    plug->suspend();
    plug->resume();
    return kResultOk;
}

tresult PLUGIN_API VST3Wrap::setProcessing(TBool state)
{
    const bool on = state != 0;
    // A repeated call with the same state is ignored, so the plug-in sees resume() and suspend()
    // from here on real changes alone.
    if (on == processingActive)
        return kResultOk;
    if (on)
        plug->resume();
    else
        plug->suspend();
    processingActive = on;
    return kResultOk;
}

// --- Processing ---------------------------------------------------------------------------------

namespace {

// Zero for a missing bus array, an index past the end or a negative count, so callers can use the
// result as a loop bound.
int32 channelCount(const AudioBusBuffers* buses, int32 count, int32 index)
{
    return buses && index < count ? std::max(buses[index].numChannels, 0) : 0;
}

// Declared without a body: a sample type other than float and double fails to link. The two
// pointers share a union in AudioBusBuffers, so Sample must match the block's symbolicSampleSize.
template <typename Sample>
Sample** channelsOf(AudioBusBuffers& bus);
template <>
float** channelsOf<float>(AudioBusBuffers& bus)
{
    return bus.channelBuffers32;
}
template <>
double** channelsOf<double>(AudioBusBuffers& bus)
{
    return bus.channelBuffers64;
}

// The wrapper whose process the thread is in; trivially destructible, so reading it costs nothing.
thread_local const VST3Wrap* processingWrap = nullptr;

// Marks the thread as being inside one wrapper's process for the life of the object. The previous
// mark is put back at the end, so if wrapper A's plug-in runs wrapper B on the same thread, A is
// marked again once B returns. The destructor covers the early returns of process too.
struct ProcessingScope {
    explicit ProcessingScope(const VST3Wrap* wrap) : outer(processingWrap) { processingWrap = wrap; }
    ~ProcessingScope() { processingWrap = outer; }
    ProcessingScope(const ProcessingScope&) = delete;
    ProcessingScope& operator=(const ProcessingScope&) = delete;

    const VST3Wrap* outer;
};

} // namespace

// Answers for the calling thread: the main thread gets false even while the audio thread is
// rendering this wrapper.
bool VST3Wrap::insideProcess() const { return processingWrap == this; }

// Order matters: time and sample rate first, then parameters, then events, so that the render sees
// the state of this block; outgoing events are collected after it, since the plug-in may queue
// them while rendering.
tresult PLUGIN_API VST3Wrap::process(ProcessData& data)
{
    const ProcessingScope scope(this);
    // An instrument reads no input: a host may give it none, or an empty bus.
    const bool instrument = plug->getAeffect()->numInputs == 0;
    const bool inputsFit = data.numInputs == 1 || data.numInputs == 2 || (instrument && data.numInputs == 0);
    if (!inputsFit || data.numOutputs != 1 || !data.outputs) {
        // Hosts may send parameter changes in a call without usable buses, so these still reach
        // the plug-in.
        applyParameterChanges(data.inputParameterChanges);
        return kResultOk;
    }
    const int32 ci = channelCount(data.inputs, data.numInputs, 0);
    const int32 co = channelCount(data.outputs, data.numOutputs, 0);
    if (!instrument) {
        if (!plug->supportsSurround() && ((ci == 1 && !canMono) || (ci != 1 && ci != 2)))
            return kResultOk;
        if (ci != co)
            return kResultOk;
    }

    // Cleared first, so that without a process context none of the previous block's time fields
    // count as valid.
    timeInfo.flags = 0;
    if (data.processContext)
        applyProcessContext(*data.processContext);
    applyParameterChanges(data.inputParameterChanges);
    passInputEvents(data.inputEvents);
    offline.store(data.processMode == kOffline, std::memory_order_relaxed);

    if (data.symbolicSampleSize == kSample32)
        render<float>(data, ci, co);
    else if (data.symbolicSampleSize == kSample64)
        render<double>(data, ci, co);

    if (data.outputEvents)
        sendOutgoingEvents(*data.outputEvents);
    return kResultOk;
}

void VST3Wrap::applyProcessContext(const ProcessContext& context)
{
    timeInfo.sampleRate = context.sampleRate;
    // The plug-in keeps its rate as a float: compare there, or every block would look like a change.
    const auto rate = static_cast<float>(context.sampleRate);
    // Zero, negative, infinite and NaN rates leave the plug-in's rate alone. A real change
    // restarts the plug-in, and comes before the block's parameters and events are applied.
    if (rate > 0.0f && std::isfinite(rate) && plug->getSampleRate() != rate) {
        plug->setSampleRate(rate);
        plug->suspend();
        plug->resume();
    }

    timeInfo.samplePos = static_cast<double>(context.projectTimeSamples);
    // These three bits have the same values in both interfaces, as the assertion below checks, so
    // they are copied by mask. The validity bits differ and are translated one by one.
    VstInt32 flags = context.state & (ProcessContext::kPlaying | ProcessContext::kCycleActive | ProcessContext::kRecording);
    static_assert(int{ProcessContext::kPlaying} == int{kVstTransportPlaying} &&
                  int{ProcessContext::kCycleActive} == int{kVstTransportCycleActive} &&
                  int{ProcessContext::kRecording} == int{kVstTransportRecording});
    // From here on a field is copied when the host marks it valid. Otherwise it keeps its old
    // content with its flag clear, so a reader has to test the flag first.
    if (context.state & ProcessContext::kSystemTimeValid) {
        timeInfo.nanoSeconds = static_cast<double>(context.systemTime);
        flags |= kVstNanosValid;
    }
    if (context.state & ProcessContext::kProjectTimeMusicValid) {
        timeInfo.ppqPos = context.projectTimeMusic;
        flags |= kVstPpqPosValid;
    }
    if (context.state & ProcessContext::kBarPositionValid) {
        timeInfo.barStartPos = context.barPositionMusic;
        flags |= kVstBarsValid;
    }
    if (context.state & ProcessContext::kCycleValid) {
        timeInfo.cycleStartPos = context.cycleStartMusic;
        timeInfo.cycleEndPos = context.cycleEndMusic;
        flags |= kVstCyclePosValid;
    }
    if (context.state & ProcessContext::kTempoValid) {
        timeInfo.tempo = context.tempo;
        flags |= kVstTempoValid;
    }
    if (context.state & ProcessContext::kTimeSigValid) {
        timeInfo.timeSigNumerator = context.timeSigNumerator;
        timeInfo.timeSigDenominator = context.timeSigDenominator;
        flags |= kVstTimeSigValid;
    }
    if (context.state & ProcessContext::kClockValid) {
        timeInfo.samplesToNextClock = context.samplesToNextClock;
        flags |= kVstClockValid;
    }
    // Stored last: until the fields are filled in, flags keeps the 0 set by process, also during
    // the restart above.
    timeInfo.flags = flags;
}

void VST3Wrap::applyParameterChanges(IParameterChanges* changes)
{
    if (!changes)
        return;
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        if (!queue)
            continue;
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        ParamValue value = 0;
        // Takes the last point alone and ignores its offset: points of 0.2 at sample 0 and 0.8 at
        // sample 128 set 0.8 for the entire block. An empty queue or a failed read changes
        // nothing.
        if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk)
            continue;
        const ParamID id = queue->getParameterId();
        // Some parameter ids stand for MIDI controls rather than plug-in parameters; they go to
        // sendMidiParameter and do not touch hostValues.
        if (midiKindOf(id) != MidiKind::None) {
            sendMidiParameter(id, true, value);
            continue;
        }
        const auto index = static_cast<VstInt32>(id);
        plug->setParameter(index, plug->convertForHost(index, false, static_cast<float>(value)));
        // hostValues has numParams slots, so the id is tested before indexing. The slot takes the
        // host's own double, not the float that was converted for the plug-in.
        if (isPlugParameter(id))
            hostValues[id].store(value, std::memory_order_relaxed);
    }
}

void VST3Wrap::passInputEvents(IEventList* events)
{
    if (!events)
        return;
    const int32 count = events->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        Event event{};
        vst3wrap::Vst2Event record;
        if (events->getEvent(i, event) != kResultOk || !vst3wrap::toVst2Event(event, record))
            continue;
        // Each event travels in a list of its own, in the host's order. The record lives on this
        // stack frame for one pass of the loop, so the plug-in must copy what it wants to keep
        // after processEvents.
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = &record.header;
        plug->processEvents(&list);
    }
}

template <typename Sample>
void VST3Wrap::render(ProcessData& data, int32 mainInputChannels, int32 outputChannels)
{
    const int32 frames = data.numSamples;
    Sample** hostOutputs = channelsOf<Sample>(data.outputs[0]);
    // Nothing to render into, or a block that only carries parameters and events.
    if (frames <= 0 || (outputChannels > 0 && !hostOutputs))
        return;

    // The host's input channels in the order the plug-in reads them: main bus, then the first
    // one or two sidechain channels.
    Sample* given[kMaxChannels] = {};
    int32 numGiven = 0;
    auto take = [&](AudioBusBuffers& bus, int32 count) {
        Sample** channels = channelsOf<Sample>(bus);
        // A null channel still takes its place, so the channels after it keep their index. With a
        // stereo main bus the sidechain lands at 2 and 3, even if one main pointer is null.
        for (int32 c = 0; c < count && numGiven < kMaxChannels; ++c)
            given[numGiven++] = channels ? channels[c] : nullptr;
    };
    if (data.numInputs > 0 && data.inputs)
        take(data.inputs[0], mainInputChannels);
    // A sidechain of two channels is taken whole; from one of any other size just the first
    // channel is used.
    if (data.numInputs > 1 && data.inputs && data.inputs[1].numChannels > 0 && channelsOf<Sample>(data.inputs[1]))
        take(data.inputs[1], data.inputs[1].numChannels == 2 ? 2 : 1);

    // Every channel the plug-in reads or writes gets a pointer: the host's, else scratch.
    const AEffect* aeffect = plug->getAeffect();
    const int32 plugInputs = std::clamp(aeffect->numInputs, 0, kMaxChannels);
    const int32 plugOutputs = std::clamp(aeffect->numOutputs, 0, kMaxChannels);
    std::vector<Sample>& scratch = scratchOf<Sample>();
    const bool scratchFits = frames <= scratchFrames && !scratch.empty();
    auto scratchChannel = [&](int32 slot) -> Sample* {
        // Null when the block is longer than the set-up allowed, or when the set-up chose the
        // other sample size. A long block still renders if the host supplies every channel needed.
        return scratchFits ? scratch.data() + static_cast<size_t>(slot) * static_cast<size_t>(scratchFrames) : nullptr;
    };

    Sample* inputs[kMaxChannels] = {};
    Sample* outputs[kMaxChannels] = {};
    bool missing = false; // a channel neither the host nor scratch can give
    for (int32 c = 0; c < plugInputs; ++c) {
        if (c < numGiven && given[c]) {
            inputs[c] = given[c];
        } else if ((inputs[c] = scratchChannel(c))) {
            // Cleared for each block, so an input the host did not connect reads as silence.
            std::fill_n(inputs[c], frames, Sample(0));
        } else {
            missing = true;
        }
    }
    for (int32 c = 0; c < plugOutputs; ++c) {
        // Output scratch begins after the kMaxChannels input slots, so the two cannot overlap. It
        // is not cleared: what the plug-in writes there is dropped.
        outputs[c] = c < outputChannels && hostOutputs[c] ? hostOutputs[c] : scratchChannel(kMaxChannels + c);
        missing |= !outputs[c];
    }

    // Host channels the plug-in does not write are silent; all of them when it cannot render (a
    // block longer than the set-up promised while scratch is needed).
    int32 silentFrom = 0;
    if (!missing) {
        if constexpr (std::is_same_v<Sample, float>)
            plug->processReplacing(inputs, outputs, frames);
        else
            plug->processDoubleReplacing(inputs, outputs, frames);
        silentFrom = plugOutputs;
    }
    // Runs after the plug-in because a host may use the same buffers for input and output;
    // clearing them earlier could wipe input not yet read. Example: a plug-in with 2 outputs on a
    // 6-channel bus leaves channels 2 to 5 to be zeroed.
    for (int32 c = silentFrom; c < outputChannels; ++c)
        if (hostOutputs[c])
            std::fill_n(hostOutputs[c], frames, Sample(0));
    // Reports no channel as silent, not even those just zeroed, so the host reads the samples.
    data.outputs[0].silenceFlags = 0;
}

void VST3Wrap::sendOutgoingEvents(IEventList& events)
{
    // An event handed to the host refers to its SysEx bytes without owning them. The dumps of one
    // call are therefore kept until the next call, and freed here.
    for (std::unique_ptr<char[]>& dump : sentSysex)
        dump.reset();
    size_t sysexSent = 0;
    vst3wrap::OutgoingEvent copy;
    // The free slot is checked before dequeuing, so an event is not taken out without room to keep
    // its dump. Once the slots are used up, the remaining events stay queued for a later block.
    while (sysexSent < sentSysex.size() && outEvents.try_dequeue(copy)) {
        Event event = vst3wrap::toVst3Event(copy);
        events.addEvent(event);
        // Moving the pointer leaves the bytes at their address, so the event already added stays
        // valid.
        if (copy.dump)
            sentSysex[sysexSent++] = std::move(copy.dump);
    }
}

void VST3Wrap::queueEventsForHost(const VstEvents* events)
{
    if (!events)
        return;
    // The struct declares a short array but carries numEvents pointers, hence the indexing through
    // a plain pointer. Events are copied because they belong to the caller.
    VstEvent* const* list = events->events;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        vst3wrap::OutgoingEvent copy;
        if (list[i] && vst3wrap::copyOutgoingEvent(*list[i], copy))
            outEvents.try_enqueue(std::move(copy)); // a full queue drops the copy
    }
}

// --- State --------------------------------------------------------------------------------------

tresult PLUGIN_API VST3Wrap::getState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    void* chunk = nullptr;
    // Passing false asks for the whole bank rather than one program. The plug-in keeps ownership
    // of the chunk, so it is not freed here.
    const VstInt32 size = plug->getChunk(&chunk, false);
    if (size <= 0 || !chunk)
        return kResultFalse;
    int32 written = 0;
    const tresult result = state->write(chunk, size, &written);
    // A stream that reports success but took fewer bytes counts as a failure, since a cut-off
    // state could not be restored.
    return result == kResultOk && written != size ? kResultFalse : result;
}

tresult PLUGIN_API VST3Wrap::setState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    std::vector<char> bytes;
    try {
        constexpr int32 kStep = 65536;
        // The stream's length is unknown, so it is read in steps until a read fails or yields
        // nothing: 100000 bytes may arrive as 65536, 34464 and 0. The clamp keeps a wrong count
        // from the host within the space just added.
        for (;;) {
            const size_t used = bytes.size();
            bytes.resize(used + kStep);
            int32 read = 0;
            const tresult result = state->read(bytes.data() + used, kStep, &read);
            bytes.resize(used + static_cast<size_t>(std::clamp(read, 0, kStep)));
            if (result != kResultOk || read <= 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        return kResultFalse;
    }

    size_t start = 0;
    size_t length = 0;
    // Removes host headers around the chunk and refuses an empty or inconsistent state. The length
    // must also fit the 32-bit size that setChunk takes.
    if (!plugcore::locateStateChunk(bytes.data(), bytes.size(), start, length) ||
        length > static_cast<size_t>(std::numeric_limits<VstInt32>::max()))
        return kResultFalse;
    // The plug-in's own updates during the load are told once, at its end.
    loadingState.store(true, std::memory_order_relaxed);
    const VstInt32 taken = plug->setChunk(bytes.data() + start, static_cast<VstInt32>(length), false);
    loadingState.store(false, std::memory_order_relaxed);
    // Done whatever setChunk returned, and after loadingState is cleared: it replaces the
    // notifications that plugParametersChanged held back during the load.
    renewHostValues(true);
    return taken > 0 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API VST3Wrap::setComponentState(IBStream* state)
{
    // The stream is not read: component and controller are one object here, so the state itself
    // comes through setState.
    if (!state)
        return kInvalidArgument;
    // The host is bringing its controller up to date and reads the values itself.
    renewHostValues(false);
    return kResultOk;
}

// --- Host values after changes the host did not make --------------------------------------------

void VST3Wrap::plugParametersChanged()
{
    // Within process the change is just noted, since asking the host to restart belongs on the
    // main thread; idleFromPlug delivers it later. During a load the call is dropped, because
    // setState renews the values at its end.
    if (insideProcess()) {
        renewalPending.store(true, std::memory_order_relaxed);
        return;
    }
    if (loadingState.load(std::memory_order_relaxed))
        return;
    renewHostValues(true);
}

void VST3Wrap::idleFromPlug()
{
    // The order of the tests matters: inside process the flag is left untouched for a later idle
    // call. exchange reads and clears it in one step, so several changes between two idle calls
    // lead to one renewal.
    if (!insideProcess() && renewalPending.exchange(false, std::memory_order_relaxed))
        renewHostValues(true);
}

void VST3Wrap::renewHostValues(bool notify)
{
    // Cleared before the values are read, so a change noted during the loop sets it again and gets
    // its own renewal. Without notify it stays set, because the host has yet to be told.
    if (notify)
        renewalPending.store(false, std::memory_order_relaxed);
    for (VstInt32 i = 0; i < numParams; ++i)
        hostValues[i].store(plug->convertForHost(i, true, plug->getParameter(i)), std::memory_order_relaxed);
    if (notify)
        restartComponent(kParamValuesChanged);
}

// --- Interfaces ---------------------------------------------------------------------------------

tresult PLUGIN_API VST3Wrap::queryInterface(const TUID iid, void** obj)
{
    // Each macro returns at once when the id matches, so the order runs from the wrapper's own
    // interfaces to those of the base class.
    QUERY_INTERFACE(iid, obj, IUnitInfo::iid, IUnitInfo)
    QUERY_INTERFACE(iid, obj, IMidiMapping::iid, IMidiMapping)
    QUERY_INTERFACE(iid, obj, ChannelContext::IInfoListener::iid, ChannelContext::IInfoListener)
    if (plug->getGainReduction(0) != -1.0f) {
        // Offered just to hosts of plug-ins that report gain reduction; -1 is the answer of those
        // that do not.
        QUERY_INTERFACE(iid, obj, Presonus::IGainReductionInfo::iid, Presonus::IGainReductionInfo)
    }
    return SingleComponentEffect::queryInterface(iid, obj);
}

tresult VST3Wrap::restartComponent(int32 flags)
{
    // The host supplies the handler after creation; until then the request is dropped and reported
    // as kResultFalse.
    return componentHandler ? componentHandler->restartComponent(flags) : kResultFalse;
}
