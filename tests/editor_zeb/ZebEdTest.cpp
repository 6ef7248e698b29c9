// The maker's editor base: the tag cache and its paced refresh, the display conversion, the
// tooltips, the relayout, zoom, the UI state and the UI preferences.
#include "ZebEdFixture.h"

#include <cJSON.h>

#include <cstring>

#include "ControlSettings.h"
#include "ParamNameRegistry.h"

using namespace zebtest;

namespace {

// The values applied for tag since the last clear.
std::vector<float> appliedFor(const TestZebEd& editor, int32_t tag)
{
    std::vector<float> values;
    // Order and repeats are kept, so comparing the result with a one-element vector checks both
    // the value and that the tag was applied a single time.
    for (const auto& [t, v] : editor.applied)
        if (t == tag)
            values.push_back(v);
    return values;
}

// The settings object as compact text, taken through the editor's own save path. Whole-string
// comparisons on it therefore also pin the order of the keys.
std::string settingsText(ZebEd& editor)
{
    cJSON* root = cJSON_CreateObject();
    editor.saveUIState(root, false);
    // A missing "settings" item makes the printer return null, which becomes an empty string. The
    // printed text is its own allocation, so it is copied and freed apart from the tree.
    char* text = cJSON_PrintUnformatted(cJSON_GetObjectItem(root, "settings"));
    std::string out = text ? text : "";
    cJSON_free(text);
    cJSON_Delete(root);
    return out;
}

// Wraps a settings object given as JSON text into the root that loadUIState reads. The text has to
// be valid JSON: a failed parse would hand the editor a null root, which other tests use just to
// ask for a relayout.
void loadSettings(ZebEd& editor, const std::string& settings)
{
    cJSON* root = cJSON_Parse(("{\"settings\":" + settings + "}").c_str());
    editor.loadUIState(root, false);
    cJSON_Delete(root);
}

} // namespace

// ---- construction and the cache --------------------------------------------------------------

TEST_F(ZebEdTest, ConstructionSetsTheMakersControlSettingsAndStaysClosed)
{
    EXPECT_EQ(largeFontSize.load(), 15);
    EXPECT_EQ(mediumFontSize.load(), 14);
    EXPECT_EQ(smallFontSize.load(), 13);
    EXPECT_EQ(dibClearPixel.load(), 0x03030303u);
    EXPECT_TRUE(editor->isClosed());
    EXPECT_EQ(editor->getTagCacheSize(), 750);
    EXPECT_EQ(plug->getEditor(), editor);
}

TEST_F(ZebEdTest, TagCacheKeepsTheLastWriteDropsTagsOutsideAndRoutesSnapshotMarkers)
{
    open(kLayout);
    refresh();
    // Drops what the opening refresh applied, so that the checks below see just the writes of this
    // test.
    editor->applied.clear();

    struct Write {
        VstInt32 tag;
        float value;
    };
    const Write writes[] = {
        {1, 0.25f}, {1, 0.75f},      // the second value only
        {749, 0.5f},                 // the last cached tag
        {750, 0.5f}, {9999, 1.0f},   // past the cache
        {-1, 0.5f}, {-5, 1.0f},      // negative
        {kUndoStateSnapshot, 1.0f}, {kUndoPresetSnapshot, 0.0f}, // markers, with nothing to restore
    };
    for (const Write& w : writes)
        editor->setParameter(w.tag, w.value);
    // Has to be asked before the refresh, which clears the bit again. Tag 750 equals the cache
    // size and is the first one past the end.
    EXPECT_TRUE(editor->isTagDirty(1));
    EXPECT_FALSE(editor->isTagDirty(750));
    refresh();

    EXPECT_EQ(appliedFor(*editor, 1), std::vector<float>{0.75f});
    EXPECT_EQ(appliedFor(*editor, 749), std::vector<float>{0.5f});
    for (const auto& [tag, value] : editor->applied)
        EXPECT_TRUE(tag >= 0 && tag < 750) << tag;
    // The two markers are negative or large tags to the cache, but they must not end up as
    // snapshots either: with nothing to restore the list stays empty.
    EXPECT_EQ(editor->getUndoSnapshots().size(), 0u);
    EXPECT_FALSE(editor->isTagDirty(1));

    // Applied once: the next refresh has nothing dirty.
    editor->applied.clear();
    refresh();
    EXPECT_TRUE(editor->applied.empty());
}

TEST_F(ZebEdTest, ClearParameterCacheForgetsValuesAndDirtyBits)
{
    open(kLayout);
    editor->setParameter(3, 1.0f);
    // No refresh runs between the write and the clear, so both the value 1.0 and its dirty bit are
    // still pending here and have to be dropped together.
    editor->clearParameterCache();
    EXPECT_FALSE(editor->isTagDirty(3));
    EXPECT_EQ(editor->getCachedValue(3), 0.0f);
}

// ---- display conversion ----------------------------------------------------------------------

