// Table rows (cells by column kind, refreshing, selection colours, decorations), text cells,
// headings and the heading container; the name-text and toggle cells.
#include <cstring>

#include "Buttons.h"
#include "CDIB.h"
#include "Menus.h"
#include "NameTexts.h"
#include "StrokedButtons.h"
#include "TableFixture.h"
#include "ValueText.h"

using namespace tabletest;

namespace {

// Records which row the table said was current when a display text was asked for.
class RowAwareEditor : public FakeEditor {
public:
    // Notes the tag together with the row the table calls current at that moment, then lets
    // FakeEditor supply the text. The lock covers only the note, so FakeEditor runs outside it.
    void getDisplayText(int32_t tag, char* text, size_t textSize, int32_t variant, int32_t precision) override
    {
        if (table) {
            std::lock_guard<std::mutex> lock(mutex);
            asked.emplace_back(tag, table->getCurrentRow());
        }
        FakeEditor::getDisplayText(tag, text, textSize, variant, precision);
    }
    // Hands back a copy made under the lock, so a test can search it freely while later requests
    // go on appending to the original.
    std::vector<std::pair<int32_t, int>> askedRows()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return asked;
    }
    // Null until the test sets it, which it can do only after building the table, because the
    // table's constructor takes this editor. Requests made before that are answered but not noted.
    nTable* table = nullptr;

private:
    std::mutex mutex;
    std::vector<std::pair<int32_t, int>> asked;
};

// A control that counts the values it is given.
class CountingControl : public CControl {
public:
    CountingControl() : CControl(CRect()) {}
    void setValue(float v) override
    {
        // Counts each call, even one that repeats the current value, so the number tells how many
        // cells matched and not how often the value changed.
        ++sets;
        CControl::setValue(v);
    }
    void draw(CDrawContext*) override {}
    int sets = 0;
};

// One column of every kind, 20 wide each, tags 100, 110, ... (tag per row on the even ones).
void addEveryKind(nTable& t)
{
    // The flag after the alignment sets the counting base: with false the row at index 2 reads
    // "3", with true it reads "2". Tests rely on cell i sitting at x = 20 * i, so a new column
    // belongs at the end.
    t.addRowNumberColumn(0, 0xff000001, 0, false, 0, 20);
    t.addRowNumberColumn(1, 0xff000002, 0, true, 20, 20);
    t.addTextColumn(2, 0xff000003, 1, "fixed", 40, 20);
    t.addNameColumn(3, 130, false, 0xff000004, 0, false, 60, 20);
    t.addValueColumn(4, 140, false, 0xff000005, 0x2e6288, 2, true, 80, 20);
    t.addSelectorColumn(5, 150, false, 0xff000006, 1, false, 100, 20);
    t.addToggleColumn(6, 160, false, 0xff000007, 0xff000070, true, 120, 20);
    t.addLinkColumn(7, 170, false, 0xff000008, 0xff000080, false, 140, 20);
    // The doubled backslash puts a backslash and the letter n into the string, not a line break.
    // The menu splits its entries at that pair, which gives "One" and "Two".
    t.addMenuColumn(8, 180, "One\\nTwo", 0xff000009, 0, true, 160, 20);
    t.addButtonColumn(9, 190, "Go", 0xff00000a, 0, false, 180, 20);
}

// Draws the cell first because a label swaps in a new text only while drawing; without the draw
// this would return the previous text. The cell must be a ZebTextLabel, since the cast result is
// used directly.
std::string labelText(ControlBench& bench, CView* cell)
{
    bench.record(cell);  // takes a pending text
    return dynamic_cast<ZebTextLabel*>(cell)->getLabelText();
}

} // namespace

