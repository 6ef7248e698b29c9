// The UI-settings panels on the control bench: rows, choices, numbers dragged and typed, colours
// picked, the header menus (copy, paste, propagate, defaults), scrolling, drawing, and the graph
// panel's columns.
#include <filesystem>
#include <fstream>

#include <cJSON.h>

#include "COptionMenu.h"
#include "ColourPicker.h"
#include "PeripheryFixture.h"
#include "StateChunk.h"
#include "UIPreferences.h"
#include "UISettings.h"
#include "WindowHelpers.h"

using namespace controltest;

namespace {

// The panels keep a raw pointer to the tree parsed from this text and write changes straight into
// it, so each test parses its own copy. The entries cover the cases: two values draw as buttons,
// six open a menu, a unit with min and max makes a draggable number, "colour" makes a swatch, and
// "hidden" drops the row. Items share a "category" number across Meters and Graph so that copying
// can pair them; Style and Tooltips have none.
constexpr const char* kTree = R"({
  "Meters": {
    "Peak Hold": {"value": 1, "values": ["Off", "On"], "category": 1},
    "Decay": {"value": 20, "unit": "dB/s", "min": 0, "max": 60, "category": 2},
    "Style": {"value": 2, "values": ["a", "b", "c", "d", "e", "f"]},
    "Colour": {"value": 255, "colour": 1, "category": 3},
    "Secret": {"value": 0, "hidden": 1}
  },
  "Graph": {
    "Peak Hold": {"value": 0, "values": ["Off", "On"], "category": 1},
    "Zoom": {"value": 1.5, "unit": "x", "min": 1, "max": 4, "category": 2}
  },
  "Misc": {"Tooltips": {"value": 0, "values": ["Off", "On"]}}
})";

// Only a root may be owned this way: cJSON_Delete frees all children with it, so pointers taken
// from itemOf() die with the owning Json.
struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// Names match by exact case. A missing category or item yields null rather than a crash, because
// cJSON's lookup accepts a null object.
cJSON* itemOf(cJSON* tree, const char* category, const char* item)
{
    return cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(tree, category), item);
}

// The item must exist and hold a "value", since the lookup result is dereferenced unchecked. The
// number is read from the tree itself, so it shows what the panel stored, not what it drew.
double valueOf(cJSON* tree, const char* category, const char* item)
{
    return cJSON_GetObjectItemCaseSensitive(itemOf(tree, category, item), "value")->valuedouble;
}

// A panel on the bench over the whole 480 x 370 frame, or a shorter one.
struct PanelBench {
    // A height of 370 holds all 226 points of rows; the scrolling tests pass 100 to force a scroll
    // bar.
    explicit PanelBench(double height = 370, DefaultPresetAccess access = {})
        : tree(cJSON_Parse(kTree))
    {
        // Attached in the body because the listener and the tree must both be built before the
        // panel takes pointers to them.
        panel = bench.attach(new UIPreferences(CRect(0, 0, 480, height), 77, &bench.listener, std::move(access),
            fakeFont(), tree.get(), nullptr));
    }
    // The panel has to leave the frame here, while the tree it points to still exists: members are
    // destroyed in reverse order, so the tree goes before the bench.
    ~PanelBench() { bench.frame->removeAll(); }

    // Row centres (frame coordinates) of the listed items in order.
    double rowY(int item) const { return panel->getItemRows()[size_t(item)] + 11 - panel->getScroll(); }
    // Headers are 24 high, so 12 is the middle; item rows are 22 high, hence the 11 in rowY().
    // Subtracting the scroll turns a content position into a frame position, so these must be
    // asked again after each scroll.
    double headerY(int category) const
    {
        return panel->getCategoryRows()[size_t(category)] + 12 - panel->getScroll();
    }
    double value(const char* category, const char* item) { return valueOf(tree.get(), category, item); }

    ControlBench bench;
    Json tree;
    UIPreferences* panel = nullptr;
};