struct CurveCase {
    // One point on a curve: the same pair is used forwards, from plug to control, and backwards,
    // from control to plug.
    int64_t curve;
    float plain;  // parameter 1's plain value
    float shown;  // what its control shows
};

class DisplayConversion : public ZebEdTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(DisplayConversion, CachedValueIsShownByCurveAndControlChangeGoesBack)
{
    const CurveCase c = GetParam();
    plug->curve = c.curve;
    open(kLayout);
    refresh();
    // The cache takes normalized values, so the plain value goes through the plug's conversion
    // first, with the curve under test already set.
    const float normalized = plug->plainToNormalized(1, c.plain);
    editor->setParameter(1, normalized);
    refresh();
    CControl* learnable = control(1);
    ASSERT_NE(learnable, nullptr);
    EXPECT_NEAR(learnable->getValue(), c.shown, 1e-5f);

    // The control reports what it shows; the plug gets the normalized value back.
    plug->setParameter(1, 0.0f);
    // The plug was put to 0 just before, so the value found at the end must come from this change
    // of the control and not be left over from the first half.
    learnable->setValue(c.shown);
    editor->valueChanged(learnable);
    EXPECT_NEAR(plug->getParameter(1), normalized, 1e-5f);
}

// The step curves show a zero-based index: plain 18 on the sixes is 18 / 6 - 1 = 2, and plain 24
// on the twelves is 24 / 12 - 1 = 1. The integer curve shows the plain value itself.
INSTANTIATE_TEST_SUITE_P(Curves, DisplayConversion,
    ::testing::Values(CurveCase{kCurveStep6, 6, 0}, CurveCase{kCurveStep6, 18, 2}, CurveCase{kCurveStep12, 24, 1},
        CurveCase{kCurveStep12, 12, 0}, CurveCase{kCurveInteger, 3, 3}, CurveCase{kCurveLinear, 60, 0.5f},
        CurveCase{kCurveSquare, 30, 0.5f}));

// ---- pacing ----------------------------------------------------------------------------------

TEST_F(ZebEdTest, RefreshWithoutOpenGLRunsAtMostThirtyTimesASecond)
{
    open(kLayout);
    // Ticks of 1/30 s: 3000 ms is tick 90, 3033 still 90, 3034 is 91.
    const struct {
        uint64_t ms;
        bool runs;
    } steps[] = {{3000, true}, {3010, false}, {3033, false}, {3034, true}, {3034, false}, {3100, true}};
    for (const auto& step : steps) {
        services.clock.set(step.ms);
        // The count is read anew at each step, so a refresh from an earlier step cannot hide a
        // missing one. At 3100 ms the clock is at tick 93, two ticks on, and still one refresh is
        // due: skipped ticks are not made up.
        const int before = editor->refreshes;
        editor->idle();
        EXPECT_EQ(editor->refreshes - before, step.runs ? 1 : 0) << step.ms;
    }
}

TEST_F(ZebEdTest, RefreshPacingUsesTheWholeMillisecondClockPastThirtyTwoBits)
{
    editor->openGL = true;
    open(kLayout);
    // Past 2^32 ms (about 50 days of uptime) every new millisecond still refreshes once.
    const uint64_t base = (uint64_t(1) << 32) - 2;
    // Runs from 2^32 - 2 to 2^32 + 2, so the boundary is crossed in the middle of the loop. The
    // two calls at the same millisecond check that the second finds nothing due.
    for (uint64_t ms = base; ms < base + 5; ++ms) {
        services.clock.set(ms);
        const int before = editor->refreshes;
        displayRefresh();
        displayRefresh();
        EXPECT_EQ(editor->refreshes - before, 1) << ms;
    }
    // With OpenGL a tick is a millisecond. The last one is 2^32 + 2, which would read as 2 if the
    // count were cut to 32 bits.
    EXPECT_EQ(editor->getTicks(), int64_t(base + 4));
}

TEST_F(ZebEdTest, WithOpenGLTheTimerLeavesTheRefreshToTheDisplayThread)
{
    editor->openGL = true;
    open(kLayout);
    // Read after the open, because the timer ticks that follow must leave this number unchanged
    // while still doing the relayout.
    const int before = editor->refreshes;
    refresh();
    EXPECT_EQ(editor->relayouts, 1); // the relayout is the timer's
    editor->setParameter(2, 0.5f);
    refresh();
    EXPECT_EQ(editor->refreshes, before);
    // The write to tag 2 stays pending in the cache over the timer's tick and is applied by the
    // display refresh below.
    EXPECT_TRUE(appliedFor(*editor, 2).empty());
    displayRefresh();
    EXPECT_EQ(appliedFor(*editor, 2).back(), 0.5f);
}

TEST_F(ZebEdTest, NothingRunsWhileClosed)
{
    // Covers both closed states, before the first open and after a close. The count is still 0 at
    // the end, so the open in between does not refresh by itself either.
    editor->setParameter(2, 0.5f);
    editor->idle();
    editor->doIdleStuff();
    EXPECT_EQ(editor->refreshes, 0);
    open(kLayout);
    editor->close();
    refresh();
    editor->doIdleStuff();
    EXPECT_EQ(editor->refreshes, 0);
}

