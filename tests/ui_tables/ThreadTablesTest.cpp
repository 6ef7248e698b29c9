// Tables drawn on a second thread (as the display thread draws, holding the frame's view-tree
// lock) while mouse events, refreshes and texts arrive on the test thread. Run under TSan.
#include <thread>

#include "TableFixture.h"
#include "ValueText.h"

using namespace tabletest;

namespace {

// Draws the frame over and over on its own thread, under the view-tree lock, on an OpenGL-like
// context (so the rows draw their decorations too).
class DrawingThread {
public:
    // The thread starts in the constructor's body, when the bench reference and both atomics are
    // already initialised, so its loop can read them from the first frame.
    explicit DrawingThread(ControlBench& bench) : bench(bench)
    {
        worker = std::thread([this] {
            while (!stop.load()) {
                // Each frame gets a new context on the worker's own stack, so no drawing state
                // carries over from one frame to the next or is shared with the test thread.
                FakeGLContext context(this->bench.frame->getViewRect(), 1, 1);
                {
                    CViewTreeGuard guard(this->bench.frame);
                    this->bench.frame->drawRect(&context, this->bench.frame->getViewRect());
                }
                // Counted after the guard's scope has closed, so a counted frame has already given
                // up the view-tree lock.
                frames.fetch_add(1);
                std::this_thread::yield();
            }
        });
    }
    // The join must come before the members go: the loop uses them, and destroying a thread that
    // is still joinable ends the program. The tests keep this object in an inner scope so that
    // their last checks run with no drawing going on.
    ~DrawingThread()
    {
        stop.store(true);
        worker.join();
    }
    // Waits for n more frames than were counted at the call. The first of them may already have
    // been under way: with 7 counted, waitFrames(2) returns at 9, and only frame 9 is sure to have
    // started after the call. Never call it with the view-tree lock held, as the worker needs that
    // lock to finish a frame.
    void waitFrames(int n)
    {
        const int target = frames.load() + n;
        while (frames.load() < target)
            std::this_thread::yield();
    }

private:
    ControlBench& bench;
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread worker;
};

// Marks the time a table's own mouse handler runs outside every lock.
template <class Table>
class HookTable : public Table {
public:
    using Table::Table;
    // The flag goes up after the base handler returns and stays up for at least 300 microseconds,
    // which widens the window in which a wrongly timed rebuild would be noticed. The flag lives in
    // a base that depends on the template parameter, hence the explicit this.
    void onRowContextClick(int row) override
    {
        Table::onRowContextClick(row);
        this->inHandler.store(true);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        this->inHandler.store(false);
    }
};

} // namespace

TEST(TableThreads, ADrawingRebuildNeverRunsWhileAMouseHandlerDoes)
{
    ControlBench bench;
    auto* table = bench.attach(new HookTable<ProbeTable>(CRect(10, 20, 210, 120), bench.frame, 900, &bench.listener,
        &bench.editor, 20, 2, fakeFont(), 8, true, nTable::kSelectMultiple, kHighlight, kSelectionFill, kSeparator));
    table->addTextColumn(0, 1, 0, "t", 0, 100);
    table->addValueColumn(1, 100, false, 1, 1, 0, true, 100, 50);
    auto* context = new PopupProbe(table);
    context->setVisible(false);  // the handler runs its hook and answers without a popup
    table->setRowContextView(context);
    table->setRowCount(3);
    table->refresh(false, true);
    {
        DrawingThread drawing(bench);
        drawing.waitFrames(2);
        for (int i = 0; i < 150; ++i) {
            // The count cycles through 3, 4, 5 and 6, so it differs on each pass from the one
            // before and rows 0 to 2 exist throughout.
            table->setRowCount(3 + i % 4);
            table->refresh(i % 2 == 0, false);
            if (i % 3 == 0)
                table->markColumnsChanged();
            bench.down(10 + 40, 20 + 8, kRButton);  // row 0 is always there
            bench.up(10 + 40, 20 + 8, kRButton);
            // Mouse positions are the table's top-left corner, 10 and 20, plus an offset inside
            // the table.
            bench.down(10 + 40, 20 + 28, kLButton);
            bench.up(10 + 40, 20 + 28, kLButton);
            // Without this wait the loop could run through its 150 passes during a few frames and
            // leave too few rebuilds for the count checked below.
            if (i % 10 == 0)
                drawing.waitFrames(1);
        }
        drawing.waitFrames(2);
    }
    EXPECT_EQ(table->rebuildsInHandler.load(), 0);
    // How many rebuilds meet the clicks depends on scheduling (fewer on a loaded machine under a
    // sanitizer); a handful is enough for the check above to mean something.
    EXPECT_GT(table->rebuilds.load(), 3);
    // A click that meets a rebuild in progress is answered at once and not handled.
    EXPECT_GT(table->contextRows.size(), 0u);
    // Each pass makes one right click, so more than 150 entries would mean a click was handled
    // twice.
    EXPECT_LE(table->contextRows.size(), 150u);
}