// Listed items: 0 Peak Hold, 1 Decay, 2 Style, 3 Colour (Meters), 4 Peak Hold, 5 Zoom (Graph),
// 6 Tooltips (Misc).
enum { kPeakHold, kDecay, kStyle, kColour, kGraphPeak, kZoom, kTooltips };

} // namespace

// The positions follow from 24 per header and 22 per listed item: Meters has four items, so Graph
// starts at 24 + 4 x 22 = 112; Graph has two, so Misc starts at 112 + 24 + 44 = 180, and its one
// item ends at 226.
TEST(UIPreferencesRows, HeadersAndVisibleItemsInRowsWithDefaultsTaken)
{
    PanelBench b;
    EXPECT_EQ(b.panel->getCategoryRows(), (std::vector<int>{0, 112, 180}));
    EXPECT_EQ(b.panel->getItemRows(), (std::vector<int>{24, 46, 68, 90, 136, 158, 204}));
    EXPECT_EQ(b.panel->getContentHeight(), 226);
    EXPECT_EQ(getUIPrefDefault(itemOf(b.tree.get(), "Meters", "Decay")), 20);
    // Hidden items have no row but still take a default.
    EXPECT_TRUE(cJSON_GetObjectItemCaseSensitive(itemOf(b.tree.get(), "Meters", "Secret"), "default"));
    EXPECT_TRUE(b.panel->scrollTrack().isEmpty()) << "everything fits";

    // Giving the same tree again keeps the defaults it took first.
    setUIPrefValue(itemOf(b.tree.get(), "Meters", "Decay"), 30);
    // Decay is 30 at this point, so a default taken afresh would read 30 instead of 20.
    b.panel->setTree(b.tree.get());
    EXPECT_EQ(getUIPrefDefault(itemOf(b.tree.get(), "Meters", "Decay")), 20);

    // The filter drops Graph and keeps the other two categories, which leaves 158 points of
    // content.
    b.panel->setFilter(true);
    ASSERT_EQ(b.panel->getCategories().size(), 2u);
    EXPECT_STREQ(b.panel->getCategories()[1]->string, "Misc");
    EXPECT_EQ(b.panel->getContentHeight(), 24 + 4 * 22 + 24 + 22);
}

// Values start at x 152 and each choice button is 68 wide, so Off covers 152 to 220 and On 220 to
// 288. The expected values differ from the starting ones in the first two cases only; the rest
// must leave the tree untouched.
TEST(UIPreferencesMouse, ClicksOnTheRows)
{
    struct Case {
        const char* what;
        int item;
        double x;
        CButtonState buttons;
        const char* category;
        const char* name;
        double expected;
        const char* listener;
    } cases[] = {
        {"the first of two choice buttons", kPeakHold, 160, kLButton, "Meters", "Peak Hold", 0, "V0"},
        {"the second choice button", kGraphPeak, 152 + 68 + 10, kLButton, "Graph", "Peak Hold", 1, "V0"},
        {"right of the last button: nothing", kPeakHold, 152 + 2 * 68 + 10, kLButton, "Meters", "Peak Hold", 1, ""},
        {"left of the values: nothing", kPeakHold, 60, kLButton, "Meters", "Peak Hold", 1, ""},
        {"the right button: offered to the listener only", kPeakHold, 160, kRButton, "Meters", "Peak Hold", 1, "M8"},
    };
    // A new bench for each case keeps values and recorded listener calls from leaking into the
    // next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelBench b;
        b.bench.down(c.x, b.rowY(c.item), c.buttons);
        EXPECT_EQ(b.value(c.category, c.name), c.expected);
        EXPECT_EQ(b.bench.listener.script(), c.listener);
    }
}

// The click lands at x 20, on the name, where a plain click changes nothing, so the reset must
// work across the row and not just over the value.
TEST(UIPreferencesMouse, ResetModifiersRestoreTheDefault)
{
    for (CButtonState modifier : {CButtonState(kControl), CButtonState(kAlt)}) {
        PanelBench b;
        setUIPrefValue(itemOf(b.tree.get(), "Meters", "Decay"), 50);
        b.bench.down(20, b.rowY(kDecay), kLButton | modifier);
        EXPECT_EQ(b.value("Meters", "Decay"), 20) << modifier;
    }
}

