/*
 * Implements two controls of a settings window: a list of page names, whose value is the selected
 * row, and a scrolling sheet of preferences with a row of choice boxes per item. The sheet's value
 * is its scroll position from 0 to 1, not a setting; the settings are read from and written to the
 * preferences object by item name. Its constructor lays out the rows once, and drawing and mouse
 * handling both work from those positions, shifted by the same scroll offset. The last row of the
 * sheet writes the plug's state to the default preset file.
 */
#include "SetupWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Alerts.h"
#include "CDrawContext.h"
#include "ControlText.h"
#include "FileHelpers.h"
#include "GlobalPreferences.h"
#include "PlugBase.h"
#include "Services.h"

namespace {

// A null class name matches nothing, so isTypeOf can be asked with one as far as this test goes.
bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

double nowSeconds()
{
    return double(appkit::clock().milliseconds()) / 1000.0;
}

// 0xRRGGBB as an opaque drawing colour 0xAABBGGRR.
CColor drawingColour(uint32_t rgb)
{
    // For example 0x5785a6 gives red 0x57, green 0x85 and blue 0xa6.
    return CColor::fromRGBA(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255);
}

constexpr CCoord kRow = 25;
constexpr CCoord kListWidth = 150;
constexpr CCoord kScrollBar = 13;
constexpr CCoord kHeadingRow = 24;
constexpr CCoord kItemRow = 22;
constexpr CCoord kFirstBox = 152;
// Boxes are drawn 64 wide at this step, so box 0 covers 152 to 216 and box 1 covers 220 to 284,
// with 4 points between them. Drawing and choiceAt both rely on this value.
constexpr CCoord kBoxStep = 68;
constexpr double kSavedShownSeconds = 3;
const char* const kPageHeadings[] = {"Mouse and Meter", "Graph", "Misc"};

} // namespace

// ---- SetupWindow -----------------------------------------------------------------------------

SetupWindow::SetupWindow(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
    const char* pageText)
    : CControl(size, listener, tag, nullptr), font(font)
{
    setTransparency(true);
    if (!pageText) {
        pages = {"Advanced DSP", "Instance Prefs", "Global Prefs", "About/Credits"};
        return;
    }
    // A last part without its newline is no page.
    const char* start = pageText;
    // Stops at kMaxPages or at the last newline. "A\nB\nC" gives the pages A and B, and an empty
    // line still gives a page with an empty name, which keeps the later row numbers in place.
    // Longer names are cut to fit kMaxNameBytes and the terminator.
    while (pages.size() < size_t(kMaxPages)) {
        const char* end = std::strchr(start, '\n');
        if (!end)
            break;
        std::string name(start, size_t(end - start));
        char bounded[kMaxNameBytes + 1];
        copyUtf8Bounded(bounded, sizeof bounded, name.c_str());
        pages.emplace_back(bounded);
        start = end + 1;
    }
}

// -1 stands for the last page; other indexes are used as given. The listener is not called from
// here, unlike after a click.
void SetupWindow::selectPage(int index)
{
    if (index == -1)
        index = getNumPages() - 1;
    setValue(float(index));
    setDirty(true);
}

// Row 0 starts below a 25 point strip. Each row's rectangle is 23 high in a 25 point step, so row
// 0 covers 26 to 49 and row 1 covers 51 to 74. The selected row gets no rectangle, so what lies
// behind the control shows through and marks it.
void SetupWindow::draw(CDrawContext* context)
{
    if (!context) {
        setDirty(false);
        return;
    }
    const CCoord x = size.left, y = size.top;
    const int selected = int(getValue());
    const int n = getNumPages();
    context->setFillColor(CColor(0x80808080u));
    context->drawRect(CRect(x, y, x + kListWidth, y + kRow), kDrawFilled);
    context->setFillColor(CColor(0x80bea686u));
    for (int r = 0; r < n; ++r)
        if (r != selected)
            context->drawRect(CRect(x, y + 26 + kRow * r, x + kListWidth, y + 49 + kRow * r), kDrawFilled);
    context->setFillColor(CColor(0x80808080u));
    // Fills what is left under the last row, and is skipped when the rows already reach the
    // bottom. With four pages and a height of 200 it covers 126 to 197.
    if (y + 26 + kRow * n < y + size.height() - 3)
        context->drawRect(CRect(x, y + 26 + kRow * n, x + kListWidth, y + size.height() - 3), kDrawFilled);
    for (int r = 0; r < n; ++r)
        controlDrawText(context, CRect(x + 10, y + 25 + kRow * r, x + size.right, y + 50 + kRow * r), font,
            pages[size_t(r)].c_str(), kTextAlignLeft, true, 12, 0, 0xffffff, nullptr, 0, kDefaultGlowColour);
    setDirty(false);
}

