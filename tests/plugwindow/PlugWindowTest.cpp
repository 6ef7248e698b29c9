// The program window end to end, through the tests' Quintara bundle in our host's editor window on
// an Xvfb server of the test's own, with the stand-in tuning library: the scale texts and the status
// line (from the test module's text trace), the scale box's stroke, its highlight under a drag and
// the drops it takes or refuses, import with a scripted dialog program, the channel selector's menu
// and wheel, a failed SysEx parse for 3 s, the master status pages and reinitialise, the UI state
// through a state round trip into a fresh instance, zoom 2 by the resize box, reopening, a tooltip
// and MIDI learn. Element places come from the bundle's layout, so that a new layout needs no new
// numbers here.
#include "ChildProcess.h"
#include "Png.h"
#include "UiLayout.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::contains;
using testsupport::count;
using testsupport::Image;
using testsupport::Outcome;
using testsupport::readPng;
using Colour = std::array<int, 3>;

using Rect = testsupport::Rect;
using Layout = testsupport::UiLayout;

Colour layoutColour(const std::string& text) { return Layout::colour(text); }

constexpr Colour kBackground = {0x03, 0x03, 0x03};     // the editor's frame background
constexpr Colour kBoxStroke = {0x16, 0x2e, 0x40};      // the scale box after a drag has left
constexpr Colour kBoxHighlight = {0x8b, 0xaf, 0xc6};   // ... while an acceptable drag is over it
constexpr Colour kStatusColour = {0xbe, 0x8f, 0x57};   // the client count
constexpr Colour kErrorColour = {0x8b, 0x3a, 0x0f};    // the SysEx error
constexpr const char* kError = "ERROR: MTS SYSEX PARSE FAILED";