// The full range takes 200 points of travel: 10 points x 60 / 200 = 3, so 20 becomes 23. Upward
// raises the value although y falls.
TEST(UIPreferencesMouse, DraggingANumberMovesItByItsRangePerPoint)
{
    PanelBench b;
    const double y = b.rowY(kDecay);
    ASSERT_EQ(b.bench.down(170, y, kLButton), kMouseEventHandled);
    b.bench.move(170, y - 10, kLButton);  // 10 points up: +10 x 60 / 200
    EXPECT_DOUBLE_EQ(b.value("Meters", "Decay"), 23);
    // 1000 points down is worth -300, far below the range, and the value stops at 0.
    b.bench.move(170, y + 1000, kLButton);
    EXPECT_DOUBLE_EQ(b.value("Meters", "Decay"), 0) << "kept at min";
    b.bench.up(170, y + 1000, kLButton);
    // The button flag is still set on this move, so only the earlier release can keep the value
    // from changing.
    b.bench.move(170, y - 50, kLButton);
    EXPECT_DOUBLE_EQ(b.value("Meters", "Decay"), 0) << "the drag ended";
    // One V0 for each of the two moves that changed the value; the press, the release and the late
    // move report none.
    EXPECT_EQ(b.bench.listener.script(), "V0 V0");
}

// Typed numbers are held to Decay's range of 0 to 60: 999 becomes 60, and -3.5e1, which is -35,
// becomes 0. Text that is no number, and Escape, leave the old 20.
TEST(UIPreferencesMouse, ADoubleClickTypesANumber)
{
    struct Case {
        const char* typed;
        appkit::TextFieldEnd end;
        double expected;
    } cases[] = {
        {"45", appkit::TextFieldEnd::Return, 45},
        {"999", appkit::TextFieldEnd::Return, 60},
        {"-3.5e1", appkit::TextFieldEnd::Enter, 0},
        {"abc", appkit::TextFieldEnd::Return, 20},
        {"45", appkit::TextFieldEnd::Escape, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        PanelBench b;
        // A double click arrives as a press with an extra flag, so no separate first click is
        // sent.
        b.bench.down(170, b.rowY(kDecay), kLButton | kDoubleClick);
        appkit::ScriptedTextField* field = b.bench.field();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getText(), "20");
        EXPECT_TRUE(b.panel->getNumberEdit()->isVisible());
        field->setText(c.typed);
        field->end(c.end);
        EXPECT_DOUBLE_EQ(b.value("Meters", "Decay"), c.expected);
        // The edit must be hidden and finished however the typing ended, including on Escape and
        // on rejected text.
        EXPECT_FALSE(b.panel->getNumberEdit()->isVisible());
        EXPECT_FALSE(b.panel->getNumberEdit()->isEditing());
    }
}

TEST(UIPreferencesMouse, ALongChoiceListOpensTheValuesMenu)
{
    PanelBench b;
    // The answer has to be queued before the click, because the menu opens and returns its choice
    // while the click is being handled. The number is the entry's index, which is also the value
    // stored.
    b.bench.services.popup.queueChoice({4});
    b.bench.down(170, b.rowY(kStyle), kLButton);
    ASSERT_EQ(b.bench.services.popup.opened.size(), 1u);
    const auto& items = b.bench.services.popup.opened[0].items;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[5].title, "f");
    EXPECT_TRUE(items[2].checked) << "the current choice";
    EXPECT_EQ(b.value("Meters", "Style"), 4);
    EXPECT_EQ(b.bench.services.popup.opened[0].y, b.rowY(kStyle)) << "opens at the click";

    // A cancelled menu must keep the 4 chosen above.
    b.bench.services.popup.queueCancel();
    b.bench.down(170, b.rowY(kStyle), kLButton);
    EXPECT_EQ(b.value("Meters", "Style"), 4);
}