// ---- cells -----------------------------------------------------------------------------------
TEST(TableRowCells, OneCellPerColumnKind)
{
    TableFixture<> f(nTable::kSelectSingle, false);
    addEveryKind(*f.table);
    f.table->addTextColumn(10, 1, 0, "hidden", 200, 0);  // width 0: no cell
    f.rows(3);
    // Row 2 rather than row 0, so that tags counted per row differ from their base: 140 becomes
    // 142 and 160 becomes 162, while a fixed tag such as 150 stays as it is.
    nTableRow* row = f.table->getRowView(2);
    const std::vector<CView*> cells = row->getCells();
    ASSERT_EQ(cells.size(), 10u);
    // What a cell has to be: its class, its tag (-1 for plain labels, which belong to no
    // parameter) and whether it is drawn smaller than its column.
    struct Expect {
        const char* type;
        int32_t tag;
        bool inset;
    };
    // In column order, so entry i describes cell i. The zero-width column added last has no entry,
    // because it yields no cell.
    const Expect expect[] = {
        {"ZebTextLabel", -1, false},
        {"ZebTextLabel", -1, false},
        {"ZebTextLabel", -1, false},
        {"CNameTTText", 130, false},
        {"CTTText", 142, false},
        {"nSelector", 150, false},
        {"nBypassButton", 162, true},
        {"nLinkIconButton", 170, true},
        {"nOptionMenu", 182, false},
        {"nTTKickButton", 190, false},
    };
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(expect[i].type);
        CView* cell = cells[i];
        const std::string type = expect[i].type;
        // Labels, name texts, value texts and toggles are told apart by casts, the rest by the
        // type name they answer to. A value text must also fail the cast to a name text, so mixing
        // up those two kinds is noticed.
        bool ok = false;
        if (type == "ZebTextLabel")
            ok = dynamic_cast<ZebTextLabel*>(cell) != nullptr;
        else if (type == "CNameTTText")
            ok = dynamic_cast<CNameTTText*>(cell) != nullptr;
        else if (type == "CTTText")
            ok = dynamic_cast<CTTText*>(cell) && !dynamic_cast<CNameTTText*>(cell);
        else if (type == "nBypassButton")
            ok = dynamic_cast<nBypassButton*>(cell) != nullptr;
        else
            ok = cell->isTypeOf(expect[i].type);
        EXPECT_TRUE(ok);
        EXPECT_EQ(dynamic_cast<CControl*>(cell)->getTag(), expect[i].tag);
        // A cell is 18 high: the row height of 20 less the gap of 2. The toggle in column 6 is
        // inset by 2 on each side, so it goes from (120, 0, 140, 18) to (122, 2, 138, 16).
        CRect r(20.0 * i, 0, 20.0 * i + 20, 18);
        if (expect[i].inset)
            r.inset(2, 2);
        EXPECT_EQ(cell->getViewRect(), r);
        EXPECT_TRUE(row->containsCell(cell));
    }
    EXPECT_EQ(labelText(f.bench, cells[0]), "3");
    EXPECT_EQ(labelText(f.bench, cells[1]), "2");
    EXPECT_EQ(labelText(f.bench, cells[2]), "fixed");
    // Two entries show that the menu text was split. The disabled colour is the common grey here,
    // as the row is not selected.
    auto* menu = dynamic_cast<nOptionMenu*>(cells[8]);
    ASSERT_EQ(menu->getNbEntries(), 2);
    EXPECT_EQ(menu->getEntry(1)->getTitle(), "Two");
    EXPECT_EQ(menu->getDisabledColour(), 0xff808080u);
    auto* toggle = dynamic_cast<nBypassButton*>(cells[6]);
    EXPECT_EQ(toggle->getOnColour(), 0xff000007u);
    EXPECT_EQ(toggle->getOffColour(), 0xff000070u);
    EXPECT_EQ(toggle->getOffFill(), 0u);
    EXPECT_EQ(toggle->getFontSize(), mediumFontSize.load());
    EXPECT_EQ(toggle->shownText(), "\xC4\x84");
    EXPECT_EQ(dynamic_cast<nTTKickButton*>(cells[9])->getColour(), 0xff00000au);
    EXPECT_EQ(dynamic_cast<CNameTTText*>(cells[3])->faceColour(), 0xff000004u);
    // Only the cells count as contained: neither the row itself nor a null pointer may match.
    EXPECT_FALSE(row->containsCell(row));
    EXPECT_FALSE(row->containsCell(nullptr));
}

TEST(TableRowCells, ReadOnlyCellsAreDisabledAndKeepTheirColour)
{
    TableFixture<> f(nTable::kSelectSingle, false);
    f.table->addValueColumn(0, 10, true, 0xff123456, 0x2e6288, 0, false, 0, 50);
    f.table->addValueColumn(1, 20, false, 0xff654321, 0x2e6288, 0, false, 50, 50);
    f.rows(2);
    // Looks the cell up again at each call instead of keeping a pointer, so the checks stay valid
    // if selecting or disabling makes the table replace its cells.
    auto text = [&](int row, int cell) { return dynamic_cast<CTTText*>(f.table->getRowView(row)->getCells()[cell]); };
    // stateColours fills in two colours; only the first is compared here.
    auto number = [](CTTText* t) {
        uint32_t n = 0, u = 0;
        t->stateColours(n, u);
        return n;
    };
    EXPECT_TRUE(text(0, 0)->isDisabled());
    EXPECT_EQ(number(text(0, 0)), 0xff123456u);
    // The highlight wins over the column colour in the read-only cell as well as in the ordinary
    // one.
    f.table->selectRow(0);
    EXPECT_EQ(number(text(0, 0)), kHighlight);
    EXPECT_EQ(number(text(0, 1)), kHighlight);
    // In single selection mode choosing row 1 also deselects row 0, and that is the step under
    // test for row 0's cells.
    f.table->selectRow(1);
    // Deselected, the read-only cell shows its column colour again, not the grey of a disabled one.
    EXPECT_EQ(number(text(0, 0)), 0xff123456u);
    EXPECT_EQ(number(text(0, 1)), 0xff654321u);
    // Disabling the whole table does turn an ordinary value cell grey, unlike the read-only flag,
    // which leaves the column colour in place.
    f.table->setDisabled(true);
    EXPECT_EQ(number(text(0, 1)), 0xff808080u);
}

