// The MIDI-learn menu of a right-clicked control, learns completed by a controller through the
// plug's event handling, and the stored map as the editor sees it.
#include "ZebEdFixture.h"

#include "../midilearn/MidiEvents.h"

#include <algorithm>

using namespace zebtest;

namespace {

// Flattens a popup request into one vector, with a separator written as "-", so a test can compare
// the whole menu shape, order included, in one check.
std::vector<std::string> menuTitles(const appkit::PopupMenuRequest& request)
{
    std::vector<std::string> out;
    for (const appkit::MenuItem& item : request.items)
        out.push_back(item.separator ? "-" : item.title);
    return out;
}

} // namespace

class MidiLearnTest : public ZebEdTest {
protected:
    void SetUp() override
    {
        open(kLayout);
        refresh();
    }
    // A right click on a control, answered by the scripted popup with entry (or cancelled).
    int32_t rightClick(CControl* control, int entry = -1)
    {
        // The answer is queued before the click because the click runs the popup through to its
        // result. Entry indices count separators, so in the four-line mapped menu 3 is "Unlearn
        // MIDI CC".
        if (entry >= 0)
            services.popup.queueChoice({entry});
        else
            services.popup.queueCancel();
        return editor->controlModifierClicked(control, kRButton);
    }
    void controller(int cc, int value)
    {
        EventList events{controlChange(cc, value)};
        plug->processEvents(const_cast<VstEvents*>(events.get()));
    }
    LearnControl* learnable(int32_t tag) { return controlAs<LearnControl>(tag); }
    // The stored table with tag 1 bound to exactly these controllers, loaded.
    void bindTag1To(const std::vector<int>& ccs)
    {
        // The table is a bracketed list with one entry per controller: the position is the
        // controller number and the value is the bound tag, -1 for none. For {74, 20} the entries
        // 20 and 74 become 1 and the others -1.
        std::string table = "[";
        for (int cc = 0; cc < MidiLearnMap::kNumControllers; ++cc)
            table += std::string(cc ? "," : "") + (std::find(ccs.begin(), ccs.end(), cc) != ccs.end() ? "1" : "-1");
        ZebGlobalPreferences::getInstance().writeString("MIDIMap", (table + "]").c_str());
        // The map takes the written preference over when it loads, so the write has to come first.
        map().load();
    }
    MidiLearnMap& map() { return MidiLearnMap::instance(); }
};

TEST_F(MidiLearnTest, MenuShapesFollowTheBindingAndThePendingLearn)
{
    struct Case {
        std::vector<int> boundCCs; // bound to tag 1
        bool learningThis;
        std::vector<std::string> titles;
        int32_t mode;
    };
    // With two controllers on one tag the menu names the lowest, 20 rather than 74, whatever the
    // order in boundCCs.
    const Case cases[] = {
        {{}, false, {"Learn MIDI CC..."}, 0},
        {{74}, false, {"Mapped to MIDI CC#74", "-", "Relearn MIDI CC...", "Unlearn MIDI CC"}, 2},
        {{74, 20}, false, {"Mapped to MIDI CC#20", "-", "Relearn MIDI CC...", "Unlearn MIDI CC"}, 2},
        {{}, true, {"Cancel MIDI Learn"}, 1},
    };
    for (const Case& c : cases) {
        bindTag1To(c.boundCCs);
        if (c.learningThis) {
            // Choosing entry 0 leaves a learn pending, so the next click on the same control meets
            // the cancel menu.
            ASSERT_EQ(rightClick(learnable(1), 0), 1); // "Learn MIDI CC..."
        }
        ASSERT_EQ(rightClick(learnable(1)), 1);
        EXPECT_EQ(menuTitles(services.popup.opened.back()), c.titles);
        EXPECT_EQ(editor->getLearnMenuMode(), c.mode);
        EXPECT_EQ(editor->getClickedTag(), 1);
        // The map outlives the loop pass, so a learn still pending here would change the menu of
        // the next case.
        map().cancelLearning();
        refresh();
    }
}

TEST_F(MidiLearnTest, OnlyParameterTagsWithTheLearnMixinAndTheRightButtonsAreHandled)
{
    EXPECT_EQ(rightClick(learnable(7)), 0) << "tag 7 is no parameter";
    EXPECT_EQ(rightClick(learnable(Plug::kNumParams)), 0) << "tag 4 is no parameter of this plug";
    EXPECT_EQ(rightClick(control(ZebEd::kGUIFrame)), 0) << "no learn mixin";
    EXPECT_EQ(editor->controlModifierClicked(learnable(1), kLButton), 0);
    EXPECT_EQ(editor->controlModifierClicked(learnable(1), kLButton | kShift), 0);
    services.popup.queueCancel();
    // The left button with kApple counts as a right click, while with kShift it does not.
    EXPECT_EQ(editor->controlModifierClicked(learnable(1), kLButton | kApple), 1);
    // One popup in total means that the five refused clicks before it opened none.
    EXPECT_TRUE(services.popup.opened.size() == 1);
    // The popup opens where the mouse is.
    moveMouse(33, 44);
    rightClick(learnable(2));
    CRect box;
    editor->getLearnMenu()->getViewSize(box);
    // The menu's rectangle has no extent: both corners are the mouse position.
    EXPECT_EQ(box, CRect(33, 44, 33, 44));
}

