/*
 * Builds a table's rows and the headings above them. A row makes one view for each column with a
 * positive width, stores it beside a copy of the column's descriptor, and later retags, recolours,
 * disables or resets it from that copy. Before a row sets cell values it names itself as the
 * table's current row, and afterwards puts that back to -1. The container passes a new column to
 * the table first and places the heading at the position the table returns, so one index addresses
 * both. New texts and container resizes wait in a pending slot until the next draw picks them up.
 */
#include "TableRows.h"

#include <algorithm>
#include <cstring>

#include "CDIB.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CGLContextInterface.h"
#include "CSlider.h"
#include "ControlSettings.h"
#include "ControlText.h"
#include "DibRaster.h"
#include "Menus.h"
#include "NameTexts.h"
#include "PlatformDialogs.h"
#include "StaticTextLabelCache.h"
#include "StrokedButtons.h"
#include "ValueText.h"

namespace {

constexpr uint32_t kNameColour = 0xff8bafc6u;
constexpr uint32_t kUnitColour = 0x2e6288u;
constexpr uint32_t kGreyText = 0xff808080u;
constexpr uint32_t kMenuDisabledColour = 0x8b3a0fu;
constexpr const char* kToggleGlyph = "\xC4\x84";  // U+0104
constexpr CCoord kBar = nScrollBox::kScrollBarWidth;

// 0xRRGGBB as an opaque context colour (0xAABBGGRR).
CColor opaque(uint32_t rgb)
{
    // Red and blue change places and the top byte is forced to FF, so any alpha in the argument is
    // dropped. 0x2e6288 becomes 0xFF88622E.
    return CColor(0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu));
}

// Sets the drawn and the clickable rectangle together; changing only one would leave clicks
// landing where the view no longer is.
void placeView(CView* view, const CRect& r)
{
    view->setViewSize(r, true);
    view->setMouseableArea(r);
}

} // namespace

// ---- PendingText -------------------------------------------------------------------------------
PendingText::~PendingText()
{
    // Frees a copy that was set but never taken. No other thread may still be calling set or take
    // by then.
    delete[] text.load();
}

// The copy is complete before the exchange publishes it, so a reader sees either the whole old
// text or the whole new one. Setting "A" and then "B" before a draw frees "A" unseen.
void PendingText::set(const char* source)
{
    const size_t length = source ? std::strlen(source) : 0;
    char* copy = new char[length + 1];
    if (length)
        std::memcpy(copy, source, length);
    copy[length] = 0;
    // The exchange hands the previous copy to this thread alone, so it is deleted once even when
    // set and take run at the same moment.
    delete[] text.exchange(copy, std::memory_order_acq_rel);
}

bool PendingText::take(std::string& out)
{
    // Swapping in null makes the caller the sole owner of the copy, and a second take returns
    // false until set is called again.
    char* taken = text.exchange(nullptr, std::memory_order_acq_rel);
    if (!taken)
        return false;
    out = taken;
    delete[] taken;
    return true;
}

// ---- ZebTextLabel ------------------------------------------------------------------------------
ZebTextLabel::ZebTextLabel(const CRect& size, const char* text, const TrueTypeFont* font, int alignment,
    int textSize, uint32_t colour)
    : CStaticTextLabel(size, text, font, alignment, textSize, 0, 0, colour), shownColour(colour)
{
}

void ZebTextLabel::setText(const char* t)
{
    // The text is stored before the view is marked dirty, so the draw that follows finds it.
    pending.set(t);
    setDirty(true);
}

void ZebTextLabel::setColour(uint32_t c)
{
    shownColour.store(c);
    setDirty(true);
}

void ZebTextLabel::draw(CDrawContext* context)
{
    std::string taken;
    if (pending.take(taken)) {
        // The mutex covers only the replacement of the stored text. Drawing happens after it is
        // released, so a reader of the text doesn't wait for a whole draw.
        std::lock_guard<std::mutex> lock(textMutex);
        text = std::move(taken);
    }
    drawLabel(context, getLabelText().c_str(), shownColour.load());
    setDirty(false);
}

// ---- nTableRow ---------------------------------------------------------------------------------
nTableRow::nTableRow(const CRect& size, CFrame* frame, long tag, CControlListener* listener, VGEditor* editor,
    float rowHeight, float cellGap, nTable* table, const TrueTypeFont* font, int index)
    : CGViewContainer(size, frame, nullptr, false),
      tag(tag),
      index(index),
      creationRect(size),
      cellListener(listener),
      editor(editor),
      font(font),
      rowHeight(rowHeight),
      cellGap(cellGap),
      table(table)
{
    setTransparency(true);
    // A virtual call inside a constructor runs this class's own version, so a derived row's
    // override does not take part in the first build. The index and table members it reads are
    // already set here.
    rebuildCells(tag);
}