// ---- tooltips --------------------------------------------------------------------------------

TEST_F(ZebEdTest, MouseoverTooltipShowsAfterMoreThanOneSecondAndRestartsOnAnotherControl)
{
    editor->openGL = true; // the timer's tooltip steps are not paced then
    open(kLayout);
    refresh();
    CControl* view = editor->getHoverTooltipView();
    ASSERT_NE(view, nullptr);

    // The wait counts from the idle that first finds the mouse over the control, here 200000. At
    // 201000 exactly 1000 ms have passed, which is not enough; 201001 is the first time that shows
    // the tooltip.
    services.clock.set(200000);
    moveMouse(20, 160); // the first tip control, tag 1
    editor->idle();
    services.clock.set(201000);
    editor->idle();
    EXPECT_FALSE(view->isVisible()) << "1000 ms is not yet more than 1000 ms";
    services.clock.set(201001);
    editor->idle();
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->getTag(), 1);
    CRect box;
    view->getViewSize(box);
    EXPECT_EQ(box.bottom, 160);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(view->getValue(), plug->getParameter(1));

    // A second control starts the wait again.
    moveMouse(80, 160);
    // This idle is the first to see the second control, so its wait starts at 201100 and not at
    // the earlier 200000. It ends after 202100, hence the tooltip at 202101.
    services.clock.set(201100);
    editor->idle();
    EXPECT_FALSE(view->isVisible());
    services.clock.set(202100);
    editor->idle();
    EXPECT_FALSE(view->isVisible());
    services.clock.set(202101);
    editor->idle();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->getTag(), 2);

    // Editing hides it.
    editor->beginEdit(2);
    services.clock.advance(40);
    editor->idle();
    EXPECT_FALSE(view->isVisible());
    // A hidden tooltip lets go of its tag, so -1 stands for no control shown.
    EXPECT_EQ(view->getTag(), -1);
    editor->endEdit(2);

    // A click's edit between two refreshes: the tooltip does not come back on that control.
    services.clock.advance(2000);
    // The first idle after the edit starts a new wait and the second, 2000 ms later, is past it.
    // One idle alone would not bring the tooltip back, however far the clock moved.
    editor->idle();
    services.clock.advance(2000);
    editor->idle();
    ASSERT_TRUE(view->isVisible());
    editor->beginEdit(2);
    editor->endEdit(2);
    // No idle ran between beginEdit and endEdit, so the edit calls themselves must have cleared
    // the start of the wait. An idle could not have noticed an edit this short.
    EXPECT_EQ(editor->getHoverStart(), 0u);
    view->setVisible(false); // as a longer drag over a refresh would have left it
    // Three idles, 2000 ms apart, would be enough to start a wait and let it run out. The tooltip
    // stays away because the mouse is still on the control that was clicked, unlike after the edit
    // above, which an idle saw while it was going on.
    for (int i = 0; i < 3; ++i) {
        services.clock.advance(2000);
        editor->idle();
    }
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ZebEdTest, MouseoverTooltipHidesOverPlainViewsAndControlsThatOfferNone)
{
    editor->openGL = true; // the timer's tooltip steps are not paced then
    open(kLayout);
    refresh();
    CControl* view = editor->getHoverTooltipView();
    moveMouse(20, 160);
    services.clock.set(300000);
    editor->idle();
    services.clock.set(302000);
    editor->idle();
    ASSERT_TRUE(view->isVisible());

    // The mouse does not move here. The next idle has to ask the control again, hide the tooltip
    // and forget the control, not wait for another mouse position.
    controlAs<TipControl>(1)->offers = false;
    services.clock.advance(40);
    editor->idle();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(editor->getHoverControl(), nullptr);

    // Offering a tooltip again does not bring the old one back at once: the first idle picks the
    // control up anew and the second is past the wait.
    controlAs<TipControl>(1)->offers = true;
    services.clock.advance(40);
    editor->idle();
    services.clock.advance(2000);
    editor->idle();
    ASSERT_TRUE(view->isVisible());
    moveMouse(400, 300); // the frame page: no tooltip there
    services.clock.advance(40);
    editor->idle();
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ZebEdTest, MouseoverTooltipStartsAcrossTheThirtyTwoBitMillisecondBoundary)
{
    editor->openGL = true; // the timer's tooltip steps are not paced then
    open(kLayout);
    refresh();
    CControl* view = editor->getHoverTooltipView();
    moveMouse(20, 160);
    // The wait starts 500 ms before 2^32 and is checked 600 ms after it, so 1100 ms have passed.
    // With times cut to 32 bits the second would be smaller than the first.
    services.clock.set((uint64_t(1) << 32) - 500);
    editor->idle();
    services.clock.set((uint64_t(1) << 32) + 600);
    editor->idle();
    EXPECT_TRUE(view->isVisible());
}

