// Drops onto the editor: which items the views see, in which order, and what the window shows.
#include "CGFrame.h"
#include "DndTestSupport.h"
#include "DropTarget.h"
#include "ScriptedServices.h"

using namespace dndtest;

namespace {

// These kinds are not numbered like the answered types: text passes with this list but is answered
// as type 2, while kind 2 in a list lets files through.
const std::vector<int32_t> kDefaultKinds{1, 0, 3};
const std::vector<int32_t> kFilesOnly{0};
const std::vector<std::string> kTuningExtensions{"tun", "msf", "scl"};

// Runs each list of items through the filter and compares what is left with the strings from walk,
// then checks that counting, types by index and a second walk agree with it.
TEST(DragContainer, FiltersAndAnswersTheItems)
{
    struct Case {
        const char* name;
        std::vector<appkit::DropItem> items;
        std::vector<int32_t> kinds;
        std::vector<std::string> extensions;
        std::vector<std::string> answered;
    };
    // A file needs an extension that is listed, or any extension when the list has a star. An item
    // with both a file and text is judged as the file alone. Accepted private data pushes out
    // public items wherever they stand in the list.
    const Case cases[] = {
        {"an accepted and a foreign file", {file("/s/a.scl"), file("/s/b.txt")}, kDefaultKinds, kTuningExtensions,
            {"0:/s/a.scl"}},
        {"a rejected first item hides nothing", {file("/s/b.txt"), text("x"), file("/s/a.scl")}, kFilesOnly,
            kTuningExtensions, {"0:/s/a.scl"}},
        {"a star accepts every extension", {file("/s/a.scl"), file("/s/b.txt")}, kDefaultKinds, {"*"},
            {"0:/s/a.scl", "0:/s/b.txt"}},
        {"a name without a dot, even with a star", {file("/s/readme")}, kDefaultKinds, {"*"}, {}},
        {"a dot in a folder is no extension", {file("/s/v1.2/readme")}, kDefaultKinds, {"*"}, {}},
        {"extensions compare with case", {file("/s/tuning.SCL")}, kDefaultKinds, kTuningExtensions, {}},
        {"no extensions accept no file", {file("/s/a.scl")}, kDefaultKinds, {}, {}},
        {"a file offered with text is the file", {fileWithText("/s/a.scl")}, kDefaultKinds, kTuningExtensions,
            {"0:/s/a.scl"}},
        {"a rejected file offered with text stays rejected", {fileWithText("/s/a.wav")}, kDefaultKinds,
            kTuningExtensions, {}},
        {"text with the default kinds", {text("hello ü")}, kDefaultKinds, {}, {"2:hello ü"}},
        {"no text for a files-only view", {text("hello")}, kFilesOnly, {"*"}, {}},
        {"the file-data kind accepts files", {file("/s/a.tun")}, {2}, kTuningExtensions, {"0:/s/a.tun"}},
        {"private entries in order, bytes as they came", {privateData({1, 0, 2}), privateData({7})}, kDefaultKinds,
            {}, {"3:<3 bytes>", "3:<1 bytes>"}},
        {"private data hides the public items", {text("x"), privateData({5, 5}), file("/s/a.scl")}, kDefaultKinds,
            {"*"}, {"3:<2 bytes>"}},
        {"private data refused by the kinds", {privateData({5})}, {1, 0}, {"*"}, {}},
    };
    for (const Case& c : cases) {
        CocoaDragContainer drag(c.items, c.kinds, c.extensions);
        EXPECT_EQ(walk(drag), c.answered) << c.name;
        EXPECT_EQ(drag.getCount(), int32_t(c.answered.size())) << c.name;
        // stoi stops at the colon, so "0:/s/a.scl" gives type 0. The index counts accepted items,
        // not the ones that came in.
        for (int32_t i = 0; i < drag.getCount(); ++i)
            EXPECT_EQ(drag.getType(i), std::stoi(c.answered[size_t(i)])) << c.name << " item " << i;
        EXPECT_EQ(drag.getType(drag.getCount()), kDragTypeError) << c.name;
        EXPECT_EQ(drag.getType(-1), kDragTypeError) << c.name;
        EXPECT_EQ(walk(drag), c.answered) << c.name << ": first starts over";
    }
}

// Acceptance is asked by the position in the incoming list, so a rejected item keeps its index:
// b.txt is 0 and a.scl is 1. An index past the end counts as not accepted.
TEST(DragContainer, TellsWhichItemsWereAccepted)
{
    CocoaDragContainer drag({file("/s/b.txt"), file("/s/a.scl")}, kDefaultKinds, kTuningExtensions);
    EXPECT_EQ(drag.getItemCount(), 2);
    EXPECT_FALSE(drag.isItemAccepted(0));
    EXPECT_TRUE(drag.isItemAccepted(1));
    EXPECT_FALSE(drag.isItemAccepted(2));
    // type starts as 0, a real type, so the check below shows that first set it even without
    // items.
    int32_t size = -1, type = 0;
    CocoaDragContainer empty({}, kDefaultKinds, {"*"});
    EXPECT_EQ(empty.first(size, type), nullptr);
    EXPECT_EQ(type, kDragTypeError);
}

// A frame with two views side by side, meeting at x = 100, that accepts .scl files. The order of
// the members matters: the log comes before the views that refer to it, and the frame before the
// target built from it.
class DropTargetTest : public ::testing::Test {
protected:
    DropTargetTest()
    {
        frame->addView(left);
        frame->addView(right);
        frame->addAcceptedExtension("scl");
    }
    ~DropTargetTest() override { frame->forget(); }