nTableRow::~nTableRow() = default;

// Makes the view for one column without adding it to the row; rebuildCells does that later. The
// cell takes its fonts, colours and row number at this moment, so later changes need recolour,
// refreshCells or a new build.
CView* nTableRow::buildCell(const nTableColumn& c, int32_t cellTag)
{
    // Cell coordinates are relative to the row, so the top is 0. With x 40, width 60, row height
    // 20 and gap 2 the cell is (40, 0, 100, 18), and the inset one for toggles and links is (42,
    // 2, 98, 16).
    const CRect r(c.x, 0, c.x + c.width, rowHeight - cellGap);
    CRect inset = r;
    inset.inset(2, 2);
    const int small = smallFontSize.load(), medium = mediumFontSize.load();
    const int row = index.load();
    // Read-only cells are kept disabled permanently, so they use the column's own colour for that
    // state; grey is left for cells that can be edited.
    const uint32_t disabledColour = c.readOnly ? c.colour : kGreyText;
    switch (c.kind) {
    case kCellRowNumber:
    case kCellRowNumberZero: {
        // Row index 4 shows as "5" in the first kind and as "4" in the one counting from zero.
        // refreshCells repeats this rule and must stay in step with it.
        const std::string number = std::to_string(c.kind == kCellRowNumber ? row + 1 : row);
        auto* label = new ZebTextLabel(r, number.c_str(), font, c.alignment, small, c.colour);
        label->setTag(cellTag);
        return label;
    }
    case kCellName: {
        auto* text = new CNameTTText(r, cellListener, cellTag, editor, font, 1, 0.1, 0, c.alignment, small,
            int(kNameColour), false, int(kUnitColour), 0, true);
        text->setTextColour(c.colour);
        text->setDisabledColour(disabledColour);
        return text;
    }
    case kCellValue: {
        auto* text = new CTTText(r, cellListener, cellTag, editor, font, 1, 0.1, 0, c.alignment, small,
            int(c.colour), false, c.style, 0, true);
        text->setDisabledColour(disabledColour);
        return text;
    }
    case kCellSelector:
        return new nSelector(r, cellListener, cellTag, editor, 2, font, float(small), c.alignment, c.colour);
    case kCellToggle: {
        auto* toggle = new nBypassButton(inset, cellListener, cellTag, kToggleGlyph, nullptr, font, false, 0, 1,
            c.colour, true, false, uint32_t(c.style));
        toggle->setBypassColours(0, 0, medium);
        return toggle;
    }
    case kCellLink:
        return new nLinkIconButton(inset, cellListener, cellTag, font, c.colour, uint32_t(c.style));
    case kCellMenu: {
        auto* menu = new nOptionMenu(r, cellListener, cellTag, font, c.alignment, float(medium), c.colour, 0x8000,
            editor, kMenuDisabledColour, table ? table->getHighlightColour() : 0, false);
        // A menu column without text gets a menu with no entries from here and keeps the colours
        // from its constructor.
        if (c.text) {
            addMenuEntriesFromText(menu, c.text->c_str());
            menu->setTextColours(c.colour, kGreyText);
        }
        return menu;
    }
    case kCellButton:
        return new nTTKickButton(r, cellListener, cellTag, font, c.text ? c.text->c_str() : "", float(medium),
            c.colour, c.colour, 1);
    case kCellText:
    // Any kind not listed above becomes a plain text label, so an unknown column still takes up
    // its place in the row.
    default: {
        auto* label = new ZebTextLabel(r, c.text ? c.text->c_str() : "", font, c.alignment, small, c.colour);
        label->setTag(cellTag);
        return label;
    }
    }
}

void nTableRow::removeCells()
{
    // A cell that was built but not yet added to the container can't be removed from it, so its
    // reference is released directly. Either way the view is let go once.
    for (Cell& cell : cells)
        if (!removeView(cell.view, true))
            cell.view->forget();
    cells.clear();
}

