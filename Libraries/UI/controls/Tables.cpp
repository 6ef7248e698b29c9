/*
 * Keeps a scrolling table of row views with columns, selection and popups, along with a variant
 * that shows long lists through a small pool of reused rows. Changes to the columns, the size or
 * the data raise dirty flags; the next draw, or a refresh asked for at once, consumes them and
 * rebuilds the rows under the table lock. A draw that meets a running mouse handler or a cell
 * holding the mouse puts the rebuild off, while an immediate refresh stores the mouse-up that cell
 * is owed and delivers it outside the lock. Scroll positions run from 0 to 1 and are set as
 * requests, which the apply methods turn into moved rows.
 */
#include "Tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CDrawContext.h"
#include "CFrame.h"
#include "ControlSettings.h"
#include "TableRows.h"

namespace {

bool named(const char* className, const char* name)
{
    // A null className matches nothing instead of reaching strcmp, which must not be given null.
    return className && std::strcmp(className, name) == 0;
}

// Shifts the drawn and the clickable rectangle together; moving only the first would leave the
// mouse area at the old place.
void moveView(CView* view, CCoord dx, CCoord dy)
{
    CRect r = view->getViewRect();
    r.offset(dx, dy);
    view->setViewSize(r, true);
    view->setMouseableArea(r);
}

void placeView(CView* view, const CRect& r)
{
    view->setViewSize(r, true);
    view->setMouseableArea(r);
}

float clamp01(float v)
{
    // NaN is caught first because std::clamp would let it through: its comparisons with NaN are
    // all false. So NaN gives 0, -0.2 gives 0 and 1.7 gives 1.
    return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
}

constexpr CCoord kBar = nScrollBox::kScrollBarWidth;
constexpr unsigned char kShiftKey = 1;    // VstKeyCode modifier bits
constexpr unsigned char kCommandKey = 8;

} // namespace

// ---- nTableInsert ------------------------------------------------------------------------------
nTableInsert::nTableInsert(const CRect& size, const TrueTypeFont* font)
    : CStaticTextLabel(size, "+", font, 1, largeFontSize.load() + 6, 0, 0, kColour)
{
}

bool nTableInsert::isTypeOf(const char* className) const
{
    return named(className, "nTableInsert") || CStaticTextLabel::isTypeOf(className);
}

// ---- locking -----------------------------------------------------------------------------------
nTable::Lock::Lock(const nTable* t) : tree(t->treeFrame()), table(const_cast<nTable*>(t))
{
    // The view tree guard is already held here, taken in the initialiser list. refreshAllCells and
    // applyVerticalScroll also take the tree first and the table second; a new caller must keep
    // that order, or two threads could wait for each other. Methods with Locked in their name take
    // no lock themselves and expect the caller to hold it.
    table->lock();
}

nTable::Lock::~Lock()
{
    // A destructor body runs before the members are destroyed, so the table is unlocked first and
    // the tree guard goes after it, the reverse of the order of taking.
    table->unlock();
}

// ---- construction ------------------------------------------------------------------------------
nTable::nTable(const CRect& size, CFrame* frame, long tag, CControlListener* listener, VGEditor* editor,
    float rowHeight, float cellGap, const TrueTypeFont* font, int rowCapacity, bool showInsertRow,
    int selectionMode, uint32_t highlightColour, uint32_t selectionColour, uint32_t separatorColour)
    : nScrollBox(size, frame, tag, listener, true, true),
      editor(editor),
      font(font),
      rowHeight(rowHeight),
      cellGap(cellGap),
      rowCapacity(std::max(0, rowCapacity)),
      highlightColour(highlightColour),
      selectionColour(selectionColour),
      separatorColour(separatorColour),
      showInsertRow(showInsertRow),
      selectionMode(selectionMode)
{
    // The bits are sized for the row capacity, not the current count, so they never need resizing
    // as rows come and go. Without selection the array stays empty. this->rowCapacity is the
    // clamped member; the bare name would be the raw parameter, and a negative value turned into
    // size_t would be huge.
    if (selectionMode != kSelectNone)
        selectionBits.assign(size_t(this->rowCapacity), 0);
    if (showInsertRow)
        insertMarker = new nTableInsert(CRect(), font);
    // With now false this only raises the dirty flag. Rows are not built here because, during
    // construction, a call to rebuildRows would not reach the version in nLazyTable.
    refresh(false, false);
}

nTable::~nTable()
{
    {
        std::lock_guard<std::mutex> guard(pendingMutex);
        // A mouse-up still waiting is dropped, not delivered; this forget balances the remember in
        // holdBackMouseUp.
        if (pendingUp.view)
            pendingUp.view->forget();
        pendingUp.view = nullptr;
    }
    // The views the table owns leave the child list without being released by it.
    auto release = [this](CView* view) {
        if (!view)
            return;
        if (isChild(view))
            removeView(view, false);
        view->forget();
    };
    release(insertMarker);
    release(insertActionView);
    release(rowContextView);
    insertMarker = nullptr;
    insertActionView = rowContextView = nullptr;
}

bool nTable::isTypeOf(const char* className) const
{
    return named(className, "nTable") || nScrollBox::isTypeOf(className);
}

// The caller's reference passes to the table: the old view is forgotten and the new one is not
// remembered again. Setting the view already held must not forget it, since that could destroy the
// view about to be stored.
void nTable::setInsertActionView(CView* view)
{
    Lock lock(this);
    if (insertActionView && insertActionView != view)
        insertActionView->forget();
    insertActionView = view;
}

// Ownership works as in setInsertActionView, and the destructor gives the reference up.
void nTable::setRowContextView(CView* view)
{
    Lock lock(this);
    if (rowContextView && rowContextView != view)
        rowContextView->forget();
    rowContextView = view;
}

// ---- columns -----------------------------------------------------------------------------------
int nTable::addColumn(int index, nTableColumn column)
{
    // A negative index is refused with -1, while one past the end becomes an append: with 3
    // columns, index 10 inserts at 3 and returns 3. Callers should use the returned place, not the
    // one they asked for.
    if (index < 0)
        return -1;
    Lock lock(this);
    const int at = std::min(index, int(columns.size()));
    columns.insert(columns.begin() + at, std::move(column));
    // The first flag makes the next rebuild create the cells anew instead of refreshing them; the
    // second makes that rebuild happen.
    columnsChangedFlag.raise();
    rowsDirty.raise();
    return at;
}

int nTable::addValueColumn(int index, long tag, bool readOnly, uint32_t colour, int32_t style, int alignment,
    bool tagPerRow, float x, float width)
{
    // The add methods fill the column by position: kind, x, width, tag, colour, style, read-only,
    // alignment, text, tag per row. Several neighbours have similar types, so a swapped pair can
    // compile without an error.
    return addColumn(index, {kCellValue, x, width, tag, colour, style, readOnly, alignment, std::nullopt, tagPerRow});
}