TEST_F(ZebEdTest, TooltipBarAsksForTheTagUnderTheMouseOnlyWhileOn)
{
    open(kLayout);
    refresh();
    moveMouse(20, 110);
    refresh();
    EXPECT_TRUE(editor->tooltipTags.empty());

    // The preference is taken in lower case too. It is read with the relayout, so storing it is
    // not enough: the load with a null root and the refresh below have to follow.
    setPreference("Mouseover Help", "on");
    editor->loadUIState(nullptr, false); // asks for a relayout
    refresh();
    ASSERT_TRUE(editor->areTooltipsOn());
    // The refresh before this one switched the bar on through the relayout; this one runs with the
    // bar on and asks for the tag under the mouse.
    refresh();
    ASSERT_FALSE(editor->tooltipTags.empty());
    EXPECT_EQ(editor->tooltipTags.back(), std::make_pair(1, 1));
    moveMouse(-50, -50);
    refresh();
    // Outside the frame there is no control, and the bar is told so with -1 and not left on the
    // last tag.
    EXPECT_EQ(editor->tooltipTags.back(), std::make_pair(-1, -1));
}

TEST_F(ZebEdTest, SliderTooltipFollowsALeftDragOfAHorizontalLineFader)
{
    setPreference("Slider Tooltips", "On");
    open(kLayout);
    refresh();
    ASSERT_TRUE(editor->areSliderTooltipsOn());
    LineFader* fader = this->fader();
    ASSERT_NE(fader, nullptr);
    CControl* view = editor->getSliderTooltipView();

    // The mouse already lies on the fader, so the following check shows that hovering alone does
    // not start the tooltip.
    moveMouse(50, 205);
    refresh();
    EXPECT_FALSE(view->isVisible()) << "no drag yet";

    CPoint where(50, 205);
    fader->onMouseDown(where, kLButton);
    refresh();
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(editor->getSliderTooltipFader(), fader);
    EXPECT_EQ(view->getTag(), 2);
    CRect box;
    view->getViewSize(box);
    // In numbers the box is 10, 173, 110, 195: as wide as the fader, whose top is at 200, with its
    // lower edge 5 above that.
    EXPECT_EQ(box, CRect(10, 200 - 5 - 22, 110, 200 - 5)); // 14 + 2 x 4 high, 5 above the fader

    // The change comes from the plug and not from the drag, so the shown value has to be fetched
    // again on a refresh while the button is still down.
    plug->setParameter(2, 0.8f);
    refresh();
    EXPECT_FLOAT_EQ(view->getValue(), 0.8f);

    fader->onMouseUp(where, kLButton);
    refresh();
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(editor->getSliderTooltipFader(), nullptr);
}

TEST_F(ZebEdTest, SliderTooltipIgnoresACommandDrag)
{
    setPreference("Slider Tooltips", "On");
    open(kLayout);
    refresh();
    LineFader* fader = this->fader();
    moveMouse(50, 205);
    CPoint where(50, 205);
    // Same place and button as in the plain drag, so the modifier alone keeps the tooltip away.
    fader->onMouseDown(where, kLButton | kApple);
    refresh();
    EXPECT_FALSE(editor->getSliderTooltipView()->isVisible());
    fader->onMouseUp(where, kLButton);
}

TEST_F(ZebEdTest, MouseoverTooltipInsideATableTakesTheCellUnderTheMouseAndItsRow)
{
    editor->openGL = true; // the timer's tooltip steps are not paced then
    open(kLayout);
    refresh();
    TipTable* table = this->table(2); // rows at y 250-270 and 270-290; the table goes on to 310
    ASSERT_NE(table, nullptr);
    auto* view = dynamic_cast<TipView*>(editor->getHoverTooltipView());
    ASSERT_NE(view, nullptr);
    view->table = table;
    // The three parameters get different values, 0.2, 0.4 and 0.6, so a tooltip that took its
    // value from the wrong tag would fail the comparison.
    for (int p = 1; p <= 3; ++p)
        plug->setParameter(p, 0.2f * float(p));

    struct Case {
        double x, y;
        int32_t tag; // -1: no tooltip
        int row;
    };
    const Case cases[] = {
        {260, 255, 1, 0}, // the tip cell of row 0
        {260, 280, 2, 1}, // of row 1
        {320, 280, -1, -1}, // the fader cell offers none
        {380, 280, 3, -1}, // a control of the row that is no cell gets its value itself
        {260, 300, -1, -1}, // the table below its rows
    };
    // The cases share one clock that must keep moving forward. Each uses 1001 ms for its wait and
    // the next begins 5000 ms after its own start.
    uint64_t now = 400000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        moveMouse(c.x, c.y);
        services.clock.set(now);
        editor->idle();
        services.clock.set(now + 1001);
        editor->idle();
        now += 5000;
        if (c.tag < 0) {
            EXPECT_FALSE(view->isVisible());
            continue;
        }
        ASSERT_TRUE(view->isVisible());
        EXPECT_EQ(view->getTag(), c.tag);
        EXPECT_EQ(view->getValue(), plug->getParameter(c.tag));
        EXPECT_EQ(view->rowAtValue, c.row) << "the row gives the value with itself current";
        // The row is made current just while it gives the value. Afterwards the table must be back
        // at no current row, or later lookups would be taken for that row.
        EXPECT_EQ(table->getCurrentRow(), -1);
    }
}

