// The UI-settings merge as a table of saved and bundle trees, the item value rules, the colour
// spaces and the screen helpers.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include <cJSON.h>

#include "CFrame.h"
#include "ScriptedServices.h"
#include "UISettings.h"
#include "WindowHelpers.h"

namespace {

// Lets unique_ptr free a whole parsed tree: cJSON_Delete releases the root together with its
// children, which plain delete would not do. unique_ptr skips the deleter for a null pointer.
struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// Null text gives an empty Json, which is how a table row says that there is no saved tree.
// cJSON_Parse also returns null for malformed text, so a caller has to tell the two cases apart
// itself.
Json parse(const char* text)
{
    return Json(text ? cJSON_Parse(text) : nullptr);
}

// Compact text keeps members in tree order, so comparing two printed trees also compares the order
// and spelling of their keys.
std::string print(const cJSON* json)
{
    // A std::string must not be built from a null pointer, so a missing tree gets a text of its
    // own.
    if (!json)
        return "null";
    // cJSON allocates this buffer for the caller. It is copied into the string first and then
    // handed back through cJSON_free, the counterpart of the library's allocator.
    char* text = cJSON_PrintUnformatted(json);
    std::string out = text;
    cJSON_free(text);
    return out;
}

// Every number's integer copy equals its double copy truncated.
void expectCopiesEqual(const cJSON* json)
{
    // Starts at the children, so the node passed in is not checked itself. The recursion below
    // reaches numbers at any depth, including those inside arrays.
    for (const cJSON* c = json ? json->child : nullptr; c; c = c->next) {
        if (cJSON_IsNumber(c)) {
            // cJSON keeps each number twice. A store that wrote only valuedouble would leave a
            // stale valueint behind; 12.5 has to be paired with 12.
            EXPECT_EQ(c->valueint, int(c->valuedouble)) << c->string;
        }
        expectCopiesEqual(c);
    }
}

} // namespace

// ---- the merge -------------------------------------------------------------------------------

