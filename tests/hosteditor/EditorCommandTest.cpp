// The host tool's editor command on the test fixture's editor, under an Xvfb server of the test's
// own: embedding, pointer and key input, edits reaching the component handler, XDND drops,
// resizing from both sides, closing and reopening, screenshots checked pixel by pixel, and a
// modal menu of the plug-in driven from the script while it holds the host's UI thread.
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "Png.h"
#include "XvfbServer.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using testsupport::contains;
using testsupport::count;
using testsupport::Image;
using testsupport::Outcome;
using testsupport::readPng;

// A process in dir with the given environment, its output kept in files there; killed when it
// takes too long.
Outcome runProcess(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir)
{
    Outcome run = testsupport::runProcess(args, env, dir);
    if (!run.started)
        ADD_FAILURE() << run.failure;
    if (run.timedOut)
        ADD_FAILURE() << args[0] << " did not finish in time";
    return run;
}

// Our environment with DISPLAY replaced (or removed when display is empty).
std::vector<std::string> environment(const std::string& display)
{
    return testsupport::environmentWith({display.empty() ? "DISPLAY" : "DISPLAY=" + display});
}

// The fixture's fill for a level: red 255 * level, green 64, blue 255 - red.
std::array<int, 3> levelColour(double level)
{
    int red = static_cast<int>(std::lround(level * 255));
    return {red, 64, 255 - red};
}

constexpr std::array<int, 3> kWhite = {255, 255, 255};

// The "edit ..." lines, in order.
std::vector<std::string> edits(const Outcome& run)
{
    std::vector<std::string> list;
    for (const std::string& line : run.lines)
        if (line.rfind("edit ", 0) == 0)
            list.push_back(line);
    return list;
}

class EditorCommand : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        server = new gltest::XvfbServer;
        if (!server->start("1024x768x24", skipReason)) {
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!server)
            GTEST_SKIP() << skipReason;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(::testing::TempDir()) / ("hosteditor-" + std::string(info->name()) + "-" +
                                                 std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // A failed test leaves its screenshots and output behind for a look.
        if (!dir.empty() && !HasFailure())
            fs::remove_all(dir);
    }

    // The editor command with this script, run in the test's folder; every run must be clean:
    // no X errors and no warnings about what the fixture does.
    Outcome editor(const std::string& script, int expectedStatus = 0, std::vector<std::string> options = {})
    {
        Outcome run = editorAsIs(script, options);
        EXPECT_EQ(run.status, expectedStatus) << run.out << run.err;
        EXPECT_FALSE(contains(run.out, "x-error")) << run.out;
        EXPECT_FALSE(contains(run.out, "warning:")) << run.out;
        return run;
    }

    // The same, nothing checked.
    Outcome editorAsIs(const std::string& script, std::vector<std::string> options = {})
    {
        std::vector<std::string> args = {QUINTARA_VST3HOST, "editor", QUINTARA_FIXTURE_BUNDLE, "--do", script};
        args.insert(args.end(), options.begin(), options.end());
        return runProcess(args, environment(server->displayName()), dir);
    }

    fs::path dir;
    static gltest::XvfbServer* server;
    static std::string skipReason;
};

gltest::XvfbServer* EditorCommand::server = nullptr;
std::string EditorCommand::skipReason;

TEST_F(EditorCommand, EmbedsTheEditorAndRunsItsTimersOnTheHostLoop)
{
    Outcome run = editor("frames 10; scale 2");
    // The host read _XEMBED_INFO (flags 0: not mapped), mapped the window and told it.
    EXPECT_TRUE(contains(run.out, "editor open 400 300\nxembed info version 0 flags 0\nxembed embedded ")) << run.out;
    EXPECT_TRUE(contains(run.out, "frames 10\nscale 2 accepted\neditor closed\n")) << run.out;
    for (const char* seen : {"attached 400x300", "xembed embedded-notify", "xembed window-activate",
                             "xembed focus-in", "x focus in", "content scale 2", "removed"})
        EXPECT_TRUE(contains(run.err, std::string("qfixture: ") + seen + "\n")) << seen << "\n" << run.err;
}