int nTable::addSelectorColumn(int index, long tag, bool readOnly, uint32_t colour, int alignment, bool tagPerRow,
    float x, float width)
{
    // There is no separate style argument here, so the colour fills the style slot as well.
    return addColumn(index,
        {kCellSelector, x, width, tag, colour, int32_t(colour), readOnly, alignment, std::nullopt, tagPerRow});
}

int nTable::addNameColumn(int index, long tag, bool readOnly, uint32_t colour, int alignment, bool tagPerRow,
    float x, float width)
{
    return addColumn(index,
        {kCellName, x, width, tag, colour, int32_t(colour), readOnly, alignment, std::nullopt, tagPerRow});
}

int nTable::addRowNumberColumn(int index, uint32_t colour, int alignment, bool fromZero, float x, float width)
{
    // Row numbers, like fixed texts, carry tag -1 and are read-only; fromZero changes only the
    // cell kind.
    return addColumn(index, {fromZero ? kCellRowNumberZero : kCellRowNumber, x, width, -1, colour, 0, true,
                                alignment, std::nullopt, false});
}

int nTable::addTextColumn(int index, uint32_t colour, int alignment, const char* text, float x, float width)
{
    // The optional stays unset for a null text, which keeps null apart from an empty string. The
    // characters are copied, so the caller's buffer is not needed after the call.
    std::optional<std::string> copy;
    if (text)
        copy = text;
    return addColumn(index, {kCellText, x, width, -1, colour, 0, true, alignment, std::move(copy), false});
}

int nTable::addToggleColumn(int index, long tag, bool readOnly, uint32_t colour, int32_t style, bool tagPerRow,
    float x, float width)
{
    // Toggle and link columns take no alignment from the caller; that slot is fixed at 1.
    return addColumn(index, {kCellToggle, x, width, tag, colour, style, readOnly, 1, std::nullopt, tagPerRow});
}

int nTable::addLinkColumn(int index, long tag, bool readOnly, uint32_t colour, int32_t style, bool tagPerRow,
    float x, float width)
{
    return addColumn(index, {kCellLink, x, width, tag, colour, style, readOnly, 1, std::nullopt, tagPerRow});
}

int nTable::addMenuColumn(int index, long tag, const char* entries, uint32_t colour, int alignment, bool tagPerRow,
    float x, float width)
{
    std::optional<std::string> copy;
    if (entries)
        copy = entries;
    // Menu and button columns offer no read-only argument and are entered as writable.
    return addColumn(index,
        {kCellMenu, x, width, tag, colour, int32_t(colour), false, alignment, std::move(copy), tagPerRow});
}

int nTable::addButtonColumn(int index, long tag, const char* label, uint32_t colour, int alignment, bool tagPerRow,
    float x, float width)
{
    std::optional<std::string> copy;
    if (label)
        copy = label;
    return addColumn(index,
        {kCellButton, x, width, tag, colour, int32_t(colour), false, alignment, std::move(copy), tagPerRow});
}

float nTable::getColumnWidth(int index) const
{
    Lock lock(this);
    // An index out of range gives 0, so a missing column and one of zero width look the same to
    // the caller.
    return index >= 0 && index < int(columns.size()) ? columns[size_t(index)].width : 0.f;
}

void nTable::removeColumn(int index)
{
    Lock lock(this);
    // The range is checked under the lock: checked before it, the column count could change
    // between the test and the erase.
    if (index < 0 || index >= int(columns.size()))
        return;
    columns.erase(columns.begin() + index);
    columnsChangedFlag.raise();
    rowsDirty.raise();
}

void nTable::setColumnGeometry(int index, float x, float width)
{
    Lock lock(this);
    if (index < 0 || index >= int(columns.size()))
        return;
    columns[size_t(index)].x = x;
    columns[size_t(index)].width = width;
    // The cells are built at their column's place: the rows must be rebuilt too.
    columnsChangedFlag.raise();
    rowsDirty.raise();
}

void nTable::markColumnsChanged()
{
    // Raised before rowsDirty because no lock is held here. A draw on another thread that sees
    // rowsDirty then also finds this flag; in the other order it could refresh old cells and leave
    // the column change for a later rebuild.
    columnsChangedFlag.raise();
    rowsDirty.raise();
}

int nTable::getColumnCount() const
{
    Lock lock(this);
    return int(columns.size());
}

std::vector<nTableColumn> nTable::getColumns() const
{
    Lock lock(this);
    // A copy made under the lock, so the caller can walk it while the table's own columns change.
    return columns;
}

// ---- refreshing --------------------------------------------------------------------------------
void nTable::refresh(bool keep, bool now)
{
    // Stored even when the rebuild is left to the next draw, so the last call before that draw
    // decides whether scroll position and selection survive.
    keepScroll.store(keep);
    // From inside one of the table's mouse events (a cell's listener answering a click or a drag)
    // the rows in use must stay: the next draw rebuilds them. A popup is the exception: while it is
    // open the table touches no row.
    if (!now || (handlerDepth.load() > 0 && !popupActive.test())) {
        rowsDirty.raise();
        return;
    }
    // A cell held by the mouse gets its mouse-up before its row changes, outside the mutex: its
    // listener may come back to the table.
    {
        CViewTreeGuard tree(treeFrame());
        holdBackMouseUp();
    }
    deliverPendingMouseUp();
    {
        Lock lock(this);
        // The row a popup was opened for may not exist after the rebuild.
        popupRow.store(-1);
        // Cleared before the rebuild, so that a request raised while it runs stays pending and
        // leads to another one.
        rowsDirty.clear();
        rebuildRows(columnsChangedFlag.consume());
    }
    // beginRebuild holds back a mouse-up as well, for a cell that took the mouse after the first
    // delivery. It can go out only now that the lock is released.
    deliverPendingMouseUp();
}

bool nTable::refreshAllCells()
{
    CViewTreeGuard tree(treeFrame());
    // A busy table is not waited for: the caller gets false and may try again. The tree guard is
    // already held, so waiting here would keep the whole view tree locked too.
    if (!try_lock())
        return false;
    for (nTableRow* row : rows)
        if (row->getRowIndex() >= 0 && row->getRowIndex() < rowCount.load())
            row->refreshCells(row->getTag());
    unlock();
    return true;
}

void nTable::endPopup()
{
    popupActive.clear();
    // Taken only to wait: whoever held the table, for example a rebuild, is finished when this
    // method returns.
    Lock lock(this);
}

void nTable::valueChanged(CControl*)
{
    // The control and its value are not looked at; a reported change in itself means that a choice
    // was made and the popup is over.
    endPopup();
}

void nTable::setRowCount(int count)
{
    // Only the number changes here and no flag is raised, so the row views follow at the next
    // rebuild. With a capacity of 100, a count of 250 becomes 100 and -3 becomes 0.
    rowCount.store(std::clamp(count, 0, rowCapacity));
}

int nTable::getRowCount() const
{
    return rowCount.load();
}

int nTable::getPopupRow() const
{
    return popupRow.load();
}