bool near(const Colour& a, const Colour& b, int tolerance)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// Pixels of the rectangle (clipped to the image) within tolerance of the colour.
int pixelsNear(const Image& image, const Rect& r, const Colour& colour, int tolerance = 12)
{
    int n = 0;
    for (int y = std::max(0, r.y); y < std::min(image.height, r.y + r.h); ++y)
        for (int x = std::max(0, r.x); x < std::min(image.width, r.x + r.w); ++x)
            n += near(image.at(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

// Pixels that differ between two images of the same size inside the rectangle.
int pixelsDiffering(const Image& a, const Image& b, const Rect& r)
{
    int n = 0;
    for (int y = std::max(0, r.y); y < std::min(a.height, r.y + r.h); ++y)
        for (int x = std::max(0, r.x); x < std::min(a.width, r.x + r.w); ++x)
            n += a.at(x, y) != b.at(x, y) ? 1 : 0;
    return n;
}

// The scale box's stroke: the few pixels across its left edge at mid-height.
Rect leftEdge(const Rect& box) { return {box.x - 1, box.cy() - 4, 4, 8}; }

// What the trace said for a tag (-1 the status line, -2 the tooltip bar), in order; with after,
// only what came after the first output line beginning with it, with before only what came before
// the first line beginning with that (after after).
std::vector<std::string> shown(const Outcome& run, int tag, const std::string& after = {},
                               const std::string& before = {})
{
    const std::string prefix = tag == -1 ? "status " : tag == -2 ? "tooltip " : "text " + std::to_string(tag) + " ";
    std::vector<std::string> list;
    bool counting = after.empty();
    for (const std::string& line : run.lines) {
        if (!counting && line.rfind(after, 0) == 0)
            counting = true;
        else if (counting && !before.empty() && line.rfind(before, 0) == 0)
            break;
        else if (counting && line.rfind(prefix, 0) == 0)
            list.push_back(line.substr(prefix.size()));
    }
    return list;
}

// The text last shown for a tag before the first line beginning with before (the end without).
std::string shownAt(const Outcome& run, int tag, const std::string& before = {})
{
    const std::vector<std::string> list = shown(run, tag, {}, before);
    return list.empty() ? std::string("(none)") : list.back();
}

// The n-th popup menu the host saw ("menu X Y W H").
std::optional<Rect> menuRect(const Outcome& run, size_t n = 0)
{
    for (const std::string& line : run.lines) {
        Rect r;
        if (std::sscanf(line.c_str(), "menu %d %d %d %d", &r.x, &r.y, &r.w, &r.h) == 4 && n-- == 0)
            return r;
    }
    return std::nullopt;
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A five-note scale and keyboard maps: the main one starting at key 60, channel 2's at 62, 5's at 64.
const std::string kPentatonic = "! p.scl\n!\nFive of twelve\n 5\n!\n 200.0\n 400.0\n 700.0\n 900.0\n 2/1\n";
std::string keyboardMap(int start)
{
    std::string text = "! map\n12\n0\n127\n" + std::to_string(start) + "\n69\n440.0\n12\n";
    for (int i = 0; i < 12; ++i)
        text += std::to_string(i) + "\n";
    return text;
}

// A dialog program in place of zenity: logs its arguments (one line per call, words separated by
// " | "), answers a file selection with the first line of dialog-answers.txt (then drops it) and
// every message box with OK.
const char* const kDialogStandIn = R"(#!/bin/sh
here=$(dirname "$0")/..
line=""
for a in "$@"; do line="$line$a | "; done
printf '%s\n' "$line" >> "$here/dialog-log.txt"
if [ "$1" = "--file-selection" ]; then
  head -n 1 "$here/dialog-answers.txt"
  sed -i 1d "$here/dialog-answers.txt"
fi
exit 0
)";

class PlugWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QUINTARA_HAS_X11_EDITOR_WINDOW) {
            skipReason = "this build has no X11 window layer: the view refuses every host window";
            return;
        }
        layout = new Layout;
        std::string error;
        if (!layout->load(fs::path(QUINTARA_BUNDLE) / "Contents" / "Resources" / "ui.xml", error)) {
            skipReason = "the bundle's layout cannot be read: " + error;
            layoutBroken = true;
            return;
        }
        server = new gltest::XvfbServer;
        if (!server->start("1280x1024x24", skipReason)) {
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        delete layout;
        layout = nullptr;
    }
    void SetUp() override
    {
        ASSERT_FALSE(layoutBroken) << skipReason;
        if (!server)
            GTEST_SKIP() << skipReason;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        std::replace(name.begin(), name.end(), '/', '-');
        dir = fs::path(QUINTARA_TEST_OUTPUT_DIR) / "plug-window" / name;
        fs::remove_all(dir);
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "bin");
        const fs::path dialog = dir / "bin" / "zenity";
        writeFile(dialog, kDialogStandIn);
        fs::permissions(dialog, fs::perms::owner_all);
        writeFile(dir / "dialog-answers.txt", "");
    }

    // Where the layout puts an element; fails the test when it has none.
    Rect place(const std::optional<Rect>& rect, const char* what)
    {
        EXPECT_TRUE(rect) << "the layout has no " << what;
        return rect.value_or(Rect{});
    }

    // The editor command with this script, in the test's folder with a home and XDG folders of
    // its own (no presets or preferences shared between tests), the dialog stand-in first on
    // PATH and setup for the stand-in library. A clean run has no X errors and no warnings.
    Outcome editor(const std::string& script, const std::string& setup = {})
    {
        const fs::path home = dir / "home";
        const char* path = std::getenv("PATH");
        std::vector<std::string> env = {
            "DISPLAY=" + server->displayName(),
            "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / ".config").string(),
            "XDG_DATA_HOME=" + (home / ".local/share").string(),
            "XDG_CACHE_HOME=" + (home / ".cache").string(),
            "XDG_STATE_HOME=" + (home / ".local/state").string(),
            "XDG_CURRENT_DESKTOP",
            "KDE_FULL_SESSION",
            "PATH=" + (dir / "bin").string() + (path ? ":" + std::string(path) : std::string()),
            "QUINTARA_TEST_ORV_LIBRARY=" ORV_STANDIN_PATH,
            "QUINTARA_TEST_TEXT_TRACE=1",
            "QUINTARA_TEST_ORV_SETUP=" + setup,
        };
#if defined(__SANITIZE_ADDRESS__)
        // Mesa's software driver leaks on its own and is unloaded before the leak report: the
        // OpenGL window is checked for memory errors only.
        const char* options = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") + ":detect_leaks=0");
#endif
#if defined(__SANITIZE_THREAD__)
        // The driver's own worker threads and the LLVM it compiles with are not built for
        // ThreadSanitizer (see tests/gl/SanitizerSuppressions.cpp); everything else is checked.
        writeFile(dir / "tsan-suppressions.txt", "race:swrast_dri.so\nrace:libLLVM\n");
        const char* options = std::getenv("TSAN_OPTIONS");
        env.push_back(std::string("TSAN_OPTIONS=") + (options ? options : "") +
                      ":suppressions=" + (dir / "tsan-suppressions.txt").string());
#endif
        Outcome run = testsupport::runProcess({QUINTARA_VST3HOST, "editor", QUINTARA_BUNDLE, "--do", script},
                                              testsupport::environmentWith(env), dir);
        EXPECT_TRUE(run.started) << run.failure;
        EXPECT_FALSE(run.timedOut) << "the host did not finish in time";
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_FALSE(contains(run.out, "x-error")) << run.out;
        EXPECT_FALSE(contains(run.out, "warning:")) << run.out;
        return run;
    }

    Image shot(const char* file)
    {
        std::optional<Image> image = readPng(dir / file);
        EXPECT_TRUE(image) << file;
        return image.value_or(Image{});
    }

    static std::string at(const Rect& r) { return std::to_string(r.cx()) + " " + std::to_string(r.cy()); }

    fs::path dir; // kept, with the screenshots and the output, for a look
    static gltest::XvfbServer* server;
    static Layout* layout;
    static std::string skipReason;
    static bool layoutBroken;
};

