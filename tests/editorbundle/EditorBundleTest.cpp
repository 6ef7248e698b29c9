// The test bundle's editor in our host's window, under an Xvfb server of the test's own: the view
// embeds a real editor window, the editor draws its layout with OpenGL, a click on the switch and
// a drag on the level reach the host as bracketed edits, the host's content scale zooms the
// editor, a host without a run loop gets a clean refusal, and the view closes and opens again.
// A menu entry picked in our popup, a value typed into a text edit and a file dropped by XDND
// reach the host as edits; with QUINTARA_TEST_GENERIC_EDITOR the generic editor shows instead of
// the layout. Screenshots are checked by pixel.
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "Png.h"

#include <algorithm>
#include <cstdio>
#include <array>
#include <chrono>
#include <cstdlib>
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

// The host tool in dir, on display, its output kept in files there; killed when it takes too long.
Outcome runHost(const std::vector<std::string>& arguments, const std::string& display, const fs::path& dir,
                const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> args = {QUINTARA_VST3HOST};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // Ours, with DISPLAY and the extra variables in place of any of the same name.
    std::vector<std::string> replaced = extraEnvironment;
    replaced.push_back("DISPLAY=" + display);
    Outcome run = testsupport::runProcess(args, testsupport::environmentWith(replaced), dir);
    if (!run.started)
        ADD_FAILURE() << run.failure;
    if (run.timedOut)
        ADD_FAILURE() << "the host did not finish in time";
    return run;
}

std::vector<std::string> edits(const Outcome& run)
{
    std::vector<std::string> list;
    for (const std::string& line : run.lines)
        if (line.rfind("edit ", 0) == 0)
            list.push_back(line);
    return list;
}

// Colours of the bundle's bitmaps (resources/*.png).
constexpr std::array<int, 3> kSwitchOff = {0x90, 0x20, 0x20};
constexpr std::array<int, 3> kSwitchOn = {0x30, 0xc0, 0x50};
constexpr std::array<int, 3> kHandle = {0xf0, 0xe0, 0x60};
constexpr std::array<int, 3> kGroove = {0x30, 0x30, 0x30};
// Where the layout puts them: the switch at (40, 60, 100, 100); the level's track at
// (40, 160, 280, 184), its handle 16 wide over a travel of 224.
constexpr int kSwitchX = 70, kSwitchY = 80;
constexpr int kHandleY = 172;
constexpr int kGrooveY = 171;
int handleCentre(double level) { return 40 + int(level * 224) + 8; }

// The mode menu at (160, 60, 260, 84), its three entries in the popup; the level's text edit at
// (160, 220, 240, 244); the drop box at (300, 60, 380, 140), blue until a *.txt file is dropped.
constexpr int kMenuX = 210, kMenuY = 72;
constexpr int kTextX = 200, kTextY = 232;
constexpr int kBoxX = 340, kBoxY = 100;
constexpr std::array<int, 3> kBoxEmpty = {0x20, 0x40, 0xa0};
constexpr std::array<int, 3> kBoxDropped = {0x20, 0xa0, 0x40};

// The popup's rectangle from the host's "menu X Y W H" line.
std::optional<std::array<int, 4>> menuRect(const Outcome& run)
{
    for (const std::string& line : run.lines) {
        std::array<int, 4> r{};
        if (std::sscanf(line.c_str(), "menu %d %d %d %d", &r[0], &r[1], &r[2], &r[3]) == 4)
            return r;
    }
    return std::nullopt;
}

// Every popup's rectangle, in the order they showed.
std::vector<std::array<int, 4>> menuRects(const Outcome& run)
{
    std::vector<std::array<int, 4>> all;
    for (const std::string& line : run.lines) {
        std::array<int, 4> r{};
        if (std::sscanf(line.c_str(), "menu %d %d %d %d", &r[0], &r[1], &r[2], &r[3]) == 4)
            all.push_back(r);
    }
    return all;
}

// In the host's environment: the test editor draws in software.
const std::string kSoftwareRoad = "QUINTARA_TEST_SOFTWARE_EDITOR=1";
// ... or is the generic editor (in software, on a frame of its own).
const std::string kGenericEditor = "QUINTARA_TEST_GENERIC_EDITOR=1";

