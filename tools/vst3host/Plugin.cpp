/*
 * Drives a plug-in through its VST3 interfaces, from creating the instance to tearing it down.
 * create() builds the component, finds or makes its controller and links the two; activate()
 * settles the buses and allocates sample buffers; process() then hands those same buffers to the
 * plug-in block after block, and output() reads them back. The raw interface pointers each hold a
 * reference that only the destructor gives up, while terminate() can end the plug-in's working
 * life earlier and leaves the pointers set. State and presets travel as byte vectors wrapped in
 * memory streams.
 */
#include "Plugin.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace vst3host {

namespace {

// Asks obj for interface I; null when it has none. The answer holds a reference.
template <class I>
I* query(FUnknown* obj)
{
    void* answer = nullptr;
    if (!obj || obj->queryInterface(I::iid, &answer) != kResultOk)
        return nullptr;
    // The cast from void* is right only because the request above used I's own iid; asking for one
    // interface and casting to another would call through the wrong function table.
    return static_cast<I*>(answer);
}

constexpr double kTempo = 120.0;

// Silence flags with a bit for each of count channels.
uint64 allChannels(int32 count)
{
    // Shifting by 64 is undefined, hence the separate case for 64 channels and more. Two channels
    // give (1 << 2) - 1 = 3, that is bits 0 and 1; a zero or negative count gives 0.
    return count >= 64 ? ~uint64(0) : (uint64(1) << std::max(count, 0)) - 1;
}

} // namespace

// Both objects are passed to the plug-in as raw pointers, so they have to outlive it: the
// destructor's body releases the interfaces before these members are destroyed.
Plugin::Plugin() : host_(std::make_unique<HostApplication>()), handler_(std::make_unique<ComponentHandler>()) {}

std::unique_ptr<Plugin> Plugin::create(const Module& module, const ClassInfo& cls, std::string& error)
{
    std::unique_ptr<Plugin> plugin(new Plugin);
    TUID cid;
    std::memcpy(cid, cls.cid.data(), sizeof cid);
    void* obj = nullptr;
    if (module.factory()->createInstance(cid, Vst::IComponent::iid, &obj) != kResultOk || !obj) {
        error = "the factory cannot create " + cls.name + " as IComponent";
        return nullptr;
    }
    plugin->component_ = static_cast<Vst::IComponent*>(obj);
    // After a failure here terminated_ makes the destructor skip terminate() and only drop the
    // component's reference.
    if (plugin->component_->initialize(static_cast<Vst::IHostApplication*>(plugin->host_.get())) != kResultOk) {
        error = "initialize of " + cls.name + " failed";
        plugin->terminated_ = true; // nothing to terminate
        return nullptr;
    }
    plugin->processor_ = query<Vst::IAudioProcessor>(plugin->component_);
    if (!plugin->processor_) {
        error = cls.name + " has no IAudioProcessor";
        return nullptr;
    }

    // A component that also answers for IEditController is its own controller. singleComponent_
    // remembers this, so that it is not terminated twice or told its own state again by
    // loadState().
    plugin->controller_ = query<Vst::IEditController>(plugin->component_);
    plugin->singleComponent_ = plugin->controller_ != nullptr;
    TUID controllerId;
    // When the component names no controller class, this block is skipped and create() succeeds
    // without a controller; parameters() then returns an empty list. A named class that cannot be
    // made or initialised is an error.
    if (!plugin->controller_ && plugin->component_->getControllerClassId(controllerId) == kResultTrue) {
        void* made = nullptr;
        if (module.factory()->createInstance(controllerId, Vst::IEditController::iid, &made) == kResultOk && made) {
            auto* controller = static_cast<Vst::IEditController*>(made);
            // controller_ is set only after initialize succeeds, so terminate() does not reach a
            // controller that failed to start; that one is just released.
            if (controller->initialize(static_cast<Vst::IHostApplication*>(plugin->host_.get())) == kResultOk) {
                plugin->controller_ = controller;
            } else {
                controller->release();
            }
        }
        if (!plugin->controller_) {
            error = "the edit controller of " + cls.name + " cannot be created";
            return nullptr;
        }
        FUnknownPtr<Vst::IConnectionPoint> componentPoint(plugin->component_);
        FUnknownPtr<Vst::IConnectionPoint> controllerPoint(plugin->controller_);
        // The link is made only when both sides offer a connection point. terminate() relies on
        // connected_ for this and uses both points without testing them.
        if (componentPoint && controllerPoint) {
            componentPoint->connect(controllerPoint);
            controllerPoint->connect(componentPoint);
            plugin->connected_ = true;
        }
        // A separate controller does not know the component's initial values, so it is given the
        // state once. If getState fails, the controller keeps what it started with and create()
        // goes on.
        if (auto state = plugin->saveState()) {
            MemoryStream stream(*state);
            plugin->controller_->setComponentState(&stream);
        }
    }
    // Both kinds of controller get the handler; terminate() takes it away again before it
    // disconnects or terminates the controller.
    if (plugin->controller_)
        plugin->controller_->setComponentHandler(plugin->handler_.get());
    return plugin;
}

