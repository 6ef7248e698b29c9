#pragma once
// A scrolling table of parameter-bound cells. Each row is an nTableRow whose cells are built from
// the table's column descriptors; a cell's tag is its column's tag, plus the row index when the
// column asks for it, so one column addresses a block of consecutive parameters. The table keeps
// the row count, the row views, the selection (mouse and keyboard) and the "+" insertion row.
// nLazyTable keeps only as many row views as fit and re-labels them while scrolling.
//
// Threads. The table mutex guards the row views, the row list, the columns and the selection.
// Every operation called on the main thread takes the frame's view-tree lock first and then the
// table mutex (always in that order), so drawing, which holds the view-tree lock, sees no change
// half made. Drawing only tries the table mutex: when it is busy, while a mouse handler runs and
// while a cell holds the mouse (a drag), the rebuild waits for a later frame, so that the cell
// gets its real mouse-up on the main thread. A rebuild on the main thread first gives such a cell
// its mouse-up, outside the mutex. A rebuild that still finds one holds the mouse-up back for the
// table's next event on the main thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AtomicFlag.h"
#include "CControl.h"
#include "CFrame.h"
#include "ControlMixins.h"
#include "Labels.h"
#include "PlugBaseMutex.h"
#include "ScrollBox.h"

class TrueTypeFont;
class VGEditor;
class nTableRow;

// What a row builds for a column.
enum nTableCellKind : int {
    kCellRowNumber = 0,      // the row number counted from 1
    kCellRowNumberZero = 1,  // counted from 0
    kCellText = 2,           // a fixed text
    kCellName = 3,           // CNameTTText
    kCellValue = 4,          // CTTText
    kCellSelector = 5,       // nSelector
    kCellToggle = 6,         // nBypassButton
    kCellLink = 7,           // nLinkIconButton
    kCellMenu = 8,           // nOptionMenu
    kCellButton = 9,         // nTTKickButton
};

struct nTableColumn {
    int kind = kCellText;
    float x = 0;      // left edge in the row
    float width = 0;  // 0 or less: no cell
    long tag = -1;    // -1: none
    uint32_t colour = 0;
    int32_t style = 0;
    bool readOnly = false;  // the cell is disabled but keeps its colours
    int alignment = 0;
    // Menu entries, button label or fixed text (an owned copy); none when not given.
    std::optional<std::string> text;
    bool tagPerRow = false;

    // The tag of this column's cell in a row: -1 without a tag.
    int32_t cellTag(int row) const { return tag < 0 ? -1 : int32_t(tag + (tagPerRow ? row : 0)); }
};

// The table's "+" marker: horizontal scrolling leaves it in place and a click on it asks for a new
// row.
class nTableInsert : public CStaticTextLabel {
public:
    static constexpr uint32_t kColour = 0xff8bafc6u;
    nTableInsert(const CRect& size, const TrueTypeFont* font);
    bool isTypeOf(const char* className) const override;
};

class nTable : public nScrollBox, public PlugBaseMutex, public CControlListener, public nCanDisable {
public:
    enum SelectionMode : int {
        kSelectNone = 0,
        kSelectSingle = 1,
        kSelectSingleAlways = 2,  // one row always selected
        kSelectMultiple = 3,
        kSelectMultipleAlways = 4,  // at least one row selected
    };

    // Colours: highlight (selected text, insertion lines), selection fill (0: none) and separator,
    // each 0xRRGGBB.
    nTable(const CRect& size, CFrame* frame, long tag, CControlListener* listener, VGEditor* editor, float rowHeight,
        float cellGap, const TrueTypeFont* font, int rowCapacity, bool showInsertRow, int selectionMode,
        uint32_t highlightColour, uint32_t selectionColour, uint32_t separatorColour);
    ~nTable() override;