TEST(UIPreferencesMouse, AColourOpensThePickerThatStoresItsColour)
{
    PanelBench b;
    // 255 is 0x0000FF with red in the lowest byte, so the picker opens on pure red.
    b.bench.down(170, b.rowY(kColour), kLButton);
    ASSERT_TRUE(b.panel->isPickerOpen());
    nColourPicker* picker = b.panel->getPicker();
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->getColour(), 255u);
    // Centred on the click, kept inside the panel.
    const CRect box = picker->getViewRect();
    // The picker is 280 x 180. The click is at (170, 101), which gives 30 to 310 across and 11 to
    // 191 down; this already fits, so nothing is shifted.
    EXPECT_EQ(box, CRect(30, b.rowY(kColour) - 90, 310, b.rowY(kColour) + 90));

    // A click on the field picks hue 180 at full saturation, at the colour's brightness.
    const CRect field = picker->fieldRect();
    b.bench.down(field.left + field.width() / 2, field.top, kLButton);
    b.bench.up(field.left + field.width() / 2, field.top, kLButton);
    // Red has brightness 1, which the click keeps, hence the last argument. The middle of the
    // field's width stands for hue 180 and its top edge for full saturation.
    EXPECT_EQ(uint32_t(b.value("Meters", "Colour")), hsvToColourWord(180, 1, 1));
    // The press stores the colour and reports it once; the release at the same point adds nothing.
    EXPECT_EQ(b.bench.listener.script(), "V0");

    // The hex text under the picker shows the colour and takes a typed one.
    nColourPickerText* hex = b.panel->getHexText();
    ASSERT_TRUE(hex->isVisible());
    EXPECT_EQ(hex->getViewRect(), CRect(box.left + 220, box.top + 138, box.left + 278, box.top + 156));
    EXPECT_EQ(hex->getColour(), hsvToColourWord(180, 1, 1));
    b.bench.down(box.left + 230, box.top + 145, kLButton);
    ASSERT_NE(b.bench.field(), nullptr);
    b.bench.field()->setText("#336699");
    b.bench.field()->end(appkit::TextFieldEnd::Return);
    // Typed text is in red, green, blue order while the stored word has red lowest, so #336699 is
    // kept as 0x996633. The picker must follow the typed colour as well as the tree.
    EXPECT_EQ(uint32_t(b.value("Meters", "Colour")), 0x996633u);
    EXPECT_EQ(picker->getColour(), 0x996633u);
    b.bench.listener.clear();

    // The swatch closes the picker.
    const CRect swatch = picker->swatchRect();
    b.bench.down(swatch.left + 5, swatch.bottom - 5, kLButton);
    EXPECT_FALSE(b.panel->isPickerOpen());
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(hex->isVisible());

    // So does a click beside it.
    b.bench.down(170, b.rowY(kColour), kLButton);
    ASSERT_TRUE(b.panel->isPickerOpen());
    // This point is inside the panel but outside the picker's box, which ends at x 310.
    b.bench.down(470, 360, kLButton);
    EXPECT_FALSE(b.panel->isPickerOpen());
    EXPECT_FALSE(b.panel->getCloser()->isVisible());
}