TEST_F(EditorCommand, AFrameWithoutRunLoopGetsACleanRefusal)
{
    Outcome run = editor("wait 10", 1, {"--run-loop", "off"});
    EXPECT_TRUE(contains(run.err, "qfixture: the host offers no run loop\n")) << run.err;
    EXPECT_TRUE(contains(run.err, "attached refused the host's window")) << run.err;
    EXPECT_FALSE(contains(run.out, "editor open")) << run.out;
}

TEST_F(EditorCommand, PointerAndKeyInputReachTheHostAsBracketedEdits)
{
    struct Case {
        const char* script;
        std::vector<std::string> edits;
        const char* finalValue;
    };
    const Case cases[] = {
        {"click 200 150", {"edit begin 0", "edit perform 0 1", "edit end 0"}, "1"},
        {"click 200 150; click 20 20",
         {"edit begin 0", "edit perform 0 1", "edit end 0", "edit begin 0", "edit perform 0 0", "edit end 0"},
         "0"},
        {"wheel 200 150 2",
         {"edit begin 0", "edit perform 0 0.6", "edit end 0", "edit begin 0", "edit perform 0 0.7", "edit end 0"},
         "0.7"},
        {"wheel 200 150 -1", {"edit begin 0", "edit perform 0 0.4", "edit end 0"}, "0.4"},
        {"key Up", {"edit begin 0", "edit perform 0 0.75", "edit end 0"}, "0.75"},
        {"key Down; key Down; key Down", // stops at 0
         {"edit begin 0", "edit perform 0 0.25", "edit end 0", "edit begin 0", "edit perform 0 0", "edit end 0",
          "edit begin 0", "edit perform 0 0", "edit end 0"},
         "0"},
        {"click 500 150", {}, "0.5"}, // outside the editor
        {"click 200 150 right", {}, "0.5"},
    };
    for (const Case& c : cases) {
        Outcome run = editor(std::string(c.script) + "; params");
        EXPECT_EQ(edits(run), c.edits) << c.script << "\n" << run.out;
        EXPECT_TRUE(contains(run.out, std::string("param 0 ") + c.finalValue + " ")) << c.script << "\n" << run.out;
    }

    // A drag: one begin, moves that follow the pointer's x (300 / 400 at the end), one end.
    Outcome run = editor("drag 40 150 300 150; params");
    std::vector<std::string> dragged = edits(run);
    ASSERT_GE(dragged.size(), 3u) << run.out;
    EXPECT_EQ(dragged.front(), "edit begin 0");
    EXPECT_EQ(dragged.back(), "edit end 0");
    EXPECT_EQ(dragged[dragged.size() - 2], "edit perform 0 0.75");
    for (size_t i = 1; i + 1 < dragged.size(); ++i)
        EXPECT_EQ(dragged[i].rfind("edit perform 0 ", 0), 0u) << dragged[i];
    EXPECT_TRUE(contains(run.out, "param 0 0.75 ")) << run.out;
}

TEST_F(EditorCommand, KeysTypedTextAndViewKeysArrive)
{
    Outcome run = editor("key Tab; key shift+Tab; type 440 Hz é€; key BackSpace; viewkey ctrl+a; viewkey Return");
    for (const char* seen : {"key down Tab", "key up Tab", "key down ISO_Left_Tab", "text \"440 Hz é€\"",
                             "key down BackSpace", "text \"440 Hz é\"",
                             // ctrl is the command key (4); Return has no character, virtual key 4
                             "view key down 97 0 4", "view key up 97 0 4", "view key down 0 4 0"})
        EXPECT_TRUE(contains(run.err, std::string("qfixture: ") + seen + "\n")) << seen << "\n" << run.err;
    EXPECT_TRUE(contains(run.out, "viewkey down 97 0 4 handled\nviewkey up 97 0 4 handled\n")) << run.out;
}

TEST_F(EditorCommand, ReportsRestartRequests)
{
    Outcome run = editor("key F6");
    EXPECT_TRUE(contains(run.out, "\nrestart 4\n")) << run.out; // kParamValuesChanged
}

