// The popup menu's layout and navigation without windows.
#include "MenuModel.h"

#include <gtest/gtest.h>

#include "CDIB.h"

namespace {

using x11p::MenuNavigator;
using Key = MenuNavigator::Key;
using Outcome = MenuNavigator::Outcome;

// Tests the popup menu's model in two halves, with hand-made items and no X connection. The
// navigator tests feed keys or pointer positions to a MenuNavigator and read back its depth,
// highlight, outcome and chosen path, which holds one index per menu level. The layout tests
// compute row positions from the items and metrics, then paint into an in-memory image and read
// pixels. Most of them share the six-entry sample menu, so the row numbers in the expectations are
// its indices 0 to 5.
appkit::MenuItem entry(const std::string& title, bool enabled = true)
{
    appkit::MenuItem item;
    item.title = title;
    item.enabled = enabled;
    return item;
}

appkit::MenuItem separator()
{
    appkit::MenuItem item;
    item.separator = true;
    return item;
}

appkit::MenuItem heading(const std::string& title)
{
    appkit::MenuItem item;
    item.title = title;
    item.isTitle = true;
    return item;
}

// The submenu flag is set apart from the list, so a submenu with no entries can be built too.
appkit::MenuItem submenu(const std::string& title, std::vector<appkit::MenuItem> items)
{
    appkit::MenuItem item = entry(title);
    item.hasSubmenu = true;
    item.submenu = std::move(items);
    return item;
}

// Heading, A, separator, B (disabled), C with submenu (C1, C2), D.
std::vector<appkit::MenuItem> sample()
{
    return {heading("Scales"), entry("A"), separator(), entry("B", false),
            submenu("C", {entry("C1"), entry("C2")}), entry("D")};
}

TEST(MenuNavigator, KeyboardPaths)
{
    struct Case {
        const char* name;
        // Index of the entry to highlight at the start, -1 for none.
        int current;
        std::vector<Key> keys;
        Outcome outcome;
        // Expected indices from the top level down: {4, 1} is C2, the second entry below C.
        std::vector<int> path;
    } cases[] = {
        {"first entry", -1, {Key::Down, Key::Activate}, Outcome::Chosen, {1}},
        {"skips separators and disabled entries", -1, {Key::Down, Key::Down, Key::Down, Key::Activate}, Outcome::Chosen, {5}},
        {"up from nothing is the last", -1, {Key::Up, Key::Activate}, Outcome::Chosen, {5}},
        {"stops at the ends", -1, {Key::Home, Key::Up, Key::Up, Key::Activate}, Outcome::Chosen, {1}},
        {"into a submenu", -1, {Key::End, Key::Up, Key::Right, Key::Down, Key::Activate}, Outcome::Chosen, {4, 1}},
        {"return opens a submenu", 4, {Key::Activate, Key::Activate}, Outcome::Chosen, {4, 0}},
        {"left closes it", 4, {Key::Right, Key::Left, Key::Down, Key::Activate}, Outcome::Chosen, {5}},
        {"escape closes the submenu first", 4, {Key::Right, Key::Escape, Key::Escape}, Outcome::Cancelled, {}},
        {"the current entry is highlighted", 5, {Key::Activate}, Outcome::Chosen, {5}},
        {"a current entry that cannot be chosen is not", 3, {Key::Activate}, Outcome::Open, {}},
        {"headings are never chosen", 0, {Key::Activate}, Outcome::Open, {}},
    };
    for (const Case& c : cases) {
        auto items = sample();
        MenuNavigator nav(items, c.current);
        // In "into a submenu", End lands on 5, Up on 4, Right opens C with C1 highlighted, Down
        // moves to C2 and Activate chooses {4, 1}.
        for (Key k : c.keys)
            nav.key(k);
        EXPECT_EQ(nav.outcome(), c.outcome) << c.name;
        // A path is compared just for a chosen entry; the cancelled and open cases list an empty
        // one.
        if (c.outcome == Outcome::Chosen) {
            EXPECT_EQ(nav.chosenPath(), c.path) << c.name;
        }
    }
}

TEST(MenuNavigator, PointerOpensSubmenusAndChoosesLeaves)
{
    auto items = sample();
    MenuNavigator nav(items, -1);
    nav.pointerOver(0, 4);
    ASSERT_EQ(nav.depth(), 2);
    // Opening by pointer highlights nothing in the new level, whereas opening by key highlights
    // its first entry.
    EXPECT_EQ(nav.hovered(1), -1);
    nav.pointerOver(1, 1);
    EXPECT_EQ(nav.hovered(1), 1);
    // Back over the parent's own entry keeps the submenu; another entry closes it.
    nav.pointerOver(0, 4);
    EXPECT_EQ(nav.depth(), 2);
    nav.pointerOver(0, 1);
    EXPECT_EQ(nav.depth(), 1);
    // Disabled entries and separators take no highlight.
    nav.pointerOver(0, 3);
    EXPECT_EQ(nav.hovered(0), -1);
    nav.activate(0, 3);
    EXPECT_EQ(nav.outcome(), Outcome::Open);
    // Activating an entry with a submenu opens that level instead of choosing, so the next call
    // can pick C1 in it.
    nav.activate(0, 4);
    nav.activate(1, 0);
    EXPECT_EQ(nav.outcome(), Outcome::Chosen);
    EXPECT_EQ(nav.chosenPath(), (std::vector<int>{4, 0}));
}

TEST(MenuNavigator, AnEmptySubmenuOpensNothingToChoose)
{
    std::vector<appkit::MenuItem> items = {submenu("Empty", {})};
    MenuNavigator nav(items, 0);
    nav.key(Key::Right);
    // The empty level still opens and counts in the depth, but it has no entry for Activate to
    // choose.
    ASSERT_EQ(nav.depth(), 2);
    nav.key(Key::Activate);
    EXPECT_EQ(nav.outcome(), Outcome::Open);
}

TEST(MenuLayout, RowsStackAndTheWidestTextSetsTheWidth)
{
    auto items = sample();
    x11p::MenuMetrics m = x11p::menuMetrics(1.0f);
    // No font is passed; the layout must still work and still grow with longer text.
    x11p::MenuLayout layout = x11p::layoutMenu(items, nullptr, m);
    ASSERT_EQ(layout.rowTop.size(), items.size());
    EXPECT_EQ(layout.rowTop[0], m.padding);
    EXPECT_EQ(layout.rowHeight[2], m.separatorHeight);
    // Six items: five full rows, the disabled one and the heading included, plus one thin
    // separator between the top and bottom padding.
    EXPECT_EQ(layout.height, m.padding * 2 + 5 * m.rowHeight + m.separatorHeight);
    EXPECT_GE(layout.width, m.minWidth);
    EXPECT_EQ(layout.rowAt(10, layout.rowTop[4] + 1), 4);
    EXPECT_EQ(layout.rowAt(10, 1), -1);        // the padding
    EXPECT_EQ(layout.rowAt(-1, 30), -1);
    std::vector<appkit::MenuItem> wide = {entry(std::string(60, 'W'))};
    EXPECT_GT(x11p::layoutMenu(wide, nullptr, m).width, layout.width);
    // Twice the scale, twice the rows.
    x11p::MenuMetrics big = x11p::menuMetrics(2.0f);
    EXPECT_EQ(big.rowHeight, 2 * m.rowHeight);
}

TEST(MenuLayout, PaintingHighlightsTheHoveredRow)
{
    auto items = sample();
    x11p::MenuMetrics m = x11p::menuMetrics(1.0f);
    x11p::MenuLayout layout = x11p::layoutMenu(items, nullptr, m);
    CDIB image(layout.width, layout.height, false);
    x11p::paintMenu(image, items, layout, 1, nullptr, m);
    // Samples lie near the right edge, clear of the short titles, so they read the row's
    // background.
    const int y = layout.rowTop[1] + layout.rowHeight[1] / 2;
    // The mask drops the top byte and leaves the colour.
    EXPECT_EQ(image.getPixel(layout.width - 5, y) & 0xFFFFFF, 0x3569B5u);
    EXPECT_EQ(image.getPixel(layout.width - 5, layout.rowTop[5] + 2) & 0xFFFFFF, 0xF2F2F2u);
    EXPECT_EQ(image.getPixel(0, 0) & 0xFFFFFF, 0x8C8C8Cu); // the border
}

} // namespace
