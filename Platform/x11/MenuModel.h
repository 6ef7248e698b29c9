#pragma once
// The popup menu without its windows: the layout of one menu level and the navigation through the
// levels by keys and pointer, so that both can be tested without a display.
#include <string>
#include <vector>

#include "Services.h"

class CDIB;
class TrueTypeFont;

namespace x11p {

struct MenuMetrics {
    float fontPixels = 13;
    int rowHeight = 22;
    int separatorHeight = 9;
    int titleHeight = 22;
    int padding = 4;      // above the first and below the last row
    int checkWidth = 22;  // the gutter left of the text, where check marks go
    int arrowWidth = 18;  // right of the text, where submenu arrows go
    int textEnd = 12;     // space after the longest text
    int minWidth = 80;
};
// Metrics at a scale (device pixels per point).
MenuMetrics menuMetrics(float scale);

// Entries the user may choose, and entries that open a submenu.
bool isChoosable(const appkit::MenuItem& item);
bool opensSubmenu(const appkit::MenuItem& item);

struct MenuLayout {
    int width = 0;
    int height = 0;
    std::vector<int> rowTop;    // per entry
    std::vector<int> rowHeight; // per entry
    // The entry at a point of the menu, -1 for none (the padding, outside).
    int rowAt(int x, int y) const;
};
MenuLayout layoutMenu(const std::vector<appkit::MenuItem>& items, const TrueTypeFont* font, const MenuMetrics& metrics);

// Draws one level: hovered is the highlighted entry (-1 none).
void paintMenu(CDIB& target, const std::vector<appkit::MenuItem>& items, const MenuLayout& layout, int hovered,
               const TrueTypeFont* font, const MenuMetrics& metrics);

class MenuNavigator {
public:
    enum class Key { Up, Down, Left, Right, Home, End, Activate, Escape };
    enum class Outcome { Open, Chosen, Cancelled };

    // currentIndex: the entry highlighted when the menu opens (-1 or an entry that cannot be
    // highlighted: none).
    MenuNavigator(const std::vector<appkit::MenuItem>& items, int currentIndex);

    // Number of open levels (1 while only the top menu is open).
    int depth() const { return int(levels.size()); }
    const std::vector<appkit::MenuItem>& items(int level) const { return *levels[size_t(level)].items; }
    int hovered(int level) const { return levels[size_t(level)].hovered; }
    Outcome outcome() const { return result; }
    // The chosen entry's path once the outcome is Chosen.
    const std::vector<int>& chosenPath() const { return path; }

    void key(Key key);
    // The pointer is over entry row of level (row -1: over none of its entries). Highlights the
    // entry, closes deeper levels that are not its submenu and opens its submenu.
    void pointerOver(int level, int row);
    // A click or a release that chooses: on an entry that can be chosen, it is; on one with a
    // submenu, the submenu opens.
    void activate(int level, int row);
    void cancel() { result = Outcome::Cancelled; }

private:
    struct Level {
        const std::vector<appkit::MenuItem>* items = nullptr;
        int hovered = -1;
    };
    static bool highlightable(const appkit::MenuItem& item);
    int step(const Level& level, int from, int direction) const;
    void openSubmenu(bool highlightFirst);
    void choose(int level, int row);

    std::vector<Level> levels;
    Outcome result = Outcome::Open;
    std::vector<int> path;
};

} // namespace x11p