TEST(TableRowCells, SelectionColoursEveryKindOfCell)
{
    TableFixture<> f(nTable::kSelectMultiple, false);
    addEveryKind(*f.table);
    f.rows(2);
    nTableRow* row = f.table->getRowView(1);
    const std::vector<CView*> cells = row->getCells();
    // Reads nine colours in the same order as the list below. The menu and the kick button give
    // two each, because both of their colours have to follow the selection.
    auto colours = [&]() {
        std::vector<uint32_t> out;
        out.push_back(dynamic_cast<ZebTextLabel*>(cells[0])->getColour());
        out.push_back(dynamic_cast<ZebTextLabel*>(cells[2])->getColour());
        out.push_back(dynamic_cast<CNameTTText*>(cells[3])->faceColour());
        uint32_t n = 0, u = 0;
        dynamic_cast<CTTText*>(cells[4])->stateColours(n, u);
        out.push_back(n);
        out.push_back(dynamic_cast<nBypassButton*>(cells[6])->getOnColour());
        auto* menu = dynamic_cast<nOptionMenu*>(cells[8]);
        out.push_back(menu->getTextColour());
        out.push_back(menu->getDisabledColour());
        auto* kick = dynamic_cast<nTTKickButton*>(cells[9]);
        out.push_back(kick->getColour());
        out.push_back(kick->getPlainColour());
        return out;
    };
    // The column colours from addEveryKind, except the seventh, the menu's grey for its disabled
    // state. The last two are equal because the kick button starts with one colour for both of its
    // states.
    const std::vector<uint32_t> plain = {0xff000001, 0xff000003, 0xff000004, 0xff000005, 0xff000007, 0xff000009,
        0xff808080, 0xff00000a, 0xff00000a};
    EXPECT_EQ(colours(), plain);
    f.table->selectRow(1);
    EXPECT_TRUE(row->isSelected());
    // All nine turn into the highlight, including the menu's disabled colour, which would
    // otherwise stay grey in a selected row.
    EXPECT_EQ(colours(), std::vector<uint32_t>(plain.size(), kHighlight));
    EXPECT_EQ(dynamic_cast<nBypassButton*>(cells[6])->getOffColour(), 0xff000070u);  // the off colour stays
    // Row -1 clears the selection. Each cell must then return to its own column colour, so the row
    // may not forget those colours while it is highlighted.
    f.table->selectRow(-1);
    EXPECT_FALSE(row->isSelected());
    EXPECT_EQ(colours(), plain);
}

TEST(TableRowCells, RowsWithoutSelectionOrHighlightKeepTheirColours)
{
    {
        TableFixture<> f(nTable::kSelectNone, false);
        f.table->addTextColumn(0, 0xff000001, 0, "t", 0, 50);
        f.rows(1);
        // Asks the row directly instead of going through the table, so it is the row that has to
        // refuse when the mode is kSelectNone.
        f.table->getRowView(0)->setSelected(true);
        EXPECT_FALSE(f.table->getRowView(0)->isSelected());
    }
    ControlBench bench;
    // Built by hand because the fixture passes kHighlight each time. A highlight of 0 means that
    // the text keeps its colour: the row counts as selected, yet its label stays 0xff000001.
    auto* table = bench.attach(new nTable(CRect(0, 0, 200, 100), bench.frame, 1, &bench.listener, &bench.editor, 20,
        2, fakeFont(), 4, false, nTable::kSelectSingle, 0, kSelectionFill, kSeparator));
    table->addTextColumn(0, 0xff000001, 0, "t", 0, 50);
    table->setRowCount(1);
    table->refresh(false, true);
    table->selectRow(0);
    EXPECT_TRUE(table->getRowView(0)->isSelected());
    EXPECT_EQ(dynamic_cast<ZebTextLabel*>(table->getRowView(0)->getCells()[0])->getColour(), 0xff000001u);
}

TEST(TableRowCells, RefreshingGivesTheCellsTheirNewRow)
{
    // The fixture would wire the table to the bench's own editor, so the table is made here with
    // the editor that notes rows.
    ControlBench bench;
    RowAwareEditor editor;
    auto* table = bench.attach(new ProbeLazyTable(CRect(0, 0, 200, 100), bench.frame, 1, &bench.listener, &editor, 20,
        2, fakeFont(), 50, false, nTable::kSelectSingle, kHighlight, kSelectionFill, kSeparator));
    // Must come before the refresh below, or the requests made while the rows are built would go
    // unnoted and the check for (1001, 1) would fail.
    editor.table = table;
    table->addRowNumberColumn(0, 1, 0, false, 0, 40);
    table->addRowNumberColumn(1, 1, 0, true, 40, 40);
    table->addTextColumn(2, 1, 0, "fixed", 80, 40);
    table->addValueColumn(3, 1000, false, 1, 1, 0, true, 120, 40);
    table->addValueColumn(4, 2000, false, 1, 1, 0, false, 160, 40);
    table->setRowCount(50);
    table->refresh(false, true);
    // The second row view, first built for index 1. Giving it index 7 and refreshing its cells is
    // how a view is reused for another row without being rebuilt.
    nTableRow* row = table->getRowViews()[1];
    row->setRowIndex(7);
    row->refreshCells(row->getTag());
    const std::vector<CView*> cells = row->getCells();
    EXPECT_EQ(labelText(bench, cells[0]), "8");
    EXPECT_EQ(labelText(bench, cells[1]), "7");
    EXPECT_EQ(labelText(bench, cells[2]), "fixed");
    // The tag counted per row moves to 1000 + 7, while the fixed tag stays 2000.
    EXPECT_EQ(dynamic_cast<CControl*>(cells[3])->getTag(), 1007);
    EXPECT_EQ(dynamic_cast<CControl*>(cells[4])->getTag(), 2000);
    const auto asked = editor.askedRows();
    EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(1007, 7)), asked.end());
    // With a fixed tag the editor can tell rows apart only by the table's current row, so that
    // must already be 7 when the text is asked for.
    EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(2000, 7)), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(1001, 1)), asked.end());  // when built
    // The current row is set only for the time the cells are being worked on; afterwards it is
    // back to -1, meaning none.
    EXPECT_EQ(table->getCurrentRow(), -1);
}