// Items pair up by their "category" number, not their name: Decay and Zoom both carry 2, so the
// value of one lands in the other, limited to the receiver's own range.
TEST(UIPreferencesHeader, CopyPasteAndPropagateMatchItemsByCategoryNumber)
{
    PanelBench b;
    setUIPrefValue(itemOf(b.tree.get(), "Meters", "Decay"), 30);
    b.bench.services.popup.queueChoice({0});  // copy Meters
    b.bench.down(100, b.headerY(0), kRButton);
    ASSERT_EQ(b.bench.services.popup.opened.size(), 1u);
    const auto& entries = b.bench.services.popup.opened[0].items;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].title, "Propagate to All Graph Types");

    b.bench.services.popup.queueChoice({1});  // paste into Graph
    // Command with the left button opens the same menu as the right button.
    b.bench.down(100, b.headerY(1), kApple | kLButton);
    EXPECT_EQ(b.value("Graph", "Peak Hold"), 1);
    // Decay's 30 lies above Zoom's max of 4, so 4 is stored.
    EXPECT_EQ(b.value("Graph", "Zoom"), 4) << "category 2: Decay's value, kept in Zoom's range";
    EXPECT_EQ(b.value("Misc", "Tooltips"), 0) << "no category number, nothing copied";

    // Paste left Graph and Meters with the same Peak Hold, so Graph is changed first; otherwise
    // the propagation could not be seen.
    setUIPrefValue(itemOf(b.tree.get(), "Graph", "Peak Hold"), 0);
    setUIPrefValue(itemOf(b.tree.get(), "Graph", "Zoom"), 1.25);
    b.bench.services.popup.queueChoice({2});  // propagate Graph
    b.bench.down(100, b.headerY(1), kRButton);
    EXPECT_EQ(b.value("Meters", "Peak Hold"), 0);
    // 1.25 is within Decay's 0 to 60 and passes unchanged, replacing 30.
    EXPECT_EQ(b.value("Meters", "Decay"), 1.25);
}

// When run in one process with the test before it, this also demands that a new panel does not see
// what another panel copied.
TEST(UIPreferencesHeader, PasteBeforeCopyDoesNothing)
{
    PanelBench b;
    b.bench.services.popup.queueChoice({1});
    b.bench.down(100, b.headerY(1), kRButton);
    EXPECT_EQ(b.value("Graph", "Zoom"), 1.5);
    EXPECT_EQ(b.bench.listener.kinds(), "M") << "the right click offered to the listener, no change told";
}

// ---- defaults --------------------------------------------------------------------------------

namespace {

// The preset's place on disk plus the two callbacks through which the panel reaches it. Each test
// gets a folder under its own name, so tests do not read each other's files.
struct PresetFile {
    PresetFile()
    {
        folder = std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR) / "presets"
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run, or an earlier PresetFile in the same test, left behind; the
        // tests rely on starting without a file.
        std::filesystem::remove_all(folder);
        // Creates the parent only. The test's own folder stays absent, so saving has to create it.
        std::filesystem::create_directories(folder.parent_path());
        path = (folder / "Default.preset").string();
    }
    DefaultPresetAccess access()
    {
        // Both callbacks capture this object, so it must outlive the panel and is declared before
        // it in the tests. They read path and chunk when called, so a chunk replaced after
        // access() is still the one delivered.
        return {[this] { return path.c_str(); }, [this] { return chunk; }};
    }
    // Returns null when the file cannot be unpacked or its text is not JSON, so callers check the
    // result before looking inside.
    Json read() const
    {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The unpacked text is only a view, so its backing buffers stay in scope until cJSON has
        // parsed it and made its own copies.
        std::unique_ptr<char[]> inflated;
        std::string_view text;
        if (!plugcore::unpackStateChunk(bytes.data(), bytes.size(), inflated, text))
            return nullptr;
        return Json(cJSON_ParseWithLength(text.data(), text.size()));
    }
    std::filesystem::path folder;
    std::string path;
    // The plug-in's bank chunk: packed, as the plug-in writes it.
    std::string chunk = [] {
        const std::string text = R"({"programs":[],"settings":{"zoom":2}})";
        // The + 1 packs the terminating zero along with the text.
        const auto packed = plugcore::packStateChunk(std::string_view(text.c_str(), text.size() + 1), 6);
        return std::string(packed.begin(), packed.end());
    }();
};

} // namespace