TEST_F(ZebEdTest, SliderTooltipOfAFaderCellIsPlacedInFrameSpaceAndLetGoWhenItsRowIsRebuilt)
{
    setPreference("Slider Tooltips", "On");
    open(kLayout);
    refresh();
    TipTable* table = this->table(2);
    ASSERT_NE(table, nullptr);
    auto* fader = dynamic_cast<LineFader*>(table->getRowView(1)->getCells()[1]);
    ASSERT_NE(fader, nullptr);
    CControl* view = editor->getSliderTooltipView();

    moveMouse(320, 280);
    // The mouse is in frame coordinates, but the press is given in those of the row. Row 1 starts
    // at 250, 270, so the frame point 320, 280 becomes 70, 10.
    CPoint where(70, 10);
    fader->onMouseDown(where, kLButton);
    refresh();
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(editor->getSliderTooltipFader(), fader);
    CRect box;
    view->getViewSize(box);
    // The cell's left edge is at 60 within the row, which is 310 in the frame. The box is placed
    // above the top of the row at 270, so it covers 243 to 265.
    EXPECT_EQ(box, CRect(310, 270 - 5 - 22, 370, 270 - 5));

    // The button has not been released, so the editor still refers to the fader when its row goes.
    // From here on the local fader pointer is dangling and must not be used, not even for
    // onMouseUp.
    table->setRowCount(1); // row 1 and its fader cell go
    table->refresh(false, true);
    refresh();
    EXPECT_EQ(editor->getSliderTooltipFader(), nullptr);
    EXPECT_FALSE(view->isVisible());
}

TEST_F(ZebEdTest, TablesTakeTheWheelAndHideMouseSettingsAndPassThemToTheirCells)
{
    setPreference("MouseWheel Sensitivity", "Broad");
    open(kLayout); // "Hide Mouse" is off, which the table does not start with
    refresh();
    TipTable* table = this->table(1);
    ASSERT_NE(table, nullptr);
    EXPECT_FLOAT_EQ(table->getWheelInc(), 4.0f);
    EXPECT_FALSE(table->getHideMouse());

    setPreference("MouseWheel Sensitivity", "Fine");
    setPreference("Hide Mouse", "On");
    // Storing a preference does not reach an open editor by itself. This call passes the news on,
    // and the refresh after it brings the values to the table.
    plug->globalPreferencesChanged();
    refresh();
    EXPECT_FLOAT_EQ(table->getWheelInc(), 0.1f);
    EXPECT_TRUE(table->getHideMouse());
    const std::vector<CView*> cells = table->getRowView(0)->getCells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_FLOAT_EQ(dynamic_cast<CControl*>(cells[0])->getWheelInc(), 0.1f);
    auto* fader = dynamic_cast<LineFader*>(cells[1]);
    // Faders take a hundredth of the sensitivity, 0.1 x 0.01 = 0.001, while the other cell takes
    // it as it is.
    EXPECT_FLOAT_EQ(fader->getWheelInc(), 0.001f);
    EXPECT_TRUE(fader->isHidingEnabled());
}

// ---- relayout --------------------------------------------------------------------------------

TEST_F(ZebEdTest, RelayoutSizesTheEditorAndItsFurnitureWithAndWithoutTheTooltipBar)
{
    struct Case {
        const char* help;
        float hideTooltips;
        int32_t height;
    };
    // The case without a stored value has to come first, since the later ones leave theirs in the
    // preferences. It expects the same as "Off": no bar and a height of 370. The bar adds 48,
    // giving 418.
    for (const Case c : {Case{nullptr, 1.0f, 370}, Case{"Off", 1.0f, 370}, Case{"On", 0.0f, 418}}) {
        if (c.help)
            setPreference("Mouseover Help", c.help);
        open(kLayout);
        refresh();
        refresh(); // the size the relayout asked for
        ERect* r = nullptr;
        editor->getRect(&r);
        EXPECT_EQ(r->bottom - r->top, c.height) << (c.help ? c.help : "absent");
        EXPECT_EQ(r->right - r->left, 480);
        EXPECT_EQ(control(ZebEd::kHideTooltips)->getValue(), c.hideTooltips);

        CRect box;
        control(ZebEd::kGUIFrame)->getViewSize(box);
        EXPECT_EQ(box, CRect(0, 0, 480, c.height));
        control(ZebEd::kGUIResize)->getViewSize(box);
        // The resize corner is 18 pixels square and sticks to the lower right, so it moves down
        // with the bar, from 352 to 400.
        EXPECT_EQ(box, CRect(462, c.height - 18, 480, c.height));
        control(0)->getViewSize(box); // the bypass overlay
        // The overlay and the setup page cover the area between 32 and 370 in all three cases;
        // they do not grow over the tooltip bar.
        EXPECT_EQ(box, CRect(0, 32, 480, 370));
        control(ZebEd::kGUISetup)->getViewSize(box); // the darkened setup page
        EXPECT_EQ(box, CRect(0, 32, 480, 370));
    }
}