// Replaces all cells, which is needed when columns were added, removed or changed; for a mere
// change of row, refreshCells keeps the existing views. Without a table the row ends up empty.
void nTableRow::rebuildCells(long newTag)
{
    tag.store(newTag);
    removeCells();
    if (!table)
        return;
    const int row = index.load();
    // Set before any cell is built, so that whatever a cell asks of the table while being created
    // concerns this row.
    table->setCurrentRow(row);
    for (const nTableColumn& column : table->columns) {
        // Skipped columns have no entry in cells, so a position in cells is not a column index.
        // With widths 50, 0 and 30 the third column is cells[1].
        if (column.width <= 0)
            continue;
        if (CView* view = buildCell(column, column.cellTag(row)))
            cells.push_back({view, column});
    }
    // The display texts are fetched while the current row says whose they are.
    for (Cell& cell : cells)
        if (auto* control = dynamic_cast<CControl*>(cell.view); control && !dynamic_cast<ZebTextLabel*>(control))
            control->setValue(control->getValue());
    // From here on no row is current, so a later lookup can't be answered for this row by
    // accident.
    table->setCurrentRow(-1);
    // New cells know nothing of the table's wheel, mouse and disabled settings, and these three
    // setters walk the cell list, so they must come after it is filled.
    setWheelInc(table->getWheelInc());
    setHideMouse(table->getHideMouse());
    setDisabled(table->isDisabled());
    for (Cell& cell : cells) {
        addView(cell.view);
        cell.view->setDirty(true);
    }
    // Fresh cells carry their column colours, so a row that was already selected has to be
    // highlighted again.
    if (selected.load())
        recolour(true);
}

// Points the existing cells at the row's current index: new tags, disabled state, row numbers and
// display texts. It works from the descriptor copies, so edits to the table's columns show only
// after rebuildCells.
void nTableRow::refreshCells(long newTag)
{
    tag.store(newTag);
    const int row = index.load();
    const bool tableDisabled = table && table->isDisabled();
    for (Cell& cell : cells) {
        const nTableColumn& c = cell.column;
        if (auto* label = dynamic_cast<ZebTextLabel*>(cell.view)) {
            // Both row-number kinds follow the row; a fixed text keeps its own.
            if (c.kind == kCellRowNumber || c.kind == kCellRowNumberZero)
                label->setText(std::to_string(c.kind == kCellRowNumber ? row + 1 : row).c_str());
            continue;
        }
        // The tag changes before the values are set again below, so that each control looks up its
        // text under the new tag.
        if (auto* control = dynamic_cast<CControl*>(cell.view))
            control->setTag(c.cellTag(row));
        if (auto* disabling = dynamic_cast<nCanDisable*>(cell.view))
            disabling->setDisabled(c.readOnly || tableDisabled);
    }
    if (table)
        table->setCurrentRow(row);
    // Setting a control to the value it already has makes it fetch its display text for the row
    // named just above. Labels are left out because their text is set directly.
    for (Cell& cell : cells)
        if (auto* control = dynamic_cast<CControl*>(cell.view); control && !dynamic_cast<ZebTextLabel*>(control))
            control->setValue(control->getValue());
    if (table)
        table->setCurrentRow(-1);
}

// Gives the same value to every control of the row except text labels, whatever their tags are.
void nTableRow::setAllValues(float v)
{
    if (table)
        table->setCurrentRow(index.load());
    for (Cell& cell : cells)
        if (auto* control = dynamic_cast<CControl*>(cell.view); control && !dynamic_cast<ZebTextLabel*>(control))
            control->setValue(v);
    if (table)
        table->setCurrentRow(-1);
}

void nTableRow::setRowIndex(int i)
{
    // Only the number is stored. Cell tags and row-number texts follow when refreshCells or
    // rebuildCells runs next.
    index.store(i);
}

void nTableRow::setSelected(bool on)
{
    if (!table) {
        selected.store(on);
        return;
    }
    // With selection switched off in the table the call changes nothing, and a row already
    // selected stays so.
    if (!table->selectionOn())
        return;
    const bool was = selected.exchange(on);
    // A highlight colour of 0 means selection leaves the cell colours alone. Selecting a selected
    // row again still recolours it, which picks up a changed highlight colour; only clearing an
    // unselected row is skipped.
    if (table->getHighlightColour() != 0 && (was != on || on))
        recolour(on);
    if (was != on)
        setDirty(true);
}

// The normal colours come back from each cell's descriptor copy, so nothing has to be remembered
// while the row is highlighted. The first cast that fits decides how a cell is coloured, so the
// order of the tests matters for related types.
void nTableRow::recolour(bool on)
{
    const uint32_t h = table ? table->getHighlightColour() : 0;
    for (Cell& cell : cells) {
        const nTableColumn& c = cell.column;
        const uint32_t colour = on ? h : c.colour;
        if (auto* text = dynamic_cast<CTTText*>(cell.view)) {
            text->setTextColour(colour);
            // A read-only cell keeps its colour while disabled.
            text->setDisabledColour(on ? h : c.readOnly ? c.colour : kGreyText);
        } else if (auto* label = dynamic_cast<ZebTextLabel*>(cell.view)) {
            label->setColour(colour);
        } else if (auto* kick = dynamic_cast<nTTKickButton*>(cell.view)) {
            kick->setColours(colour, colour);
        } else if (auto* toggle = dynamic_cast<nBypassButton*>(cell.view)) {
            // Only the on colour follows the selection; the off colour is read back and passed on
            // unchanged.
            toggle->setColours(colour, toggle->getOffColour());
        } else if (auto* menu = dynamic_cast<nOptionMenu*>(cell.view)) {
            menu->setTextColours(colour, on ? h : kGreyText);
        }
    }
}