TEST(TableRowCells, ValuesDefaultsAndTextsByTag)
{
    TableFixture<> f(nTable::kSelectSingle, false);
    f.table->addValueColumn(0, 100, false, 1, 1, 0, true, 0, 40);
    f.table->addValueColumn(1, 200, false, 1, 1, 0, false, 40, 40);
    f.table->addTextColumn(2, 1, 0, "old", 80, 40);
    f.table->addValueColumn(3, 200, false, 1, 1, 0, false, 120, 40);
    f.rows(3);
    nTableRow* row = f.table->getRowView(1);
    auto control = [&](int i) { return dynamic_cast<CControl*>(row->getCells()[size_t(i)]); };
    // Two columns share tag 200, so one call has to reach both. The first column carries 100 + 1
    // in this row and stays at 0.
    f.table->setCellValue(1, 200, 0.75f);
    EXPECT_EQ(control(0)->getValue(), 0.f);
    EXPECT_EQ(control(1)->getValue(), 0.75f);
    EXPECT_EQ(control(3)->getValue(), 0.75f);
    f.table->setCellValue(1, 101, 0.5f);  // tag per row: 100 + 1
    EXPECT_EQ(control(0)->getValue(), 0.5f);
    f.table->setCellDefault(1, 200, 0.3f);
    EXPECT_EQ(control(1)->getDefaultValue(), 0.3f);
    // No tag is given, so cells with different tags (101 and 200) all take the value.
    f.table->setRowValue(1, 0.9f);
    EXPECT_EQ(control(0)->getValue(), 0.9f);
    EXPECT_EQ(control(3)->getValue(), 0.9f);
    // Text cells carry the tag -1 and are addressed by it. Row 0 keeps "old", which shows that the
    // row number is respected too.
    f.table->setCellText(1, -1, "new");
    EXPECT_EQ(labelText(f.bench, row->getCells()[2]), "new");
    EXPECT_EQ(labelText(f.bench, f.table->getRowView(0)->getCells()[2]), "old");
    CountingControl counter;
    // The control passed in receives the value once for each cell with a matching tag. Two cells
    // carry 200, hence two calls.
    row->setValueForCells(&counter, 200, 0.4f);
    EXPECT_EQ(counter.sets, 2);
    EXPECT_EQ(counter.getValue(), 0.4f);
    // A null control must be accepted; the test only needs the call to return.
    row->setValueForCells(nullptr, 200, 0.4f);
    EXPECT_EQ(row->getTableFrameRect(), CRect(10, 20, 210, 120));
    EXPECT_EQ(row->getValue(), 1.f);
    EXPECT_EQ(row->getTag(), -1);
}

// ---- row decorations -------------------------------------------------------------------------
TEST(TableRowDrawing, SelectionSeparatorsAndDropBarsOnTheGLContextOnly)
{
    TableFixture<> f(nTable::kSelectMultiple, false);
    f.table->addTextColumn(0, 1, 0, "t", 0, 100);
    f.rows(5);
    f.table->selectRow(1);
    f.table->setRowSelected(3, true);
    f.table->getRowView(2)->setDropIndicator(nTableRow::kDropBottom);
    f.table->getRowView(0)->setDropIndicator(nTableRow::kDropTop);
    // Rows draw their selection, separators and drop bars only on a GL context, so a fake one
    // records the operations here.
    FakeGLContext gl(f.bench.frame->getViewRect(), 1, 1);
    f.table->draw(&gl);
    // The table's constants with their colour bytes in reverse order and full alpha: 0x102030
    // becomes 0xff302010, and 0xabcdef becomes 0xffefcdab.
    const CColor fill(0xff302010u), separator(0xff605040u), highlight(0xffefcdabu);
    std::vector<CRect> fills, bars;
    for (const auto& op : gl.opsOfKind("rect")) {
        if (op.style == kDrawFilled && op.fillColour == fill)
            fills.push_back(op.rect);
        if (op.style == kDrawFilled && op.fillColour == highlight)
            bars.push_back(op.rect);
    }
    // Row 1 from half a unit below its top; row 3 follows a bottom drop bar, so from one unit below.
    EXPECT_EQ(fills, (std::vector<CRect>{CRect(10, 40.5, 210, 60), CRect(10, 81, 210, 100)}));
    // A bar is 2 high and centred on the row edge: the bottom of row 2 is at 80, so it covers 79
    // to 81. Row 0 starts at the table's top, where centring would give 19 to 21, so its bar is
    // moved inside to 20 to 22.
    EXPECT_EQ(bars, (std::vector<CRect>{CRect(10, 20, 210, 22), CRect(10, 79, 210, 81)}));
    // Line heights in drawing order. Rows are 20 high from y = 20, so rows 0 to 3 end at 40, 60,
    // 80 and 100.
    std::vector<double> lines;
    for (const auto& op : gl.opsOfKind("line"))
        if (op.frameColour == separator)
            lines.push_back(op.rect.top);
    // The last row's bottom is the table's bottom: no line there.
    EXPECT_EQ(lines, (std::vector<double>{40, 60, 80, 100}));

    // Same table, same state, ordinary context: whatever is absent now is absent because of the
    // context alone.
    CRecordingDrawContext plain(f.bench.frame->getViewRect());
    f.table->draw(&plain);
    for (const auto& op : plain.opsOfKind("rect"))
        EXPECT_FALSE(op.fillColour == fill || op.fillColour == highlight);
    EXPECT_TRUE(plain.opsOfKind("line").empty());
}

