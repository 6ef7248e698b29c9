// The controller half of the wrapper: parameters, conversions, MIDI parameters and mapping,
// units, the program list and the host callback.
#include "ModuleEntry.h"
#include "WrapFixture.h"

#include "ipslgainreduction.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <cmath>

namespace {

// Starts from a default wrapper that is initialised but not set up for processing, so what a test
// sees comes from the controller calls alone. Tests that need other options call make again and
// get a new plug-in with an empty event record.
class WrapParameters : public WrapTest {
protected:
    void SetUp() override
    {
        InitModule(); // the step-count convention hosts expect
        make();
    }

    // Uses EXPECT because a function with a return value cannot use ASSERT; after a failure the
    // caller compares against a zeroed struct.
    ParameterInfo info(int32 index)
    {
        ParameterInfo i{};
        EXPECT_EQ(wrap->getParameterInfo(index, i), kResultOk) << index;
        return i;
    }

    std::string text(ParamID id, ParamValue value)
    {
        String128 s{};
        EXPECT_EQ(wrap->getParamStringByValue(id, value, s), kResultOk) << id;
        return vst3host::toUtf8(s);
    }

    // The bytes of the received events in order of arrival, without offsets or origin, so that a
    // whole sequence can be compared in one expectation.
    std::vector<std::array<unsigned char, 3>> messages() const
    {
        std::vector<std::array<unsigned char, 3>> list;
        for (const ReceivedEvent& e : plug->events)
            list.push_back(e.midi);
        return list;
    }
};

TEST_F(WrapParameters, InfosOfTheProgramsLayout)
{
    // 4 plug-in parameters, the program, one pitch bend, one aftertouch and 128 controllers: 4 + 1
    // + 1 + 1 + 128 = 135.
    ASSERT_EQ(wrap->getParameterCount(), 135);
    struct Case {
        int32 index;
        ParamID id;
        const char* title;
        double defaultValue;
        int32 steps;
        UnitID unit;
        int32 flags;
    };
    // The MIDI parameters at the end of the table carry no flags at all: the host can set them but
    // is not offered them for automation.
    const int32 automate = ParameterInfo::kCanAutomate;
    // Index and id agree for the plug-in's own parameters and part ways from the program on. The
    // level's default is a square root because its host value is squared to get the plain one:
    // about 0.3548 gives 0.12589255.
    const Case cases[] = {
        {0, 0, "Bypass", 0.0, 1, 0, automate | ParameterInfo::kIsBypass},
        {1, 1, "Synth Mode", 0.5, 2, 0, automate}, // 3 values, spaced evenly for the host
        {2, 2, "Synth Level", std::sqrt(0.12589255), 0, 0, automate},
        {3, 3, "Sysex Receive", 0.0, 1, 0, automate},
        {4, VST3Wrap::kProgramId, "Program", 0.0, 1, 0, automate | ParameterInfo::kIsProgramChange},
        {5, VST3Wrap::kPitchBendId, "Pitch Bend", 0.5, 0, 1, 0},
        {6, VST3Wrap::kAftertouchId, "Aftertouch", 0.0, 0, 1, 0},
        {7, VST3Wrap::kControllerId, "CC0", 0.0, 0, 1, 0},
        {134, VST3Wrap::kControllerId + 127, "CC127", 0.0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        ParameterInfo i = info(c.index);
        EXPECT_EQ(i.id, c.id) << c.index;
        EXPECT_EQ(vst3host::toUtf8(i.title), c.title) << c.index;
        EXPECT_EQ(vst3host::toUtf8(i.shortTitle), c.title) << c.index;
        EXPECT_EQ(vst3host::toUtf8(i.units), "") << c.index;
        EXPECT_NEAR(i.defaultNormalizedValue, c.defaultValue, 1e-6) << c.index;
        EXPECT_EQ(i.stepCount, c.steps) << c.index;
        EXPECT_EQ(i.unitId, c.unit) << c.index;
        EXPECT_EQ(i.flags, c.flags) << c.index;
    }
    ParameterInfo none{};
    // 135 is the first index past the end; a negative index has to be refused as well.
    EXPECT_NE(wrap->getParameterInfo(135, none), kResultOk);
    EXPECT_NE(wrap->getParameterInfo(-1, none), kResultOk);

    // Without the module's convention the plug-in's own count of values is reported.
    VST3Wrap::setStepCountConvention(false);
    // The same parameter has 2 steps under the convention (3 values, 2 intervals) and 3 without
    // it. The switch is static and outlives this wrapper, so it is turned on again for whatever
    // runs next.
    EXPECT_EQ(info(1).stepCount, 3);
    VST3Wrap::setStepCountConvention(true);
}

// Counts and positions are written as sums in the order of the layout: plug-in parameters,
// program, pitch bends, aftertouches, controllers. With per-channel controllers there are 16
// bends, 16 aftertouches and 16 * 128 = 2048 controllers. Index 5 + 32 + 128 + 5 skips both 16s
// and the first channel's controllers and so lands on CC5 of channel 2.
TEST_F(WrapParameters, MidiParameterSetsFollowThePlugInsWishes)
{
    struct Case {
        const char* what;
        void (*change)(WrapPlugOptions&);
        int32 count;
        int32 index;
        const char* title;
    };
    const Case cases[] = {
        {"per-channel controllers", [](WrapPlugOptions& o) { o.perChannelControllers = true; }, 4 + 1 + 16 + 16 + 2048,
         5 + 2, "Pitch Bend Chan 3"},
        {"per-channel controllers", [](WrapPlugOptions& o) { o.perChannelControllers = true; }, 4 + 1 + 16 + 16 + 2048,
         5 + 32 + 128 + 5, "CC5 Chan 2"},
        {"controllers only", [](WrapPlugOptions& o) { o.pitchBend = o.aftertouch = false; }, 4 + 1 + 128, 5,
         "CC0"},
        {"no MIDI input", [](WrapPlugOptions& o) { o.receivesMidi = false; }, 5, 4, "Program"},
    };
    for (const Case& c : cases) {
        // Fresh options for every case, so that one change does not carry over into the next.
        WrapPlugOptions options;
        c.change(options);
        make(options);
        EXPECT_EQ(wrap->getParameterCount(), c.count) << c.what;
        EXPECT_EQ(vst3host::toUtf8(info(c.index).title), c.title) << c.what;
    }
}

// Unit ids are positions: 0 is the root, the plug-in's units follow from 1, and the MIDI unit
// takes the next free id, here 3. In a plug-in without units of its own it is 1, as in the layout
// test above.
TEST_F(WrapParameters, UnitsAndTheProgramList)
{
    WrapPlugOptions options;
    options.units = {"Osc", "Amp"};
    // Counted from 1, since 0 is the root: this puts the level into "Amp".
    options.params[2].unit = 2;
    options.programs = 3;
    make(options);
    ASSERT_EQ(wrap->getUnitCount(), 4);
    const char* names[] = {"Unit", "Osc", "Amp", "MIDI"};
    for (int32 u = 0; u < 4; ++u) {
        UnitInfo unit{};
        ASSERT_EQ(wrap->getUnitInfo(u, unit), kResultOk);
        EXPECT_EQ(unit.id, u);
        // The tree is flat: the named units are children of the root, and the root has no parent.
        EXPECT_EQ(unit.parentUnitId, u == 0 ? kNoParentUnitId : kRootUnitId);
        EXPECT_EQ(unit.programListId, 0);
        EXPECT_EQ(vst3host::toUtf8(unit.name), names[u]);
    }
    UnitInfo none{};
    EXPECT_NE(wrap->getUnitInfo(4, none), kResultOk);
    EXPECT_EQ(info(2).unitId, 2);
    EXPECT_EQ(info(4 + 2).unitId, 3); // pitch bend in the MIDI unit

    ASSERT_EQ(wrap->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(wrap->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(vst3host::toUtf8(list.name), "Presets");
    EXPECT_EQ(list.programCount, 3);
    plug->setProgramNameAt("Second", 1);
    String128 name{};
    ASSERT_EQ(wrap->getProgramName(0, 1, name), kResultOk);
    EXPECT_EQ(vst3host::toUtf8(name), "Second");
    // Programs count from 0, so 3 is one past the end of a list of 3. The next line asks a list
    // that does not exist, as list 0 is the sole one.
    EXPECT_NE(wrap->getProgramName(0, 3, name), kResultOk);
    EXPECT_NE(wrap->getProgramName(1, 0, name), kResultOk);
    EXPECT_EQ(wrap->getProgramInfo(0, 0, "x", name), kResultFalse);
    EXPECT_EQ(wrap->hasProgramPitchNames(0, 0), kResultFalse);
    // A start value that no answer uses, so the check for the root unit proves that the call wrote
    // it.
    UnitID busUnit = -5;
    EXPECT_EQ(wrap->getUnitByBus(kAudio, kOutput, 0, 0, busUnit), kResultOk);
    EXPECT_EQ(busUnit, kRootUnitId);
    EXPECT_EQ(wrap->getUnitByBus(kEvent, kInput, 0, 0, busUnit), kResultFalse);
}

// To plain, the expected MIDI values match multiplying by the maximum and rounding: 0.25 * 16383 =
// 4095.75 gives 4096, 0.75 * 127 = 95.25 gives 95 and 0.5 * 127 = 63.5 gives 64. Stepped parameter
// 1 maps 0, 0.5 and 1 to its values 0, 1 and 2.
TEST_F(WrapParameters, PlainAndNormalizedValues)
{
    const ParamID pitch = VST3Wrap::kPitchBendId;
    const ParamID cc = VST3Wrap::kControllerId + 1;
    struct Case {
        ParamID id;
        double normalized;
        double plain;
    };
    const Case toPlain[] = {{pitch, 0.0, 0},     {pitch, 0.5, 8192},   {pitch, 1.0, 16383}, {pitch, 0.25, 4096},
                            {cc, 0.0, 0},        {cc, 0.5, 64},        {cc, 1.0, 127},      {VST3Wrap::kAftertouchId, 0.75, 95},
                            {VST3Wrap::kProgramId, 0.0, 0}, {1, 0.5, 1}, {1, 1.0, 2}, {2, 0.5, 0.25}};
    for (const Case& c : toPlain)
        EXPECT_NEAR(wrap->normalizedParamToPlain(c.id, c.normalized), c.plain, 1e-6) << c.id << " " << c.normalized;
    // The way back is not a plain division: 64 / 127 would be 0.5039 and 8192 / 16383 would miss
    // 0.5 by 0.00003, more than the tolerance. The centre has to come back as exactly the middle,
    // or a bend wheel at rest would read as slightly bent.
    const Case toNormalized[] = {{pitch, 0.5, 8192}, {pitch, 1.0, 16383}, {cc, 1.0, 127}, {cc, 0.5, 64}, {1, 0.5, 1}};
    for (const Case& c : toNormalized)
        EXPECT_NEAR(wrap->plainParamToNormalized(c.id, c.plain), c.normalized, 1e-6) << c.id << " " << c.plain;
}

TEST_F(WrapParameters, TextsAndTextInput)
{
    WrapPlugOptions options;
    // Appended as the fifth plug-in parameter, so its id is 4. The range of 20000 makes host value
    // 0.075 equal 1500 Hz, which is shown with the kilo prefix.
    options.params.push_back(makeParam("Cutoff", kCurveLinear, 0.0f, 20000.0f, 1000.0f, "Hz"));
    make(options);
    // Pitch bend is shown on a scale from -1 to 1: 2 * 0.75 - 1 = 0.5. Controllers show their MIDI
    // number, and programs count from 1 for the reader although the value is 0.
    EXPECT_EQ(text(VST3Wrap::kPitchBendId, 0.75), "0.500000");
    EXPECT_EQ(text(VST3Wrap::kControllerId, 1.0), "127");
    EXPECT_EQ(text(VST3Wrap::kProgramId, 0.0), "1");
    EXPECT_EQ(text(0, 1.0), "On");
    EXPECT_EQ(text(1, 0.5), "1"); // host 0.5 is the middle of three
    EXPECT_EQ(text(4, 0.075), "1.5 kHz");
    String128 s{};
    EXPECT_NE(wrap->getParamStringByValue(9999, 0.5, s), kResultOk);

    // Widens plain ASCII one character at a time; the zeroed array supplies the terminator, so the
    // input must stay shorter than 128 characters. The start value -1 is outside the normalized
    // range and would show up if nothing were written.
    auto valueOf = [&](ParamID id, const char* input) {
        String128 typed{};
        for (size_t i = 0; input[i]; ++i)
            typed[i] = static_cast<TChar>(input[i]);
        ParamValue value = -1;
        EXPECT_EQ(wrap->getParamValueByString(id, typed, value), kResultOk);
        return value;
    };
    // A k between digits works as the decimal point and as a factor of 1000: "1k5" is 1500.
    EXPECT_NEAR(valueOf(4, "1k5"), 1500.0 / 20000.0, 1e-6);
    EXPECT_NEAR(valueOf(4, "250"), 250.0 / 20000.0, 1e-6);
    EXPECT_NEAR(valueOf(VST3Wrap::kControllerId, "127"), 1.0, 1e-9);
    // Typed pitch bend is the 14-bit number, with 8192 as the centre, whereas the displayed text
    // runs from -1 to 1.
    EXPECT_NEAR(valueOf(VST3Wrap::kPitchBendId, "8192"), 0.5, 1e-9);
}

TEST_F(WrapParameters, MidiParametersFromTheHostBecomeMessages)
{
    // Before the host sets anything, the bend rests in its middle and the other controllers at 0.
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(VST3Wrap::kPitchBendId), 0.5);
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(VST3Wrap::kAftertouchId), 0.0);
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(VST3Wrap::kControllerId + 7), 0.0);

    EXPECT_EQ(wrap->setParamNormalized(VST3Wrap::kPitchBendId, 1.0), kResultOk);
    EXPECT_EQ(wrap->setParamNormalized(VST3Wrap::kControllerId + 7, 0.5), kResultOk);
    EXPECT_EQ(wrap->setParamNormalized(VST3Wrap::kControllerId + 7, 0.5), kResultOk); // a repeat sends nothing
    EXPECT_EQ(wrap->setParamNormalized(VST3Wrap::kAftertouchId, 0.0), kResultOk);   // the first value always sends
    using Message = std::array<unsigned char, 3>;
    // Full bend is 16383, sent as two groups of 7 bits, low first: 0x7F, 0x7F. Controller value
    // 0.5 becomes 64. Channel pressure has one data byte, so the third byte stays 0. Four calls
    // give three messages because the repeated controller value is dropped, while aftertouch 0
    // goes out although it equals the value read before.
    EXPECT_EQ(messages(), (std::vector<Message>{{0xE0, 0x7F, 0x7F}, {0xB0, 7, 64}, {0xD0, 0, 0}}));
    // The mark tells the two roads apart: 1 for messages made by setParamNormalized, 0 for those
    // made from parameter changes in a process call.
    for (const ReceivedEvent& e : plug->events)
        EXPECT_EQ(e.listReserved, 1); // from the controller
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(VST3Wrap::kPitchBendId), 1.0);
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(VST3Wrap::kControllerId + 7), 0.5);

    // Per-channel controllers carry their channel.
    WrapPlugOptions options;
    options.perChannelControllers = true;
    make(options);
    // The channel is part of the id: bends lie one id apart, controllers 128 apart. Offset 3 gives
    // status 0xE3, and 2 * 128 + 1 gives controller 1 with status 0xB2.
    wrap->setParamNormalized(VST3Wrap::kPitchBendId + 3, 0.0);
    wrap->setParamNormalized(VST3Wrap::kControllerId + 2 * 128 + 1, 1.0);
    EXPECT_EQ(messages(), (std::vector<Message>{{0xE3, 0, 0}, {0xB2, 1, 127}}));
}