TEST(TableThreads, ADragHoldsTheDrawingRebuildAndItsMouseUpStaysOnTheMainThread)
{
    TableFixture<> f(nTable::kSelectSingle, false);
    f.table->addValueColumn(0, 100, false, 1, 1, 0, true, 0, 100);
    f.rows(2);
    const std::thread::id main = std::this_thread::get_id();
    {
        DrawingThread drawing(f.bench);
        drawing.waitFrames(2);
        // Read after two frames, so the rebuild for the initial rows is already included and any
        // later increase belongs to the drag.
        const int before = f.table->rebuilds.load();
        EXPECT_EQ(f.bench.down(30, 20 + 30, kLButton), kMouseEventHandled);
        f.table->setRowCount(1);  // row 1, the one dragged, would go
        f.table->refresh(false, false);
        drawing.waitFrames(5);
        f.bench.move(30, 20 + 40, kLButton);
        drawing.waitFrames(5);
        // At least ten frames have been waited for since the refresh, and none may have rebuilt
        // while the button was down.
        EXPECT_EQ(f.table->rebuilds.load(), before);
        EXPECT_EQ(f.bench.listener.kinds().find('E'), std::string::npos);
        f.bench.up(30, 20 + 40, kLButton);
        drawing.waitFrames(3);
        // The postponed refresh is carried out once after the button goes up; the further frames
        // find nothing left to rebuild.
        EXPECT_EQ(f.table->rebuilds.load(), before + 1);
    }
    EXPECT_EQ(f.table->getRowViews().size(), 1u);
    const auto events = f.bench.listener.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, ListenerEvent::End);
    // A drag ended from inside a rebuild on the drawing thread would show up here with that
    // thread's id.
    for (const ListenerEvent& e : events)
        EXPECT_EQ(e.thread, main);
}

TEST(TableThreads, WithTheMutexHeldElsewhereFramesDrawTheOldRows)
{
    TableFixture<> f;
    f.rows(2);
    std::atomic<bool> locked{false}, release{false};
    // One thread both takes and releases the mutex, and it is neither the test thread nor the
    // drawing thread, so both of those find it owned by someone else.
    std::thread holder([&] {
        f.table->lock();
        locked = true;
        while (!release.load())
            std::this_thread::yield();
        f.table->unlock();
    });
    while (!locked.load())
        std::this_thread::yield();
    // Both calls have to return while the mutex is held: release is only set further down, so a
    // call that waited for it would hang the test.
    f.table->setRowCount(5);
    f.table->refresh(false, false);
    {
        DrawingThread drawing(f.bench);
        drawing.waitFrames(5);
        EXPECT_TRUE(f.table->isRowsDirty());
        EXPECT_EQ(f.table->rebuilds.load(), 1);  // the first, before the holder
        EXPECT_FALSE(f.table->refreshAllCells());  // only tries
        release = true;
        // After the join the mutex is certainly free, so the next three frames have their chance
        // to rebuild.
        holder.join();
        drawing.waitFrames(3);
    }
    EXPECT_FALSE(f.table->isRowsDirty());
    EXPECT_EQ(f.table->getRowViews().size(), 5u);
}

