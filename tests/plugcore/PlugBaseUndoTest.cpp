/*
 * Checks the undo and redo history that a plug keeps for parameter edits and snapshot markers. An
 * edit is a gesture of begin, set and end; undo moves the step to the redo stack and replays the
 * old value to the host as a gesture of its own, and redo goes the other way. Groups fold several
 * gestures into one step. Marker ids go through the same stacks but reach the editor instead of a
 * parameter.
 */
#include "TestPlug.h"

#include <gtest/gtest.h>

namespace {

class Undo : public testing::Test {
protected:
    Undo() { plug.setEditor(editor); }

    // A user's change: begin edit, automated set, end edit.
    void edit(VstInt32 index, float value) { plug.editParameter(index, value); }

    RecordingHost host;
    // All three run linearly from 0 to 1 and start at 0, so plain and normalized values agree and
    // an untouched parameter reads 0.
    TestPlug plug{{makeParam("A", kCurveLinear, 0, 1, 0), makeParam("B", kCurveLinear, 0, 1, 0),
                   makeParam("C", kCurveLinear, 0, 1, 0)},
                  RecordingHost::callback};
    RecordingEditor* editor = new RecordingEditor(&plug);
};

} // namespace

// The undone edit leaves an empty undo stack and something to redo, so a gesture without a value
// change would show up on either side if it were recorded.
TEST_F(Undo, AnEditThatChangesNothingLeavesNoTrace)
{
    edit(0, 0.5f);
    plug.undo();
    ASSERT_TRUE(plug.canRedo());
    plug.beginEdit(1);
    plug.endEdit(1);
    EXPECT_TRUE(plug.getUndoStack().empty());
    EXPECT_TRUE(plug.canRedo()); // redo kept too
}

TEST_F(Undo, StepsBackAndForthOneEditAtATime)
{
    edit(0, 0.3f);
    edit(0, 0.6f);
    plug.undo();
    EXPECT_EQ(plug.getParameter(0), 0.3f);
    plug.undo();
    EXPECT_EQ(plug.getParameter(0), 0.0f);
    EXPECT_FALSE(plug.canUndo());
    plug.redo();
    plug.redo();
    EXPECT_EQ(plug.getParameter(0), 0.6f);
    EXPECT_FALSE(plug.canRedo());
}

TEST_F(Undo, ReplayIsAHostEditAndNotANewUndoEntry)
{
    edit(2, 0.8f);
    host.clear();
    plug.undo();
    EXPECT_EQ(host.opcodes(), (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit,
                                                     audioMasterUpdateDisplay}));
    EXPECT_EQ(host.calls[1].opt, 0.0f);
    // The replay sends begin and end edit too, but recording it would give every undo a new step
    // to undo.
    EXPECT_TRUE(plug.getUndoStack().empty());
    ASSERT_EQ(plug.getRedoStack().size(), 1u);
    EXPECT_EQ(plug.getRedoStack()[0].id, 2);
    // The entry now holds the value that redo restores, 0.8, not the 0 just applied.
    EXPECT_EQ(plug.getRedoStack()[0].value, 0.8f);
}

// Two steps are recorded: 0 to 0.1 alone, then the group of three. The first undo must therefore
// stop at 0.1 for parameter 0, and only the last one gets back to 0.
TEST_F(Undo, AGroupIsOneStep)
{
    plug.editParameterGrouped(0, 0.1f); // a group of its own
    plug.beginUndoGroup();
    edit(0, 0.2f);
    edit(1, 0.3f);
    edit(2, 0.4f);
    plug.endUndoGroup();

    plug.undo();
    EXPECT_EQ(plug.getParameter(0), 0.1f);
    EXPECT_EQ(plug.getParameter(1), 0.0f);
    EXPECT_EQ(plug.getParameter(2), 0.0f);
    EXPECT_TRUE(plug.canRedo());
    plug.redo();
    EXPECT_EQ(plug.getParameter(0), 0.2f);
    EXPECT_EQ(plug.getParameter(1), 0.3f);
    EXPECT_EQ(plug.getParameter(2), 0.4f);
    plug.undo();
    plug.undo();
    EXPECT_EQ(plug.getParameter(0), 0.0f);
    EXPECT_FALSE(plug.canUndo());
}