bool nTableRow::isSelected() const
{
    return selected.load();
}

void nTableRow::setDropIndicator(int state)
{
    dropIndicator.store(state);
    setDirty(true);
}

int nTableRow::getDropIndicator() const
{
    return dropIndicator.load();
}

void nTableRow::setCellValue(long t, float v)
{
    // The current row is set first because a control may ask the table for its display text while
    // taking the value. Every control with a matching tag receives it, not just the first.
    if (table)
        table->setCurrentRow(index.load());
    for (Cell& cell : cells)
        if (auto* control = dynamic_cast<CControl*>(cell.view); control && control->getTag() == t)
            control->setValue(v);
    if (table)
        table->setCurrentRow(-1);
}

void nTableRow::setCellDefault(long t, float v)
{
    for (Cell& cell : cells)
        if (auto* control = dynamic_cast<CControl*>(cell.view); control && control->getTag() == t)
            control->setDefaultValue(v);
}

void nTableRow::setCellText(long t, const char* text)
{
    // Only text labels are considered, so another kind of cell with the same tag is passed over.
    // The text appears at the label's next draw.
    for (Cell& cell : cells)
        if (auto* label = dynamic_cast<ZebTextLabel*>(cell.view); label && label->getTag() == t)
            label->setText(text);
}

void nTableRow::setValueForCells(CControl* control, long t, float v)
{
    if (!control)
        return;
    if (table)
        table->setCurrentRow(index.load());
    for (Cell& cell : cells)
        if (auto* c = dynamic_cast<CControl*>(cell.view); c && !dynamic_cast<ZebTextLabel*>(c) && c->getTag() == t)
            control->setValue(v);
    if (table)
        table->setCurrentRow(-1);
}

void nTableRow::setSeparator(bool on)
{
    separator.store(on);
}

bool nTableRow::containsCell(CView* view) const
{
    return view && std::any_of(cells.begin(), cells.end(), [view](const Cell& c) { return c.view == view; });
}

void nTableRow::setHideMouse(bool hide)
{
    for (Cell& cell : cells)
        if (auto* mouse = dynamic_cast<nControlMouse*>(cell.view))
            mouse->setHideMouse(hide);
}

void nTableRow::setWheelInc(float increment)
{
    for (Cell& cell : cells) {
        // Sliders take a hundredth of the increment: an increment of 2 gives a slider 0.02 and any
        // other control 2.
        if (dynamic_cast<CSlider*>(cell.view))
            static_cast<CControl*>(cell.view)->setWheelInc(increment * 0.01f);
        else if (auto* control = dynamic_cast<CControl*>(cell.view))
            control->setWheelInc(increment);
    }
}

void nTableRow::setDisabled(bool flag)
{
    for (Cell& cell : cells)
        if (auto* disabling = dynamic_cast<nCanDisable*>(cell.view))
            disabling->setDisabled(flag || cell.column.readOnly);
}

CRect nTableRow::getTableFrameRect() const
{
    if (!table)
        return CRect();
    // Only the top-left corner is converted to frame coordinates; width and height are carried
    // over. Without a table the result is an empty rectangle.
    CRect r = table->getViewRect();
    CPoint topLeft = r.topLeft();
    table->localToFrame(topLeft);
    return CRect(topLeft.x, topLeft.y, topLeft.x + r.width(), topLeft.y + r.height());
}

std::vector<CView*> nTableRow::getCells() const
{
    std::vector<CView*> out;
    for (const Cell& cell : cells)
        out.push_back(cell.view);
    return out;
}

const nTableColumn* nTableRow::columnOf(const CView* view) const
{
    for (const Cell& cell : cells)
        if (cell.view == view)
            return &cell.column;
    return nullptr;
}

CView* nTableRow::takeMouseDownView()
{
    // Read before the row forgets the view, so the caller still receives it. Null means that no
    // cell holds a mouse down.
    CView* view = mouseDownView;
    if (view)
        forgetTransientView(view);
    return view;
}

int32_t nTableRow::getTag() const
{
    return int32_t(tag.load());
}

float nTableRow::getValue() const
{
    return float(index.load());
}

void nTableRow::setValue(float value)
{
    // As a control, the row uses its index as its value, and fractions are cut off: 3.9 selects
    // index 3.
    setRowIndex(int(value));
}

