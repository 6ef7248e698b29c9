/*
 * Builds the wrapper under test and the data for its process calls. A test calls make, which
 * stores the options, creates and initialises the wrapper and fetches the plug-in inside it, then
 * setup to enter the processing state, and then process, directly or through run. AudioBlock owns
 * the samples and lends pointers to them through data, while noteOn and noteOff fill events. A
 * second make replaces wrapper and plug-in, so pointers into the old ones must not be kept.
 * TearDown takes the wrapper down while host and handler still exist.
 */
#pragma once
// A wrapper around a WrapTestPlug, initialised with the host library's application and
// component handler, and the audio buffers of a process call.
#include "WrapTestPlug.h"

#include "HostObjects.h"
#include "VST3Wrap.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

// Audio buses for one process call, float samples. A bus of n channels gets n buffers; the
// pointers can be changed (set to null) before data() is used.
struct AudioBlock {
    // Samples start at -9, so a test can tell written silence (0) from a buffer nobody touched. A
    // copied block would keep pointing into the original's samples, so pass blocks by reference.
    AudioBlock(std::vector<int32> inputChannels, std::vector<int32> outputChannels, int32 frames)
        : frames(frames)
    {
        auto build = [&](const std::vector<int32>& counts, std::vector<std::vector<std::vector<float>>>& storage,
                         std::vector<std::vector<float*>>& pointers, std::vector<AudioBusBuffers>& buses) {
            for (int32 count : counts) {
                storage.emplace_back(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(frames), -9.0f));
                pointers.emplace_back();
                for (auto& channel : storage.back())
                    pointers.back().push_back(channel.data());
            }
            // A second loop, because the address of a pointer row is final only once the row has
            // been filled. A bus of 0 channels still counts as a bus but has a null channel array.
            for (size_t b = 0; b < counts.size(); ++b) {
                AudioBusBuffers bus{};
                bus.numChannels = counts[b];
                bus.channelBuffers32 = pointers[b].empty() ? nullptr : pointers[b].data();
                buses.push_back(bus);
            }
        };
        build(inputChannels, inputStorage, inputPointers, inputs);
        build(outputChannels, outputStorage, outputPointers, outputs);
    }

    // The result points into this block, which must outlive the process call. Bus fields changed
    // by the wrapper, such as silenceFlags, can be read back from outputs.
    ProcessData data(IEventList* events = nullptr, IParameterChanges* changes = nullptr,
                     IEventList* outputEvents = nullptr, ProcessContext* context = nullptr)
    {
        ProcessData d{};
        d.processMode = kRealtime;
        d.symbolicSampleSize = kSample32;
        d.numSamples = frames;
        d.numInputs = static_cast<int32>(inputs.size());
        d.inputs = inputs.empty() ? nullptr : inputs.data();
        d.numOutputs = static_cast<int32>(outputs.size());
        d.outputs = outputs.empty() ? nullptr : outputs.data();
        d.inputEvents = events;
        d.inputParameterChanges = changes;
        d.outputEvents = outputEvents;
        d.processContext = context;
        return d;
    }

    std::vector<float>& output(size_t bus, size_t channel) { return outputStorage[bus][channel]; }

    int32 frames;
    std::vector<std::vector<std::vector<float>>> inputStorage, outputStorage;
    std::vector<std::vector<float*>> inputPointers, outputPointers;
    std::vector<AudioBusBuffers> inputs, outputs;
};

// Length 0 and note id -1 mean that neither is given; the initialiser follows the field order of
// the SDK struct.
inline Event noteOn(int16 pitch, float velocity, int32 offset = 0, int16 channel = 0, float tuning = 0.0f)
{
    Event e{};
    e.type = Event::kNoteOnEvent;
    e.sampleOffset = offset;
    e.noteOn = {channel, pitch, tuning, velocity, 0, -1};
    return e;
}

// Tuning comes last here, unlike in noteOn, where it stands before the velocity.
inline Event noteOff(int16 pitch, float velocity, int32 offset = 0, int16 channel = 0)
{
    Event e{};
    e.type = Event::kNoteOffEvent;
    e.sampleOffset = offset;
    e.noteOff = {channel, pitch, velocity, -1, 0.0f};
    return e;
}

class WrapTest : public ::testing::Test {
protected:
    void TearDown() override { destroy(); }

    // A fresh, initialised wrapper around a plug-in made with options.
    void make(WrapPlugOptions options = {})
    {
        destroy();
        // Stored before create, which receives just the factory function and no options.
        nextPlugOptions() = std::move(options);
        wrap = VST3Wrap::create(makeWrapTestPlug);
        // A failed assertion leaves make but not the calling test, which would go on with a null
        // plug.
        ASSERT_TRUE(wrap);
        ASSERT_EQ(wrap->initialize(static_cast<IHostApplication*>(&host)), kResultOk);
        wrap->setComponentHandler(&handler);
        plug = static_cast<WrapTestPlug*>(wrap->getPlug());
    }

    // Does nothing without a wrapper, so make and TearDown can both call it. plug is not owned and
    // goes stale with the release, hence the reset.
    void destroy()
    {
        if (!wrap)
            return;
        wrap->terminate();
        wrap->release();
        wrap = nullptr;
        plug = nullptr;
    }

    // Follows the order VST 3 prescribes: set-up while inactive, then activation, then processing.
    void setup(double rate = 48000, int32 maxBlock = 512, int32 sampleSize = kSample32,
               int32 mode = kRealtime)
    {
        ProcessSetup s{mode, sampleSize, maxBlock, rate};
        ASSERT_EQ(wrap->setupProcessing(s), kResultOk);
        wrap->setActive(true);
        wrap->setProcessing(true);
    }

    // Processes a stereo-out instrument block (no input bus) with the given events and changes.
    tresult run(int32 frames, vst3host::EventList* events = nullptr, vst3host::ParameterChanges* changes = nullptr,
                vst3host::EventList* outputEvents = nullptr)
    {
        AudioBlock block({}, {2}, frames);
        ProcessData data = block.data(events, changes, outputEvents);
        return wrap->process(data);
    }

    vst3host::HostApplication host{"Wrap Test Host"};
    vst3host::ComponentHandler handler;
    VST3Wrap* wrap = nullptr;
    WrapTestPlug* plug = nullptr;
};
