#pragma once
// A table in the control bench's frame, and probes: a table that counts its rebuilds and hooks,
// rows that add a probe cell after their built cells, and a view to pop up.
#include <atomic>
#include <functional>
#include <memory>
#include <set>

#include "ControlHarness.h"
#include "TableRows.h"
#include "Tables.h"

namespace tabletest {

using namespace controltest;

inline constexpr uint32_t kHighlight = 0xabcdefu;
inline constexpr uint32_t kSelectionFill = 0x102030u;
inline constexpr uint32_t kSeparator = 0x405060u;

// A cell that hands its events to the test.
class ProbeCell : public CControl {
public:
    explicit ProbeCell(const CRect& size) : CControl(size, nullptr, 4242) {}
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override
    {
        return onDown ? onDown(where, buttons) : kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override
    {
        ++ups;
        if (onUp)
            onUp();
        return kMouseEventHandled;
    }
    using CControl::onWheel;
    bool onWheel(const CPoint& where, const float&, const CButtonState&) override
    {
        if (onWheelTurn)
            onWheelTurn(where);
        return true;
    }
    void draw(CDrawContext*) override { setDirty(false); }

    std::function<CMouseEventResult(CPoint&, const CButtonState&)> onDown;
    std::function<void()> onUp;
    std::function<void(const CPoint&)> onWheelTurn;
    std::atomic<int> ups{0};
};

// A row that adds one probe cell over its right quarter after the built cells.
class ProbeRow : public nTableRow {
public:
    using nTableRow::nTableRow;
    void rebuildCells(long tag) override
    {
        nTableRow::rebuildCells(tag);
        addProbe();
    }
    void addProbe()
    {
        if (probe)
            removeView(probe, true);
        probe = new ProbeCell(CRect(150, 0, 200, 18));
        addView(probe);
        if (hook)
            hook(probe);
    }
    ProbeCell* probe = nullptr;
    std::function<void(ProbeCell*)> hook;
};

// Counts rebuilds and hook calls; with probeRows its rows carry a probe cell.
template <class Base>
class Probed : public Base {
public:
    using Base::Base;
    void rebuildRows(bool columnsChanged) override
    {
        ++rebuilds;
        if (inHandler.load() && !this->isPopupActive())
            ++rebuildsInHandler;
        Base::rebuildRows(columnsChanged);
    }
    nTableRow* createRow(const CRect& rect, long tag, int index) override
    {
        if (!probeRows)
            return Base::createRow(rect, tag, index);
        auto* row = new ProbeRow(rect, this->frame, tag, this->listener, this->editor, this->rowHeight, this->cellGap,
            this, this->font, index);
        row->hook = onProbe;
        row->addProbe();
        return row;
    }
    void onRowContextClick(int row) override { contextRows.push_back(row); }
    void onInsertRequested() override { ++insertRequests; }

    bool probeRows = false;
    // Called for every probe cell made (set before the rows are made).
    std::function<void(ProbeCell*)> onProbe;
    std::atomic<int> rebuilds{0};
    std::atomic<int> rebuildsInHandler{0};
    std::atomic<bool> inHandler{false};
    std::vector<int> contextRows;
    int insertRequests = 0;
};

using ProbeTable = Probed<nTable>;
using ProbeLazyTable = Probed<nLazyTable>;

// A view that records the table's state when it is popped up.
class PopupProbe : public CView {
public:
    explicit PopupProbe(nTable* table) : CView(CRect()), table(table) {}
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override
    {
        ++downs;
        popupRow = table->getPopupRow();
        popupActive = table->isPopupActive();
        attachedThen = isAttached();
        pointThen = where;
        buttonsThen = buttons;
        return answer;
    }
    nTable* table;
    int downs = 0;
    int popupRow = -2;
    bool popupActive = false;
    bool attachedThen = false;
    CPoint pointThen;
    CButtonState buttonsThen = 0;
    CMouseEventResult answer = kMouseDownEventHandledButDontNeedMovedOrUpEvents;
};

// A 200 x 100 table at (10, 20) in the frame, rows 20 high with a gap of 2, margins 0.
template <class Table = ProbeTable>
struct TableFixture {
    explicit TableFixture(int mode = nTable::kSelectMultiple, bool insertRow = true, int capacity = 8,
        const CRect& rect = CRect(10, 20, 210, 120))
    {
        table = bench.attach(new Table(rect, bench.frame, 900, &bench.listener, &bench.editor, 20, 2, fakeFont(),
            capacity, insertRow, mode, kHighlight, kSelectionFill, kSeparator));
    }
    void rows(int n)
    {
        table->setRowCount(n);
        table->refresh(false, true);
    }
    std::unique_ptr<CRecordingDrawContext> draw() { return bench.record(table); }
    // The middle of a row's left part in frame coordinates (scrolled position).
    CPoint at(int row, double x = 50) const
    {
        const nTableRow* view = table->getRowView(row);
        const CRect r = view ? view->getViewRect() : CRect(0, row * 20.0, 200, row * 20.0 + 20);
        return CPoint(table->getViewRect().left + x, table->getViewRect().top + r.top + 10);
    }
    CMouseEventResult click(int row, CButtonState buttons = kLButton, double x = 50)
    {
        const CPoint p = at(row, x);
        const CMouseEventResult result = bench.down(p.x, p.y, buttons);
        bench.up(p.x, p.y, buttons);
        return result;
    }
    std::set<int> selected() const
    {
        std::set<int> out;
        for (int i = 0; i < table->getRowCount(); ++i)
            if (table->isRowSelected(i))
                out.insert(i);
        return out;
    }
    // Row views that show selected.
    std::set<int> shown() const
    {
        std::set<int> out;
        for (nTableRow* row : table->getRowViews())
            if (row->isSelected() && row->getRowIndex() >= 0 && row->getRowIndex() < table->getRowCount())
                out.insert(row->getRowIndex());
        return out;
    }

    ControlBench bench;
    Table* table;
};

} // namespace tabletest