    appkit::ScriptedServices services;
    std::vector<std::string> log;
    CGFrame* frame = new CGFrame(CRect(0, 0, 200, 100), nullptr, nullptr, false, nullptr);
    DropView* left = new DropView(CRect(0, 0, 100, 100), "left", log);
    DropView* right = new DropView(CRect(100, 0, 200, 100), "right", log);
    DropTarget target{frame};
};

TEST_F(DropTargetTest, WithDropsOffNoViewHearsAndNothingDrops)
{
    // Switches drops off for the whole frame. The views would answer copy, so the refusals below
    // come from the frame's setting.
    frame->setDropActive(false);
    EXPECT_EQ(target.draggingEntered({file("/s/a.scl")}, CPoint(10, 10)), DropOperation::None);
    EXPECT_EQ(services.cursor.shape, kCursorNotAllowed);
    EXPECT_EQ(target.draggingUpdated(CPoint(20, 10)), DropOperation::None);
    EXPECT_FALSE(target.performDragOperation(CPoint(20, 10)));
    EXPECT_EQ(log, (std::vector<std::string>{}));
}

TEST_F(DropTargetTest, ADragCrossesFromOneViewToAnotherAndDrops)
{
    // The .txt file is filtered out before a view hears of the drag, so the log shows a count of 1
    // and the images of the two items differ.
    EXPECT_EQ(target.draggingEntered({file("/s/x.txt"), file("/s/a.scl")}, CPoint(10, 10)), DropOperation::Copy);
    EXPECT_EQ(services.cursor.shape, kCursorCopy);
    EXPECT_EQ(target.getValidItemCount(), 1);
    EXPECT_FALSE(target.showsItemImage(0));
    EXPECT_TRUE(target.showsItemImage(1));
    EXPECT_EQ(target.draggingUpdated(CPoint(20, 10)), DropOperation::Copy);
    EXPECT_EQ(target.draggingUpdated(CPoint(150, 10)), DropOperation::Copy);  // one move: leave, then enter
    EXPECT_TRUE(target.performDragOperation(CPoint(160, 20)));
    // The leave is logged at 150,10, the new position outside the left view, and not at the last
    // point inside it. Nothing is logged as a move for that step.
    EXPECT_EQ(log, (std::vector<std::string>{"left enter 10,10 [1]", "left move 20,10 [1]", "left leave 150,10 [1]",
                       "right enter 150,10 [1]", "right drop 160,20 [1]"}));
    EXPECT_EQ(right->dropped, (std::vector<std::string>{"0:/s/a.scl"}));
    EXPECT_EQ(services.cursor.shape, kCursorDefault);
    EXPECT_EQ(target.getDragContainer(), nullptr);
    // With the container gone, the count falls back to the number of items that came in, accepted
    // or not.
    EXPECT_EQ(target.getValidItemCount(), 2);
}

TEST_F(DropTargetTest, ViewAnswersBecomeOperationsAndCursors)
{
    struct Case {
        int32_t answer;
        DropOperation operation;
        int cursor;
    };
    // 0, 1 and 2 have operations of their own; other values, negative ones included, become
    // Generic. Only a refusal and a copy change the cursor's shape.
    const Case cases[] = {
        {0, DropOperation::None, kCursorNotAllowed},
        {1, DropOperation::Move, kCursorDefault},
        {2, DropOperation::Copy, kCursorCopy},
        {5, DropOperation::Generic, kCursorDefault},
        {-1, DropOperation::Generic, kCursorDefault},
    };
    for (const Case& c : cases) {
        left->answer = c.answer;
        EXPECT_EQ(target.draggingEntered({file("/s/a.scl")}, CPoint(10, 10)), c.operation) << c.answer;
        EXPECT_EQ(services.cursor.shape, c.cursor) << c.answer;
        EXPECT_EQ(target.draggingUpdated(CPoint(11, 10)), c.operation) << c.answer;
        // Ends the drag so that the next case enters the view afresh, and resets the cursor.
        target.draggingExited();
        EXPECT_EQ(services.cursor.shape, kCursorDefault);
    }
}

TEST_F(DropTargetTest, ARefusedDragIsNotDropped)
{
    left->answer = 0;
    EXPECT_EQ(target.draggingEntered({file("/s/a.scl")}, CPoint(10, 10)), DropOperation::None);
    EXPECT_FALSE(target.performDragOperation(CPoint(12, 10)));
    // Releasing a refused drag sends the view a leave at the release point in place of a drop.
    EXPECT_EQ(log, (std::vector<std::string>{"left enter 10,10 [1]", "left leave 12,10 [1]"}));

    // Nothing accepted: refused whatever the view answers.
    log.clear();
    // The view now answers copy, so the refusal can only come from the count of accepted items
    // being 0. The view still hears the enter.
    left->answer = 2;
    EXPECT_EQ(target.draggingEntered({file("/s/a.wav")}, CPoint(10, 10)), DropOperation::None);
    EXPECT_EQ(services.cursor.shape, kCursorNotAllowed);
    EXPECT_EQ(target.getValidItemCount(), 0);
    target.draggingExited();
    EXPECT_EQ(target.getValidItemCount(), 1);
    // draggingExited has no position of its own, so the leave carries the last known one, 10,10.
    EXPECT_EQ(log, (std::vector<std::string>{"left enter 10,10 [0]", "left leave 10,10 [0]"}));
}

TEST_F(DropTargetTest, TheDragSourceViewsKindsDecide)
{
    // A view that drags out and accepts only files: text over the editor is not offered.
    class FilesOnly : public DropView {
    public:
        using DropView::DropView;
        const std::vector<int32_t>& getAcceptedDropTypes() override { return kFilesOnly; }
    };
    auto* source = new FilesOnly(CRect(0, 0, 1, 1), "source", log);
    frame->addView(source);
    // Set by hand here, as the frame has it while one of its views drags out. From then on this
    // view's kinds filter the items, although the drop lands on the right view.
    frame->setDragSourceView(source);
    EXPECT_EQ(target.draggingEntered({text("t"), file("/s/a.scl")}, CPoint(150, 10)), DropOperation::Copy);
    // The text is dropped from the list because the source takes files only, which leaves the .scl
    // file.
    EXPECT_EQ(target.getValidItemCount(), 1);
    EXPECT_TRUE(target.performDragOperation(CPoint(150, 10)));
    EXPECT_EQ(right->dropped, (std::vector<std::string>{"0:/s/a.scl"}));
}

} // namespace