TEST_F(ZebEdTest, RelayoutPushesThePlugsValuesAndDefaults)
{
    // Set while the editor is closed, before its controls exist, so the control has to receive the
    // value once the layout is open.
    plug->setParameter(2, 0.3f);
    open(kLayout);
    refresh();
    EXPECT_FLOAT_EQ(control(2)->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(control(2)->getDefaultValue(), plug->getParameterDefault(2));
    EXPECT_EQ(editor->getPresetMenu(), control(ZebEd::kGUIPresetMenu));
}

TEST_F(ZebEdTest, SetupTagSwitchesThePageAtTheNextRefresh)
{
    open(kLayout);
    refresh();
    EXPECT_FALSE(control(ZebEd::kGUISetup)->isVisible());
    // This tag belongs to the editor and not to a parameter. Writing it switches nothing yet; the
    // page changes on the refresh.
    editor->setParameter(ZebEd::kGUISetup, 1.0f);
    refresh();
    EXPECT_TRUE(editor->isSetupShown());
    EXPECT_TRUE(control(ZebEd::kGUISetup)->isVisible());
    refresh(); // the relayout it asked for keeps it
    EXPECT_TRUE(control(ZebEd::kGUISetup)->isVisible());
}

// ---- zoom ------------------------------------------------------------------------------------

struct ZoomCase {
    double screenWidth, screenHeight; // 0: no screen known
    int32_t freeWidth;                // stored in the state
    float zoom;                       // after the relayout
    bool tooltipBar = false;          // "Mouseover Help" on: the window is 48 px taller
};

class ZoomFitting : public ZebEdTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomFitting, StoredZoomIsFittedToTheScreen)
{
    const ZoomCase c = GetParam();
    setPreference("Mouseover Help", c.tooltipBar ? "On" : "Off");
    // A width of 0 leaves the fixture's screens untouched. Otherwise the list gets one screen, and
    // windowScreen is the index into that list.
    if (c.screenWidth > 0) {
        services.screens.list = {appkit::ScreenInfo{appkit::Rect{0, 0, c.screenWidth, c.screenHeight}, 1.0}};
        services.screens.windowScreen = 0;
    }
    editor->openGL = true;
    open(kLayout);
    // The zoom is the stored width over the layout's 480, so 1440 asks for 3.0. The relayout on
    // the next refresh then fits it to the screen.
    loadSettings(*editor, "{\"freeWidth\":" + std::to_string(c.freeWidth) + "}");
    refresh();
    refresh(); // the size the relayout asked for
    EXPECT_NEAR(editor->getZoomValue(), c.zoom, 1e-4f);
    EXPECT_NEAR(editor->glScale, c.zoom, 1e-4f);
    ERect* r = nullptr;
    editor->getRect(&r);
    // The window size is the scaled layout cut to whole pixels. It is worked out from the editor's
    // own zoom, so that float rounding gives the same cut on both sides.
    EXPECT_EQ(r->right, int32_t(480 * editor->getZoomValue()));
    EXPECT_EQ(r->bottom, int32_t((c.tooltipBar ? 418 : 370) * editor->getZoomValue()));
}

// Fitting leaves 100 pixels free in both directions, so 1280 x 800 offers 1180 x 700 and the
// height decides: 700 / 370 is about 1.89, against 1180 / 480, about 2.46. A stored 720 asks for
// 1.5 and fits. A stored 240 would be 0.5 and is raised to 1.0.
INSTANTIATE_TEST_SUITE_P(Screens, ZoomFitting,
    ::testing::Values(ZoomCase{1280, 800, 1440, 700.0f / 370.0f}, // min(1180/480, 700/370)
        ZoomCase{1280, 800, 720, 1.5f}, ZoomCase{560, 460, 960, 1.0f}, // smaller than 580 x 470
        ZoomCase{0, 0, 1440, 3.0f},                                    // no screen: kept
        ZoomCase{0, 0, 480 * 100, ZebEd::kMaxZoom},                    // never past the range
        ZoomCase{3840, 2160, 240, 1.0f},
        ZoomCase{1280, 800, 1440, 700.0f / 418.0f, true})); // the bar counts: min(1180/480, 700/418)

struct StateCase {
    const char* settings;
    float zoom;
    int32_t freeHeight;
};

