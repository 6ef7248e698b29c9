// The framework's platform dialogs and services, on the scripted platform services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Alerts.h"
#include "CFrame.h"
#include "COptionMenu.h"
#include "CTextEdit.h"
#include "PlatformDialogs.h"
#include "ScriptedServices.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable for the scope, which is different from setting it to an
    // empty string.
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        // The old value is copied into a string before the change, because the pointer from getenv
        // may no longer be valid after setenv.
        if (const char* old = std::getenv(name)) {
            had = true;
            previous = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* name;
    // Tells a variable that was unset from one that was set but empty, since previous is empty in
    // both cases.
    bool had = false;
    std::string previous;
};

TEST(TempFolder, EndsInASlashAndFailsWhenItDoesNotFit)
{
    struct Case {
        const char* tmpdir;  // null: unset
        size_t size;
        bool fits;
        const char* expected;
    };
    // An unset, empty or relative TMPDIR falls back to /tmp/. The size limits follow from the
    // length: "/var/tmp/user" has 13 characters, the added slash makes 14 and the terminator 15,
    // so 15 fits and 14 fails with an empty string.
    const Case cases[] = {
        {"/var/tmp/user", 64, true, "/var/tmp/user/"},
        {"/var/tmp/user/", 64, true, "/var/tmp/user/"},
        {nullptr, 64, true, "/tmp/"},
        {"", 64, true, "/tmp/"},
        {"relative/tmp", 64, true, "/tmp/"},
        {"/var/tmp/user", 15, true, "/var/tmp/user/"},  // exactly with the terminator
        {"/var/tmp/user", 14, false, ""},
        {"/var/tmp/user", 8, false, ""},  // never a cut-off folder
    };
    for (const Case& c : cases) {
        ScopedEnv env("TMPDIR", c.tmpdir);
        char buffer[64];
        // With the buffer full of x, the empty string expected on failure must really have been
        // written by the call.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(getTempFolderPath(buffer, c.size), c.fits) << c.tmpdir << " " << c.size;
        EXPECT_STREQ(buffer, c.expected) << c.tmpdir << " " << c.size;
        EXPECT_EQ(copyTempFolderPath(buffer, c.size), c.fits);
    }
    char one = 'x';
    // A size of 0 leaves no room even for a terminator, so the byte must stay as it was.
    EXPECT_FALSE(getTempFolderPath(&one, 0));
    EXPECT_EQ(one, 'x');
    EXPECT_FALSE(getTempFolderPath(nullptr, 10));
}

TEST(Desktop, TheOpenerAlwaysGetsAnAbsolutePath)
{
    // The calls below are not handed this object, yet they are recorded in it, so it has to be
    // alive while they run.
    appkit::ScriptedServices services;
    EXPECT_TRUE(openWithDefaultApp("/home/u/presets"));
    // With a null buffer getcwd allocates the result itself, so it is copied to a string and then
    // freed.
    char* cwd = getcwd(nullptr, 0);
    const std::string here = cwd;
    std::free(cwd);
    // A relative name is put behind the working directory. That also keeps a leading dash from
    // being taken for an option by an opener run with arguments.
    EXPECT_TRUE(openWithDefaultApp("-rf"));
    EXPECT_FALSE(openWithDefaultApp(""));
    EXPECT_FALSE(openWithDefaultApp(nullptr));
    // Two entries for four calls: the empty and the null path are turned down before they reach
    // the service.
    EXPECT_EQ(services.desktop.opened, (std::vector<std::string>{"/home/u/presets", here + "/-rf"}));
    // The service's own refusal must come back to the caller as false.
    services.desktop.answer = false;
    EXPECT_FALSE(openWithDefaultApp("/x"));
}