TEST_F(MidiLearnTest, ALearnCompletesWithTheNextControllerThroughTheEvents)
{
    ASSERT_EQ(rightClick(learnable(1), 0), 1);
    EXPECT_EQ(editor->getLearnTag(), 1);
    EXPECT_EQ(map().learningParameter(), 1);
    ASSERT_EQ(editor->getLearningControls().size(), 1u);

    // The marks blink with a 500 ms phase while waiting.
    services.clock.set(400000);
    editor->idle();
    // The first state is recorded rather than assumed. The two clock values lie exactly one phase
    // apart, so the mark must differ at the second idle whichever way it began.
    const bool first = learnable(1)->isMIDILearned();
    services.clock.set(400500);
    editor->idle();
    EXPECT_NE(learnable(1)->isMIDILearned(), first);

    controller(74, 64);
    EXPECT_EQ(map().learningParameter(), MidiLearnMap::kNone);
    EXPECT_EQ(map().parameterForController(74), 1);
    // The value 64 must arrive as 0.5; a plain 64 / 127 would give about 0.504 and fail this
    // comparison.
    EXPECT_FLOAT_EQ(plug->getParameter(1), 0.5f) << "the same message moves the parameter";
    // The map is already bound at this point; the editor's own learn tag and control list are
    // checked after a refresh has let it catch up.
    refresh();
    EXPECT_EQ(editor->getLearnTag(), -1);
    EXPECT_TRUE(editor->getLearningControls().empty());
    EXPECT_TRUE(learnable(1)->isMIDILearned());
    EXPECT_FALSE(learnable(2)->isMIDILearned());

    // Unlearn through the mapped menu.
    ASSERT_EQ(rightClick(learnable(1), 3), 1);
    EXPECT_EQ(map().findController(1), MidiLearnMap::kNone);
    // No refresh lies between the menu choice and this check, so unlearning has to clear the mark
    // at once.
    EXPECT_FALSE(learnable(1)->isMIDILearned());
}

TEST_F(MidiLearnTest, LearningAnotherControlMovesTheLearnAndCancelStopsIt)
{
    rightClick(learnable(1), 0);
    // The learn is pending for tag 1, so the menu of tag 2 still offers "Learn MIDI CC..." as
    // entry 0.
    rightClick(learnable(2), 0);
    EXPECT_EQ(map().learningParameter(), 2);
    EXPECT_EQ(editor->getLearnTag(), 2);
    ASSERT_EQ(editor->getLearningControls().size(), 2u) << "tag 2 has a learnable and a fader";
    EXPECT_FALSE(learnable(1)->isMIDILearned()) << "the old one stopped blinking";

    rightClick(learnable(2));
    EXPECT_EQ(menuTitles(services.popup.opened.back()), std::vector<std::string>{"Cancel MIDI Learn"});
    // Entry 0 is now the cancel item, because the learn belongs to this same tag.
    rightClick(learnable(2), 0);
    EXPECT_EQ(map().learningParameter(), MidiLearnMap::kNone);
    EXPECT_EQ(editor->getLearnTag(), -1);
    controller(10, 127);
    EXPECT_EQ(map().parameterForController(10), MidiLearnMap::kNone);
}

TEST_F(MidiLearnTest, ClosingTheEditorLeavesNoPendingLearn)
{
    rightClick(learnable(1), 0);
    ASSERT_TRUE(map().isLearning());
    editor->close();
    EXPECT_FALSE(map().isLearning());
    EXPECT_EQ(editor->getLearnTag(), -1);
    // The plug still takes events after the close; a learn left behind would bind controller 11
    // here.
    controller(11, 100);
    EXPECT_EQ(map().parameterForController(11), MidiLearnMap::kNone);
}

TEST_F(MidiLearnTest, BoundControlsShowTheirMarkFromTheFirstRelayout)
{
    // The tag comes first and the controller second, so this binds tag 2 to controller 7 and
    // leaves tag 7 unbound.
    map().assign(2, 7);
    open(kLayout);
    refresh();
    EXPECT_TRUE(learnable(2)->isMIDILearned());
    EXPECT_FALSE(learnable(1)->isMIDILearned());
    EXPECT_FALSE(learnable(7)->isMIDILearned()) << "free map entries are no binding of other tags";
}

TEST_F(MidiLearnTest, StoredEntriesThatAreNoParameterStayUnbound)
{
    // Entries 0 to 9 mix valid tags with values that must be refused: negatives, 4 and 99 beyond
    // the last of the four parameters, the fraction 1.5 and the string "1". Only 3, 2 and 0
    // survive, at controllers 1, 3 and 8.
    std::string table = "[-1003,3,4,2,-1002,-2,1.5,\"1\",0,99";
    // Fills up the remaining controllers, 10 to 127, so that the table has its full 128 entries.
    for (int cc = 10; cc < 128; ++cc)
        table += ",-1";
    ZebGlobalPreferences::getInstance().writeString("MIDIMap", (table + "]").c_str());
    map().load();
    const int expected[10] = {-1, 3, -1, 2, -1, -1, -1, -1, 0, -1};
    for (int cc = 0; cc < 10; ++cc)
        EXPECT_EQ(map().parameterForController(cc), expected[cc]) << cc;

    // A controller on an unbound entry never reaches the editor as a snapshot marker.
    controller(0, 127);
    // Controllers 0 and 4 are the positions that held -1003 and -1002. If those numbers passed
    // through as tags, the events could be taken for undo markers.
    controller(4, 127);
    EXPECT_TRUE(editor->getUndoSnapshots().empty());
    EXPECT_TRUE(editor->getRedoSnapshots().empty());
}