TEST(TableRowDrawing, ADropBarAboveARowReachesIntoTheRowBefore)
{
    TableFixture<> f(nTable::kSelectSingle, false);
    f.rows(3);
    // Row 2 starts at 20 + 2 * 20 = 60, so its centred bar covers 59 to 61 and its first unit lies
    // in row 1.
    f.table->getRowView(2)->setDropIndicator(nTableRow::kDropTop);
    EXPECT_EQ(f.table->getRowView(2)->getDropIndicator(), nTableRow::kDropTop);
    FakeGLContext gl(f.bench.frame->getViewRect(), 1, 1);
    f.table->draw(&gl);
    bool found = false;
    for (const auto& op : gl.opsOfKind("rect"))
        if (op.style == kDrawFilled && op.fillColour == CColor(0xffefcdabu)) {
            EXPECT_EQ(op.rect, CRect(10, 59, 210, 61));
            // The right rectangle is not enough: with a clip starting at the row's own top of 60,
            // the upper half of the bar would be cut off.
            EXPECT_LE(op.clip.top, 59);
            found = true;
        }
    // Without this the test would also pass when no bar was drawn at all, since the loop would
    // check nothing.
    EXPECT_TRUE(found);
}

// ---- text cells and headings -----------------------------------------------------------------
TEST(TableTexts, APendingTextShowsAtTheNextDraw)
{
    ControlBench bench;
    auto* label = bench.attach(new ZebTextLabel(CRect(0, 0, 100, 20), "before", fakeFont(), 0, 10, 0xff000001));
    char text[] = "after";
    label->setText(text);
    // Both words have five letters, so the write fits the six-byte array. The label keeps its own
    // copy and must not depend on the caller's buffer after setText returns.
    std::strcpy(text, "XXXXX");
    label->setText("later");  // replaces the copy not yet shown
    // getLabelText gives the text on show, not the one waiting, so two calls to setText without a
    // draw leave it unchanged.
    EXPECT_EQ(label->getLabelText(), "before");
    bench.text.clear();
    bench.record(label);
    EXPECT_EQ(label->getLabelText(), "later");
    EXPECT_EQ(bench.text.texts(), std::vector<std::string>{"later"});
    // Null is a valid text and shows as an empty one after the next draw.
    label->setText(nullptr);
    bench.record(label);
    EXPECT_EQ(label->getLabelText(), "");
    label->setText("dropped with the label");  // freed by the destructor
}

TEST(TableHeadings, UpperCasedInAnOwnedCopyAsciiOnly)
{
    ControlBench bench;
    // A hex escape runs on for as long as hex digits follow. It ends properly here because "t" and
    // the space are not hex digits; a letter from a to f in that place would be swallowed.
    const char* literal = "gain \xC3\xA9t\xC3\xA9 q";  // "gain été q": read-only storage
    auto* heading = bench.attach(new nTableHeading(CRect(0, 4, 80, 15), &bench.listener, 5, fakeFont(), literal, 11,
        5, 0xff000001, 0xff000002, 0xff000003));
    EXPECT_EQ(std::string(literal), "gain \xC3\xA9t\xC3\xA9 q");
    // Only a to z change. The bytes of the accented letters pass through untouched, which keeps
    // the UTF-8 sequences whole.
    EXPECT_EQ(heading->getLabel(), "GAIN \xC3\xA9T\xC3\xA9 Q");
    EXPECT_EQ(nTableHeading::upperAscii(nullptr), "");
    // Upper-casing happens when the heading is made; a text set later is shown as given.
    heading->setText("renamed");
    bench.record(heading);
    EXPECT_EQ(heading->getLabel(), "renamed");
}

TEST(TableHeadings, ColoursAndTheSortMark)
{
    ControlBench bench;
    auto* heading = bench.attach(new nTableHeading(CRect(10, 4, 110, 15), &bench.listener, 5, fakeFont(), "ab", 11,
        5, 0xff000001, 0xff000002, 0xff000003));
    // The first colour is the plain one and the third the highlighted one. The learned colour
    // outranks the highlight, which is still on while it is tested.
    EXPECT_EQ(heading->faceColour(), 0xff000001u);
    heading->setHighlighted(true);
    EXPECT_EQ(heading->faceColour(), 0xff000003u);
    heading->setMIDILearned(true);
    EXPECT_EQ(heading->faceColour(), 0x489660u);
    heading->setMIDILearned(false);
    heading->setSortMark(true, false);
    bench.text.clear();
    bench.record(heading);
    auto calls = bench.text.calls();
    // One call for the label and one for the mark, in that order; the checks below depend on it.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "AB");
    EXPECT_EQ(calls[1].text, nTableHeading::kSortMark);
    // "AB" at size 11 is 11 wide with the fixed metrics; the mark starts 5 after it, at its top.
    EXPECT_EQ(calls[1].rect.left, 10 + 11 + 5);
    // The heading's view starts at y = 4, so the mark is expected one unit below that edge.
    EXPECT_EQ(calls[1].rect.top, 5);
    EXPECT_EQ(calls[1].colour, nTableHeading::kSortMarkColour);
    EXPECT_EQ(calls[1].size, 11);
    // The second argument selects the descending mark; only the text of the second call is
    // compared again.
    heading->setSortMark(true, true);
    bench.text.clear();
    bench.record(heading);
    EXPECT_EQ(bench.text.calls()[1].text, nTableHeading::kSortMarkDescending);
    // Pressed while highlighted: one unit lower.
    bench.down(20, 8, kLButton);
    bench.text.clear();
    bench.record(heading);
    // The heading's top is 4, and the press moves the label down to 5.
    EXPECT_EQ(bench.text.calls()[0].rect.top, 5);
    bench.up(20, 8, kLButton);
    // The heading behaves like a push button: 1 on the press, 0 on the release.
    EXPECT_EQ(bench.listener.values(), (std::vector<float>{1, 0}));
    // With the mark off, the label is the only text drawn.
    heading->setSortMark(false, false);
    bench.text.clear();
    bench.record(heading);
    EXPECT_EQ(bench.text.calls().size(), 1u);
}