TEST(Desktop, HelpBooksOfTheBundleAndAnchors)
{
    appkit::ScriptedServices services;
    // The bundle is found by going up from the module: the .so lies in Contents/x86_64-linux, and
    // the folder above Contents is registered. A library outside such a bundle registers nothing
    // and returns false.
    EXPECT_TRUE(registerHelpBooksOfModule("/plugins/Quintara.vst3/Contents/x86_64-linux/Quintara.so"));
    EXPECT_FALSE(registerHelpBooksOfModule("/usr/lib/libsomething.so"));
    EXPECT_EQ(services.desktop.registered, (std::vector<std::string>{"/plugins/Quintara.vst3"}));
    EXPECT_TRUE(openHelpAnchor("Quintara Help", "import"));
    EXPECT_FALSE(openHelpAnchor(nullptr, "import"));
    EXPECT_FALSE(openHelpAnchor("Quintara Help", nullptr));
    // Book and anchor are recorded joined by '#'. The two calls with a null part leave no entry.
    EXPECT_EQ(services.desktop.anchors, (std::vector<std::string>{"Quintara Help#import"}));
}

TEST(Alerts, BoxesAndTheQueueGoThroughTheAlertService)
{
    appkit::ScriptedServices services;
    Alerts::instance().showPending();  // whatever other code left queued
    // The flush above is itself recorded, so the list is cleared after it; otherwise the count of
    // 4 and the indexes below would be off.
    services.alerts.shown.clear();
    // The percent signs here and in the confirm box must arrive unchanged, which they would not if
    // the text were used as a format string.
    appkit::messageBox("Title", "100%d done");
    // The answers are used up in order, one for each confirm box.
    services.alerts.confirmAnswers = {true, false};
    EXPECT_TRUE(appkit::confirmBox("Sure?", "50%s"));
    EXPECT_FALSE(appkit::confirmBox("Sure?", "again"));
    Alerts::instance().add("Quintara", "Couldn't load file.");
    Alerts::instance().showPending();
    // One message, two confirm boxes and one queued alert, in the order of the calls, so the
    // queued alert is at index 3.
    ASSERT_EQ(services.alerts.shown.size(), 4u);
    EXPECT_EQ(services.alerts.shown[0].text, "100%d done");
    EXPECT_FALSE(services.alerts.shown[0].confirm);
    EXPECT_EQ(services.alerts.shown[1].text, "50%s");
    EXPECT_TRUE(services.alerts.shown[1].confirm);
    EXPECT_EQ(services.alerts.shown[3].title, "Quintara");
    EXPECT_EQ(services.alerts.shown[3].text, "Couldn't load file.");
}

// Shared setup for the dialog tests. The services are declared before the frame, so they exist
// first and are still alive when the destructor releases the frame.
class FileDialogs : public ::testing::Test {
protected:
    // The marker shows whether a dialog wrote to the path: after a cancel or a failure it must
    // still be there.
    FileDialogs() { std::strcpy(path, "untouched"); }
    ~FileDialogs() override { frame->forget(); }
    // Needs at least one dialog to have been requested, because back() on an empty list is
    // undefined.
    const appkit::FileDialogRequest& lastRequest() { return services.fileDialog.requests.back(); }

    appkit::ScriptedServices services;
    // The window handle is only a made-up number here; the save test compares it with the parent
    // window of the request.
    CFrame* frame = new CFrame(CRect(0, 0, 10, 10), reinterpret_cast<void*>(0x1234), nullptr);
    char path[kDialogPathSize];
};

TEST_F(FileDialogs, SaveAppendsTheExtensionOnlyWhenMissing)
{
    const CFileExtension tun("Tuning", "tun");
    struct Case {
        std::vector<std::string> answer;  // empty: cancelled
        bool ok;
        std::string expected;
    };
    // The name has kDialogPathSize - 3 characters and fits with its terminator. With ".tun" it
    // would have kDialogPathSize + 1, so the call must fail and not cut the name.
    const std::string longName = "/" + std::string(kDialogPathSize - 4, 'n');  // fits, but not with ".tun"
    // The extension is compared with its case, so "mine.TUN" gets a second one. An answer that is
    // not an absolute path counts as a failure.
    const Case cases[] = {
        {{"/presets/mine"}, true, "/presets/mine.tun"},
        {{"/presets/mine.tun"}, true, "/presets/mine.tun"},
        {{"/presets/mine.TUN"}, true, "/presets/mine.TUN.tun"},
        {{}, false, "untouched"},
        {{longName}, false, "untouched"},
        {{"relative/mine"}, false, "untouched"},
    };
    for (const Case& c : cases) {
        std::strcpy(path, "untouched");
        if (c.answer.empty())
            services.fileDialog.queueCancel();
        else
            services.fileDialog.queuePaths(c.answer);
        EXPECT_EQ(fileDialog(frame, false, "Save Tuning", "/presets/old.tun", path, tun), c.ok) << c.expected;
        EXPECT_EQ(std::string(path), c.expected);
        // The request is checked for the failing cases too, because the dialog is shown before its
        // answer is judged. The start path is split after its last slash into "/presets/" and
        // "old.tun".
        EXPECT_EQ(lastRequest().style, appkit::FileDialogStyle::SaveFile);
        EXPECT_EQ(lastRequest().title, "Save Tuning");
        EXPECT_EQ(lastRequest().initialDirectory, "/presets/");
        EXPECT_EQ(lastRequest().defaultName, "old.tun");
        EXPECT_EQ(lastRequest().parentWindow, reinterpret_cast<void*>(0x1234));
        ASSERT_EQ(lastRequest().filters.size(), 1u);
        EXPECT_EQ(lastRequest().filters[0].extensions, (std::vector<std::string>{"tun"}));
    }
}