    // ---- toolkit --------------------------------------------------------------------------
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    // The table itself, except while a wheel event is forwarded to the cells.
    CView* getViewAt(const CPoint& where, bool deep = false) const override;
    bool advanceNextFocusView(CView* oldFocus, bool reverse = false) override;
    // Drops are refused.
    int32_t onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    int32_t onDragMove(CDragContainer* drag, const CPoint& where) override;
    bool removed(CView* parent) override;
    bool isTypeOf(const char* className) const override;
    // Row count x row height and the margins, plus the insert row while it is shown.
    void computeContentHeight() override;
    // Scrolls the rows (and the scroll-along views) against the rows' own extent; the marker stays.
    void applyHorizontalScroll() override;
    // The scroll box's resize; the rows (their width, a lazy table's pool) follow at the next draw.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    using nScrollBox::getViewSize;

    // The context view (a menu) reports its choice here: the popup is over.
    void valueChanged(CControl* control) override;

    // ---- the table's own operations, in order ---------------------------------------------
    // Column operations insert at min(index, count) (a negative index is ignored) and answer the
    // position, or -1. Nothing is rebuilt before the next draw or refresh.
    virtual int addValueColumn(int index, long tag, bool readOnly, uint32_t colour, int32_t style, int alignment,
        bool tagPerRow, float x, float width);
    virtual int addSelectorColumn(int index, long tag, bool readOnly, uint32_t colour, int alignment,
        bool tagPerRow, float x, float width);
    virtual int addNameColumn(int index, long tag, bool readOnly, uint32_t colour, int alignment, bool tagPerRow,
        float x, float width);
    virtual int addRowNumberColumn(int index, uint32_t colour, int alignment, bool fromZero, float x, float width);
    virtual int addTextColumn(int index, uint32_t colour, int alignment, const char* text, float x, float width);
    virtual int addToggleColumn(int index, long tag, bool readOnly, uint32_t colour, int32_t style, bool tagPerRow,
        float x, float width);
    virtual int addLinkColumn(int index, long tag, bool readOnly, uint32_t colour, int32_t style, bool tagPerRow,
        float x, float width);
    virtual int addMenuColumn(int index, long tag, const char* entries, uint32_t colour, int alignment,
        bool tagPerRow, float x, float width);
    virtual int addButtonColumn(int index, long tag, const char* label, uint32_t colour, int alignment,
        bool tagPerRow, float x, float width);
    virtual float getColumnWidth(int index) const;
    virtual void removeColumn(int index);
    // keepScroll is kept for the rebuild; now: rebuild at once (main thread), else at the next draw.
    // Called from inside the table's mouse events (a cell's listener), now waits for the next draw.
    virtual void refresh(bool keepScroll, bool now);
    // Every row refreshes its cells when the mutex is free at once; false when it was busy.
    virtual bool refreshAllCells();
    virtual void endPopup();
    // Selects only this row (-1: none); only with selection on.
    virtual void selectRow(int row);
    virtual void setRowSelected(int row, bool selected);
    virtual bool isRowSelected(int row) const;
    // Clamped to 0..capacity; the row views follow at the next rebuild.
    virtual void setRowCount(int count);
    virtual int getSelectedCount() const;
    virtual int getRowCount() const;
    virtual int getPopupRow() const;
    virtual void setRowValue(int row, float value);
    virtual void setCellValue(int row, long tag, float value);
    virtual void setCellDefault(int row, long tag, float value);
    virtual void setCellText(int row, long tag, const char* text);
    virtual void cancelPendingClick();
    virtual void scrollToRow(int row);
    // The row the cells compute their texts for (-1: none); cells read it while they fetch texts.
    virtual void setCurrentRow(int row);
    virtual int getCurrentRow() const;
    virtual bool isRowFullyVisible(int row) const;
    virtual void setHideMouse(bool hide);
    virtual void setWheelInc(float increment);
    // Also nCanDisable's entry.
    void setDisabled(bool disabled) override;
    virtual void setTakesKeyboardFocus(bool takes);
    // Called with the table mutex held.
    virtual void rebuildRows(bool columnsChanged);
    virtual void placeRow(const CRect& rect, int index, long tag, bool rebuildCells);
    virtual nTableRow* createRow(const CRect& rect, long tag, int index);
    // Hooks for subclasses: a context click on a row, a click on the "+" marker.
    virtual void onRowContextClick(int row);
    virtual void onInsertRequested();
    virtual CMouseEventResult onInsertMarkerClicked(CPoint& where);

