// The setup page list (rows, selection, page texts) and the preferences page (layout, choice
// boxes, scrolling, saving the default preset and its failure).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "Alerts.h"
#include "ControlHarness.h"
#include "GlobalPreferences.h"
#include "PlugBase.h"
#include "PreferenceStore.h"
#include "SetupWindow.h"

using namespace controltest;

namespace {

// The heading and each row are 25 high, so the row is the distance below the heading divided by
// 25: 30 gives row 0, 124 gives 99 / 25 = row 3, and 126 would be row 4, which does not exist.
// Presses on the heading or below the last row are still taken, but change and report nothing.
TEST(SetupWindow, ClicksSelectRowsBelowTheHeading)
{
    struct Case {
        double dy;
        CButtonState buttons;
        CMouseEventResult answer;
        const char* log;
        float value;
    } cases[] = {
        {10, kLButton, kMouseEventHandled, "", 2},     // the heading
        {30, kLButton, kMouseEventHandled, "V0", 0},
        {124, kLButton, kMouseEventHandled, "V3", 3},  // the last of four rows
        {126, kLButton, kMouseEventHandled, "", 2},    // below the last row: nothing
        {30, kRButton, kMouseEventNotHandled, "M8", 2},  // offered to the listener first, then refused
    };
    for (const Case& c : cases) {
        ControlBench bench;
        auto* setup = bench.attach(new SetupWindow(CRect(20, 40, 170, 240), &bench.listener, 500, fakeFont(), nullptr));
        // Starts from a row that no case clicks, so an unchanged value can be told from a selected
        // one. The empty logs also show that setting the value from code reports nothing.
        setup->setValue(2);
        EXPECT_EQ(bench.down(60, 40 + c.dy, c.buttons), c.answer) << c.dy;
        EXPECT_EQ(bench.listener.script(), c.log) << c.dy;
        EXPECT_EQ(setup->getValue(), c.value) << c.dy;
    }
    ControlBench bench;
    bench.attach(new SetupWindow(CRect(20, 40, 170, 240), &bench.listener, 500, fakeFont(), nullptr));
    EXPECT_EQ(bench.down(10, 60, kLButton), kMouseEventNotHandled);  // outside
}

TEST(SetupWindow, PageTextsMakeBoundedPages)
{
    // Longer than the 255 bytes a page name may hold, so the name is cut.
    const std::string longName(300, 'x');
    // The limit of 255 falls between the two bytes of the last character. Cutting there would
    // leave half a character, so the name has to end before it, at 254.
    const std::string cutInsideAChar = std::string(254, 'y') + "\xC3\xA9\n";  // a 2-byte character at 254
    // A page is made only by a line end: the unfinished "B" is dropped, while a bare line end
    // makes a page with an empty name. The ninth line is dropped because eight pages are the
    // limit.
    struct Case {
        std::string text;
        std::vector<std::string> pages;
    } cases[] = {
        {"A\nB", {"A"}},
        {"One\nTwo\n", {"One", "Two"}},
        {"\n", {""}},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9\n", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {longName + "\n", {std::string(255, 'x')}},
        {cutInsideAChar, {std::string(254, 'y')}},
    };
    for (const Case& c : cases) {
        SetupWindow setup(CRect(0, 0, 150, 200), nullptr, 1, fakeFont(), c.text.c_str());
        // Stops the test on a wrong count, since the loop below asks for pages by index.
        ASSERT_EQ(setup.getNumPages(), int(c.pages.size())) << c.text;
        for (size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_EQ(setup.getPageName(int(i)), c.pages[i]);
    }
    // Without a text the window falls back to four pages of its own.
    SetupWindow standard(CRect(0, 0, 150, 200), nullptr, 1, fakeFont(), nullptr);
    ASSERT_EQ(standard.getNumPages(), 4);
    EXPECT_EQ(standard.getPageName(3), "About/Credits");
    // A page below the range ends up as 3, the last one.
    standard.selectPage(-1);
    EXPECT_EQ(standard.getValue(), 3.f);
    // The copy belongs to the caller, so it is put in a unique_ptr at once. It has to carry the
    // page names along, not just the type.
    std::unique_ptr<CView> copy(standard.newCopy());
    EXPECT_TRUE(copy->isTypeOf("SetupWindow"));
    EXPECT_EQ(static_cast<SetupWindow*>(copy.get())->getPageName(1), "Instance Prefs");
}

// Row i is filled from 66 + 25i with a height of 23. Only 91 to 114 is missing from the list,
// which is row 1, the selected one.
TEST(SetupWindow, TheSelectedRowIsTheOneLeftUnfilled)
{
    ControlBench bench;
    auto* setup = bench.attach(new SetupWindow(CRect(20, 40, 170, 240), nullptr, 500, fakeFont(), nullptr));
    setup->selectPage(1);
    auto context = bench.record(setup);
    std::vector<CRect> rows;
    for (const auto& op : context->opsOfKind("rect"))
        if (op.fillColour.value == 0x80bea686u)
            rows.push_back(op.rect);
    EXPECT_EQ(rows, (std::vector<CRect>{CRect(20, 66, 170, 89), CRect(20, 116, 170, 139), CRect(20, 141, 170, 164)}));
    const auto fills = context->opsOfKind("rect");
    // The heading is painted first and the area below the last row last, from 166 down to 3 above
    // the window's bottom edge.
    EXPECT_EQ(fills.front().rect, CRect(20, 40, 170, 65));
    EXPECT_EQ(fills.back().rect, CRect(20, 166, 170, 237));
    const auto texts = bench.text.calls();
    ASSERT_EQ(texts.size(), 4u);
    // Only the four rows write text through the recorder, so index 2 is the third row. Its text
    // box takes the full 25 of height and starts 10 in from the left.
    EXPECT_EQ(texts[2].text, "Global Prefs");
    EXPECT_EQ(texts[2].rect.left, 30);
    EXPECT_EQ(texts[2].rect.top, 40 + 25 + 50);
    EXPECT_EQ(texts[2].rect.bottom, 40 + 50 + 50);
    EXPECT_EQ(texts[2].size, 12.f);
    EXPECT_EQ(texts[2].colour, 0xffffffu);
}

// ---- Preferences -----------------------------------------------------------------------------

const char* const kApp = "com.kestrune.controltests";
// Page 1 has no item, so the tests see how an empty page is counted and placed. "OpenGL" sits
// between two shown items, which makes positions in the shown list differ from those in the
// definitions.
const char* const kDefinitions = R"({
    "Mouseover Help": {"value": 1, "page": 0, "values": ["Off", "On"]},
    "OpenGL": {"value": 1, "page": 0, "values": ["Off", "On"]},
    "Hide Mouse": {"value": 0, "page": 0, "values": ["Off", "On", "Auto"]},
    "Slider Tooltips": {"value": 0, "page": 2, "values": ["Off", "On"]}
})";