// ---- the heading container -------------------------------------------------------------------
struct ContainerFixture {
    // The table's rectangle is in container coordinates: it starts at 25, just below the heading
    // bar, and its width of 220 is the container's full width (240 - 20).
    ContainerFixture()
    {
        container = bench.attach(new nTableContainer(CRect(20, 10, 240, 160), bench.frame, 33, &bench.listener,
            fakeFont(), 25, 4, 0xff402e16));
        table = new ProbeTable(CRect(0, 25, 220, 125), bench.frame, 900, &bench.listener, &bench.editor, 20, 2,
            fakeFont(), 8, false, nTable::kSelectSingle, kHighlight, kSelectionFill, kSeparator);
        container->addView(table);
        // Adding the table as a view only makes it a child. setTable connects it to the
        // container's column calls, which otherwise refuse to add anything.
        container->setTable(table);
    }
    ControlBench bench;
    nTableContainer* container;
    ProbeTable* table;
};

TEST(TableContainer, WithoutATableNothingIsAdded)
{
    ControlBench bench;
    auto* container = bench.attach(
        new nTableContainer(CRect(0, 0, 200, 100), bench.frame, 33, &bench.listener, fakeFont(), 25, 4, 0xff402e16));
    // Without a table there is nowhere to put a column: adding one returns -1, and adding a
    // heading returns null.
    EXPECT_EQ(container->addValueColumn(0, 1, false, 1, 1, 0, false, 0, 40, "Gain"), -1);
    EXPECT_EQ(container->addHeading("x", 0, false, 1, 1, 0, 40, 1), nullptr);
    EXPECT_EQ(container->getColumnCount(), 0);
    EXPECT_TRUE(container->getHeadings().empty());
    // Removing or moving a column that does not exist must simply return, without touching the
    // missing table.
    container->removeColumn(0);
    container->setColumnGeometry(0, 1, 2);
    EXPECT_EQ(container->getTable(), nullptr);
    EXPECT_EQ(container->getTag(), 33);
}

TEST(TableContainer, EveryColumnGetsAHeadingAtItsPlace)
{
    ContainerFixture f;
    // The result is the index the column ended up at, not the one asked for.
    EXPECT_EQ(f.container->addValueColumn(0, 100, false, 1, 1, 0, false, 0, 60, "Gain"), 0);
    EXPECT_EQ(f.container->addTextColumn(0, 1, 0, "t", 60, 50, "Name"), 0);  // in front
    // A position past the end is cut back to the end: 9 becomes 2 with two columns present. A
    // negative position is refused with -1 and adds neither a column nor a heading.
    EXPECT_EQ(f.container->addToggleColumn(9, 200, false, 1, 1, false, 110, 30, "On"), 2);
    EXPECT_EQ(f.container->addValueColumn(-1, 100, false, 1, 1, 0, false, 0, 60, "No"), -1);
    EXPECT_EQ(f.container->getColumnCount(), 3);
    const std::vector<nTableHeading*> headings = f.container->getHeadings();
    ASSERT_EQ(headings.size(), 3u);
    EXPECT_EQ(headings[0]->getLabel(), "NAME");
    EXPECT_EQ(headings[1]->getLabel(), "GAIN");
    EXPECT_EQ(headings[2]->getLabel(), "ON");
    // At the table's left edge plus the column's x, from the heading top, as tall as the text.
    const float h = float(mediumFontSize.load());
    // A heading is placed by its column's x and not by its index: "NAME" comes first in the list
    // but stands at 60, to the right of "GAIN" at 0.
    EXPECT_EQ(headings[0]->getViewRect(), CRect(60, 4, 110, 4 + h));
    EXPECT_EQ(headings[1]->getViewRect(), CRect(0, 4, 60, 4 + h));
    EXPECT_EQ(headings[2]->getViewRect(), CRect(110, 4, 140, 4 + h));
    EXPECT_EQ(headings[0]->faceColour(), nTableContainer::kHeadingColour);
    EXPECT_EQ(headings[0]->getTag(), -1);
    EXPECT_EQ(headings[0]->getListener(), nullptr);  // clicks on it reach no parameter
    // An own heading with a tag is found by it.
    nTableHeading* own = f.container->addHeading("sort", 3, true, 77, 0xff000003, 150, 40, 0xff000001);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(f.container->findHeading(77), own);
    EXPECT_EQ(f.container->findHeading(78), nullptr);
    EXPECT_TRUE(own->isHighlighted());
    // Unlike the headings made for columns, one added by itself reports its clicks to the
    // container's listener.
    EXPECT_EQ(own->getListener(), &f.bench.listener);
    f.container->setSortColumn(1, true);
    // Four headings: three from columns and the one added by itself, which must not get the mark
    // either.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(f.container->getHeadings()[i]->isSortMarkShown(), i == 1) << i;
    EXPECT_TRUE(f.container->getHeadings()[1]->isDescending());
    // The new text waits for a draw, hence the recording before the check, and it is not
    // upper-cased.
    f.container->setHeadingText(0, "Title");
    f.bench.record(f.container);
    EXPECT_EQ(f.container->getHeadings()[0]->getLabel(), "Title");
    // Only the left edge changes; the width of 30 is kept, so the heading runs from 120 to 150.
    f.container->moveHeading(2, 120);
    EXPECT_EQ(f.container->getHeadings()[2]->getViewRect(), CRect(120, 4, 150, 4 + h));
}