TEST(MergeUIPrefs, CopiesSavedNumbersIntoTheBundleTree)
{
    // The merge writes into the current tree, so the expected text has that tree's key order and
    // spelling even where the saved tree differs. Limits also come from the current item: its
    // values, min and max or colour member decide how a saved number is adjusted.
    struct Case {
        const char* what;
        const char* saved;
        const char* current;
        const char* expected;
    } cases[] = {
        {"categories in another order match by name",
            R"({"Misc":{"a":{"value":3}},"Meters":{"b":{"value":4}}})",
            R"({"Meters":{"b":{"value":0}},"Misc":{"a":{"value":0}}})",
            R"({"Meters":{"b":{"value":4}},"Misc":{"a":{"value":3}}})"},
        {"keys that differ in letter case match",
            R"({"meters":{"PEAK hold":{"value":2}}})",
            R"({"Meters":{"Peak Hold":{"value":0}}})",
            R"({"Meters":{"Peak Hold":{"value":2}}})"},
        {"a saved item without value leaves the current value",
            R"({"M":{"a":{"default":5}}})",
            R"({"M":{"a":{"value":1}}})",
            R"({"M":{"a":{"value":1}}})"},
        {"current items the saved tree lacks keep their values, saved extras are ignored",
            R"({"M":{"x":{"value":9}},"N":{"y":{"value":9}}})",
            R"({"M":{"a":{"value":1}}})",
            R"({"M":{"a":{"value":1}}})"},
        {"a saved value that is text is not taken",
            R"({"M":{"a":{"value":"7"}}})",
            R"({"M":{"a":{"value":1}}})",
            R"({"M":{"a":{"value":1}}})"},
        {"a saved value that is true is not taken",
            R"({"M":{"a":{"value":true}}})",
            R"({"M":{"a":{"value":1}}})",
            R"({"M":{"a":{"value":1}}})"},
        {"a saved category that is no object is skipped",
            R"({"M":[{"value":7}],"N":{"b":{"value":2}}})",
            R"({"M":{"a":{"value":1}},"N":{"b":{"value":0}}})",
            R"({"M":{"a":{"value":1}},"N":{"b":{"value":2}}})"},
        {"a saved item that is no object is skipped",
            R"({"M":{"a":7,"b":{"value":3}}})",
            R"({"M":{"a":{"value":1},"b":{"value":0}}})",
            R"({"M":{"a":{"value":1},"b":{"value":3}}})"},
        {"a bundle value that is no number stays",
            R"({"M":{"a":{"value":5}}})",
            R"({"M":{"a":{"value":"x"}}})",
            R"({"M":{"a":{"value":"x"}}})"},
        {"a choice index is kept inside its values",
            R"({"M":{"hi":{"value":7},"lo":{"value":-2},"part":{"value":1.7}}})",
            R"({"M":{"hi":{"value":0,"values":["a","b","c"]},"lo":{"value":1,"values":["a","b"]},)"
            R"("part":{"value":0,"values":["a","b","c"]}}})",
            R"({"M":{"hi":{"value":2,"values":["a","b","c"]},"lo":{"value":0,"values":["a","b"]},)"
            R"("part":{"value":1,"values":["a","b","c"]}}})"},
        {"a number is kept inside min and max",
            R"({"M":{"hi":{"value":900},"lo":{"value":-900},"in":{"value":12.5}}})",
            R"({"M":{"hi":{"value":0,"unit":"dB","min":-60,"max":12},"lo":{"value":0,"unit":"dB","min":-60,"max":12},)"
            R"("in":{"value":0,"unit":"ms","min":0,"max":100}}})",
            R"({"M":{"hi":{"value":12,"unit":"dB","min":-60,"max":12},"lo":{"value":-60,"unit":"dB","min":-60,"max":12},)"
            R"("in":{"value":12.5,"unit":"ms","min":0,"max":100}}})"},
        {"a colour is kept a colour word",
            R"({"M":{"neg":{"value":-5},"big":{"value":4294967295}}})",
            R"({"M":{"neg":{"value":1,"colour":1},"big":{"value":1,"colour":1}}})",
            R"({"M":{"neg":{"value":0,"colour":1},"big":{"value":16777215,"colour":1}}})"},
        {"repeated keys pair up in order",
            R"({"M":{"a":{"value":1},"a":{"value":2}}})",
            R"({"M":{"a":{"value":0},"a":{"value":0}}})",
            R"({"M":{"a":{"value":1},"a":{"value":2}}})"},
        {"a saved tree that is no object changes nothing",
            R"([{"M":{"a":{"value":5}}}])",
            R"({"M":{"a":{"value":1}}})",
            R"({"M":{"a":{"value":1}}})"},
        {"an empty bundle tree stays empty", R"({"M":{"a":{"value":5}}})", R"({})", R"({})"},
        {"no saved tree changes nothing", nullptr, R"({"M":{"a":{"value":1}}})", R"({"M":{"a":{"value":1}}})"},
    };
    // Each row gets freshly parsed trees, because the merge changes the current one in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json saved = parse(c.saved);
        Json current = parse(c.current);
        ASSERT_TRUE(current);
        // A typing error in a row's saved text would parse to null and quietly turn the row into
        // the case without a saved tree. This stops the test instead.
        ASSERT_EQ(bool(saved), c.saved != nullptr);
        // In the choice row a saved 7 against three values becomes the last index 2, -2 becomes 0
        // and 1.7 is cut to 1. In the colour row -5 becomes 0 and 4294967295 becomes 16777215,
        // which is 0xFFFFFF.
        mergeUIPrefs(saved.get(), current.get());
        // The expected text is parsed and printed again, so both sides pass through the same
        // printer and the spacing or number format in the table does not matter.
        EXPECT_EQ(print(current.get()), print(parse(c.expected).get()));
        expectCopiesEqual(current.get());
    }
    // A null bundle tree has to be accepted. The temporary saved tree lives until the end of the
    // full expression, so its pointer stays valid during the call.
    mergeUIPrefs(parse(R"({"M":{}})").get(), nullptr);
}

// Works one level below mergeUIPrefs: both arguments are the objects holding a category's items,
// with no category name around them.
TEST(MergeUIPrefs, OneCategoryAtATime)
{
    // The trees differ in order, letter case and content: "peak" must find "PEAK" and "rms" its
    // later partner, while "new" has no saved item and keeps 6.
    Json saved = parse(R"({"peak":{"value":3},"rms":{"value":4}})");
    Json current = parse(R"({"rms":{"value":0},"PEAK":{"value":0},"new":{"value":6}})");
    mergeUIPrefsCategory(saved.get(), current.get());
    EXPECT_EQ(print(current.get()), R"({"rms":{"value":4},"PEAK":{"value":3},"new":{"value":6}})");
    // Either side may be null. Nothing is compared afterwards; the calls only have to return.
    mergeUIPrefsCategory(nullptr, current.get());
    mergeUIPrefsCategory(saved.get(), nullptr);
}

