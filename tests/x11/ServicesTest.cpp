// The desktop services while an editor window is open: installation, dialogs by fake zenity and
// kdialog programs, the drawn fallbacks, cursor, screens, the desktop opener and the modal pump.
#include "WindowFixture.h"

#include "DesktopServices.h"
#include "FakeProgram.h"
#include "ScriptedServices.h"
#include "TextField.h"

namespace {

using namespace x11test;

// Adds an open, embedded 300 by 200 editor. It installs the services, so the appkit accessors
// called in these tests reach the X11 implementations.
class ServicesTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // GTEST_SKIP in the base class returns from that SetUp only, so without this check
        // makeEditor() would go on to use a null server.
        if (IsSkipped())
            return;
        editor = makeEditor(300, 200);
        ASSERT_TRUE(editor);
        embed();
    }
    void TearDown() override
    {
        // An observer captures locals of its test by reference, so it must not outlast the test
        // and is removed before the base class closes the window.
        x11p::setPopupObserver(nullptr);
        WindowFixture::TearDown();
    }

    // Only the fakes on PATH (and the shell tools their scripts use).
    std::unique_ptr<EnvScope> pathOf(const FakePrograms& fakes)
    {
        // The fakes' directory comes first, so a fake zenity wins over one installed in /usr/bin.
        return std::make_unique<EnvScope>("PATH", (fakes.bin().string() + ":/usr/bin:/bin").c_str());
    }
};

// Built on WindowFixture, not ServicesTest, because `before` has to be read while no editor is
// open.
TEST_F(WindowFixture, ServicesAreInstalledWhileAWindowIsOpenAndPutBackAfter)
{
    // Has to come first: its scripted services are the ones expected back once the last window
    // closes.
    appkit::ScriptedServices scripted;
    auto* before = &appkit::popupMenuService();
    editor = makeEditor(100, 100);
    ASSERT_TRUE(editor);
    EXPECT_NE(&appkit::popupMenuService(), before);
    EXPECT_NE(&appkit::alertService(), static_cast<appkit::AlertService*>(&scripted.alerts));
    auto second = makeEditor(100, 100);
    ASSERT_TRUE(second);
    editor.reset();
    EXPECT_NE(&appkit::popupMenuService(), before); // one window is still open
    second.reset();
    EXPECT_EQ(&appkit::popupMenuService(), before);
    EXPECT_EQ(&appkit::alertService(), static_cast<appkit::AlertService*>(&scripted.alerts));
    EXPECT_EQ(&appkit::modalPump(), static_cast<appkit::ModalPump*>(&scripted.pump));
    // A window that does not install them leaves them alone.
    auto quiet = makeEditor(100, 100, false);
    EXPECT_EQ(&appkit::popupMenuService(), before);
}

TEST_F(ServicesTest, FileDialogsByZenity)
{
    FakePrograms fakes;
    fakes.add("zenity", "/music/scales/just.scl\n", 0);
    auto path = pathOf(fakes);
    EnvScope desktop("XDG_CURRENT_DESKTOP", "GNOME");
    appkit::FileDialogRequest request;
    // The leading dash checks that the title travels inside one --title= argument, where zenity
    // can't take it for an option. The directory gains a trailing slash, which tells zenity to
    // open that folder rather than preselect an entry called scales.
    request.title = "-Import";
    request.initialDirectory = "/music/scales";
    request.filters = {{"Scala", {"scl"}}};
    request.parentWindow = editor->systemWindow();
    appkit::FileDialogResult result = appkit::fileDialogService().run(request);
    ASSERT_TRUE(result.accepted);
    EXPECT_EQ(result.paths, (std::vector<std::string>{"/music/scales/just.scl"}));
    EXPECT_EQ(fakes.arguments("zenity"), (std::vector<std::string>{"--file-selection", "--title=-Import",
                                                                   "--filename=/music/scales/",
                                                                   "--file-filter=Scala | *.scl"}));
    fakes.add("zenity", "", 1); // cancelled
    EXPECT_FALSE(appkit::fileDialogService().run(request).accepted);
    fakes.add("zenity", "/a/1.tun\n/a/2.tun\n", 0);
    request.allowMultiple = true;
    result = appkit::fileDialogService().run(request);
    EXPECT_EQ(result.paths, (std::vector<std::string>{"/a/1.tun", "/a/2.tun"}));
}