const std::vector<std::string> kClickEdits = {"edit begin 0", "edit perform 0 1", "edit end 0"};

class EditorBundle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QUINTARA_HAS_X11_EDITOR_WINDOW) {
            skipReason = "this build has no X11 window layer: the view refuses every host window";
            return;
        }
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
        dir = fs::path(QUINTARA_TEST_OUTPUT_DIR) / "editor-bundle" / info->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    // The editor command on the bundle with this script; a clean run has no X errors and no
    // warnings about what the plug-in does.
    Outcome editor(const std::string& script, int expectedStatus = 0, std::vector<std::string> options = {},
                   std::vector<std::string> environment = {})
    {
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's software driver leaks on its own and is unloaded before the leak report, so its
        // leaks cannot be told apart by module: an editor on the OpenGL road is checked for memory
        // errors only. The software road's runs keep the leak check (the view, its window and the
        // X11 layer are the same there).
        const bool software = std::find(environment.begin(), environment.end(), kSoftwareRoad) != environment.end() ||
                              std::find(environment.begin(), environment.end(), kGenericEditor) != environment.end();
        if (!software) {
            const char* options = std::getenv("ASAN_OPTIONS");
            environment.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") + ":detect_leaks=0");
        }
#endif
        std::vector<std::string> args = {"editor", QUINTARA_EDITOR_BUNDLE, "--do", script};
        args.insert(args.end(), options.begin(), options.end());
        Outcome run = runHost(args, server->displayName(), dir, environment);
        EXPECT_EQ(run.status, expectedStatus) << run.out << run.err;
        EXPECT_FALSE(contains(run.out, "x-error")) << run.out;
        EXPECT_FALSE(contains(run.out, "warning:")) << run.out;
        return run;
    }

    fs::path dir; // kept, with the screenshots, for a look
    static gltest::XvfbServer* server;
    static std::string skipReason;
};

gltest::XvfbServer* EditorBundle::server = nullptr;
std::string EditorBundle::skipReason;

} // namespace

TEST_F(EditorBundle, EmbedsDrawsAndAClickBecomesAnEdit)
{
    Outcome run = editor("frames 20; shot open.png; click 70 80; shot clicked.png; params");
    EXPECT_TRUE(contains(run.out, "editor open 400 300\nxembed info version 0 flags 0\nxembed embedded ")) << run.out;
    EXPECT_TRUE(contains(run.out, "frames 20\n")) << run.out; // the view's timers run on the host's loop
    EXPECT_EQ(edits(run), kClickEdits) << run.out;
    EXPECT_TRUE(contains(run.out, "param 0 1 ")) << run.out;
    EXPECT_TRUE(contains(run.out, "editor closed\n")) << run.out;

    auto open = readPng(dir / "open.png");
    ASSERT_TRUE(open);
    ASSERT_EQ(open->width, 400);
    ASSERT_EQ(open->height, 300);
    // The controls show the plug-in's values: the switch off, the level at its default 0.5.
    EXPECT_EQ(open->at(kSwitchX, kSwitchY), kSwitchOff);
    EXPECT_EQ(open->at(handleCentre(0.5), kHandleY), kHandle);
    EXPECT_EQ(open->at(handleCentre(0.0), kGrooveY), kGroove);
    auto clicked = readPng(dir / "clicked.png");
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->at(kSwitchX, kSwitchY), kSwitchOn);
}