Plugin::~Plugin()
{
    // terminate() returns at once when it has run before, so an instance terminated by hand is
    // only released here. The references go last because terminate() still calls through these
    // pointers.
    terminate();
    if (controller_)
        controller_->release();
    if (processor_)
        processor_->release();
    if (component_)
        component_->release();
}

void Plugin::terminate()
{
    if (terminated_)
        return;
    // Set before the calls below, which run plug-in code: if one of them leads back here, the
    // second call returns at once. activate() also refuses from now on.
    terminated_ = true;
    // Roughly create() and activate() in reverse: processing stops first, then the handler and the
    // connection go, and the two halves are terminated only when nothing links them any more.
    deactivate();
    if (controller_)
        controller_->setComponentHandler(nullptr);
    if (connected_) {
        FUnknownPtr<Vst::IConnectionPoint> componentPoint(component_);
        FUnknownPtr<Vst::IConnectionPoint> controllerPoint(controller_);
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
        connected_ = false;
    }
    // A single-component effect is terminated by the component's call below, so calling it here
    // too would do it twice.
    if (controller_ && !singleComponent_)
        controller_->terminate();
    component_->terminate();
}

std::vector<BusDescription> Plugin::buses(Vst::MediaType type, Vst::BusDirection direction) const
{
    std::vector<BusDescription> list;
    for (int32 i = 0; i < component_->getBusCount(type, direction); ++i) {
        Vst::BusInfo info{};
        if (component_->getBusInfo(type, direction, i, info) != kResultOk)
            continue;
        list.push_back({toUtf8(info.name), info.mediaType, info.direction, info.channelCount, info.busType,
                        info.flags});
    }
    return list;
}

std::vector<ParameterDescription> Plugin::parameters() const
{
    std::vector<ParameterDescription> list;
    if (!controller_)
        return list;
    // Parameters whose info cannot be read are left out, so a position in the list need not be the
    // controller's index; the id is what identifies a parameter.
    for (int32 i = 0; i < controller_->getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        if (controller_->getParameterInfo(i, info) != kResultOk)
            continue;
        list.push_back({info.id, toUtf8(info.title), toUtf8(info.shortTitle), toUtf8(info.units), info.stepCount,
                        info.defaultNormalizedValue, info.unitId, info.flags});
    }
    return list;
}

