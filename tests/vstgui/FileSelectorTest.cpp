// The file selector on the scripted file dialog.
#include <gtest/gtest.h>

#include "ScriptedServices.h"
#include "vstgui.h"

namespace {

TEST(FileSelector, PassesTheRequestAndKeepsOnlyAbsolutePaths)
{
    appkit::ScriptedServices services;
    // Just the address of this variable is used, to recognise the window again in the request.
    int window = 0;
    CFrame* frame = new CFrame(CRect(0, 0, 10, 10), &window, nullptr);
    CNewFileSelector selector(frame, CNewFileSelector::kSelectSaveFile);
    selector.setTitle("Choose destination filename");
    selector.setInitialDirectory("/home/u/presets");
    selector.setDefaultSaveName("Init");
    selector.setDefaultExtension(CFileExtension("Preset", "QuintaraPreset"));
    // The selector drops this wish for a save dialog, so the request below has allowMultiple
    // false.
    selector.setAllowMultiFileSelection(true);  // not for saving

    // The relative path is left out and the absolute one moves up to index 0. An index past the
    // kept paths gives a null pointer.
    services.fileDialog.queuePaths({"relative/name", "/home/u/presets/Init.QuintaraPreset"});
    ASSERT_TRUE(selector.runModal());
    EXPECT_EQ(selector.getNumSelectedFiles(), 1);
    EXPECT_STREQ(selector.getSelectedFile(0), "/home/u/presets/Init.QuintaraPreset");
    EXPECT_EQ(selector.getSelectedFile(1), nullptr);

    ASSERT_EQ(services.fileDialog.requests.size(), 1u);
    const appkit::FileDialogRequest& r = services.fileDialog.requests[0];
    EXPECT_EQ(r.style, appkit::FileDialogStyle::SaveFile);
    EXPECT_EQ(r.title, "Choose destination filename");
    EXPECT_EQ(r.initialDirectory, "/home/u/presets");
    EXPECT_EQ(r.defaultName, "Init");
    EXPECT_FALSE(r.allowMultiple);
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].extensions, (std::vector<std::string>{"QuintaraPreset"}));
    EXPECT_EQ(r.parentWindow, &window);
    frame->forget();
}

// Two answers are queued for two runs, taken in order. The second run does return a path, but it
// does not begin with a slash and is dropped. With nothing left, runModal returns false just as it
// does for a cancelled dialog.
TEST(FileSelector, CancelAndOnlyRelativeAnswersChooseNothing)
{
    appkit::ScriptedServices services;
    CNewFileSelector selector(nullptr, CNewFileSelector::kSelectFile);
    services.fileDialog.queueCancel();
    services.fileDialog.queuePaths({"-rf"});
    EXPECT_FALSE(selector.runModal());
    EXPECT_FALSE(selector.runModal());
    EXPECT_EQ(selector.getNumSelectedFiles(), 0);
}

// With the open style the permission is passed on to the dialog, and both absolute paths are kept.
// No parent frame is needed.
TEST(FileSelector, SeveralFilesWhenAllowed)
{
    appkit::ScriptedServices services;
    CNewFileSelector selector(nullptr, CNewFileSelector::kSelectFile);
    selector.setAllowMultiFileSelection(true);
    services.fileDialog.queuePaths({"/a.tun", "/b.scl"});
    ASSERT_TRUE(selector.runModal());
    EXPECT_EQ(selector.getNumSelectedFiles(), 2);
    EXPECT_TRUE(services.fileDialog.requests[0].allowMultiple);
    EXPECT_EQ(services.fileDialog.requests[0].style, appkit::FileDialogStyle::OpenFile);
}

TEST(DropSource, EntriesAreCopiedAndEmptyOnesRefused)
{
    const char path[] = "/tmp/a.tun";
    // The length leaves out the string's closing zero, so the stored bytes compare equal to the
    // plain path.
    CDropSource* source = new CDropSource(path, int32_t(sizeof path - 1), CDropSource::kFilePath);
    // An entry with no length or no data returns false and takes up no index. The two accepted
    // ones follow the path as entries 1 and 2, which makes 3 in all.
    EXPECT_FALSE(source->add(path, 0, CDropSource::kText));
    EXPECT_FALSE(source->add(nullptr, 4, CDropSource::kText));
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_TRUE(source->add(bytes, 3, CDropSource::kPrivateData));
    EXPECT_TRUE(source->add("x", 1, CDropSource::kFileData, "name.txt"));
    EXPECT_EQ(source->getCount(), 3);
    EXPECT_TRUE(source->hasPrivateEntry());
    EXPECT_TRUE(source->hasOtherEntry());
    EXPECT_EQ(std::string(source->getEntry(0)->data.begin(), source->getEntry(0)->data.end()), "/tmp/a.tun");
    EXPECT_EQ(source->getEntry(2)->fileName, "name.txt");
    // The index one past the last entry gives a null pointer.
    EXPECT_EQ(source->getEntry(3), nullptr);
    source->forget();
}

TEST(DragOut, ViewHandsTheEntriesToTheDragService)
{
    appkit::ScriptedServices services;
    // The scripted service answers the next drag with this number, and doDrag hands it back
    // unchanged.
    services.drag.results.push_back(2);
    CFrame* frame = new CFrame(CRect(0, 0, 100, 100), nullptr, nullptr);
    auto* view = new CView(CRect(0, 0, 10, 10));
    frame->addView(view);
    CDropSource* source = new CDropSource("hello", 5, CDropSource::kText);
    EXPECT_EQ(view->doDrag(source, CPoint(4, 3)), 2);
    ASSERT_EQ(services.drag.started.size(), 1u);
    EXPECT_EQ(services.drag.started[0].entries[0].kind, appkit::DragEntryKind::Text);
    EXPECT_EQ(services.drag.started[0].imageWidth, 8);
    EXPECT_EQ(frame->getDragSourceView(), nullptr);  // cleared when the drag ends
    // doDrag leaves the caller's reference alone, so the test still has to release the source.
    source->forget();
    frame->forget();
}

} // namespace
