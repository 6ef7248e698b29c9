/*
 * Keeps a list of owned entries and lets the control's value act as the index into it. takeFocus
 * snapshots the entries into a popup request, waits for the platform's answer and hands the chosen
 * path to applyChoice, which walks the submenus, stores the result and informs a listener. Drawing
 * reads the same entries and the popupOpen flag, so edits to an attached menu hold the view-tree
 * guard and the flag is atomic.
 */
#include "COptionMenu.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"

namespace {
std::atomic<PointScaleHook> pointScaleHook{nullptr};
} // namespace

void setPointScaleHook(PointScaleHook hook)
{
    pointScaleHook.store(hook);
}

PointScaleHook getPointScaleHook()
{
    return pointScaleHook.load();
}

// No remember here, unlike the copy constructor and setSubmenu: the caller's reference passes to
// the item, and the destructor gives it back.
CMenuItem::CMenuItem(const char* t, int32_t f, COptionMenu* menu) : title(t ? t : ""), flags(f), submenu(menu) {}

CMenuItem::CMenuItem(const CMenuItem& other) : title(other.title), flags(other.flags), submenu(other.submenu)
{
    if (submenu)
        submenu->remember();
}

CMenuItem::~CMenuItem()
{
    if (submenu)
        submenu->forget();
}

void CMenuItem::setSubmenu(COptionMenu* menu)
{
    if (menu == submenu)
        return;
    // The new menu is remembered before the old one is forgotten, since the old one may hold the
    // last reference to it.
    if (menu)
        menu->remember();
    if (submenu)
        submenu->forget();
    submenu = menu;
}

COptionMenu::COptionMenu(const CRect& size, CControlListener* l, int32_t t, CBitmap* bg, CBitmap* bgClick, int32_t style)
    : CParamDisplay(size, bg, style), bgWhenClick(bgClick)
{
    listener = l;
    tag = t;
    setMax(0);
    if (bgWhenClick)
        bgWhenClick->remember();
}

COptionMenu::COptionMenu(const COptionMenu& other)
    : CParamDisplay(other), bgWhenClick(other.bgWhenClick)
{
    // Items are cloned because a menu deletes its own entries; the clone remembers the shared
    // submenu.
    for (const CMenuItem* e : other.entries)
        entries.push_back(new CMenuItem(*e));
    if (bgWhenClick)
        bgWhenClick->remember();
}

COptionMenu::~COptionMenu()
{
    for (CMenuItem* e : entries)
        delete e;
    if (bgWhenClick)
        bgWhenClick->forget();
}

CMenuItem* COptionMenu::addEntry(const char* title, int32_t index, int32_t itemFlags)
{
    CViewTreeGuard guard(attachedFlag ? frame : nullptr);  // drawing reads the entries
    auto* item = new CMenuItem(title, itemFlags);
    if (index < 0 || index >= int32_t(entries.size()))
        entries.push_back(item);
    else
        entries.insert(entries.begin() + index, item);
    // The value is an index, so the range ends at the last one: three entries give a maximum of 2.
    setMax(float(entries.size()) - 1);
    setDirty(true);
    return item;
}

CMenuItem* COptionMenu::addEntry(COptionMenu* submenu, const char* title)
{
    CViewTreeGuard guard(attachedFlag ? frame : nullptr);  // drawing reads the entries
    auto* item = new CMenuItem(title, CMenuItem::kNoFlags, submenu);
    entries.push_back(item);
    setMax(float(entries.size()) - 1);
    setDirty(true);
    return item;
}

CMenuItem* COptionMenu::addSeparator()
{
    return addEntry("", -1, CMenuItem::kSeparator);
}

bool COptionMenu::removeEntry(int32_t index)
{
    if (index < 0 || index >= int32_t(entries.size()))
        return false;
    CViewTreeGuard guard(attachedFlag ? frame : nullptr);
    // Pointers to this item from addEntry or getEntry end here.
    delete entries[size_t(index)];
    entries.erase(entries.begin() + index);
    setMax(std::max(0.f, float(entries.size()) - 1));
    // Keeps the value on an entry: with three entries and value 2, removing one leaves two, and
    // the value drops to 1.
    if (!entries.empty() && getValue() >= float(entries.size()))
        CControl::setValue(float(entries.size()) - 1);
    setDirty(true);
    return true;
}

bool COptionMenu::removeAllEntry()
{
    CViewTreeGuard guard(attachedFlag ? frame : nullptr);
    for (CMenuItem* e : entries)
        delete e;
    entries.clear();
    CControl::setValue(0);
    setMax(0);
    setDirty(true);
    return true;
}

int32_t COptionMenu::getNbEntries() const
{
    return int32_t(entries.size());
}

CMenuItem* COptionMenu::getEntry(int32_t index) const
{
    return index >= 0 && index < int32_t(entries.size()) ? entries[size_t(index)] : nullptr;
}

CMenuItem* COptionMenu::getCurrent() const
{
    return getEntry(getCurrentIndex());
}

// The fraction is cut off, so 1.9 selects entry 1. A negative value or one past the end gives -1,
// as does value 0 in an empty menu.
int32_t COptionMenu::getCurrentIndex() const
{
    const float v = getValue();
    const int32_t index = v >= 0 ? int32_t(v) : -1;
    return index < int32_t(entries.size()) ? index : -1;
}