TEST_F(ServicesTest, ASaveDialogRetriesWithoutAnOptionZenityNoLongerKnows)
{
    FakePrograms fakes;
    // The last argument names an option this fake rejects, so the first attempt fails and the
    // result has to come from a second run without it.
    fakes.add("zenity", "/home/u/Preset.tun\n", 0, "--confirm-overwrite");
    auto path = pathOf(fakes);
    appkit::FileDialogRequest request;
    request.style = appkit::FileDialogStyle::SaveFile;
    request.defaultName = "Preset.tun";
    appkit::FileDialogResult result = appkit::fileDialogService().run(request);
    ASSERT_TRUE(result.accepted);
    EXPECT_FALSE(contains(fakes.arguments("zenity"), "--confirm-overwrite"));
}

TEST_F(ServicesTest, KdialogOnKde)
{
    FakePrograms fakes;
    fakes.add("zenity", "/wrong\n", 0);
    fakes.add("kdialog", "/data/folder\n", 0);
    auto path = pathOf(fakes);
    // With both programs on PATH, the desktop's name decides for kdialog.
    EnvScope desktop("XDG_CURRENT_DESKTOP", "KDE");
    appkit::FileDialogRequest request;
    request.style = appkit::FileDialogStyle::SelectDirectory;
    request.initialDirectory = "/data";
    appkit::FileDialogResult result = appkit::fileDialogService().run(request);
    EXPECT_EQ(result.paths, (std::vector<std::string>{"/data/folder"}));
    EXPECT_EQ(fakes.arguments("kdialog"), (std::vector<std::string>{"--getexistingdirectory", "/data"}));
    EXPECT_FALSE(fakes.ran("zenity"));
}

TEST_F(ServicesTest, AlertsAndConfirmationsByTheDialogProgram)
{
    FakePrograms fakes;
    fakes.add("zenity", "", 0);
    auto path = pathOf(fakes);
    // The percent sign has to arrive unchanged, and --no-markup makes zenity show the text
    // literally instead of parsing it as Pango markup. Exit status 0 means yes; the status 1 set
    // up further down means no.
    EXPECT_TRUE(appkit::confirmBox("Quintara", "Load 50% of it?"));
    EXPECT_EQ(fakes.arguments("zenity"),
              (std::vector<std::string>{"--question", "--title=Quintara", "--text=Load 50% of it?", "--no-markup",
                                        "--ok-label=OK", "--cancel-label=Cancel"}));
    fakes.add("zenity", "", 1);
    EXPECT_FALSE(appkit::confirmBox("Quintara", "Load it?"));
    appkit::alertService().message("Quintara", "Couldn't load file.");
    EXPECT_EQ(fakes.arguments("zenity")[0], "--info");
}

TEST_F(ServicesTest, WithoutADialogProgramAlertsAreDrawnAndFileDialogsCancel)
{
    FakePrograms fakes; // no programs at all
    // pathOf() would add /usr/bin, where a real zenity or kdialog might be found, so PATH is the
    // empty fakes' directory alone.
    EnvScope path("PATH", fakes.bin().c_str());
    int alertsShown = 0;
    // confirmBox() doesn't return until it is answered, so the key has to be sent from inside its
    // loop, at the moment the alert appears. Return picks the confirming button, hence the true
    // result.
    x11p::setPopupObserver([&](x11p::PopupKind kind, unsigned long, int, int, int, int) {
        if (kind == x11p::PopupKind::Alert) {
            ++alertsShown;
            tap(XK_Return);
        }
    });
    EXPECT_TRUE(appkit::confirmBox("Quintara", "Replace?"));
    appkit::FileDialogRequest request;
    testing::internal::CaptureStderr();
    appkit::FileDialogResult result = appkit::fileDialogService().run(request);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(result.accepted);
    EXPECT_NE(said.find("neither zenity nor kdialog"), std::string::npos);
    EXPECT_EQ(alertsShown, 2); // the confirmation, then why no file dialog came
}

