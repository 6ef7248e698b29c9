/*
 * Fills a menu from the port provider and hands its fitted title to the drawing thread, and lays
 * out a row with a label and a menu. A change of selection goes through setValue, which fits the
 * title and publishes a heap copy in an atomic pointer; draw takes that copy over and keeps it
 * until a newer one comes. The list is refilled before a port is looked up by name and before the
 * popup opens, with a busy flag turning away overlapping refills. The row keeps its own reference
 * to the label but none to the menu, and takes an extra one for each view it adds to the
 * container.
 */
#include "MidiPortSelect.h"

#include <cstring>

#include "CDrawContext.h"
#include "ControlSettings.h"
#include "ControlText.h"
#include "Labels.h"
#include "VGEditor.h"

namespace {

// A null class name matches nothing, which keeps strcmp from reading it.
bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

// The copy includes the terminating zero and must be released with delete[], by whichever side
// holds it last.
char* copyText(const std::string& text)
{
    auto* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

} // namespace

// ---- MidiPortSelectMenu ----------------------------------------------------------------------

MidiPortSelectMenu::MidiPortSelectMenu(const CRect& size, CControlListener* listener, int32_t tag,
    const TrueTypeFont* f, int align, float textSize, uint32_t colour, const char* none,
    std::function<std::string()> current, MidiPortProvider* ports)
    : nOptionMenu(size, listener, tag, f, align, textSize, colour, kMultipleCheckStyle, nullptr, kDisabledColour, 0,
          false),
      noneText(none ? none : ""), currentName(std::move(current)), provider(ports)
{
    // The list must exist before the first setValue, which reads the current entry's title. Value
    // 0 is the none entry, even when another entry carries the check mark.
    rebuildList();
    setValue(0);
}

MidiPortSelectMenu::MidiPortSelectMenu(const MidiPortSelectMenu& other)
    : nOptionMenu(other), noneText(other.noneText), currentName(other.currentName), provider(other.provider)
{
    // The text buffers are deliberately not copied: both start null, and this call makes a fresh
    // one. Sharing them would have two menus delete the same memory.
    setValue(getValue());
}

CView* MidiPortSelectMenu::newCopy() const
{
    return new MidiPortSelectMenu(*this);
}

MidiPortSelectMenu::~MidiPortSelectMenu()
{
    // One buffer may still be waiting for draw and another may have been taken by it, so both are
    // released; delete[] accepts null.
    delete[] pendingText.exchange(nullptr);
    delete[] drawnText;
}

bool MidiPortSelectMenu::rebuildList()
{
    // The exchange tests and sets in one step: whoever finds the flag already true leaves at once,
    // which also covers a call made from within currentName or the provider.
    if (busy.exchange(true, std::memory_order_acq_rel))
        return false;
    // Calling an empty std::function would throw, so a menu without one compares against an empty
    // name.
    const std::string inUse = currentName ? currentName() : std::string();
    removeAllEntry();
    addEntry(noneText.c_str());
    // When the name in use equals the none text, entry 0 gets the mark and a port of the same name
    // stays unmarked.
    bool checked = inUse == noneText;
    checkEntry(0, checked);
    const int count = provider ? provider->getNumPorts() : 0;
    if (count > 0) {
        addSeparator();
        for (int i = 0; i < count; ++i) {
            std::string name;
            // A port whose name cannot be read still gets an entry, so port i stays at entry i +
            // 2, after the none entry and the separator.
            if (!provider->getPortName(i, name))
                name = kUnknownPort;
            CMenuItem* item = addEntry(name.c_str());
            // With duplicate names just the first is marked.
            if (!checked && item && name == inUse) {
                item->setChecked(true);
                checked = true;
            }
        }
    }
    busy.store(false, std::memory_order_release);
    return true;
}

bool MidiPortSelectMenu::selectPort(const char* name)
{
    // If the refill is turned away, the search still runs, over the entries already there.
    const bool rebuilt = rebuildList();
    int32_t index = 0;
    // Entries 0 and 1 are the none entry and the separator. With ports A and B, the name B gives
    // index 3; a null or unknown name leaves 0.
    for (int32_t i = 2; name && i < getNbEntries(); ++i)
        if (getEntry(i) && getEntry(i)->getTitle() == name) {
            index = i;
            break;
        }
    setValue(float(index));
    if (listener)
        listener->valueChanged(this);
    return rebuilt;
}

void MidiPortSelectMenu::setValue(float v)
{
    nOptionMenu::setValue(v);
    const CMenuItem* item = getCurrent();
    char title[kDisplaySize] = {};
    copyUtf8Bounded(title, sizeof title, item ? item->getTitle().c_str() : "");
    // Shortened one character at a time with the ellipsis; the ellipsis alone ends it.
    char text[kDisplaySize] = {};
    const bool cut = fitWithEllipsis(text, sizeof text, title, float(size.width()), font, float(textSize));
    truncated.store(cut, std::memory_order_release);
    fitted = text;
    // The exchange returns the previous text if draw never took it, and that one is freed here. If
    // draw did take it, null comes back and the old text is draw's to free.
    delete[] pendingText.exchange(copyText(fitted), std::memory_order_acq_rel);
    setDirty(true);
}

std::string MidiPortSelectMenu::getFittedText() const
{
    return fitted;
}

void MidiPortSelectMenu::takeFocus()
{
    // The value is an index, so after the refill the same position is selected again, whatever
    // port now stands there. The listener is not told.
    const float value = getValue();
    rebuildList();
    setValue(value);
    nOptionMenu::takeFocus();
}

uint32_t MidiPortSelectMenu::drawColour() const
{
    // The order is the priority: disabled hides learned, and learned hides linked.
    if (isDisabled())
        return kDisabledColour;
    if (isMIDILearned())
        return kLearnedColour;
    if (isLinked())
        return kLinkedColour;
    return textColour;
}

void MidiPortSelectMenu::draw(CDrawContext* context)
{
    redrawFlag.consume();
    // Null means nothing new was published, and the text from the last draw is used again.
    if (char* newest = pendingText.exchange(nullptr, std::memory_order_acq_rel)) {
        delete[] drawnText;
        drawnText = newest;
    }
    if (drawnText && *drawnText)
        controlDrawText(context, size, font, drawnText, alignment, true, float(textSize), 0, drawColour(),
            &textImage, 0, kGlowColour);
    setDirty(false);
}

bool MidiPortSelectMenu::isTypeOf(const char* className) const
{
    return named(className, "MidiPortSelectMenu") || nOptionMenu::isTypeOf(className);
}

// ---- MidiPortSelectControl -------------------------------------------------------------------

MidiPortSelectControl::MidiPortSelectControl(const CRect& size, int32_t t, CFrame* f, VGEditor* editor,
    double width, const TrueTypeFont* font, const char* labelText, CView* menu)
    : CGViewContainer(size, f), tag(t), labelWidth(width > 0 ? width : size.width() / 2)
{
    setTransparency(true);
    std::string text;
    if (labelText) {
        text = labelText;
    } else {
        // A tag without a name (or no editor to ask) gives just the colon.
        char name[256] = {};
        if (editor)
            editor->getTagName(tag, name);
        name[sizeof name - 1] = 0;
        // Just the ASCII letters change; bytes of multi-byte characters pass through untouched.
        for (char* c = name; *c; ++c)
            if (*c >= 'a' && *c <= 'z')
                *c = char(*c - 'a' + 'A');
        text = std::string(name) + "  :";
    }
    label = new CStaticTextLabel(CRect(0, 0, labelWidth, kRowHeight), text.c_str(), font, kTextAlignRight,
        largeFontSize.load(), 0, 0, kLabelColour);
    setMenuView(menu);
}

MidiPortSelectControl::~MidiPortSelectControl()
{
    // The menu view is not ours: it leaves with no size, and only our reference goes.
    if (menuView) {
        // The view is shrunk while the pointer is still in use here, before the container lets go
        // of it.
        menuView->setViewSize(CRect(), false);
        menuView->setMouseableArea(CRect());
        if (isChild(menuView))
            removeView(menuView, true);
        menuView = nullptr;
    }
    if (label)
        label->forget();
}

void MidiPortSelectControl::setMenuView(CView* view)
{
    if (menuView || !view)
        return;
    menuView = view;
    placeMenu();
    // A view given before attachment is added later by attached(); one given afterwards has to be
    // added here.
    if (isAttached() && !isChild(menuView)) {
        menuView->remember();
        addView(menuView);
    }
}

void MidiPortSelectControl::placeMenu()
{
    if (!menuView)
        return;
    // In a row 200 wide with a label width of 100, the menu spans 106 to 200.
    const CRect place(labelWidth + kGap, 0, size.width(), kRowHeight);
    menuView->setViewSize(place, false);
    menuView->setMouseableArea(place);
}

bool MidiPortSelectControl::attached(CView* parent)
{
    if (!CGViewContainer::attached(parent))
        return false;
    for (CView* view : {static_cast<CView*>(label), menuView})
        if (view && !isChild(view)) {
            view->remember();  // the container takes this reference
            addView(view);
        }
    return true;
}

bool MidiPortSelectControl::removed(CView* parent)
{
    // The menu view goes out with its maker's references intact.
    if (menuView && isChild(menuView))
        removeView(menuView, true);
    return CGViewContainer::removed(parent);
}

bool MidiPortSelectControl::isTypeOf(const char* className) const
{
    return named(className, "MidiPortSelectControl") || CGViewContainer::isTypeOf(className);
}

CView* MidiPortSelectControl::newCopy() const
{
    // The finished label text is passed on, so the copy needs no editor to look up the tag's name.
    return new MidiPortSelectControl(size, tag, frame, nullptr, labelWidth, label->getFont(),
        label->getLabelText().c_str(), nullptr);
}

float MidiPortSelectControl::getValue() const
{
    // A missing menu and a view that is no control both give null here, hence 0.
    const auto* control = dynamic_cast<const CControl*>(menuView);
    return control ? control->getValue() : 0.0f;
}

void MidiPortSelectControl::setViewSize(const CRect& rect, bool invalidate)
{
    // The base call comes first because placeMenu reads the new size. The label width stays as
    // fixed at construction, even when it was taken as half the row.
    CGViewContainer::setViewSize(rect, invalidate);
    placeMenu();
}

void MidiPortSelectControl::setMouseableArea(const CRect& rect)
{
    CGViewContainer::setMouseableArea(rect);
}

void MidiPortSelectControl::setBackground(CBitmap* bitmap)
{
    CGViewContainer::setBackground(bitmap);
}