// setParamNormalized updates the value the host reads back but leaves the plug-in alone; the
// plug-in gets the value from the parameter changes of a process call. An unknown id is an error
// and not silently accepted.
TEST_F(WrapParameters, PlugInParametersAreOnlyRememberedUntilProcessing)
{
    EXPECT_EQ(wrap->setParamNormalized(2, 0.8), kResultOk);
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(2), 0.8);
    EXPECT_NE(plug->getParameter(2), 0.8f);
    EXPECT_EQ(wrap->setParamNormalized(12345, 0.8), kInvalidArgument);
    // A stepped parameter's first host value is its default spaced evenly: plain 1 of 0..2.
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(1), 0.5);
}

TEST_F(WrapParameters, ProgramChangesBothWays)
{
    // With 4 programs the host value is the program number divided by 4: 0.5 stands for program 2
    // and 0.75 for program 3.
    WrapPlugOptions options;
    options.programs = 4;
    make(options);
    // The host picks program 2: no echo of 'prog' back to it.
    EXPECT_EQ(wrap->setParamNormalized(VST3Wrap::kProgramId, 0.5), kResultOk);
    EXPECT_EQ(plug->getProgram(), 2);
    EXPECT_DOUBLE_EQ(wrap->getParamNormalized(VST3Wrap::kProgramId), 0.5);
    // Edits of other parameters are allowed here, since a program brings its own values with it.
    // An edit of the program itself would send the host its own choice back.
    for (const auto& edit : handler.edits())
        EXPECT_NE(edit.id, VST3Wrap::kProgramId);

    // The plug-in picks program 3 itself: the host sees a 'prog' edit.
    handler.clear();
    // Cleared first, so that an edit found below can only stem from this call.
    plug->setProgram(3);
    // Searches instead of comparing the whole list, because the values of the new program may be
    // reported among the same edits.
    bool sawProgramEdit = false;
    for (const auto& edit : handler.edits())
        if (edit.id == VST3Wrap::kProgramId && edit.kind == vst3host::ComponentHandler::Kind::Perform) {
            sawProgramEdit = true;
            EXPECT_DOUBLE_EQ(edit.value, 0.75);
        }
    EXPECT_TRUE(sawProgramEdit);
}