void nTableRow::setDirty(bool dirty)
{
    CGViewContainer::setDirty(dirty);
}

void nTableRow::setViewSize(const CRect& rect, bool invalidate)
{
    CGViewContainer::setViewSize(rect, invalidate);
}

void nTableRow::setMouseableArea(const CRect& rect)
{
    CGViewContainer::setMouseableArea(rect);
}

void nTableRow::setBackground(CBitmap* bitmap)
{
    CGViewContainer::setBackground(bitmap);
}

CRect nTableRow::getViewSize() const
{
    return size;
}

// Paints what lies behind the cells and requires a table, which drawRect checks first. The clip is
// widened here, and the state saver puts the old one back on return.
void nTableRow::drawDecorations(CDrawContext* context)
{
    const CCoord tw = table->getWidth(), th = table->getHeight();
    CDrawContextStateSaver saver(context);
    // The drop bars reach one unit past the row; the table's rectangle bounds everything.
    CRect clip;
    context->getClipRect(clip);
    clip.top -= 1;
    clip.bottom += 1;
    clip.bound(CRect(0, 0, tw, th));
    context->setClipRect(clip);
    const CCoord x0 = table->getLeftMargin();
    // Decorations end before the vertical scroll bar when it shows. With table width 300 and
    // margins of 10 they run from 10 to 290, less the bar width.
    const CCoord x1 = tw - table->getRightMargin() - (table->isVerticalBarShown() ? kBar : 0);
    const CCoord top = size.top, bottom = top + rowHeight;
    const int row = index.load();
    if (selected.load() && table->getSelectionColour() != 0) {
        bool afterBottomBar = false;
        // A bottom drop bar on the row above reaches one unit into this row, so the selection
        // starts lower to leave it visible. If this row's top is 20, the bar covers 19 to 21 and
        // the fill starts at 21 instead of 20.5.
        for (nTableRow* other : table->rows)
            if (other != this && other->getRowIndex() == row - 1 && other->isVisible())
                afterBottomBar = other->getDropIndicator() == kDropBottom;
        context->setFillColor(opaque(table->getSelectionColour()));
        context->drawRect(CRect(x0, top + (afterBottomBar ? 1.0 : 0.5), x1, bottom), kDrawFilled);
    }
    // No line is drawn at the table's lower edge or where the horizontal scroll bar lies.
    if (separator.load() && size.bottom < th - (table->isHorizontalBarShown() ? kBar : 0)) {
        context->setFrameColor(opaque(table->getSeparatorColour()));
        context->moveTo(CPoint(x0, size.bottom));
        context->lineTo(CPoint(x1, size.bottom));
    }
    const int drop = dropIndicator.load();
    if (drop == kDropBottom || drop == kDropTop) {
        CRect bar(x0, bottom - 1, x1, bottom + 1);
        if (drop == kDropTop)
            bar = row == 0 ? CRect(x0, top, x1, top + 2) : CRect(x0, top - 1, x1, top + 1);
        context->setFillColor(opaque(table->getHighlightColour()));
        context->drawRect(bar, kDrawFilled);
    }
}

void nTableRow::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (isHidden() || !context)
        return;
    // Decorations need a GL context as well as a table and come before the cells, which are then
    // painted over them.
    if (table && asGLContext(context))
        drawDecorations(context);
    CGViewContainer::drawRect(context, updateRect);
}

