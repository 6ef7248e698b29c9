/*
 * Checks that a plug's live parameters, its program records and its A/B slots stay in step, and
 * what the host is told on the way. The tests drive a TestPlug through its public calls, then
 * compare its getters and records with the calls that RecordingHost logged. Where an exact
 * sequence matters, the log is cleared just before the step under test. The second fixture makes
 * parameter 1 the slot selector, so an ordinary setParameter can start a slot switch.
 */
#include "TestPlug.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Programs : public testing::Test {
protected:
    RecordingHost host;
    // Three programs, so 0 to 2 are valid and -1 and 3 are the nearest indexes outside. The host
    // is declared first and so outlives the plug that calls it.
    TestPlug plug{threeParams(), RecordingHost::callback, 3};
};

} // namespace

TEST_F(Programs, SetProgramTellsTheHostThenAppliesEveryValueAsAnEdit)
{
    // Refers to the plug's own record: the values written here are the ones setProgram loads, and
    // the rounded step it writes back shows through the same reference.
    PlugProgram& program = *plug.getProgramRecord(2);
    program.values[0] = 0.25f;
    program.values[1] = 0.4f; // between steps: becomes the exact step of plain 1
    program.values[2] = 1.0f;
    host.clear();
    plug.changes.clear();

    plug.setProgram(2);

    EXPECT_EQ(plug.getProgram(), 2);
    const float stepOne = plug.plainToNormalized(1, 1.0f);
    EXPECT_EQ(program.values[1], stepOne);
    struct Expected {
        VstInt32 opcode, index;
        VstIntPtr value;
        float opt;
    };
    // The program number travels in value, since index holds the selector. Each parameter then
    // gets a complete begin, automate, end gesture before the next one starts: 1 + 3 * 3 + 1 = 11
    // calls.
    const Expected expected[] = {
        {audioMasterVendorSpecific, PlugBase::kProgramChangeSelector, 2, 0.0f},
        {audioMasterBeginEdit, 0, 0, 0.0f}, {audioMasterAutomate, 0, 0, 0.25f}, {audioMasterEndEdit, 0, 0, 0.0f},
        {audioMasterBeginEdit, 1, 0, 0.0f}, {audioMasterAutomate, 1, 0, stepOne}, {audioMasterEndEdit, 1, 0, 0.0f},
        {audioMasterBeginEdit, 2, 0, 0.0f}, {audioMasterAutomate, 2, 0, 1.0f}, {audioMasterEndEdit, 2, 0, 0.0f},
        {audioMasterUpdateDisplay, 0, 0, 0.0f}, // the host reads the values again
    };
    // Fatal on a mismatch, because the loop would otherwise index past the end of a shorter log.
    ASSERT_EQ(host.calls.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host.calls[i].opcode, expected[i].opcode);
        EXPECT_EQ(host.calls[i].index, expected[i].index);
        EXPECT_EQ(host.calls[i].value, expected[i].value);
        EXPECT_EQ(host.calls[i].opt, expected[i].opt);
    }
    EXPECT_EQ(plug.getParameterPlain(1), 1.0f);
    EXPECT_EQ(plug.changes.back(), true);
    EXPECT_FALSE(plug.isApplyingProgram());
    EXPECT_TRUE(plug.getUndoStack().empty()); // host gestures, not undoable edits
}