void nTable::cancelPendingClick()
{
    // Drops the click mouseDownBody left waiting on an already selected row, so that the mouse-up
    // leaves a multiple selection as it is.
    pendingClickRow.store(-1);
}

void nTable::setCurrentRow(int row)
{
    currentRow.store(row);
}

int nTable::getCurrentRow() const
{
    return currentRow.load();
}

void nTable::setTakesKeyboardFocus(bool takes)
{
    keyboardFocus.store(takes);
}

void nTable::setHideMouse(bool hide)
{
    hideMouse.store(hide);
    Lock lock(this);
    for (nTableRow* row : rows)
        row->setHideMouse(hide);
}

void nTable::setWheelInc(float increment)
{
    wheelInc.store(increment);
    Lock lock(this);
    for (nTableRow* row : rows)
        row->setWheelInc(increment);
}

void nTable::setDisabled(bool flag)
{
    nCanDisable::setDisabled(flag);
    Lock lock(this);
    for (nTableRow* row : rows)
        row->setDisabled(flag);
}

// ---- rows --------------------------------------------------------------------------------------
nTableRow* nTable::rowViewLocked(int row) const
{
    // The views can lag behind the count until the next rebuild, hence both upper bounds. With a
    // count of 10 and 6 views built, row 8 gives null.
    if (row < 0 || row >= rowCount.load() || row >= int(rows.size()))
        return nullptr;
    return rows[size_t(row)];
}

nTableRow* nTable::getRowView(int row) const
{
    Lock lock(this);
    // The lock ends with this call, so the pointer is good only until a rebuild removes the row.
    return rowViewLocked(row);
}

std::vector<nTableRow*> nTable::getRowViews() const
{
    Lock lock(this);
    return rows;
}

nTableRow* nTable::getRowAt(const CPoint& where) const
{
    CViewTreeGuard tree(treeFrame());
    // The base class is asked directly because nTable's own getViewAt answers with the table
    // itself unless events are being forwarded. The cast turns the insert marker or another child
    // into null.
    return dynamic_cast<nTableRow*>(nScrollBox::getViewAt(where, false));
}

void nTable::setRowValue(int row, float value)
{
    Lock lock(this);
    // Without a view for the row the value is dropped, not kept for when the row appears. The cell
    // setters below behave the same way.
    if (nTableRow* view = rowViewLocked(row))
        view->setAllValues(value);
}

void nTable::setCellValue(int row, long tag, float value)
{
    Lock lock(this);
    if (nTableRow* view = rowViewLocked(row))
        view->setCellValue(tag, value);
}

void nTable::setCellDefault(int row, long tag, float value)
{
    Lock lock(this);
    if (nTableRow* view = rowViewLocked(row))
        view->setCellDefault(tag, value);
}

void nTable::setCellText(int row, long tag, const char* text)
{
    Lock lock(this);
    if (nTableRow* view = rowViewLocked(row))
        view->setCellText(tag, text);
}

void nTable::scrollToRow(int row)
{
    Lock lock(this);
    scrollToRowLocked(row);
}

void nTable::scrollToRowLocked(int row)
{
    if (nTableRow* view = rowViewLocked(row))
        scrollToChildVertically(view);
}

bool nTable::isRowFullyVisible(int row) const
{
    Lock lock(this);
    return isRowFullyVisibleLocked(row);
}

bool nTable::isRowFullyVisibleLocked(int row) const
{
    const nTableRow* view = rowViewLocked(row);
    if (!view)
        return false;
    const CRect& r = view->getViewRect();
    // Row rectangles are relative to the table, so they are compared with 0 and with its width and
    // height, not with its place in the parent. A row made wider than the table for its columns
    // does not count as fully visible.
    return r.left >= 0 && r.top >= 0 && r.right <= size.width() && r.bottom <= size.height();
}

nTableRow* nTable::createRow(const CRect& rect, long tag, int index)
{
    return new nTableRow(rect, frame, tag, listener, editor, rowHeight, cellGap, this, font, index);
}

// Reuses the view at index if there is one, otherwise makes a new one. New views go to the end of
// the list whatever index says, so callers must place rows in ascending order for rows[i] to stay
// row i. Cells are built again only when the columns changed; otherwise the existing ones are
// refreshed.
void nTable::placeRow(const CRect& rect, int index, long tag, bool rebuildCells)
{
    if (index >= 0 && index < int(rows.size())) {
        nTableRow* row = rows[size_t(index)];
        row->setRowIndex(index);
        if (rebuildCells)
            row->rebuildCells(tag);
        else
            row->refreshCells(tag);
        placeView(row, rect);
        return;
    }
    nTableRow* row = createRow(rect, tag, index);
    rows.push_back(row);
    // The child list now holds the reference and rows only a plain pointer, so a row that leaves
    // the table must be taken out of both.
    addView(row);
}

// These hooks run just before their popup opens, so a subclass can prepare the view. The context
// hook may also hide it, since mouseDownBody tests its visibility afterwards.
void nTable::onRowContextClick(int) {}
void nTable::onInsertRequested() {}

CCoord nTable::rowRight(CCoord visibleRight) const
{
    // Columns without a positive width are skipped. With a left margin of 5, a visible right edge
    // of 300 and a column at 280 that is 60 wide, the extent is 340 and the row ends at 345.
    CCoord extent = 0;
    for (const nTableColumn& c : columns)
        if (c.width > 0)
            extent = std::max<CCoord>(extent, c.x + c.width);
    // Columns past the visible width make the row wider, so that they can be scrolled to.
    return std::max(visibleRight, leftMargin.load() + extent);
}

// The last row has a separator only if the insert row stands below it. With 5 rows and a capacity
// of 5, row 4 gets none even when the insert row is switched on.
bool nTable::separatorFor(int row) const
{
    const int n = rowCount.load();
    if (row != n - 1)
        return true;
    return showInsertRow && n < rowCapacity;
}

void nTable::computeContentHeight()
{
    // Zero means not measured yet; finishRebuild stores it to force a new measurement. Ten rows of
    // 20 with margins of 4 above and below give 208, or 228 with the insert row.
    if (contentHeight.load() != 0)
        return;
    const int n = rowCount.load();
    float h = float(n) * rowHeight + topMargin.load() + bottomMargin.load();
    if (showInsertRow && n < rowCapacity)
        h += rowHeight;
    contentHeight.store(h);
}

