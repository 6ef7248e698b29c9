// Drags out of the editor: what the drag carries, the temporary files of file data and their
// removal, and a drag from one view to another inside the editor.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "CGFrame.h"
#include "DndTestSupport.h"
#include "DragSource.h"
#include "DropTarget.h"
#include "FileHelpers.h"
#include "ScriptedServices.h"

using namespace dndtest;
namespace fs = std::filesystem;

namespace {

std::string textOf(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string fileContent(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Looks at the editor while the drag runs.
class WatchingDrag : public appkit::DragService {
public:
    // Notes what holds only while the drag runs: the frame's source view, the references to the
    // source and the contents of the files. Once startNSViewDrag has returned, the view is reset
    // and the files may be gone.
    int startDrag(const appkit::DragRequest& request) override
    {
        requests.push_back(request);
        sourceViewDuring = frame ? frame->getDragSourceView() : nullptr;
        sourceRefsDuring = source ? source->getNbReference() : 0;
        for (const appkit::DragEntry& e : request.entries)
            if (e.kind == appkit::DragEntryKind::FilePath && fs::exists(textOf(e.data)))
                filesDuring.push_back(fileContent(textOf(e.data)));
        return answer;
    }
    CFrame* frame = nullptr;
    CDropSource* source = nullptr;
    int answer = 2;
    std::vector<appkit::DragRequest> requests;
    CView* sourceViewDuring = nullptr;
    int sourceRefsDuring = 0;
    std::vector<std::string> filesDuring;
};

// Gives each test its own temporary folder, vendor name and drag service, and puts the old ones
// back afterwards. The process id in the folder name keeps test processes running side by side
// apart.
class DragSourceTest : public ::testing::Test {
protected:
    DragSourceTest()
    {
        tempRoot = fs::path(QUINTARA_TEST_OUTPUT_DIR) / ("tmp-" + std::to_string(getpid()));
        fs::remove_all(tempRoot);
        fs::create_directories(tempRoot);
        // The value is copied before setenv, which may invalidate the pointer from getenv.
        // hadTmpdir tells an unset variable from an empty one, so the destructor can restore
        // either.
        const char* old = std::getenv("TMPDIR");
        hadTmpdir = old != nullptr;
        if (old)
            oldTmpdir = old;
        setenv("TMPDIR", tempRoot.c_str(), 1);
        oldVendor = plugcore::getVendorName();
        plugcore::setVendorName("Zebrune");
        // Has to follow the construction of services, whose own drag service this replaces and the
        // destructor puts back.
        appkit::setDragService(&drag);
        drag.frame = frame;
        frame->addView(view);
        // A drag starts only while a button is down, so the press is set up here. Its position is
        // also the one the request reports.
        frame->setCurrentMouseLocation(CPoint(10, 20), kLButton);
    }
    // The drop folders go first, and the service is put back before the member drag is destroyed,
    // so no pointer to it is left behind.
    ~DragSourceTest() override
    {
        removeDropFolders();
        appkit::setDragService(&services.drag);
        frame->forget();
        plugcore::setVendorName(oldVendor.c_str());
        if (hadTmpdir)
            setenv("TMPDIR", oldTmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(tempRoot);
    }
    // Makes a source the caller has to forget. Sizes are passed along, so data may contain zero
    // bytes. The strings in the list die with the calling statement and the drag starts later, so
    // the source has to hold its own bytes.
    CDropSource* source(std::initializer_list<std::tuple<std::string, int32_t, const char*>> entries)
    {
        auto* s = new CDropSource;
        for (const auto& [data, type, name] : entries)
            s->add(data.data(), int32_t(data.size()), type, name);
        drag.source = s;
        return s;
    }

    appkit::ScriptedServices services;
    WatchingDrag drag;
    fs::path tempRoot;
    bool hadTmpdir = false;
    std::string oldTmpdir, oldVendor;
    CGFrame* frame = new CGFrame(CRect(0, 0, 200, 100), nullptr, nullptr, false, nullptr);
    CView* view = new CView(CRect(0, 0, 50, 50));
};

TEST_F(DragSourceTest, NoDragWithoutAViewASourceAFrameOrAPress)
{
    CDropSource* s = source({{"hi", CDropSource::kText, nullptr}});
    // A missing view answers -1; the other reasons not to start answer 0, the same as a drag that
    // dropped nothing.
    EXPECT_EQ(startNSViewDrag(nullptr, s, CPoint(), nullptr), -1);
    EXPECT_EQ(startNSViewDrag(view, nullptr, CPoint(), nullptr), 0);
    // This view was never added to a frame.
    CView loose(CRect(0, 0, 5, 5));
    EXPECT_EQ(startNSViewDrag(&loose, s, CPoint(), nullptr), 0);
    frame->setCurrentMouseLocation(CPoint(10, 20), 0);
    EXPECT_EQ(startNSViewDrag(view, s, CPoint(), nullptr), 0);
    EXPECT_TRUE(drag.requests.empty());
    s->forget();
}

TEST_F(DragSourceTest, EntriesBecomeWhatTheDragCarries)
{
    // The length is given because the second byte is zero and would end a plain C string.
    const std::string privateBytes("\x01\x00\x02", 3);
    CDropSource* s = source({{"/presets/a.tun", CDropSource::kFilePath, nullptr}, {"hi", CDropSource::kText, nullptr},
        {"abc", CDropSource::kFileData, "../../elsewhere/evil.tun"}, {privateBytes, CDropSource::kPrivateData, nullptr}});
    EXPECT_EQ(startNSViewDrag(view, s, CPoint(4, -3), nullptr), 2);
    ASSERT_EQ(drag.requests.size(), 1u);
    const appkit::DragRequest& r = drag.requests[0];
    ASSERT_EQ(r.entries.size(), 4u);
    EXPECT_EQ(r.entries[0].kind, appkit::DragEntryKind::FilePath);
    EXPECT_EQ(textOf(r.entries[0].data), "/presets/a.tun");
    EXPECT_EQ(r.entries[1].kind, appkit::DragEntryKind::Text);
    EXPECT_EQ(textOf(r.entries[1].data), "hi");
    // File data: written under its base name into a new folder of the temporary folder.
    EXPECT_EQ(r.entries[2].kind, appkit::DragEntryKind::FilePath);
    const fs::path written = textOf(r.entries[2].data);
    EXPECT_EQ(written.filename(), "evil.tun");
    EXPECT_EQ(written.parent_path().parent_path(), tempRoot);
    // rfind with position 0 can match only at the start, so this is a "starts with" check. The
    // size check below then leaves six characters for the part that differs from folder to folder.
    EXPECT_EQ(written.parent_path().filename().string().rfind("com.Zebrune.filedrop.", 0), 0u);
    EXPECT_EQ(written.parent_path().filename().string().size(), std::string("com.Zebrune.filedrop.XXXXXX").size());
    EXPECT_EQ(r.entries[3].kind, appkit::DragEntryKind::PrivateData);
    EXPECT_EQ(textOf(r.entries[3].data), privateBytes);

    // The entry /presets/a.tun is passed on as a path without being written, so only the file made
    // from the file data is found here.
    EXPECT_EQ(drag.filesDuring, (std::vector<std::string>{"abc"}));
    // The position is that of the mouse press, not of the offset (4, -3) passed in.
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.imageWidth, 8);
    EXPECT_EQ(r.imageHeight, 6);
    EXPECT_EQ(drag.sourceViewDuring, view);
    // One reference is the test's and one is held for the drag; the second is gone again below.
    EXPECT_EQ(drag.sourceRefsDuring, 2);
    EXPECT_EQ(frame->getDragSourceView(), nullptr);
    EXPECT_EQ(s->getNbReference(), 1);

    // Something was dropped: the file stays for the receiver until the next drag out.
    EXPECT_TRUE(fs::exists(written));
    EXPECT_EQ(pendingDropFolders(), (std::vector<std::string>{written.parent_path().string()}));
    CDropSource* next = source({{"hi", CDropSource::kText, nullptr}});
    // The old folder is removed although this drag carries only text, and since text needs no
    // folder, the pending list ends up empty.
    EXPECT_EQ(startNSViewDrag(view, next, CPoint(), nullptr), 2);
    EXPECT_FALSE(fs::exists(written.parent_path()));
    EXPECT_TRUE(pendingDropFolders().empty());
    s->forget();
    next->forget();
}

TEST_F(DragSourceTest, ADragThatDropsNothingRemovesItsFolderAtOnce)
{
    drag.answer = 0;
    CDropSource* s = source({{"abc", CDropSource::kFileData, "a.tun"}});
    EXPECT_EQ(startNSViewDrag(view, s, CPoint(), nullptr), 0);
    // The file was there during the drag, so the empty folder below is the result of a removal and
    // not of a file never written.
    ASSERT_EQ(drag.filesDuring.size(), 1u);
    EXPECT_TRUE(pendingDropFolders().empty());
    EXPECT_TRUE(fs::is_empty(tempRoot));
    s->forget();
}

TEST_F(DragSourceTest, FileDataThatCannotBeWrittenIsLeftOut)
{
    // No usable name, a second file of the same name: left out, the rest is carried.
    CDropSource* s = source({{"1", CDropSource::kFileData, ".."}, {"2", CDropSource::kFileData, "dir/"},
        {"3", CDropSource::kFileData, "a.tun"}, {"4", CDropSource::kFileData, "b/a.tun"},
        {"5", CDropSource::kText, nullptr}});
    // ".." and "dir/" leave no base name, and "b/a.tun" becomes a.tun, which the third entry has
    // already taken. Two of the five entries remain.
    EXPECT_EQ(startNSViewDrag(view, s, CPoint(), nullptr), 2);
    ASSERT_EQ(drag.requests.size(), 1u);
    ASSERT_EQ(drag.requests[0].entries.size(), 2u);
    // Content "3" shows that the later file of the same name did not overwrite the first.
    EXPECT_EQ(fileContent(textOf(drag.requests[0].entries[0].data)), "3");
    EXPECT_EQ(textOf(drag.requests[0].entries[1].data), "5");
    s->forget();

    // No temporary folder can be made: a drag of file data alone does not start.
    removeDropFolders();
    // The folder named here is not created, so making a drop folder inside it fails.
    setenv("TMPDIR", (tempRoot / "missing").c_str(), 1);
    CDropSource* lone = source({{"abc", CDropSource::kFileData, "a.tun"}});
    EXPECT_EQ(startNSViewDrag(view, lone, CPoint(), nullptr), 0);
    // Still the one request from above: the service was not asked a second time.
    EXPECT_EQ(drag.requests.size(), 1u);
    lone->forget();
}

TEST_F(DragSourceTest, DoDragOfEveryViewGoesThroughTheFramework)
{
    CDropSource* s = source({{"abc", CDropSource::kFileData, "a.tun"}});
    // doDrag takes the same way as startNSViewDrag: the file data arrives at the service as a file
    // path.
    EXPECT_EQ(view->doDrag(s), 2);
    ASSERT_EQ(drag.requests.size(), 1u);
    ASSERT_EQ(drag.requests[0].entries.size(), 1u);
    EXPECT_EQ(drag.requests[0].entries[0].kind, appkit::DragEntryKind::FilePath);
    s->forget();
}

TEST_F(DragSourceTest, InsideTheEditorAViewSeesOnlyThePrivateData)
{
    std::vector<std::string> log;
    auto* target = new DropView(CRect(100, 0, 200, 100), "target", log);
    frame->addView(target);
    const std::string bytes("\x00\x07", 2);
    CDropSource* s = source({{"text for others", CDropSource::kText, nullptr}, {bytes, CDropSource::kPrivateData, nullptr}});
    ASSERT_EQ(startNSViewDrag(view, s, CPoint(), nullptr), 2);

    DropTarget window(frame);
    // Turns the recorded request into the items a window would receive, so the drop can be played
    // without a real drag. Both entries arrive; it is the container that hides the text behind the
    // private data.
    const std::vector<appkit::DropItem> items = dropItemsForRequest(drag.requests[0]);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(window.draggingEntered(items, CPoint(150, 50)), DropOperation::Copy);
    EXPECT_TRUE(window.performDragOperation(CPoint(150, 50)));
    EXPECT_EQ(target->dropped, (std::vector<std::string>{"3:<2 bytes>"}));
    s->forget();
}

} // namespace