// Each grouped call is a group of its own inside the open one. Closing an inner group must not end
// the outer step, so one undo resets all three parameters.
TEST_F(Undo, NestedGroupsUndoAsTheOuterGroup)
{
    plug.beginUndoGroup();
    plug.editParameterGrouped(0, 0.2f);
    plug.editParameterGrouped(1, 0.3f);
    plug.editParameterPlainGrouped(2, 0.4f);
    plug.endUndoGroup();

    plug.undo();
    EXPECT_EQ(plug.getParameter(0), 0.0f);
    EXPECT_EQ(plug.getParameter(1), 0.0f);
    EXPECT_EQ(plug.getParameter(2), 0.0f);
    EXPECT_FALSE(plug.canUndo());
    plug.redo();
    EXPECT_EQ(plug.getParameter(0), 0.2f);
    EXPECT_EQ(plug.getParameter(1), 0.3f);
    EXPECT_EQ(plug.getParameter(2), 0.4f);
    EXPECT_FALSE(plug.canRedo());
}

TEST_F(Undo, AnEmptyGroupLeavesNoTrace)
{
    edit(0, 0.5f);
    const auto before = plug.getUndoStack().size();
    plug.beginUndoGroup();
    plug.endUndoGroup();
    plug.beginUndoGroup();
    plug.beginEdit(1); // no change inside
    plug.endEdit(1);
    plug.endUndoGroup();
    EXPECT_EQ(plug.getUndoStack().size(), before);
}

TEST_F(Undo, ANewChangeClearsRedo)
{
    edit(0, 0.5f);
    edit(1, 0.5f);
    plug.undo();
    ASSERT_TRUE(plug.canRedo());
    // A different parameter from the undone one: redo is dropped whichever parameter changes.
    edit(2, 0.9f);
    EXPECT_FALSE(plug.canRedo());
}

TEST_F(Undo, UndoOfNothingDoesNothing)
{
    host.clear();
    plug.undo();
    plug.redo();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(editor->updates.empty());
}

TEST_F(Undo, SnapshotMarkersComeBackToTheEditor)
{
    edit(0, 0.5f);
    plug.undo();
    ASSERT_TRUE(plug.canRedo());
    host.clear();
    // Unlike a parameter gesture, a marker is recorded although no value changes between begin and
    // end.
    plug.beginEdit(kUndoStateSnapshot);
    plug.endEdit(kUndoStateSnapshot);
    EXPECT_FALSE(plug.canRedo()); // a snapshot is a new change
    EXPECT_TRUE(host.calls.empty()); // markers never reach the host
    editor->updates.clear();

    plug.undo();
    plug.redo();
    // The editor gets the marker's id with 0 for undo and 1 for redo.
    EXPECT_EQ(editor->updates,
              (std::vector<std::pair<VstInt32, float>>{{kUndoStateSnapshot, 0.0f}, {kUndoStateSnapshot, 1.0f}}));
    EXPECT_TRUE(host.calls.empty()); // no parameter changed: no display update either

    plug.beginEdit(kUndoPresetSnapshot);
    plug.endEdit(kUndoPresetSnapshot);
    plug.undo();
    EXPECT_EQ(editor->updates.back(), std::make_pair(static_cast<VstInt32>(kUndoPresetSnapshot), 0.0f));
}

TEST_F(Undo, TheOldestSnapshotMarkerCanBeDroppedAndParameterEntriesStay)
{
    EXPECT_FALSE(plug.dropOldestSnapshotMarker());
    edit(0, 0.5f);
    plug.beginEdit(kUndoStateSnapshot);
    plug.endEdit(kUndoStateSnapshot);
    edit(1, 0.5f);
    plug.beginEdit(kUndoPresetSnapshot);
    plug.endEdit(kUndoPresetSnapshot);
    ASSERT_TRUE(plug.dropOldestSnapshotMarker());
    std::vector<int64_t> ids;
    for (const UndoEntry& e : plug.getUndoStack())
        ids.push_back(e.id);
    // The stack was 0, state marker, 1, preset marker. Only the older marker goes, and the order
    // of the rest is kept.
    EXPECT_EQ(ids, (std::vector<int64_t>{0, 1, kUndoPresetSnapshot}));
}

TEST_F(Undo, EditsWithoutUndoOnlyTellTheHost)
{
    host.clear();
    plug.editParameter(1, 0.7f, true);
    EXPECT_EQ(plug.getParameter(1), 0.7f);
    EXPECT_FALSE(plug.canUndo());
    EXPECT_EQ(host.opcodes(), (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit}));
}

TEST_F(Undo, ClearEmptiesBothStacks)
{
    edit(0, 0.5f);
    edit(1, 0.5f);
    plug.undo();
    // By now one edit can be undone and one redone, so both stacks have something to lose.
    plug.clearUndoHistory();
    EXPECT_FALSE(plug.canUndo());
    EXPECT_FALSE(plug.canRedo());
}