bool COptionMenu::setCurrent(int32_t index, bool countSeparator)
{
    // With entries A, separator, B, index 1 skips the separator and becomes 2, the position of B.
    if (!countSeparator) {
        // index counts only the entries that are no separators
        for (int32_t i = 0, n = 0; i < int32_t(entries.size()); ++i) {
            if (entries[size_t(i)]->isSeparator())
                continue;
            if (n++ == index) {
                index = i;
                break;
            }
        }
    }
    if (index < 0 || index >= int32_t(entries.size()))
        return false;
    CControl::setValue(float(index));
    setDirty(true);
    return true;
}

bool COptionMenu::checkEntry(int32_t index, bool checked)
{
    CMenuItem* e = getEntry(index);
    if (!e)
        return false;
    e->setChecked(checked);
    return true;
}

bool COptionMenu::isCheckEntry(int32_t index) const
{
    CMenuItem* e = getEntry(index);
    return e && e->isChecked();
}

int32_t COptionMenu::getLastResult() const
{
    return lastResult;
}

COptionMenu* COptionMenu::getLastItemMenu(int32_t& index) const
{
    index = lastMenu ? lastMenu->lastResult : -1;
    return lastMenu;
}

void COptionMenu::setValue(float v)
{
    CControl::setValue(v);
}

std::vector<appkit::MenuItem> COptionMenu::buildPopupItems() const
{
    std::vector<appkit::MenuItem> items;
    const int32_t current = getCurrentIndex();
    for (size_t i = 0; i < entries.size(); ++i) {
        const CMenuItem* e = entries[i];
        appkit::MenuItem item;
        item.title = e->getTitle();
        item.enabled = e->isEnabled();
        item.separator = e->isSeparator();
        item.isTitle = e->isTitle();
        // Under kCheckStyle the mark follows the value, under kMultipleCheckStyle the item's own
        // flag; with neither style no mark is sent.
        item.checked = ((style & kCheckStyle) && int32_t(i) == current) || ((style & kMultipleCheckStyle) && e->isChecked());
        if (COptionMenu* sub = e->getSubmenu()) {
            item.hasSubmenu = true;
            // The submenu marks its items by its own style and value. It must not lead back to a
            // menu above it, or the recursion never ends.
            item.submenu = sub->buildPopupItems();
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The path holds one index per level: {2, 1} means entry 2 here, then entry 1 of its submenu. It
// must not be empty, as front and back are read. Nothing is stored until the whole path has been
// checked.
void COptionMenu::applyChoice(const std::vector<int>& path)
{
    COptionMenu* menu = this;
    for (size_t level = 0; level < path.size(); ++level) {
        CMenuItem* item = menu->getEntry(path[level]);
        if (!item)
            return;  // an answer that does not fit the entries is no choice
        if (level + 1 < path.size()) {
            menu = item->getSubmenu();
            if (!menu)
                return;
            continue;
        }
        if (item->isSeparator() || item->isTitle() || !item->isEnabled() || item->getSubmenu())
            return;
    }
    const int32_t index = path.back();
    menu->lastResult = index;
    lastMenu = menu;
    // A choice in a submenu leaves this menu's value alone and records only the top-level index in
    // its lastResult.
    if (menu != this) {
        lastResult = path.front();
        menu->setValue(float(index));
        if (menu->getListener()) {
            menu->getListener()->valueChanged(menu);
            return;
        }
        if (listener) {
            beginEdit();
            listener->valueChanged(this);
            endEdit();
        }
        return;
    }
    lastResult = index;
    beginEdit();
    setValue(float(index));
    if (listener)
        listener->valueChanged(this);
    endEdit();
}

void COptionMenu::takeFocus()
{
    if (popupOpen.load())
        return;
    // Reset first, so a dismissed popup reads as -1 and a null menu.
    lastResult = -1;
    lastMenu = nullptr;
    appkit::PopupMenuRequest request;
    request.items = buildPopupItems();
    request.currentIndex = getCurrentIndex();
    CPoint where(size.left, size.bottom);
    localToFrame(where);
    if (frame) {
        if (PointScaleHook hook = getPointScaleHook())
            hook(frame, where);
        request.parentWindow = frame->getSystemWindow();
    }
    request.x = where.x;
    request.y = where.y;
    // Set before setDirty, so the redraw it asks for finds the flag and takes bgWhenClick.
    popupOpen.store(true);
    setDirty(true);
    appkit::PopupMenuResult result = appkit::popupMenuService().popup(request);
    popupOpen.store(false);
    setDirty(true);
    if (result.chosen && !result.path.empty())
        applyChoice(result.path);
    // The listener may have moved the focus, so it is cleared only when still held here.
    if (frame && frame->getFocusView() == this)
        frame->setFocusView(nullptr);
}

void COptionMenu::looseFocus()
{
    setDirty(true);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    lastButtons = buttons;
    if (!(buttons & (kLButton | kRButton)))
        return kMouseEventNotHandled;
    takeFocus();
    // The popup has already closed by now, so no move or release is awaited.
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::draw(CDrawContext* context)
{
    // The base class draws from the background member, so it is swapped for the call and put back
    // afterwards.
    CBitmap* saved = background;
    if (popupOpen.load() && bgWhenClick)
        background = bgWhenClick;
    CMenuItem* current = getCurrent();
    drawText(context, current && !(style & kNoTextStyle) ? current->getTitle().c_str() : nullptr);
    background = saved;
    setDirty(false);
}

bool COptionMenu::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "COptionMenu") == 0) || CParamDisplay::isTypeOf(className);
}

CView* COptionMenu::newCopy() const
{
    return new COptionMenu(*this);
}