TEST_F(FileDialogs, OpenShowsEveryFileFromNoFolder)
{
    services.fileDialog.queuePaths({"/music/scale"});
    // Opening passes neither the start path nor the two extensions on to the dialog, and the
    // chosen name comes back without an extension added.
    EXPECT_TRUE(openFileDialog(nullptr, frame, "Import", "/music/old.scl", path,
        {CFileExtension("Tuning", "tun"), CFileExtension("Scala", "scl")}));
    EXPECT_STREQ(path, "/music/scale");
    EXPECT_EQ(lastRequest().style, appkit::FileDialogStyle::OpenFile);
    EXPECT_EQ(lastRequest().initialDirectory, "");
    EXPECT_EQ(lastRequest().defaultName, "");
    EXPECT_TRUE(lastRequest().filters.empty());
    EXPECT_FALSE(lastRequest().allowMultiple);

    services.fileDialog.queueCancel();
    std::strcpy(path, "untouched");
    EXPECT_FALSE(openFileDialog(nullptr, frame, "Import", nullptr, path, {}));
    EXPECT_STREQ(path, "untouched");
}

TEST_F(FileDialogs, TypedDialogsEndInTheirExtensionForOpenAndSave)
{
    // Unlike openFileDialog, the typed dialog completes the name when opening as well. The second
    // answer already has the extension and must not get it twice.
    for (bool open : {true, false}) {
        services.fileDialog.queuePaths({"/presets/Warm"});
        EXPECT_TRUE(fileDialogWithType(nullptr, frame, open, "Preset", "/presets/x", path, "QuintaraPreset", "Preset"));
        EXPECT_STREQ(path, "/presets/Warm.QuintaraPreset") << open;
        services.fileDialog.queuePaths({"/presets/Warm.QuintaraPreset"});
        EXPECT_TRUE(fileDialogWithType(nullptr, frame, open, "Preset", "/presets/x", path, "QuintaraPreset", "Preset"));
        EXPECT_STREQ(path, "/presets/Warm.QuintaraPreset") << open;
        services.fileDialog.queueCancel();
        // The earlier calls have filled the path, so the marker is set again before the cancel.
        std::strcpy(path, "untouched");
        EXPECT_FALSE(fileDialogWithType(nullptr, frame, open, "Preset", "/presets/x", path, "QuintaraPreset", "Preset"));
        EXPECT_STREQ(path, "untouched") << open;
    }
}