TEST_F(EditorBundle, ADragOnTheLevelIsOneGesture)
{
    // From the handle at 0.5 a quarter of the travel (56 of 224) to the right.
    Outcome run = editor("drag 160 172 216 172; shot dragged.png; params");
    std::vector<std::string> dragged = edits(run);
    ASSERT_GE(dragged.size(), 3u) << run.out;
    EXPECT_EQ(dragged.front(), "edit begin 1");
    EXPECT_EQ(dragged.back(), "edit end 1");
    EXPECT_EQ(dragged[dragged.size() - 2], "edit perform 1 0.75");
    for (size_t i = 1; i + 1 < dragged.size(); ++i)
        EXPECT_EQ(dragged[i].rfind("edit perform 1 ", 0), 0u) << dragged[i];
    EXPECT_TRUE(contains(run.out, "param 1 0.75 ")) << run.out;
    auto image = readPng(dir / "dragged.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at(handleCentre(0.75), kHandleY), kHandle);
    EXPECT_EQ(image->at(handleCentre(0.5), kGrooveY), kGroove);
}

TEST_F(EditorBundle, TheHostsKeysReachTheEditorWhichLeavesTab)
{
    Outcome run = editor("viewkey Tab; viewkey a");
    EXPECT_TRUE(contains(run.out, "viewkey down 0 2 0 ignored\nviewkey up 0 2 0 ignored\n")) << run.out;
    // Nothing in the layout takes keys.
    EXPECT_TRUE(contains(run.out, "viewkey down 97 0 0 ignored\n")) << run.out;
}

TEST_F(EditorBundle, ClosesAndOpensAgainThreeTimes)
{
    // The switch set before closing shows in every new editor.
    Outcome run = editor("click 70 80; reopen 3; shot reopened.png");
    EXPECT_EQ(count(run.out, "editor open 400 300\n"), 4u) << run.out;
    EXPECT_EQ(count(run.out, "xembed embedded "), 4u) << run.out;
    EXPECT_EQ(count(run.out, "editor closed\n"), 4u) << run.out;
    EXPECT_EQ(edits(run), kClickEdits) << run.out;
    auto image = readPng(dir / "reopened.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at(kSwitchX, kSwitchY), kSwitchOn);
}

TEST_F(EditorBundle, TheHostsContentScaleZoomsTheEditorAndTheHostCannotResizeIt)
{
    // At zoom 2 the OpenGL frame draws the layout twice as large and maps the pointer back: the
    // switch is at (140, 160) in the window.
    Outcome run = editor("scale 2; shot scaled.png; click 140 160; shot clicked.png; resize 500 500; scale 1; "
                         "shot unscaled.png");
    EXPECT_TRUE(contains(run.out, "resize-view 800 600\nsize 800 600\nscale 2 accepted\n")) << run.out;
    EXPECT_EQ(edits(run), kClickEdits) << run.out;
    EXPECT_TRUE(contains(run.out, "resize refused (canResize)\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "resize-view 400 300\nsize 400 300\nscale 1 accepted\n")) << run.out;

    auto scaled = readPng(dir / "scaled.png");
    ASSERT_TRUE(scaled);
    ASSERT_EQ(scaled->width, 800);
    ASSERT_EQ(scaled->height, 600);
    EXPECT_EQ(scaled->at(2 * kSwitchX, 2 * kSwitchY), kSwitchOff);
    EXPECT_EQ(scaled->at(2 * handleCentre(0.5), 2 * kHandleY), kHandle);
    auto clicked = readPng(dir / "clicked.png");
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->at(2 * kSwitchX, 2 * kSwitchY), kSwitchOn);
    auto unscaled = readPng(dir / "unscaled.png");
    ASSERT_TRUE(unscaled);
    EXPECT_EQ(unscaled->width, 400);
    EXPECT_EQ(unscaled->at(kSwitchX, kSwitchY), kSwitchOn);
    EXPECT_EQ(unscaled->at(handleCentre(0.5), kHandleY), kHandle);
}

TEST_F(EditorBundle, TheSoftwareRoadDrawsIntoTheWindowToo)
{
    // Reopened, the editor shows what was changed before.
    Outcome run = editor("shot open.png; click 70 80; drag 160 172 216 172; reopen 3; shot changed.png", 0, {},
                         {kSoftwareRoad});
    ASSERT_GE(edits(run).size(), 3u) << run.out;
    EXPECT_EQ(count(run.out, "editor closed\n"), 4u) << run.out;
    auto open = readPng(dir / "open.png");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->at(kSwitchX, kSwitchY), kSwitchOff);
    EXPECT_EQ(open->at(handleCentre(0.5), kHandleY), kHandle);
    auto changed = readPng(dir / "changed.png");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->at(kSwitchX, kSwitchY), kSwitchOn);
    EXPECT_EQ(changed->at(handleCentre(0.75), kHandleY), kHandle);
    EXPECT_EQ(changed->at(handleCentre(0.5), kGrooveY), kGroove);
}

TEST_F(EditorBundle, AHostWithoutRunLoopGetsACleanRefusal)
{
    Outcome run = editor("wait 10", 1, {"--run-loop", "off"}, {kSoftwareRoad});
    EXPECT_TRUE(contains(run.err, "attached refused the host's window")) << run.err;
    EXPECT_FALSE(contains(run.out, "editor open")) << run.out;
}

TEST_F(EditorBundle, AMenuEntryPickedInThePopupReachesTheHost)
{
    // The popup lists the three modes from the menu's bottom edge down; the third is picked.
    Outcome run = editor("click 210 72; menu; click 200 142; shot picked.png; params");
    auto popup = menuRect(run);
    ASSERT_TRUE(popup) << run.out;
    const auto [x, y, w, h] = *popup;
    EXPECT_TRUE(x <= 200 && 200 < x + w && y + 2 * h / 3 <= 142 && 142 < y + h) << run.out; // the third row
    EXPECT_GE(y, kMenuY);
    EXPECT_EQ(edits(run), (std::vector<std::string>{"edit begin 2", "edit perform 2 1", "edit end 2"})) << run.out;
    EXPECT_TRUE(contains(run.out, "param 2 1 ")) << run.out;
    auto picked = readPng(dir / "picked.png");
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->at(kSwitchX, kSwitchY), kSwitchOff); // the popup has gone and nothing else changed
    EXPECT_EQ(picked->at(handleCentre(0.5), kHandleY), kHandle);
}

