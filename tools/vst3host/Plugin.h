// One plug-in instance driven as a host drives it: created from a module's class, initialised,
// its controller found (the component itself for a single-component effect, else the class the
// component names, connected to it), set up, activated and processed block by block.
#pragma once

#include "HostObjects.h"
#include "Module.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vst3host {

struct BusDescription {
    std::string name;
    Vst::MediaType mediaType = Vst::kAudio;
    Vst::BusDirection direction = Vst::kInput;
    int32 channelCount = 0;
    Vst::BusType busType = Vst::kMain;
    uint32 flags = 0;
};

struct ParameterDescription {
    Vst::ParamID id = 0;
    std::string title;
    std::string shortTitle;
    std::string units;
    int32 stepCount = 0;
    Vst::ParamValue defaultValue = 0;
    Vst::UnitID unitId = 0;
    int32 flags = 0;
};

class Plugin
{
public:
    // Null with error set when the class cannot be created or initialised.
    static std::unique_ptr<Plugin> create(const Module& module, const ClassInfo& cls, std::string& error);
    // Deactivates, terminates and releases the instance.
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    Vst::IComponent* component() const { return component_; }
    Vst::IAudioProcessor* processor() const { return processor_; }
    Vst::IEditController* controller() const { return controller_; }
    bool isSingleComponent() const { return singleComponent_; }
    HostApplication& hostApplication() { return *host_; }
    ComponentHandler& componentHandler() { return *handler_; }

    std::vector<BusDescription> buses(Vst::MediaType type, Vst::BusDirection direction) const;
    std::vector<ParameterDescription> parameters() const;

    // Offers the plug-in its own bus arrangements, sets up processing (32-bit samples), activates
    // the buses that are main or active by default, then the component and processing.
    bool activate(double sampleRate, int32 maxBlockSize, std::string& error);
    // Stops processing and deactivates the component; nothing happens while inactive.
    void deactivate();
    bool isActive() const { return active_; }
    double sampleRate() const { return sampleRate_; }
    int32 maxBlockSize() const { return maxBlockSize_; }

    // One block of numSamples (0 .. maxBlockSize) at project time projectSamples; events and
    // changes may be null. Inputs are silent; the plug-in's output events and parameter changes
    // land in outputEvents() and outputChanges(). Needs an active instance.
    tresult process(int32 numSamples, EventList* events, ParameterChanges* changes, int64 projectSamples);
    int32 outputBusCount() const { return static_cast<int32>(outputBuses_.size()); }
    int32 outputChannelCount(int32 bus) const;
    // The output channel of the last block; null for a bus or channel that does not exist.
    const float* output(int32 bus, int32 channel) const;
    EventList& outputEvents() { return outputEvents_; }
    ParameterChanges& outputChanges() { return outputChanges_; }

    // The component's state, or nothing when getState fails.
    std::optional<std::vector<uint8_t>> saveState();
    // setState on the component; a separate controller then gets setComponentState.
    bool loadState(const std::vector<uint8_t>& state);

    // A preset as a host keeps it: the component's state and the controller's own.
    struct Preset {
        std::vector<uint8_t> component;
        std::vector<uint8_t> controller; // empty when the controller keeps nothing
    };
    // Both states; nothing when the component's getState fails.
    std::optional<Preset> savePreset();
    // As a host loads a preset, also for a single-component effect: setState on the component,
    // then the controller's setComponentState with the component's state and its setState with
    // its own (when it has one). False when the component refuses its state.
    bool loadPreset(const Preset& preset);

    // Deactivates and terminates (component and separate controller). Safe to call twice; the
    // instance is unusable after it.
    void terminate();

private:
    struct Bus {
        std::vector<std::vector<float>> channels;
        std::vector<float*> pointers;
    };

    Plugin();
    bool prepareBuffers(std::string& error);
    void fillContext(int64 projectSamples);

    std::unique_ptr<HostApplication> host_;
    std::unique_ptr<ComponentHandler> handler_;
    Vst::IComponent* component_ = nullptr;
    Vst::IAudioProcessor* processor_ = nullptr;
    Vst::IEditController* controller_ = nullptr;
    bool singleComponent_ = false;
    bool connected_ = false;
    bool terminated_ = false;
    bool active_ = false;
    double sampleRate_ = 0;
    int32 maxBlockSize_ = 0;

    std::vector<Bus> inputBuses_;
    std::vector<Bus> outputBuses_;
    std::vector<Vst::AudioBusBuffers> inputBuffers_;
    std::vector<Vst::AudioBusBuffers> outputBuffers_;
    Vst::ProcessContext context_{};
    EventList outputEvents_;
    ParameterChanges outputChanges_;
};

} // namespace vst3host
