#pragma once
// VST3Wrap presents one plug-in of the framework (a PlugBase, written against the classic
// interface) to a VST3 host: component and edit controller in one object, with MIDI mapping,
// units and a program list, the gain-reduction meter and the host's channel name.
//
// Parameters as the host sees them, in index order: the plug-in's own (ID = index), the program
// ('prog'), and, when the plug-in receives MIDI and asks for them, pitch bend ('pitc' + channel),
// channel aftertouch ('aftt' + channel) and controllers ('ctrl' + channel x 128 + controller).
// The MIDI parameters reach the plug-in as MIDI messages.
//
// Threads: process runs on the host's audio thread, every other entry point on its main thread.
// The host-side parameter values and the last MIDI parameter values sent are atomic: both threads
// write and read them. The plug-in's events for the host travel through a lock-free queue that
// any thread may fill and process drains; process itself allocates nothing.
//
// Host values: whenever the plug-in's parameters change other than through the host's own values
// (a state load, a program change from either side, undo and redo, an A/B slot), the host values
// are taken from the plug-in again and the host is told with restartComponent
// (kParamValuesChanged), always on the main thread: a change made inside process is told at the
// plug-in's next idle tick.
#include "SingleComponentEffect.h"
#include "VST3WrapEvents.h"

#include "PlugBase.h"

#include "ipslgainreduction.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <concurrentqueue.h>

#include <array>
#include <atomic>
#include <memory>
#include <type_traits>
#include <vector>