TEST(TableContainer, ARemovedColumnTakesItsHeadingAway)
{
    ContainerFixture f;
    f.container->addValueColumn(0, 100, false, 1, 1, 0, false, 0, 200, "A");
    f.container->addValueColumn(1, 200, false, 1, 1, 0, false, 200, 200, "B");  // the rows are 400 wide
    f.table->setRowCount(3);
    f.table->refresh(false, true);
    nTableHeading* gone = f.container->getHeadings()[0];
    // The test takes a reference of its own, so the heading can still be examined after the
    // container has let go of it.
    gone->remember();
    f.container->removeColumn(0);
    EXPECT_EQ(f.table->getColumnCount(), 1);
    EXPECT_EQ(f.container->getHeadings().size(), 1u);
    EXPECT_FALSE(f.container->isChild(gone));
    EXPECT_EQ(gone->getNbReference(), 1);  // released by the container, only the test holds it
    const CRect goneRect = gone->getViewRect();
    // Scrolling moves the remaining heading, not the removed one.
    f.table->removeColumn(0);
    // Swaps the column on the table itself, which leaves the container's heading alone. The new
    // column reaches to 400 in a table 220 wide, so the horizontal bar appears.
    f.table->addValueColumn(0, 200, false, 1, 1, 0, false, 200, 200);
    f.bench.record(f.container);
    f.bench.record(f.container);
    ASSERT_TRUE(f.table->isHorizontalBarShown());
    nTableHeading* kept = f.container->getHeadings()[0];
    const CCoord before = kept->getViewRect().left;
    f.table->setHorizontalScroll(1);
    f.bench.record(f.container);
    EXPECT_LT(kept->getViewRect().left, before);
    EXPECT_EQ(gone->getViewRect(), goneRect);
    // Gives back the reference taken above; it is the last one, so the heading goes away here.
    gone->forget();
}

TEST(TableContainer, ColumnGeometryMovesTheHeadingAndRebuildsTheCells)
{
    ContainerFixture f;
    f.container->addValueColumn(0, 100, false, 1, 1, 0, false, 0, 60, "A");
    f.container->addValueColumn(1, 200, false, 1, 1, 0, false, 60, 60, "B");
    f.table->setRowCount(2);
    f.table->refresh(false, true);
    // The column and its heading change at once, but the cells keep their old places until the
    // next draw rebuilds the dirty rows.
    f.container->setColumnGeometry(1, 80, 40);
    EXPECT_EQ(f.table->getColumns()[1].x, 80);
    EXPECT_EQ(f.container->getHeadings()[1]->getViewRect().left, 80);
    EXPECT_EQ(f.container->getHeadings()[1]->getViewRect().width(), 40);
    EXPECT_TRUE(f.table->isRowsDirty());
    f.bench.record(f.container);
    EXPECT_EQ(f.table->getRowView(0)->getCells()[1]->getViewRect(), CRect(80, 0, 120, 18));
}

TEST(TableContainer, HeadingsStayOverTheirColumnsAcrossARebuild)
{
    ContainerFixture f;
    f.container->addValueColumn(0, 100, false, 1, 1, 0, false, 0, 200, "A");
    f.container->addValueColumn(1, 200, false, 1, 1, 0, false, 200, 200, "B");
    f.table->setRowCount(3);
    f.table->refresh(false, true);
    f.bench.record(f.container);
    f.bench.record(f.container);
    ASSERT_TRUE(f.table->isHorizontalBarShown());
    // Zero means that the heading stands exactly over its column. The cell is fetched anew each
    // time because a rebuild may replace it. Unscrolled, both sides come to 200.
    auto gap = [&] {
        // The heading's left edge against its column's cell, in the container's coordinates.
        const CCoord cell = f.table->getViewRect().left + f.table->getRowView(0)->getViewRect().left +
                            f.table->getRowView(0)->getCells()[1]->getViewRect().left;
        return f.container->getHeadings()[1]->getViewRect().left - cell;
    };
    EXPECT_EQ(gap(), 0);
    f.table->setHorizontalScroll(0.5f);
    f.bench.record(f.container);
    // Makes sure that the view really scrolled; otherwise the zero gap below would prove nothing.
    EXPECT_LT(f.table->getHorizontalOffset(), 0);
    EXPECT_EQ(gap(), 0);
    f.table->refresh(true, false);
    f.bench.record(f.container);
    EXPECT_EQ(gap(), 0);
    // The gap is checked before and after the draw, so the headings may not run ahead of the rows
    // or lag behind them while the refresh is waiting.
    f.table->refresh(false, true);  // back to the start
    EXPECT_EQ(gap(), 0);
    f.bench.record(f.container);
    EXPECT_EQ(f.table->getHorizontalOffset(), 0);
    EXPECT_EQ(gap(), 0);
    // The columns now end at 220 + 100 = 320, still wider than the table.
    f.container->setColumnGeometry(1, 220, 100);
    f.bench.record(f.container);
    EXPECT_EQ(gap(), 0);
}