// ---- nTableHeading -----------------------------------------------------------------------------
std::string nTableHeading::upperAscii(const char* text)
{
    std::string out = text ? text : "";
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

nTableHeading::nTableHeading(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
    const char* text, float textSize, float markTop, uint32_t colour, uint32_t offColour, uint32_t thirdColour)
    : nTTKickButton(size, listener, tag, font, upperAscii(text).c_str(), textSize, colour, offColour, 0),
      markTop(markTop),
      thirdColour(thirdColour)
{
}

nTableHeading::~nTableHeading()
{
    // The sort mark has an image cache of its own, filled by draw, which the heading has to
    // release.
    releaseTextImage(&markImage);
}

void nTableHeading::setHighlighted(bool on)
{
    highlighted.store(on);
    setDirty(true);
}

void nTableHeading::setSortMark(bool shown, bool desc)
{
    sortMarkShown.store(shown);
    descending.store(desc);
    setDirty(true);
}

void nTableHeading::setText(const char* text)
{
    pending.set(text);
    setDirty(true);
}

void nTableHeading::setMIDILearned(bool flag)
{
    nCanMIDILearn::setMIDILearned(flag);
    setDirty(true);
}

// A learned heading shows that state even while highlighted; the highlight colour in turn wins
// over the normal one.
uint32_t nTableHeading::faceColour() const
{
    if (isMIDILearned())
        return kLearnedColour;
    return highlighted.load() ? thirdColour : colour;
}

void nTableHeading::draw(CDrawContext* context)
{
    std::string taken;
    if (pending.take(taken))
        label = std::move(taken);
    CRect r = size;
    // A pressed heading moves its text down by one unit, but only while it is highlighted. The
    // sort mark stays in place, as it is positioned from size and markTop.
    if (isPressed() && highlighted.load())
        r.offset(0, 1);
    controlDrawText(context, r, font, label.c_str(), alignment, true, textSize, 0, faceColour(), &image, 0,
        kDefaultGlowColour);
    if (sortMarkShown.load()) {
        const float w = controlTextWidth(font, label.c_str(), kSortMarkSize);
        // This is the right edge of the text, and the mark follows 5 units after it. Alignment 0
        // starts at the left; any other value is treated as centred. In a heading 100 wide, a text
        // width of 40 gives 40 + 30 = 70, so the mark starts at 75.
        const float x = alignment == 0 ? w : w + (float(size.width()) - w) / 2;
        const char* mark = descending.load() ? kSortMarkDescending : kSortMark;
        float mw = 0, mh = 0;
        controlTextExtent(font, mark, kSortMarkSize, &mw, &mh);
        const CCoord left = size.left + x + 5;
        controlDrawText(context, CRect(left, markTop, left + mw, markTop + mh), font, mark, 0, true, kSortMarkSize, 0,
            kSortMarkColour, &markImage, 0, kDefaultGlowColour);
    }
    setDirty(false);
}

// ---- nTableContainer ---------------------------------------------------------------------------
nTableContainer::nTableContainer(const CRect& size, CFrame* frame, long tag, CControlListener* listener,
    const TrueTypeFont* font, float barHeight, float headingTop, uint32_t barColour)
    : CGViewContainer(size, frame, nullptr, false),
      tag(tag),
      creationRect(size),
      listener(listener),
      font(font),
      barHeight(barHeight),
      headingTop(headingTop),
      barColour(barColour)
{
    setTransparency(true);
}

nTableContainer::~nTableContainer()
{
    if (barBitmap)
        barBitmap->forget();
}

CCoord nTableContainer::tableLeft() const
{
    if (!table)
        return 0;
    // The table's own left edge counts only while it is a child of this container. Margin and
    // scroll offset are added, so with left 0, margin 8 and offset -30, a column at x 50 has its
    // heading at 28.
    const CCoord left = isChild(table) ? table->getViewRect().left : 0;
    return left + table->getLeftMargin() + table->getHorizontalOffset();
}

// Takes the result of a table add and passes it back unchanged. A negative position means no
// column was added, so no heading is made. Even a null text gives an empty heading, which keeps
// the list in step with the columns.
int nTableContainer::headed(int position, const char* heading)
{
    if (position < 0 || !table)
        return position;
    const std::vector<nTableColumn> columns = table->getColumns();
    if (position >= int(columns.size()))
        return position;
    const nTableColumn& c = columns[size_t(position)];
    // Position and width come from the table's stored column, not from the caller's arguments, so
    // the heading matches what the table kept.
    addHeading(heading, position, false, -1, table->getHighlightColour(), c.x, c.width, kHeadingColour);
    return position;
}

// The pattern for all the column adders below: -1 without a table, otherwise the table adds first
// and its returned position, not the requested index, places the heading.
int nTableContainer::addValueColumn(int index, long t, bool readOnly, uint32_t colour, int32_t style, int alignment,
    bool tagPerRow, float x, float width, const char* heading)
{
    if (!table)
        return -1;
    return headed(table->addValueColumn(index, t, readOnly, colour, style, alignment, tagPerRow, x, width), heading);
}

int nTableContainer::addSelectorColumn(int index, long t, bool readOnly, uint32_t colour, int alignment,
    bool tagPerRow, float x, float width, const char* heading)
{
    if (!table)
        return -1;
    return headed(table->addSelectorColumn(index, t, readOnly, colour, alignment, tagPerRow, x, width), heading);
}

int nTableContainer::addNameColumn(int index, long t, bool readOnly, uint32_t colour, int alignment, bool tagPerRow,
    float x, float width, const char* heading)
{
    if (!table)
        return -1;
    return headed(table->addNameColumn(index, t, readOnly, colour, alignment, tagPerRow, x, width), heading);
}

int nTableContainer::addRowNumberColumn(int index, uint32_t colour, int alignment, bool fromZero, float x,
    float width, const char* heading)
{
    if (!table)
        return -1;
    return headed(table->addRowNumberColumn(index, colour, alignment, fromZero, x, width), heading);
}

int nTableContainer::addTextColumn(int index, uint32_t colour, int alignment, const char* text, float x, float width,
    const char* heading)
{
    if (!table)
        return -1;
    return headed(table->addTextColumn(index, colour, alignment, text, x, width), heading);
}

int nTableContainer::addToggleColumn(int index, long t, bool readOnly, uint32_t colour, int32_t style,
    bool tagPerRow, float x, float width, const char* heading)
{
    if (!table)
        return -1;
    return headed(table->addToggleColumn(index, t, readOnly, colour, style, tagPerRow, x, width), heading);
}

int nTableContainer::addLinkColumn(int index, long t, bool readOnly, uint32_t colour, int32_t style, bool tagPerRow,
    float x, float width, const char* heading)
{
    if (!table)
        return -1;
    return headed(table->addLinkColumn(index, t, readOnly, colour, style, tagPerRow, x, width), heading);
}

int nTableContainer::addMenuColumn(int index, long t, const char* entries, uint32_t colour, int alignment,
    bool tagPerRow, float x, float width, const char* heading)
{
    if (!table)
        return -1;
    return headed(table->addMenuColumn(index, t, entries, colour, alignment, tagPerRow, x, width), heading);
}

int nTableContainer::addButtonColumn(int index, long t, const char* label, uint32_t colour, int alignment,
    bool tagPerRow, float x, float width, const char* heading)
{
    if (!table)
        return -1;
    return headed(table->addButtonColumn(index, t, label, colour, alignment, tagPerRow, x, width), heading);
}

void nTableContainer::removeColumn(int index)
{
    if (!table)
        return;
    // The table drops its column even if no heading exists at that index; the range check below
    // guards only the heading list.
    table->removeColumn(index);
    if (index < 0 || index >= int(headings.size()))
        return;
    nTableHeading* heading = headings[size_t(index)];
    headings.erase(headings.begin() + index);
    // Out of the scroll-along views first: the table must not move a released view.
    table->removeScrollAlongView(heading);
    removeView(heading, true);
}

void nTableContainer::setColumnGeometry(int index, float x, float width)
{
    if (!table)
        return;
    table->setColumnGeometry(index, x, width);
    if (index < 0 || index >= int(headings.size()))
        return;
    TreeGuard guard(this);
    nTableHeading* heading = headings[size_t(index)];
    const CRect r = heading->getViewRect();
    // The column's x is relative to the table's content, so the heading needs tableLeft added. Its
    // top and bottom stay as they were.
    const CCoord left = tableLeft() + x;
    placeView(heading, CRect(left, r.top, left + width, r.bottom));
}

// Shifts the heading alone and keeps its width; the table's column is not touched, unlike in
// setColumnGeometry.
void nTableContainer::moveHeading(int index, float x)
{
    if (index < 0 || index >= int(headings.size()))
        return;
    TreeGuard guard(this);
    nTableHeading* heading = headings[size_t(index)];
    const CRect r = heading->getViewRect();
    const CCoord left = tableLeft() + x;
    placeView(heading, CRect(left, r.top, left + r.width(), r.bottom));
}

void nTableContainer::setSortColumn(int index, bool descending)
{
    for (size_t i = 0; i < headings.size(); ++i)
        headings[i]->setSortMark(int(i) == index, descending);
}

void nTableContainer::dropHeadings()
{
    for (nTableHeading* heading : headings) {
        if (table)
            table->removeScrollAlongView(heading);
        removeView(heading, true);
    }
    headings.clear();
}

void nTableContainer::setTable(nTable* t)
{
    if (t == table)
        return;
    // Must run while the old table is still set, because the headings have to be taken out of that
    // table's scroll-along views. The new table's existing columns get no headings here.
    dropHeadings();
    table = t;
}

nTable* nTableContainer::getTable() const
{
    return table;
}

void nTableContainer::setHeadingText(int index, const char* text)
{
    if (index >= 0 && index < int(headings.size()))
        headings[size_t(index)]->setText(text);
}

nTableHeading* nTableContainer::findHeading(long t) const
{
    // The first match wins. Headings made by the column adders share tag -1, so looking for -1
    // gives the first of those.
    for (nTableHeading* heading : headings)
        if (heading->getTag() == t)
            return heading;
    return nullptr;
}

int nTableContainer::getColumnCount() const
{
    return table ? table->getColumnCount() : 0;
}

nTableHeading* nTableContainer::addHeading(const char* text, int index, bool highlighted, long t,
    uint32_t thirdColour, float x, float width, uint32_t colour)
{
    if (!table)
        return nullptr;
    const float medium = float(mediumFontSize.load());
    float height = 0;
    controlTextExtent(font, text ? text : "", medium, nullptr, &height);
    // The new heading is at least as tall as the tallest one present, while those already there
    // keep their height.
    for (nTableHeading* heading : headings)
        height = std::max(height, float(heading->getHeight()));
    // Held to the end of the function, so that the position is read and the heading added to the
    // container, the scroll-along views and the list under one guard.
    TreeGuard guard(this);
    const CCoord left = tableLeft() + x;
    const CRect r(left, headingTop, left + width, headingTop + height);
    // A heading without a tag tells no one of its clicks (tag -1 is no parameter).
    auto* heading = new nTableHeading(r, t >= 0 ? listener : nullptr, int32_t(t), font, text, medium, 5, colour,
        colour, thirdColour);
    heading->setHighlighted(highlighted);
    addView(heading);
    table->addScrollAlongView(heading);
    // An index past the end appends and a negative one goes to the front: with three headings, 7
    // becomes 3 and -2 becomes 0.
    const size_t at = size_t(std::clamp(index, 0, int(headings.size())));
    headings.insert(headings.begin() + at, heading);
    return heading;
}

std::vector<nTableHeading*> nTableContainer::getHeadings() const
{
    return headings;
}

bool nTableContainer::isResizePending() const
{
    std::lock_guard<std::mutex> lock(resizeMutex);
    return resizePending;
}

// Applies a waiting resize and then paints the bar. The resize comes before the context check, so
// it takes effect even when there is nothing to draw on.
void nTableContainer::drawHeadingBar(CDrawContext* context)
{
    bool resize = false;
    CRect pending;
    {
        // The rectangle is copied out and the lock released before it is applied. getViewSize
        // locks the same non-recursive mutex, so a call to it during the resize would otherwise
        // deadlock.
        std::lock_guard<std::mutex> lock(resizeMutex);
        if (resizePending) {
            resizePending = false;
            resize = true;
            pending = pendingRect;
        }
    }
    if (resize) {
        // The bar image was made for the old width, so it is dropped here and made again below.
        if (barBitmap) {
            barBitmap->forget();
            barBitmap = nullptr;
        }
        // Called on the base class by name, since this class's own setViewSize would only store
        // the rectangle again.
        CViewContainer::setViewSize(pending, true);
    }
    if (!context || !(size.width() > 0 && size.height() > 0) || !(barHeight > 0))
        return;
    // Created on first use, because it needs a drawing context, and then kept until the next
    // resize. The width is cut to whole units: 300.7 gives 300.
    if (!barBitmap)
        barBitmap = makeRoundRectBitmap(context, float(int(size.width())), barHeight, 0, barColour, barColour, 3);
    if (barBitmap)
        context->drawBitmap(barBitmap, CRect(size.left, size.top, size.right, size.top + barHeight), CPoint());
}

void nTableContainer::drawRect(CDrawContext* context, const CRect& updateRect)
{
    // Comes before the hidden check, so that a stored resize is applied to a hidden container too.
    drawHeadingBar(context);
    if (!isHidden())
        CGViewContainer::drawRect(context, updateRect);
}

bool nTableContainer::checkUpdate(const CRect& updateRect) const
{
    // A waiting resize always asks for a draw. The old rectangle may lie outside the update area,
    // and without a draw the new size would never be applied.
    if (isResizePending())
        return true;
    CRect r = size;
    r.bound(updateRect);
    return !r.isEmpty();
}

void nTableContainer::setDirty(bool dirty)
{
    CGViewContainer::setDirty(dirty);
}

void nTableContainer::setMouseableArea(const CRect& rect)
{
    CGViewContainer::setMouseableArea(rect);
}

void nTableContainer::setViewSize(const CRect& rect, bool)
{
    {
        std::lock_guard<std::mutex> lock(resizeMutex);
        // Several calls before a draw leave only the last rectangle. The invalidate argument is
        // ignored, as the view is marked dirty every time.
        pendingRect = rect;
        resizePending = true;
    }
    CView::setDirty(true);
}

CRect& nTableContainer::getViewSize(CRect& rect) const
{
    std::lock_guard<std::mutex> lock(resizeMutex);
    // Reports the waiting rectangle before it is applied, so callers can read back at once what
    // they have just set.
    rect = resizePending ? pendingRect : size;
    return rect;
}

CRect nTableContainer::getViewSize() const
{
    CRect r;
    return getViewSize(r);
}

void nTableContainer::setBackground(CBitmap* bitmap)
{
    CGViewContainer::setBackground(bitmap);
}

int32_t nTableContainer::getTag() const
{
    return int32_t(tag);
}

float nTableContainer::getValue() const
{
    return value.load();
}

void nTableContainer::setValue(float v)
{
    // The value is kept by the container alone and is not passed to the table or its rows.
    value.store(v);
    CView::setDirty(true);
}