// Without per-channel controllers the channel is ignored, so channels 3 and 9 reach the shared
// parameters. With them the channel selects the id: controller 7 on channel 3 is 3 * 128 + 7 past
// the first controller. Channels count from 0, which makes 16 the first one out of range.
TEST_F(WrapParameters, MidiControllerAssignments)
{
    struct Case {
        const char* what;
        bool perChannel;
        int16 channel;
        CtrlNumber controller;
        tresult answer;
        ParamID id;
    };
    const Case cases[] = {
        {"controller 7 on channel 3", false, 3, 7, kResultOk, VST3Wrap::kControllerId + 7},
        {"pitch bend", false, 9, kPitchBend, kResultOk, VST3Wrap::kPitchBendId},
        {"channel pressure", false, 0, kAfterTouch, kResultOk, VST3Wrap::kAftertouchId},
        {"program change is no parameter", false, 0, kCtrlProgramChange, kResultFalse, static_cast<ParamID>(-1)},
        {"per-channel controller", true, 3, 7, kResultOk, VST3Wrap::kControllerId + 3 * 128 + 7},
        {"per-channel pitch bend", true, 3, kPitchBend, kResultOk, VST3Wrap::kPitchBendId + 3},
        {"channel out of range", true, 16, 7, kResultFalse, static_cast<ParamID>(-1)},
    };
    for (const Case& c : cases) {
        WrapPlugOptions options;
        options.perChannelControllers = c.perChannel;
        make(options);
        // Asked for through the interface query, the way a host finds out whether a plug-in offers
        // a mapping.
        FUnknownPtr<IMidiMapping> mapping(static_cast<IEditController*>(wrap));
        ASSERT_TRUE(mapping);
        // Starts at 0, so the expected -1 shows that a refusal also overwrites the id and leaves
        // no valid parameter behind.
        ParamID id = 0;
        EXPECT_EQ(mapping->getMidiControllerAssignment(0, c.channel, c.controller, id), c.answer) << c.what;
        EXPECT_EQ(id, c.id) << c.what;
    }

    // Nothing is assigned to parameters that do not exist.
    WrapPlugOptions noMidi;
    // The default options do map controller 7 and the pitch bend, so these refusals come from the
    // parameters having been left out.
    noMidi.receivesMidi = false;
    make(noMidi);
    ParamID id = 0;
    EXPECT_EQ(wrap->getMidiControllerAssignment(0, 0, 7, id), kResultFalse);
    WrapPlugOptions noBend;
    noBend.pitchBend = false;
    make(noBend);
    EXPECT_EQ(wrap->getMidiControllerAssignment(0, 0, kPitchBend, id), kResultFalse);
}