TEST_F(EditorBundle, AtTheHostsScale2TheMenuOpensUnderItsZoomedPlaceAtTwiceItsSize)
{
    // Once at zoom 1 (left with Escape), then at zoom 2, where the third row lies twice as far
    // down: a click there picks it only when the rows have grown with the zoom.
    Outcome run = editor("click 210 72; menu; key Escape; scale 2; click 420 144; menu; click 400 284; params");
    const auto popups = menuRects(run);
    ASSERT_EQ(popups.size(), 2u) << run.out;
    const auto [x1, y1, w1, h1] = popups[0];
    const auto [x2, y2, w2, h2] = popups[1];
    EXPECT_EQ(x2, 2 * x1) << run.out;
    EXPECT_NEAR(y2, 2 * y1, 1) << run.out;
    EXPECT_NEAR(w2, 2 * w1, 1) << run.out;
    EXPECT_NEAR(h2, 2 * h1, 1) << run.out;
    EXPECT_TRUE(x2 <= 400 && 400 < x2 + w2 && y2 + 2 * h2 / 3 <= 284 && 284 < y2 + h2) << run.out;
    EXPECT_EQ(edits(run), (std::vector<std::string>{"edit begin 2", "edit perform 2 1", "edit end 2"})) << run.out;
    EXPECT_TRUE(contains(run.out, "param 2 1 ")) << run.out;
}