PlugParam presetPlugParams[1] = {};

// Gives the panel a preset path the test can change and a chunk with known bytes, so a saved file
// can be compared byte for byte.
class PresetPlug : public PlugBase {
public:
    PresetPlug() : PlugBase(nullptr, 1, 1, fourCharCode("ZQNT"), presetPlugParams, 0) {}
    const char* getDefaultPresetPath() override { return path.c_str(); }
    // Hands out a pointer into this object's own string. It stays good only while the chunk is
    // unchanged, and the receiver must not free it.
    VstInt32 getChunk(void** data, bool) override
    {
        *data = chunk.data();
        return VstInt32(chunk.size());
    }
    void processFloat(float**, float**, VstInt32, double) override {}
    void processDouble(double**, double**, VstInt32, double) override {}

    std::string path;
    std::string chunk = "ZIP chunk bytes";
};

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before the preferences are made, so they work with the store in memory. The
        // earlier store is kept because TearDown has to put it back.
        previousStore = cf::installPreferenceStore(&store);
        Alerts::instance().showPending();  // whatever earlier tests left
        // Showing the leftover alerts adds them to this list, so it can be emptied only
        // afterwards. The save test counts on starting from zero.
        bench.services.alerts.shown.clear();
        prefs = std::make_unique<GlobalPreferences>(kApp);
        prefs->setDefinitions(kDefinitions);
        // Process id and test name keep runs at the same time out of each other's folders.
        folder = std::filesystem::temp_directory_path() /
            ("quintara-prefs-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The "Default" folder is deliberately not created here, so a successful save also shows
        // that missing folders are made.
        plug.path = (folder / "Default" / "default.preset").string();
        panel = bench.attach(new Preferences(CRect(10, 20, 510, 170), &bench.listener, 504, &plug, fakeFont(), prefs.get()));
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder);
        cf::installPreferenceStore(previousStore);
    }
    // A click on the content point (x from the panel's left, y from the content's top).
    void clickContent(double x, double y) { bench.click(10 + x, 20 + y - offset(), kLButton); }
    // How far the content is moved up: the overflow times the value, so 20 x 1 = 20 at the bottom
    // for content of 170 in a panel of 150. Content that fits gives 0 instead of a negative
    // offset.
    double offset() const
    {
        return std::max(0.0, panel->getContentHeight() - 150.0) * panel->getValue();
    }

    ControlBench bench;
    cf::MemoryPreferenceStore store;
    cf::PreferenceStore* previousStore = nullptr;
    std::unique_ptr<GlobalPreferences> prefs;
    std::filesystem::path folder;
    PresetPlug plug;
    // Attached to the bench in SetUp and used here through a plain pointer.
    Preferences* panel = nullptr;
};