class StoredSize : public ZebEdTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StoredSize, SizesThatAreNoSizeAreIgnoredAndZoomStaysInRange)
{
    const StateCase c = GetParam();
    // Starts from values that differ from the defaults, so that an ignored entry shows as 1.5 and
    // 400 and cannot be mistaken for a reset.
    loadSettings(*editor, "{\"freeWidth\":720,\"freeHeight\":400}"); // zoom 1.5 first
    loadSettings(*editor, c.settings);
    EXPECT_NEAR(editor->getZoomValue(), c.zoom, 1e-5f);
    EXPECT_EQ(editor->getFreeHeight(), c.freeHeight);
    EXPECT_TRUE(editor->isRelayoutRequested());
}

// A width of 960 gives 960 / 480 = 2.0. Zero, negative numbers and a number written as a string
// leave the earlier size alone, while a huge number is a size and is held at the maximum. Keys
// match in any case, and 240 gives 0.5, raised to 1.0.
INSTANTIATE_TEST_SUITE_P(Settings, StoredSize,
    ::testing::Values(StateCase{"{\"freeWidth\":960}", 2.0f, 400}, StateCase{"{\"freeWidth\":0}", 1.5f, 400},
        StateCase{"{\"freeWidth\":-480,\"freeHeight\":-1}", 1.5f, 400}, StateCase{"{\"freeWidth\":1e300}", ZebEd::kMaxZoom, 400},
        StateCase{"{\"freeWidth\":\"960\"}", 1.5f, 400}, StateCase{"{\"FREEWIDTH\":240,\"freeheight\":500}", 1.0f, 500},
        StateCase{"{}", 1.5f, 400}));

TEST_F(ZebEdTest, UIStateRoundTripsAndAPresetKeepsTheWindowSize)
{
    loadSettings(*editor, "{\"uimode\":3,\"zoomState\":7,\"freeWidth\":960,\"freeHeight\":444}");
    // Saved before any relayout: the other three keys are already the loaded ones, while the mode
    // is still the current 0.
    const std::string saved = settingsText(*editor);
    EXPECT_EQ(saved, "{\"uimode\":0,\"zoomState\":7,\"freeWidth\":960,\"freeHeight\":444}")
        << "the mode applies at the next relayout";

    open(kLayout);
    refresh();
    EXPECT_EQ(editor->getUiMode(), 3);
    EXPECT_EQ(settingsText(*editor), "{\"uimode\":3,\"zoomState\":7,\"freeWidth\":960,\"freeHeight\":444}");
    refresh();
    ERect* r = nullptr;
    editor->getRect(&r);
    EXPECT_EQ(r->right, 480) << "without OpenGL nothing scales: the window keeps the layout's size";
    EXPECT_EQ(r->bottom, 370);

    // The whole state through the plug: a second plug's editor takes every key.
    void* data = nullptr;
    const VstInt32 size = plug->getChunk(&data, false);
    // The chunk is copied out of the first plug's buffer, so loading it into the second does not
    // depend on how long that buffer stays valid.
    std::vector<unsigned char> chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    TestPlug other(&RecordingHost::callback);
    auto* otherEditor = static_cast<TestZebEd*>(other.getEditorLink());
    other.setChunk(chunk.data(), VstInt32(chunk.size()), false);
    // The second editor has not been opened, so the mode can be seen as requested and not yet as
    // current.
    EXPECT_EQ(otherEditor->getRequestedUiMode(), 3);
    EXPECT_EQ(otherEditor->getZoomState(), 7);
    EXPECT_EQ(otherEditor->getFreeHeight(), 444);
}

TEST_F(ZebEdTest, ZoomFromTheHostGoesToTheOpenGLFrameOnly)
{
    open(kLayout);
    editor->setZoom(2.0f);
    EXPECT_EQ(editor->glZoom, 1.0f);
    EXPECT_EQ(editor->getZoom(), 1.0f);

    editor->openGL = true;
    open(kLayout);
    // The OpenGL frame gets the host's zoom times the content scale, 1.5 x 2.0 = 3.0, while
    // getZoom gives back the host's own 1.5.
    editor->glContent = 2.0f;
    editor->setZoom(1.5f);
    EXPECT_FLOAT_EQ(editor->glZoom, 3.0f);
    EXPECT_FLOAT_EQ(editor->getZoom(), 1.5f);
    editor->setZoom(0.0f);
    EXPECT_FLOAT_EQ(editor->glZoom, 3.0f) << "a zoom that is no zoom is ignored";
}

// ---- UI preferences --------------------------------------------------------------------------

struct WheelCase {
    const char* text;
    float sensitivity;
};

class WheelSensitivity : public ZebEdTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelSensitivity, SetsTheWheelStepOfSlidersAndOtherControls)
{
    const WheelCase c = GetParam();
    setPreference("MouseWheel Sensitivity", c.text);
    open(kLayout);
    refresh();
    EXPECT_FLOAT_EQ(editor->getWheelSensitivity(), c.sensitivity);
    EXPECT_FLOAT_EQ(control(2)->getWheelInc(), c.sensitivity) << "the first control with tag 2 is no slider";
    // Sliders get a hundredth of the step: "Broad" is 4.0 for other controls and 0.04 here.
    EXPECT_FLOAT_EQ(fader()->getWheelInc(), c.sensitivity * 0.01f);
}