TEST_F(EditorCommand, DropsDeliverTheFilePath)
{
    fs::path file = dir / "tuning 1 \xC3\xBC%.scl";
    std::ofstream(file) << "! a scale\n";
    Outcome run = editor("drop " + file.string() + " 200 150; drop " + file.string() + " 700 500; shot drop.png");
    EXPECT_TRUE(contains(run.out, "drop status accept XdndActionCopy\ndrop finished accepted XdndActionCopy\n"))
        << run.out;
    EXPECT_TRUE(contains(run.err, "qfixture: drop " + file.string() + "\n")) << run.err;
    EXPECT_EQ(count(run.err, "qfixture: drop "), 1u) << run.err;
    EXPECT_TRUE(contains(run.out, "drop no-target\n")) << run.out; // outside the editor
}

TEST_F(EditorCommand, ADragCarriesSeveralFilesAndCanBeHeldOverTheEditor)
{
    const fs::path a = dir / "a.scl";
    const fs::path b = dir / "b c.kbm";
    std::ofstream(a) << "! a\n";
    std::ofstream(b) << "! b\n";
    Outcome run = editor("dragenter " + a.string() + " 200 150; dragleave; drop " + a.string() + " | " + b.string() +
                         " 200 150");
    EXPECT_TRUE(contains(run.out, "drag accepted XdndActionCopy\ndrag left\n")) << run.out;
    EXPECT_TRUE(contains(run.err, "qfixture: drop " + a.string() + "\nqfixture: drop " + b.string() + "\n")) << run.err;
}

TEST_F(EditorCommand, ParametersSetReachTheProcessorAndAStateComesBack)
{
    // The set steps' values go to the processor with the next block; the saved state holds them.
    Outcome run = editor("set 0 0.25; midi 90 3C 40 80 3C 00; save state.bin; set 0 0.75; midi B0 07 40; params; "
                         "load state.bin; params");
    EXPECT_TRUE(contains(run.out, "midi 2 events 0 controllers\nstate saved ")) << run.out;
    EXPECT_TRUE(contains(run.out, "param 0 0.75 ")) << run.out;
    EXPECT_TRUE(contains(run.out, "state loaded ")) << run.out;
    EXPECT_TRUE(contains(run.out.substr(run.out.find("state loaded ")), "param 0 0.25 ")) << run.out;
    Outcome bad = editor("load nothing-here.bin", 1);
    EXPECT_TRUE(contains(bad.err, "is no state file of the save step")) << bad.err;
}

TEST_F(EditorCommand, ResizesAskedByThePlugInAndByTheHost)
{
    Outcome run = editor("key F5; shot large.png; key F5; resize 640 480; shot host.png; resize 100 100; shot small.png");
    // The plug-in asks (resizeView), the host resizes its window and calls onSize; a host resize
    // goes through checkSizeConstraint, which keeps the fixture at least 200 x 150.
    EXPECT_TRUE(contains(run.out, "resize-view 520 380\nsize 520 380\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "resize-view 400 300\nsize 400 300\nsize 640 480\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "size 200 150\n")) << run.out;
    EXPECT_TRUE(contains(run.err, "qfixture: size 520 380\n")) << run.err;
    EXPECT_TRUE(contains(run.err, "qfixture: asked for 520x380: granted\n")) << run.err;
    struct Shot {
        const char* file;
        int width;
        int height;
    };
    for (const Shot& shot : {Shot{"large.png", 520, 380}, Shot{"host.png", 640, 480}, Shot{"small.png", 200, 150}}) {
        auto image = readPng(dir / shot.file);
        ASSERT_TRUE(image) << shot.file;
        EXPECT_EQ(image->width, shot.width) << shot.file;
        EXPECT_EQ(image->height, shot.height) << shot.file;
        // The fixture's window followed: its corner marker sits in the new corner.
        EXPECT_EQ(image->at(shot.width - 5, shot.height - 5), kWhite) << shot.file;
        EXPECT_EQ(image->at(shot.width - 25, shot.height - 5), levelColour(0.5)) << shot.file;
    }
}