TEST_F(FileDialogs, FoldersAndSeveralEntries)
{
    services.fileDialog.queuePaths({"/presets/bank"});
    EXPECT_TRUE(chooseFolderDialog(frame, "Folder", "/presets/", path));
    EXPECT_STREQ(path, "/presets/bank");
    EXPECT_EQ(lastRequest().style, appkit::FileDialogStyle::SelectDirectory);
    EXPECT_EQ(lastRequest().initialDirectory, "/presets/");

    // Chosen paths are added behind what the vector already holds; "kept" must stay in front.
    std::vector<std::string> paths{"kept"};
    services.fileDialog.queuePaths({"/a.tun", "/b.tun"});
    EXPECT_TRUE(multiFileDialog(frame, true, "Files", "/music/x", paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"kept", "/a.tun", "/b.tun"}));
    EXPECT_EQ(lastRequest().style, appkit::FileDialogStyle::OpenFile);
    EXPECT_TRUE(lastRequest().allowMultiple);

    services.fileDialog.queuePaths({"/music/out"});
    // The second argument picks files when true and folders when false. The start path is still
    // split into folder and name.
    EXPECT_TRUE(multiFileDialog(frame, false, "Folders", "/music/name", paths));
    EXPECT_EQ(lastRequest().style, appkit::FileDialogStyle::SelectDirectory);
    EXPECT_EQ(lastRequest().initialDirectory, "/music/");
    EXPECT_EQ(lastRequest().defaultName, "name");
    EXPECT_EQ(paths.back(), "/music/out");

    services.fileDialog.queueCancel();
    EXPECT_FALSE(multiFileDialog(frame, true, "Files", nullptr, paths));
    // "kept", two files and one folder make four; the cancel adds nothing and removes nothing.
    EXPECT_EQ(paths.size(), 4u);
}

TEST(FolderListing, ListsVisibleEntriesAndNeverLoops)
{
    // The process id in the name keeps test runs at the same time out of each other's folder. An
    // old folder of that name is removed first.
    const fs::path root = fs::path(QUINTARA_TEST_OUTPUT_DIR) / ("listing-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sub");
    std::ofstream(root / "b.tun") << "x";
    std::ofstream(root / ".hidden") << "x";
    std::ofstream(root / "sub" / "y.tun") << "x";
    fs::create_directory_symlink("..", root / "sub" / "back");  // a loop back to root
    fs::create_directory_symlink("sub", root / "alias");
    fs::create_symlink("nowhere", root / "dangling");
    const std::string r = root.string();

    std::vector<std::string> all;
    listFolderRecursive((r + "/").c_str(), all, true);
    // The order is sorted and each real folder is entered once. "alias" comes before "sub" and
    // leads to the same folder, so its contents appear under "alias" and "sub" is only listed.
    // "back" leads to the root, which is already being listed, so it is not entered. Hidden files
    // are left out.
    EXPECT_EQ(all, (std::vector<std::string>{r + "/alias", r + "/alias/back", r + "/alias/y.tun", r + "/b.tun",
                       r + "/dangling", r + "/sub"}));

    std::vector<std::string> files{"kept"};
    listFolderRecursive(r.c_str(), files, false);  // the '/' is added
    // With false, folders are neither listed nor entered, so y.tun is missing as well. The
    // dangling link does not lead to a folder and stays in as a file. Earlier contents of the
    // vector are kept.
    EXPECT_EQ(files, (std::vector<std::string>{"kept", r + "/b.tun", r + "/dangling"}));

    std::vector<std::string> none;
    listFolderRecursive((r + "/missing/").c_str(), none, true);
    listFolderRecursive(nullptr, none, true);
    EXPECT_TRUE(none.empty());
    fs::remove_all(root);
}

std::vector<std::string> titles(const COptionMenu& menu)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < menu.getNbEntries(); ++i)
        out.push_back(menu.getEntry(i)->getTitle());
    return out;
}

TEST(Menus, EntriesFromLayoutText)
{
    struct Case {
        const char* text;
        std::vector<std::string> entries;
    };
    // The separator is a backslash followed by the letter n, as two characters; a real line break
    // stays inside its entry. Each separator adds one entry, so "\\n\\nb" with two of them gives
    // three, and an empty text gives a single empty entry.
    const Case cases[] = {
        {"Off\\nOn", {"Off", "On"}},
        {"One", {"One"}},
        {"", {""}},
        {"a\\n", {"a", ""}},
        {"\\n\\nb", {"", "", "b"}},
        {"line\nbreak", {"line\nbreak"}},
    };
    for (const Case& c : cases) {
        COptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0);
        addMenuEntriesFromText(&menu, c.text);
        EXPECT_EQ(titles(menu), c.entries) << c.text;
    }
    COptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0);
    // Null adds no entry, unlike the empty text above, which adds one.
    addMenuEntriesFromText(&menu, nullptr);
    EXPECT_EQ(menu.getNbEntries(), 0);
    // A long entry is cut to 1023 bytes without splitting a character.
    std::string longText = std::string(1022, 'a') + "\xC3\xA9" + "tail";
    addMenuEntriesFromText(&menu, longText.c_str());
    ASSERT_EQ(menu.getNbEntries(), 1);
    // The two-byte character takes bytes 1023 and 1024. A cut after 1023 would split it, so the
    // entry ends at 1022, and the rest does not become another entry.
    EXPECT_EQ(menu.getEntry(0)->getTitle(), std::string(1022, 'a'));
}