// ---- rebuilding --------------------------------------------------------------------------------
void nTable::holdBackMouseUp()
{
    // Works out which view is owed a mouse-up and at what point, and stores that for
    // deliverPendingMouseUp. Nothing is called on the cell here, because a rebuild runs this
    // method with the table locked.
    CView* child = mouseDownView;
    if (!child)
        return;
    forgetTransientView(child);
    // The stored mouse position is in the parent's coordinates; it becomes relative to the table
    // here and to the row below. At 130,90, with the table at 100,50 and the row at 10,20 inside
    // it, the cell is given 20,20.
    CPoint where(lastMouseX.load() - size.left, lastMouseY.load() - size.top);
    CView* target = child;
    // A row passes the mouse-up on to its cell: take the cell itself, so that rebuilding the row's
    // cells cannot lose it.
    if (auto* row = dynamic_cast<nTableRow*>(child))
        if (CView* cell = row->takeMouseDownView()) {
            where.offset(-row->getViewRect().left, -row->getViewRect().top);
            target = cell;
        }
    const CButtonState buttons = frame ? frame->getCurrentMouseButtons() : CButtonState(0);
    // This reference keeps the view alive even if the rebuild removes it; delivering or replacing
    // the entry gives it up.
    target->remember();
    std::lock_guard<std::mutex> guard(pendingMutex);
    if (pendingUp.view)
        pendingUp.view->forget();  // an older one lost its chance; its view was let go since
    pendingUp = {target, where, buttons};
}

void nTable::deliverPendingMouseUp()
{
    PendingMouseUp up;
    {
        // The entry is taken out under the mutex but used after its release. A listener that comes
        // back here during the call then finds nothing waiting, so the mouse-up is not sent twice
        // and the mutex is not taken twice.
        std::lock_guard<std::mutex> guard(pendingMutex);
        up = pendingUp;
        pendingUp = {};
    }
    if (!up.view)
        return;
    CPoint where = up.where;
    up.view->onMouseUp(where, up.buttons);
    up.view->forget();
}

bool nTable::hasPendingMouseUp() const
{
    std::lock_guard<std::mutex> guard(pendingMutex);
    return pendingUp.view != nullptr;
}

void nTable::beginRebuild(float& horizontal, float& vertical)
{
    // Stays raised until finishRebuild clears it; mouse handlers that see it do not touch the
    // rows. rowsPlaced tells drawRect to check the row width once the scroll box has drawn.
    rebuilding.raise();
    rowsPlaced.raise();
    holdBackMouseUp();
    if (keepScroll.load()) {
        // A request not yet applied is the newer wish.
        horizontal = horizontalRequest.test() ? pendingHorizontal.load() : horizontalPosition.load();
        vertical = verticalRequest.test() ? pendingVertical.load() : verticalPosition.load();
    } else {
        // Without keep, the table starts again at the top left with nothing selected. In the modes
        // that always need a selected row, finishRebuild then picks row 0.
        horizontal = vertical = 0;
        std::fill(selectionBits.begin(), selectionBits.end(), 0);
        selectedList.clear();
    }
}

void nTable::placeInsertMarker(const CRect& r)
{
    if (!insertMarker)
        return;
    if (rowCount.load() < rowCapacity) {
        const CCoord visibleRight = size.width() - rightMargin.load();
        // Centres a marker 40 wide. From 0 to 300, h is 130 and the marker runs from 130 to 170;
        // in a space under 40, h turns negative and the width is still 40.
        const CCoord h = (visibleRight - r.left) / 2 - 20;
        placeView(insertMarker, CRect(r.left + h, r.top, visibleRight - h, r.bottom));
        if (!isChild(insertMarker))
            addView(insertMarker);
    } else {
        // At full capacity no row can be added. The marker leaves the child list but not the
        // table, which keeps its reference and adds the marker again when there is room.
        if (isChild(insertMarker))
            removeView(insertMarker, false);
        placeView(insertMarker, CRect());
    }
}

void nTable::finishRebuild(float horizontal, float vertical)
{
    const int n = rowCount.load();
    if (selectionOn()) {
        // Bits and list describe the same selection and have to lose the same rows. Going from 10
        // rows to 6 clears bits 6 to 9, so growing again later does not bring an old selection
        // back.
        for (size_t i = size_t(n); i < selectionBits.size(); ++i)
            selectionBits[i] = 0;
        selectedList.erase(std::remove_if(selectedList.begin(), selectedList.end(), [n](int r) { return r >= n; }),
            selectedList.end());
        // These modes do not leave a table with rows unselected: row 0 is taken if nothing
        // survived. An empty table stays without a selection.
        if (selectionMode == kSelectSingleAlways || selectionMode == kSelectMultipleAlways) {
            if (firstSelected() < 0) {
                selectedList.clear();
                if (n > 0) {
                    setBit(0, true);
                    selectedList.push_back(0);
                }
                showSelection();
            }
        }
    }
    const int anchor = anchorRow.load();
    // The anchor for key ranges survives only if this refresh keeps the state and its row is still
    // selected; -1 stands for none.
    if (!keepScroll.load() || anchor < 0 || !bit(anchor))
        anchorRow.store(-1);
    // The scroll-along views go back to their unscrolled place with the rows.
    if (const float offset = horizontalOffset.exchange(0))
        for (CView* view : scrollAlong)
            moveView(view, -offset, 0);
    // Zero extents are measured again on next use. The positions are zero because the rows were
    // just laid out unscrolled; the wanted positions go in as requests and are applied from there.
    contentWidth.store(0);
    contentHeight.store(0);
    horizontalPosition.store(0);
    verticalPosition.store(0);
    setHorizontalScroll(horizontal);
    setVerticalScroll(vertical);
    rebuilding.clear();
}

void nTable::rebuildRows(bool columnsChanged)
{
    float horizontal = 0, vertical = 0;
    beginRebuild(horizontal, vertical);
    const int n = rowCount.load();
    // Rows are taken off the end, so the remaining ones keep their place in the list and can be
    // reused by index.
    while (int(rows.size()) > n) {
        nTableRow* row = rows.back();
        rows.pop_back();
        // Either call gives up the row's one reference: removeView for a child, forget for a row
        // outside the child list. Doing both would release it twice.
        if (isChild(row))
            removeView(row, true);
        else
            row->forget();
    }
    // Taken out before rows are added, so that placeInsertMarker puts it back behind them in the
    // child order.
    if (insertMarker && isChild(insertMarker))
        removeView(insertMarker, false);
    const CCoord lm = leftMargin.load(), tm = topMargin.load();
    CRect r(lm, tm, rowRight(visibleRight()), tm + rowHeight);
    for (int i = 0; i < n; ++i) {
        placeRow(r, i, -1, columnsChanged);
        nTableRow* row = rows[size_t(i)];
        row->setSeparator(separatorFor(i));
        row->setSelected(selectionOn() && bit(i));
        r.offset(0, rowHeight);
    }
    if (showInsertRow)
        placeInsertMarker(r);
    finishRebuild(horizontal, vertical);
}

CCoord nTable::visibleRight() const
{
    return size.width() - rightMargin.load() - (isVerticalBarShown() ? kBar : 0);
}

