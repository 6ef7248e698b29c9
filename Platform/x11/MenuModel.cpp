/*
 * Computes the geometry of a menu level, paints it into a bitmap and tracks which levels are open
 * and which entry is highlighted in each. Layout and painting share the same metrics and the same
 * entry list, so a row index means the same entry in both and in the navigator. The navigator
 * holds a stack of levels that point into the caller's entries; keys act on the deepest level, the
 * pointer on the one it is over. It stays open until an entry is chosen or the menu is cancelled,
 * and from then on it ignores keys and pointer.
 */
#include "MenuModel.h"

#include <algorithm>
#include <cmath>

#include "CDIB.h"
#include "Painter.h"

namespace x11p {

namespace {
constexpr uint32_t kBackground = 0xF2F2F2;
constexpr uint32_t kBorder = 0x8C8C8C;
constexpr uint32_t kText = 0x1A1A1A;
constexpr uint32_t kDisabledText = 0x9A9A9A;
constexpr uint32_t kTitleText = 0x5A5A5A;
constexpr uint32_t kHighlight = 0x3569B5;
constexpr uint32_t kHighlightText = 0xFFFFFF;
constexpr uint32_t kSeparator = 0xC8C8C8;
} // namespace

MenuMetrics menuMetrics(float scale)
{
    // Written as a negation so that NaN is caught as well as zero and negative scales; infinity
    // needs the second test.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        scale = 1.0f;
    // Rounds to whole pixels but never to 0, so that rows and gaps survive small scales. At scale
    // 1.5 a row is 33 pixels and a separator 14 (13.5 rounded); at 0.1 the padding of 0.4 becomes
    // 1.
    auto px = [&](float v) { return std::max(1, int(std::lround(v * scale))); };
    MenuMetrics m;
    m.fontPixels = 13.0f * scale;
    m.rowHeight = px(22);
    m.separatorHeight = px(9);
    m.titleHeight = px(22);
    m.padding = px(4);
    m.checkWidth = px(22);
    m.arrowWidth = px(18);
    m.textEnd = px(12);
    m.minWidth = px(80);
    return m;
}

bool isChoosable(const appkit::MenuItem& item)
{
    return item.enabled && !item.separator && !item.isTitle && !opensSubmenu(item);
}

// The hasSubmenu flag alone is enough, so an entry may open a level without rows. No entry is both
// choosable and a submenu opener.
bool opensSubmenu(const appkit::MenuItem& item)
{
    return item.enabled && !item.separator && !item.isTitle && (item.hasSubmenu || !item.submenu.empty());
}

int MenuLayout::rowAt(int x, int y) const
{
    if (x < 0 || x >= width || y < 0 || y >= height)
        return -1;
    // Rows follow each other without gaps, so a miss inside the menu means the padding above the
    // first or below the last row. Separators and titles are found like other rows; callers test
    // what they may do with them.
    for (size_t i = 0; i < rowTop.size(); ++i)
        if (y >= rowTop[i] && y < rowTop[i] + rowHeight[i])
            return int(i);
    return -1;
}

// With the metrics of scale 1, an entry, a separator and an entry start at 4, 26 and 35, and the
// height is 57 + 4 = 61. A widest text of 50.3 pixels gives a width of 22 + 51 + 12 + 18 = 103. An
// empty list gives two paddings of height and the least width.
MenuLayout layoutMenu(const std::vector<appkit::MenuItem>& items, const TrueTypeFont* font, const MenuMetrics& m)
{
    MenuLayout layout;
    int y = m.padding;
    float widest = 0.0f;
    for (const appkit::MenuItem& item : items) {
        int h = item.separator ? m.separatorHeight : item.isTitle ? m.titleHeight : m.rowHeight;
        layout.rowTop.push_back(y);
        layout.rowHeight.push_back(h);
        y += h;
        if (!item.separator)
            widest = std::max(widest, textWidth(font, item.title, m.fontPixels));
    }
    layout.height = y + m.padding;
    layout.width = std::max(m.minWidth, m.checkWidth + int(std::ceil(widest)) + m.textEnd + m.arrowWidth);
    return layout;
}

// The layout must come from the same items, since rowTop and rowHeight are read by entry index
// without a check.
void paintMenu(CDIB& target, const std::vector<appkit::MenuItem>& items, const MenuLayout& layout, int hovered,
               const TrueTypeFont* font, const MenuMetrics& m)
{
    Painter painter(target);
    painter.fill(0, 0, layout.width, layout.height, kBackground);
    painter.frame(0, 0, layout.width, layout.height, kBorder);
    const float lineHeight = m.fontPixels * 1.25f;
    for (size_t i = 0; i < items.size(); ++i) {
        const appkit::MenuItem& item = items[i];
        const int top = layout.rowTop[i], h = layout.rowHeight[i];
        if (item.separator) {
            // The line sits in the middle of its row and thickens with the scale: 1 pixel for a
            // row of 9, 2 for a row of 18.
            painter.fill(m.padding, top + h / 2, layout.width - 2 * m.padding, std::max(1, h / 9), kSeparator);
            continue;
        }
        const bool lit = int(i) == hovered && !item.isTitle && item.enabled;
        // One pixel is left free on either side, so that the highlight does not cover the border.
        if (lit)
            painter.fill(1, top, layout.width - 2, h, kHighlight);
        uint32_t colour = lit ? kHighlightText : item.isTitle ? kTitleText : item.enabled ? kText : kDisabledText;
        // The text is centred by its line box: in a row of 22 with 13-pixel text, (22 - 16.25) / 2
        // rounds to 3 pixels below the top.
        const int textTop = top + int(std::lround((h - lineHeight) / 2));
        painter.text(font, item.title, m.fontPixels, item.isTitle ? m.padding * 2 : m.checkWidth, textTop, colour);
        const int mark = std::min(h, m.checkWidth);
        if (item.checked && !item.isTitle)
            painter.checkMark((m.checkWidth - mark) / 2 + 1, top + (h - mark) / 2, mark, colour);
        if (item.hasSubmenu || !item.submenu.empty()) {
            const int arrow = std::min(h, m.arrowWidth);
            painter.arrowRight(layout.width - m.arrowWidth, top + (h - arrow) / 2, arrow, colour);
        }
    }
}

// The navigator keeps pointers into items and their submenus, so the list must outlive it and must
// not change meanwhile.
MenuNavigator::MenuNavigator(const std::vector<appkit::MenuItem>& items, int currentIndex)
{
    levels.push_back({&items, -1});
    if (currentIndex >= 0 && size_t(currentIndex) < items.size() && highlightable(items[size_t(currentIndex)]))
        levels[0].hovered = currentIndex;
}

bool MenuNavigator::highlightable(const appkit::MenuItem& item)
{
    return item.enabled && !item.separator && !item.isTitle;
}

// Searches from the neighbour of from and does not wrap round. Starting at -1 going down or at the
// size going up covers the whole list; -1 means that nothing was found, and key() then keeps the
// old highlight.
int MenuNavigator::step(const Level& level, int from, int direction) const
{
    const auto& items = *level.items;
    for (int i = from + direction; i >= 0 && i < int(items.size()); i += direction)
        if (highlightable(items[size_t(i)]))
            return i;
    return -1;
}

void MenuNavigator::openSubmenu(bool highlightFirst)
{
    const Level& parent = levels.back();
    if (parent.hovered < 0)
        return;
    const appkit::MenuItem& item = (*parent.items)[size_t(parent.hovered)];
    if (!opensSubmenu(item))
        return;
    Level child{&item.submenu, -1};
    if (highlightFirst)
        child.hovered = step(child, -1, 1);
    // This may move the stored levels, so parent, and the level that key() holds, must not be used
    // afterwards.
    levels.push_back(child);
}

// The path holds the highlighted row of each level above, then the row itself: the first entry of
// the submenu at row 2 gives {2, 0}.
void MenuNavigator::choose(int level, int row)
{
    path.clear();
    for (int i = 0; i < level; ++i)
        path.push_back(levels[size_t(i)].hovered);
    path.push_back(row);
    result = Outcome::Chosen;
}

void MenuNavigator::key(Key key)
{
    if (result != Outcome::Open)
        return;
    Level& level = levels.back();
    switch (key) {
    case Key::Down: {
        int next = step(level, level.hovered, 1);
        if (next >= 0)
            level.hovered = next;
        break;
    }
    case Key::Up: {
        // Without a highlight, Up starts past the end and so lands on the last entry that can be
        // highlighted.
        int previous = step(level, level.hovered < 0 ? int(level.items->size()) : level.hovered, -1);
        if (previous >= 0)
            level.hovered = previous;
        break;
    }
    case Key::Home: {
        int first = step(level, -1, 1);
        if (first >= 0)
            level.hovered = first;
        break;
    }
    case Key::End: {
        int last = step(level, int(level.items->size()), -1);
        if (last >= 0)
            level.hovered = last;
        break;
    }
    case Key::Right:
        openSubmenu(true);
        break;
    case Key::Left:
        if (levels.size() > 1)
            levels.pop_back();
        break;
    case Key::Activate:
        if (level.hovered >= 0) {
            const appkit::MenuItem& item = (*level.items)[size_t(level.hovered)];
            if (opensSubmenu(item))
                openSubmenu(true);
            else if (isChoosable(item))
                choose(depth() - 1, level.hovered);
        }
        break;
    case Key::Escape:
        if (levels.size() > 1)
            levels.pop_back();
        else
            result = Outcome::Cancelled;
        break;
    }
}

void MenuNavigator::pointerOver(int level, int row)
{
    if (result != Outcome::Open || level < 0 || level >= depth())
        return;
    Level& target = levels[size_t(level)];
    if (row >= 0 && (size_t(row) >= target.items->size() || !highlightable((*target.items)[size_t(row)])))
        row = -1;
    if (row < 0) {
        // Over a gap or a disabled entry: only a level without an open submenu loses its highlight.
        if (level == depth() - 1)
            target.hovered = -1;
        return;
    }
    if (target.hovered == row && level < depth() - 1)
        return; // its submenu is open already
    // Deeper levels belong to the row highlighted before, so they go before the new highlight is
    // set. The submenu then opens without a highlight, unlike one opened by key.
    levels.resize(size_t(level) + 1);
    levels.back().hovered = row;
    openSubmenu(false);
}

void MenuNavigator::activate(int level, int row)
{
    if (result != Outcome::Open || level < 0 || level >= depth() || row < 0 ||
        size_t(row) >= levels[size_t(level)].items->size())
        return;
    const appkit::MenuItem& item = (*levels[size_t(level)].items)[size_t(row)];
    if (opensSubmenu(item)) {
        pointerOver(level, row);
        return;
    }
    if (!isChoosable(item))
        return;
    // The levels above keep their highlights, from which choose builds the path.
    levels.resize(size_t(level) + 1);
    levels.back().hovered = row;
    choose(level, row);
}

} // namespace x11p