// The program part of a plug-in.
struct ProgramPlug {
    struct Program {
        char name[64];
    };
    int getNumPrograms() const { return int(programs.size()); }
    // An index out of range gives null. The pointer leads into the vector and is valid only until
    // the vector changes size.
    Program* getProgramRecord(int i) { return i >= 0 && i < getNumPrograms() ? &programs[size_t(i)] : nullptr; }
    std::vector<Program> programs{{"Just"}, {"None"}, {"Werckmeister III"}};
};

TEST(Menus, OneEntryPerProgram)
{
    ProgramPlug plug;
    COptionMenu menu(CRect(0, 0, 10, 10), nullptr, 0);
    menu.addEntry("old");
    // The flag is cleared after adding the old entry, so the dirty state checked below must come
    // from the fill.
    menu.setDirty(false);
    fillProgramMenu(&plug, &menu);
    // The old entry is gone, so the fill replaces the contents. Numbers start at 1 and are padded
    // to three digits.
    EXPECT_EQ(titles(menu), (std::vector<std::string>{"001 - Just", "002 - None", "003 - Werckmeister III"}));
    EXPECT_TRUE(menu.isDirty());
}

TEST(TextField, LiveTextIsCutOnACharacterBoundary)
{
    appkit::ScriptedServices services;
    CFrame* frame = new CFrame(CRect(0, 0, 100, 100), nullptr, nullptr);
    auto* edit = new CTextEdit(CRect(0, 0, 80, 20), nullptr, 1, "start");
    frame->addView(edit);
    char live[kLiveTextSize];
    int start = -1, end = -1;
    // Without focus there is no live field: the call returns false and leaves start and end alone.
    EXPECT_FALSE(getLiveEditState(edit, live, &start, &end));
    EXPECT_EQ(start, -1);

    edit->takeFocus();
    ASSERT_NE(services.textFields.current(), nullptr);
    EXPECT_TRUE(getLiveEditState(edit, live, &start, &end));
    EXPECT_STREQ(live, "start");
    EXPECT_EQ(start, 0);  // the field opens with everything selected
    EXPECT_EQ(end, 5);

    // 254 bytes and a two-byte character over the limit, then more.
    services.textFields.current()->setSelection(0, 5);
    // The typed text replaces the selected "start". At most 255 bytes are returned, and the
    // two-byte character would take bytes 255 and 256, so the copy ends at 254.
    services.textFields.current()->type(std::string(254, 'a') + "\xC3\xA9" + "bcd");
    // The text and the two positions can each be left out by passing null.
    EXPECT_TRUE(getLiveEditState(edit, live, nullptr, nullptr));
    EXPECT_EQ(std::string(live), std::string(254, 'a'));
    EXPECT_TRUE(getLiveEditState(edit, nullptr, &start, &end));
    // The caret really stands behind "bcd", past the cut, so it is brought back to the end of the
    // returned text.
    EXPECT_EQ(start, 254);
    EXPECT_EQ(end, 254);

    services.textFields.current()->setSelection(0, 0);
    services.textFields.current()->type("\xE2\x82\xAC");  // a three-byte character in front
    EXPECT_TRUE(getLiveEditState(edit, live, &start, &end));
    // Three bytes and 252 letters fill the 255 bytes exactly, with no character split.
    EXPECT_EQ(std::string(live), "\xE2\x82\xAC" + std::string(252, 'a'));
    // Positions count bytes: one character was typed, and the caret is at 3.
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 3);
    frame->forget();
}

} // namespace