bool Plugin::activate(double sampleRate, int32 maxBlockSize, std::string& error)
{
    // An active instance reports success and ignores the arguments: a new sample rate or block
    // size takes effect only after deactivate().
    if (active_)
        return true;
    if (terminated_ || sampleRate <= 0 || maxBlockSize <= 0) {
        error = "cannot activate: terminated instance or bad set-up";
        return false;
    }
    // Hosts first offer the arrangements; a refusal leaves the plug-in's own.
    std::vector<Vst::SpeakerArrangement> arrangements[2];
    // Collects the current arrangement of each audio bus, in bus order, with 0 standing in for a
    // bus that gives no answer. prepareBuffers() asks again later, because the offer below may
    // change what the plug-in uses.
    for (Vst::BusDirection direction : {Vst::kInput, Vst::kOutput}) {
        for (int32 i = 0; i < component_->getBusCount(Vst::kAudio, direction); ++i) {
            Vst::SpeakerArrangement arrangement = 0;
            processor_->getBusArrangement(direction, i, arrangement);
            arrangements[direction].push_back(arrangement);
        }
    }
    processor_->setBusArrangements(arrangements[Vst::kInput].data(),
                                   static_cast<int32>(arrangements[Vst::kInput].size()),
                                   arrangements[Vst::kOutput].data(),
                                   static_cast<int32>(arrangements[Vst::kOutput].size()));

    // VST3 allows setupProcessing only while the component is inactive, so this comes before
    // setActive. kSample32 has to match the float vectors and channelBuffers32 that
    // prepareBuffers() fills in.
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate};
    if (processor_->setupProcessing(setup) != kResultOk) {
        error = "setupProcessing refused";
        return false;
    }
    // Stored before prepareBuffers(), which makes each channel maxBlockSize_ long. fillContext()
    // later divides by sampleRate_, which the check at the top keeps above zero.
    sampleRate_ = sampleRate;
    maxBlockSize_ = maxBlockSize;
    for (Vst::MediaType type : {Vst::kAudio, Vst::kEvent}) {
        for (Vst::BusDirection direction : {Vst::kInput, Vst::kOutput}) {
            int32 index = 0;
            for (const BusDescription& bus : buses(type, direction)) {
                if (bus.busType == Vst::kMain || (bus.flags & Vst::BusInfo::kDefaultActive))
                    component_->activateBus(type, direction, index, true);
                ++index;
            }
        }
    }
    if (!prepareBuffers(error))
        return false;
    if (component_->setActive(true) != kResultOk) {
        error = "setActive (true) failed";
        return false;
    }
    processor_->setProcessing(true); // kNotImplemented is a valid answer
    // Set only once setActive has succeeded; until then process() refuses and deactivate() does
    // nothing.
    active_ = true;
    return true;
}

bool Plugin::prepareBuffers(std::string& error)
{
    // The plug-in follows two levels of pointers: AudioBusBuffers points to bus.pointers, whose
    // entries point to the samples in bus.channels. Resizing either vector after this could leave
    // it with dangling pointers, so they are rebuilt only here, before the component is active.
    auto build = [&](Vst::BusDirection direction, std::vector<Bus>& buses, std::vector<Vst::AudioBusBuffers>& buffers) {
        buses.clear();
        buffers.clear();
        int32 count = component_->getBusCount(Vst::kAudio, direction);
        buses.resize(static_cast<size_t>(std::max(count, 0)));
        for (int32 i = 0; i < count; ++i) {
            Vst::SpeakerArrangement arrangement = 0;
            if (processor_->getBusArrangement(direction, i, arrangement) != kResultOk) {
                error = "getBusArrangement failed";
                return false;
            }
            Bus& bus = buses[static_cast<size_t>(i)];
            // The arrangement has one bit per speaker, so stereo gives 2 channels. An empty
            // arrangement gives a bus without channels, whose buffer pointer is null.
            int32 channels = Vst::SpeakerArr::getChannelCount(arrangement);
            bus.channels.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(maxBlockSize_)));
            for (auto& channel : bus.channels)
                bus.pointers.push_back(channel.data());
            Vst::AudioBusBuffers busBuffers{};
            busBuffers.numChannels = channels;
            busBuffers.channelBuffers32 = bus.pointers.empty() ? nullptr : bus.pointers.data();
            buffers.push_back(busBuffers);
        }
        return true;
    };
    return build(Vst::kInput, inputBuses_, inputBuffers_) && build(Vst::kOutput, outputBuses_, outputBuffers_);
}

void Plugin::deactivate()
{
    if (!active_)
        return;
    // The opposite order to activate(): processing ends before the component goes inactive.
    processor_->setProcessing(false);
    component_->setActive(false);
    active_ = false;
}

void Plugin::fillContext(int64 projectSamples)
{
    using Context = Vst::ProcessContext;
    context_ = Context{};
    context_.state = Context::kPlaying | Context::kSystemTimeValid | Context::kProjectTimeMusicValid |
                     Context::kBarPositionValid | Context::kTempoValid | Context::kTimeSigValid;
    context_.sampleRate = sampleRate_;
    context_.projectTimeSamples = projectSamples;
    context_.systemTime = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    // Seconds times beats per second. At 48000 Hz, sample 120000 is 2.5 s, or 5.0 quarter notes at
    // tempo 120, and the 4/4 bar around it starts at floor(5.0 / 4) * 4 = 4.0. floor also keeps
    // times before zero right: -1.0 lies in the bar that starts at -4.0.
    context_.projectTimeMusic = static_cast<double>(projectSamples) / sampleRate_ * kTempo / 60.0;
    context_.barPositionMusic = std::floor(context_.projectTimeMusic / 4.0) * 4.0;
    context_.tempo = kTempo;
    context_.timeSigNumerator = 4;
    context_.timeSigDenominator = 4;
}

