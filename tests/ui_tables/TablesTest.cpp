// The table: columns, rows and the insert row, selection by mouse and keys, the popped-up views,
// the held-back rebuilds and mouse-ups, and the lazy table's row pool.
#include <cstring>

#include "COptionMenu.h"
#include "Labels.h"
#include "TableFixture.h"
#include "ValueText.h"

using namespace tabletest;

namespace {

constexpr CButtonState kReset = kControl;  // the reset modifier at start
constexpr CButtonState kFine = kShift;     // the fine modifier at start

// Gives the expected rows as a real set. A bare braced list can't be compared by EXPECT_EQ, while
// a call keeps the commas inside parentheses, so the macro still sees two arguments.
std::set<int> rowsOf(std::initializer_list<int> rows)
{
    return std::set<int>(rows);
}

} // namespace

// ---- columns ---------------------------------------------------------------------------------
TEST(TableColumns, EachAddOperationFillsItsDescriptor)
{
    // One add call and the descriptor it must leave behind. Each call inserts at 0 with x 5 and
    // width 30, so the loop can check position and size with constants and only the rest varies.
    struct Case {
        const char* name;
        std::function<int(nTable&)> add;
        int kind;
        // Stays -1 for the row number and text columns, whose add calls take no tag. Those columns
        // also count as read-only, with style 0 and no tag per row.
        long tag;
        bool readOnly;
        // Where a call passes two such numbers in a row, the second one lands here: the value
        // column gets 0x111111 and 0x222222 and must report 0x222222.
        int32_t style;
        // The toggle and link calls take no alignment argument, and their descriptors must still
        // report 1.
        int alignment;
        bool tagPerRow;
        // A null pointer means that the descriptor must hold no text at all, which is not the same
        // as an empty one.
        const char* text;
    };
    const Case cases[] = {
        {"value", [](nTable& t) { return t.addValueColumn(0, 10, true, 0x111111, 0x222222, 2, true, 5, 30); },
            kCellValue, 10, true, 0x222222, 2, true, nullptr},
        {"selector", [](nTable& t) { return t.addSelectorColumn(0, 11, false, 0x333333, 1, false, 5, 30); },
            kCellSelector, 11, false, 0x333333, 1, false, nullptr},
        {"name", [](nTable& t) { return t.addNameColumn(0, 12, true, 0x444444, 0, true, 5, 30); }, kCellName, 12,
            true, 0x444444, 0, true, nullptr},
        {"number", [](nTable& t) { return t.addRowNumberColumn(0, 0x555555, 2, false, 5, 30); }, kCellRowNumber,
            -1, true, 0, 2, false, nullptr},
        {"number from 0", [](nTable& t) { return t.addRowNumberColumn(0, 0x555555, 2, true, 5, 30); },
            kCellRowNumberZero, -1, true, 0, 2, false, nullptr},
        {"text", [](nTable& t) { return t.addTextColumn(0, 0x666666, 1, "fixed", 5, 30); }, kCellText, -1, true, 0,
            1, false, "fixed"},
        {"toggle", [](nTable& t) { return t.addToggleColumn(0, 13, false, 0x777777, 0x888888, true, 5, 30); },
            kCellToggle, 13, false, 0x888888, 1, true, nullptr},
        {"link", [](nTable& t) { return t.addLinkColumn(0, 14, true, 0x999999, 0xaaaaaa, false, 5, 30); },
            kCellLink, 14, true, 0xaaaaaa, 1, false, nullptr},
        {"menu", [](nTable& t) { return t.addMenuColumn(0, 15, "A\\nB", 0xbbbbbb, 2, true, 5, 30); }, kCellMenu,
            15, false, 0xbbbbbb, 2, true, "A\\nB"},
        {"button", [](nTable& t) { return t.addButtonColumn(0, 16, "Go", 0xcccccc, 0, false, 5, 30); },
            kCellButton, 16, false, 0xcccccc, 0, false, "Go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table for each case, so the new column is the only one and the returned index
        // has to be 0.
        TableFixture<> f;
        EXPECT_EQ(c.add(*f.table), 0);
        const std::vector<nTableColumn> columns = f.table->getColumns();
        ASSERT_EQ(columns.size(), 1u);
        const nTableColumn& col = columns[0];
        EXPECT_EQ(col.kind, c.kind);
        EXPECT_EQ(col.tag, c.tag);
        EXPECT_EQ(col.readOnly, c.readOnly);
        EXPECT_EQ(col.style, c.style);
        EXPECT_EQ(col.alignment, c.alignment);
        EXPECT_EQ(col.tagPerRow, c.tagPerRow);
        EXPECT_EQ(col.x, 5);
        EXPECT_EQ(col.width, 30);
        EXPECT_EQ(col.text.has_value(), c.text != nullptr);
        if (c.text) {
            EXPECT_EQ(*col.text, c.text);
        }
        // Adding a column only raises these two flags. The views are not touched until a rebuild,
        // which clears both flags again.
        EXPECT_TRUE(f.table->isColumnsChanged());
        EXPECT_TRUE(f.table->isRowsDirty());
    }
}

// An insert position past the end is pulled back to the end, a negative one is refused with -1,
// and the index returned is the one really used. Inserting at 0 and then at 1 turns "first" into
// front, middle, first.
TEST(TableColumns, InsertPositionsAndTextsThatOutliveTheCaller)
{
    TableFixture<> f;
    // A writable array rather than a literal, so that it can be overwritten below. The replacement
    // has the same five letters and therefore fits the buffer with its terminator.
    char text[] = "first";
    EXPECT_EQ(f.table->addTextColumn(7, 1, 0, text, 0, 10), 0);   // past the end appends
    EXPECT_EQ(f.table->addTextColumn(-1, 2, 0, "x", 0, 10), -1);  // ignored
    EXPECT_EQ(f.table->addTextColumn(0, 3, 0, "front", 0, 10), 0);
    EXPECT_EQ(f.table->addTextColumn(1, 4, 0, "middle", 0, 20), 1);
    std::strcpy(text, "XXXXX");  // the caller's buffer changes
    const std::vector<nTableColumn> columns = f.table->getColumns();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(*columns[0].text, "front");
    EXPECT_EQ(*columns[1].text, "middle");
    EXPECT_EQ(*columns[2].text, "first");
    EXPECT_EQ(f.table->getColumnWidth(1), 20);
    // An index outside the columns gives width 0 instead of a failure, and removing such a column
    // changes nothing.
    EXPECT_EQ(f.table->getColumnWidth(3), 0);
    EXPECT_EQ(f.table->getColumnWidth(-1), 0);
    f.table->removeColumn(5);
    EXPECT_EQ(f.table->getColumnCount(), 3);
    f.table->removeColumn(0);
    EXPECT_EQ(f.table->getColumnCount(), 2);
    EXPECT_EQ(*f.table->getColumns()[0].text, "middle");
}

// The row views keep the cells they were built with while the column list already holds the new
// column. Until the next draw the two can differ in length, so code that walks cells must not take
// its count from the columns.
TEST(TableColumns, CellsFollowAColumnChangeOnlyAtTheNextDraw)
{
    TableFixture<> f;
    f.table->addTextColumn(0, 1, 0, "a", 0, 40);
    f.rows(2);
    ASSERT_EQ(f.table->getRowView(0)->getCells().size(), 1u);
    f.table->addValueColumn(1, 100, false, 1, 2, 0, true, 40, 40);
    EXPECT_EQ(f.table->getRowView(0)->getCells().size(), 1u);  // nothing rebuilt yet
    f.draw();
    EXPECT_EQ(f.table->getRowView(0)->getCells().size(), 2u);
    EXPECT_FALSE(f.table->isRowsDirty());
    EXPECT_FALSE(f.table->isColumnsChanged());
}

// ---- rows ------------------------------------------------------------------------------------
TEST(TableRowCount, ClampsToTheCapacityAndTheViewsFollowAfterTheRefresh)
{
    // The capacity is 4, so a count of 9 becomes 4 and a count of -3 becomes 0. The count changes
    // at once, but the row views stay as they are.
    TableFixture<> f(nTable::kSelectSingle, true, 4);
    f.table->setRowCount(9);
    EXPECT_EQ(f.table->getRowCount(), 4);
    EXPECT_TRUE(f.table->getRowViews().empty());
    f.table->setRowCount(-3);
    EXPECT_EQ(f.table->getRowCount(), 0);
    f.table->setRowCount(3);
    // With false as the second argument the refresh only marks the rows as stale, and the draw
    // below does the rebuild. With true the rebuild happens inside the call, unless a mouse event
    // is being handled.
    f.table->refresh(false, false);
    EXPECT_TRUE(f.table->getRowViews().empty());
    f.draw();
    ASSERT_EQ(f.table->getRowViews().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.table->getRowView(i)->getViewRect(), CRect(0, i * 20, 200, i * 20 + 20)) << i;
    f.rows(1);  // surplus views go
    EXPECT_EQ(f.table->getRowViews().size(), 1u);
    // One row is below the capacity of 4, so the insert marker is still a child of the table
    // beside that row.
    EXPECT_EQ(f.table->getNbViews(), 2);  // the row and the marker
}

// The marker shows only if the insert row is switched on and the count is below the capacity. The
// last row's separator goes with it, because a separator is drawn only where something follows:
// with 3 rows of 3 there is neither.
TEST(TableRowCount, TheInsertMarkerAndTheLastSeparator)
{
    struct Case {
        const char* name;
        bool insertRow;
        int capacity, count;
        bool marker, lastSeparator;
    };
    const Case cases[] = {
        {"room for another row", true, 8, 3, true, true},
        {"full", true, 3, 3, false, false},
        {"no insert row", false, 8, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture<> f(nTable::kSelectSingle, c.insertRow, c.capacity);
        f.rows(c.count);
        // May be null, so the check below tests the pointer before it asks whether the marker is a
        // child.
        nTableInsert* marker = f.table->getInsertMarker();
        EXPECT_EQ(marker && f.table->isChild(marker), c.marker);
        EXPECT_EQ(f.table->getRowView(c.count - 1)->hasSeparator(), c.lastSeparator);
        EXPECT_TRUE(f.table->getRowView(0)->hasSeparator());
        // Content height: the rows, plus the insert row while the marker shows.
        f.draw();
        // Three rows of 20 give 60, and the marker's row raises that to 80.
        EXPECT_EQ(f.table->getContentHeight(), 20.f * (c.count + (c.marker ? 1 : 0)));
        if (c.marker) {
            // Centred in the next row: (200 - 0) / 2 - 20 = 80 in from each side.
            EXPECT_EQ(marker->getViewRect(), CRect(80, 60, 120, 80));
            EXPECT_TRUE(marker->isTypeOf("nTableInsert"));
            EXPECT_EQ(marker->getLabelText(), "+");
        }
    }
}

// ---- selection -------------------------------------------------------------------------------
TEST(TableSelection, ClicksByModeAndModifier)
{
    struct Click {
        int row;  // -1: below the rows
        CButtonState buttons;
    };
    // The clicks are made in order on one table, and the expected values describe the state after
    // the last release.
    struct Case {
        const char* name;
        int mode;
        std::vector<Click> clicks;
        std::set<int> expected;
        // The row of the last click that hit a row, not the place where a run began: a click on 1
        // and a fine click on 3 select 1 to 3 and leave 3 here. Toggling a row off also moves it
        // there, and clearing the selection sets it to -1.
        int anchor;
    };
    const Case cases[] = {
        {"single: the last click", nTable::kSelectSingle, {{1, kLButton}, {3, kLButton}}, {3}, 3},
        {"single ignores the reset modifier", nTable::kSelectSingle, {{1, kLButton}, {3, kLButton | kReset}}, {3},
            3},
        {"multiple: reset adds", nTable::kSelectMultiple, {{1, kLButton}, {3, kLButton | kReset}}, {1, 3}, 3},
        {"multiple: reset toggles off", nTable::kSelectMultiple,
            {{1, kLButton}, {3, kLButton | kReset}, {1, kLButton | kReset}}, {3}, 1},
        {"multiple, kept: the last row stays", nTable::kSelectMultipleAlways, {{2, kLButton}, {2, kLButton | kReset}},
            {2}, 2},
        {"multiple: fine selects the run", nTable::kSelectMultiple, {{1, kLButton}, {3, kLButton | kFine}}, {1, 2, 3},
            3},
        {"multiple: fine upwards", nTable::kSelectMultiple, {{3, kLButton}, {0, kLButton | kFine}}, {0, 1, 2, 3}, 0},
        {"multiple: a plain click on a selected row", nTable::kSelectMultiple,
            {{1, kLButton}, {3, kLButton | kFine}, {2, kLButton}}, {2}, 2},
        {"below the rows clears", nTable::kSelectMultiple, {{1, kLButton}, {-1, kLButton}}, {}, -1},
        {"below the rows keeps in mode 4", nTable::kSelectMultipleAlways, {{1, kLButton}, {-1, kLButton}}, {1}, 1},
        {"below the rows keeps in mode 2", nTable::kSelectSingleAlways, {{1, kLButton}, {-1, kLButton}}, {1}, 1},
        {"none", nTable::kSelectNone, {{1, kLButton}, {2, kLButton | kReset}}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableFixture<> f(c.mode, false);
        f.table->addTextColumn(0, 1, 0, "t", 0, 100);
        f.rows(4);
        f.draw();
        for (const Click& k : c.clicks) {
            if (k.row < 0) {
                // Four rows of 20 end at 80, so 95 is inside the table but below the last row. The
                // insert row is off in this test, so no marker can take the click.
                f.bench.down(60, 20 + 95, k.buttons);
                f.bench.up(60, 20 + 95, k.buttons);
            } else {
                f.click(k.row, k.buttons);
            }
        }
        EXPECT_EQ(f.selected(), c.expected);
        // The table's own set and the marks on the row views are separate states, and both must
        // agree after a click.
        EXPECT_EQ(f.shown(), c.expected);
        EXPECT_EQ(f.table->getAnchorRow(), c.anchor);
        EXPECT_EQ(f.table->getSelectedCount(), int(c.expected.size()));
        // Whatever a press has put off must be settled by the release, so no row may still be
        // waiting here.
        EXPECT_EQ(f.table->getPendingClickRow(), -1);
    }
}

// A plain press on one of several selected rows would normally reduce the selection to that row.
// If a cell starts a drag with the same press, the table only remembers the row and keeps the
// selection, so the drag still has all the selected rows. The release then carries the click out:
// 1, 2, 3 becomes 2.
TEST(TableSelection, AClickOnASelectedRowWaitsForTheReleaseWhileACellDrags)
{
    TableFixture<> f(nTable::kSelectMultiple, false);
    f.table->addValueColumn(0, 100, false, 0xffffff, 0x808080, 0, true, 0, 100);
    f.rows(4);
    // The value column covers 0 to 100, so a click at 150 hits the row itself and is not taken as
    // the start of a drag.
    f.click(1, kLButton, 150);  // right of the cell
    f.click(3, kLButton | kFine, 150);
    ASSERT_EQ(f.selected(), rowsOf({1, 2, 3}));
    const CPoint p = f.at(2, 20);  // on the value text: it starts a drag
    EXPECT_EQ(f.bench.down(p.x, p.y, kLButton), kMouseEventHandled);
    EXPECT_EQ(f.selected(), rowsOf({1, 2, 3}));
    EXPECT_EQ(f.table->getPendingClickRow(), 2);
    f.bench.up(p.x, p.y, kLButton);
    EXPECT_EQ(f.selected(), rowsOf({2}));
    EXPECT_EQ(f.table->getPendingClickRow(), -1);
}

// The modes that always keep a row need one as soon as rows exist, so the first build selects row
// 0. The other modes start with nothing selected.
TEST(TableSelection, ModesThatKeepARowSelectTheFirstAfterARebuild)
{
    for (int mode : {nTable::kSelectSingle, nTable::kSelectSingleAlways, nTable::kSelectMultiple,
             nTable::kSelectMultipleAlways}) {
        SCOPED_TRACE(mode);
        TableFixture<> f(mode);
        f.rows(3);
        const bool keeps = mode == nTable::kSelectSingleAlways || mode == nTable::kSelectMultipleAlways;
        EXPECT_EQ(f.selected(), keeps ? rowsOf({0}) : rowsOf({}));
        EXPECT_EQ(f.shown(), f.selected());
    }
}

TEST(TableSelection, SetRowSelectedByMode)
{
    struct Case {
        int mode;
        std::vector<std::pair<int, bool>> calls;
        std::set<int> expected;
    };
    // In the single modes switching a row on replaces the selection and switching it off is
    // ignored, so 1 on, 2 on, 2 off leaves row 2. The multiple modes add and remove, but the one
    // that keeps a row refuses to remove the last: after 0 is off, 1 stays on.
    const Case cases[] = {
        {nTable::kSelectNone, {{1, true}}, {}},
        {nTable::kSelectSingle, {{1, true}, {2, true}, {2, false}}, {2}},
        {nTable::kSelectSingleAlways, {{1, true}, {1, false}}, {1}},
        {nTable::kSelectMultiple, {{1, true}, {2, true}, {1, false}}, {2}},
        {nTable::kSelectMultiple, {{1, true}, {1, false}}, {}},
        {nTable::kSelectMultipleAlways, {{1, true}, {0, false}, {1, false}}, {1}},  // the last one stays
        {nTable::kSelectMultiple, {{7, true}, {-1, true}}, {}},                    // beyond the rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TableFixture<> f(c.mode);
        f.rows(4);
        f.table->selectRow(-1);
        for (auto [row, on] : c.calls)
            f.table->setRowSelected(row, on);
        EXPECT_EQ(f.selected(), c.expected);
        EXPECT_EQ(f.shown(), c.expected);
    }
    TableFixture<> f;
    f.rows(4);
    f.table->selectRow(2);
    // Asking about a row outside the table answers false, for numbers past the end as well as for
    // negative ones.
    EXPECT_FALSE(f.table->isRowSelected(5));
    EXPECT_FALSE(f.table->isRowSelected(-1));
    f.table->selectRow(9);  // out of range: ignored
    EXPECT_EQ(f.selected(), rowsOf({2}));
}

// With selection off, neither rebuilds nor calls nor clicks may leave a row selected. The three
// ways are tried one after another, and the count and the list are both checked.
TEST(TableSelection, WithSelectionOffRebuildsNeverTouchSelectionBits)
{
    TableFixture<> f(nTable::kSelectNone, true, 3);
    f.table->addValueColumn(0, 1, false, 1, 1, 0, true, 0, 50);
    f.rows(3);
    f.table->refresh(true, true);
    f.table->selectRow(1);
    f.click(1);
    EXPECT_EQ(f.table->getSelectedCount(), 0);
    EXPECT_TRUE(f.table->getSelectedRows().empty());
}

TEST(TableKeys, ArrowsHomeEndAndShiftRuns)
{
    struct Step {
        unsigned char key;
        char character;
        unsigned char modifiers;
        std::set<int> expected;
    };
    // One table serves all the steps, so each step starts from the selection the one before left.
    // Reordering or removing a step changes what the later ones must expect.
    TableFixture<> f(nTable::kSelectMultiple, false, 8);
    f.table->addTextColumn(0, 1, 0, "t", 0, 100);
    f.rows(6);
    f.table->setTakesKeyboardFocus(true);
    f.click(2);  // the focus goes to the table
    ASSERT_EQ(f.bench.frame->getFocusView(), f.table);
    // Shift keeps the starting row and moves only the other end. From row 2 that end goes to 3, 4,
    // 3, 2, 1, 2, then 5 with End and 0 with Home, so the run shrinks and turns over at row 2. The
    // plain Down after it counts from the moving end, 0, and therefore selects row 1 and not row
    // 3.
    const Step steps[] = {
        {VKEY_DOWN, 0, 1, {2, 3}},
        {VKEY_DOWN, 0, 1, {2, 3, 4}},
        {VKEY_UP, 0, 1, {2, 3}},
        {VKEY_UP, 0, 1, {2}},
        {VKEY_UP, 0, 1, {1, 2}},
        {VKEY_DOWN, 0, 1, {2}},
        {VKEY_END, 0, 1, {2, 3, 4, 5}},
        {VKEY_HOME, 0, 1, {0, 1, 2}},
        {VKEY_DOWN, 0, 0, {1}},
        {VKEY_UP, 0, 0, {0}},
        {VKEY_UP, 0, 0, {0}},  // already the first
        {VKEY_END, 0, 0, {5}},
        {VKEY_DOWN, 0, 0, {5}},
        {VKEY_HOME, 0, 0, {0}},
        {0, 'a', 8, {0, 1, 2, 3, 4, 5}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << int(s.key) << " " << int(s.modifiers));
        // A key that can't move any further, such as Up on the first row, still counts as handled.
        EXPECT_EQ(f.bench.key(s.key, s.character, s.modifiers), kKeyHandled);
        EXPECT_EQ(f.selected(), s.expected);
    }
    // Without keyboard focus enabled the table must pass keys on, even though it handled the same
    // Home key a moment ago.
    f.table->setTakesKeyboardFocus(false);
    EXPECT_EQ(f.bench.key(VKEY_HOME), kKeyNotHandled);
}

// Twelve rows of 20 make 240, while 100 are visible. Row 11 lies at 220 to 240 and is out of view
// until End selects it and scrolls, and Home must bring the content all the way back to 0.
TEST(TableKeys, TheRowReachedIsScrolledIntoView)
{
    TableFixture<> f(nTable::kSelectSingle, false, 20);
    f.rows(12);
    f.table->setTakesKeyboardFocus(true);
    f.draw();
    f.draw();
    ASSERT_TRUE(f.table->isVerticalBarShown());
    f.bench.frame->setFocusView(f.table);
    EXPECT_FALSE(f.table->isRowFullyVisible(11));
    f.bench.key(VKEY_END);
    f.draw();
    EXPECT_TRUE(f.table->isRowFullyVisible(11));
    f.bench.key(VKEY_HOME);
    f.draw();
    EXPECT_TRUE(f.table->isRowFullyVisible(0));
    EXPECT_EQ(f.table->getRowView(0)->getViewRect().top, 0);
}

// ---- scroll bars -----------------------------------------------------------------------------
TEST(TableBars, RowsMakeRoomForTheVerticalBarAndAltClickFindsTheSelection)
{
    TableFixture<> f(nTable::kSelectSingle, false, 20);
    f.rows(10);
    f.draw();
    f.draw();
    ASSERT_TRUE(f.table->isVerticalBarShown());
    EXPECT_FALSE(f.table->isHorizontalBarShown());
    // The vertical bar takes 13 from the width of 200, and the rows are narrowed so that they
    // don't run underneath it.
    EXPECT_EQ(f.table->getRowView(0)->getViewRect().width(), 200 - 13);
    f.table->selectRow(8);
    // Alt held on the bar: scroll to the selected row instead of dragging.
    EXPECT_EQ(f.bench.down(10 + 195, 20 + 50, kLButton | kAlt), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    f.bench.up(10 + 195, 20 + 50, kLButton | kAlt);
    EXPECT_FALSE(f.table->isDraggingVerticalBar());
    f.draw();
    EXPECT_TRUE(f.table->isRowFullyVisible(8));
    // Row 8 lies at 160 to 180 and the content can scroll by no more than 200 - 100 = 100. The row
    // therefore ends at 80 and can't be brought to the top.
    EXPECT_EQ(f.table->getRowView(8)->getViewRect().bottom, 80);  // the content ends with row 9
    EXPECT_EQ(f.selected(), rowsOf({8}));
}

TEST(TableBars, ScrollToRowAndFullVisibility)
{
    TableFixture<> f(nTable::kSelectSingle, false, 20);
    f.rows(10);
    f.draw();
    f.draw();
    // Rows 0 to 4 fill the visible 100 exactly, and touching the lower edge still counts as fully
    // visible. Row 5 starts at that edge, and row 10 doesn't exist, so both give false.
    EXPECT_TRUE(f.table->isRowFullyVisible(4));
    EXPECT_FALSE(f.table->isRowFullyVisible(5));
    EXPECT_FALSE(f.table->isRowFullyVisible(10));
    f.table->scrollToRow(3);
    f.draw();
    EXPECT_EQ(f.table->getRowView(3)->getViewRect().top, 0);
    // Scrolled by 60, the table shows 60 to 160, and row 7 ends exactly at 160.
    EXPECT_TRUE(f.table->isRowFullyVisible(7));
}

// ---- popped-up views -------------------------------------------------------------------------
TEST(TablePopups, TheInsertMarkerAsksForARow)
{
    TableFixture<> f(nTable::kSelectSingle, true, 8);
    f.rows(2);
    // Without an insert-action view the click is taken and nothing else happens.
    EXPECT_EQ(f.bench.down(10 + 100, 20 + 50, kLButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(f.table->insertRequests, 0);
    EXPECT_FALSE(f.table->isMouseBusy());

    auto* probe = new PopupProbe(f.table);
    // The table hands the press to the view it pops up and returns that view's answer, so this
    // value comes back from the click below.
    probe->answer = kMouseEventHandled;
    f.table->setInsertActionView(probe);
    // The Apple modifier is held here on purpose: the popped-up view must receive the press with
    // the left button alone, as checked further down.
    EXPECT_EQ(f.bench.down(10 + 100, 20 + 50, kLButton | kApple), kMouseEventHandled);
    f.bench.up(10 + 100, 20 + 50, kLButton);
    EXPECT_EQ(f.table->insertRequests, 1);
    EXPECT_EQ(probe->downs, 1);
    EXPECT_EQ(probe->popupRow, 2);  // the row to come
    EXPECT_TRUE(probe->popupActive);
    EXPECT_TRUE(probe->attachedThen);
    EXPECT_EQ(probe->buttonsThen, kLButton);
    // The frame point 110, 70 less the table's origin of 10, 20. The popped-up view is placed
    // there with a size of 1 by 1.
    EXPECT_EQ(probe->pointThen, CPoint(100, 50));
    EXPECT_EQ(probe->getViewRect(), CRect(100, 50, 101, 51));
    EXPECT_FALSE(f.table->isChild(probe));  // taken out again, not released
    // The row and the active flag last only as long as the popup does. The probe saw row 2 and an
    // active popup, and afterwards both are back to their idle values.
    EXPECT_EQ(f.table->getPopupRow(), -1);
    EXPECT_FALSE(f.table->isPopupActive());
    EXPECT_FALSE(f.table->isMouseBusy());
}

// A context click settles the selection before the view pops up, so the view acts on what the user
// sees. On a selected row the whole selection is kept, which lets a menu work on several rows, and
// on another row the selection becomes that row alone.
TEST(TablePopups, AContextClickSelectsTheRowAndPopsTheContextViewUp)
{
    TableFixture<> f(nTable::kSelectMultiple, false, 8);
    f.table->addTextColumn(0, 1, 0, "t", 0, 100);
    f.rows(5);
    auto* probe = new PopupProbe(f.table);
    f.table->setRowContextView(probe);
    f.click(0);
    f.click(1, kLButton | kReset);
    ASSERT_EQ(f.selected(), rowsOf({0, 1}));
    // On a selected row the selection stays.
    EXPECT_EQ(f.click(1, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(f.selected(), rowsOf({0, 1}));
    EXPECT_EQ(probe->popupRow, 1);
    EXPECT_TRUE(probe->popupActive);
    // Elsewhere the row is selected alone first; the command click counts as a context click.
    f.click(3, kLButton | kApple);
    EXPECT_EQ(f.selected(), rowsOf({3}));
    EXPECT_EQ(f.table->contextRows, (std::vector<int>{1, 3}));
    EXPECT_EQ(probe->downs, 2);
    // A popup closed without a choice leaves no popup open.
    EXPECT_FALSE(f.table->isPopupActive());
    EXPECT_EQ(f.table->getPopupRow(), -1);
    // An invisible context view is not popped up.
    probe->setVisible(false);
    EXPECT_EQ(f.click(2, kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(probe->downs, 2);
    // The table still reports the context row for the third click although nothing pops up. Only
    // the press on the invisible view is left out.
    EXPECT_EQ(f.table->contextRows.size(), 3u);
}

// A menu that notes whether the table's popup was open while it was chosen from.
class ContextMenu : public COptionMenu {
public:
    ContextMenu(nTable* table) : COptionMenu(CRect(), table, 77), table(table) {}
    // The popup's state is noted before the base class runs, because the table has closed the
    // popup by the time the click returns and the test can look.
    void takeFocus() override
    {
        activeWhileOpen = table->isPopupActive();
        rowWhileOpen = table->getPopupRow();
        COptionMenu::takeFocus();
    }
    nTable* table;
    bool activeWhileOpen = false;
    // Starts at -2 because the table uses -1 for no popup row, so a menu that was never opened can
    // be told from one opened without a row.
    int rowWhileOpen = -2;
};

TEST(TablePopups, AContextMenuChoiceReachesTheTableAndEndsThePopup)
{
    TableFixture<> f(nTable::kSelectSingle, false);
    f.rows(3);
    auto* menu = new ContextMenu(f.table);
    menu->addEntry("Copy");
    menu->addEntry("Paste");
    f.table->setRowContextView(menu);
    // The choice has to be queued before the click, since the menu opens and closes within it.
    // Entries count from 0, so 1 is "Paste".
    f.bench.services.popup.queueChoice({1});
    f.click(2, kRButton);
    EXPECT_TRUE(menu->activeWhileOpen);
    EXPECT_EQ(menu->rowWhileOpen, 2);
    EXPECT_EQ(menu->getLastResult(), 1);
    EXPECT_FALSE(f.table->isPopupActive());
    // Cancelling must clean up as a choice does: the popup is closed, its row is back to -1, and
    // the row clicked stays selected.
    f.bench.services.popup.queueCancel();
    f.click(1, kRButton);
    EXPECT_EQ(f.bench.services.popup.opened.size(), 2u);
    EXPECT_FALSE(f.table->isPopupActive());
    EXPECT_EQ(f.table->getPopupRow(), -1);
    EXPECT_EQ(f.selected(), rowsOf({1}));
}

// ---- the table as a view ---------------------------------------------------------------------
TEST(TableView, DropsAreRefusedAndLookupsStopAtTheTable)
{
    TableFixture<> f;
    f.table->addValueColumn(0, 1, false, 1, 1, 0, true, 0, 100);
    // Has to be set before the rows are built, because it gives each probe cell its handler when
    // the cell is made.
    f.table->onProbe = [&](ProbeCell* cell) {
        cell->onWheelTurn = [&](const CPoint&) {
            EXPECT_NE(f.table->getViewAt(CPoint(10 + 5, 20 + 5)), f.table);  // forwarding: the cells count
        };
    };
    f.table->probeRows = true;
    f.rows(2);
    EXPECT_EQ(f.table->onDragEnter(nullptr, CPoint(20, 30)), 0);
    EXPECT_EQ(f.table->onDragMove(nullptr, CPoint(20, 30)), 0);
    f.table->onDragLeave(nullptr, CPoint(20, 30));
    // A lookup from outside ends at the table even when a deep search is asked for, so the cells
    // stay hidden from the frame. Rows are found with getRowAt instead: y 45 is 25 below the
    // table's top and therefore in row 1.
    EXPECT_EQ(f.table->getViewAt(CPoint(20, 30)), f.table);
    EXPECT_EQ(f.table->getViewAt(CPoint(20, 30), true), f.table);
    EXPECT_EQ(f.table->getRowAt(CPoint(20, 45)), f.table->getRowView(1));
    // With both scroll directions off the table has no use for the wheel itself, so the turn can
    // go on to the cell under the mouse.
    f.table->setVerticalScrollEnabled(false);
    f.table->setHorizontalScrollEnabled(false);
    EXPECT_TRUE(f.bench.wheel(10 + 170, 20 + 5, 1));
    EXPECT_TRUE(f.table->isTypeOf("nTable"));
    EXPECT_TRUE(f.table->isTypeOf("nPage"));
}

// The settings are kept by the table and passed to the cells, both those that exist and those
// built later. Being disabled combines with the column's own read-only state: enabling the table
// again frees the first column, while the read-only one stays disabled.
TEST(TableView, SettingsReachEveryCell)
{
    TableFixture<> f;
    f.table->addValueColumn(0, 1, false, 1, 1, 0, true, 0, 50);
    f.table->addValueColumn(1, 10, true, 1, 1, 0, true, 50, 50);
    f.rows(2);
    auto value = [&](int row, int cell) { return dynamic_cast<CTTText*>(f.table->getRowView(row)->getCells()[cell]); };
    EXPECT_FALSE(value(0, 0)->isDisabled());
    EXPECT_TRUE(value(0, 1)->isDisabled());  // read-only
    EXPECT_TRUE(value(0, 0)->isHidingEnabled());
    f.table->setWheelInc(0.25f);
    f.table->setHideMouse(false);
    f.table->setDisabled(true);
    for (int row : {0, 1})
        for (int cell : {0, 1}) {
            EXPECT_EQ(value(row, cell)->getWheelInc(), 0.25f);
            EXPECT_FALSE(value(row, cell)->isHidingEnabled());
            EXPECT_TRUE(value(row, cell)->isDisabled());
        }
    f.table->setDisabled(false);
    EXPECT_FALSE(value(1, 0)->isDisabled());
    EXPECT_TRUE(value(1, 1)->isDisabled());
    // New rows take the settings too.
    f.rows(3);
    EXPECT_EQ(value(2, 0)->getWheelInc(), 0.25f);
    EXPECT_FALSE(value(2, 0)->isHidingEnabled());
}

// Tab goes along the row and from its last cell to the first cell of the next row. The selection
// follows the focus, so the row being edited is the one selected.
TEST(TableView, TabbingMovesThroughTheCellsAndSelectsTheirRow)
{
    TableFixture<> f(nTable::kSelectSingle, false);
    f.table->addValueColumn(0, 1, false, 1, 1, 0, true, 0, 50);
    f.table->addValueColumn(1, 10, false, 1, 1, 0, true, 50, 50);
    f.rows(3);
    f.table->selectRow(-1);
    auto cell = [&](int row, int c) { return f.table->getRowView(row)->getCells()[size_t(c)]; };
    f.bench.frame->setFocusView(cell(0, 0));
    f.bench.key(VKEY_TAB);
    EXPECT_EQ(f.bench.frame->getFocusView(), cell(0, 1));
    EXPECT_EQ(f.selected(), rowsOf({0}));
    f.bench.key(VKEY_TAB);
    EXPECT_EQ(f.bench.frame->getFocusView(), cell(1, 0));
    EXPECT_EQ(f.selected(), rowsOf({1}));
    // From outside the table nothing is tabbed into.
    EXPECT_FALSE(f.table->advanceNextFocusView(nullptr));
}

// ---- rebuilds and mouse handlers -------------------------------------------------------------
TEST(TableRebuilds, NoRebuildRunsInsideAMouseHandler)
{
    TableFixture<> f;
    f.table->probeRows = true;
    f.table->onProbe = [&](ProbeCell* cell) {
        cell->onDown = [&](CPoint&, const CButtonState&) {
            // As if the display thread drew while the click is handled.
            f.table->setRowCount(1);
            f.table->refresh(false, false);
            // Counted inside the handler, so a rebuild by the draw right below can't be confused
            // with one made before the click.
            const int before = f.table->rebuilds.load();
            f.draw();
            EXPECT_EQ(f.table->rebuilds.load(), before);
            EXPECT_TRUE(f.table->isRowsDirty());
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        };
    };
    f.rows(3);
    const int before = f.table->rebuilds.load();
    f.click(2, kLButton, 170);
    EXPECT_EQ(f.table->getRowViews().size(), 3u);  // the row clicked is still there
    f.draw();
    EXPECT_EQ(f.table->rebuilds.load(), before + 1);
    EXPECT_EQ(f.table->getRowViews().size(), 1u);
}

// A value column with a tag per row gives row 1 the tag 100 + 1 = 101, which is the text changed
// here. The cells must show it at once, without a draw.
TEST(TableRebuilds, RefreshingAllCellsFetchesTheirTextsAgain)
{
    TableFixture<> f(nTable::kSelectSingle, false);
    f.table->addValueColumn(0, 100, false, 1, 1, 0, true, 0, 100);
    f.rows(2);
    f.bench.editor.setText(101, "changed");
    EXPECT_TRUE(f.table->refreshAllCells());
    EXPECT_EQ(dynamic_cast<CTTText*>(f.table->getRowView(1)->getCells()[0])->getText(), "changed");
}

// A listener that rebuilds the table at once whenever a value changes.
class RefreshingListener : public RecordingListener {
public:
    void valueChanged(CControl* control) override
    {
        RecordingListener::valueChanged(control);
        // Null until the test has built its first rows, and null again at the end, so the listener
        // interferes only in between.
        if (table) {
            // Marks the columns as changed too, so the cells themselves would be replaced,
            // including the button that is just reporting its value.
            table->markColumnsChanged();
            table->refresh(true, true);
        }
    }
    nTable* table = nullptr;
};

TEST(TableRebuilds, ARefreshAskedForByAClickedCellWaitsForTheNextDraw)
{
    ControlBench bench;
    RefreshingListener listener;
    // Built by hand rather than by the fixture, because the table has to get its own listener when
    // it is constructed.
    auto* table = bench.attach(new ProbeTable(CRect(10, 20, 210, 120), bench.frame, 900, &listener, &bench.editor, 20,
        2, fakeFont(), 8, false, nTable::kSelectSingle, kHighlight, kSelectionFill, kSeparator));
    table->addButtonColumn(0, 300, "Go", 1, 1, true, 0, 60);
    table->setRowCount(2);
    table->refresh(false, true);
    listener.table = table;
    const int before = table->rebuilds.load();
    // The kick button tells the listener on its release, and goes on working after that.
    EXPECT_EQ(bench.down(30, 20 + 30, kLButton), kMouseEventHandled);
    bench.up(30, 20 + 30, kLButton);
    // The button reports 1 and then 0 on the release, between the begin and end of one edit, and
    // the listener asks for a rebuild on both. The cell has to survive the first request to send
    // the rest, and the two requests together cost a single rebuild.
    EXPECT_EQ(listener.values(), (std::vector<float>{1, 0}));
    EXPECT_EQ(listener.kinds(), "BVVE");
    EXPECT_EQ(table->rebuilds.load(), before);
    EXPECT_TRUE(table->isRowsDirty());
    bench.record(table);
    EXPECT_EQ(table->rebuilds.load(), before + 1);
    // Outside a mouse event the refresh is at once.
    listener.table = nullptr;
    table->refresh(false, true);
    EXPECT_EQ(table->rebuilds.load(), before + 2);
}

// A frame must not wait for whoever holds the mutex. It draws the old rows and leaves the dirty
// flag set, so the first draw after the unlock makes up for the rebuild.
TEST(TableRebuilds, WhileTheMutexIsHeldAFrameDrawsTheOldRows)
{
    TableFixture<> f;
    f.rows(2);
    f.table->setRowCount(4);
    f.table->refresh(false, false);
    f.table->lock();
    f.draw();
    EXPECT_EQ(f.table->getNbViews(), 3);  // two rows and the marker
    EXPECT_TRUE(f.table->isRowsDirty());
    f.table->unlock();
    f.draw();
    EXPECT_EQ(f.table->getRowViews().size(), 4u);
}

// A listener that comes back to the table when an edit ends.
class ReenteringListener : public RecordingListener {
public:
    void controlEndEdit(CControl* control) override
    {
        RecordingListener::controlEndEdit(control);
        // Calls back into the table while it is ending the drag of a removed cell. The table must
        // be ready for such calls when it reports the end, and row 0 still exists at that point.
        if (table)
            table->setCellValue(0, 100, 0.25f);
    }
    nTable* table = nullptr;
};

// A refresh that asks for an immediate rebuild doesn't wait for a drag between mouse events. The
// dragged cell goes with its row, so the table itself has to close the edit: without the end, the
// listener would be left with a begin that never finishes.
TEST(TableRebuilds, ARefreshDuringADragEndsItAfterTheRebuild)
{
    ControlBench bench;
    ReenteringListener listener;
    auto* table = bench.attach(new nTable(CRect(10, 20, 210, 120), bench.frame, 900, &listener, &bench.editor, 20, 2,
        fakeFont(), 8, false, nTable::kSelectSingle, kHighlight, kSelectionFill, kSeparator));
    listener.table = table;
    table->addValueColumn(0, 100, false, 1, 1, 0, true, 0, 100);
    table->setRowCount(2);
    table->refresh(false, true);
    EXPECT_EQ(bench.down(30, 20 + 30, kLButton), kMouseEventHandled);  // a drag on row 1's value
    EXPECT_EQ(listener.kinds().substr(0, 1), "B");
    table->setRowCount(1);  // row 1 goes
    table->refresh(false, true);
    EXPECT_EQ(listener.kinds().back(), 'E');
    EXPECT_FALSE(table->hasPendingMouseUp());
    EXPECT_EQ(table->getRowViews().size(), 1u);
    // Taken after the forced end, so any event from the move or the release would show as a larger
    // number.
    const size_t events = listener.events().size();
    bench.move(30, 20 + 60, kLButton);
    bench.up(30, 20 + 60, kLButton);
    EXPECT_EQ(listener.events().size(), events);  // the removed cell hears nothing more
}

// The counterpart to the test above: a rebuild that only a draw would start is put off for as long
// as the drag lasts, so the user keeps hold of the cell. The edit ends with the real release, and
// the next draw rebuilds.
TEST(TableRebuilds, ADrawingRebuildWaitsWhileACellIsDragged)
{
    TableFixture<> f(nTable::kSelectSingle, false);
    f.table->addValueColumn(0, 100, false, 1, 1, 0, true, 0, 100);
    f.rows(2);
    const int before = f.table->rebuilds.load();
    f.bench.down(30, 20 + 30, kLButton);
    f.table->markColumnsChanged();  // the cells would be built anew
    f.draw();
    f.bench.move(30, 20 + 35, kLButton);
    f.draw();
    EXPECT_EQ(f.table->rebuilds.load(), before);
    EXPECT_TRUE(f.table->isRowsDirty());
    EXPECT_EQ(f.bench.listener.kinds().find('E'), std::string::npos);
    f.bench.up(30, 20 + 35, kLButton);
    EXPECT_EQ(f.bench.listener.kinds().back(), 'E');
    f.draw();
    EXPECT_EQ(f.table->rebuilds.load(), before + 1);
    EXPECT_FALSE(f.table->hasPendingMouseUp());
}

// ---- the lazy table --------------------------------------------------------------------------
TEST(LazyTable, APoolOfRowViewsRelabelledWhileScrolling)
{
    TableFixture<ProbeLazyTable> f(nTable::kSelectSingle, false, 200);
    f.table->addRowNumberColumn(0, 1, 0, false, 0, 40);
    f.table->addRowNumberColumn(1, 1, 0, true, 40, 40);
    f.table->addTextColumn(2, 1, 0, "fixed", 80, 40);
    f.table->addValueColumn(3, 1000, false, 1, 1, 0, true, 120, 40);
    f.rows(100);
    f.draw();
    f.draw();
    EXPECT_EQ(f.table->getPoolSize(), 6);  // ceil(100 / 20) + 1
    EXPECT_EQ(f.table->getRowViews().size(), 6u);
    auto text = [&](nTableRow* row, int cell) {
        // A relabelled row takes its new texts only when it is drawn, so reading a label without
        // this could return the text of the row shown before.
        f.bench.record(row);  // takes the pending texts
        return dynamic_cast<ZebTextLabel*>(row->getCells()[size_t(cell)])->getLabelText();
    };
    nTableRow* first = f.table->getRowViews()[0];
    EXPECT_EQ(text(first, 0), "1");
    f.table->scrollToRow(50);
    f.draw();
    nTableRow* shown = f.table->getRowView(50);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getViewRect().top, 0);
    // The two number columns differ only in where they start: row 50 reads 51 in the first and 50
    // in the second.
    EXPECT_EQ(text(shown, 0), "51");
    EXPECT_EQ(text(shown, 1), "50");
    EXPECT_EQ(text(shown, 2), "fixed");
    // The tag follows the row too, 1000 + 50. A cell of another type yields 0, so the check fails
    // instead of making a wrong cast.
    EXPECT_EQ(shown->getCells()[3]->isTypeOf("CTTText") ? static_cast<CControl*>(shown->getCells()[3])->getTag() : 0,
        1050);
    // A row scrolled out of the pool has no view, so callers must expect null here even for a
    // valid row number.
    EXPECT_EQ(f.table->getRowView(0), nullptr);
    EXPECT_FALSE(f.table->isRowFullyVisible(0));
    f.table->setCellText(0, -1, "gone");  // no view: left alone
    f.table->setRowValue(0, 1);
    // Past the end the pool stops at the last row.
    f.table->setVerticalScroll(1.5f);
    f.draw();
    nTableRow* last = f.table->getRowView(99);
    ASSERT_NE(last, nullptr);
    // The position is limited to 1, which scrolls by 2000 - 100 = 1900. Row 99 lies at 1980 to
    // 2000 and so ends at the table's lower edge.
    EXPECT_EQ(last->getViewRect().bottom, 100);
    EXPECT_FALSE(last->hasSeparator());
    EXPECT_EQ(f.table->getVerticalPosition(), 1.f);
    EXPECT_EQ(f.table->getRowViews().size(), 6u);
}

// The selection is stored by row number, because a view may stand for a different row after a
// scroll. If the mark stayed with the view, row 1's selection would turn up on some row around 20.
TEST(LazyTable, SelectionFollowsTheRowsNotTheViews)
{
    TableFixture<ProbeLazyTable> f(nTable::kSelectMultiple, true, 200);
    f.table->addTextColumn(0, 1, 0, "t", 0, 100);
    f.rows(30);
    f.draw();
    f.draw();
    f.table->selectRow(1);
    f.table->scrollToRow(20);
    f.draw();
    EXPECT_EQ(f.shown(), rowsOf({}));
    f.click(21);
    EXPECT_EQ(f.selected(), rowsOf({21}));
    f.table->setVerticalScroll(0);
    f.draw();
    // Row 21 is still selected but has no view at the top of the content, so no view may show a
    // mark.
    EXPECT_EQ(f.shown(), rowsOf({}));
    f.table->scrollToRow(20);
    f.draw();
    EXPECT_EQ(f.shown(), rowsOf({21}));
    // The insert row follows the last row.
    f.table->setVerticalScroll(1);
    f.draw();
    ASSERT_NE(f.table->getRowView(29), nullptr);
    // Thirty rows and the insert row make 620, scrolled by 520. Row 29 therefore ends at 600 - 520
    // = 80, and the marker fills the last 20.
    EXPECT_EQ(f.table->getRowView(29)->getViewRect().bottom, 80);
    nTableInsert* marker = f.table->getInsertMarker();
    ASSERT_TRUE(f.table->isChild(marker));
    EXPECT_EQ(marker->getViewRect().top, f.table->getRowView(29)->getViewRect().bottom);
}

TEST(LazyTable, AResizedTableGetsAPoolThatFits)
{
    TableFixture<ProbeLazyTable> f(nTable::kSelectSingle, false, 200);
    f.table->addRowNumberColumn(0, 1, 0, false, 0, 40);
    f.rows(100);
    f.draw();
    ASSERT_EQ(f.table->getRowViews().size(), 6u);
    f.table->setViewSize(CRect(10, 20, 250, 220));  // 200 high
    EXPECT_TRUE(f.table->isRowsDirty());
    f.draw();
    // The new height of 200 holds ten rows, plus the spare one. The size change only marks the
    // rows, and the pool grows at the draw.
    EXPECT_EQ(f.table->getRowViews().size(), 11u);
    EXPECT_EQ(f.table->getRowView(0)->getViewRect().width(), 240 - 13);
}