// The defaults menu opens from a left click at x 400 of a header, unlike the copy menu at its
// name. Choices count the separator at index 2 as an entry, so "save all" is 3 and "restore all"
// is 4.
TEST(UIPreferencesDefaults, SavedIntoTheDefaultPresetAndRestoredFromIt)
{
    PresetFile preset;
    PanelBench b(370, preset.access());
    b.bench.services.popup.queueChoice({0});  // save Meters
    b.bench.down(400, b.headerY(0), kLButton);
    ASSERT_EQ(b.bench.services.popup.opened.size(), 1u);
    const auto& entries = b.bench.services.popup.opened[0].items;
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].title, "Save settings for Meters as default");
    EXPECT_EQ(entries[1].title, "Restore settings for Meters to default");
    EXPECT_TRUE(entries[2].separator);
    EXPECT_EQ(entries[3].title, "Save all UI settings as Default");
    EXPECT_EQ(entries[4].title, "Restore all UI settings to Default");

    Json saved = preset.read();
    ASSERT_TRUE(saved) << "the missing file was written from the chunk, then saved as plain text";
    const cJSON* settings = cJSON_GetObjectItemCaseSensitive(saved.get(), "settings");
    // The value 2 comes from the chunk, which shows that saving adds "uiprefs" to the existing
    // settings instead of replacing them.
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(settings, "zoom")->valueint, 2) << "the rest of the preset stays";
    const cJSON* uiprefs = cJSON_GetObjectItemCaseSensitive(settings, "uiprefs");
    ASSERT_TRUE(cJSON_GetObjectItemCaseSensitive(uiprefs, "Meters"));
    EXPECT_FALSE(cJSON_GetObjectItemCaseSensitive(uiprefs, "Graph"));

    // Restoring one category brings its saved values back, and only its.
    setUIPrefValue(itemOf(b.tree.get(), "Meters", "Decay"), 55);
    setUIPrefValue(itemOf(b.tree.get(), "Graph", "Zoom"), 3);
    b.bench.services.popup.queueChoice({1});
    b.bench.down(400, b.headerY(0), kLButton);
    EXPECT_EQ(b.value("Meters", "Decay"), 20);
    EXPECT_EQ(b.value("Graph", "Zoom"), 3);

    // All of it.
    b.bench.services.popup.queueChoice({3});
    b.bench.down(400, b.headerY(1), kLButton);
    setUIPrefValue(itemOf(b.tree.get(), "Graph", "Zoom"), 1);
    setUIPrefValue(itemOf(b.tree.get(), "Misc", "Tooltips"), 1);
    b.bench.services.popup.queueChoice({4});
    b.bench.down(400, b.headerY(1), kLButton);
    EXPECT_EQ(b.value("Graph", "Zoom"), 3);
    EXPECT_EQ(b.value("Misc", "Tooltips"), 0);
}

// The variants are no callbacks at all, a chunk that is not JSON, and a chunk that cannot be
// unpacked. In each, Decay must stay at 55 through a save and a restore.
TEST(UIPreferencesDefaults, WithoutAPresetPathOrAReadablePresetNothingHappens)
{
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        PresetFile preset;
        DefaultPresetAccess access = preset.access();
        if (variant == 0)
            access = {};
        // Replaced after access() was taken, which works because the callback reads the chunk on
        // demand.
        if (variant == 1)
            preset.chunk = "not json";
        if (variant == 2)
            preset.chunk = "ZIP broken stream";
        PanelBench b(370, access);
        setUIPrefValue(itemOf(b.tree.get(), "Meters", "Decay"), 55);
        b.panel->saveDefaults(nullptr);
        b.panel->restoreDefaults(nullptr);
        EXPECT_EQ(b.value("Meters", "Decay"), 55);
        if (variant == 1) {
            std::ifstream in(preset.path);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // No file existed before, so this text is the chunk as written out; the save must not
            // put a fresh preset in its place.
            EXPECT_EQ(text, "not json") << "an unreadable preset is left as it is";
        }
    }
}

// ---- scrolling and drawing ---------------------------------------------------------------------

