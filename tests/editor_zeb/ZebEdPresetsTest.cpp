// Editor tags, preset folders, files and menus, and the undo snapshots of preset loads.
#include "ZebEdFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include "PresetFiles.h"

using namespace zebtest;
namespace fs = std::filesystem;

namespace {

// Has no leading dot, so each file name built below adds one. The scan compares it with letter
// case.
constexpr const char* kExt = "QuintaraPreset";

// Writes a menu as a list of strings: "-" for a separator and a trailing ">" for an entry with a
// submenu. A null menu gives an empty list, because the loop condition tests the pointer before
// each use.
std::vector<std::string> titles(COptionMenu* menu)
{
    std::vector<std::string> out;
    for (int32_t i = 0; menu && i < menu->getNbEntries(); ++i) {
        CMenuItem* item = menu->getEntry(i);
        out.push_back(item->isSeparator() ? "-" : item->getSubmenu() ? item->getTitle() + ">" : item->getTitle());
    }
    return out;
}

// Creates the file with its missing parent folders. The content "x" is no preset state, so such
// files suit tests of scanning and of failed loads; tests that need a successful load use
// writePreset.
void touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

} // namespace

class PresetTest : public ZebEdTest {
protected:
    fs::path userTree() const { return userData / "Zebrune" / "Quintara"; }
    fs::path localTree() const { return localData / "Zebrune" / "Quintara"; }
    // The preset functions return folders with a trailing slash, so expected paths need one too
    // before they are compared as strings.
    std::string folder(const fs::path& p) const { return p.string() + "/"; }
    // Opens the editor and lets the first refresh build the preset menu.
    void openWithPresets()
    {
        // The menu lists what is on disk when the refresh builds it, so a test has to create its
        // files before this call.
        open(kLayout);
        refresh();
        ASSERT_NE(editor->getPresetMenu(), nullptr);
    }
    // The preset menu's choice of entry index, as the popup reports it.
    void choose(COptionMenu* menu, int32_t index)
    {
        // The editor reads the chosen index from the menu's value, so the value has to be set
        // before the change is reported.
        menu->setValue(float(index));
        editor->valueChanged(menu);
    }
    // Index of a fixed item counted from the separator's end.
    int32_t fixedItem(int k)
    {
        // Counting from the end keeps k independent of the number of presets. With "One", a
        // separator and four fixed items there are 6 entries, so k = 0 gives 6 - 4 + 0 = 2, "Load
        // Preset...".
        return editor->getPresetMenu()->getNbEntries() - editor->getFixedPresetEntries() + k;
    }
};

// ---- folders, scan and sort ------------------------------------------------------------------

