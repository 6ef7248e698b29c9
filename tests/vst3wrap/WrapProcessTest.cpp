// The component half of the wrapper: buses, arrangements, set-up and processing.
#include "AllocationCounter.h"
#include "WrapFixture.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <cmath>
#include <cstring>

namespace {

using vst3host::EventList;
using vst3host::ParameterChanges;

// One plug-in set-up and the buses it should show: media type, direction, name, channel count, bus
// type and flags. The list must be in the order in which the test asks: audio in, audio out, event
// in, event out.
struct BusCase {
    const char* what;
    WrapPlugOptions options;
    std::vector<std::tuple<MediaType, BusDirection, std::string, int32, BusType, uint32>> buses;
};

// Makes changed options in one expression, so they can stand inside the table below. It takes a
// plain function pointer, which limits the lambdas to ones without captures.
WrapPlugOptions with(void (*change)(WrapPlugOptions&))
{
    WrapPlugOptions options;
    change(options);
    return options;
}

class WrapBuses : public WrapTest {};

TEST_F(WrapBuses, FollowWhatThePlugInReceivesAndSends)
{
    // The audio buses and the MIDI output are active by default, while the MIDI input is expected
    // with no flags and is left for the host to activate.
    const uint32 active = BusInfo::kDefaultActive;
    const BusCase cases[] = {
        {"instrument with MIDI input",
         {},
         {{kAudio, kInput, "Stereo In", 2, kMain, active},
          {kAudio, kOutput, "Stereo Out", 2, kMain, active},
          {kEvent, kInput, "MIDI In", 1, kMain, 0}}},
        {"16 MIDI channels for per-channel controllers",
         with([](WrapPlugOptions& o) { o.perChannelControllers = true; }),
         {{kAudio, kInput, "Stereo In", 2, kMain, active},
          {kAudio, kOutput, "Stereo Out", 2, kMain, active},
          {kEvent, kInput, "MIDI In", 16, kMain, 0}}},
        {"MIDI out, no MIDI in",
         with([](WrapPlugOptions& o) {
             // Both are set because the defaults receive MIDI; otherwise an event input would
             // appear beside the output.
             o.receivesMidi = false;
             o.sendsMidi = true;
         }),
         {{kAudio, kInput, "Stereo In", 2, kMain, active},
          {kAudio, kOutput, "Stereo Out", 2, kMain, active},
          {kEvent, kOutput, "MIDI Out", 16, kMain, active}}},
        {"an effect with more inputs than outputs gets a sidechain",
         with([](WrapPlugOptions& o) {
             // Four inputs against two outputs: the first two form the main bus and the other two
             // the auxiliary one.
             o.inputs = 4;
             o.receivesMidi = false;
         }),
         {{kAudio, kInput, "Stereo In", 2, kMain, active},
          {kAudio, kInput, "Sidechain", 2, kAux, active},
          {kAudio, kOutput, "Stereo Out", 2, kMain, active}}},
    };
    for (const BusCase& c : cases) {
        make(c.options);
        // Runs on across media types and directions, so it is the position in the expected list
        // and not the index within one kind of bus.
        size_t n = 0;
        for (MediaType type : {kAudio, kEvent}) {
            for (BusDirection direction : {kInput, kOutput}) {
                for (int32 i = 0; i < wrap->getBusCount(type, direction); ++i, ++n) {
                    // Stops before reading past the expected list if the wrapper shows more buses
                    // than that.
                    ASSERT_LT(n, c.buses.size()) << c.what;
                    BusInfo info{};
                    ASSERT_EQ(wrap->getBusInfo(type, direction, i, info), kResultTrue) << c.what;
                    const auto& [eType, eDirection, eName, eChannels, eBusType, eFlags] = c.buses[n];
                    EXPECT_EQ(type, eType) << c.what << " bus " << n;
                    EXPECT_EQ(direction, eDirection) << c.what << " bus " << n;
                    EXPECT_EQ(vst3host::toUtf8(info.name), eName) << c.what << " bus " << n;
                    EXPECT_EQ(info.channelCount, eChannels) << c.what << " bus " << n;
                    EXPECT_EQ(info.busType, eBusType) << c.what << " bus " << n;
                    EXPECT_EQ(info.flags, eFlags) << c.what << " bus " << n;
                }
            }
        }
        // Catches the opposite case: missing buses would simply end the loops early without
        // failing a comparison.
        EXPECT_EQ(n, c.buses.size()) << c.what;
    }
}

// An accepted arrangement renames the input bus and is read back from the output; a refused one
// leaves both at stereo. Acceptance needs equal input and output, at least one input and the
// matching wish of the plug-in, mono or surround. The 9.1 case has 10 channels and is refused even
// with surround.
TEST_F(WrapBuses, ArrangementsTheWrapperAccepts)
{
    struct Case {
        const char* what;
        bool mono, surround;
        SpeakerArrangement in, out;
        int32 numIns;
        bool accepted;
        const char* inputName;
    };
    const Case cases[] = {
        {"stereo", false, false, SpeakerArr::kStereo, SpeakerArr::kStereo, 1, true, "Stereo In"},
        {"stereo with a sidechain arrangement", false, false, SpeakerArr::kStereo, SpeakerArr::kStereo, 2, true,
         "Stereo In"},
        {"mono without mono support", false, false, SpeakerArr::kMono, SpeakerArr::kMono, 1, false, "Stereo In"},
        {"mono with mono support", true, false, SpeakerArr::kMono, SpeakerArr::kMono, 1, true, "Mono In"},
        {"5.1 without surround", true, false, SpeakerArr::k51, SpeakerArr::k51, 1, false, "Stereo In"},
        {"5.1 with surround", false, true, SpeakerArr::k51, SpeakerArr::k51, 1, true, "Surround In"},
        {"more than 8 channels", false, true, SpeakerArr::k91, SpeakerArr::k91, 1, false, "Stereo In"},
        {"input differs from output", true, true, SpeakerArr::kMono, SpeakerArr::kStereo, 1, false, "Stereo In"},
        {"no inputs", true, true, SpeakerArr::kStereo, SpeakerArr::kStereo, 0, false, "Stereo In"},
    };
    for (const Case& c : cases) {
        WrapPlugOptions options;
        options.mono = c.mono;
        options.surround = c.surround;
        make(options);
        // Two equal entries, because one case announces two inputs; the others read just the
        // first.
        SpeakerArrangement ins[2] = {c.in, c.in};
        SpeakerArrangement outs[1] = {c.out};
        EXPECT_EQ(wrap->setBusArrangements(ins, c.numIns, outs, 1), c.accepted ? kResultOk : kResultFalse) << c.what;
        BusInfo info{};
        ASSERT_EQ(wrap->getBusInfo(kAudio, kInput, 0, info), kResultTrue);
        EXPECT_EQ(vst3host::toUtf8(info.name), c.inputName) << c.what;
        ASSERT_EQ(wrap->getBusCount(kAudio, kOutput), 1) << c.what;
        // Starts at 0, which is neither stereo nor any arrangement in the table, so an unanswered
        // query fails the check.
        SpeakerArrangement arrangement = 0;
        wrap->getBusArrangement(kOutput, 0, arrangement);
        EXPECT_EQ(arrangement, c.accepted ? c.out : SpeakerArr::kStereo) << c.what;
        // Rearranging the audio buses must leave the event input in place, or the plug-in would
        // lose its notes.
        EXPECT_EQ(wrap->getBusCount(kEvent, kInput), 1) << c.what << ": the MIDI bus stays";
    }
}

// The plug-in has to learn the new channel count in both directions. The host lists the centre
// third, while the plug-in's channel names put it last, at index 4, so the two sides do not share
// one channel order.
TEST_F(WrapBuses, SurroundArrangementRetunesThePlugIn)
{
    WrapPlugOptions options;
    options.surround = true;
    make(options);
    SpeakerArrangement arrangement = SpeakerArr::k50; // L R C Ls Rs
    ASSERT_EQ(wrap->setBusArrangements(&arrangement, 1, &arrangement, 1), kResultOk);
    EXPECT_EQ(plug->getAeffect()->numInputs, 5);
    EXPECT_EQ(plug->getAeffect()->numOutputs, 5);
    ASSERT_EQ(plug->getChannelNames().size(), 5u);
    EXPECT_EQ(plug->getChannelNames()[4].name, "Center");
    // A count above 0 shows that the plug-in was running again at some point and was not left
    // suspended.
    EXPECT_GT(plug->resumes, 0);
}

class WrapSetup : public WrapTest {};

TEST_F(WrapSetup, SampleSizesAndSetupReachThePlugIn)
{
    WrapPlugOptions options;
    options.doubles = false;
    make(options);
    EXPECT_EQ(wrap->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(wrap->canProcessSampleSize(kSample64), kResultFalse);
    // A number that is neither sample size must be refused and not be taken for one of the two.
    EXPECT_EQ(wrap->canProcessSampleSize(7), kResultFalse);
    ProcessSetup doubles{kRealtime, kSample64, 256, 44100};
    // The set-up itself fails for an unsupported size, so a host that skips the query still gets
    // an answer before it sends blocks.
    EXPECT_NE(wrap->setupProcessing(doubles), kResultOk);

    // Back to the default options, which support doubles. plug now points to a new plug-in with
    // counters of its own.
    make();
    EXPECT_EQ(wrap->canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_EQ(wrap->getTailSamples(), 77u);
    EXPECT_EQ(wrap->getLatencySamples(), 0u);
    // Initialising may already have suspended or resumed the plug-in, so the checks compare
    // against these counts and not against 0.
    const int suspends = plug->suspends;
    const int resumes = plug->resumes;
    ProcessSetup offline{kOffline, kSample32, 333, 96000};
    ASSERT_EQ(wrap->setupProcessing(offline), kResultOk);
    EXPECT_EQ(plug->getSampleRate(), 96000.0f);
    EXPECT_EQ(plug->getBlockSize(), 333);
    // Rate and block size both change, yet the plug-in is suspended and resumed once for the two
    // together.
    EXPECT_EQ(plug->suspends, suspends + 1);
    EXPECT_EQ(plug->resumes, resumes + 1);
    // The process mode of the set-up decides this answer: offline here, realtime for a wrapper
    // left at its start.
    EXPECT_EQ(plug->getCurrentProcessLevel(), kVstProcessLevelOffline);
}

// The plug-in hears about a change of state and not about each call: a second true or a second
// false adds nothing to the counts. setup has already switched processing on, which makes the
// first call here a repeat.
TEST_F(WrapSetup, SetProcessingSuspendsAndResumesOnChanges)
{
    make();
    setup();
    const int suspends = plug->suspends;
    const int resumes = plug->resumes;
    EXPECT_EQ(wrap->setProcessing(true), kResultOk); // already processing
    EXPECT_EQ(plug->resumes, resumes);
    EXPECT_EQ(wrap->setProcessing(false), kResultOk);
    EXPECT_EQ(wrap->setProcessing(false), kResultOk);
    EXPECT_EQ(plug->suspends, suspends + 1);
    EXPECT_EQ(wrap->setProcessing(true), kResultOk);
    EXPECT_EQ(plug->resumes, resumes + 1);
}

// --- Processing ---------------------------------------------------------------------------------

class WrapProcess : public WrapTest {
protected:
    // Default options at 48000 Hz, float samples and at most 512 frames a block. Tests that make
    // another wrapper have to call setup again too.
    void SetUp() override
    {
        make();
        setup();
    }
};

// The block is not split at the offsets: parameters are applied first, then come the events with
// their offsets kept, and then one render covers the whole length.
TEST_F(WrapProcess, ChangesThenEventsOneAtATimeThenTheRender)
{
    ParameterChanges changes;
    // Two points for one parameter: 0.9 is applied, and its offset of 40 is dropped.
    changes.add(2, 0, 0.1);
    changes.add(2, 40, 0.9); // only the last point counts
    changes.add(VST3Wrap::kControllerId + 7, 3, 1.0);
    EventList events;
    events.add(noteOn(60, 1.0f, 5));
    events.add(noteOff(60, 0.5f, 30));
    ASSERT_EQ(run(64, &events, &changes), kResultOk);

    EXPECT_FLOAT_EQ(plug->getParameter(2), 0.9f);
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(2), 0.9);
    // The controller is a parameter change to the host but a MIDI message to the plug-in, and it
    // comes ahead of the notes although they travel in another list.
    ASSERT_EQ(plug->events.size(), 3u);
    const ReceivedEvent& cc = plug->events[0];
    EXPECT_EQ(cc.midi, (std::array<unsigned char, 3>{0xB0, 7, 127}));
    EXPECT_EQ(cc.listReserved, 0); // from processing
    EXPECT_EQ(plug->events[1].midi, (std::array<unsigned char, 3>{0x90, 60, 127}));
    EXPECT_EQ(plug->events[1].deltaFrames, 5);
    // Velocity 0.5 becomes 63: 0.5 * 127 = 63.5 is cut off, unlike a controller value of 0.5,
    // which is rounded up to 64.
    EXPECT_EQ(plug->events[2].midi, (std::array<unsigned char, 3>{0x80, 60, 63}));
    EXPECT_EQ(plug->events[2].deltaFrames, 30);
    // No render had happened when an event arrived, so the plug-in knows the notes before it
    // produces the block they belong to.
    for (const ReceivedEvent& e : plug->events)
        EXPECT_EQ(e.rendersBefore, 0u);
    ASSERT_EQ(plug->renders.size(), 1u);
    // One render over all 64 frames, not one piece for each event offset.
    EXPECT_EQ(plug->renders[0].frames, 64);
}

TEST_F(WrapProcess, LayoutsWithoutRenderStillApplyTheRightParts)
{
    ParameterChanges changes;
    changes.add(2, 0, 0.7);
    EventList events;
    events.add(noteOn(61, 1.0f));

    // No audio buses at all: the parameter changes only.
    ProcessData bare{};
    // Zeroed, so there are 0 buses in both directions. Hosts use such a call to pass on parameter
    // values; the note in it is not delivered.
    bare.numSamples = 32;
    bare.symbolicSampleSize = kSample32;
    bare.inputParameterChanges = &changes;
    bare.inputEvents = &events;
    ASSERT_EQ(wrap->process(bare), kResultOk);
    EXPECT_FLOAT_EQ(plug->getParameter(2), 0.7f);
    EXPECT_TRUE(plug->events.empty());
    EXPECT_TRUE(plug->renders.empty());

    // An effect given two input channels and one output channel: nothing at all.
    WrapPlugOptions effect;
    // Two input channels but one output channel, for a plug-in without mono support: the block is
    // dropped whole, including its parameter change.
    effect.inputs = 2;
    effect.mono = false;
    make(effect);
    setup();
    // The list is used again, so the earlier point of 0.7 has to go before the new one is added.
    changes.clear();
    changes.add(2, 0, 0.2);
    AudioBlock block({2}, {1}, 32);
    ProcessData data = block.data(&events, &changes);
    ASSERT_EQ(wrap->process(data), kResultOk);
    EXPECT_NE(plug->getParameter(2), 0.2f);
    EXPECT_TRUE(plug->events.empty());
    EXPECT_TRUE(plug->renders.empty());
}

// An instrument does not depend on its input, so four kinds of missing or incomplete input must
// still give the parameter change, the note and one render.
TEST_F(WrapProcess, AnInstrumentWithoutInputStillPlays)
{
    struct Case {
        const char* what;
        std::vector<int32> inputs;
        bool nullPointers;
    };
    const Case cases[] = {{"no input bus", {}, false},
                          {"a 0-channel input bus", {0}, false},
                          {"an input bus without channel pointers", {2}, true},
                          {"a mono input bus", {1}, false}};
    // A new wrapper for each case keeps the event and render counts at exactly one.
    for (const Case& c : cases) {
        make();
        setup();
        ParameterChanges changes;
        changes.add(2, 0, 0.6);
        EventList events;
        events.add(noteOn(62, 1.0f));
        AudioBlock block(c.inputs, {2}, 48);
        // Set after construction, so the bus still claims two channels and differs in that from
        // the 0-channel case.
        if (c.nullPointers)
            block.inputs[0].channelBuffers32 = nullptr;
        ProcessData data = block.data(&events, &changes);
        ASSERT_EQ(wrap->process(data), kResultOk) << c.what;
        EXPECT_FLOAT_EQ(plug->getParameter(2), 0.6f) << c.what;
        EXPECT_EQ(plug->events.size(), 1u) << c.what;
        ASSERT_EQ(plug->renders.size(), 1u) << c.what;
        // The last sample of the second channel: the render filled the host's own buffer to its
        // end, and on both channels.
        EXPECT_EQ(block.output(0, 1)[47], WrapTestPlug::outputValue(1)) << c.what;
    }
}

// The plug-in writes two channels whatever the host supplies. Channels the host gave are passed on
// directly, and the rest are replaced by scratch memory.
TEST_F(WrapProcess, MissingOutputChannelsAreScratchNeverNull)
{
    struct Case {
        const char* what;
        int32 channels;
    };
    for (const Case& c : {Case{"mono output", 1}, Case{"deactivated output bus", 0}}) {
        make();
        setup();
        AudioBlock block({}, {c.channels}, 100);
        ProcessData data = block.data();
        ASSERT_EQ(wrap->process(data), kResultOk) << c.what;
        ASSERT_EQ(plug->renders.size(), 1u) << c.what;
        const Render& r = plug->renders[0];
        for (int32 ch = 0; ch < 2; ++ch) {
            ASSERT_NE(r.outputs[static_cast<size_t>(ch)], nullptr) << c.what << " channel " << ch;
            if (ch < c.channels) {
                // The same address, not just the same samples: the plug-in writes straight into
                // the host's buffer without a copy.
                EXPECT_EQ(r.outputs[static_cast<size_t>(ch)], block.outputPointers[0][static_cast<size_t>(ch)]);
            }
        }
        // With no host channel at all both are scratch and still have to differ, or the second
        // channel would overwrite the first.
        EXPECT_NE(r.outputs[0], r.outputs[1]) << c.what;
        if (c.channels == 1) {
            EXPECT_EQ(block.output(0, 0)[99], WrapTestPlug::outputValue(0));
        }
    }

    // An effect reads its inputs: the missing one reads silence.
    WrapPlugOptions effect;
    // Given one of its two input channels, the plug-in must find zeros on the other, not leftovers
    // from an earlier block.
    effect.inputs = 2;
    make(effect);
    setup();
    AudioBlock block({1}, {1}, 16);
    // Ones make the sum equal the number of frames: 16 for the channel that was given and 0 for
    // the missing one.
    for (float& sample : block.inputStorage[0][0])
        sample = 1.0f;
    ProcessData data = block.data();
    ASSERT_EQ(wrap->process(data), kResultOk);
    ASSERT_EQ(plug->renders.size(), 1u);
    EXPECT_DOUBLE_EQ(plug->renders[0].inputSums[0], 16.0);
    EXPECT_DOUBLE_EQ(plug->renders[0].inputSums[1], 0.0);
}

// The host gives four channels and the plug-in writes two. The others started at -9, so reading 0
// proves that the wrapper cleared them.
TEST_F(WrapProcess, HostChannelsThePlugInDoesNotWriteAreSilent)
{
    AudioBlock block({}, {4}, 20);
    // Marks all four channels as silent, one bit each. The flags have to be reset, because a host
    // may skip channels that are marked, and with them the sound just written.
    block.outputs[0].silenceFlags = 0xF;
    ProcessData data = block.data();
    ASSERT_EQ(wrap->process(data), kResultOk);
    EXPECT_EQ(block.output(0, 1)[0], WrapTestPlug::outputValue(1));
    EXPECT_EQ(block.output(0, 2)[19], 0.0f);
    EXPECT_EQ(block.output(0, 3)[0], 0.0f);
    EXPECT_EQ(block.outputs[0].silenceFlags, 0u);
}

// Notes must not get lost with the render: a note-off dropped in an empty block would leave its
// note hanging.
TEST_F(WrapProcess, NoFramesOrNoBuffersSkipOnlyTheRender)
{
    EventList events;
    events.add(noteOn(63, 1.0f));
    ASSERT_EQ(run(0, &events), kResultOk);
    EXPECT_EQ(plug->events.size(), 1u);

    AudioBlock block({}, {2}, 64);
    // The bus still counts two channels but has no array to find them in. The event count rises to
    // 2 while the renders stay at 0 for both blocks.
    block.outputs[0].channelBuffers32 = nullptr;
    ProcessData data = block.data(&events);
    ASSERT_EQ(wrap->process(data), kResultOk);
    EXPECT_EQ(plug->events.size(), 2u);
    EXPECT_TRUE(plug->renders.empty());
}

TEST_F(WrapProcess, ABlockLongerThanPromisedRendersWhereTheHostGaveEveryChannel)
{
    // Length alone is no obstacle: with both channels given, no scratch is needed and its size
    // does not matter.
    AudioBlock full({}, {2}, 1024); // the set-up promised 512
    ProcessData data = full.data();
    ASSERT_EQ(wrap->process(data), kResultOk);
    EXPECT_EQ(plug->renders.size(), 1u);

    // The second channel would need scratch, which is sized for 512 frames, so rendering 1024
    // would run past its end. The render is skipped, the count stays at 1, and the host's channel
    // is filled with zeros so that it does not play what was in the buffer.
    AudioBlock mono({}, {1}, 1024); // would need scratch that is too short
    data = mono.data();
    ASSERT_EQ(wrap->process(data), kResultOk);
    EXPECT_EQ(plug->renders.size(), 1u);
    EXPECT_EQ(mono.output(0, 0)[1023], 0.0f);
}

TEST_F(WrapProcess, SampleRateChangeComparesInThePlugInsPrecision)
{
    // 44100.1 has no exact float: compared as doubles every block would look like a change.
    ProcessContext context{};
    context.sampleRate = 44100.1;
    const int suspends = plug->suspends;
    const int resumes = plug->resumes;
    // Four blocks at the same rate: the first one brings the change from 48000, and the other
    // three must not suspend the plug-in again.
    for (int block = 0; block < 4; ++block) {
        AudioBlock audio({}, {2}, 32);
        ProcessData data = audio.data(nullptr, nullptr, nullptr, &context);
        ASSERT_EQ(wrap->process(data), kResultOk);
    }
    ASSERT_FALSE(plug->sampleRates.empty());
    // The plug-in holds its rate as a float, so the expected value goes through the same
    // conversion.
    EXPECT_EQ(plug->sampleRates.back(), static_cast<float>(44100.1));
    EXPECT_EQ(plug->suspends, suspends + 1);
    EXPECT_EQ(plug->resumes, resumes + 1);

    // A rate of 0 in a context carries no information; it must not reach the plug-in, and the
    // previous rate stays in force.
    const size_t calls = plug->sampleRates.size();
    context.sampleRate = 0;
    AudioBlock audio({}, {2}, 32);
    ProcessData data = audio.data(nullptr, nullptr, nullptr, &context);
    ASSERT_EQ(wrap->process(data), kResultOk);
    EXPECT_EQ(plug->sampleRates.size(), calls);
    EXPECT_EQ(plug->suspends, suspends + 1);
}

TEST_F(WrapProcess, TimeInfoFollowsEachBlocksContext)
{
    ProcessContext context{};
    // Equal to the rate of the set-up, so no rate change mixes into this test.
    context.sampleRate = 48000;
    context.projectTimeSamples = 4800;
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid |
                    ProcessContext::kTimeSigValid | ProcessContext::kCycleValid | ProcessContext::kCycleActive;
    context.tempo = 133;
    context.projectTimeMusic = 2.5;
    context.timeSigNumerator = 7;
    context.timeSigDenominator = 8;
    context.cycleStartMusic = 1;
    context.cycleEndMusic = 5;
    AudioBlock first({}, {2}, 16);
    ProcessData data = first.data(nullptr, nullptr, nullptr, &context);
    ASSERT_EQ(wrap->process(data), kResultOk);
    ASSERT_EQ(plug->renders.size(), 1u);
    // A reference into the plug-in's record of renders. It is read before the next process call,
    // which may move that record.
    const VstTimeInfo& t = plug->renders[0].time;
    EXPECT_EQ(t.samplePos, 4800);
    EXPECT_EQ(t.sampleRate, 48000);
    EXPECT_EQ(t.tempo, 133);
    EXPECT_EQ(t.ppqPos, 2.5);
    EXPECT_EQ(t.timeSigNumerator, 7);
    EXPECT_EQ(t.cycleEndPos, 5);
    // The whole set of flags is compared, so a bit without a matching context state would fail
    // too.
    EXPECT_EQ(t.flags, kVstTransportPlaying | kVstTransportCycleActive | kVstTempoValid | kVstPpqPosValid |
                           kVstTimeSigValid | kVstCyclePosValid);

    // Tempo and bar position still hold their old numbers, but their state bits are gone. The
    // flags must follow the state, so the system time is left as the one valid entry.
    context.state = ProcessContext::kSystemTimeValid;
    context.systemTime = 123456789;
    AudioBlock second({}, {2}, 16);
    data = second.data(nullptr, nullptr, nullptr, &context);
    ASSERT_EQ(wrap->process(data), kResultOk);
    EXPECT_EQ(plug->renders[1].time.flags, kVstNanosValid);
    EXPECT_EQ(plug->renders[1].time.nanoSeconds, 123456789.0);

    AudioBlock third({}, {2}, 16);
    // No context at all: the flags of the block before must not live on, and the plug-in sees that
    // nothing is valid.
    data = third.data();
    ASSERT_EQ(wrap->process(data), kResultOk);
    EXPECT_EQ(plug->renders[2].time.flags, 0);
}

TEST_F(WrapProcess, DoublesRenderThroughTheDoubleEntry)
{
    make();
    // The scratch for doubles is prepared here, since the sample size is part of the set-up; 64
    // frames match the blocks below.
    setup(48000, 64, kSample64);
    std::vector<double> left(64), right(64);
    double* channels[2] = {left.data(), right.data()};
    AudioBusBuffers out{};
    out.numChannels = 2;
    // Built by hand, because AudioBlock makes float buffers and labels its data as such.
    out.channelBuffers64 = channels;
    ProcessData data{};
    data.symbolicSampleSize = kSample64;
    data.numSamples = 64;
    data.numOutputs = 1;
    data.outputs = &out;
    ASSERT_EQ(wrap->process(data), kResultOk);
    ASSERT_EQ(plug->renders.size(), 1u);
    EXPECT_TRUE(plug->renders[0].isDouble);
    // The last sample of the second channel again, now in the host's buffer of doubles.
    EXPECT_EQ(right[63], WrapTestPlug::outputValue(1));

    // data.outputs still points to this bus, so the change takes effect without building the data
    // again.
    out.numChannels = 1; // a missing channel takes double scratch
    ASSERT_EQ(wrap->process(data), kResultOk);
    EXPECT_EQ(plug->renders.size(), 2u);
}

// --- Events for the host ------------------------------------------------------------------------

TEST_F(WrapProcess, ThePlugInsEventsReachTheHostAfterTheRender)
{
    // Controller 10 with value 20 on the second channel (0xB1), at offset 4, followed by a system
    // exclusive dump of 4 bytes at offset 6.
    VstMidiEvent cc{};
    cc.type = kVstMidiType;
    cc.deltaFrames = 4;
    cc.midiData[0] = static_cast<char>(0xB1);
    cc.midiData[1] = 10;
    cc.midiData[2] = 20;
    std::vector<char> dump = {'\xF0', 0x7E, 0x11, '\xF7'};
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.deltaFrames = 6;
    sysex.dumpBytes = static_cast<VstInt32>(dump.size());
    sysex.sysexDump = dump.data();
    // The plug-in sends both during its next render, so cc, sysex and dump have to stay alive
    // until then.
    plug->sendInNextRender({reinterpret_cast<VstEvent*>(&cc), reinterpret_cast<VstEvent*>(&sysex)});

    // A block without an output list keeps them queued.
    ASSERT_EQ(run(32), kResultOk);
    // Wiped after the render that sent it. The host still has to get 0xF0 and 0x11 below, so the
    // wrapper must have taken its own copy of the bytes.
    dump.assign(dump.size(), 0);
    EventList out;
    ASSERT_EQ(run(32, nullptr, nullptr, &out), kResultOk);
    ASSERT_EQ(out.events().size(), 2u);
    // VST 3 has no plain MIDI message for a controller going out, so it becomes a legacy
    // controller event.
    EXPECT_EQ(out.events()[0].type, Event::kLegacyMIDICCOutEvent);
    EXPECT_EQ(out.events()[0].midiCCOut.controlNumber, 10);
    const Event& data = out.events()[1];
    ASSERT_EQ(data.type, Event::kDataEvent);
    EXPECT_EQ(data.sampleOffset, 6);
    // The host reads the bytes after process has returned.
    ASSERT_EQ(data.data.size, 4u);
    EXPECT_EQ(data.data.bytes[0], 0xF0);
    EXPECT_EQ(data.data.bytes[2], 0x11);

    // Delivery empties the queue: a further block with a list gets nothing.
    EventList next;
    ASSERT_EQ(run(32, nullptr, nullptr, &next), kResultOk);
    EXPECT_TRUE(next.events().empty());
}

TEST_F(WrapProcess, AFullQueueDropsWhatDoesNotFit)
{
    VstMidiEvent cc{};
    cc.type = kVstMidiType;
    cc.midiData[0] = static_cast<char>(0xB0);
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&cc);
    // Far more events than the queue holds, with no process call in between to empty it. The
    // surplus is dropped, and the block afterwards still succeeds.
    for (int i = 0; i < 1000; ++i)
        plug->sendVstEventsToHost(&list);
    // Room for more than was sent, so the count below is limited by the wrapper's queue and not by
    // the host's list.
    EventList out(2000);
    ASSERT_EQ(run(32, nullptr, nullptr, &out), kResultOk);
    EXPECT_EQ(out.events().size(), VST3Wrap::kOutEventCapacity);
}

// An allocation on the audio thread can block and cause dropouts. The block therefore uses many
// paths at once: a plug-in parameter, a MIDI parameter, notes, an output event, a time context and
// scratch for the second output channel.
TEST_F(WrapProcess, ProcessAllocatesNothing)
{
    ParameterChanges changes;
    EventList events;
    EventList out;
    VstMidiEvent cc{};
    cc.type = kVstMidiType;
    cc.midiData[0] = static_cast<char>(0xB0);
    // One channel where the plug-in writes two, which brings in the scratch memory.
    AudioBlock block({}, {1}, 128);
    ProcessContext context{};
    context.sampleRate = 48000;
    context.state = ProcessContext::kTempoValid;
    context.tempo = 120;
    // Changes the values from block to block, because a repeated MIDI parameter value could be
    // dropped before it reaches the code being measured.
    auto fill = [&](int i) {
        changes.clear();
        changes.add(2, 0, (i % 10) / 10.0);
        changes.add(VST3Wrap::kPitchBendId, 0, (i % 7) / 7.0);
        events.clear();
        events.add(noteOn(static_cast<int16>(60 + i % 12), 0.5f, 3));
        events.add(noteOff(static_cast<int16>(60 + i % 12), 0.5f, 90));
        out.clear();
        plug->sendInNextRender({reinterpret_cast<VstEvent*>(&cc)});
    };
    // Uncounted blocks first, so that containers which grow on first use do not count against the
    // steady state.
    for (int warm = 0; warm < 3; ++warm) {
        fill(warm);
        ProcessData data = block.data(&events, &changes, &out, &context);
        wrap->process(data);
    }
    size_t allocations = 0;
    for (int i = 0; i < 20; ++i) {
        fill(i);
        ProcessData data = block.data(&events, &changes, &out, &context);
        // Created after fill and data and read right after process, so allocations made by the
        // test itself stay outside the count.
        CountAllocations counter;
        wrap->process(data);
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    // 3 blocks to warm up and 20 counted ones. Without this check, blocks that skipped the render
    // would pass as free of allocations.
    EXPECT_EQ(plug->renders.size(), 23u);
}

} // namespace