TEST(TableThreads, TextsFromAnyThreadWhileRowsAreDrawn)
{
    TableFixture<> f(nTable::kSelectMultiple, false);
    f.table->addTextColumn(0, 1, 0, "t", 0, 100);
    f.rows(4);
    auto* heading = f.bench.attach(new nTableHeading(CRect(300, 4, 400, 15), &f.bench.listener, 5, fakeFont(), "h",
        11, 5, 1, 2, 3));
    {
        DrawingThread drawing(f.bench);
        std::thread writer([&] {
            // The last pass, i = 299, writes to row 299 % 4 = 3, which is why row 3 and the
            // heading are the ones checked at the end.
            for (int i = 0; i < 300; ++i) {
                f.table->setCellText(i % 4, -1, ("row " + std::to_string(i)).c_str());
                heading->setText(("heading " + std::to_string(i)).c_str());
            }
        });
        for (int i = 0; i < 100; ++i) {
            f.click(i % 4, i % 3 ? kLButton : kLButton | kControl);
            f.table->setRowSelected((i + 1) % 4, true);
        }
        // All texts are stored before the last three frames are waited for.
        writer.join();
        drawing.waitFrames(3);
    }
    f.bench.record(f.table->getRowView(3));
    EXPECT_EQ(dynamic_cast<ZebTextLabel*>(f.table->getRowView(3)->getCells()[0])->getLabelText(), "row 299");
    EXPECT_EQ(heading->getLabel(), "heading 299");
}

TEST(TableThreads, ALazyTableScrollsWhileTheMainThreadWorksOnIt)
{
    TableFixture<ProbeLazyTable> f(nTable::kSelectMultiple, true, 300);
    f.table->addRowNumberColumn(0, 1, 0, false, 0, 40);
    f.table->addValueColumn(1, 1000, false, 1, 1, 0, true, 40, 80);
    f.rows(200);
    {
        DrawingThread drawing(f.bench);
        for (int i = 0; i < 300; ++i) {
            f.bench.wheel(60, 60, i < 150 ? -3.f : 2.f);
            // Row indices may lie past the current count: from i = 150 the count is 150 + 150 % 60
            // = 180, while this call goes on up to row 199 and selectRow gets 182 at i = 182. Both
            // must cope with that.
            f.table->setCellValue(i % 200, 1000 + i % 200, 0.5f);
            if (i % 7 == 0)
                f.table->selectRow(i % 200);
            if (i % 11 == 0)
                f.click(0);
            if (i % 50 == 0) {
                f.table->setRowCount(150 + i % 60);
                f.table->refresh(true, false);
            }
        }
        drawing.waitFrames(3);
    }
    // Views are reused for different rows while scrolling, so two visible ones must never end up
    // with the same row index. Insertion fails on a repeat.
    std::set<int> indices;
    for (nTableRow* row : f.table->getRowViews()) {
        if (row->isVisible()) {
            EXPECT_TRUE(indices.insert(row->getRowIndex()).second) << row->getRowIndex();
        }
    }
    EXPECT_EQ(int(f.table->getRowViews().size()), f.table->getPoolSize());
}

TEST(TableThreads, RemovalWakesAWaitingFeeder)
{
    TableFixture<ProbeLazyTable> f;
    // This extra reference keeps the table alive after the frame lets go of it, since both the
    // feeder and the checks below still call it. It is given back at the end.
    f.table->remember();
    std::atomic<bool> woke{false};
    std::thread feeder([&] { woke = f.table->waitForRemoval(std::chrono::seconds(5)); });
    f.bench.frame->removeView(f.table, true);
    feeder.join();
    EXPECT_TRUE(woke.load());
    // Removal is a lasting state and not just a wake-up: a wait that begins afterwards succeeds
    // even with no time to wait, so it does not matter whether the feeder was already waiting.
    EXPECT_TRUE(f.table->waitForRemoval(std::chrono::milliseconds(0)));
    f.table->forget();
}