CMouseEventResult SetupWindow::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton) || !size.pointInside(where))
        return kMouseEventNotHandled;
    // The subtraction skips the strip above the rows: 60 points down gives 2 - 1 = row 1, and a
    // press within the strip gives -1. Presses outside the rows are still taken, but change
    // nothing.
    const int row = int(std::floor((where.y - size.top) / kRow)) - 1;
    if (row < 0 || row >= getNumPages())
        return kMouseEventHandled;
    // The value is set before the listener is called, so the listener reads the new page from the
    // control.
    setValue(float(row));
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

bool SetupWindow::isTypeOf(const char* className) const
{
    return named(className, "SetupWindow") || CControl::isTypeOf(className);
}

CView* SetupWindow::newCopy() const
{
    return new SetupWindow(*this);
}

// ---- Preferences -----------------------------------------------------------------------------

Preferences::Preferences(const CRect& size, CControlListener* listener, int32_t tag, PlugBase* plug,
    const TrueTypeFont* font, GlobalPreferences* preferences)
    : CControl(size, listener, tag, nullptr), font(font), plug(plug), preferences(preferences)
{
    setTransparency(true);
    setValue(0);
    const int items = preferences ? preferences->getNumItems() : 0;
    int pageCount = 0;
    // The highest page number sets the count, so a page without items in between still gets its
    // heading and its space. Without a preferences object there are no items and the sheet holds
    // only the save row.
    for (int i = 0; i < items; ++i)
        pageCount = std::max(pageCount, preferences->getItemPage(i) + 1);
    pageItemCounts.assign(size_t(pageCount), 0);
    auto isShown = [&](int item) {
        const char* name = preferences->getItemName(item);
        return name && std::strcmp(name, "OpenGL") != 0;
    };
    // Lays the rows out from the top, 24 points per heading and 22 per item. Two pages with two
    // items and one give headings centred at 12 and 80, items at 24, 46 and 92, and a content
    // height of 48 + 66 + 32 = 146. Each entry keeps the item's index in the preferences, as
    // hidden items make the two numberings differ.
    float running = 0;
    for (int page = 0; page < pageCount; ++page) {
        pageHeadings.push_back(running + 12);
        running += float(kHeadingRow);
        for (int i = 0; i < items; ++i) {
            const int itemPage = preferences->getItemPage(i);
            if (itemPage != page || !isShown(i))
                continue;
            ++pageItemCounts[size_t(page)];
            shown.push_back({i, running});
            running += float(kItemRow);
        }
    }
    contentHeight = float(pageCount * kHeadingRow + CCoord(shown.size()) * kItemRow + 32);
}

// Nothing is reset when the time is up: the box reads "Save" again at the first draw after the 3
// seconds.
bool Preferences::isShowingSaved() const
{
    return saved.load() && nowSeconds() - savedAt.load() < kSavedShownSeconds;
}

// With the first box at 152, an x of 151 gives -1 where a plain cast to int would give 0. The gap
// after a box counts as that box: 219 gives 0 and 220 gives 1.
int Preferences::choiceAt(CCoord xFromLeft)
{
    // Floor division: points left of the first box are no choice at all.
    return int(std::floor((xFromLeft - kFirstBox) / kBoxStep));
}

// How far the content is shifted up. Drawing subtracts it and onMouseDown adds it, so both agree
// on where a row is. Content of 400 in a height of 300 at value 0.5 gives 50; content that fits
// gives 0 whatever the value.
CCoord Preferences::contentOffset() const
{
    const CCoord visible = size.height();
    return contentHeight > visible ? (contentHeight - visible) * std::clamp(getValue(), 0.f, 1.f) : 0;
}