void nTable::narrowRows()
{
    // The visible part loses the bar's width; columns wider than that keep their extent.
    const CCoord width = rowRight(size.width() - rightMargin.load() - kBar) - leftMargin.load();
    bool narrowed = false;
    for (nTableRow* row : rows) {
        CRect r = row->getViewRect();
        if (r.width() == width)
            continue;
        r.right = r.left + width;
        placeView(row, r);
        narrowed = true;
    }
    // If every row already fits, nothing is measured again and no new request is raised.
    if (narrowed) {
        // The extent shrank: measured again, and the bars decided again, at the next draw.
        contentWidth.store(0);
        horizontalRequest.raise();
    }
}

// ---- drawing -----------------------------------------------------------------------------------
bool nTable::childHoldsMouse() const
{
    return mouseDownView != nullptr;
}

void nTable::drawRect(CDrawContext* context, const CRect& updateRect)
{
    // A running mouse handler, or a cell held by the mouse (a drag), keeps the rows as they are:
    // the rebuild waits for a later frame, and the cell gets its own mouse-up on the main thread.
    auto held = [this] { return mouseHeld() || childHoldsMouse(); };
    // The mouse is tested before the flag is consumed, so a held table leaves the flag raised for
    // a later frame.
    if (!held() && rowsDirty.consume()) {
        // Drawing does not wait for a thread that holds the table; the old rows are drawn for now.
        if (!try_lock()) {
            rowsDirty.raise();  // the next frame tries again
        } else if (held()) {
            // A mouse handler began between the first look and the lock: it goes first.
            unlock();
            rowsDirty.raise();
        } else {
            popupRow.store(-1);
            rebuildRows(columnsChangedFlag.consume());
            unlock();
        }
    }
    nScrollBox::drawRect(context, updateRect);
    // Has to follow the base class drawing, because the rows were laid out with the bar state
    // known before it. Rows that reach under a bar shown since then are cut back here.
    if (rowsPlaced.consume() && isVerticalBarShown()) {
        CViewTreeGuard tree(treeFrame());
        narrowRows();
    }
}

void nTable::applyHorizontalScroll()
{
    if (!horizontalRequest.consume())
        return;
    const float p = pendingHorizontal.load();
    computeContentWidth();
    CViewTreeGuard guard(treeFrame());
    // The request is already spent: with nothing to scroll it is dropped, not kept for later.
    if (!horizontalShown.load() || rows.empty())
        return;
    // The rows hold the content; the marker and popped-up views do not count.
    const CRect first = rows.front()->getViewRect();
    const CCoord delta = shiftHorizontally(p, first.left, first.right);
    if (delta == 0)
        return;
    // Adds up the shifts made since the last rebuild, so that finishRebuild can move the
    // scroll-along views back by exactly that much.
    horizontalOffset.store(horizontalOffset.load() + float(delta));
    horizontalPosition.store(clamp01(p));
    invalid();
    setDirty(true);
}

void nTable::setViewSize(const CRect& rect, bool invalidate)
{
    nScrollBox::setViewSize(rect, invalidate);
    // The row width depends on the table's width, and the pool of a lazy table on its height, so
    // both are settled again at the next draw.
    rowsDirty.raise();
}

// ---- selection ---------------------------------------------------------------------------------
bool nTable::bit(int row) const
{
    // Out of range reads as not selected, so callers can pass -1, and with selection off the
    // answer is always false.
    return row >= 0 && row < int(selectionBits.size()) && selectionBits[size_t(row)] != 0;
}

void nTable::setBit(int row, bool on)
{
    if (row >= 0 && row < int(selectionBits.size()))
        selectionBits[size_t(row)] = on ? 1 : 0;
}

int nTable::firstSelected() const
{
    // Scans upwards, so the result is the lowest selected row, not the one picked first.
    const int n = std::min(rowCount.load(), int(selectionBits.size()));
    for (int i = 0; i < n; ++i)
        if (selectionBits[size_t(i)])
            return i;
    return -1;
}

void nTable::showSelection()
{
    for (nTableRow* row : rows) {
        // Goes by the number each view carries, not its place in the list: after scrolling, a lazy
        // table's first view may stand for row 40.
        const int i = row->getRowIndex();
        row->setSelected(i >= 0 && i < rowCount.load() && bit(i));
    }
}

void nTable::selectRowLocked(int row)
{
    // Row -1 is valid and clears the selection; anything lower, or past the last row, leaves it as
    // it was. Bits, pick list, anchor and row views are then changed together, so they keep
    // describing the same selection.
    if (!selectionOn() || row < -1 || row >= rowCount.load())
        return;
    std::fill(selectionBits.begin(), selectionBits.end(), 0);
    selectedList.clear();
    if (row != -1) {
        setBit(row, true);
        selectedList.push_back(row);
    }
    anchorRow.store(row);
    showSelection();
}

void nTable::selectRow(int row)
{
    Lock lock(this);
    selectRowLocked(row);
}

void nTable::setRowSelectedLocked(int row, bool on)
{
    if (row < 0 || row >= rowCount.load())
        return;
    switch (selectionMode) {
    case kSelectSingle:
    case kSelectSingleAlways:
        // With single selection, switching on replaces the old row, while switching off is
        // ignored.
        if (on)
            selectRowLocked(row);
        return;
    case kSelectMultipleAlways:
        if (!on && bit(row) && countSelectedLocked() <= 1)
            return;  // at least one row stays selected
        [[fallthrough]];
    case kSelectMultiple:
        // Leaving early when nothing changes also keeps a row from entering the pick list twice.
        if (bit(row) == on)
            return;
        setBit(row, on);
        if (on) {
            selectedList.push_back(row);
        } else {
            selectedList.erase(std::remove(selectedList.begin(), selectedList.end(), row), selectedList.end());
            // An anchor has to be a selected row, because key ranges start from it.
            if (anchorRow.load() == row)
                anchorRow.store(-1);
        }
        if (nTableRow* view = rowViewLocked(row))
            view->setSelected(on);
        return;
    default:
        return;
    }
}

void nTable::setRowSelected(int row, bool selected)
{
    Lock lock(this);
    setRowSelectedLocked(row, selected);
}

bool nTable::isRowSelected(int row) const
{
    if (row < 0 || row >= rowCount.load())
        return false;
    Lock lock(this);
    return bit(row);
}

int nTable::getSelectedCount() const
{
    Lock lock(this);
    return countSelectedLocked();
}

int nTable::countSelectedLocked() const
{
    const int n = std::min(rowCount.load(), int(selectionBits.size()));
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += selectionBits[size_t(i)] ? 1 : 0;
    return count;
}

std::vector<int> nTable::getSelectedRows() const
{
    Lock lock(this);
    // The rows come in the order they were picked, not by number, and the last entry is where a
    // range click starts. It is a copy, so later clicks do not change it.
    return selectedList;
}

// ---- mouse -------------------------------------------------------------------------------------
bool nTable::onShownBar(const CPoint& where) const
{
    const CCoord x = where.x - size.left, y = where.y - size.top;
    return (isVerticalBarShown() && x > size.width() - kBar) || (isHorizontalBarShown() && y > size.height() - kBar);
}