tresult Plugin::process(int32 numSamples, EventList* events, ParameterChanges* changes, int64 projectSamples)
{
    // Zero samples are let through, since VST3 hosts use an empty block to deliver parameter
    // changes alone. More than maxBlockSize_ would run past the end of the channel vectors.
    if (!active_ || numSamples < 0 || numSamples > maxBlockSize_)
        return kInvalidArgument;
    // The plug-in holds writable pointers to the inputs, so they are zeroed for each block and not
    // just once.
    for (Bus& bus : inputBuses_)
        for (auto& channel : bus.channels)
            std::fill(channel.begin(), channel.begin() + numSamples, 0.0f);
    // A set bit marks a silent channel, so a stereo input gets 3. Outputs start at 0, not silent,
    // and the plug-in may set bits of its own.
    for (Vst::AudioBusBuffers& buffers : inputBuffers_)
        buffers.silenceFlags = allChannels(buffers.numChannels);
    for (Vst::AudioBusBuffers& buffers : outputBuffers_)
        buffers.silenceFlags = 0;
    // Cleared before the call, so that afterwards both hold this block's output alone; a caller
    // who wants an earlier block's must have copied it.
    outputEvents_.clear();
    outputChanges_.clear();
    fillContext(projectSamples);

    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = static_cast<int32>(inputBuffers_.size());
    data.inputs = inputBuffers_.empty() ? nullptr : inputBuffers_.data();
    data.numOutputs = static_cast<int32>(outputBuffers_.size());
    data.outputs = outputBuffers_.empty() ? nullptr : outputBuffers_.data();
    data.inputParameterChanges = changes;
    data.outputParameterChanges = &outputChanges_;
    data.inputEvents = events;
    data.outputEvents = &outputEvents_;
    data.processContext = &context_;
    return processor_->process(data);
}

int32 Plugin::outputChannelCount(int32 bus) const
{
    // An unknown bus counts as having no channels, which lets output() reject bad buses and bad
    // channels with one test.
    if (bus < 0 || bus >= outputBusCount())
        return 0;
    return static_cast<int32>(outputBuses_[static_cast<size_t>(bus)].channels.size());
}

const float* Plugin::output(int32 bus, int32 channel) const
{
    if (channel < 0 || channel >= outputChannelCount(bus))
        return nullptr;
    // Only the first numSamples values belong to the last block. The next process() may overwrite
    // them, and activating again after deactivate() rebuilds the buffers and leaves this pointer
    // dangling.
    return outputBuses_[static_cast<size_t>(bus)].channels[static_cast<size_t>(channel)].data();
}

std::optional<std::vector<uint8_t>> Plugin::saveState()
{
    MemoryStream stream;
    if (component_->getState(&stream) != kResultOk)
        return std::nullopt;
    return stream.bytes();
}

bool Plugin::loadState(const std::vector<uint8_t>& state)
{
    MemoryStream stream(state);
    if (component_->setState(&stream) != kResultOk)
        return false;
    // The controller's answer is ignored, so true means only that the component took the state.
    if (controller_ && !singleComponent_) {
        MemoryStream controllerStream(state);
        controller_->setComponentState(&controllerStream);
    }
    return true;
}

std::optional<Plugin::Preset> Plugin::savePreset()
{
    Preset preset;
    if (auto state = saveState())
        preset.component = std::move(*state);
    else
        return std::nullopt;
    // A controller that cannot save is no failure: its part stays empty, and loadPreset() then
    // leaves out its setState.
    if (controller_) {
        MemoryStream stream;
        if (controller_->getState(&stream) == kResultOk)
            preset.controller = stream.bytes();
    }
    return preset;
}

bool Plugin::loadPreset(const Preset& preset)
{
    MemoryStream stream(preset.component);
    // The component goes first, so a state it refuses never reaches the controller.
    if (component_->setState(&stream) != kResultOk)
        return false;
    if (controller_) {
        // A new stream over the same bytes, because setState has already read from the first one.
        MemoryStream componentStream(preset.component);
        controller_->setComponentState(&componentStream);
        if (!preset.controller.empty()) {
            MemoryStream controllerStream(preset.controller);
            controller_->setState(&controllerStream);
        }
    }
    return true;
}

} // namespace vst3host