// Text that is none of the known words falls back to the finest step, 0.1, and "med" shows that
// lower case is accepted.
INSTANTIATE_TEST_SUITE_P(Texts, WheelSensitivity,
    ::testing::Values(WheelCase{"Broad", 4.0f}, WheelCase{"med", 1.0f}, WheelCase{"Fine", 0.1f},
        WheelCase{"anything", 0.1f}));

TEST_F(ZebEdTest, ModifierMasksFollowTheProToolsPreference)
{
    setPreference("ProTools Opt/Shift", "ON");
    // Applies the preferences directly, so the masks can be checked without opening a layout or
    // running a refresh.
    editor->applyUIPreferences();
    EXPECT_EQ(fineModifier.load(), kControl);
    EXPECT_EQ(resetModifier.load(), kAlt);
    EXPECT_EQ(altModifier.load(), kShift);
    setPreference("ProTools Opt/Shift", "Off");
    editor->applyUIPreferences();
    EXPECT_EQ(fineModifier.load(), kShift);
    EXPECT_EQ(resetModifier.load(), kControl);
    EXPECT_EQ(altModifier.load(), kAlt);
}

TEST_F(ZebEdTest, HideMouseReachesTheControlsThatHideTheCursor)
{
    setPreference("Hide Mouse", "On");
    open(kLayout);
    refresh();
    ASSERT_NE(fader(), nullptr);
    EXPECT_TRUE(fader()->isHidingEnabled());
    setPreference("Hide Mouse", "Off");
    // The editor stays open here, so switching the preference off must reach a fader that already
    // has hiding enabled.
    plug->globalPreferencesChanged();
    refresh();
    EXPECT_FALSE(fader()->isHidingEnabled());
}

// ---- preference tags -------------------------------------------------------------------------

TEST_F(ZebEdTest, PreferenceTagsShowAndTakeTheStoredValuesByDatatype)
{
    const int32_t base = ZebGlobalPreferences::prefTagBase;
    char text[64];
    struct TextCase {
        int32_t item;
        int32_t precision;
        const char* text;
        float value;
    };
    // A precision of -1 leaves the number of decimals to the item, and 3 overrides it. The gain's
    // text and its tag value differ on purpose of the test: 0.50 is shown where the control gets
    // 0.25, while the refresh rate is 30 in both.
    const TextCase cases[] = {
        {kItemRefresh, -1, "30 Hz", 30.0f},
        {kItemGain, -1, "0.50", 0.25f},
        {kItemGain, 3, "0.500", 0.25f},
        {kItemMouseoverHelp, -1, "Off", 0.0f},
    };
    for (const TextCase& c : cases) {
        editor->getDisplayText(base + c.item, text, sizeof(text), 0, c.precision);
        EXPECT_STREQ(text, c.text) << c.item;
        EXPECT_FLOAT_EQ(editor->getTagValue(base + c.item), c.value) << c.item;
    }

    // Text input is parsed and held to the item's range, so 99.7 ends at 60. The gain below also
    // takes a comma as the decimal sign.
    editor->setValueFromText(base + kItemRefresh, "99.7");
    editor->getDisplayText(base + kItemRefresh, text, sizeof(text), 0, -1);
    EXPECT_STREQ(text, "60 Hz") << "clamped to the range";
    editor->setValueFromText(base + kItemGain, "1,5");
    editor->getDisplayText(base + kItemGain, text, sizeof(text), 0, -1);
    EXPECT_STREQ(text, "1.50");
    setPreference("Mouseover Help", "On");
    EXPECT_FLOAT_EQ(editor->getTagValue(base + kItemMouseoverHelp), 1.0f);

    // Other tags are the plug's.
    editor->getDisplayText(3, text, sizeof(text), 0, -1);
    char plugText[kVstMaxParamStrLen + 1] = {};
    plug->getParameterDisplay(3, plugText);
    EXPECT_STREQ(text, plugText);
}

TEST_F(ZebEdTest, QueuedPreferenceValuesReachTheirControlsAtTheNextRefresh)
{
    // Gives the preference tag a name the layout can use. It has to be registered before the open,
    // when the tag attribute is turned into its number.
    ParamNameRegistry::addNames(("kTestGainPref=" + std::to_string(ZebGlobalPreferences::prefTagBase + kItemGain)).c_str());
    open("<ui><Box x=\"0\" y=\"0\" width=\"10\" height=\"10\" tag=\"kTestGainPref\"/></ui>");
    refresh();
    editor->queuePreferenceValue(kItemGain, 0.75f);
    // Neither -1 nor 99 is an item; queuing them must do no harm to the valid value waiting beside
    // them.
    editor->queuePreferenceValue(-1, 1.0f);
    editor->queuePreferenceValue(99, 1.0f);
    refresh();
    EXPECT_FLOAT_EQ(control(ZebGlobalPreferences::prefTagBase + kItemGain)->getValue(), 0.75f);
}