// Opens a view at the pointer: it is given a rectangle one unit in size there and then a left
// press, whatever button opened it. The return value is the view's own answer to that press.
CMouseEventResult nTable::popUp(CView* view, const CPoint& where)
{
    const CPoint local(where.x - size.left, where.y - size.top);
    const CRect r(local.x, local.y, local.x + 1, local.y + 1);
    view->setViewSize(r, false);
    view->setMouseableArea(r);
    // The table keeps its reference: the view is taken out again without being released.
    const bool added = !view->isAttached() && addView(view);
    // A separate copy, because onMouseDown takes the point by reference and may change it.
    CPoint p = local;
    const CMouseEventResult result = view->onMouseDown(p, kLButton);
    if (added && isChild(view))
        removeView(view, false);
    return result;
}

CMouseEventResult nTable::onInsertMarkerClicked(CPoint& where)
{
    if (!insertActionView) {
        mouseBusy.clear();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    // The number the new row would get: with rows 0 to 4 it is 5.
    popupRow.store(rowCount.load());
    // Raised before the hook as well as the popup, so that a listener adding the row can have
    // refresh rebuild at once although a mouse handler is running.
    popupActive.raise();
    onInsertRequested();
    const CMouseEventResult result = popUp(insertActionView, where);
    mouseBusy.clear();
    popupActive.clear();
    popupRow.store(-1);
    return result;
}

CMouseEventResult nTable::mouseDownBody(CPoint& where, const CButtonState& buttons)
{
    // A press on a scroll bar changes neither selection nor cells. With Alt held it jumps to the
    // first selected row instead of moving the bar.
    if (onShownBar(where)) {
        if (keyboardFocus.load() && frame)
            frame->setFocusView(this);
        if (frame && (frame->getCurrentMouseButtons() & kAlt)) {
            Lock lock(this);
            // With nothing selected this passes -1, which scrollToRowLocked ignores.
            scrollToRowLocked(firstSelected());
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        return nScrollBox::onMouseDown(where, buttons);
    }
    CView* hit = nullptr;
    nTableRow* row = nullptr;
    int index = -1;
    {
        Lock lock(this);
        hit = nScrollBox::getViewAt(where, false);
        // Only a view in this table's own list counts as a row; anything else that was hit leaves
        // row null.
        if (auto* r = dynamic_cast<nTableRow*>(hit); r && std::find(rows.begin(), rows.end(), r) != rows.end()) {
            row = r;
            index = r->getRowIndex();
        }
    }
    if (hit && hit == insertMarker && showInsertRow)
        return onInsertMarkerClicked(where);
    const bool contextClick = (buttons & kRButton) || ((buttons & kLButton) && (buttons & kApple));
    if (row && rowContextView && contextClick) {
        popupRow.store(index);
        {
            Lock lock(this);
            // A context click on a selected row keeps a multiple selection, so a menu can act on
            // all of it. On another row, that row is selected alone first.
            if (!bit(index))
                selectRowLocked(index);
        }
        onRowContextClick(index);
        CMouseEventResult result = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        // The hook may have hidden the view: nothing opens then, but the click still counts as
        // handled.
        if (rowContextView->isVisible()) {
            popupActive.raise();
            result = popUp(rowContextView, where);
            // A popup closed without a choice tells nobody: its end is here.
            popupActive.clear();
        }
        popupRow.store(-1);
        return result;
    }
    if (row) {
        if (keyboardFocus.load() && frame)
            frame->setFocusView(this);
        Lock lock(this);
        if (selectionMode == kSelectMultiple || selectionMode == kSelectMultipleAlways) {
            if (holdsModifier(buttons, resetModifier)) {
                if (!bit(index))
                    setRowSelectedLocked(index, true);
                else if (selectionMode == kSelectMultiple || countSelectedLocked() > 1)
                    setRowSelectedLocked(index, false);
                anchorRow.store(index);
                return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
            }
            if (holdsModifier(buttons, fineModifier) && !selectedList.empty()) {
                // The range starts at the row picked last and is added to the selection. If that
                // was 7 and the click is on 4, rows 4 to 7 are selected, and 4 then moves to the
                // end of the list so that the next range starts there.
                const int from = std::min(selectedList.back(), index), to = std::max(selectedList.back(), index);
                for (int i = from; i <= to; ++i)
                    setRowSelectedLocked(i, true);
                selectedList.erase(std::remove(selectedList.begin(), selectedList.end(), index), selectedList.end());
                selectedList.push_back(index);
                anchorRow.store(index);
                return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
            }
            // A press on a selected row leaves the selection alone for now. The mouse-up narrows
            // it to this row, unless cancelPendingClick comes first.
            if (bit(index))
                pendingClickRow.store(index);
            else
                selectRowLocked(index);
        } else if (selectionMode == kSelectSingle || selectionMode == kSelectSingleAlways) {
            selectRowLocked(index);
        }
    } else if (!hit) {
        // A press on empty space clears the selection, except in the modes that must keep a row.
        if (selectionMode != kSelectSingleAlways && selectionMode != kSelectMultipleAlways) {
            Lock lock(this);
            selectRowLocked(-1);
        }
    }
    CMouseEventResult result = nScrollBox::onMouseDown(where, buttons);
    // No mouse-up follows a click the cells did not take, or took without moves and ups: a
    // click on a selected row then selects it alone at once.
    if (result != kMouseEventHandled) {
        const int pending = pendingClickRow.exchange(-1);
        if (pending != -1) {
            Lock lock(this);
            selectRowLocked(pending);
        }
        if (row && result != kMouseDownEventHandledButDontNeedMovedOrUpEvents)
            result = kMouseDownEventHandledButDontNeedMovedOrUpEvents;  // the click chose the row
    }
    return result;
}

CMouseEventResult nTable::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (isHidden())
        return kMouseEventNotHandled;
    // Counts the handlers now running, nested ones included; refresh reads the count and leaves
    // the rows alone while it is above zero.
    const HandlerScope scope(handlerDepth);
    deliverPendingMouseUp();
    noteMouse(where);
    if (rebuilding.test())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // Raised before the lock is taken. A rebuild already holding the lock finishes, and a draw
    // that gets the lock later sees the flag and backs off; the other way round, a rebuild could
    // start between the two steps.
    mouseBusy.raise();
    {
        Lock lock(this);  // waits for a rebuild in progress
    }
    const CMouseEventResult result = mouseDownBody(where, buttons);
    mouseBusy.clear();
    return result;
}

CMouseEventResult nTable::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    const HandlerScope scope(handlerDepth);
    deliverPendingMouseUp();
    if (rebuilding.test())
        return kMouseEventNotHandled;
    mouseBusy.raise();
    {
        Lock lock(this);
    }
    // The delayed selection is made before the cells receive the mouse-up, so their listeners
    // already see the row selected alone.
    if (!onShownBar(where)) {
        // Reads and resets in one step, so that one waiting click is acted on once.
        const int pending = pendingClickRow.exchange(-1);
        if (pending != -1) {
            Lock lock(this);
            selectRowLocked(pending);
        }
    }
    const CMouseEventResult result = nScrollBox::onMouseUp(where, buttons);
    mouseBusy.clear();
    return result;
}