TEST_F(EditorBundle, AValueTypedIntoTheTextEditSetsTheLevelOnReturnOnly)
{
    struct Case {
        const char* ending;
        std::vector<std::string> edits;
        double level;
    };
    const Case cases[] = {
        {"Return", {"edit begin 1", "edit perform 1 0.25", "edit end 1"}, 0.25},
        // The open field's gesture ends without a value.
        {"Escape", {"edit begin 1", "edit end 1"}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        Outcome run = editor(std::string("click 200 232; type 0.25; key ") + c.ending + "; shot typed.png; params");
        EXPECT_EQ(edits(run), c.edits) << run.out;
        EXPECT_TRUE(contains(run.out, "param 1 " + std::string(c.level == 0.25 ? "0.25 " : "0.5 "))) << run.out;
        auto typed = readPng(dir / "typed.png");
        ASSERT_TRUE(typed);
        EXPECT_EQ(typed->at(handleCentre(c.level), kHandleY), kHandle);
    }
}

TEST_F(EditorBundle, ADroppedTextFileIsTakenAndKeptThroughResizeAndThreeReopens)
{
    const fs::path picture = dir / "picture.png", song = dir / "song.txt";
    std::ofstream(picture) << "not shown";
    std::ofstream(song) << "la";
    // The frame accepts *.txt alone: the picture is refused before any view hears of it.
    Outcome run = editor("shot open.png; drop " + picture.string() + " 340 100; shot refused.png; drop " +
                         song.string() + " 340 100; shot dropped.png; resize 500 500; reopen 3; "
                         "shot reopened.png; params");
    EXPECT_EQ(count(run.out, "drop refused\n"), 1u) << run.out;
    EXPECT_EQ(count(run.out, "drop finished accepted XdndActionCopy\n"), 1u) << run.out;
    EXPECT_EQ(edits(run), (std::vector<std::string>{"edit begin 3", "edit perform 3 1", "edit end 3"})) << run.out;
    EXPECT_TRUE(contains(run.out, "resize refused (canResize)\n")) << run.out;
    EXPECT_EQ(count(run.out, "editor open 400 300\n"), 4u) << run.out;
    EXPECT_EQ(count(run.out, "editor closed\n"), 4u) << run.out;
    EXPECT_TRUE(contains(run.out, "param 3 1 ")) << run.out;
    const std::pair<const char*, std::array<int, 3>> shots[] = {
        {"open.png", kBoxEmpty}, {"refused.png", kBoxEmpty}, {"dropped.png", kBoxDropped}, {"reopened.png", kBoxDropped}};
    for (const auto& [name, colour] : shots) {
        auto image = readPng(dir / name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->at(kBoxX, kBoxY), colour) << name;
        EXPECT_EQ(image->at(kSwitchX, kSwitchY), kSwitchOff) << name;
    }
}

TEST_F(EditorBundle, TheGenericEditorShowsAndADragOnADialIsAnEdit)
{
    // Four columns of name, dial and value text; the level's dial at (60, 20, 100, 60) turns up
    // as the mouse goes up.
    Outcome run = editor("shot generic.png; drag 80 40 80 20; shot dragged.png; params", 0, {}, {kGenericEditor});
    std::vector<std::string> dragged = edits(run);
    ASSERT_GE(dragged.size(), 3u) << run.out;
    EXPECT_EQ(dragged.front(), "edit begin 1");
    EXPECT_EQ(dragged.back(), "edit end 1");
    for (size_t i = 1; i + 1 < dragged.size(); ++i)
        EXPECT_EQ(dragged[i].rfind("edit perform 1 ", 0), 0u) << dragged[i];
    float level = 0;
    ASSERT_EQ(std::sscanf(dragged[dragged.size() - 2].c_str(), "edit perform 1 %f", &level), 1);
    EXPECT_GT(level, 0.5f);
    EXPECT_TRUE(contains(run.out, "param 1 " + dragged[dragged.size() - 2].substr(15) + " ")) << run.out;

    auto before = readPng(dir / "generic.png");
    auto after = readPng(dir / "dragged.png");
    ASSERT_TRUE(before && after);
    ASSERT_EQ(before->width, 400);
    // Light pixels (texts and dial strokes) in a region of the shot.
    auto lit = [](const Image& image, int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += image.at(x, y)[0] > 0x80;
        return n;
    };
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(column);
        const int dx = 50 * column;
        EXPECT_GT(lit(*before, 10 + dx, 10, 50 + dx, 20), 0); // the name
        EXPECT_GT(lit(*before, 10 + dx, 20, 50 + dx, 60), 0); // the dial
        EXPECT_GT(lit(*before, 10 + dx, 70, 50 + dx, 80), 0); // the value
    }
    EXPECT_EQ(lit(*before, 0, 100, 400, 300), 0); // one row, nothing below it
    // The level's dial and value text changed, the switch's did not.
    auto differs = [&](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (before->at(x, y) != after->at(x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE(differs(60, 20, 100, 60));
    EXPECT_TRUE(differs(60, 70, 100, 80));
    EXPECT_FALSE(differs(10, 10, 50, 80));
}
