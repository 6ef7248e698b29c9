/*
 * Shows a cJSON tree of settings as a scrolling list of rows and lets the mouse edit it.
 * layoutRows flattens the tree into parallel vectors of node pointers and y positions, and drawing
 * and hit testing work from those, so it has to run again when nodes come or go. An edit is
 * written straight into the tree and then reported through changed(). Menus, the number field and
 * the colour picker are separate views placed in the parent container; they answer through
 * valueChanged, which finds its target by the index stored when the helper was opened.
 * UIGraphPreferences reuses this for one category, with items side by side.
 */
#include "UIPreferences.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include <locale.h>
#include <stdlib.h>

#include <cJSON.h>

#include "CDIB.h"
#include "CDrawContext.h"
#include "COptionMenu.h"
#include "CTextEdit.h"
#include "CViewContainer.h"
#include "ColourPicker.h"
#include "ControlSettings.h"
#include "ControlText.h"
#include "FileHelpers.h"
#include "StateChunk.h"
#include "UISettings.h"

namespace {

bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

// Frees a whole tree, children included, so a node once attached to a held root must not be
// deleted by itself.
struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// A number the user typed, read the same in every locale; false when the text starts with none.
bool readTypedNumber(const std::string& text, double& out)
{
    // Made on the first call and kept. Plain strtod follows the current locale, where a decimal
    // comma would make "0.5" read as 0; it serves only if the "C" locale can't be made.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const char* start = text.c_str();
    char* end = nullptr;
    const double v = cLocale ? strtod_l(start, &end, cLocale) : std::strtod(start, &end);
    // No digits read leaves end at start, and strtod also accepts "inf" and "nan", which are
    // refused here. Text after the number is ignored, so "12 dB" gives 12. On false, out keeps its
    // old value.
    if (end == start || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

const cJSON* valueOf(const cJSON* item)
{
    return cJSON_GetObjectItemCaseSensitive(item, "value");
}

// The key's presence is what hides an item: "hidden" set to false hides it too.
bool isHidden(const cJSON* item)
{
    return cJSON_GetObjectItemCaseSensitive(item, "hidden") != nullptr;
}

// Reads the number by which copyCategoryValues pairs items of different categories. False, with
// out unchanged, when the entry is missing or not a number.
bool categoryNumber(const cJSON* item, double& out)
{
    const cJSON* n = cJSON_GetObjectItemCaseSensitive(item, "category");
    if (!cJSON_IsNumber(n))
        return false;
    out = n->valuedouble;
    return true;
}

// The object under key, made (or put in place of a value that is no object) when missing.
cJSON* objectUnder(cJSON* parent, const char* key)
{
    cJSON* child = cJSON_GetObjectItemCaseSensitive(parent, key);
    if (cJSON_IsObject(child))
        return child;
    cJSON* made = cJSON_CreateObject();
    // Replacing deletes the old value, so child must not be used after this. The parent owns the
    // new object; the returned pointer lasts as long as the parent keeps it.
    if (child)
        cJSON_ReplaceItemInObjectCaseSensitive(parent, key, made);
    else
        cJSON_AddItemToObject(parent, key, made);
    return made;
}

// Hands item over to parent and deletes the value it replaces. A plain add for a key already there
// would leave two entries of that name, and a lookup would go on finding the first.
void replaceOrAdd(cJSON* parent, const char* key, cJSON* item)
{
    if (cJSON_GetObjectItemCaseSensitive(parent, key))
        cJSON_ReplaceItemInObjectCaseSensitive(parent, key, item);
    else
        cJSON_AddItemToObject(parent, key, item);
}

// The typed-number field: hides itself when typing ends.
class NumberField : public CTextEdit {
public:
    NumberField(const CRect& size, CControlListener* listener, int32_t tag) : CTextEdit(size, listener, tag)
    {
        setFont("Helvetica", 11);
        setHoriAlign(kCenterText);
        setFontColor(CColor(0xFF000000u));
        setBackColor(CColor(0xFFFFFFFFu));
    }
    // Runs when typing ends; openNumberEdit makes the field visible again for the next item.
    void looseFocus() override
    {
        CTextEdit::looseFocus();
        setVisible(false);
    }
};

constexpr uint32_t kCategoryColour = 0xFFE0E0E0;  // text colours 0xAARRGGBB
constexpr uint32_t kNameColour = 0xFFB0B0B0;
constexpr uint32_t kValueColour = 0xFF87A7BF;
constexpr uint32_t kCurrentColour = 0xFFFFFFFF;
const CColor kButtonFrame(0xFF3A3A3Au);
const CColor kButtonMark = CColor::fromRGBA(0x57, 0x85, 0xA6);
const CColor kTrackFill(0xFF000000u);
const CColor kTrackFrame(0xFF3A3A3Au);
// 0x5785A6 as a context colour, drawn opaque so that the thumb shows.
const CColor kThumb(0xFF000000u | 0x5785A6u);

// The fill goes first so that the frame's line stays visible on top of it. With filled false the
// fill colour is ignored and the background shows through.
void fillAndFrame(CDrawContext* context, const CRect& rect, CColor fill, CColor frame, bool filled)
{
    if (filled) {
        context->setFillColor(fill);
        context->drawRect(rect, kDrawFilled);
    }
    context->setFrameColor(frame);
    context->setLineWidth(1);
    context->drawRect(rect, kDrawStroked);
}

// Points down, 7 wide and 4 high, with x as its left edge: at x 100 and centreY 50 it spans 100 to
// 107 and 48 to 52.
void drawTriangle(CDrawContext* context, double x, double centreY)
{
    const CPoint points[3] = {{x, centreY - 2}, {x + 7, centreY - 2}, {x + 3.5, centreY + 2}};
    context->setFillColor(CColor::fromRGBA(0x87, 0xA7, 0xBF));
    context->drawPolygon(points, 3, kDrawFilled);
}

// The panel's background, then what body draws clipped to the panel.
template <class Body>
void drawClipped(CDrawContext* context, CBitmap* background, const CRect& size, Body&& body)
{
    if (background)
        background->draw(context, size);
    // Puts the context's earlier clip back when this function returns.
    CDrawContextStateSaver saver(context);
    CRect clip;
    context->getClipRect(clip);
    // Intersects with the clip already in force instead of replacing it, so a partial redraw does
    // not spread outside its region.
    clip.bound(size);
    context->setClipRect(clip);
    body();
}

// The picker with its top left at (left, top), moved as far as it must to lie inside area.
CRect pickerInside(double left, double top, const CRect& area)
{
    constexpr double w = UIPreferences::kPickerWidth, h = UIPreferences::kPickerHeight;
    // The right limit is applied before the left one, so in an area narrower than the picker the
    // left edge wins; the next line does the same for the top.
    left = std::max(area.left, std::min(left, area.right - w));
    top = std::max(area.top, std::min(top, area.bottom - h));
    return CRect(left, top, left + w, top + h);
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

UIPreferences::UIPreferences(const CRect& size, int32_t tag, CControlListener* listener, DefaultPresetAccess access,
    const TrueTypeFont* f, cJSON* newTree, CDIB* backgroundBitmap)
    : nControl(size, listener, tag, nullptr), background(backgroundBitmap), font(f), plug(std::move(access))
{
    // The panel holds its own reference to the bitmap, given back in the destructor.
    if (background)
        background->remember();
    // Each helper has this panel as its listener, so its answer arrives in valueChanged. The
    // reference from new stays with the panel until the destructor, whatever container the view is
    // in meanwhile.
    valuesMenu = new COptionMenu(size, this, tag, nullptr, nullptr, kCheckStyle);
    defaultsMenu = new COptionMenu(size, this, tag);
    copyMenu = new COptionMenu(size, this, tag);
    numberEdit = new NumberField(size, this, tag);
    picker = new nColourPicker(CRect(0, 0, kPickerWidth, kPickerHeight), this, kPickerTag, font);
    closer = new nPickerCloser(this, kCloserTag);
    hexText = new nColourPickerText(CRect(0, 0, 58, 18), this, kHexTextTag, font);
    for (CView* view :
        std::initializer_list<CView*>{valuesMenu, defaultsMenu, copyMenu, numberEdit, picker, closer, hexText})
        view->setVisible(false);
    // Comes after the helpers exist, since setting a tree closes the picker views. During
    // construction the call to layoutRows is this class's own, not a derived one.
    setTree(newTree);
    // The order of these entries fixes the results 0, 1 and 2 that valueChanged switches on.
    copyMenu->addEntry("Copy All Settings");
    copyMenu->addEntry("Paste All Settings");
    copyMenu->addEntry("Propagate to All Graph Types");
}

// Drops only the panel's own references. The container's references are separate ones, taken in
// attached and given back in removed.
UIPreferences::~UIPreferences()
{
    for (CView* view : std::initializer_list<CView*>{valuesMenu, defaultsMenu, copyMenu, numberEdit, picker, closer,
             hexText})
        if (view)
            view->forget();
    if (background)
        background->forget();
}

// Takes a tree that stays the caller's: the panel edits it but does not delete it, so it has to
// outlive its use here. Passing the same pointer again does nothing, neither a new layout nor new
// defaults.
void UIPreferences::setTree(cJSON* newTree)
{
    if (newTree == tree)
        return;
    closePicker();
    // These indexes point into the old rows and would name other items after the new layout.
    draggedItem = typedItem = -1;
    tree = newTree;
    for (cJSON* category = tree ? tree->child : nullptr; category; category = category->next)
        for (cJSON* item = cJSON_IsObject(category) ? category->child : nullptr; item; item = item->next) {
            const cJSON* value = valueOf(item);
            // The number an item arrives with becomes its "default" entry: a value of 3 is stored
            // as default 3 and stays so while the value is edited. This changes the item's
            // children, not the sibling chain the loop walks.
            if (cJSON_IsNumber(value))
                replaceOrAdd(item, "default", cJSON_CreateNumber(value->valuedouble));
        }
    layoutRows();
    setDirty(true);
}

void UIPreferences::setFilter(bool on)
{
    filter = on;
    layoutRows();
    setDirty(true);
}

// Rebuilds all the rows. items, itemY and itemCategory run in parallel, as do categories and
// categoryY. The y values count from the top of the content, without scroll or panel position, so
// scrolling needs no new layout. The pointers are borrowed from the tree.
void UIPreferences::layoutRows()
{
    items.clear();
    itemY.clear();
    itemCategory.clear();
    categories.clear();
    categoryY.clear();
    int y = 0;
    for (cJSON* category = tree ? tree->child : nullptr; category; category = category->next) {
        if (!cJSON_IsObject(category) || !category->string)
            continue;
        // With the filter on, only these two categories get rows; the others stay in the tree and
        // still take part in copying and saving.
        if (filter && std::strcmp(category->string, "Meters") != 0 && std::strcmp(category->string, "Misc") != 0)
            continue;
        categories.push_back(category);
        categoryY.push_back(y);
        y += kHeaderHeight;
        for (cJSON* item = category->child; item; item = item->next) {
            if (!cJSON_IsObject(item) || isHidden(item))
                continue;
            items.push_back(item);
            itemY.push_back(y);
            // The category was pushed just above, so its index is the last one.
            itemCategory.push_back(int(categories.size()) - 1);
            y += kRowHeight;
        }
    }
    contentHeight = y;
    // Clamps the old position again, as the content may have become shorter than it was scrolled.
    setScroll(scroll);
}

// ---- scrolling -------------------------------------------------------------------------------

void UIPreferences::setScroll(double value)
{
    // Content 500 high in a panel of 200 can scroll from 0 to 300. Content that fits would give a
    // negative limit, so it is raised to 0, which also keeps clamp's bounds in order.
    const double most = std::max(0.0, double(contentHeight) - size.height());
    scroll = std::isfinite(value) ? std::clamp(value, 0.0, most) : 0.0;
    setDirty(true);
}

// An empty rectangle means that everything fits and there is no scroll bar; drawing, clicks and
// the wheel all test for that.
CRect UIPreferences::scrollTrack() const
{
    if (contentHeight <= size.height())
        return CRect();
    return CRect(size.right - kScrollBarWidth, size.top, size.right, size.bottom);
}

CRect UIPreferences::scrollThumb() const
{
    const CRect track = scrollTrack();
    if (track.isEmpty())
        return CRect();
    const double h = size.height();
    // The thumb's share of the track is the panel's share of the content, but at least 10. With h
    // 200 and content 800 it is 50 high; at scroll 300 of a range of 600 it sits half way down the
    // 150 left over, 75 below the top.
    const double thumb = std::max(10.0, h * h / contentHeight);
    const double range = contentHeight - h;
    const double top = track.top + (range > 0 ? scroll / range : 0) * (h - thumb);
    return CRect(track.left + 2, top, track.right - 2, top + thumb);
}

// ---- geometry --------------------------------------------------------------------------------

int UIPreferences::categoryOf(int item) const
{
    // The index of the item's category in categories, or -1 for an index outside the rows.
    return item >= 0 && size_t(item) < itemCategory.size() ? itemCategory[size_t(item)] : -1;
}

// The index must be a valid row, as it is not checked. The result is in the panel's own coordinate
// system, with the scroll taken off, and may lie outside the panel.
CRect UIPreferences::nameRect(int item) const
{
    const double top = size.top + itemY[size_t(item)] - scroll;
    return CRect(size.left + kNameX, top, size.left + kValueX - 2, top + kRowHeight);
}

CRect UIPreferences::valueRect(int item) const
{
    const double top = size.top + itemY[size_t(item)] - scroll;
    // The scroll bar's width is kept free even when no bar shows, so values don't shift as rows
    // are filtered.
    return CRect(size.left + kValueX, top, size.right - kScrollBarWidth, top + kRowHeight);
}

// Turns the point back into content coordinates and looks for the row holding it. Rows are half
// open, so a shared edge belongs to the lower row. Only y counts: callers check x themselves.
int UIPreferences::itemAt(const CPoint& where) const
{
    const double y = where.y - size.top + scroll;
    for (size_t i = 0; i < items.size(); ++i)
        if (y >= itemY[i] && y < itemY[i] + kRowHeight)
            return int(i);
    return -1;
}

int UIPreferences::headerAt(const CPoint& where) const
{
    const double y = where.y - size.top + scroll;
    for (size_t c = 0; c < categories.size(); ++c)
        if (y >= categoryY[c] && y < categoryY[c] + kHeaderHeight)
            return int(c);
    return -1;
}

// Below the limit the choices are buttons side by side, otherwise one button with a menu. Drawing
// and clicking both ask here, so they agree on what is on screen.
bool UIPreferences::showsChoiceButtons(const cJSON* item) const
{
    return getUIPrefChoiceCount(item) < kShortChoiceLimit;
}

CRect UIPreferences::pickerRectFor(const CPoint& click) const
{
    // Centred on the click and kept inside the panel.
    return pickerInside(click.x - kPickerWidth / 2.0, click.y - kPickerHeight / 2.0, size);
}

// ---- drawing ---------------------------------------------------------------------------------

void UIPreferences::drawText(CDrawContext* context, const CRect& rect, const char* text, int align, float textSize,
    uint32_t colour)
{
    if (text && *text)
        controlDrawText(context, rect, font, text, align, true, textSize, 0, colour, nullptr, 0, kDefaultGlowColour);
}

std::string UIPreferences::unitText(const cJSON* item, bool zoomStyle) const
{
    const cJSON* unit = cJSON_GetObjectItemCaseSensitive(item, "unit");
    const char* unitName = cJSON_IsString(unit) ? unit->valuestring : "";
    // Only the item named exactly "Zoom" gets a decimal, and only in zoom style: 1.26 with unit
    // "x" gives "1.3 x", otherwise "1 x".
    const int decimals = zoomStyle && item->string && std::strcmp(item->string, "Zoom") == 0 ? 1 : 0;
    char text[128];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, getUIPrefValue(item), unitName);
    return text;
}

void UIPreferences::drawValue(CDrawContext* context, const cJSON* item, const CRect& rect, bool zoomStyle)
{
    const double top = rect.top + 2, bottom = rect.top + 20;
    // A panel narrower than the value column would give a negative width; with 0 the buttons
    // shrink to nothing instead of turning inside out.
    const double widest = std::max(0.0, rect.width());
    switch (uiPrefKind(item)) {
    case UIPrefKind::Choice: {
        const int count = getUIPrefChoiceCount(item);
        const int current = int(getUIPrefValue(item));
        if (showsChoiceButtons(item)) {
            for (int k = 0; k < count; ++k) {
                // Button k starts k steps from the left. onMouseDown divides by the same
                // kChoiceStep, so the two must change together.
                const CRect button(rect.left + kChoiceStep * k, top, rect.left + kChoiceStep * k + kChoiceWidth, bottom);
                fillAndFrame(context, button, kButtonMark, kButtonFrame, k == current);
                drawText(context, button, getUIPrefChoice(item, k), kTextAlignCentre, 10,
                    k == current ? kCurrentColour : kValueColour);
            }
        } else {
            const CRect button(rect.left, top, rect.left + std::min(130.0, widest), bottom);
            fillAndFrame(context, button, kButtonMark, kButtonFrame, false);
            // The text stops 10 short of the right edge to leave room for the triangle, which is 7
            // wide.
            drawText(context, CRect(button.left, top, button.right - 10, bottom), getUIPrefChoice(item, current),
                kTextAlignCentre, 10, kValueColour);
            drawTriangle(context, button.right - 10, (top + bottom) / 2);
        }
        break;
    }
    case UIPrefKind::Unit: {
        const CRect button(rect.left, top, rect.left + std::min(100.0, widest), bottom);
        fillAndFrame(context, button, kButtonMark, kButtonFrame, false);
        drawText(context, button, unitText(item, zoomStyle).c_str(), kTextAlignCentre, 10, kValueColour);
        break;
    }
    case UIPrefKind::Colour: {
        const CRect swatch(rect.left, top, rect.left + std::min(double(kSwatchRight - kValueX), widest), bottom);
        // The stored colour word has no alpha, so it is set to opaque here.
        fillAndFrame(context, swatch, CColor(0xFF000000u | uint32_t(getUIPrefValue(item))), CColor(0xFF000000u),
            true);
        break;
    }
    // Only shown: a click on the value does nothing, though a click with a reset modifier still
    // writes the default.
    case UIPrefKind::Plain: {
        char text[64];
        std::snprintf(text, sizeof text, "%g", getUIPrefValue(item));
        drawText(context, rect, text, kTextAlignLeft, 10, kValueColour);
        break;
    }
    }
}

void UIPreferences::drawRows(CDrawContext* context)
{
    for (size_t c = 0; c < categories.size(); ++c) {
        const double top = size.top + categoryY[c] - scroll;
        // Only headers wholly outside the panel are skipped; one partly inside is drawn in full
        // and cut by the clip.
        if (top + kHeaderHeight < size.top || top > size.bottom)
            continue;
        drawText(context, CRect(size.left + kNameX, top, size.left + kHeaderButtonX, top + kHeaderHeight),
            categories[c]->string, kTextAlignLeft, 12, kCategoryColour);
        drawTriangle(context, size.left + kHeaderButtonX, top + kHeaderHeight / 2.0);
        // Matches the click test in onMouseDown, which takes presses to the right of
        // kDefaultsMenuX as meant for this button.
        const CRect button(size.left + kDefaultsMenuX + 1, top + 4, size.left + kDefaultsMenuX + 91, top + 20);
        fillAndFrame(context, button, kButtonMark, kButtonFrame, false);
        drawText(context, button, "Load/Save...", kTextAlignCentre, 10, kValueColour);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const CRect name = nameRect(int(i));
        if (name.bottom < size.top || name.top > size.bottom)
            continue;
        drawText(context, name, items[i]->string, kTextAlignLeft, 11, kNameColour);
        drawValue(context, items[i], valueRect(int(i)), false);
    }
}

void UIPreferences::draw(CDrawContext* context)
{
    drawClipped(context, background, size, [&] {
        drawRows(context);
        // The bar is drawn after the rows so that it covers whatever reaches under it.
        const CRect track = scrollTrack();
        if (!track.isEmpty()) {
            fillAndFrame(context, track, kTrackFill, kTrackFrame, true);
            context->setFillColor(kThumb);
            context->drawRect(scrollThumb(), kDrawFilled);
        }
    });
    setDirty(false);
}

// ---- mouse -----------------------------------------------------------------------------------

void UIPreferences::changed()
{
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
}

CMouseEventResult UIPreferences::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The scroll bar is tested first because headerAt and itemAt look only at y; otherwise a press
    // on the bar would act on the row beside it.
    const CRect track = scrollTrack();
    if ((buttons & kLButton) && !track.isEmpty() && track.pointInside(where)) {
        const CRect thumb = scrollThumb();
        if (!thumb.pointInside(where)) {
            // A jump: the thumb centres on the click.
            const double h = size.height(), range = contentHeight - h;
            // With h 200, content 800 and a thumb of 50, a press 100 below the top gives (100 -
            // 25) / 150 * 600 = 300. The guard below avoids dividing by zero when the thumb fills
            // the track.
            const double travel = h - thumb.height();
            if (travel > 0)
                setScroll((where.y - size.top - thumb.height() / 2) / travel * range);
        }
        // A jump also goes on as a drag, measured from the position just set.
        scrollDragging = true;
        scrollDragStartY = where.y;
        scrollDragStartValue = scroll;
        return kMouseEventHandled;
    }
    const int header = headerAt(where);
    if (header >= 0) {
        if (buttons & (kRButton | kApple))
            openCopyMenu(header, where);
        else if ((buttons & kLButton) && where.x - size.left > kDefaultsMenuX)
            openDefaultsMenu(header, where);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    const int index = itemAt(where);
    if (index < 0)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    cJSON* item = items[size_t(index)];
    // Tested before the value column, so a modifier click on the item's name resets it as well.
    if (holdsModifier(buttons, altModifier) || holdsModifier(buttons, resetModifier)) {
        setUIPrefValue(item, getUIPrefDefault(item));
        changed();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    const CRect value = valueRect(index);
    if (where.x < value.left || where.x >= value.right)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    switch (uiPrefKind(item)) {
    case UIPrefKind::Choice:
        if (showsChoiceButtons(item)) {
            // x is not left of value.left here, so the quotient is never negative. The gap after a
            // button counts as that button; were the step 30, a click 65 in would choose 2. Beyond
            // the last button nothing is chosen.
            const int choice = int((where.x - value.left) / kChoiceStep);
            if (choice < getUIPrefChoiceCount(item)) {
                setUIPrefValue(item, choice);
                changed();
            }
        } else {
            openValuesMenu(index, where);
        }
        break;
    case UIPrefKind::Unit:
        if (buttons & kDoubleClick) {
            openNumberEdit(index);
            break;
        }
        // Keeps where the drag began and the value it had; onMouseMoved works out each new value
        // from these two.
        draggedItem = index;
        dragStartY = where.y;
        dragStartValue = getUIPrefValue(item);
        return kMouseEventHandled;
    case UIPrefKind::Colour:
        openPicker(index, where);
        break;
    case UIPrefKind::Plain:
        break;
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult UIPreferences::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (scrollDragging) {
        const double h = size.height(), travel = h - scrollThumb().height();
        // Moving over the whole free track scrolls the whole range: with travel 150 and range 600,
        // 15 down scrolls 60. It counts from the start of the drag, so rounding and clamping don't
        // build up.
        if (travel > 0)
            setScroll(scrollDragStartValue + (where.y - scrollDragStartY) / travel * (contentHeight - h));
        return kMouseEventHandled;
    }
    if (draggedItem >= 0 && size_t(draggedItem) < items.size() && (buttons & kLButton)) {
        cJSON* item = items[size_t(draggedItem)];
        double min = 0, max = 0;
        if (getUIPrefRange(item, min, max)) {
            const double before = getUIPrefValue(item);
            // 200 pixels cover the full range and up increases: in a range of 0 to 10, 20 pixels
            // up adds 1 to the starting value.
            setUIPrefValue(item, dragStartValue + (dragStartY - where.y) * (max - min) / 200.0);
            // Reads the value back, so the listener is told only when what is stored really
            // differs from before.
            if (getUIPrefValue(item) != before)
                changed();
        }
        return kMouseEventHandled;
    }
    return kMouseEventNotHandled;
}

// Ends either kind of drag; a move after this is not handled.
CMouseEventResult UIPreferences::onMouseUp(CPoint&, const CButtonState&)
{
    scrollDragging = false;
    draggedItem = -1;
    return kMouseEventHandled;
}

bool UIPreferences::onWheel(const CPoint& where, const float& distance, const CButtonState&)
{
    // Returns false when there is nothing to scroll, leaving the wheel unused. A NaN or infinite
    // distance is refused here, as setScroll would turn it into a jump to the top.
    if (scrollTrack().isEmpty() || !std::isfinite(distance))
        return false;
    setScroll(scroll - double(distance) * kRowHeight);
    return true;
}

// ---- menus, typing and picking ---------------------------------------------------------------

void UIPreferences::openMenu(COptionMenu* menu, const CPoint& where)
{
    // The popup opens at the menu's lower left: put that at the click.
    const double x = where.x - menuShift();
    // A rectangle of 1 by 1 whose lower left is the click, less menuShift() in x.
    menu->setViewSize(CRect(x, where.y - 1, x + 1, where.y), false);
    // Taking the focus is what pops the menu up. The callers store menuItem or menuCategory first,
    // since the choice may come back before this returns.
    menu->takeFocus();
}

void UIPreferences::openValuesMenu(int index, const CPoint& where)
{
    const cJSON* item = items[size_t(index)];
    menuItem = index;
    valuesMenu->removeAllEntry();
    for (int k = 0; k < getUIPrefChoiceCount(item); ++k) {
        const char* title = getUIPrefChoice(item, k);
        // A missing title still gets an entry: an entry's position is the value stored when it is
        // chosen, so skipping one would shift the rest.
        valuesMenu->addEntry(title ? title : "");
    }
    valuesMenu->setValue(float(getUIPrefValue(item)));
    openMenu(valuesMenu, where);
}

void UIPreferences::openCopyMenu(int category, const CPoint& where)
{
    menuCategory = category;
    openMenu(copyMenu, where);
}

void UIPreferences::openDefaultsMenu(int category, const CPoint& where)
{
    menuCategory = category;
    const char* name = categories[size_t(category)]->string;
    char text[300];
    defaultsMenu->removeAllEntry();
    std::snprintf(text, sizeof text, "Save settings for %s as default", name);
    defaultsMenu->addEntry(text);
    std::snprintf(text, sizeof text, "Restore settings for %s to default", name);
    defaultsMenu->addEntry(text);
    // The separator takes position 2, which is why the two entries below it come back as 3 and 4.
    defaultsMenu->addSeparator();
    defaultsMenu->addEntry("Save all UI settings as Default");
    defaultsMenu->addEntry("Restore all UI settings to Default");
    openMenu(defaultsMenu, where);
}

void UIPreferences::openNumberEdit(int index)
{
    typedItem = index;
    const CRect value = valueRect(index);
    // The same box as the unit button that drawValue draws, so the field covers it exactly.
    numberEdit->setViewSize(CRect(value.left, value.top + 2, value.left + std::min(100.0, value.width()), value.top + 20));
    char text[64];
    // %g gives six significant digits and no unit, so 0.1234567 is offered as 0.123457.
    std::snprintf(text, sizeof text, "%g", getUIPrefValue(items[size_t(index)]));
    numberEdit->setText(text);
    numberEdit->setVisible(true);
    numberEdit->takeFocus();
}

void UIPreferences::openPicker(int index, const CPoint& where)
{
    pickedItem = index;
    const CRect box = pickerRectFor(where);
    // Covers the whole parent, so a click anywhere beside the picker closes it. Without a parent
    // container it covers just the panel.
    closer->setViewSize(helperParent ? CRect(0, 0, helperParent->getWidth(), helperParent->getHeight()) : size);
    picker->setViewSize(box);
    // The picker gets the colour before the hex text below reads it back from the picker.
    picker->setColour(uint32_t(getUIPrefValue(items[size_t(index)])));
    closer->setVisible(true);
    picker->setVisible(true);
    if (hexText) {
        hexText->setViewSize(CRect(box.left + 220, box.top + 138, box.left + 278, box.top + 156));
        hexText->setValue(float(picker->getColour()));
        hexText->setVisible(true);
    }
    setDirty(true);
}

void UIPreferences::closePicker()
{
    // With no picked item, a late report from the picker or the hex text changes nothing.
    pickedItem = -1;
    for (CView* view : std::initializer_list<CView*>{picker, closer, hexText})
        if (view)
            view->setVisible(false);
    setDirty(true);
}

// Receives the answers of all the helpers. The stored indexes are checked against the present rows
// each time, because the rows may have been laid out again since the helper was opened.
void UIPreferences::valueChanged(CControl* control)
{
    if (!control)
        return;
    if (control == valuesMenu) {
        const int chosen = valuesMenu->getLastResult();
        // A negative result means nothing was chosen.
        if (chosen >= 0 && menuItem >= 0 && size_t(menuItem) < items.size()) {
            setUIPrefValue(items[size_t(menuItem)], chosen);
            changed();
        }
    } else if (control == copyMenu) {
        if (menuCategory < 0 || size_t(menuCategory) >= categories.size())
            return;
        cJSON* category = categories[size_t(menuCategory)];
        switch (copyMenu->getLastResult()) {
        case 0:
            // Remembers just the name, so a paste takes the values the source has at that moment,
            // not those at the time of copying.
            copiedCategory = category->string ? category->string : "";
            break;
        case 1:
            if (!copiedCategory.empty()) {
                copyCategoryValues(cJSON_GetObjectItemCaseSensitive(tree, copiedCategory.c_str()), category);
                changed();
            }
            break;
        case 2:
            // Walks the tree and not categories, so categories hidden by the filter are changed
            // too.
            for (cJSON* other = tree ? tree->child : nullptr; other; other = other->next)
                if (other != category && cJSON_IsObject(other))
                    copyCategoryValues(category, other);
            changed();
            break;
        default:
            break;
        }
    } else if (control == defaultsMenu) {
        if (menuCategory < 0 || size_t(menuCategory) >= categories.size())
            return;
        cJSON* category = categories[size_t(menuCategory)];
        switch (defaultsMenu->getLastResult()) {
        case 0: saveDefaults(category); break;
        case 1: restoreDefaults(category); break;
        case 3: saveDefaults(nullptr); break;
        case 4: restoreDefaults(nullptr); break;
        default: break;
        }
    } else if (control == numberEdit) {
        double typed = 0;
        // Text that is no number leaves the item as it was.
        if (typedItem >= 0 && size_t(typedItem) < items.size() && readTypedNumber(numberEdit->getText(), typed)) {
            setUIPrefValue(items[size_t(typedItem)], typed);
            changed();
        }
        typedItem = -1;
    } else if (control == picker) {
        // The picker reports a click on its swatch as a negative value, which asks to be closed.
        if (picker->getValue() < 0) {
            closePicker();
        } else if (pickedItem >= 0 && size_t(pickedItem) < items.size()) {
            setUIPrefValue(items[size_t(pickedItem)], picker->getColour());
            if (hexText)
                hexText->setValue(float(picker->getColour()));
            changed();
        }
    } else if (control == closer) {
        closePicker();
    } else if (control == hexText) {
        if (pickedItem >= 0 && size_t(pickedItem) < items.size()) {
            // The reverse of the picker's branch: the typed colour goes to the picker and into the
            // tree, so both views and the setting agree.
            const uint32_t word = hexText->getColour();
            picker->setColour(word);
            setUIPrefValue(items[size_t(pickedItem)], word);
            changed();
        }
    }
}

// Pairs items by their "category" number, not by name or position: a target numbered 3 takes the
// value of the first source numbered 3 that has a numeric value. Targets without a partner keep
// theirs.
void UIPreferences::copyCategoryValues(const cJSON* from, cJSON* to)
{
    if (!cJSON_IsObject(from) || !cJSON_IsObject(to) || from == to)
        return;
    for (cJSON* target = to->child; target; target = target->next) {
        double number = 0;
        if (!cJSON_IsObject(target) || !categoryNumber(target, number))
            continue;
        for (const cJSON* source = from->child; source; source = source->next) {
            double other = 0;
            if (cJSON_IsObject(source) && categoryNumber(source, other) && other == number
                && cJSON_IsNumber(valueOf(source))) {
                setUIPrefValue(target, getUIPrefValue(source));
                break;
            }
        }
    }
}

// ---- defaults --------------------------------------------------------------------------------

namespace {

// The plug-in's default preset as a JSON tree; null when there is none or it does not read.
Json readDefaultPreset(const DefaultPresetAccess& plug, std::string& path)
{
    const char* p = plug.path ? plug.path() : nullptr;
    if (!p || !*p)
        return nullptr;
    path = p;
    // A preset that does not exist yet is first written from the plug-in's present bank, then read
    // back below like any other.
    if (!plugcore::pathExists(p) && plugcore::canCreateMissingFile(p) && plug.bankChunk) {
        const std::string chunk = plug.bankChunk();
        if (!chunk.empty())
            plugcore::writeWholeFile(p, chunk.data(), chunk.size());
    }
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return nullptr;
    std::string bytes;
    char buffer[65536];
    // The last block is usually short, so read fails on it; gcount still tells how many bytes came
    // and keeps the tail from being lost.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        bytes.append(buffer, size_t(file.gcount()));
        // Checked as the bytes come in, so an oversized file is given up early instead of being
        // loaded whole.
        if (bytes.size() > plugcore::kMaxStateTextSize)
            return nullptr;
    }
    // text is only a view, so the buffers it may point into, bytes and inflated, have to live
    // until the parse is done.
    std::unique_ptr<char[]> inflated;
    std::string_view text;
    if (!plugcore::unpackStateChunk(bytes.data(), bytes.size(), inflated, text))
        return nullptr;
    Json root(cJSON_ParseWithLength(text.data(), text.size()));
    return cJSON_IsObject(root.get()) ? std::move(root) : nullptr;
}

} // namespace

// Null stores the whole tree, otherwise just the one category under its name. The preset is read,
// changed and written back, so its other contents are kept. If it can't be read, nothing is
// written.
void UIPreferences::saveDefaults(const cJSON* category)
{
    if (!tree)
        return;
    std::string path;
    Json root = readDefaultPreset(plug, path);
    if (!root)
        return;
    cJSON* settings = objectUnder(root.get(), "settings");
    // A deep copy goes in, because root deletes all it holds on return and the panel still uses
    // the original nodes.
    if (category && category->string)
        replaceOrAdd(objectUnder(settings, "uiprefs"), category->string, cJSON_Duplicate(category, true));
    else
        replaceOrAdd(settings, "uiprefs", cJSON_Duplicate(tree, true));
    char* text = cJSON_PrintUnformatted(root.get());
    if (!text)
        return;
    // The preset's bytes are the text with its terminating zero.
    plugcore::writeWholeFile(path.c_str(), text, std::strlen(text) + 1);
    // cJSON allocated this text, so its own free function releases it.
    cJSON_free(text);
}

void UIPreferences::restoreDefaults(cJSON* category)
{
    if (!tree)
        return;
    std::string path;
    Json root = readDefaultPreset(plug, path);
    if (!root)
        return;
    // A lookup in a null object gives null, so a preset without "settings" ends at the check
    // below.
    const cJSON* saved = cJSON_GetObjectItemCaseSensitive(
        cJSON_GetObjectItemCaseSensitive(root.get(), "settings"), "uiprefs");
    if (!cJSON_IsObject(saved))
        return;
    // The saved values are merged into the live tree, so the panel goes on with the same tree
    // pointer.
    if (category && category->string)
        mergeUIPrefsCategory(cJSON_GetObjectItemCaseSensitive(saved, category->string), category);
    else
        mergeUIPrefs(saved, tree);
    changed();
}

// ---- tree membership -------------------------------------------------------------------------

bool UIPreferences::attached(CView* parent)
{
    if (!nControl::attached(parent))
        return false;
    // The helpers become siblings of the panel, so a picker or menu can reach beyond its edges.
    if (auto* container = dynamic_cast<CViewContainer*>(parent)) {
        helperParent = container;
        // Later views lie above earlier ones: closer must come before picker and hexText, or it
        // would take their clicks.
        for (CView* view : std::initializer_list<CView*>{valuesMenu, defaultsMenu, copyMenu, numberEdit, closer,
                 picker, hexText})
            if (view && !view->isAttached()) {
                view->remember();  // the container takes this reference; the panel keeps its own
                container->addView(view);
            }
    }
    return true;
}

bool UIPreferences::removed(CView* parent)
{
    if (helperParent) {
        CViewContainer* container = helperParent;
        // Cleared before the views are taken out, so nothing called during the removal finds the
        // old container.
        helperParent = nullptr;
        for (CView* view : std::initializer_list<CView*>{valuesMenu, defaultsMenu, copyMenu, numberEdit, closer,
                 picker, hexText})
            if (view && container->isChild(view))
                container->removeView(view, true);
    }
    return nControl::removed(parent);
}

bool UIPreferences::isTypeOf(const char* className) const
{
    return named(className, "UIPreferences") || nControl::isTypeOf(className);
}

CView* UIPreferences::newCopy() const
{
    // The constructor gets no tree and the pointer is set directly, because setTree would
    // overwrite the shared tree's "default" entries with the present values.
    auto* copy = new UIPreferences(size, tag, listener, plug, font, nullptr, background);
    copy->filter = filter;
    copy->tree = tree;
    copy->layoutRows();
    // Needs the layout above, as the limit comes from contentHeight.
    copy->setScroll(scroll);
    return copy;
}

// ---- UIGraphPreferences ----------------------------------------------------------------------

UIGraphPreferences::UIGraphPreferences(const CRect& size, int32_t tag, CControlListener* listener,
    DefaultPresetAccess access, const TrueTypeFont* f, cJSON* newTree, CDIB* backgroundBitmap)
    : UIPreferences(size, tag, listener, std::move(access), f, newTree, backgroundBitmap)
{
    // The base laid out every category; this panel shows none until it is given one.
    layoutRows();
}

void UIGraphPreferences::setCategory(const char* name)
{
    categoryName = name ? name : "";
    layoutRows();
    setDirty(true);
}

double UIGraphPreferences::columnWidth() const
{
    // A taller panel gets wider columns: at height 60 item 2 starts 300 to the right of item 0, at
    // height 40 it starts 200.
    return size.height() > 50 ? 150.0 : 100.0;
}

void UIGraphPreferences::layoutRows()
{
    items.clear();
    itemY.clear();
    itemCategory.clear();
    categories.clear();
    categoryY.clear();
    // This lookup ignores case, unlike the others here. An unknown name or a null tree leaves the
    // panel empty.
    cJSON* category = categoryName.empty() ? nullptr : cJSON_GetObjectItem(tree, categoryName.c_str());
    if (cJSON_IsObject(category)) {
        categories.push_back(category);
        categoryY.push_back(0);
        for (cJSON* item = category->child; item; item = item->next)
            if (cJSON_IsObject(item) && !isHidden(item)) {
                items.push_back(item);
                // All items share one line, so y is 0; it is stored to keep the vectors the same
                // length.
                itemY.push_back(0);
                itemCategory.push_back(0);
            }
    }
    // A content height of 0 makes scrollTrack empty, which switches off the base's scroll bar and
    // wheel.
    contentHeight = 0;
    scroll = 0;
}

CRect UIGraphPreferences::nameRect(int item) const
{
    const double left = size.left + kNameX + columnWidth() * item;
    return CRect(left, size.top, left + columnWidth() - 4, size.top + size.height() / 2);
}

CRect UIGraphPreferences::valueRect(int item) const
{
    const double left = size.left + kNameX + columnWidth() * item;
    // The name has the upper half and the value the lower, starting 2 higher so that the two
    // overlap slightly.
    return CRect(left, size.top + size.height() / 2 - 2, left + columnWidth() - 4, size.bottom);
}

int UIGraphPreferences::itemAt(const CPoint& where) const
{
    if (!size.pointInside(where))
        return -1;
    // floor and not a cast: a point just left of the first column gives -0.4, which a cast would
    // turn into item 0.
    const double column = std::floor((where.x - size.left - kNameX) / columnWidth());
    return column >= 0 && column < double(items.size()) ? int(column) : -1;
}

CRect UIGraphPreferences::pickerRectFor(const CPoint& click) const
{
    // At the mouse, kept inside the view the panel sits in.
    CRect area = size;
    // The panel can be lower than the picker, so the parent's area is used as soon as there is
    // one.
    if (helperParent)
        area = CRect(0, 0, helperParent->getWidth(), helperParent->getHeight());
    return pickerInside(click.x, click.y, area);
}

void UIGraphPreferences::draw(CDrawContext* context)
{
    drawClipped(context, background, size, [&] {
        // No headers and no scroll bar here; the last argument of drawValue gives "Zoom" its
        // decimal.
        for (size_t i = 0; i < items.size(); ++i) {
            drawText(context, nameRect(int(i)), items[i]->string, kTextAlignLeft, 11, kNameColour);
            drawValue(context, items[i], valueRect(int(i)), true);
        }
    });
    setDirty(false);
}

CMouseEventResult UIGraphPreferences::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // A right click opens the copy menu anywhere on the panel, not just on a header, for its only
    // category, index 0.
    if (buttons & (kRButton | kApple)) {
        if (!categories.empty())
            openCopyMenu(0, where);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return UIPreferences::onMouseDown(where, buttons);
}

CView* UIGraphPreferences::newCopy() const
{
    auto* copy = new UIGraphPreferences(size, tag, listener, plug, font, nullptr, background);
    // Set directly for the same reason as in the base's copy; setCategory below then builds the
    // rows from it.
    copy->tree = tree;
    copy->menusLeft = menusLeft;
    copy->setCategory(categoryName.c_str());
    return copy;
}

bool UIGraphPreferences::isTypeOf(const char* className) const
{
    return named(className, "UIGraphPreferences") || UIPreferences::isTypeOf(className);
}
