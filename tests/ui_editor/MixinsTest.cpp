// Control mixins: the highlight frames and the hidden cursor.
#include "CRecordingDrawContext.h"
#include "EditorFixture.h"

using namespace editortest;

namespace {

// Checks the small classes that controls inherit from, each through a minimal object. Highlight
// frames are judged by the operations a recording context collects. Cursor hiding is judged by the
// calls that reach a scripted cursor service, which has to exist before the cursor is shown or
// hidden. The mouse mixin remembers whether it has hidden the cursor and where the cursor was, so
// the order of the calls decides what each one does.
TEST(HighlightControl, StartsOffAndDrawsThinThenThickFrames)
{
    ProbeControl probe(CRect(10, 10, 30, 20), nullptr, 0);
    EXPECT_FALSE(probe.isHighlighted());
    EXPECT_FALSE(probe.isThickHighlighted());
    EXPECT_EQ(probe.getHighlightColour(), 0xff000000u);
    EXPECT_EQ(probe.getThickHighlightColour(), 0xff000000u);

    CRecordingDrawContext context(CRect(0, 0, 100, 100));
    // With both highlights off, the call must leave the context untouched, whatever colours are
    // set.
    probe.drawHighlight(&context, probe.getViewRect());
    EXPECT_TRUE(context.ops.empty());

    probe.setHighlight(true, 0xff0000ffu);
    probe.setThickHighlight(true, 0xffffff00u);
    probe.drawHighlight(&context, probe.getViewRect());
    ASSERT_EQ(context.ops.size(), 3u);
    // The thin frame comes first as one stroke on the view rectangle. The thick one follows as two
    // strokes, on the same rectangle and on one moved in by 1 on each side, so 10,10,30,20 becomes
    // 11,11,29,19.
    const CRect expected[] = {{10, 10, 30, 20}, {10, 10, 30, 20}, {11, 11, 29, 19}};
    const uint32_t colours[] = {0xff0000ffu, 0xffffff00u, 0xffffff00u};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(context.ops[i].kind, "rect");
        EXPECT_EQ(context.ops[i].style, kDrawStroked);
        EXPECT_EQ(context.ops[i].rect, expected[i]) << i;
        EXPECT_EQ(context.ops[i].frameColour, CColor(colours[i])) << i;
    }

    context.ops.clear();
    probe.setHighlight(false, 0xff0000ffu);
    probe.drawHighlight(&context, probe.getViewRect());
    // Only the thin stroke is gone: the two highlights are switched separately.
    EXPECT_EQ(context.ops.size(), 2u);
}

class MouseProbe : public nControlMouse {};

TEST(ControlMouse, HidingAndShowingAlternate)
{
    appkit::ScriptedServices services;
    services.cursor.x = 120.75;
    services.cursor.y = 40.5;
    MouseProbe mouse;
    EXPECT_TRUE(mouse.isHidingEnabled());

    struct Step {
        bool show, restore;
        std::vector<std::string> calls;  // made by this step
    };
    // A repeated hide or show makes no call. Showing with restore warps before the cursor appears,
    // to the position saved at the hide with its fraction cut off: 120.75, 40.5 becomes 120 40.
    // Without restore there is no warp.
    const Step steps[] = {
        {false, true, {"hide"}},
        {false, true, {}},
        {true, true, {"warp 120 40", "show"}},
        {true, true, {}},
        {false, false, {"hide"}},
        {true, false, {"show"}},
    };
    size_t seen = 0;
    for (const Step& step : steps) {
        mouse.showCursor(step.show, step.restore);
        // The service's log keeps growing, so the calls of this step are the part after those
        // already seen.
        const std::vector<std::string> made(services.cursor.calls.begin() + long(seen), services.cursor.calls.end());
        EXPECT_EQ(made, step.calls) << "show " << step.show << " restore " << step.restore;
        seen = services.cursor.calls.size();
        // The hidden cursor wanders; the repeated hide must not save again.
        services.cursor.x = 999;
    }
}

TEST(ControlMouse, SavedPositionFollowsMovesAndIsWarpedWhole)
{
    appkit::ScriptedServices services;
    services.cursor.x = 10.9;
    services.cursor.y = 20.2;
    MouseProbe mouse;
    mouse.showCursor(false, true);
    // The fraction is kept until the warp: 10.9+5.5=16.4 gives 16, where cutting first would give
    // 15. Vertically, 20.2-3=17.2 gives 17.
    mouse.moveSavedPosition(5.5, -3);
    mouse.showCursor(true, true);
    EXPECT_EQ(services.cursor.calls, (std::vector<std::string>{"hide", "warp 16 17", "show"}));
    EXPECT_EQ(services.cursor.x, 16);
    EXPECT_EQ(services.cursor.y, 17);
}

TEST(ControlMouse, WithHidingDisabledTheCursorIsNeverTouched)
{
    appkit::ScriptedServices services;
    MouseProbe mouse;
    mouse.setHideMouse(false);
    mouse.showCursor(false, true);
    mouse.showCursor(true, true);
    mouse.showCursor(false, false);
    EXPECT_TRUE(services.cursor.calls.empty());
    // Enabled again, it starts where it left off: the next hide hides.
    mouse.setHideMouse(true);
    mouse.showCursor(false, false);
    EXPECT_EQ(services.cursor.calls, (std::vector<std::string>{"hide"}));
}

// Combines the three flag mixins in one object to show that they do not disturb each other.
// setLinked is overridden here to store into the inherited linked member, which isLinked reads.
class Flags : public nCanDisable, public nCanMIDILearn, public nCanLink {
public:
    void setLinked(bool flag) override { linked = flag; }
};

TEST(ControlFlags, StoreTheirFlags)
{
    Flags flags;
    EXPECT_FALSE(flags.isDisabled());
    EXPECT_FALSE(flags.isMIDILearned());
    EXPECT_FALSE(flags.isLinked());
    flags.setDisabled(true);
    flags.setMIDILearned(true);
    flags.setLinked(true);
    EXPECT_TRUE(flags.isDisabled());
    EXPECT_TRUE(flags.isMIDILearned());
    EXPECT_TRUE(flags.isLinked());
}

} // namespace