TEST_F(PresetTest, ExtensionTypeNameAndTreesComeFromVendorAndProduct)
{
    EXPECT_EQ(editor->getPresetExtension(), kExt);
    EXPECT_EQ(editor->getPresetTypeName(), "Quintara preset");
    EXPECT_EQ(presetfiles::localPresetFolder("Zebrune", "Quintara"), folder(localTree()));
    EXPECT_EQ(presetfiles::userPresetFolder("Zebrune", "Quintara"), folder(userTree()));
    EXPECT_EQ(editor->getPresetFolder(), folder(localTree())) << "no PresetFolder: the local tree";
    // The space and the plus sign each become an underscore in the file name, hence "Quint_ara_"
    // followed by the underscore before "Manual".
    EXPECT_EQ(presetfiles::manualPath("Zebrune", "Quint ara+"), localData.string() + "/doc/Zebrune/Zebrune_Quint_ara__Manual.pdf");

    // Four characters, the slash and the terminator need 6 of the 8 bytes. The second call finds
    // the slash in place, succeeds and adds nothing.
    char buffer[8] = "/a/b";
    EXPECT_TRUE(presetfiles::appendSlash(buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "/a/b/");
    EXPECT_TRUE(presetfiles::appendSlash(buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "/a/b/");
    // Five characters and the terminator fill all 6 bytes. A slash would need a seventh, so the
    // call reports failure and leaves the text as it was.
    char full[6] = "/abcd";
    EXPECT_FALSE(presetfiles::appendSlash(full, sizeof(full)));
    EXPECT_STREQ(full, "/abcd");
}

TEST_F(PresetTest, ScanListsPresetFilesByLeadingNumberThenFoldersAndSkipsEverythingElse)
{
    // The names are created out of order so that the result shows the sorting. Names without a
    // number come first in alphabetical order, then numbered ones by value, so 2 stands before 10,
    // where a text sort would put "10 Dark" first. Folders follow the files under the same rule,
    // which puts "Pads" before "1 Leads".
    const fs::path tree = localTree();
    for (const char* name : {"10 Dark", "2 Bright", "Init", "B", "A"})
        touch(tree / (std::string(name) + "." + kExt));
    touch(tree / "Pads" / (std::string("Soft.") + kExt));
    touch(tree / "1 Leads" / (std::string("Hard.") + kExt));
    touch(tree / "notes.txt");
    touch(tree / (std::string(".Hidden.") + kExt));
    touch(tree / ".folder" / (std::string("X.") + kExt));
    touch(tree / "Case.quintarapreset"); // the extension differs in letter case only
    touch(tree / "NoExtension");

    const auto entries = presetfiles::listPresetFolder(folder(tree), {kExt});
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name + (e.isFolder ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Init", "2 Bright", "10 Dark", "Pads/", "1 Leads/"}));
    // A folder that does not exist gives an empty list, the same as one without presets.
    EXPECT_TRUE(presetfiles::listPresetFolder(folder(tree / "missing"), {kExt}).empty());

    openWithPresets();
    EXPECT_EQ(titles(editor->getPresetMenu()),
        (std::vector<std::string>{"A", "B", "Init", "2 Bright", "10 Dark", "Pads>", "1 Leads>", "-", "Load Preset...",
            "Save Preset...", "Save as Default", "Reset to Default", "Default Preset Folder>"}));
    // The five preset files take the indices 0 to 4, so 5 is the first folder.
    CMenuItem* pads = editor->getPresetMenu()->getEntry(5);
    auto* padsMenu = dynamic_cast<CPresetSubMenu*>(pads->getSubmenu());
    ASSERT_NE(padsMenu, nullptr);
    EXPECT_EQ(padsMenu->getFolderPath(), folder(tree / "Pads"));
    EXPECT_EQ(titles(padsMenu), std::vector<std::string>{"Soft"});
    EXPECT_EQ(editor->getPresetMenu()->getFolderPath(), folder(tree));
    // -1 means that no entry is chosen; a freshly built menu must not look as if preset 0 were
    // loaded.
    EXPECT_EQ(editor->getPresetMenu()->getValue(), -1.0f);
}

TEST_F(PresetTest, ScanDoesNotFollowLinkLoopsAndStopsAtItsDepth)
{
    const fs::path tree = localTree();
    touch(tree / (std::string("Top.") + kExt));
    fs::create_directory_symlink(tree, tree / "Loop"); // back to the tree itself
    // Builds "Deep" with kMaxScanDepth + 4 nested "d" folders in it, so that the file at the
    // bottom lies beyond the scan limit however that constant is set.
    fs::path deep = tree / "Deep";
    for (int i = 0; i < presetfiles::kMaxScanDepth + 4; ++i)
        deep /= "d";
    touch(deep / (std::string("Bottom.") + kExt));

    openWithPresets();
    EXPECT_EQ(titles(editor->getPresetMenu())[0], "Top");
    // Walk the Deep chain: it ends before the bottom file.
    COptionMenu* menu = editor->getPresetMenu();
    // Counts the submenus entered below the top menu. Each pass goes one folder down and the walk
    // ends at the first menu without a "Deep" or "d" submenu, which the depth limit must bring
    // about before the real folders run out.
    int levels = 0;
    for (;;) {
        COptionMenu* next = nullptr;
        for (int32_t i = 0; i < menu->getNbEntries(); ++i)
            if (COptionMenu* sub = menu->getEntry(i)->getSubmenu();
                sub && (menu->getEntry(i)->getTitle() == "Deep" || menu->getEntry(i)->getTitle() == "d"))
                next = sub;
        if (!next)
            break;
        menu = next;
        ++levels;
    }
    EXPECT_LT(levels, presetfiles::kMaxScanDepth);
    for (const std::string& title : titles(editor->getPresetMenu()))
        EXPECT_NE(title, "Loop>") << "the link to the tree itself is not entered";
}

// ---- menu shapes and the fixed items ---------------------------------------------------------

TEST_F(PresetTest, FixedItemsAreFourWithoutAUserFolderAndFiveWithIt)
{
    touch(localTree() / (std::string("One.") + kExt));
    // The fifth fixed item, the choice of the default folder, depends on the user data folder
    // being there. Removing it before the menu is built leaves four.
    fs::remove_all(userData);
    openWithPresets();
    EXPECT_EQ(editor->getFixedPresetEntries(), 4);
    EXPECT_EQ(titles(editor->getPresetMenu()),
        (std::vector<std::string>{"One", "-", "Load Preset...", "Save Preset...", "Save as Default", "Reset to Default"}));

    // "Load Preset..." and "Save Preset..." open their dialogs (cancelled here).
    services.fileDialog.queueCancel();
    // One cancel for each of the two dialogs opened below.
    services.fileDialog.queueCancel();
    choose(editor->getPresetMenu(), fixedItem(0));
    choose(editor->getPresetMenu(), fixedItem(1));
    ASSERT_EQ(services.fileDialog.requests.size(), 2u);
    EXPECT_EQ(services.fileDialog.requests[0].title, "Select preset file");
    EXPECT_EQ(services.fileDialog.requests[0].style, appkit::FileDialogStyle::OpenFile);
    EXPECT_EQ(services.fileDialog.requests[1].title, "Choose destination filename");
    EXPECT_EQ(services.fileDialog.requests[1].style, appkit::FileDialogStyle::SaveFile);

    fs::create_directories(userData);
    editor->setParameter(0, 0.0f);
    choose(editor->getPresetMenu(), fixedItem(0)); // nothing queued: cancelled
    editor->close();
    // The user data folder was created while the old menu was in place; closing and opening again
    // builds one that takes it into account.
    openWithPresets();
    EXPECT_EQ(editor->getFixedPresetEntries(), 5);
    services.fileDialog.queueCancel();
    // The fifth item is added at the end, so the first four keep their offsets and 1 is still
    // "Save Preset...".
    choose(editor->getPresetMenu(), fixedItem(1));
    EXPECT_EQ(services.fileDialog.requests.back().title, "Choose destination filename");
    const size_t before = services.fileDialog.requests.size();
    // Offset 4 is the title of the folder submenu, not an action, so the number of dialog requests
    // must stay the same.
    choose(editor->getPresetMenu(), fixedItem(4)); // the submenu entry itself
    EXPECT_EQ(services.fileDialog.requests.size(), before);
}

TEST_F(PresetTest, PresetFolderPreferenceThatIsNeitherTreeIsResetToLocal)
{
    ZebGlobalPreferences::getInstance().writeString("PresetFolder", "/somewhere/else/");
    openWithPresets();
    std::string stored;
    // The stored preference itself is corrected, not just the folder used in this session.
    ASSERT_TRUE(ZebGlobalPreferences::getInstance().readString("PresetFolder", stored));
    EXPECT_EQ(stored, folder(localTree()));
    CMenuItem* last = editor->getPresetMenu()->getEntry(editor->getPresetMenu()->getNbEntries() - 1);
    ASSERT_NE(last->getSubmenu(), nullptr);
    // In the folder submenu 0 stands for the local tree and 1 for the user tree.
    EXPECT_EQ(last->getSubmenu()->getValue(), 0.0f) << "Local";
    EXPECT_EQ(last->getSubmenu()->getTag(), ZebEd::kDefaultPresetFolderMenu);
}

TEST_F(PresetTest, DefaultTreeChoiceSwapsTheTreesAtTheNextRebuild)
{
    touch(localTree() / (std::string("L1.") + kExt));
    touch(userTree() / (std::string("U1.") + kExt));
    openWithPresets();
    EXPECT_EQ(titles(editor->getPresetMenu())[0], "L1");
    // The tree that is not the default appears as a submenu of the top menu, named after itself.
    EXPECT_EQ(titles(editor->getPresetMenu())[2], "User>");

    COptionMenu* folders = editor->getPresetMenu()->getEntry(editor->getPresetMenu()->getNbEntries() - 1)->getSubmenu();
    choose(folders, 1); // "User"
    // The choice alone does not reorder the open menu; the refresh rebuilds it from the newly
    // chosen tree.
    refresh();
    EXPECT_EQ(titles(editor->getPresetMenu())[0], "U1");
    EXPECT_EQ(titles(editor->getPresetMenu())[2], "Local>");
    // The submenu is looked up again after the rebuild, since a pointer from before it need not
    // belong to the menu now shown.
    folders = editor->getPresetMenu()->getEntry(editor->getPresetMenu()->getNbEntries() - 1)->getSubmenu();
    EXPECT_EQ(folders->getValue(), 1.0f);
    EXPECT_EQ(editor->getPresetMenu()->getFolderPath(), folder(userTree()));

    choose(folders, 0);
    refresh();
    EXPECT_EQ(titles(editor->getPresetMenu())[0], "L1");
}

// ---- loading from the menu -------------------------------------------------------------------

TEST_F(PresetTest, MenuEntryLoadsTheFileNamesTheProgramAndIsUndoable)
{
    writePreset(localTree() / (std::string("Bright.") + kExt), 0.9f);
    writePreset(userTree() / "Sub" / (std::string("Deep.") + kExt), 0.2f);
    openWithPresets();
    // Kept to check that undoing both loads leads back to the state before the first.
    const float before = parameter(2);

    choose(editor->getPresetMenu(), 0);
    EXPECT_FLOAT_EQ(parameter(2), 0.9f);
    char name[kVstMaxProgNameLen + 1] = {};
    plug->getProgramName(name);
    EXPECT_STREQ(name, "Bright");
    EXPECT_EQ(editor->getUndoSnapshots().size(), 1u);
    // A snapshot describes the state before its load. No preset had been chosen then, so it holds
    // index -1 and no folder, not the place of "Bright".
    EXPECT_EQ(editor->getUndoSnapshots().back().menuIndex, -1);
    EXPECT_TRUE(editor->getUndoSnapshots().back().folderPath.empty());
    EXPECT_FALSE(editor->isLoadingPreset());
    EXPECT_TRUE(plug->canUndo());

    // A preset inside the "User" submenu comes from the user tree.
    COptionMenu* user = editor->getPresetMenu()->getEntry(2)->getSubmenu();
    ASSERT_NE(user, nullptr);
    // "Sub" is the only thing in the user tree, so it is entry 0 of the "User" submenu.
    COptionMenu* sub = user->getEntry(0)->getSubmenu();
    ASSERT_NE(sub, nullptr);
    choose(sub, 0);
    EXPECT_FLOAT_EQ(parameter(2), 0.2f);
    EXPECT_EQ(editor->getCurrentPresetMenu(), sub);

    // The values go 0.2, 0.9, before. Each undo takes a snapshot off the undo list and puts one on
    // the redo list, which ends with two; the redos then walk through 0.9 to 0.2 again.
    plug->undo();
    EXPECT_FLOAT_EQ(parameter(2), 0.9f);
    plug->undo();
    EXPECT_FLOAT_EQ(parameter(2), before);
    EXPECT_TRUE(editor->getUndoSnapshots().empty());
    EXPECT_EQ(editor->getRedoSnapshots().size(), 2u);
    plug->redo();
    EXPECT_FLOAT_EQ(parameter(2), 0.9f);
    plug->redo();
    EXPECT_FLOAT_EQ(parameter(2), 0.2f);
}

TEST_F(PresetTest, MenuIndicesOutsideThePresetsAreClampedWithoutLoading)
{
    writePreset(localTree() / (std::string("Only.") + kExt), 0.9f);
    openWithPresets();
    CPresetSubMenu* menu = editor->getPresetMenu();
    struct Case {
        int32_t index;
        int32_t clampedTo;
    };
    // Entries: Only, separator, the fixed items. The separator's index is the top menu's limit.
    for (const Case c : {Case{-3, 0}, Case{1, 1}}) {
        // Index -3 is clamped to 0, which is a real preset, and still nothing may be loaded. Index
        // 1 is the separator and stays 1.
        choose(menu, c.index);
        EXPECT_TRUE(editor->getUndoSnapshots().empty()) << c.index;
        // The clamped index becomes the current one even though no file was read.
        EXPECT_EQ(editor->getCurrentPresetIndex(), c.clampedTo) << c.index;
    }
}

TEST_F(PresetTest, AFileThatIsNoStateOrTooLargeChangesNothing)
{
    touch(localTree() / (std::string("Broken.") + kExt));
    const fs::path large = localTree() / (std::string("Large.") + kExt);
    {
        std::ofstream(large) << "{}";
    }
    // Extends the file to one byte over the limit without writing that much data, so its size
    // alone has to turn it away.
    fs::resize_file(large, presetfiles::kMaxPresetFileSize + 1);
    openWithPresets();
    for (int32_t index = 0; index < 2; ++index) {
        // Sorted by name, "Broken" is entry 0 and "Large" is entry 1.
        choose(editor->getPresetMenu(), index);
        EXPECT_TRUE(editor->getUndoSnapshots().empty()) << index;
        // A failed load must leave a trace in neither history: a marker in the plug without a
        // snapshot in the editor would put the two out of step.
        EXPECT_FALSE(plug->canUndo()) << index;
        char name[kVstMaxProgNameLen + 1] = {};
        plug->getProgramName(name);
        EXPECT_STRNE(name, index == 0 ? "Broken" : "Large");
    }
}

TEST_F(PresetTest, AMissingFileRaisesTheFileAccessAlert)
{
    touch(localTree() / (std::string("Gone.") + kExt));
    openWithPresets();
    // The file disappears after the menu was built, so its entry is still there to be chosen.
    fs::remove(localTree() / (std::string("Gone.") + kExt));
    choose(editor->getPresetMenu(), 0);
    refresh(); // the idle shows queued alerts
    ASSERT_FALSE(services.alerts.shown.empty());
    EXPECT_EQ(services.alerts.shown.back().title, "Zebrune : File Access Error");
    EXPECT_TRUE(editor->getUndoSnapshots().empty());
}

// ---- load, save, undo and redo sequences -------------------------------------------------------

TEST_F(PresetTest, LoadUndoRedoSequencesKeepTheTwoStacksInStep)
{
    writePreset(localTree() / (std::string("A.") + kExt), 0.1f);
    writePreset(localTree() / (std::string("B.") + kExt), 0.2f);
    writePreset(localTree() / (std::string("C.") + kExt), 0.3f);
    openWithPresets();
    // The value before any load, to which the longest run of undos must return.
    const float start = parameter(2);

    struct Step {
        char action; // 'A', 'B', 'C' load; 'u' undo; 'r' redo
        float value;
        size_t undo, redo;
    };
    // Loading A and B gives two undo snapshots. Two undos move both to the redo list, and the
    // third finds nothing and changes neither value nor counts; the third redo does the same at
    // the other end. C is loaded with one snapshot on each list, so undo grows to 2 and redo drops
    // to 0.
    const Step steps[] = {
        {'A', 0.1f, 1, 0}, {'B', 0.2f, 2, 0}, {'u', 0.1f, 1, 1}, {'u', start, 0, 2}, {'u', start, 0, 2},
        {'r', 0.1f, 1, 1}, {'r', 0.2f, 2, 0}, {'r', 0.2f, 2, 0}, {'u', 0.1f, 1, 1},
        {'C', 0.3f, 2, 0}, // a load after an undo empties the redo list
        {'u', 0.1f, 1, 1}, {'u', start, 0, 2},
    };
    for (const Step& s : steps) {
        if (s.action == 'u') {
            // Undo and redo go through the editor's button tags here, so the path from the button
            // to both histories is covered too.
            CTagUpdate undo(ZebEd::kGUIUndo, 1.0f);
            editor->valueChanged(&undo);
        } else if (s.action == 'r') {
            CTagUpdate redo(ZebEd::kGUIRedo, 1.0f);
            editor->valueChanged(&redo);
        } else {
            // The files sort as A, B, C, so the letter's distance from 'A' is the menu index.
            choose(editor->getPresetMenu(), s.action - 'A');
        }
        EXPECT_FLOAT_EQ(parameter(2), s.value) << s.action;
        EXPECT_EQ(editor->getUndoSnapshots().size(), s.undo) << s.action;
        EXPECT_EQ(editor->getRedoSnapshots().size(), s.redo) << s.action;
    }
}

TEST_F(PresetTest, SnapshotStackIsBoundedAndTheOldestMarkerGoesWithTheOldestSnapshot)
{
    writePreset(localTree() / (std::string("A.") + kExt), 0.1f);
    writePreset(localTree() / (std::string("B.") + kExt), 0.2f);
    openWithPresets();
    // Six loads more than the stack holds, so the six oldest snapshots have to be dropped.
    const size_t loads = ZebEd::kMaxUndoSnapshots + 6;
    for (size_t i = 0; i < loads; ++i)
        choose(editor->getPresetMenu(), int32_t(i % 2));
    EXPECT_EQ(editor->getUndoSnapshots().size(), ZebEd::kMaxUndoSnapshots);
    // The plug's undo stack holds one marker for each snapshot of the editor. If an old snapshot
    // went without its marker, a later undo would reach a marker with nothing to restore.
    size_t markers = 0;
    for (const UndoEntry& e : plug->getUndoStack())
        markers += e.id == kUndoStateSnapshot;
    EXPECT_EQ(markers, ZebEd::kMaxUndoSnapshots);

    // Every undo step restores the state before its own load, down to the oldest kept one.
    for (size_t i = 0; i < ZebEd::kMaxUndoSnapshots; ++i) {
        // Even loads set 0.1 and odd ones 0.2. The first pass undoes the last load, loads - 1, and
        // the last pass undoes load 6, which leaves the 0.2 of load 5. So load - 1 does not drop
        // below 5 and the unsigned arithmetic cannot wrap.
        const size_t load = loads - 1 - i; // undone now; the state before it is load - 1's
        plug->undo();
        EXPECT_FLOAT_EQ(parameter(2), (load - 1) % 2 == 0 ? 0.1f : 0.2f) << i;
    }
    EXPECT_TRUE(editor->getUndoSnapshots().empty());
    EXPECT_FALSE(plug->canUndo());
    // And redo walks back up in step.
    for (size_t i = 0; i < ZebEd::kMaxUndoSnapshots; ++i)
        plug->redo();
    // With every kept step redone, the value is that of the last load, number loads - 1.
    EXPECT_FLOAT_EQ(parameter(2), (loads - 1) % 2 == 0 ? 0.1f : 0.2f);
}

TEST_F(PresetTest, UndoWithoutSnapshotsDoesNothingInTheEditor)
{
    openWithPresets();
    // The begin and end pair with the marker id puts a marker on the plug's stack directly, with
    // no preset load behind it.
    plug->beginEdit(kUndoStateSnapshot); // a marker the editor has no snapshot for
    plug->endEdit(kUndoStateSnapshot);
    const float before = parameter(2);
    plug->undo();
    EXPECT_FLOAT_EQ(parameter(2), before);
    // The undo had nothing to restore, so it must not leave a redo snapshot either.
    EXPECT_TRUE(editor->getRedoSnapshots().empty());
}

TEST_F(PresetTest, SaveWithTheDialogWritesTheChunkNamesTheProgramAndRebuildsTheMenu)
{
    openWithPresets();
    plug->setProgramName("Proposed");
    plug->setParameter(2, 0.7f);
    const fs::path target = userTree() / (std::string("My Sound.") + kExt);
    // The target lies in the user tree while the editor still points to the local one, so the save
    // has to change folders.
    fs::create_directories(target.parent_path());
    services.fileDialog.queuePaths({target.string()});
    CTagUpdate save(ZebEd::kGUISave, 1.0f);
    editor->valueChanged(&save);
    ASSERT_EQ(services.fileDialog.requests.size(), 1u);
    // The dialog proposes the current program name with the preset extension.
    EXPECT_EQ(services.fileDialog.requests[0].defaultName, std::string("Proposed.") + kExt);
    EXPECT_EQ(services.fileDialog.requests[0].initialDirectory, folder(localTree()));
    ASSERT_TRUE(fs::exists(target));
    char name[kVstMaxProgNameLen + 1] = {};
    plug->getProgramName(name);
    EXPECT_STREQ(name, "My Sound");
    // The preset folder follows the file that was saved, from the local tree to the user tree.
    EXPECT_EQ(editor->getPresetFolder(), folder(userTree()));

    // The file holds the chunk: loading it through the dialog brings the value back.
    plug->setParameter(2, 0.1f);
    // The parameter was moved to 0.1 first, so the 0.7 expected below can only come from the file.
    services.fileDialog.queuePaths({target.string()});
    CTagUpdate load(ZebEd::kGUILoad, 1.0f);
    editor->valueChanged(&load);
    EXPECT_FLOAT_EQ(parameter(2), 0.7f);
    // The save adds no snapshot; this one belongs to the load.
    EXPECT_EQ(editor->getUndoSnapshots().size(), 1u);

    // Tags 520 and 521 open nothing unless their value is exactly 1.
    const size_t asked = services.fileDialog.requests.size();
    for (int32_t tag : {int32_t(ZebEd::kGUISave), int32_t(ZebEd::kGUILoad)}) {
        CTagUpdate half(tag, 0.5f);
        editor->valueChanged(&half);
    }
    EXPECT_EQ(services.fileDialog.requests.size(), asked);
}

TEST_F(PresetTest, ProgramNameFromPathNeedsThePresetExtension)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // The name is taken when the path has a folder separator, either slash or backslash, and ends
    // in the extension with the same letter case. Each other path leaves the program name alone,
    // even "NoFolder", whose extension is right.
    const Case cases[] = {
        {"/p/My Sound.QuintaraPreset", "My Sound"},
        {"C:\\p\\Win.QuintaraPreset", "Win"},
        {"/p/Other.txt", "Keep"},
        {"/p/Case.quintarapreset", "Keep"},
        {"NoFolder.QuintaraPreset", "Keep"},
    };
    for (const Case& c : cases) {
        // Set again for each case, so that a name taken from an earlier path cannot pass for an
        // unchanged one.
        plug->setProgramName("Keep");
        editor->setProgramNameFromPath(c.path, kExt);
        char name[kVstMaxProgNameLen + 1] = {};
        plug->getProgramName(name);
        EXPECT_STREQ(name, c.name) << c.path;
    }
}

TEST_F(PresetTest, SaveAsDefaultThenResetToDefaultRestoresAndIsUndoable)
{
    plug->defaultPreset = (localData / "default.preset").string();
    openWithPresets();
    plug->setParameter(2, 0.6f);
    choose(editor->getPresetMenu(), fixedItem(2)); // "Save as Default"
    ASSERT_TRUE(fs::exists(plug->defaultPreset));
    // Moves the value away from the saved 0.6, so the reset has something to bring back and the
    // undo has a different value, 0.1, to return to.
    plug->setParameter(2, 0.1f);
    choose(editor->getPresetMenu(), fixedItem(3)); // "Reset to Default"
    EXPECT_FLOAT_EQ(parameter(2), 0.6f);
    char name[kVstMaxProgNameLen + 1] = {};
    plug->getProgramName(name);
    // The program is named "Default", not after the file, which is called "default".
    EXPECT_STREQ(name, "Default");
    plug->undo();
    EXPECT_FLOAT_EQ(parameter(2), 0.1f);

    // Without a default preset path neither item does anything.
    plug->defaultPreset.clear();
    // An empty path makes both items do nothing, and without an alert, as the last check shows.
    choose(editor->getPresetMenu(), fixedItem(2));
    choose(editor->getPresetMenu(), fixedItem(3));
    EXPECT_FLOAT_EQ(parameter(2), 0.1f);
    EXPECT_TRUE(services.alerts.shown.empty());
}

TEST_F(PresetTest, SnapshotRestoreFindsTheMenuOfItsFolderAndKeepsTheWindowSize)
{
    writePreset(localTree() / (std::string("A.") + kExt), 0.1f);
    openWithPresets();
    choose(editor->getPresetMenu(), 0);
    ASSERT_EQ(editor->getCurrentPresetMenu(), editor->getPresetMenu());
    // Restoring a snapshot applies a stored state; the width is kept here to show that the undo
    // and the redo leave the window size alone.
    const int32_t width = editor->getFreeWidth();
    plug->undo(); // the redo snapshot carries the top menu's folder and index 0
    ASSERT_EQ(editor->getRedoSnapshots().size(), 1u);
    EXPECT_EQ(editor->getRedoSnapshots()[0].folderPath, folder(localTree()));
    plug->redo();
    // The restore looks for the menu by the folder path in the snapshot, and the top menu has to
    // be found that way as well as the submenus.
    EXPECT_EQ(editor->getCurrentPresetMenu(), editor->getPresetMenu()) << "the top menu's own folder";
    EXPECT_EQ(editor->getCurrentPresetIndex(), 0);
    EXPECT_EQ(editor->getFreeWidth(), width);
}

// ---- editor tags -----------------------------------------------------------------------------

TEST_F(PresetTest, EditorTagsActOnTheEditorAndOtherTagsReachThePlug)
{
    openWithPresets();
    // Sends a tag and a value as a control would. The update object lives only for the duration of
    // the call.
    auto send = [this](int32_t tag, float value) {
        CTagUpdate update(tag, value);
        editor->valueChanged(&update);
    };
    // The fraction is cut off, so 2.9 asks for mode 2 and not 3. The request is recorded at once
    // and takes effect at the refresh.
    send(ZebEd::kGUIMode, 2.9f);
    EXPECT_EQ(editor->getRequestedUiMode(), 2);
    refresh();
    EXPECT_EQ(editor->getUiMode(), 2);

    send(ZebEd::kGUISetup, 1.0f); // toggles
    refresh();
    EXPECT_TRUE(editor->isSetupShown());
    send(ZebEd::kGUISetup, 1.0f);
    refresh();
    EXPECT_FALSE(editor->isSetupShown());
    // The about tag leads to the same page flag as the setup tag, so the page hidden just before
    // is shown again.
    send(ZebEd::kGUIAbout, 1.0f);
    refresh();
    EXPECT_TRUE(editor->isSetupShown());

    // A kick button already showing the page's state does nothing.
    CKickButton kick(CRect(), editor, ZebEd::kGUISetup, nullptr);
    // A kick button's value states the page's wanted state instead of toggling it. The page is
    // already shown, so 1 must leave it open, where a plain update with 1 would close it.
    kick.setValue(1.0f);
    editor->valueChanged(&kick);
    refresh();
    EXPECT_TRUE(editor->isSetupShown());

    const int32_t height = editor->getFreeHeight();
    // The value is an offset to the height, cut to whole units: 12.7 adds 12.
    send(ZebEd::kGUIResizeY, 12.7f);
    EXPECT_EQ(editor->getFreeHeight(), height + 12);
    EXPECT_TRUE(editor->isRelayoutRequested());

    setPreference("Mouseover Help", "On");
    // The plug has to take up the changed preference before the editor loads its state; the
    // refresh then brings the tooltips on.
    plug->globalPreferencesChanged();
    editor->loadUIState(nullptr, false);
    refresh();
    ASSERT_TRUE(editor->areTooltipsOn());
    send(ZebEd::kGUIDisableTooltips, 1.0f);
    EXPECT_FALSE(editor->areTooltipsOn());
    EXPECT_STREQ(ZebGlobalPreferences::getInstance().getString("Mouseover Help"), "Off");
    // The tag also stored "Off", so this refresh must not turn the tooltips back on.
    refresh();
    EXPECT_FALSE(editor->areTooltipsOn());

    // Tag 2 has no meaning for the editor itself and is passed on as a parameter change.
    send(2, 0.42f);
    EXPECT_FLOAT_EQ(parameter(2), 0.42f);
    send(ZebEd::kGUIPresetPrev, 1.0f); // handled as any other tag: no parameter, nothing happens
}

TEST_F(PresetTest, UndoRedoButtonsFollowThePlugsHistory)
{
    writePreset(localTree() / (std::string("A.") + kExt), 0.1f);
    openWithPresets();
    auto* undo = control(ZebEd::kGUIUndo);
    auto* redo = control(ZebEd::kGUIRedo);
    // With an empty history both buttons refuse the mouse.
    EXPECT_FALSE(undo->getMouseEnabled());
    EXPECT_FALSE(redo->getMouseEnabled());
    choose(editor->getPresetMenu(), 0);
    EXPECT_TRUE(undo->getMouseEnabled());

    // The release (value 0) only refreshes the buttons.
    CTagUpdate release(ZebEd::kGUIUndo, 0.0f);
    // Only the press may undo. If the release did so too, one click would take back two steps.
    editor->valueChanged(&release);
    EXPECT_FLOAT_EQ(parameter(2), 0.1f);
    CTagUpdate press(ZebEd::kGUIUndo, 1.0f);
    editor->valueChanged(&press);
    EXPECT_FALSE(undo->getMouseEnabled());
    EXPECT_TRUE(redo->getMouseEnabled());

    // An edit of a parameter from the plug's side shows at the next refresh.
    CTagUpdate redoPress(ZebEd::kGUIRedo, 1.0f);
    editor->valueChanged(&redoPress);
    // Clears the history behind the editor's back. The redo just before had filled it, so the undo
    // button has to change at the refresh.
    plug->clearUndoHistory();
    editor->setParameter(2, 0.5f);
    refresh();
    EXPECT_FALSE(undo->getMouseEnabled());
    EXPECT_FALSE(redo->getMouseEnabled());
}

TEST_F(PresetTest, ResizeBoxZoomsByTheMousesXAndNeverBelowOne)
{
    // One screen of known size, set before the editor opens, makes the largest allowed zoom
    // predictable.
    services.screens.list = {appkit::ScreenInfo{appkit::Rect{0, 0, 3840, 2160}, 1.0}};
    services.screens.windowScreen = 0;
    editor->openGL = true;
    openWithPresets();
    struct Case {
        double x;
        float zoom;
    };
    // x in window points.
    for (const Case c : {Case{960, 2.0f}, Case{720, 1.5f}, Case{0, 1.0f}, Case{-200, 1.0f}, Case{100000, 4.9f}}) {
        // The OpenGL frame reports the mouse in layout units: window points over its scale.
        moveMouse(c.x / editor->frameScaleFactor(), 10);
        // The value 0.5 plays no part in the result; the zoom comes from the mouse position.
        CTagUpdate drag(ZebEd::kGUIResize, 0.5f);
        editor->valueChanged(&drag);
        // Below the limit the zoom is x / 480, so 960 gives 2 and 720 gives 1.5, while 0 and -200
        // are raised to 1. For 100000 the quotient would be about 208, and the screen holds it at
        // 2060 / 370, about 5.57.
        const float expected = c.x > 10000 ? (2160.0f - 100.0f) / 370.0f : c.zoom;
        EXPECT_NEAR(editor->getZoomValue(), expected, 1e-4f) << c.x;
        EXPECT_GT(editor->getZoomValue(), 0.0f);
        // The width is the zoomed 480 with its fraction dropped: 720 at zoom 1.5 and 2672 at the
        // upper limit.
        EXPECT_EQ(editor->getFreeWidth(), int32_t(480 * editor->getZoomValue())) << c.x;
        EXPECT_NEAR(editor->glScale, editor->getZoomValue(), 1e-5f);
    }
}