// y is the middle of a box 40 high, and x is its left edge or, when centred, its middle. The box
// is far wider than a choice box, so the clip set in draw is what keeps text inside the control.
void Preferences::drawLabelText(CDrawContext* context, CCoord x, CCoord y, const char* text, uint32_t rgb, float scale,
    bool centred)
{
    const CRect box = centred ? CRect(x - 300, y - 20, x + 300, y + 20) : CRect(x, y - 20, x + 600, y + 20);
    // Opaque: the colour comes without an alpha byte.
    controlDrawText(context, box, font, text, centred ? kTextAlignCentre : kTextAlignLeft, true, 10 * scale, 0,
        0xff000000u | (rgb & 0xffffffu), nullptr, 0, kDefaultGlowColour);
}

void Preferences::drawOptionBox(CDrawContext* context, bool selected, CCoord x, CCoord y, const char* text,
    float scale, CCoord width)
{
    const CRect box(x, y + 2, x + width * scale, y + 2 + 18 * scale);
    context->setFillColor(CColor(selected ? 0xffffffffu : 0xff404040u));
    context->drawRect(box, kDrawFilled);
    context->setFrameColor(CColor(0xff000000u));
    context->drawRect(box, kDrawStroked);
    drawLabelText(context, x + width * scale / 2, y + 8, text, selected ? 0x211a5d : 0x000000, scale, true);
}

void Preferences::draw(CDrawContext* context)
{
    if (!context) {
        setDirty(false);
        return;
    }
    // Restores the context's state on return, so the narrowed clip does not reach whatever is
    // drawn next. The clip is needed because rows scrolled out of view are drawn as well.
    CDrawContextStateSaver saver(context);
    CRect clip;
    context->getClipRect(clip);
    clip.bound(size);
    context->setClipRect(clip);
    const CCoord visible = size.height();
    if (contentHeight > visible) {
        const CRect bar(size.right - kScrollBar, size.top, size.right, size.bottom);
        context->setFillColor(CColor(0xff000000u));
        context->drawRect(bar, kDrawFilled);
        context->setFrameColor(CColor(0xff3a3a3au));
        context->drawRect(bar, kDrawStroked);
        const CCoord track = visible - 8;
        // The thumb takes the visible share of the track. For a height of 300 and content of 400
        // the track is 292 and the thumb 219; at value 1 it runs from 77 to 296, 4 points short of
        // the bottom.
        const CCoord length = track * visible / contentHeight;
        const CCoord top = size.top + 4 + (track - length) * std::clamp(getValue(), 0.f, 1.f);
        context->setFillColor(drawingColour(0x5785a6));
        context->drawRect(CRect(bar.left + 4, top, bar.right - 4, top + length), kDrawFilled);
    }
    const CCoord x = size.left;
    const CCoord y = size.top - contentOffset();
    for (size_t page = 0; page < pageHeadings.size(); ++page) {
        // Pages past the third have no heading text, though their space stays.
        const char* heading = page < 3 ? kPageHeadings[page] : "";
        controlDrawText(context, CRect(x + 10, y + pageHeadings[page] - 20, x + 610, y + pageHeadings[page] + 20), font,
            heading, kTextAlignLeft, true, 12, 0, 0xffe0e0e0u, nullptr, 0, kDefaultGlowColour);
    }
    for (const ShownItem& item : shown) {
        const CCoord rowTop = y + item.position;
        drawLabelText(context, x + 10, rowTop + 8, preferences->getItemName(item.item), 0xa68557, 1, false);
        // Read at every draw, so a setting changed elsewhere shows the next time the sheet is
        // drawn.
        const int stored = preferences->getInt(preferences->getItemName(item.item));
        const int choices = preferences->getNumChoices(item.item);
        for (int c = 0; c < choices; ++c) {
            const char* text = preferences->getChoiceText(item.item, c);
            drawOptionBox(context, c == stored, x + kFirstBox + kBoxStep * c, rowTop, text ? text : "", 1, 64);
        }
    }
    // The save row scrolls with the content. onMouseDown tests the same 28 point distance from the
    // content's end, so the two have to change together.
    const CCoord saveTop = y + contentHeight - 28;
    drawLabelText(context, x + 10, saveTop + 8, "Save As Default", 0xa68557, 1, false);
    drawOptionBox(context, false, x + kFirstBox, saveTop, isShowingSaved() ? "Saved" : "Save", 1, 64);
    setDirty(false);
}