class VST3Wrap : public Steinberg::Vst::SingleComponentEffect,
                 public Steinberg::Vst::IMidiMapping,
                 public Presonus::IGainReductionInfo,
                 public Steinberg::Vst::ChannelContext::IInfoListener {
public:
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;
    using tresult = Steinberg::tresult;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;

    // Makes the plug-in, handing it the wrapper's host callback.
    using PlugCreator = AudioEffect* (*)(audioMasterCallback audioMaster);

    static constexpr ParamID kProgramId = fourCharCode("prog");
    static constexpr ParamID kPitchBendId = fourCharCode("pitc");
    static constexpr ParamID kAftertouchId = fourCharCode("aftt");
    static constexpr ParamID kControllerId = fourCharCode("ctrl");
    static constexpr int32 kMidiChannels = 16;
    static constexpr int32 kControllersPerChannel = 128;
    // vendorSpecific (kVendorCode, selector) asks what MIDI input the plug-in wants.
    static constexpr VstInt32 kVendorCode = fourCharCode("KEST");
    static constexpr VstInt32 kWantsPitchBend = fourCharCode("pitc");
    static constexpr VstInt32 kWantsAftertouch = fourCharCode("aftt");
    static constexpr VstInt32 kWantsControllers = fourCharCode("ctrl");
    static constexpr VstInt32 kMultiChannelMidi = fourCharCode("mchn");
    static constexpr VstInt32 kPerChannelControllers = fourCharCode("mchc");
    // Channel pointers handed to the plug-in's render per direction.
    static constexpr int32 kMaxChannels = 8;
    // Events the plug-in may have waiting for the host.
    static constexpr size_t kOutEventCapacity = 192;
    // SysEx sent to the host in one block; more waits for the next block.
    static constexpr size_t kMaxSysexPerBlock = 64;

    // A new wrapper (one reference) around the plug-in that creator makes with the wrapper's host
    // callback: the program's createEffectInstance by default. Null, and nothing left behind,
    // when either cannot be made or the creator gives no PlugBase.
    static VST3Wrap* create(PlugCreator creator = createEffectInstance);
    // The factory's create function: create () as its IAudioProcessor.
    static Steinberg::FUnknown* createInstance(void* context);

    // With the convention on, a parameter with n >= 2 discrete values reports n - 1 steps (the
    // VST3 meaning); off, it reports n. The module entry switches it on.
    static void setStepCountConvention(bool minusOne);

    PlugBase* getPlug() const { return plug.get(); }
    // The host application's name from initialize; empty before.
    const char* getHostName() const { return hostName; }

    // --- IPluginBase, IComponent --------------------------------------------------------------
    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    // The plug-in's bank chunk.
    tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    // A bank chunk, raw or behind "VstW" and bank headers, from the stream's position to its end.
    // kResultFalse when nothing could be read or the plug-in refused it. A chunk handed to the
    // plug-in renews the host values and tells the host.
    tresult PLUGIN_API setState(Steinberg::IBStream* state) override;

    // --- IAudioProcessor ----------------------------------------------------------------------
    tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                                           Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 PLUGIN_API getLatencySamples() override;
    uint32 PLUGIN_API getTailSamples() override;
    tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    // Time information, parameter changes, input events one at a time, the render, then the
    // plug-in's events for the host. Always kResultOk.
    tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;

    // --- IEditController ----------------------------------------------------------------------
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo(int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                              Steinberg::Vst::String128 string) override;
    tresult PLUGIN_API getParamValueByString(ParamID id, Steinberg::Vst::TChar* string,
                                              ParamValue& valueNormalized) override;
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
    // MIDI parameters go to the plug-in at once as MIDI messages; the program is applied; the
    // plug-in's own parameters are only remembered (their values arrive through processing).
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue value) override;
    // The component is this object and has applied its state already: the controller's side
    // only takes the host values from the plug-in again. kInvalidArgument without a stream.
    tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    // A new editor view for "editor", when the plug-in has an editor of the framework (a
    // VGEditor) and no view of it is attached; null otherwise.
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    tresult performEdit(ParamID id, ParamValue valueNormalized) override;

    // The view attached now, if any (the SDK view reports attach, removal and destruction).
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    void editorDestroyed(Steinberg::Vst::EditorView* view) override;
    Steinberg::Vst::EditorView* getAttachedView() const { return attachedView; }

    // --- IUnitInfo ----------------------------------------------------------------------------
    int32 PLUGIN_API getUnitCount() override;
    tresult PLUGIN_API getUnitInfo(int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
    int32 PLUGIN_API getProgramListCount() override;
    tresult PLUGIN_API getProgramListInfo(int32 listIndex, Steinberg::Vst::ProgramListInfo& info) override;
    tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                       Steinberg::Vst::String128 name) override;
    tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                       Steinberg::Vst::CString attributeId, Steinberg::Vst::String128 value) override;
    tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID listId, int32 programIndex) override;
    tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                            Steinberg::int16 midiPitch, Steinberg::Vst::String128 name) override;
    tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID unitId) override;
    tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                     int32 busIndex, int32 channel, Steinberg::Vst::UnitID& unitId) override;
    tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, Steinberg::IBStream* data) override;

    // --- IMidiMapping, IGainReductionInfo, IInfoListener --------------------------------------
    tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel,
                                                    Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                    ParamID& id) override;
    double PLUGIN_API getGainReductionValueInDb() override;
    tresult PLUGIN_API setChannelContextInfos(Steinberg::Vst::IAttributeList* list) override;

    // --- Own operations -----------------------------------------------------------------------
    // Passes flags to the host's component handler; kResultFalse without one.
    virtual tresult restartComponent(int32 flags);
    // Shows the host a program change the plug-in made itself, as an edit of 'prog'.
    virtual void setProgramParameter(VstInt32 program);

    // The classic host callback the plug-in is given; it finds the wrapper through the effect's
    // user pointer and answers 0 without one.
    static VstIntPtr hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                  float opt);

    OBJ_METHODS(VST3Wrap, SingleComponentEffect)
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    REFCOUNT_METHODS(SingleComponentEffect)