TEST_F(ServicesTest, TheEditorKeepsDrawingButTakesNoInputWhileADialogRuns)
{
    FakePrograms fakes;
    // The 0.4 keeps the fake running long enough for run() to handle the waiting events and
    // several timer turns.
    fakes.add("zenity", "/x/y.scl\n", 0, {}, 0.4);
    auto path = pathOf(fakes);
    // Drops what embedding recorded. From here to run() nothing dispatches the editor, so the
    // click and the resize sent below are first read inside the dialog's loop.
    sink.events.clear();
    click(20, 20);                             // reaches the editor while the dialog is up
    XResizeWindow(host, editor->window(), 280, 190);
    XFlush(host);
    int timerTurns = 0;
    x11p::setModalTimerHook([&] { ++timerTurns; });
    appkit::FileDialogResult result = appkit::fileDialogService().run({});
    x11p::setModalTimerHook(nullptr);
    EXPECT_TRUE(result.accepted);
    EXPECT_TRUE(sink.has("size 280 190"));
    EXPECT_EQ(sink.count("down"), 0);
    EXPECT_GT(timerTurns, 3);
}

TEST_F(ServicesTest, CursorWarpHideAndShape)
{
    appkit::CursorService& cursor = appkit::cursorService();
    cursor.warp(321, 234);
    double x = 0, y = 0;
    cursor.getPosition(x, y);
    EXPECT_EQ(x, 321);
    EXPECT_EQ(y, 234);
    cursor.hide();
    cursor.setShape(editor->systemWindow(), kCursorHand); // kept for when it shows again
    cursor.show();
    cursor.setShape(nullptr, kCursorDefault);
    settle(50);
}

TEST_F(ServicesTest, ScreensAndTheWindowOnThem)
{
    std::vector<appkit::ScreenInfo> screens = appkit::screenService().screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].rect, (appkit::Rect{0, 0, 1024, 768}));
    EXPECT_EQ(screens[0].backingScale, 1);
    EXPECT_EQ(appkit::screenService().screenOfWindow(editor->systemWindow()), 0);
    // The address of a local variable serves as a handle that belongs to no window; the service
    // answers -1 instead of a screen index.
    int unrelated = 0;
    EXPECT_EQ(appkit::screenService().screenOfWindow(&unrelated), -1);
    // Rect holds edges, not a size: the 300 by 200 editor at (50, 40) ends at 50 + 300 = 350 and
    // 40 + 200 = 240.
    appkit::Rect rect;
    ASSERT_TRUE(appkit::screenService().windowRect(editor->systemWindow(), rect));
    EXPECT_EQ(rect, (appkit::Rect{50, 40, 350, 240})); // the host's window is at (50, 40)
    int width = 0, height = 0;
    editor->screenSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(editor->refreshRate(), 60.0);
}