    // ---- beyond the operations above ------------------------------------------------------
    // The views popped up at the click point: after a click on the "+" marker and after a context
    // click on a row. The table owns them (null: none).
    void setInsertActionView(CView* view);
    void setRowContextView(CView* view);
    CView* getInsertActionView() const { return insertActionView; }
    CView* getRowContextView() const { return rowContextView; }

    // Column geometry (the heading container moves its heading): marks the rows for a rebuild.
    void setColumnGeometry(int index, float x, float width);
    int getColumnCount() const;
    std::vector<nTableColumn> getColumns() const;
    // Raised so that the next rebuild builds the cells anew.
    void markColumnsChanged();

    int getRowCapacity() const { return rowCapacity; }
    int getSelectionMode() const { return selectionMode; }
    bool selectionOn() const { return selectionMode != kSelectNone; }
    bool showsInsertRow() const { return showInsertRow; }
    bool isKeepingScroll() const { return keepScroll.load(); }
    bool takesKeyboardFocus() const { return keyboardFocus.load(); }
    uint32_t getHighlightColour() const { return highlightColour; }
    uint32_t getSelectionColour() const { return selectionColour; }
    uint32_t getSeparatorColour() const { return separatorColour; }
    float getRowHeight() const { return rowHeight; }
    float getCellGap() const { return cellGap; }
    float getWheelInc() const { return wheelInc.load(); }
    bool getHideMouse() const { return hideMouse.load(); }
    int getAnchorRow() const { return anchorRow.load(); }
    int getPendingClickRow() const { return pendingClickRow.load(); }
    // The rows in the order they were selected.
    std::vector<int> getSelectedRows() const;
    float getLeftMargin() const { return leftMargin.load(); }
    float getRightMargin() const { return rightMargin.load(); }
    float getTopMargin() const { return topMargin.load(); }
    nTableInsert* getInsertMarker() const { return insertMarker; }
    // The view that shows a row now (none for a row without one).
    nTableRow* getRowView(int row) const;
    // Every row view the table holds, in order (a lazy table's pool included).
    std::vector<nTableRow*> getRowViews() const;
    // The row view under a point in the table's parent coordinates (the tooltip road), or none.
    nTableRow* getRowAt(const CPoint& where) const;
    // How far the scroll-along views are moved from their unscrolled place.
    float getHorizontalOffset() const { return horizontalOffset.load(); }

    bool isRowsDirty() { return rowsDirty.test(); }
    bool isColumnsChanged() { return columnsChangedFlag.test(); }
    bool isRebuilding() { return rebuilding.test(); }
    bool isPopupActive() { return popupActive.test(); }
    bool isMouseBusy() { return mouseBusy.test(); }
    // A mouse-up a rebuild on another thread held back for the event thread.
    bool hasPendingMouseUp() const;

protected:
    friend class nTableRow;

    // The view-tree lock, then the table mutex.
    class Lock {
    public:
        explicit Lock(const nTable* table);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        CViewTreeGuard tree;
        nTable* table;
    };

    int addColumn(int index, nTableColumn column);
    // The parts of the operations above, called with the table mutex held.
    virtual nTableRow* rowViewLocked(int row) const;
    void selectRowLocked(int row);
    void setRowSelectedLocked(int row, bool selected);
    void setBit(int row, bool on);
    bool bit(int row) const;
    void showSelection();
    int firstSelected() const;
    virtual void scrollToRowLocked(int row);
    virtual bool isRowFullyVisibleLocked(int row) const;
    // Steps shared by both tables' rebuilds.
    void beginRebuild(float& horizontal, float& vertical);
    void placeInsertMarker(const CRect& rowRect);
    void finishRebuild(float horizontal, float vertical);
    // The right edge of a row: the visible width, or the columns' extent when it is wider.
    CCoord rowRight(CCoord visibleRight) const;
    // The right edge of the visible part, less the vertical bar while it shows.
    CCoord visibleRight() const;
    // A separator below the row with this index.
    bool separatorFor(int row) const;
    // Rows back to the visible width less the vertical bar.
    void narrowRows();
    // A mouse handler is running (and no popup lets a rebuild in).
    bool mouseHeld() { return mouseBusy.test() && !popupActive.test(); }
    // A child keeps the mouse between its mouse-down and mouse-up (read under the view-tree lock).
    bool childHoldsMouse() const;
    CMouseEventResult mouseDownBody(CPoint& where, const CButtonState& buttons);
    // Adds view at the point as a 1 x 1 child, gives it a left click and takes it out again.
    CMouseEventResult popUp(CView* view, const CPoint& where);
    bool onShownBar(const CPoint& where) const;
    // Step 2 of a rebuild: the view holding a mouse down is forgotten; its mouse-up is kept for
    // the event thread.
    void holdBackMouseUp();
    // On the event thread, without the table mutex.
    void deliverPendingMouseUp();
    void noteMouse(const CPoint& where)
    {
        lastMouseX.store(float(where.x));
        lastMouseY.store(float(where.y));
    }
    int countSelectedLocked() const;