private:
    explicit VST3Wrap(PlugCreator creator);
    ~VST3Wrap() override;

    enum class MidiKind { None, PitchBend, Aftertouch, Controller };

    VstIntPtr answerPlug(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    // True on the thread that is inside this wrapper's process.
    bool insideProcess() const;
    // The plug-in's parameters changed other than through the host values: renew them and tell
    // the host now, or at the next idle tick when inside process, or after a state load.
    void plugParametersChanged();
    // The main thread's idle: tells the host what process left for it.
    void idleFromPlug();
    // Every host value from the plug-in's parameter; then, with notify, restartComponent
    // (kParamValuesChanged). Main thread.
    void renewHostValues(bool notify);
    bool isPlugParameter(ParamID id) const { return id < static_cast<ParamID>(numParams); }
    // The kind of MIDI parameter an ID lies in (its whole ID range, every channel).
    static MidiKind midiKindOf(ParamID id);
    static ParamID firstIdOf(MidiKind kind);
    bool hasMidiParameters() const { return receivesMidi > 0; }
    int32 pitchBendCount() const;
    int32 aftertouchCount() const;
    int32 controllerCount() const;
    ParamID parameterIdAt(int32 index) const;
    // The program a normalized 'prog' value selects (numPrograms itself for 1.0: no program).
    VstInt32 programNumberOf(ParamValue value);
    Steinberg::Vst::UnitID midiUnitId() const;
    // The cache entry of a MIDI parameter ID.
    std::atomic<double>& midiCacheOf(MidiKind kind, ParamID id);
    // A MIDI parameter's value as one MIDI message for the plug-in, unless it repeats the last.
    void sendMidiParameter(ParamID id, bool fromProcessing, ParamValue value);

    bool canDoubleReplacing() const;
    void addDefaultBuses();
    void applyParameterChanges(Steinberg::Vst::IParameterChanges* changes);
    void applyProcessContext(const Steinberg::Vst::ProcessContext& context);
    void passInputEvents(Steinberg::Vst::IEventList* events);
    template <typename Sample>
    std::vector<Sample>& scratchOf()
    {
        if constexpr (std::is_same_v<Sample, float>)
            return scratch32;
        else
            return scratch64;
    }
    template <typename Sample>
    void render(Steinberg::Vst::ProcessData& data, int32 mainInputChannels, int32 outputChannels);
    void sendOutgoingEvents(Steinberg::Vst::IEventList& events);
    void queueEventsForHost(const VstEvents* events);

    moodycamel::ConcurrentQueue<vst3wrap::OutgoingEvent> outEvents{kOutEventCapacity};
    // SysEx dumps handed to the host in the last block: the host reads them after process.
    std::array<std::unique_ptr<char[]>, kMaxSysexPerBlock> sentSysex;

    std::unique_ptr<PlugBase> plug;
    int64_t numPrograms = 0;
    int64_t numParams = 0;
    int64_t receivesMidi = 0;
    bool canMono = false;
    std::atomic<bool> offline{false};
    bool applyingHostProgram = false;
    bool processingActive = true;
    std::atomic<bool> loadingState{false};    // setState is handing a chunk to the plug-in
    std::atomic<bool> renewalPending{false};  // process changed parameters: tell at the next idle
    int32 wantsPitchBend = 0;
    int32 wantsAftertouch = 0;
    int32 wantsControllers = 0;
    int32 multiChannelMidi = 0;
    int32 perChannelControllers = 0;
    VstTimeInfo timeInfo{};

    std::unique_ptr<std::atomic<double>[]> hostValues;
    std::vector<std::atomic<double>> pitchBendCache;
    std::vector<std::atomic<double>> aftertouchCache;
    std::vector<std::atomic<double>> controllerCache;
    char hostName[128] = {};
    Steinberg::Vst::EditorView* attachedView = nullptr; // main thread

    // Stand-ins for channels the host does not give (a mono or deactivated bus): silent inputs
    // and outputs nobody hears, kMaxChannels each, maxSamplesPerBlock long, of the set-up's size.
    std::vector<float> scratch32;
    std::vector<double> scratch64;
    int32 scratchFrames = 0;
};