TEST(UIPreferencesScroll, TheBarMovesTheRows)
{
    // 226 points of rows in a 100-point panel leave 126 to scroll.
    PanelBench b(100);
    const CRect track = b.panel->scrollTrack();
    ASSERT_EQ(track, CRect(467, 0, 480, 100));
    EXPECT_EQ(b.panel->getScroll(), 0);

    // A click below the thumb jumps; a drag of the thumb follows the mouse.
    b.bench.down(473, 95, kLButton);
    b.bench.up(473, 95, kLButton);
    EXPECT_DOUBLE_EQ(b.panel->getScroll(), 126) << "to the end: 226 - 100";
    const CRect thumb = b.panel->scrollThumb();
    EXPECT_DOUBLE_EQ(thumb.bottom, 100);
    b.bench.down(473, thumb.top + 1, kLButton);
    // Dragging 1000 points past the top must stop at 0, not go negative.
    b.bench.move(473, thumb.top + 1 - 1000, kLButton);
    b.bench.up(473, thumb.top + 1 - 1000, kLButton);
    EXPECT_DOUBLE_EQ(b.panel->getScroll(), 0);

    EXPECT_TRUE(b.bench.wheel(100, 50, -2));
    // Two wheel steps of one 22-point row each.
    EXPECT_DOUBLE_EQ(b.panel->getScroll(), 44);
    // A click maps through the scroll: the row now at y 11 is Style.
    b.bench.services.popup.queueChoice({5});
    // Style's row starts at 68 in the content, so its middle is at 79, and at 35 in the frame
    // after scrolling by 44.
    b.bench.down(170, 68 + 11 - 44, kLButton);
    EXPECT_EQ(b.value("Meters", "Style"), 5);
}

// Zoom's 1.5 appears as "2 x" because the list rounds it to a whole number, and Style's 2 appears
// as its third name, "c".
TEST(UIPreferencesDraw, NamesValuesAndSwatches)
{
    PanelBench b;
    // Drops text recorded while the panel was being built and attached, so the list holds this
    // draw only.
    b.bench.text.clear();
    PixelCanvas canvas(480, 370);
    b.panel->draw(&canvas.context());
    const std::vector<std::string> texts = b.bench.text.texts();
    for (const char* expected : {"Meters", "Graph", "Misc", "Peak Hold", "Off", "On", "20 dB/s", "c", "2 x",
             "Load/Save..."})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Secret"), texts.end()) << "hidden items are not listed";
    // The colour 0x0000FF (red) in its swatch, framed black.
    const int y = int(b.rowY(kColour));
    // The canvas has alpha and red in the high bytes, so the stored 0x0000FF reads back as
    // 0xFFFF0000. x 180 is inside the swatch; x 152 is its left frame line.
    EXPECT_EQ(canvas.at(180, y), 0xFFFF0000u);
    EXPECT_EQ(canvas.at(152, y), 0xFF000000u);
    EXPECT_EQ(canvas.inkInside(CRect(470, 0, 480, 370)), 0) << "no scroll bar while the rows fit";

    PanelBench shorter(100);
    PixelCanvas small(480, 100);
    shorter.panel->draw(&small.context());
    // With no scrolling the thumb sits at the top of the track, so y 5 is on it.
    const uint32_t thumb = small.at(473, 5);
    EXPECT_EQ(thumb, 0xFFA68557u) << "the thumb shows opaque";
}

// ---- the graph panel ---------------------------------------------------------------------------