TEST_F(PreferencesTest, PagesAndRowsLeaveOutOpenGL)
{
    // Pages 0 to 2 (page 1 empty), three shown items: 3 x 24 + 3 x 22 + 32.
    EXPECT_EQ(panel->getNumPages(), 3);
    EXPECT_FLOAT_EQ(panel->getContentHeight(), 170);
    // Each entry holds the item's index in the preferences, which is not its index in this list,
    // because hidden items are skipped.
    const auto& shown = panel->getShownItems();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_STREQ(prefs->getItemName(shown[0].item), "Mouseover Help");
    EXPECT_STREQ(prefs->getItemName(shown[1].item), "Hide Mouse");
    EXPECT_FLOAT_EQ(shown[0].position, 24);
    EXPECT_FLOAT_EQ(shown[1].position, 46);
    // The first page ends at 24 + 2 x 22 = 68. The empty page still gets its heading of 24, whose
    // position is given at half its height, and the item of page 2 follows after two headings.
    EXPECT_FLOAT_EQ(panel->getHeadingPosition(1), 68 + 12);
    EXPECT_FLOAT_EQ(shown[2].position, 68 + 48);
}

// The boxes start at 152 and repeat every 68. For x = 150 the floor of -2 / 68 is -1, no box; for
// 225 the floor of 73 / 68 is 1.
TEST_F(PreferencesTest, ChoiceBoxesAreHitFromTheFirstBoxWithFloorDivision)
{
    struct Case {
        double x;
        int stored;
    } cases[] = {
        {150, 0},   // just left of the first box: no choice (a truncating division would say 0 here)
        {100, 0},
        {160, 0},
        {152 + 68 + 5, 1},
        {152 + 68 * 2 + 5, 2},
        {152 + 68 * 3 + 5, 2},  // past the last choice: unchanged
    };
    // The stored value carries over from case to case, so the last one expects the 2 chosen before
    // it.
    prefs->setInt("Hide Mouse", 0);
    for (const Case& c : cases) {
        bench.listener.clear();
        const int before = prefs->getInt("Hide Mouse");
        clickContent(c.x, 46 + 10);
        EXPECT_EQ(prefs->getInt("Hide Mouse"), c.stored) << c.x;
        // For the first cases the stored value is 0 either way, and only the missing report shows
        // that no box was hit. A click on the box already chosen is still reported.
        EXPECT_EQ(bench.listener.kinds(), c.stored != before ? "V" : (c.x >= 152 && c.x < 152 + 68 * 3 ? "V" : ""))
            << c.x;
    }
}

