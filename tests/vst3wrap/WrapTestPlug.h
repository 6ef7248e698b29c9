#pragma once
// A small framework plug-in for the wrapper's tests. What it reports to the wrapper (pins, MIDI
// wishes, surround, units, gain reduction) comes from WrapPlugOptions; it records the events,
// renders and host hooks it receives into storage reserved up front, so that recording does not
// allocate during processing. Events may come from two threads (MIDI parameters set by the
// host's main thread); their record is locked. Its render writes outputValue(c) into output
// channel c.
#include "TestPlug.h" // makeParam, ParamTableHolder

#include "PlugBaseJSON.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct WrapPlugOptions {
    // Like the program's table: a switch named "Bypass", a 3-way choice, a level, a switch.
    std::vector<PlugParam> params = {
        makeParam("Bypass", kCurveSwitch, 0.0f, 1.0f, 0.0f),
        makeParam("Synth Mode", kCurveInteger, 0.0f, 2.0f, 1.0f),
        makeParam("Synth Level", kCurveSquare, 0.0f, 1.0f, 0.12589255f),
        makeParam("Sysex Receive", kCurveSwitch, 0.0f, 1.0f, 0.0f, "On/Off"),
    };
    VstInt32 programs = 1;
    VstInt32 abSlots = 0;
    VstInt32 abParameter = -1; // the parameter that selects the A/B slot

    VstInt32 inputs = 0; // an instrument
    VstInt32 outputs = 2;
    bool receivesMidi = true;
    bool sendsMidi = false;
    bool pitchBend = true;
    bool aftertouch = true;
    bool controllers = true;
    bool multiChannelMidi = false;
    bool perChannelControllers = false;
    bool surround = false;
    bool mono = true;
    bool doubles = true;
    float gainReduction = -1.0f; // no meter
    std::vector<std::string> units;
};

struct ReceivedEvent {
    VstInt32 type = 0;
    VstInt32 deltaFrames = 0;
    std::array<unsigned char, 3> midi{};
    VstInt32 noteLength = 0;
    int detune = 0;
    VstInt32 sysexSize = 0;
    std::array<unsigned char, 8> sysexHead{};
    const char* sysexPointer = nullptr;
    VstIntPtr listReserved = 0;    // 1: sent from the controller, 0: from processing
    size_t rendersBefore = 0;      // renders that came before this event
    std::thread::id thread;
};

struct Render {
    VstInt32 frames = 0;
    bool isDouble = false;
    std::array<const void*, 8> inputs{};
    std::array<void*, 8> outputs{};
    std::array<double, 8> inputSums{}; // sum of each input channel the plug-in reads
    VstTimeInfo time{};
};

class WrapTestPlug : private ParamTableHolder, public PlugBaseJSON {
public:
    static constexpr size_t kRecordCapacity = 4096;

    WrapTestPlug(audioMasterCallback host, WrapPlugOptions options);

    static float outputValue(int channel) { return 0.25f + 0.125f * static_cast<float>(channel); }

    // --- What the wrapper asks ---------------------------------------------------------------
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    VstInt32 canDo(const char* text) override;
    bool supportsSurround() override { return options.surround; }
    float getGainReduction(VstInt32 channel) override { return options.gainReduction; }
    void setTrackName(const char* name) override { trackNames.emplace_back(name); }
    VstInt32 getGetTailSize() override { return 77; }

    // --- What it is given ----------------------------------------------------------------------
    VstInt32 processEvents(VstEvents* events) override;
    void processFloat(float** inputs, float** outputs, VstInt32 frames, double accumulate) override;
    void processDouble(double** inputs, double** outputs, VstInt32 frames, double accumulate) override;
    void setSampleRate(float rate) override;
    void suspend() override { ++suspends; }
    void resume() override;

    // At most two events the next render sends to the host (through the host callback).
    void sendInNextRender(std::vector<VstEvent*> events) { toSend = std::move(events); }
    VstTimeInfo* askTime() { return getTimeInfo(0); }

    WrapPlugOptions options;
    std::vector<ReceivedEvent> events;
    std::vector<Render> renders;
    std::vector<float> sampleRates;
    std::vector<std::string> trackNames;
    int suspends = 0;
    int resumes = 0;

private:
    std::mutex eventsMutex;
    std::atomic<size_t> renderCount{0};
    template <typename Sample>
    void render(Sample** inputs, Sample** outputs, VstInt32 frames);

    std::vector<VstEvent*> toSend;
};

// The options the next plug-in made by makeWrapTestPlug gets (also createEffectInstance of the
// test program). A null creation answers null.
WrapPlugOptions& nextPlugOptions();
void failNextPlugCreation(bool fail);
AudioEffect* makeWrapTestPlug(audioMasterCallback host);