    VGEditor* editor;
    const TrueTypeFont* font;
    std::vector<nTableColumn> columns;
    // Written by mouse events, read by a rebuild on the drawing thread.
    std::atomic<float> lastMouseX{0}, lastMouseY{0};
    float rowHeight;
    float cellGap;
    std::atomic<float> wheelInc{1.0f};
    std::atomic<int> rowCount{0};
    const int rowCapacity;
    uint32_t highlightColour;
    uint32_t selectionColour;
    uint32_t separatorColour;
    AtomicFlag rowsDirty;
    AtomicFlag columnsChangedFlag;
    AtomicFlag rebuilding;
    AtomicFlag popupActive;
    AtomicFlag mouseBusy;
    // Raised by a rebuild: the next draw narrows the rows when the vertical bar shows.
    AtomicFlag rowsPlaced;
    const bool showInsertRow;
    std::atomic<bool> keepScroll{false};
    std::atomic<bool> hideMouse{true};  // as every control hides the cursor at first
    std::atomic<int> pendingClickRow{-1};
    const int selectionMode;
    nTableInsert* insertMarker = nullptr;
    std::vector<int> selectedList;
    CView* insertActionView = nullptr;
    CView* rowContextView = nullptr;
    std::atomic<int> popupRow{-1};
    std::atomic<int> currentRow{-1};
    std::atomic<int> anchorRow{-1};
    // One per row up to the capacity; empty while selection is off.
    std::vector<uint8_t> selectionBits;
    std::atomic<bool> keyboardFocus{false};
    std::vector<nTableRow*> rows;
    std::atomic<float> horizontalOffset{0};

    // Mouse events of the table running now.
    std::atomic<int> handlerDepth{0};
    struct HandlerScope {
        explicit HandlerScope(std::atomic<int>& depth) : depth(depth) { ++depth; }
        ~HandlerScope() { --depth; }
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;
        std::atomic<int>& depth;
    };

    // The mouse-up held back by a rebuild.
    struct PendingMouseUp {
        CView* view = nullptr;  // remembered
        CPoint where;           // in the view's parent coordinates
        CButtonState buttons = 0;
    };
    mutable std::mutex pendingMutex;
    PendingMouseUp pendingUp;
};

// Keeps only as many row views as fit (plus one) and gives them other rows while scrolling.
class nLazyTable : public nTable {
public:
    using nTable::nTable;

    void rebuildRows(bool columnsChanged) override;
    // Re-labels the pool views in place of moving all rows.
    void applyVerticalScroll() override;
    // Signals waiters once, then the container's handling.
    bool removed(CView* parent) override;
    bool isTypeOf(const char* className) const override;

    virtual void ensureRowPool();
    int getPoolSize() const;

    // For a thread that feeds the table: waits until the table has left the tree (or the timeout
    // passed); true when it has.
    bool waitForRemoval(std::chrono::milliseconds timeout);

protected:
    nTableRow* rowViewLocked(int row) const override;
    void scrollToRowLocked(int row) override;
    // Lays the pool out from the first row's top (content coordinates) and re-labels it.
    void layoutPool(CCoord contentTop);

    std::mutex removalMutex;
    std::condition_variable removalSignal;
    bool removedFlag = false;
};