TEST_F(PreferencesTest, SavedShowsOnlyAfterTheFileWasWritten)
{
    // Clears the recorder before drawing, then takes the last text, because the save label is
    // drawn after everything else.
    auto saveLabel = [&] {
        bench.text.clear();
        bench.record(panel);
        const auto texts = bench.text.texts();
        return texts.back();
    };
    EXPECT_EQ(saveLabel(), "Save");
    panel->setValue(1);  // the save row at the bottom comes into view
    // 20 above the content's end lies inside the save row, which is the last 32 units.
    clickContent(160, panel->getContentHeight() - 20);
    ASSERT_TRUE(std::filesystem::exists(plug.path));
    std::ifstream in(plug.path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), plug.chunk);
    EXPECT_TRUE(panel->isShowingSaved());
    EXPECT_EQ(saveLabel(), "Saved");
    // The label is timed: once the clock has moved on by 3100, a plain redraw shows the first text
    // again.
    bench.advanceClock(3100);
    EXPECT_EQ(saveLabel(), "Save");

    // A path that cannot be written: no "Saved", the file-access alert instead.
    std::ofstream(folder / "blocker") << "a file where a folder should be";
    // No folder can be made beneath an ordinary file, so the write fails whatever rights the test
    // runs with.
    plug.path = (folder / "blocker" / "default.preset").string();
    clickContent(160, panel->getContentHeight() - 20);
    EXPECT_FALSE(panel->isShowingSaved());
    EXPECT_EQ(saveLabel(), "Save");
    // The failed save only queues its alert; this call shows it.
    Alerts::instance().showPending();
    ASSERT_EQ(bench.services.alerts.shown.size(), 1u);
    EXPECT_NE(bench.services.alerts.shown[0].title.find("File Access Error"), std::string::npos);
}

// A wheel step is 0.1 and the value is clamped to 0 and 1. Unlike the scroll box, the panel
// changes its value at once, so no draw is needed between the input and the check.
TEST_F(PreferencesTest, TheWheelAndTheBarScrollTallContent)
{
    // 150 visible of 170: the bar is on and the content moves up by 20 x value.
    EXPECT_TRUE(bench.wheel(100, 100, -2));
    EXPECT_FLOAT_EQ(panel->getValue(), 0.2f);
    EXPECT_TRUE(bench.wheel(100, 100, -20));
    EXPECT_FLOAT_EQ(panel->getValue(), 1.f);
    // The horizontal wheel axis is refused and left to others.
    EXPECT_FALSE(panel->onWheel(CPoint(100, 100), kMouseWheelAxisX, 1.f, 0));
    bench.down(505, 20 + 4 + 71, kLButton);  // halfway down the track of 142
    EXPECT_TRUE(panel->isScrolling());
    EXPECT_FLOAT_EQ(panel->getValue(), 0.5f);
    // Above the panel's top, so the drag is clamped to 0 but goes on until the button is released.
    bench.move(505, 0, kLButton);
    EXPECT_FLOAT_EQ(panel->getValue(), 0.f);
    bench.up(505, 0, kLButton);
    EXPECT_FALSE(panel->isScrolling());
    // With the content moved, clicks land on the moved rows.
    panel->setValue(1);
    // The helper takes off the 20 of scrolling, so the click is at 34 in the frame. A panel that
    // ignored its offset would read that as 14, inside the heading, and change nothing.
    clickContent(152 + 5, 24 + 10);
    EXPECT_EQ(prefs->getInt("Mouseover Help"), 0);
    clickContent(152 + 68 + 5, 24 + 10);
    EXPECT_EQ(prefs->getInt("Mouseover Help"), 1);
}

} // namespace