// --- The plug-in's host ---------------------------------------------------------------------------

TEST_F(WrapParameters, HostCallbackAnswersThePlugIn)
{
    EXPECT_STREQ(wrap->getHostName(), "Wrap Test Host");
    // The plug-in writes into a buffer of its caller's, sized by the VST 2 limit for host strings.
    char product[kVstMaxHostStrLen];
    ASSERT_TRUE(plug->getHostProductString(product));
    EXPECT_STREQ(product, "Wrap Test Host");

    // Automation crosses in host values and updates what the host reads back.
    handler.clear();
    plug->beginEdit(1);
    // Plug-in and host space the three values differently: the plug-in at thirds, so 2/3 is the
    // last value, the host at halves, so the last value is 1.0. Passing 2/3 through unchanged
    // would show the host a value between two steps.
    plug->setParameterAutomated(1, 2.0f / 3.0f);
    plug->endEdit(1);
    auto edits = handler.edits();
    // An ASSERT, since the entries are indexed below. Exactly three also means that the begin and
    // end of the gesture are not doubled.
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, vst3host::ComponentHandler::Kind::Begin);
    EXPECT_EQ(edits[1].kind, vst3host::ComponentHandler::Kind::Perform);
    EXPECT_NEAR(edits[1].value, 1.0, 1e-6);
    EXPECT_EQ(edits[2].kind, vst3host::ComponentHandler::Kind::End);
    EXPECT_NEAR(wrap->getParamNormalized(1), 1.0, 1e-6);

    // The plug-in may ask for the time before any block has been processed and still gets an
    // answer, not null.
    EXPECT_NE(plug->askTime(), nullptr);
    EXPECT_EQ(plug->getCurrentProcessLevel(), kVstProcessLevelRealtime);
    // Nothing has asked for a restart up to here, so the single latency message below belongs to
    // ioChanged.
    EXPECT_TRUE(handler.restarts().empty());
    plug->ioChanged();
    EXPECT_EQ(handler.restarts(), std::vector<int32>{kLatencyChanged});
    // Both calls answer 0: one without an effect to find the wrapper by, the other with an opcode
    // the wrapper does not handle.
    EXPECT_EQ(VST3Wrap::hostCallback(nullptr, audioMasterGetTime, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(VST3Wrap::hostCallback(plug->getAeffect(), 9999, 0, 0, nullptr, 0), 0);
}

// The interface depends on the plug-in: the default one has no meter and the query is refused, so
// a host does not draw a meter for it. A linear gain of 0.5 is reported as 20 * log10(0.5), about
// -6.02 dB.
TEST_F(WrapParameters, GainReductionOnlyForPlugInsWithAMeter)
{
    void* answer = nullptr;
    EXPECT_EQ(wrap->queryInterface(Presonus::IGainReductionInfo::iid, &answer), kNoInterface);
    WrapPlugOptions options;
    options.gainReduction = 0.5f;
    make(options);
    ASSERT_EQ(wrap->queryInterface(Presonus::IGainReductionInfo::iid, &answer), kResultOk);
    auto* meter = static_cast<Presonus::IGainReductionInfo*>(answer);
    EXPECT_NEAR(meter->getGainReductionValueInDb(), 20.0 * std::log10(0.5), 1e-6);
    // A successful query adds a reference; kept, it would leave the wrapper alive after the
    // fixture's own release.
    meter->release();
}

TEST_F(WrapParameters, TrackNameReachesThePlugInAsAscii)
{
    // owned takes over the reference that new creates, so the list is freed at the end of the
    // test.
    IPtr<HostAttributeList> list = owned(new HostAttributeList);
    list->setString(ChannelContext::kChannelNameKey, u"Bass \u00e9t\u00e9");
    FUnknownPtr<ChannelContext::IInfoListener> listener(static_cast<IEditController*>(wrap));
    ASSERT_TRUE(listener);
    EXPECT_EQ(listener->setChannelContextInfos(list), kResultOk);
    ASSERT_EQ(plug->trackNames.size(), 1u);
    // Each accented letter becomes a single question mark, so the name keeps its length and the
    // ASCII letters their places.
    EXPECT_EQ(plug->trackNames[0], "Bass ?t?");
}

} // namespace