CMouseEventResult nTable::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    const HandlerScope scope(handlerDepth);
    deliverPendingMouseUp();
    noteMouse(where);
    CViewTreeGuard tree(treeFrame());
    // Moves go on only while a bar is dragged or a child was pressed with the left button. Plain
    // hovering is reported as handled without reaching the rows.
    if (isDraggingHorizontalBar() || isDraggingVerticalBar() ||
        ((buttons & kLButton) && !rebuilding.test() && mouseDownView))
        return nScrollBox::onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CView* nTable::getViewAt(const CPoint& where, bool deep) const
{
    // The table normally claims the point for itself, so that presses pass through its own
    // handlers and their locking. While an event is being forwarded, the real child is needed.
    if (isForwarding())
        return nScrollBox::getViewAt(where, deep);
    return const_cast<nTable*>(this);
}

int32_t nTable::onDragEnter(CDragContainer*, const CPoint&)
{
    return 0;
}

void nTable::onDragLeave(CDragContainer*, const CPoint&) {}

int32_t nTable::onDragMove(CDragContainer*, const CPoint&)
{
    return 0;
}

bool nTable::removed(CView* parent)
{
    // Still on the event thread and in the tree: the held-back mouse-up can go now.
    deliverPendingMouseUp();
    return nScrollBox::removed(parent);
}

// ---- keyboard and focus ------------------------------------------------------------------------
int32_t nTable::onKeyDown(VstKeyCode& keyCode)
{
    if (!keyboardFocus.load() || !selectionOn())
        return kKeyNotHandled;
    Lock lock(this);
    const int n = rowCount.load();
    if (n == 0)
        return kKeyNotHandled;
    const bool multi = selectionMode == kSelectMultiple || selectionMode == kSelectMultipleAlways;
    const bool shift = keyCode.modifier & kShiftKey;
    const int anchor = anchorRow.load();
    // Selects every row but keeps the anchor, so Shift with an arrow key still works from the same
    // row. Both letter cases count, as Shift or Caps Lock may be on.
    if (multi && (keyCode.modifier & kCommandKey) && (keyCode.character == 'a' || keyCode.character == 'A')) {
        for (int i = 0; i < n; ++i)
            setRowSelectedLocked(i, true);
        return kKeyHandled;
    }
    // Every row from the anchor to row, alone; the anchor stays.
    auto selectRange = [&](int to) {
        const int from = std::min(anchor, to), last = std::max(anchor, to);
        std::fill(selectionBits.begin(), selectionBits.end(), 0);
        selectedList.clear();
        for (int i = from; i <= last; ++i) {
            setBit(i, true);
            selectedList.push_back(i);
        }
        showSelection();
    };
    int reached = -1;
    // Without an anchor that is still selected, Shift is ignored and the key moves a single
    // selection.
    const bool extend = multi && shift && anchor >= 0 && anchor < n && bit(anchor);
    switch (keyCode.virt) {
    case VKEY_END:
    case VKEY_HOME: {
        const int to = keyCode.virt == VKEY_END ? n - 1 : 0;
        if (extend)
            selectRange(to);
        else
            selectRowLocked(to);
        reached = to;
        break;
    }
    case VKEY_UP:
    case VKEY_DOWN: {
        const bool up = keyCode.virt == VKEY_UP;
        if (extend) {
            // The run of selected rows that holds the anchor.
            int top = anchor, bottom = anchor;
            while (top > 0 && bit(top - 1))
                --top;
            while (bottom < n - 1 && bit(bottom + 1))
                ++bottom;
            if (up) {
                // Up removes a row if the run reaches below the anchor, otherwise it adds one
                // above. With anchor 5 and rows 5 to 8, row 8 is dropped and 7 is reached; with
                // rows 3 to 5, row 2 is added. At row 0 nothing happens, but the key counts as
                // handled.
                if (bottom == anchor) {
                    if (top > 0)
                        setRowSelectedLocked(reached = top - 1, true);
                } else {
                    setRowSelectedLocked(reached = bottom, false);
                    reached = bottom - 1;
                }
            } else {
                // The mirror case: with anchor 5 and rows 2 to 5, Down drops row 2 and reaches 3;
                // with row 5 alone it adds 6.
                if (top == anchor) {
                    if (bottom < n - 1)
                        setRowSelectedLocked(reached = bottom + 1, true);
                } else {
                    setRowSelectedLocked(reached = top, false);
                    reached = top + 1;
                }
            }
            break;
        }
        // Plain arrows move from the lowest selected row. With nothing selected, Up starts at the
        // last row and Down at row 0; at either end reached stays -1 and the selection does not
        // change.
        const int first = firstSelected();
        if (first < 0)
            reached = up ? n - 1 : 0;
        else if (up ? first > 0 : first < n - 1)
            reached = first + (up ? -1 : 1);
        if (reached >= 0)
            selectRowLocked(reached);
        break;
    }
    default:
        return kKeyNotHandled;
    }
    if (reached >= 0 && !isRowFullyVisibleLocked(reached))
        scrollToRowLocked(reached);
    return kKeyHandled;
}

bool nTable::advanceNextFocusView(CView* oldFocus, bool reverse)
{
    // Only a move that starts from a view inside the table is dealt with here; false reports that
    // the focus was not moved.
    if (isHidden() || !oldFocus || oldFocus == this || !isChild(oldFocus, true))
        return false;
    bool moved = false;
    {
        CViewTreeGuard tree(treeFrame());
        moved = CGViewContainer::advanceNextFocusView(oldFocus, reverse);
    }
    if (!moved || !frame)
        return moved;
    CView* focus = frame->getFocusView();
    Lock lock(this);
    // Selects the row whose cell just got the focus and scrolls it into view, so that tabbing
    // through cells takes the selection along. If no row holds the focus, the selection stays.
    for (nTableRow* row : rows) {
        if (!row->containsCell(focus))
            continue;
        const int index = row->getRowIndex();
        selectRowLocked(index);
        if (!isRowFullyVisibleLocked(index))
            scrollToRowLocked(index);
        break;
    }
    return moved;
}

// ---- nLazyTable --------------------------------------------------------------------------------
bool nLazyTable::isTypeOf(const char* className) const
{
    return named(className, "nLazyTable") || nTable::isTypeOf(className);
}

int nLazyTable::getPoolSize() const
{
    // Guards the division below. One view more than fits is needed because a scrolled table can
    // show part of a row at both edges: a height of 110 with rows of 20 gives 6 plus 1.
    if (rowHeight <= 0)
        return 1;
    return int(std::ceil(size.height() / rowHeight)) + 1;
}

