/*
 * Drives a plug-in the way a host would, through direct calls, the dispatcher and the effect
 * record, with a recording host answering its callbacks. The tests check what the plug-in asks of
 * the host, what it reports about pins, names and units, and which notifications it passes on to
 * the derived class. Values such as the process level and vendor are set on the host object
 * between calls, and the plug-in has to follow them.
 */
#include "TestPlug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Each test gets a new pair. The host is declared first, so it exists before the plug-in is built
// with its callback and outlives it.
class Host : public testing::Test {
protected:
    RecordingHost host;
    TestPlug plug{threeParams(), RecordingHost::callback};
};

} // namespace

TEST_F(Host, SampleRatesThatAreNotPositiveAndFiniteAreIgnored)
{
    plug.setSampleRate(48000.0f);
    EXPECT_EQ(plug.getSampleRate(), 48000.0f);
    // The one accepted rate causes a single unforced refresh; the rejected ones below must not add
    // another.
    EXPECT_EQ(plug.changes, std::vector<bool>{false});
    for (float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()}) {
        // Each bad rate goes in both directly and through the dispatcher, which carries it in the
        // float argument.
        plug.setSampleRate(rate);
        plug.dispatcher(effSetSampleRate, 0, 0, nullptr, rate);
    }
    EXPECT_EQ(plug.getSampleRate(), 48000.0f);
    EXPECT_EQ(plug.changes.size(), 1u);
}

TEST_F(Host, ResumeAsksForMidiAndForcesARefresh)
{
    // Drops whatever was recorded during construction, so the list below holds only the calls made
    // by resume().
    host.clear();
    plug.resume();
    EXPECT_EQ(host.opcodes(), (std::vector<VstInt32>{audioMasterGetCurrentProcessLevel, audioMasterWantMidi}));
    // The second call is the MIDI request, and it carries 1.
    EXPECT_EQ(host.calls[1].value, 1);
    EXPECT_EQ(plug.changes, std::vector<bool>{true});
}

TEST_F(Host, OfflineChangesAreReportedOnceAtTheNextBlock)
{
    // The first block finds no change, so nothing is reported. Two offline blocks, one float and
    // one double, then share a single report.
    plug.processReplacing(nullptr, nullptr, 16);
    EXPECT_TRUE(plug.offlineChanges.empty());
    host.processLevel = kVstProcessLevelOffline;
    plug.processReplacing(nullptr, nullptr, 16);
    plug.processDoubleReplacing(nullptr, nullptr, 16);
    EXPECT_TRUE(plug.isOffline());
    host.processLevel = kVstProcessLevelRealtime;
    // Resuming also queries the process level, so the return to real time is noticed without
    // another block.
    plug.resume();
    EXPECT_EQ(plug.offlineChanges, (std::vector<bool>{true, false}));
}

TEST_F(Host, RenderEntriesCountFrames)
{
    plug.processReplacing(nullptr, nullptr, 64);
    plug.processDoubleReplacing(nullptr, nullptr, 32);
    plug.process(nullptr, nullptr, 8);
    // The last field sets the old accumulating call apart: process() passes 1.0 where the
    // replacing calls pass 0.0. Frames from all three add up to 64 + 32 + 8 = 104.
    EXPECT_EQ(plug.renders, (std::vector<TestPlug::Render>{{"float", 64, 0.0}, {"double", 32, 0.0}, {"float", 8, 1.0}}));
    EXPECT_EQ(plug.getSamplesProcessed(), 104);
    // The effect record's entry points lead to the same renders.
    AEffect* record = plug.getAeffect();
    record->processReplacing(record, nullptr, nullptr, 4);
    EXPECT_EQ(plug.getSamplesProcessed(), 108);
}

TEST_F(Host, InputPins)
{
    struct Case {
        VstInt32 inputs, index;
        bool exists;
        const char* label;
        VstInt32 flags, arrangement;
    };
    constexpr VstInt32 activeSpeaker = kVstPinIsActive | kVstPinUseSpeaker;
    // Valid indexes run from 0 to the input count minus one. The stereo flag appears only with
    // exactly two inputs, and the arrangement follows the total count rather than the pin, with
    // six inputs falling back to user defined.
    const Case cases[] = {
        {0, 0, false, "", 0, 0},
        {2, 2, false, "", 0, 0},
        {2, -1, false, "", 0, 0},
        {1, 0, true, "Input 1", activeSpeaker, kSpeakerArrMono},
        {2, 1, true, "Input 2", activeSpeaker | kVstPinIsStereo, kSpeakerArrStereo},
        {3, 2, true, "Input 3", activeSpeaker, kSpeakerArr30Music},
        {4, 0, true, "Input 1", activeSpeaker, kSpeakerArr40Music},
        {6, 5, true, "Input 6", activeSpeaker, kSpeakerArrUserDefined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << " inputs, pin " << c.index);
        plug.setNumInputs(c.inputs);
        // Zeroed for each case so that no flag or label from the previous one can satisfy the
        // checks.
        VstPinProperties pin{};
        ASSERT_EQ(plug.getInputProperties(c.index, &pin), c.exists);
        if (!c.exists)
            continue;
        EXPECT_STREQ(pin.label, c.label);
        EXPECT_EQ(pin.flags, c.flags);
        EXPECT_EQ(pin.arrangementType, c.arrangement);
    }
}