TEST_F(EditorCommand, ClosesAndReopensTheViewThreeTimes)
{
    Outcome run = editor("reopen 3; click 200 150; shot reopened.png");
    EXPECT_EQ(count(run.out, "editor open 400 300\n"), 4u) << run.out;
    EXPECT_EQ(count(run.out, "xembed embedded "), 4u) << run.out;
    EXPECT_EQ(count(run.out, "editor closed\n"), 4u) << run.out;
    EXPECT_EQ(count(run.err, "qfixture: attached"), 4u) << run.err;
    EXPECT_EQ(count(run.err, "qfixture: removed"), 4u) << run.err;
    EXPECT_EQ(edits(run), (std::vector<std::string>{"edit begin 0", "edit perform 0 1", "edit end 0"})) << run.out;
    auto image = readPng(dir / "reopened.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at(200, 150), levelColour(1));
}

TEST_F(EditorCommand, ScreenshotsShowTheParameterColour)
{
    Outcome run = editor("shot default.png; click 200 150; shot clicked.png; set 0 0; shot zero.png");
    EXPECT_TRUE(contains(run.out, "shot default.png 400 300\n")) << run.out;
    struct Shot {
        const char* file;
        double level;
    };
    for (const Shot& shot : {Shot{"default.png", 0.5}, Shot{"clicked.png", 1}, Shot{"zero.png", 0}}) {
        auto image = readPng(dir / shot.file);
        ASSERT_TRUE(image) << shot.file;
        ASSERT_EQ(image->width, 400);
        ASSERT_EQ(image->height, 300);
        // Everywhere but the text (top left) and the marker: the level's colour.
        for (auto [x, y] : {std::pair{200, 150}, std::pair{5, 295}, std::pair{395, 5}, std::pair{300, 60}})
            EXPECT_EQ(image->at(x, y), levelColour(shot.level)) << shot.file << " at " << x << "," << y;
        EXPECT_EQ(image->at(390, 290), kWhite) << shot.file;
        // The text is there: some white pixels in the first lines.
        int white = 0;
        for (int y = 4; y < 48; ++y)
            for (int x = 8; x < 90; ++x)
                white += image->at(x, y) == kWhite;
        EXPECT_GT(white, 20) << shot.file;
    }
}

// The fixture's menu: a middle press opens it at the pointer (editor and screen coordinates are
// the same here: the host's window sits at 0, 0), 120 x 40, the top entry Level 0.25, the bottom
// one 0.75, run in a nested wait inside the host's callback.
TEST_F(EditorCommand, PicksEntriesOfAModalMenuWhileItHoldsTheUiThread)
{
    const std::vector<std::string> picked = {"edit begin 0", "edit perform 0 0.75", "edit end 0"};
    struct Case {
        const char* script;
        const char* outcome; // the fixture's line
        std::vector<std::string> edits;
        double level;
    };
    const Case cases[] = {
        {"click 100 100 middle; menu; click 160 130", "menu chose 1", picked, 0.75},
        {"click 100 100 middle; menu; click 130 105", "menu chose 0",
         {"edit begin 0", "edit perform 0 0.25", "edit end 0"}, 0.25},
        // Input of every kind reaches the menu while it waits.
        {"click 100 100 middle; menu; move 150 110; wheel 150 110 1; key Escape", "menu closed", {}, 0.5},
        {"press 100 100 middle; menu; release 100 100 middle; drag 110 105 150 135", "menu chose 1", picked, 0.75},
        // A press outside closes it; the next click is the editor's again.
        {"click 100 100 middle; menu; click 600 600; click 200 150", "menu closed",
         {"edit begin 0", "edit perform 0 1", "edit end 0"}, 1},
    };
    for (const Case& c : cases) {
        Outcome run = editor(std::string(c.script) + "; shot after.png; params");
        EXPECT_TRUE(contains(run.out, "\nmenu 100 100 120 40\n")) << c.script << "\n" << run.out;
        EXPECT_TRUE(contains(run.err, "qfixture: menu open at 100 100\n")) << c.script << "\n" << run.err;
        EXPECT_TRUE(contains(run.err, std::string("qfixture: ") + c.outcome + "\n")) << c.script << "\n" << run.err;
        EXPECT_EQ(edits(run), c.edits) << c.script << "\n" << run.out;
        // The edits of the UI thread come before what the next steps print.
        std::string before = c.edits.empty() ? "menu 100 100 120 40" : c.edits.back();
        EXPECT_TRUE(contains(run.out, before + "\nshot after.png 400 300\nparam 0 ")) << c.script << "\n" << run.out;
        auto image = readPng(dir / "after.png");
        ASSERT_TRUE(image) << c.script;
        // The menu is gone and the editor drew over where it was.
        for (auto [x, y] : {std::pair{150, 110}, std::pair{150, 130}, std::pair{300, 200}})
            EXPECT_EQ(image->at(x, y), levelColour(c.level)) << c.script << " at " << x << "," << y;
    }
}

TEST_F(EditorCommand, StepsForTheUiThreadFailWhileAModalOperationHoldsIt)
{
    struct Case {
        const char* script;
        int status;
        const char* error;   // on stderr, or null
        bool modalAtTheEnd;  // the host had to press Escape
    };
    const Case cases[] = {
        {"click 100 100 middle; menu; params; click 10 10", 1,
         "vst3host: \"params\": the host's UI thread did not take the step within 3000 ms", true},
        // A menu step reports each popup once.
        {"click 100 100 middle; menu; menu 300", 1, "vst3host: menu: no popup window appeared within 300 ms", true},
        {"menu 100", 1, "vst3host: menu: no popup window appeared within 100 ms", false},
        // A script may end inside the menu: Escape ends it, and the view is closed as usual.
        {"click 100 100 middle; menu", 0, nullptr, true},
    };
    for (const Case& c : cases) {
        Outcome run = editorAsIs(c.script);
        EXPECT_EQ(run.status, c.status) << c.script << "\n" << run.out << run.err;
        if (c.error) {
            EXPECT_TRUE(contains(run.err, c.error)) << c.script << "\n" << run.err;
        }
        EXPECT_EQ(contains(run.out, "warning: the script ended while the plug-in holds the host's UI thread"),
                  c.modalAtTheEnd)
            << c.script << "\n" << run.out;
        EXPECT_EQ(contains(run.err, "qfixture: menu closed\n"), c.modalAtTheEnd) << c.script << "\n" << run.err;
        EXPECT_FALSE(contains(run.err, "qfixture: click at 10 10")) << "a step after the failed one ran";
        EXPECT_TRUE(edits(run).empty()) << c.script << "\n" << run.out;
        EXPECT_TRUE(contains(run.err, "qfixture: removed\n")) << c.script << "\n" << run.err;
        EXPECT_TRUE(contains(run.out, "\neditor closed\n")) << c.script << "\n" << run.out;
        EXPECT_FALSE(contains(run.out, "x-error")) << run.out;
    }

    // A menu that Escape does not close (opened with Shift held): the host cannot close the view
    // from its script thread and ends the process.
    Outcome run = editorAsIs("keydown Shift_L; click 100 100 middle; keyup Shift_L; menu");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(contains(run.err, "qfixture: menu open at 100 100 (Escape does nothing)\n")) << run.err;
    EXPECT_TRUE(contains(run.err, "vst3host: the plug-in keeps the host's UI thread in a modal operation; giving up\n"))
        << run.err;
    EXPECT_FALSE(contains(run.out, "editor closed")) << run.out;
}

TEST(EditorCommandLine, RefusesABadScriptAndAMissingDisplay)
{
    fs::path dir = fs::path(::testing::TempDir()) / ("hosteditor-cli-" + std::to_string(getpid()));
    fs::create_directories(dir);
    Outcome bad = runProcess({QUINTARA_VST3HOST, "editor", QUINTARA_FIXTURE_BUNDLE, "--do", "wait 10; jump 3"},
                         environment(""), dir);
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(contains(bad.err, "bad step \"jump 3\"")) << bad.err;
    Outcome nodisplay = runProcess({QUINTARA_VST3HOST, "editor", QUINTARA_FIXTURE_BUNDLE}, environment(""), dir);
    EXPECT_EQ(nodisplay.status, 1);
    EXPECT_TRUE(contains(nodisplay.err, "cannot open the X display")) << nodisplay.err;
    fs::remove_all(dir);
}

} // namespace