void nLazyTable::ensureRowPool()
{
    const size_t pool = size_t(std::max(1, getPoolSize()));
    while (rows.size() < pool) {
        nTableRow* row = createRow(CRect(), -1, -1);
        // New views have index -1 and stay hidden until rebuildRows gives them a row, so an empty
        // one is not drawn in between.
        row->setHidden(true);
        rows.push_back(row);
        addView(row);
    }
    while (rows.size() > pool) {
        nTableRow* row = rows.back();
        rows.pop_back();
        if (isChild(row))
            removeView(row, true);
        else
            row->forget();
    }
}

nTableRow* nLazyTable::rowViewLocked(int row) const
{
    if (row < 0 || row >= rowCount.load())
        return nullptr;
    // The views stand for different rows after each scroll, so the number is searched for. Null
    // can also mean that the row exists but is outside the pool.
    for (nTableRow* view : rows)
        if (view->getRowIndex() == row)
            return view;
    return nullptr;
}

void nLazyTable::scrollToRowLocked(int row)
{
    if (row < 0 || row >= rowCount.load())
        return;
    computeContentHeight();
    // The position is computed from the row number because the row may have no view to scroll to.
    // With 100 rows of 20, no margins or bar and a height of 400, this is 1600: row 40 gives 0.5
    // and row 90 is cut to 1. Zero or less means everything fits, so the position is 0.
    const CCoord denominator = contentHeight.load() - size.height() + horizontalBarTake() - topMargin.load();
    setVerticalScroll(denominator > 0 ? clamp01(float(row * rowHeight / denominator)) : 0.f);
}

void nLazyTable::rebuildRows(bool columnsChanged)
{
    float horizontal = 0, vertical = 0;
    beginRebuild(horizontal, vertical);
    ensureRowPool();
    if (insertMarker && isChild(insertMarker))
        removeView(insertMarker, false);
    const int n = rowCount.load();
    const CCoord lm = leftMargin.load(), tm = topMargin.load();
    CRect r(lm, tm, rowRight(visibleRight()), tm + rowHeight);
    for (int i = 0; i < int(rows.size()); ++i) {
        nTableRow* row = rows[size_t(i)];
        // The pool starts unscrolled with view i as row i; the request made in finishRebuild later
        // moves it to the wanted rows. Views beyond the count stay in the pool but hidden, so they
        // can be used when the table grows.
        if (i < n) {
            placeRow(r, i, -1, columnsChanged);
            row->setSeparator(separatorFor(i));
            row->setSelected(selectionOn() && bit(i));
            row->setHidden(false);
        } else {
            row->setRowIndex(i);
            placeView(row, r);
            row->setSelected(false);
            row->setHidden(true);
        }
        r.offset(0, rowHeight);
    }
    if (showInsertRow)
        placeInsertMarker(CRect(r.left, tm + n * rowHeight, r.right, tm + (n + 1) * rowHeight));
    finishRebuild(horizontal, vertical);
}

void nLazyTable::layoutPool(CCoord contentTop)
{
    const int n = rowCount.load();
    // contentTop is where row 0 would stand. At -130 with rows of 20, the first row needed is 6
    // and y starts at -10, so row 6 is half cut off. While the content begins below the top edge,
    // row 0 is used.
    const int first = rowHeight > 0 ? std::max(0, int(std::floor(-contentTop / rowHeight))) : 0;
    CCoord y = contentTop + first * rowHeight;
    for (size_t j = 0; j < rows.size(); ++j) {
        nTableRow* row = rows[j];
        const int index = first + int(j);
        CRect r = row->getViewRect();
        r.top = y;
        r.bottom = y + rowHeight;
        row->setRowIndex(index);
        placeView(row, r);
        if (index < n) {
            row->setSelected(selectionOn() && bit(index));
            row->setSeparator(separatorFor(index));
            // The view may have stood for another row until now, so its cells are refreshed under
            // the new number before it is shown.
            row->refreshCells(row->getTag());
            row->setHidden(false);
        } else {
            row->setSelected(false);
            row->setHidden(true);
        }
        y += rowHeight;
    }
    if (showInsertRow && insertMarker) {
        const CCoord top = contentTop + n * rowHeight;
        CRect r = rows.empty() ? CRect(leftMargin.load(), top, size.width() - rightMargin.load(), top + rowHeight)
                               : rows.front()->getViewRect();
        r.top = top;
        r.bottom = top + rowHeight;
        r.left = leftMargin.load();
        placeInsertMarker(r);
    }
}

void nLazyTable::applyVerticalScroll()
{
    // Reset first, so that each early return below reports no movement.
    lastVerticalDelta.store(0);
    if (!verticalRequest.consume())
        return;
    CViewTreeGuard guard(treeFrame());
    // The pool views change under the table mutex; a busy table, a running mouse handler or a
    // cell held by the mouse (whose tag would change under it) leaves the request for later.
    if (mouseHeld() || childHoldsMouse() || !try_lock()) {
        verticalRequest.raise();
        return;
    }
    // Tested again because a mouse handler may have begun between the first test and the lock. The
    // request is raised once more, so the scroll is delayed and not lost.
    if (mouseHeld() || childHoldsMouse()) {
        unlock();
        verticalRequest.raise();
        return;
    }
    const float p = pendingVertical.load();
    computeContentHeight();
    const int n = rowCount.load();
    // An index of -1 means the pool has not been laid out yet, so there is no place to scroll
    // from.
    if (!verticalShown.load() || rows.empty() || rows.front()->getRowIndex() < 0 || n == 0) {
        unlock();
        return;
    }
    // Finds the top of row 0 from the view at hand: one showing row 6 at -10 with rows of 20 gives
    // -10 - 120 = -130. Views further down follow from this, so it must be read before layoutPool
    // renumbers them.
    const CCoord contentTop = rows.front()->getViewRect().top - rows.front()->getRowIndex() * rowHeight;
    // The insert row counts as one more row, so that it can be scrolled fully into view.
    const int last = n + (showInsertRow && n < rowCapacity ? 1 : 0);
    const CCoord delta = scrollDelta(verticalPosition.load(), p, contentHeight.load(), size.height(),
        horizontalBarTake(), topMargin.load(), bottomMargin.load(), contentTop, contentTop + last * rowHeight);
    if (delta == 0) {
        unlock();
        return;
    }
    lastVerticalDelta.store(float(delta));
    layoutPool(contentTop + delta);
    verticalPosition.store(clamp01(p));
    unlock();
    invalid();
    setDirty(true);
}

bool nLazyTable::removed(CView* parent)
{
    {
        std::lock_guard<std::mutex> guard(removalMutex);
        // Changed under the mutex: otherwise a thread between testing the flag and going to sleep
        // could miss the signal.
        removedFlag = true;
    }
    removalSignal.notify_all();
    return nTable::removed(parent);
}

bool nLazyTable::waitForRemoval(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(removalMutex);
    // Returns at once if the removal came before the call, and false if the time runs out first.
    // The predicate also keeps a spurious wake-up from counting as a removal.
    return removalSignal.wait_for(guard, timeout, [this] { return removedFlag; });
}