TEST_F(Host, SomeHostsGetInputPinsWithoutSpeakers)
{
    // The same plug-in is asked again after each vendor change, so the answer must follow the
    // host's current name. Only the last of the three keeps the speaker flag.
    for (const char* vendor : {"Ableton", "Cakewalk, Inc", "Steinberg"}) {
        host.vendor = vendor;
        VstPinProperties pin{};
        ASSERT_TRUE(plug.getInputProperties(0, &pin));
        EXPECT_EQ((pin.flags & kVstPinUseSpeaker) != 0, std::strcmp(vendor, "Steinberg") == 0) << vendor;
    }
}

TEST_F(Host, OutputPins)
{
    VstPinProperties pin{};
    ASSERT_TRUE(plug.getOutputProperties(1, &pin));
    EXPECT_STREQ(pin.label, "Output 2");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinUseSpeaker | kVstPinIsStereo);
    EXPECT_EQ(pin.arrangementType, kSpeakerArrStereo);
    EXPECT_FALSE(plug.getOutputProperties(2, &pin));

    // With one output left, the stereo flag goes away and the arrangement becomes mono.
    plug.setNumOutputs(1);
    ASSERT_TRUE(plug.getOutputProperties(0, &pin));
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinUseSpeaker);
    EXPECT_EQ(pin.arrangementType, kSpeakerArrMono);
}

TEST_F(Host, EditorIdleComesOnlyFromTheIdleTimer)
{
    auto* editor = new RecordingEditor(&plug);
    plug.setEditor(editor);
    // The idle opcode is answered with 0 and stops before it reaches the editor.
    EXPECT_EQ(plug.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(editor->idles, 0);
    int parent = 0;
    EXPECT_EQ(plug.dispatcher(effEditOpen, 0, 0, &parent, 0.0f), 1); // other editor opcodes pass
    EXPECT_TRUE(editor->isOpen());
}

TEST_F(Host, NamesCategoryAndNeutralHooks)
{
    // The preset text shows that the two refused name calls leave the caller's buffer alone.
    char text[kVstMaxVendorStrLen] = "untouched";
    EXPECT_FALSE(plug.getProductString(text));
    EXPECT_FALSE(plug.getEffectName(text));
    EXPECT_STREQ(text, "untouched");
    EXPECT_TRUE(plug.getVendorString(text));
    EXPECT_STREQ(text, "Kestrune");
    EXPECT_EQ(plug.getPlugCategory(), kPlugCategEffect);
    EXPECT_EQ(plug.vendorSpecific(fourCharCode("KEST"), fourCharCode("pitc"), nullptr, 0.0f), 0);
    EXPECT_EQ(plug.getGainReduction(0), -1.0f);
    EXPECT_FALSE(plug.supportsSurround());
    EXPECT_EQ(plug.getDefaultPresetPath(), nullptr);

    EXPECT_EQ(plug.getNumUnits(), 0);
    EXPECT_EQ(plug.getUnitName(0), nullptr);
    // units() gives direct access to the list, so the count and names follow at once; an index
    // outside it gives null.
    plug.units() = {"Synth", "Tuning"};
    EXPECT_EQ(plug.getNumUnits(), 2);
    EXPECT_STREQ(plug.getUnitName(1), "Tuning");
    EXPECT_EQ(plug.getUnitName(2), nullptr);
    EXPECT_EQ(plug.getUnitName(-1), nullptr);

    EXPECT_FALSE(plug.isHostedByVST3Wrap());
    plug.setHostedByVST3Wrap(true);
    EXPECT_TRUE(plug.isHostedByVST3Wrap());
}

TEST_F(Host, ChannelNames)
{
    ASSERT_EQ(plug.getChannelNames().size(), 2u);
    EXPECT_EQ(plug.getChannelNames()[1].name, "Right");
    EXPECT_EQ(plug.getChannelNames()[1].midSideName, "Side");
    // Replaces the whole list, so the count drops from two to one.
    plug.setChannelNames(defaultChannelNames(1));
    ASSERT_EQ(plug.getChannelNames().size(), 1u);
    EXPECT_EQ(plug.getChannelNames()[0].name, "Mono");
    const auto five = defaultChannelNames(5);
    ASSERT_EQ(five.size(), 5u);
    // A channel without a default name still gets an entry: its speaker number is its index and
    // its name stays empty.
    EXPECT_EQ(five[4].speaker, 4);
    EXPECT_EQ(five[4].name, "");
}