TEST_F(ServicesTest, OpeningWithTheDefaultApplication)
{
    FakePrograms fakes;
    fakes.add("xdg-open", "", 0);
    auto path = pathOf(fakes);
    appkit::DesktopService& desktop = appkit::desktopService();
    // Paths that aren't absolute are refused before a program is started; --help would otherwise
    // reach xdg-open as an option. In the accepted path the dash follows a slash.
    EXPECT_FALSE(desktop.openWithDefaultApp("relative/file.tun"));
    EXPECT_FALSE(desktop.openWithDefaultApp("--help"));
    EXPECT_FALSE(fakes.ran("xdg-open"));
    EXPECT_TRUE(desktop.openWithDefaultApp("/music/-odd name.tun"));
    // The call may return before the opener has run, so the test waits for the fake's record and
    // then gives it time to finish writing its arguments.
    ASSERT_TRUE(pump([&] { return fakes.ran("xdg-open"); }));
    settle(100);
    EXPECT_EQ(fakes.arguments("xdg-open"), (std::vector<std::string>{"/music/-odd name.tun"}));
}

TEST_F(ServicesTest, HelpBooksOpenAtAnAnchor)
{
    FakePrograms fakes;
    fakes.add("xdg-open", "", 0);
    auto path = pathOf(fakes);
    fs::path bundle = fakes.root() / "Quintara.vst3";
    // A book is found under its folder's name without .help, in Contents/Resources of the bundle,
    // and its index.html is what gets opened.
    fs::create_directories(bundle / "Contents/Resources/Quintara Help.help");
    std::ofstream(bundle / "Contents/Resources/Quintara Help.help/index.html") << "<html></html>";
    appkit::DesktopService& desktop = appkit::desktopService();
    EXPECT_FALSE(desktop.registerHelpBooks((fakes.root() / "none.vst3").string()));
    ASSERT_TRUE(desktop.registerHelpBooks(bundle.string()));
    EXPECT_FALSE(desktop.openHelpAnchor("Other Book", "intro"));
    ASSERT_TRUE(desktop.openHelpAnchor("Quintara Help", "scales"));
    ASSERT_TRUE(pump([&] { return fakes.ran("xdg-open"); }));
    settle(100);
    std::vector<std::string> args = fakes.arguments("xdg-open");
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0].rfind("file:///", 0), 0u);
    EXPECT_NE(args[0].find("Quintara%20Help.help/index.html#scales"), std::string::npos);
    // Clears the first run's record; otherwise the wait below would end at once on the old one.
    fakes.forget("xdg-open");
    ASSERT_TRUE(desktop.openHelpAnchor("Quintara Help", "a b\"<x>"));
    ASSERT_TRUE(pump([&] { return fakes.ran("xdg-open"); }));
    settle(100);
    EXPECT_EQ(fakes.arguments("xdg-open")[0].find('#'), std::string::npos); // no such anchor is passed on
}

TEST_F(ServicesTest, TheModalPumpRunsTheWindowsWithInputHeld)
{
    sink.events.clear();
    click(30, 30);
    XResizeWindow(host, editor->window(), 260, 180);
    XFlush(host);
    // At most twenty turns, so a resize that never arrives fails the test instead of hanging it.
    for (int i = 0; i < 20 && !sink.has("size 260 180"); ++i)
        appkit::modalPump().pump(20);
    EXPECT_TRUE(sink.has("size 260 180"));
    EXPECT_EQ(sink.count("down"), 0);
}

TEST_F(ServicesTest, TextFieldsUseTheWindowsClipboard)
{
    class Client : public appkit::TextFieldClient {
        void textFieldEnded(appkit::TextFieldEnd) override {}
    } client;
    appkit::TextFieldRequest request;
    request.text = "copied";
    request.parentWindow = editor->systemWindow();
    auto field = appkit::textFieldService().open(request, &client);
    ASSERT_TRUE(field);
    // A field opens with all its text selected, so copying needs no selection first.
    field->handleKey({'c', 0, MODIFIER_CONTROL});
    Atom clipboard = XInternAtom(host, "CLIPBOARD", False);
    // Asked over the host's own connection, so it is the server that names the editor's window as
    // owner.
    EXPECT_EQ(XGetSelectionOwner(host, clipboard), editor->window());
    std::string text;
    EXPECT_TRUE(editor->clipboard().getText(text));
    EXPECT_EQ(text, "copied");
}

} // namespace