gltest::XvfbServer* PlugWindow::server = nullptr;
Layout* PlugWindow::layout = nullptr;
std::string PlugWindow::skipReason;
bool PlugWindow::layoutBroken = false;

} // namespace

TEST_F(PlugWindow, OpensShowingTheDefaultScaleAndTheClientCount)
{
    const Rect box = place(layout->named("ScaleBox"), "ScaleBox");
    const Rect status = place(layout->named("ConnectionInfoText"), "ConnectionInfoText");
    Outcome run = editor("wait 600; shot open.png");
    EXPECT_TRUE(contains(run.out, "editor open 480 370\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "size 480 418\n")) << run.out; // with the tooltip bar
    const std::pair<int, const char*> texts[] = {
        {527, "Default"}, {528, "12-TET"}, {529, "Equal Temperament"}, {530, "12"}, {531, "12"}, {532, "C3 (60)"}, {533, "C3 (60) = 261.63Hz"}};
    for (const auto& [tag, text] : texts)
        EXPECT_EQ(shownAt(run, tag), text) << "tag " << tag << "\n" << run.out;
    EXPECT_EQ(shown(run, -1), std::vector<std::string>{"0 CLIENTS CONNECTED"}) << run.out;

    const Image open = shot("open.png");
    ASSERT_EQ(open.width, 480);
    ASSERT_EQ(open.height, 418);
    // Between the window's edge and the box: the background; inside the box: its fill; on its
    // edge the layout's stroke.
    EXPECT_TRUE(near(open.at(box.x / 2, box.cy()), kBackground, 3)) << "no background beside the box";
    EXPECT_TRUE(near(open.at(box.x + 4, box.cy()), layoutColour(layout->attribute("ScaleBox", "fill")), 2));
    EXPECT_GT(pixelsNear(open, leftEdge(box), layoutColour(layout->attribute("ScaleBox", "stroke")), 8), 0)
        << "the box's stroke is not the layout's";
    // ... which is the stroke the editor gives the box back after a drag.
    EXPECT_GT(pixelsNear(open, leftEdge(box), kBoxStroke, 8), 0) << "the layout's stroke differs from the editor's";
    // The status line draws the count in its colour where the layout puts it.
    EXPECT_GT(pixelsNear(open, status, kStatusColour, 24), 20) << "no status text in its place";
}

TEST_F(PlugWindow, OneConnectedClientReadsOneClient)
{
    Outcome run = editor("wait 600", "clients=1,0");
    EXPECT_EQ(shown(run, -1), std::vector<std::string>{"1 CLIENT CONNECTED"}) << run.out;
}

TEST_F(PlugWindow, TheScaleBoxHighlightsOneTuningFileAndTakesItsDropOnly)
{
    const Rect box = place(layout->named("ScaleBox"), "ScaleBox");
    writeFile(dir / "p.scl", kPentatonic);
    writeFile(dir / "q.scl", kPentatonic);
    writeFile(dir / "n.txt", "not a tuning\n");
    const std::string point = at(box);
    Outcome run = editor("wait 600; dragenter p.scl " + point + "; wait 200; shot over.png; dragleave; wait 200; "
                         "shot left.png; dragenter p.scl|q.scl " + point + "; wait 200; shot two.png; dragleave; "
                         "drop p.scl|q.scl " + point + "; drop n.txt " + point + "; drop text:" + (dir / "p.scl").string() +
                         " " + point + "; wait 200; drop p.scl " + point + "; wait 300; shot dropped.png; "
                         "reopen 3; wait 300; shot reopened.png");
    EXPECT_EQ(count(run.out, "drag accepted XdndActionCopy\n"), 1u) << run.out;
    EXPECT_EQ(count(run.out, "drag refused\n"), 1u) << run.out; // two files
    EXPECT_EQ(count(run.out, "drop refused\n"), 3u) << run.out; // two files, a .txt, a text item
    EXPECT_EQ(count(run.out, "drop finished accepted XdndActionCopy\n"), 1u) << run.out;
    // Nothing changed before the one accepted drop; then the box shows the dropped scale.
    EXPECT_EQ(shown(run, 529, {}, "drop status accept"), std::vector<std::string>{"Equal Temperament"}) << run.out;
    EXPECT_EQ(shown(run, 530, {}, "drop status accept"), std::vector<std::string>{"12"}) << run.out;
    EXPECT_EQ(shownAt(run, 529), "Five of twelve") << run.out;
    EXPECT_EQ(shownAt(run, 530), "5") << run.out;
    EXPECT_EQ(shownAt(run, 531), "5") << run.out;

    const Image over = shot("over.png");
    const Image left = shot("left.png");
    const Image two = shot("two.png");
    EXPECT_GT(pixelsNear(over, leftEdge(box), kBoxHighlight, 8), 0) << "no highlight while the drag is over the box";
    EXPECT_EQ(pixelsNear(left, leftEdge(box), kBoxHighlight, 8), 0) << "the highlight stayed after the drag left";
    EXPECT_GT(pixelsNear(left, leftEdge(box), kBoxStroke, 8), 0);
    EXPECT_EQ(pixelsNear(two, leftEdge(box), kBoxHighlight, 8), 0) << "a refused drag turned the highlight on";

    // Closed and opened three times (at the size with the tooltip bar after the first time): every
    // window shows the dropped scale as the first did.
    EXPECT_EQ(count(run.out, "editor open 480 370\n"), 1u) << run.out;
    EXPECT_EQ(count(run.out, "editor open 480 418\n"), 3u) << run.out;
    EXPECT_EQ(count(run.out, "editor closed\n"), 4u) << run.out;
    const Image dropped = shot("dropped.png");
    const Image reopened = shot("reopened.png");
    ASSERT_EQ(reopened.width, dropped.width);
    EXPECT_EQ(pixelsDiffering(dropped, reopened, box), 0) << "the reopened window shows the box otherwise";
}

TEST_F(PlugWindow, ImportsWhatTheDialogChoosesAndAlertsForAnUnknownType)
{
    const Rect import = place(layout->tagged({"kGUILoad", "521"}), "import button 521");
    writeFile(dir / "p.scl", kPentatonic);
    writeFile(dir / "scale", kPentatonic); // a scale, but without an extension
    writeFile(dir / "dialog-answers.txt", (dir / "p.scl").string() + "\n" + (dir / "scale").string() + "\n");
    Outcome run = editor("wait 600; click " + at(import) + "; wait 600; click " + at(import) + "; wait 600");
    // The first choice is imported, the second raises the alert and changes nothing.
    const std::string log = readFile(dir / "dialog-log.txt");
    EXPECT_EQ(count(log, "--file-selection | --title=Select file to import | "), 2u) << log;
    EXPECT_TRUE(contains(log, "--info | --title=Quintara | --text=File type not recognised. | ")) << log;
    EXPECT_EQ(count(log, "--info"), 1u) << log; // the import itself raised nothing
    EXPECT_EQ(shownAt(run, 529), "Five of twelve") << run.out;
    EXPECT_EQ(shownAt(run, 530), "5") << run.out;
}

TEST_F(PlugWindow, TheChannelSelectorSwitchesByMenuAndWheel)
{
    const Rect box = place(layout->named("ScaleBox"), "ScaleBox");
    const Rect selector = place(layout->tagged({"kDisplayChannelMenu", "527"}), "channel selector 527");
    writeFile(dir / "m.kbm", keyboardMap(60));
    writeFile(dir / "m_2.kbm", keyboardMap(62));
    writeFile(dir / "m_5.kbm", keyboardMap(64));
    // The menu lists Default, 2 and 5 from its top down; "2" is picked.
    Outcome first = editor("wait 600; click " + at(selector) + "; wait 300; drop m.kbm " + at(box) +
                           "; wait 300; click " + at(selector) + "; menu; key Escape");
    auto menu = menuRect(first);
    ASSERT_TRUE(menu) << first.out;
    // Without channel maps a click on the selector opens nothing: the one menu came after the drop.
    EXPECT_EQ(count(first.out, "\nmenu "), 1u) << first.out;
    EXPECT_EQ(shownAt(first, 527), "Default") << first.out;
    const std::string entry2 = std::to_string(menu->cx()) + " " + std::to_string(menu->y + menu->h / 2);
    const std::string over = at(selector);
    Outcome run = editor("wait 600; drop m.kbm " + at(box) + "; wait 300; click " + over + "; menu; click " + entry2 +
                         "; wait 300; wheel " + over + " -1; wait 300; wheel " + over + " -1; wait 300; wheel " + over +
                         " 1; wait 300; wheel " + over + " 1; wait 300; wheel " + over + " 1; wait 300");
    EXPECT_EQ(shown(run, 527, "drop finished"), (std::vector<std::string>{"2", "5", "2", "Default"})) << run.out;
    EXPECT_EQ(shown(run, 532, "drop finished"), (std::vector<std::string>{"D3 (62)", "E3 (64)", "D3 (62)", "C3 (60)"}))
        << run.out;
}

TEST_F(PlugWindow, AFailedSysexParseShowsTheErrorForThreeSeconds)
{
    const Rect status = place(layout->named("ConnectionInfoText"), "ConnectionInfoText");
    // SysEx reception on; a bulk tuning dump cut short after its header, from a file.
    writeFile(dir / "cut.syx", std::string("\xF0\x7E\x00\x08\x01\x00\xF7", 7));
    Outcome run = editor("wait 600; set 3 1; sysex cut.syx; wait 400; shot error.png; wait 1200; "
                         "shot still.png; wait 2200; shot back.png");
    EXPECT_EQ(shown(run, -1), (std::vector<std::string>{"0 CLIENTS CONNECTED", kError, "0 CLIENTS CONNECTED"}))
        << run.out;
    EXPECT_EQ(shownAt(run, -1, "shot error.png"), kError) << run.out;
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    // Timing holds only at full speed: a sanitizer's shots alone can take longer than the window
    // (the 3 s themselves are checked on a scripted clock in the editor's own tests).
    EXPECT_EQ(shownAt(run, -1, "shot still.png"), kError) << "the error went before 3 s\n" << run.out;
#endif
    EXPECT_EQ(shownAt(run, -1, "shot back.png"), "0 CLIENTS CONNECTED") << run.out;
    EXPECT_GT(pixelsNear(shot("error.png"), status, kErrorColour, 24), 20);
    EXPECT_EQ(pixelsNear(shot("error.png"), status, kStatusColour, 24), 0);
    EXPECT_GT(pixelsNear(shot("back.png"), status, kStatusColour, 24), 20);
}

TEST_F(PlugWindow, AnotherMasterShowsItsPageUntilReinitialised)
{
    struct Case {
        const char* setup;
        int page;
    };
    std::vector<Image> pages;
    for (const Case& c : {Case{"master", 1}, Case{"master ipc", 2}}) {
        SCOPED_TRACE(c.setup);
        const Rect button = place(layout->tagged({"kRenitializeOrvane", "534"}, c.page), "reinitialise button");
        const Rect status = place(layout->named("ConnectionInfoText"), "ConnectionInfoText");
        Outcome run = editor("wait 800; shot page.png; click " + at(button) + "; wait 800; shot master.png", c.setup);
        // A window that is not the master writes no status line; after reinitialise it is master.
        EXPECT_EQ(shown(run, -1), std::vector<std::string>{"0 CLIENTS CONNECTED"}) << run.out;
        EXPECT_EQ(shown(run, -1, "shot page.png"), std::vector<std::string>{"0 CLIENTS CONNECTED"}) << run.out;
        const Image page = shot("page.png");
        const Image master = shot("master.png");
        ASSERT_EQ(page.width, master.width);
        EXPECT_GT(pixelsDiffering(page, master, button), 20) << "the page's button stayed";
        EXPECT_GT(pixelsNear(master, status, kStatusColour, 24), 20);
        EXPECT_EQ(pixelsNear(page, status, kStatusColour, 24), 0);
        pages.push_back(page);
    }
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_GT(pixelsDiffering(pages[0], pages[1], {0, 0, pages[0].width, pages[0].height}), 20)
        << "the no-IPC and the IPC pages look alike";
}

TEST_F(PlugWindow, ZoomTwoAndTheShownChannelSurviveAStateRoundTrip)
{
    const Rect box = place(layout->named("ScaleBox"), "ScaleBox");
    const Rect selector = place(layout->tagged({"kDisplayChannelMenu", "527"}), "channel selector 527");
    writeFile(dir / "m.kbm", keyboardMap(60));
    writeFile(dir / "m_2.kbm", keyboardMap(62));
    writeFile(dir / "m_5.kbm", keyboardMap(64));
    // The editor keeps its resize box in the window's bottom right corner, whatever the layout
    // says; dragged to twice the window's width it zooms to 2.
    const Rect window = place(layout->named("CGViewContainer"), "window container");
    const std::string resize = "drag " + std::to_string(window.w - 7) + " " + std::to_string(window.h - 7) + " " +
                               std::to_string(2 * window.w) + " " + std::to_string(window.h + 200);
    Outcome saved = editor("wait 600; drop m.kbm " + at(box) + "; wait 300; wheel " + at(selector) + " -1; wait 300; "
                           "wheel " + at(selector) + " -1; wait 300; " + resize + "; wait 600; shot zoomed.png; "
                           "save state.bin");
    EXPECT_EQ(shownAt(saved, 527), "5") << saved.out;
    EXPECT_TRUE(contains(saved.out, "tooltip Click and drag to resize the UI.")) << saved.out;
    const Image zoomed = shot("zoomed.png");
    EXPECT_NEAR(zoomed.width, 2 * window.w, 2) << saved.out;
    EXPECT_NEAR(zoomed.height, 2 * window.h, 2) << saved.out;
    // Everything twice as large: the box's fill, stroke (as a drop leaves it) and the background
    // at doubled places.
    const Rect box2 = box.scaled(2);
    EXPECT_TRUE(near(zoomed.at(box2.x / 2, box2.cy()), kBackground, 3));
    EXPECT_TRUE(near(zoomed.at(box2.x + 8, box2.cy()), layoutColour(layout->attribute("ScaleBox", "fill")), 2));
    EXPECT_GT(pixelsNear(zoomed, {box2.x - 2, box2.cy() - 8, 8, 16}, kBoxStroke, 8), 0);

    // A fresh instance: the window opens at zoom 1 and takes zoom and channel from the state.
    Outcome loaded = editor("wait 600; load state.bin; wait 800; shot loaded.png");
    EXPECT_TRUE(contains(loaded.out, "state loaded ")) << loaded.out;
    EXPECT_EQ(shownAt(loaded, 527), "5") << loaded.out;
    EXPECT_EQ(shownAt(loaded, 532), "E3 (64)") << loaded.out;
    const Image restored = shot("loaded.png");
    EXPECT_EQ(restored.width, zoomed.width) << loaded.out;
    EXPECT_EQ(restored.height, zoomed.height) << loaded.out;
}

TEST_F(PlugWindow, HoverShowsATooltipAndARightClickLearnsAController)
{
    const Rect bypass = place(layout->named("nBypassButton"), "bypass button");
    const Rect bar = place(layout->named("ToolTips"), "tooltip bar");
    const Rect level = place(layout->tagged({"kSynthVolume", "2"}), "synth level 2");
    // The level's value, right of its label; the learn menu opens at the pointer, its entry below
    // and right of it.
    const int x = level.x + level.w * 3 / 4;
    const std::string value = std::to_string(x) + " " + std::to_string(level.cy());
    const std::string entry = std::to_string(x + 10) + " " + std::to_string(level.cy() + 8);
    Outcome run = editor("wait 600; shot before.png; move " + at(bypass) + "; wait 1500; shot hover.png; click " +
                         value + " right; menu; click " + entry + "; wait 300; midi B0 07 7F; wait 300; params; "
                         "midi B0 07 00; wait 300; params");
    EXPECT_TRUE(contains(run.out, "tooltip Click to soft-bypass the plugin.\n")) << run.out;
    EXPECT_GT(pixelsDiffering(shot("before.png"), shot("hover.png"), bar), 20) << "no tooltip text in the bar";
    // The learn menu's one entry starts learning; the next controller binds and moves the level.
    EXPECT_TRUE(menuRect(run)) << run.out;
    EXPECT_TRUE(contains(run.out, "midi 0 events 1 controllers\nparam ")) << run.out;
    EXPECT_TRUE(contains(run.out, "param 2 1 \"0.0 dB\"")) << run.out;
    EXPECT_TRUE(contains(run.out, "param 2 0 \"-inf dB\"")) << run.out;
}