TEST_F(Programs, ProgramsOutOfRangeAreIgnored)
{
    host.clear();
    for (VstInt32 p : {-1, 3}) {
        plug.setProgram(p);
        plug.setCurrentProgramIndex(p);
        plug.setProgramNameAt("x", p);
        char text[kVstMaxProgNameLen];
        EXPECT_FALSE(plug.getProgramNameIndexed(0, p, text));
    }
    EXPECT_EQ(plug.getProgram(), 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(Programs, NamesKeepTheirFirst63Characters)
{
    const std::string longName(100, 'n');
    plug.setProgramName(longName.c_str());
    char text[kVstMaxProgNameLen];
    plug.getProgramName(text);
    EXPECT_EQ(std::string(text), longName.substr(0, 63));

    plug.setProgramNameAt("Second", 1);
    plug.setCurrentProgramIndex(1); // no values applied
    EXPECT_TRUE(host.callsOf(audioMasterAutomate).empty());
    plug.getProgramName(text);
    EXPECT_STREQ(text, "Second");
    ASSERT_TRUE(plug.getProgramNameIndexed(0, 2, text));
    EXPECT_STREQ(text, "None");
}

// A set value is written through to the current program's record alone: 0.75 appears in program 1
// while program 0 keeps the default.
TEST_F(Programs, ParameterSetsLandInTheCurrentProgram)
{
    plug.setCurrentProgramIndex(1);
    plug.setParameter(0, 0.75f);
    EXPECT_EQ(plug.getProgramRecord(1)->values[0], 0.75f);
    EXPECT_EQ(plug.getProgramRecord(0)->values[0], plug.getParameterDefault(0));
}

namespace {

// Parameter 1 (plain 0 or 1) selects one of two A/B slots.
class AbSlots : public testing::Test {
protected:
    AbSlots()
    {
        plug.setEditor(editor);
        plug.setAbParameter(1);
    }
    RecordingHost host;
    TestPlug plug{{makeParam("Level", kCurveLinear, 0, 1, 0.5f), makeParam("AB", kCurveInteger, 0, 1, 0),
                   makeParam("Depth", kCurveLinear, 0, 1, 0)},
                  RecordingHost::callback, 1, 2};
    RecordingEditor* editor = new RecordingEditor(&plug);
};

} // namespace

// Slot 0 follows the live edits while it is current, and slot 1 keeps the copy made by
// storeAbSlot: Level 0.2 and Depth 0. The later 0.9 and 0.6 therefore reach only slot 0, and
// switching over and back recalls first one pair, then the other.
TEST_F(AbSlots, TheAbParameterSwitchesSlots)
{
    plug.setParameter(0, 0.2f); // lands in slot 0 too
    plug.storeAbSlot(1);
    plug.setParameter(0, 0.9f);
    plug.setParameter(2, 0.6f);
    EXPECT_EQ(plug.getAbSlotRecord(0)->values[0], 0.9f);
    EXPECT_EQ(plug.getAbSlotRecord(1)->values[0], 0.2f);
    host.clear();
    editor->updates.clear();

    plug.setParameter(1, plug.plainToNormalized(1, 1)); // to slot 1
    EXPECT_EQ(plug.getAbSlot(), 1);
    EXPECT_EQ(plug.getParameter(0), 0.2f);
    EXPECT_EQ(plug.getParameter(2), 0.0f);
    EXPECT_EQ(plug.getParameterPlain(1), 1.0f);
    EXPECT_EQ(host.callsOf(audioMasterAutomate).size(), 2u); // every parameter but the A/B one
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back().opcode, audioMasterUpdateDisplay); // the host reads them all again
    // Each recalled value, then again after the recall, then the A/B parameter itself.
    ASSERT_FALSE(editor->updates.empty());
    EXPECT_EQ(editor->updates.back(), std::make_pair(1, plug.plainToNormalized(1, 1)));

    plug.setParameter(1, 0.0f); // back to slot 0
    EXPECT_EQ(plug.getAbSlot(), 0);
    EXPECT_EQ(plug.getParameter(0), 0.9f);
    EXPECT_EQ(plug.getParameter(2), 0.6f);
}

TEST_F(AbSlots, AutomatedSlotChangeAndTheCurrentSlot)
{
    plug.storeAbSlot(1);
    plug.setAbSlotAutomated(1);
    EXPECT_EQ(plug.getAbSlot(), 1);
    auto automates = host.callsOf(audioMasterAutomate);
    ASSERT_FALSE(automates.empty());
    // The A/B parameter is automated last, so the host learns of a switch that it did not start
    // itself.
    EXPECT_EQ(automates.back().index, 1);

    plug.setParameter(1, plug.getParameter(1)); // the current slot: stored like any value
    EXPECT_EQ(plug.getAbSlot(), 1);

    plug.selectAbSlot(5); // no such slot
    EXPECT_EQ(plug.getAbSlot(), 1);
}

// Index 7 is past the three parameters, and it replaces the fixture's choice of 1 with -1 instead
// of leaving it in force.
TEST_F(AbSlots, OnlyParametersCanSelectSlots)
{
    plug.setAbParameter(7);
    EXPECT_EQ(plug.getAbParameter(), -1);
    plug.setAbParameter(1);
    EXPECT_EQ(plug.getAbParameter(), 1);
}

// Setting parameter 1 can switch slots, so a program that applied it could start a slot recall in
// the middle of its own values.
TEST_F(AbSlots, ProgramsLeaveTheAbParameterAlone)
{
    plug.setParameter(1, 1.0f); // slot 1
    host.clear();
    plug.setProgram(0);
    for (const HostCall& call : host.callsOf(audioMasterAutomate))
        EXPECT_NE(call.index, 1);
    EXPECT_EQ(plug.getAbSlot(), 1);
}