TEST(UIGraphPreferences, OneCategorysItemsInColumns)
{
    // Columns grow with the panel: both widths are 2.5 times the height.
    struct Case {
        double height;
        double column;
    } cases[] = {{40, 100}, {60, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        ControlBench bench;
        Json tree(cJSON_Parse(kTree));
        auto* panel = bench.attach(new UIGraphPreferences(CRect(0, 0, 400, c.height), 5, &bench.listener,
            DefaultPresetAccess{}, fakeFont(), tree.get(), nullptr));
        EXPECT_TRUE(panel->getItems().empty()) << "no category yet";
        // Lower case on purpose of matching: the tree's key is "Graph", so the category is found
        // whatever its case.
        panel->setCategory("graph");
        ASSERT_EQ(panel->getItems().size(), 2u);
        EXPECT_DOUBLE_EQ(panel->columnWidth(), c.column);
        bench.text.clear();
        auto recording = bench.record(panel);
        const std::vector<std::string> texts = bench.text.texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), "1.5 x"), texts.end()) << "Zoom shows one decimal";
        // The Zoom column: a drag changes it, as in the list.
        const double x = 10 + c.column + 20;
        bench.down(x, c.height - 5, kLButton);
        bench.move(x, c.height - 25, kLButton);
        bench.up(x, c.height - 25, kLButton);
        // 20 points up x a range of 3 / 200 = 0.3, so 1.5 becomes 1.8.
        EXPECT_DOUBLE_EQ(valueOf(tree.get(), "Graph", "Zoom"), 1.5 + 20 * 3 / 200.0);
        // A choice opens the values menu; a right click the copy menu.
        bench.services.popup.queueChoice({1});
        // Peak Hold has just two values, which the list shows as buttons; here even these go
        // through a menu.
        bench.down(20, c.height - 5, kLButton);
        EXPECT_EQ(valueOf(tree.get(), "Graph", "Peak Hold"), 1);
        bench.services.popup.queueCancel();
        bench.down(20, c.height - 5, kRButton);
        ASSERT_EQ(bench.services.popup.opened.size(), 2u);
        EXPECT_EQ(bench.services.popup.opened[1].items.size(), 3u);
        // Removed by hand because the tree, declared after the bench, is destroyed before it.
        bench.frame->removeAll();
    }
}

// The click is at x 100 and the menu opens at 40, which is 60 points further left.
TEST(UIGraphPreferences, MenusOpenFurtherLeftWhenAsked)
{
    ControlBench bench;
    Json tree(cJSON_Parse(kTree));
    auto* panel = bench.attach(new UIGraphPreferences(CRect(0, 0, 400, 40), 5, &bench.listener,
        DefaultPresetAccess{}, fakeFont(), tree.get(), nullptr));
    panel->setCategory("Graph");
    panel->setMenusLeft(true);
    bench.services.popup.queueCancel();
    bench.down(100, 35, kRButton);
    ASSERT_EQ(bench.services.popup.opened.size(), 1u);
    EXPECT_EQ(bench.services.popup.opened[0].x, 40);
    bench.frame->removeAll();
}

// A copy shares the tree by pointer, so the tree must outlive both panels, but it has its own
// picker. Rows and scroll position carry over.
TEST(UIPreferencesCopy, TheSameTreeWithItsOwnHelpers)
{
    PanelBench b(100);
    setUIPrefValue(itemOf(b.tree.get(), "Meters", "Decay"), 44);  // the default stays 20
    b.panel->setScroll(30);
    CView* copy = b.panel->newCopy();
    auto* panel = dynamic_cast<UIPreferences*>(copy);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTree(), b.tree.get());
    EXPECT_EQ(panel->getItemRows(), b.panel->getItemRows());
    EXPECT_EQ(panel->getScroll(), 30);
    EXPECT_NE(panel->getPicker(), b.panel->getPicker());
    // Decay is 44 when the copy is made, so a default taken again would read 44.
    EXPECT_EQ(getUIPrefDefault(itemOf(b.tree.get(), "Meters", "Decay")), 20) << "the copy takes no new defaults";
    // The copy was never attached to a frame, so the test holds its reference and must release it.
    copy->forget();

    // Lives on the stack and is never attached; being declared after the bench, it is gone before
    // the tree is freed.
    UIGraphPreferences graph(CRect(0, 0, 300, 40), 2, nullptr, DefaultPresetAccess{}, fakeFont(), b.tree.get(),
        nullptr);
    graph.setCategory("Graph");
    CView* graphCopy = graph.newCopy();
    ASSERT_TRUE(graphCopy->isTypeOf("UIGraphPreferences"));
    EXPECT_EQ(dynamic_cast<UIGraphPreferences*>(graphCopy)->getItems().size(), 2u);
    graphCopy->forget();
}