// ---- item values ----------------------------------------------------------------------------------

TEST(UIPrefValue, ReadAndStoredWithinTheItemsRange)
{
    // Each row stores a number through setUIPrefValue and reads it back. A choice of 5 among three
    // values reads 2, an empty list gives 0, and 1 in a range from 20 to 200 reads 20. The colour
    // 0x1234567 is capped at 0xFFFFFF, not masked to 0x234567. NaN ends at the minimum, so it does
    // not slip through the comparisons.
    struct Case {
        const char* item;
        double set;
        double read;  // after setUIPrefValue
        // The kind follows from the members the item carries: values gives Choice, unit gives
        // Unit, colour gives Colour, and an item with none of these is Plain and takes its number
        // unlimited.
        UIPrefKind kind;
    } cases[] = {
        {R"({"value":1,"values":["a","b","c"]})", 5, 2, UIPrefKind::Choice},
        {R"({"value":1,"values":[]})", 5, 0, UIPrefKind::Choice},
        {R"({"value":1,"unit":"Hz","min":20,"max":200})", 1, 20, UIPrefKind::Unit},
        {R"({"value":1,"unit":"Hz","min":200,"max":20})", 1, 1, UIPrefKind::Unit},  // no range to keep
        {R"({"value":1,"colour":true})", 0x1234567, 0xFFFFFF, UIPrefKind::Colour},
        {R"({"value":1,"colour":true})", 17.8, 17, UIPrefKind::Colour},
        {R"({"value":"text"})", 3.5, 3.5, UIPrefKind::Plain},
        {R"({})", 2, 2, UIPrefKind::Plain},
        {R"({"value":1,"unit":"Hz","min":20,"max":200})", std::nan(""), 20, UIPrefKind::Unit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Json item = parse(c.item);
        EXPECT_EQ(uiPrefKind(item.get()), c.kind);
        // The rows with a text value or no value at all need more than an update: the setter has
        // to leave a numeric value member behind, which the assertion below relies on.
        setUIPrefValue(item.get(), c.set);
        EXPECT_DOUBLE_EQ(getUIPrefValue(item.get()), c.read);
        // Looks at the node itself, past the reading function, to check that the stored number has
        // matching integer and double copies.
        const cJSON* value = cJSON_GetObjectItemCaseSensitive(item.get(), "value");
        ASSERT_TRUE(cJSON_IsNumber(value));
        EXPECT_EQ(value->valueint, int(value->valuedouble));
    }
    // A stored value out of range is read inside it.
    Json item = parse(R"({"value":9,"default":-4,"values":["a","b"]})");
    // Nothing has gone through the setter here, so the limit must be applied on reading: 9 with
    // two values reads 1, and the default -4 reads 0.
    EXPECT_EQ(getUIPrefValue(item.get()), 1);
    EXPECT_EQ(getUIPrefDefault(item.get()), 0);
    EXPECT_STREQ(getUIPrefChoice(item.get(), 1), "b");
    // Unlike a stored value, an index passed in is not pulled into range. Just past the end or
    // below zero gives null, so a caller must check the result.
    EXPECT_EQ(getUIPrefChoice(item.get(), 2), nullptr);
    EXPECT_EQ(getUIPrefChoice(item.get(), -1), nullptr);
    // A null item is accepted and ignored.
    setUIPrefValue(nullptr, 1);
}

// ---- colour spaces ---------------------------------------------------------------------------------

TEST(ColourSpaces, RgbToHsv)
{
    // Hue is in degrees, saturation and value run from 0 to 1. Grey and black have no hue and
    // report 0. For the last row the largest channel is 1 and the smallest 0, so the hue is 60 *
    // (0.5 - 0) / 1 = 30.
    struct Case {
        float r, g, b, hue, saturation, value;
    } cases[] = {
        {0, 1, 0, 120, 1, 1},
        {1, 0, 0, 0, 1, 1},
        {0, 0, 1, 240, 1, 1},
        {1, 0, 1, 300, 1, 1},
        {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
        {0, 0, 0, 0, 0, 0},
        {1, 0.5f, 0, 30, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
        // No expected result is negative, so an output that is never written fails the checks.
        float h = -1, s = -1, v = -1;
        rgbToHsv(h, s, v, c.r, c.g, c.b);
        // Hue reaches the hundreds, where a float's steps are coarser, so it gets a wider
        // tolerance than the other two.
        EXPECT_NEAR(h, c.hue, 1e-4);
        EXPECT_NEAR(s, c.saturation, 1e-6);
        EXPECT_NEAR(v, c.value, 1e-6);
    }
}

TEST(ColourSpaces, HsvToColourWord)
{
    struct Case {
        float hue, saturation, value;
        // Red is the lowest byte and blue the highest of the three, so pure red is 0x0000FF.
        // Channels are truncated: 0.5 * 255 = 127.5 gives 0x7F.
        uint32_t word;
    } cases[] = {
        {0, 1, 1, 0x0000FF},
        {360, 1, 1, 0x0000FF},   // red again, not magenta
        {720, 1, 1, 0x0000FF},
        {-120, 1, 1, 0xFF0000},  // 240: blue
        {120, 1, 1, 0x00FF00},
        {300, 1, 1, 0xFF00FF},
        {60, 1, 1, 0x00FFFF},
        {0, 0, 0.5f, 0x7F7F7F},
        {0, 0, 1.5f, 0xFFFFFF},  // channels stay bytes
        {0, 2, 1, 0x0000FF},     // a negative channel gives 0, not the other channels' bits
        {std::nanf(""), 1, 1, 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hue << " " << c.saturation << " " << c.value);
        // Hue wraps by whole turns in both directions, so -120 equals 240, and a NaN hue counts as
        // 0. Saturation 2 would push green and blue below zero; they must be held at 0 before the
        // bytes are packed.
        EXPECT_EQ(hsvToColourWord(c.hue, c.saturation, c.value), c.word);
    }
    // A colour word survives the round trip within a step.
    for (uint32_t word : {0x3366CCu, 0x102030u, 0xFFFFFFu, 0x000000u, 0x80FF01u}) {
        float h = 0, s = 0, v = 0;
        colourWordToHsv(word, h, s, v);
        const uint32_t back = hsvToColourWord(h, s, v);
        // Compares red, green and blue one byte at a time. Truncating after the float arithmetic
        // can lose one step per channel, hence the tolerance of 1.
        for (int shift = 0; shift < 24; shift += 8)
            EXPECT_NEAR(int((back >> shift) & 0xFF), int((word >> shift) & 0xFF), 1) << std::hex << word;
    }
}

// ---- screen helpers --------------------------------------------------------------------------------

namespace {

// Records the windows it is asked about.
class AskedScreens final : public appkit::ScreenService {
public:
    std::vector<appkit::ScreenInfo> screens() override { return list; }
    int screenOfWindow(void* window) override
    {
        // Keeps the handles in call order, so a test can tell which window a lookup used and how
        // often it asked.
        asked.push_back(window);
        return screenIndex;
    }
    bool windowRect(void*, appkit::Rect&) override { return false; }
    std::vector<appkit::ScreenInfo> list;
    // -1 means that the window is on no screen, and this is the answer until a test sets another.
    int screenIndex = -1;
    std::vector<void*> asked;
};

// A frame that also offers iRemembersScreenWindow. It has two possible window handles, the one
// given to CFrame and the remembered one, so a test can see which is preferred.
class RememberingFrame : public CFrame, public iRemembersScreenWindow {
public:
    RememberingFrame(void* window) : CFrame(CRect(0, 0, 100, 100), window, nullptr) {}
    void* getRememberedScreenWindow() const override { return remembered; }
    void rememberScreenWindow(void* window) override { remembered = window; }
    // Starts empty, so the first lookup has to fall back on the frame's own window.
    void* remembered = nullptr;
};

// Swaps in the scripted screens for one test. The destructor body runs before the members are
// destroyed, so the previous service is back in place before screens goes away.
struct ScreenBench {
    ScreenBench() { previous = appkit::setScreenService(&screens); }
    ~ScreenBench() { appkit::setScreenService(previous); }
    appkit::ScriptedServices services;
    AskedScreens screens;
    appkit::ScreenService* previous = nullptr;
};

} // namespace

TEST(FrameScreenRect, TheScreenOfTheFramesWindow)
{
    ScreenBench bench;
    bench.screens.list = {{{0, 0, 1920, 1080}, 1}, {{1920, 0, 3360, 900}, 2}};
    // Only the address matters: it serves as a distinct, non-null window handle that AskedScreens
    // records without reading.
    int window = 0;

    // Filled with odd numbers beforehand, so a cleared rectangle can be told from an untouched
    // one.
    CRect out(1, 2, 3, 4);
    getFrameScreenRect(nullptr, out);
    EXPECT_EQ(out, CRect());

    CFrame* windowless = new CFrame(CRect(0, 0, 10, 10), nullptr, nullptr);
    out = CRect(1, 2, 3, 4);
    getFrameScreenRect(windowless, out);
    EXPECT_EQ(out, CRect(1, 2, 3, 4)) << "no platform window: out unchanged";
    windowless->forget();

    CFrame* frame = new CFrame(CRect(0, 0, 10, 10), &window, nullptr);
    // The second screen spans x 1920 to 3360, so the result is 3360 - 1920 = 1440 wide and 900
    // high. It is given from the origin, not at the screen's place on the desktop.
    bench.screens.screenIndex = 1;
    getFrameScreenRect(frame, out);
    EXPECT_EQ(out, CRect(0, 0, 1440, 900));
    bench.screens.screenIndex = -1;
    getFrameScreenRect(frame, out);
    EXPECT_EQ(out, CRect()) << "a window without a screen";
    bench.screens.screenIndex = 7;
    // The previous call left out empty, so it is filled again to show that this call clears it
    // too.
    out = CRect(1, 2, 3, 4);
    getFrameScreenRect(frame, out);
    EXPECT_EQ(out, CRect()) << "a screen index past the screens";
    frame->forget();
}

TEST(FrameScreenRect, AFrameThatRemembersItsWindowIsAskedFirst)
{
    ScreenBench bench;
    bench.screens.list = {{{0, 0, 1440, 900}, 1}};
    bench.screens.screenIndex = 0;
    int native = 0, other = 0;
    auto* frame = new RememberingFrame(&native);
    CRect out;
    // Nothing is remembered yet, so the frame's own window is used and then stored through
    // rememberScreenWindow.
    getFrameScreenRect(frame, out);
    EXPECT_EQ(out, CRect(0, 0, 1440, 900));
    EXPECT_EQ(frame->remembered, &native);
    // A handle unlike the frame's own shows which of the two the next call takes.
    frame->remembered = &other;
    getFrameScreenRect(frame, out);
    // One question per call. It has to be an assertion that stops the test, since the next line
    // reads the second entry.
    ASSERT_EQ(bench.screens.asked.size(), 2u);
    EXPECT_EQ(bench.screens.asked[1], &other) << "the second call uses the remembered window";
    frame->forget();
}

TEST(FrameMouseLocation, MeasuredDownFromTheTopOfTheScreen)
{
    ScreenBench bench;
    // The second screen lies below the first, with its top at y 1080, so desktop and screen
    // coordinates differ.
    bench.screens.list = {{{0, 0, 1920, 1080}, 1}, {{0, 1080, 1440, 1980}, 1}};
    bench.services.cursor.x = 100;
    bench.services.cursor.y = 1130;
    int window = 0;
    CFrame* frame = new CFrame(CRect(0, 0, 10, 10), &window, nullptr);
    CPoint where(5, 5);
    // On the second screen the cursor's y becomes 1130 - 1080 = 50. Both screens begin at x 0, so
    // x stays 100.
    bench.screens.screenIndex = 1;
    getFrameMouseLocation(frame, where);
    EXPECT_EQ(where, CPoint(100, 50));
    // Without a screen there is no top to subtract, and the cursor's desktop position comes back
    // as it is.
    bench.screens.screenIndex = -1;
    getFrameMouseLocation(frame, where);
    EXPECT_EQ(where, CPoint(100, 1130));
    // A null frame resets the point, which still holds the previous answer.
    getFrameMouseLocation(nullptr, where);
    EXPECT_EQ(where, CPoint());
    frame->forget();
}