void Preferences::saveDefaultPreset()
{
    if (!plug)
        return;
    plugcore::ensureDefaultPresetFolder(*plug);
    const char* path = plug->getDefaultPresetPath();
    void* data = nullptr;
    // In the VST 2 interface false asks for the whole bank rather than one program. The data stays
    // the plug's and is not freed here.
    const VstInt32 length = plug->getChunk(&data, false);
    FILE* file = plugcore::openFileOrAlert(path ? path : "", "wb", true);
    if (!file)
        return;
    bool written = data && length > 0 && std::fwrite(data, 1, size_t(length), file) == size_t(length);
    // fclose comes first in the condition so that the file is closed even after a failed write.
    // Its result counts too, because buffered bytes may fail to reach the disk only at that point.
    // Null or empty data is also treated as a failure.
    written = std::fclose(file) == 0 && written;
    if (!written) {
        // The file opened but its bytes did not all reach it: the same alert as a refused open.
        const std::string title = plugcore::getVendorName() + " : File Access Error";
        const std::string message = std::string("Failed to write to file ") + (path ? path : "") +
            "\nThis is often due to permissions settings\nYour data has not been saved";
        Alerts::instance().add(title.c_str(), message.c_str());
        return;
    }
    // The time is stored before the flag, so a reader that sees the flag set also finds the time
    // that belongs to it.
    savedAt.store(nowSeconds());
    saved.store(true);
}

// The order of the tests decides who gets a press: the scroll strip at the right edge, then the
// save box, then the item rows. The strip is compared in the control's own coordinates, the others
// in content coordinates.
CMouseEventResult Preferences::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    if (where.x >= size.right - kScrollBar) {
        scrolling = true;
        scrollToPosition(where);
        return kMouseEventHandled;
    }
    const CCoord cx = where.x - size.left;
    const CCoord cy = where.y - size.top + contentOffset();
    if (cx >= kFirstBox && cx <= kFirstBox + 64 && cy >= contentHeight - 28 && cy <= contentHeight - 4) {
        saveDefaultPreset();
        setDirty(true);
        return kMouseEventHandled;
    }
    const ShownItem* hit = nullptr;
    // The upper bound is exclusive, so a press on the border between two rows belongs to the lower
    // one.
    for (const ShownItem& item : shown)
        if (cy >= item.position && cy < item.position + kItemRow)
            hit = &item;
    if (hit && preferences) {
        const int choice = choiceAt(cx);
        if (choice >= 0 && choice < preferences->getNumChoices(hit->item)) {
            // The setting is stored before the listener is called. The control's value is still
            // the scroll position, so a listener has to look in the preferences for what changed.
            preferences->setInt(preferences->getItemName(hit->item), choice);
            if (listener)
                listener->valueChanged(this);
            setDirty(true);
        }
    }
    return kMouseEventHandled;
}

// Moves count only after a press on the scroll strip. The pointer may then leave the strip, as
// only its height is used.
CMouseEventResult Preferences::onMouseMoved(CPoint& where, const CButtonState&)
{
    if (!scrolling)
        return kMouseEventNotHandled;
    scrollToPosition(where);
    return kMouseEventHandled;
}

CMouseEventResult Preferences::onMouseUp(CPoint&, const CButtonState&)
{
    scrolling = false;
    return kMouseEventHandled;
}

bool Preferences::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons)
{
    return onWheel(where, kMouseWheelAxisY, distance, buttons);
}

bool Preferences::onWheel(const CPoint&, const CMouseWheelAxis& axis, const float& distance, const CButtonState&)
{
    if (axis != kMouseWheelAxisY)
        return false;
    // One unit of distance moves a tenth of the whole scroll range, with a positive distance going
    // towards the top: 0.5 becomes 0.4.
    setValue(std::clamp(getValue() - 0.1f * distance, 0.f, 1.f));
    setDirty(true);
    return true;
}

void Preferences::scrollToPosition(const CPoint& where)
{
    const CCoord visible = size.height();
    // Content that fits leaves the value alone, and a height of 8 or less would make the divisor
    // below zero or negative. With a height of 300, a pointer 150 points down gives 146 / 292 =
    // 0.5.
    if (contentHeight <= visible || visible <= 8)
        return;
    setValue(std::clamp(float((where.y - (size.top + 4)) / (visible - 8)), 0.f, 1.f));
    setDirty(true);
}

bool Preferences::isTypeOf(const char* className) const
{
    return named(className, "Preferences") || CControl::isTypeOf(className);
}