TEST(TableContainer, AResizeWaitsForTheNextDraw)
{
    ContainerFixture f;
    f.bench.record(f.container);
    const CDIB* bar = f.container->getBarBitmap();
    ASSERT_NE(bar, nullptr);
    // The new size is only stored: getViewSize already reports it, while getViewRect keeps the old
    // one until the draw.
    f.container->setViewSize(CRect(20, 10, 300, 200));
    CRect r;
    EXPECT_EQ(f.container->getViewSize(r), CRect(20, 10, 300, 200));
    EXPECT_EQ(static_cast<iControl*>(f.container)->getViewSize(), CRect(20, 10, 300, 200));
    EXPECT_EQ(f.container->getViewRect(), CRect(20, 10, 240, 160));
    // This area lies outside both the old and the new size. It still counts as needing an update
    // while a resize waits, since otherwise the draw that applies it might not come. After that
    // draw the same area is refused.
    EXPECT_TRUE(f.container->checkUpdate(CRect(400, 300, 410, 310)));
    auto context = f.bench.record(f.container);
    EXPECT_EQ(f.container->getViewRect(), CRect(20, 10, 300, 200));
    EXPECT_FALSE(f.container->isResizePending());
    EXPECT_FALSE(f.container->checkUpdate(CRect(400, 300, 410, 310)));
    EXPECT_TRUE(f.container->checkUpdate(CRect(30, 20, 40, 30)));
    ASSERT_NE(f.container->getBarBitmap(), nullptr);
    // The bar bitmap is made again for the new width, 300 - 20 = 280. Its old width would leave
    // the added part of the heading bar uncovered.
    EXPECT_EQ(const_cast<CDIB*>(f.container->getBarBitmap())->getWidth(), 281);  // 280 wide, plus one
    const auto bitmaps = context->opsOfKind("bitmap");
    ASSERT_FALSE(bitmaps.empty());
    // The bar covers the new width and the heading height of 25, from y = 10 to 35.
    EXPECT_EQ(bitmaps[0].rect, CRect(20, 10, 300, 35));
}

// ---- the name-text and toggle cells ----------------------------------------------------------
TEST(TableCellControls, ANameTextCutToItsWidthOffersATooltip)
{
    ControlBench bench;
    bench.editor.setText(7, "twenty characters!!!");  // 20 x 5 = 100 wide at size 10
    auto* text = bench.attach(new CNameTTText(CRect(0, 0, 60, 20), &bench.listener, 7, &bench.editor, fakeFont(), 1,
        0.1, 0, 0, 10, 0xff8bafc6, false, 0x2e6288, 0, true));
    text->setValue(0.5f);
    bench.text.clear();
    bench.record(text);
    ASSERT_EQ(bench.text.texts().size(), 1u);
    const std::string shown = bench.text.texts()[0];
    // The mark for a cut text takes three bytes in UTF-8, so the last three bytes are compared,
    // not the last three characters.
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
    // The mark counts towards the width, so the text must be cut early enough to leave room for it
    // within 60.
    EXPECT_LE(bench.text.widthOf(shown.c_str(), 10), 60);
    EXPECT_TRUE(text->hasMouseoverTooltip());
    EXPECT_EQ(text->getTooltipTag(), 7);
    // Five characters are 25 wide, which fits into 60, so the tooltip has to go away again.
    bench.editor.setText(7, "short");
    text->setValue(0.6f);
    bench.record(text);
    EXPECT_FALSE(text->hasMouseoverTooltip());
    // Disabled keeps the colour; learned and linked change it.
    text->setDisabled(true);
    EXPECT_EQ(text->faceColour(), 0xff8bafc6u);
    // The states add up, as none is taken back: linked outranks disabled, and learned outranks
    // linked.
    text->setLinked(true);
    EXPECT_EQ(text->faceColour(), 0x858132u);
    text->setMIDILearned(true);
    EXPECT_EQ(text->faceColour(), 0x489660u);
}

TEST(TableCellControls, AToggleFillsByState)
{
    // One toggle state and what it should draw. The colour is compared only when a fill is
    // expected.
    struct Case {
        float value;
        bool disabled;
        uint32_t offFill, onFill;
        int fills;
        uint32_t colour;
    };
    // The value picks between the off and the on fill. Disabling replaces both with a fill of its
    // own, even when the two given are 0 and would draw nothing.
    const Case cases[] = {
        {1, false, 0xff134816, 0xff131348, 1, 0xff131348},
        {0, false, 0xff134816, 0xff131348, 1, 0xff134816},
        {0, false, 0x00134816, 0xff131348, 0, 0},  // a transparent off fill draws nothing
        {0, true, 0, 0, 1, nBypassButton::kDisabledFill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ControlBench bench;
        auto* toggle = bench.attach(new nBypassButton(CRect(0, 0, 20, 20), &bench.listener, 3, "\xC4\x84", nullptr,
            fakeFont(), false, 0, 1, 0xff000001, true, false, 0xff000002));
        // The off fill comes first and the on fill second; swapping them would exchange the
        // results of the first two cases.
        toggle->setBypassColours(c.offFill, c.onFill, 18);
        toggle->setValue(c.value);
        toggle->setDisabled(c.disabled);
        auto context = bench.record(toggle);
        std::vector<CRecordingDrawContext::Op> fills;
        for (const auto& op : context->opsOfKind("rect"))
            if (op.style == kDrawFilled)
                fills.push_back(op);
        // Stops the test if the number is wrong, so the access to the first fill below stays
        // within the list.
        ASSERT_EQ(int(fills.size()), c.fills);
        if (c.fills) {
            EXPECT_EQ(fills[0].fillColour, CColor(c.colour));
        }
        // The toggle also answers to this type name, so code that asks for it by name accepts a
        // toggle.
        EXPECT_TRUE(toggle->isTypeOf("CTextValueButton"));
    }
}
