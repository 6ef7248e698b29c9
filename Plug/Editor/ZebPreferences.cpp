// The preferences panel, and the editor's rows for the preference items.
#include "ZebPreferences.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "Buttons.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CGLContextInterface.h"
#include "ControlSettings.h"
#include "Labels.h"
#include "Menus.h"
#include "ParamCurve.h"
#include "TextDrawer.h"
#include "ValueText.h"
#include "ZebComposite.h"
#include "ZebEd.h"
#include "ZebGlobalPreferences.h"

namespace {

constexpr const char* kRowFontName = "Montserrat-Bold";
// Menu rows: option-menu style 0x200 in the upper half of the type.
constexpr int32_t kPreferenceMenuType = (0x200 << 16) | nZebControlText::kMenu;

// A null on either side never matches, not even another null, so callers can pass lookups that may
// find nothing.
bool sameName(const char* a, const char* b)
{
    return a && b && strcasecmp(a, b) == 0;
}

// The item's choices joined with backslash-n, and the index of the stored text among them (the
// item's default when it is absent or none of them).
std::string joinedChoices(const ZebGlobalPreferences& prefs, int32_t item)
{
    std::string joined;
    for (int c = 0; c < prefs.getNumChoices(item); ++c) {
        if (c > 0)
            joined += "\\n";
        // A choice without text still gets its separator and so an empty place, which keeps the
        // positions in the joined text equal to the choice indices.
        if (const char* text = prefs.getChoiceText(item, c))
            joined += text;
    }
    return joined;
}

float choiceIndex(const ZebGlobalPreferences& prefs, int32_t item)
{
    // The stored text must match exactly, including case, unlike the comparisons made with
    // sameName. With choices Low, Mid and High, a stored "Mid" gives 1, while "mid" falls through
    // to the default.
    if (const char* stored = prefs.getString(prefs.getItemName(item)))
        for (int c = 0; c < prefs.getNumChoices(item); ++c)
            if (const char* text = prefs.getChoiceText(item, c); text && std::strcmp(text, stored) == 0)
                return float(c);
    return float(prefs.getDefault(item));
}

} // namespace

// ---- the panel ---------------------------------------------------------------------------------

ZebPreferences::ZebPreferences(const CRect& size, CFrame* frame, int32_t tag, CControlListener* listener,
    ZebEd* editor, const TrueTypeFont* font, const char* pagesText, int numPages)
    : nScrollBox(size, frame, tag, listener, false, true), editor(editor), font(font),
      pageNames(splitTextLines(pagesText, numPages))
{
    setMargins(0, float(kMargin), 0, float(kMargin));
    // Without an editor there is nothing to build rows or give page heights, so the panel stays
    // empty.
    if (!editor)
        return;
    const ZebGlobalPreferences& prefs = ZebGlobalPreferences::getInstance();
    const int pageCount = int(pageNames.size());
    CCoord y = kMargin;
    CCoord block = 0;
    CRect row(kRowX, 0, kRowX + kRowWidth, kRowHeight);
    int lastPage = -1;
    for (int32_t item = 0; item < prefs.getNumItems(); ++item) {
        const int page = prefs.getItemPage(item);
        // A heading is opened whenever the page differs from the last one opened, so the items of
        // a page must stand next to each other; a page met again later would get a second heading
        // and block.
        if (page >= 0 && page < pageCount && page != lastPage) {
            // y moves past the block before this one. With heights 60 and 90, page 0 starts at
            // kMargin and page 1 at kMargin + 60 + kPageGap.
            y += block + (page > 0 ? kPageGap : 0);
            block = editor->getPreferencePageHeight(page);
            // The heights are kept in the order of placement because drawRect walks them again to
            // find where the blocks lie.
            blockHeights.push_back(float(block));
            addHeading(pageNames[size_t(page)], CRect(kHeadingX, y, kHeadingX + kHeadingWidth, y + block));
            row = CRect(kRowX, y, kRowX + kRowWidth, y + kRowHeight);
            lastPage = page;
        }
        // Items whose page is not listed still get a row, below the rows before them.
        if (CView* control = editor->createPreferenceControl(item, row, this,
                ZebGlobalPreferences::prefTagBase + item, this, kColonPosition)) {
            addView(control);
            // The row moves down only when a control was made, so an item of an unknown type
            // leaves no gap.
            row.offset(0, kRowHeight);
        }
    }
    // pageNames.back() below needs at least one name.
    if (pageCount <= 0)
        return;
    // The last page closes the list; what it holds beside its heading is the editor's.
    const CCoord top = y + block + kPageGap;
    const CCoord height = editor->getPreferencePageHeight(pageCount - 1);
    blockHeights.push_back(float(height));
    addHeading(pageNames.back(), CRect(kHeadingX, top, kHeadingX + kHeadingWidth, top + height));
    editor->addPreferencePanelExtras(this, CRect(kRowX, top, kRowX + kRowWidth, top + kRowHeight));
}

void ZebPreferences::addHeading(const std::string& name, const CRect& rect)
{
    // A backslash in the name splits it into two lines, at the first one only: "Global\Settings"
    // puts "Global" above the middle of the rectangle and "Settings" below it.
    const size_t split = name.find('\\');
    if (split == std::string::npos) {
        auto* label = new CStaticTextLabel(rect, name.c_str(), font, kTextAlignRight, kHeadingSize, 0, 0,
            kHeadingColour);
        headingLabels.push_back(label);
        addView(label);
        return;
    }
    // For a rectangle from 100 to 160 the middle is 130; the upper line ends there and the lower
    // one begins there, each kHeadingSize high.
    const CCoord middle = (rect.top + rect.bottom) / 2;
    const std::string before = name.substr(0, split), after = name.substr(split + 1);
    const CRect upper(rect.left, middle - kHeadingSize, rect.right, middle);
    const CRect lower(rect.left, middle, rect.right, middle + kHeadingSize);
    for (const auto& [text, r] : {std::pair{before, upper}, std::pair{after, lower}}) {
        auto* label = new CStaticTextLabel(r, text.c_str(), font, kTextAlignRight, kHeadingSize, 0, 0,
            kHeadingColour);
        headingLabels.push_back(label);
        addView(label);
    }
}

// The constructor makes the panel the listener of its rows, and their changes are passed on to the
// editor here.
void ZebPreferences::valueChanged(CControl* control)
{
    if (editor)
        editor->preferenceValueChanged(control);
}

void ZebPreferences::drawRect(CDrawContext* context, const CRect& updateRect)
{
    // The base class draws first, so the brackets lie on top of its content.
    nScrollBox::drawRect(context, updateRect);
    // The record is emptied before the early return, so a hidden panel does not keep segments from
    // an earlier draw.
    drawnBrackets.clear();
    if (!context || isHidden() || !asGLContext(context))
        return;
    // The saver restores the frame colour and line width when it goes out of scope.
    CDrawContextStateSaver saver(context);
    context->setFrameColor(CColor(kBracketColour));
    context->setLineWidth(1);
    // The vertical line runs midway between the headings' right edge and the rows' left edge, and
    // the ticks reach from it to the rows.
    const CCoord x = size.left + (kHeadingX + kHeadingWidth + kRowX) / 2;
    const CCoord tickEnd = size.left + kRowX;
    const CRect& visible = size;
    auto line = [&](CCoord x0, CCoord y0, CCoord x1, CCoord y1) {
        context->moveTo(CPoint(x0, y0));
        context->lineTo(CPoint(x1, y1));
        drawnBrackets.push_back({CPoint(x0, y0), CPoint(x1, y1)});
    };
    // This repeats the constructor's layout, starting at the top margin and adding a height and a
    // gap per block, and shifts it by the scroll offset. A change to the spacing must be made in
    // both places.
    CCoord top = size.top + kMargin + getScrollOffset();
    for (const float height : blockHeights) {
        const CCoord bottom = top + height;
        if (bottom >= visible.top && top <= visible.bottom) {
            // The vertical line is cut to the visible area, but a tick appears only where the
            // block's true end is visible. In a view from 0 to 300, a block from 250 to 340 gets a
            // line from 250 to 300 and a tick at 250, none at the bottom.
            line(x, std::max(top, visible.top), x, std::min(bottom, visible.bottom));
            if (top >= visible.top && top <= visible.bottom)
                line(x, top, tickEnd, top);
            if (bottom >= visible.top && bottom <= visible.bottom)
                line(x, bottom, tickEnd, bottom);
        }
        // This runs for blocks out of view too, since the position of each block depends on those
        // before it.
        top = bottom + kPageGap;
    }
}

CView* ZebPreferences::tableAt(const CPoint& where) const
{
    // Down through the containers under the point until a table turns up.
    CPoint point = where;
    const CViewContainer* container = this;
    // The base class's lookup is named explicitly because this class's getViewAt calls tableAt,
    // and an unqualified call would recurse without end.
    CView* view = nScrollBox::getViewAt(where, false);
    while (view && view != this) {
        if (view->isTypeOf("nTable"))
            return view;
        auto* inner = dynamic_cast<CViewContainer*>(view);
        // A view that is neither a table nor a container ends the search, as nothing can lie
        // inside it.
        if (!inner)
            return nullptr;
        // The point is moved into the current container's own coordinates before the next level is
        // asked. With a container at left 20, top 50, the point (130, 90) becomes (110, 40).
        const CRect outer = container->getViewRect();
        point.offset(-outer.left, -outer.top);
        container = inner;
        view = inner->getViewAt(point, false);
    }
    return nullptr;
}

CView* ZebPreferences::getViewAt(const CPoint& where, bool deep) const
{
    // A table under the point is returned itself, whatever deep says, and not a view inside it.
    if (CView* table = tableAt(where))
        return table;
    return nScrollBox::getViewAt(where, deep);
}

bool ZebPreferences::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons)
{
    // The form without an axis counts as vertical, so both forms share the table check below.
    return onWheel(where, kMouseWheelAxisY, distance, buttons);
}

bool ZebPreferences::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
    const CButtonState& buttons)
{
    // Over a table the scroll box's own wheel handling is bypassed, and the container's version
    // passes the event on, so the panel does not scroll along with the table.
    if (tableAt(where))
        return CGViewContainer::onWheel(where, axis, distance, buttons);
    return nScrollBox::onWheel(where, axis, distance, buttons);
}

void ZebPreferences::applyVerticalScroll()
{
    // The base class must scroll first, because the delta read next is that of the step it has
    // just applied.
    nScrollBox::applyVerticalScroll();
    const float delta = getLastVerticalDelta();
    // The offset is a running sum of the deltas: steps of -30 and 10 leave -20. Load and store are
    // separate operations, so the sum holds only with a single writing thread; the release store
    // pairs with an acquire load in a reader.
    if (delta != 0)
        scrollOffset.store(scrollOffset.load(std::memory_order_relaxed) + delta, std::memory_order_release);
}

// ---- the editor's rows -------------------------------------------------------------------------

CView* ZebEd::createPreferenceControl(int32_t item, const CRect& rowRect, CControlListener* listener, int32_t tag,
    CViewContainer* parent, float colonPosition)
{
    const ZebGlobalPreferences& prefs = ZebGlobalPreferences::getInstance();
    const char* controlType = prefs.getControlType(item);
    const char* name = prefs.getItemName(item);
    // A null result means no row, and the panel's constructor then keeps the position for the next
    // item.
    if (!controlType || !name)
        return nullptr;
    const TrueTypeFont* font = getFont(kRowFontName);
    const int size = mediumFontSize.load();
    // The composite wraps name and control in one view and is what gets returned; the value, range
    // and default are set on the inner control fetched with getControl.
    auto row = [&](int32_t type, const char* text, int count) {
        return new nZebControlText(rowRect, listener, tag, parent, this, 0, colonPosition, font, name, type, text,
            false, count, -1, -1, size);
    };
    const double minimum = prefs.getMinimum(item), maximum = prefs.getMaximum(item);
    const double defaultValue = prefs.getDefault(item);

    if (sameName(controlType, "textvalue")) {
        nZebControlText* composite = row(prefs.getUnit(item) ? nZebControlText::kValueTextUnit
                                                             : nZebControlText::kValueText, nullptr, 0);
        auto* text = dynamic_cast<CTTText*>(composite->getControl());
        // If the inner control is not the expected text type, the row is still returned, just
        // without its values.
        if (!text)
            return composite;
        switch (prefs.getDataType(item)) {
        // Integers are shown as plain numbers, so the control gets the real minimum and maximum,
        // and the stored number wins over the default.
        case ZebGlobalPreferences::kInteger: {
            int stored = 0;
            const float value = prefs.getInt(name, stored) ? float(stored) : float(defaultValue);
            text->setMin(float(minimum));
            text->setMax(float(maximum));
            text->setDefaultValue(float(defaultValue));
            text->setValue(value);
            text->setDragFactors(prefs.getIncrement(item), prefs.getFineIncrement(item));
            // Both ends count, so a range from 0 to 127 has 128 steps.
            text->setDragScaling(int(maximum - minimum + 1), 1.0f, float(prefs.getDragScale(item)));
            break;
        }
        case ZebGlobalPreferences::kReal: {
            // Real values are handed over normalised by the item's law, so value and default must
            // go through the same law and range, and no minimum or maximum is set on the control.
            const int law = prefs.getLaw(item);
            double stored = 0;
            const double plain = prefs.getDouble(name, stored) ? stored : defaultValue;
            text->setDefaultValue(normalizeValue(law, float(defaultValue), float(minimum), float(maximum)));
            text->setValue(normalizeValue(law, float(plain), float(minimum), float(maximum)));
            text->setDragFactors(prefs.getIncrement(item), prefs.getFineIncrement(item));
            break;
        }
        default:
            break;
        }
        return composite;
    }
    if (sameName(controlType, "onofftextbutton")) {
        nZebControlText* composite = row(nZebControlText::kOnOffButton, nullptr, 0);
        if (auto* button = dynamic_cast<CControl*>(composite->getControl())) {
            // The state is stored as text: "On" in any case gives 1, and other text, such as the
            // "Off" that disableTooltips writes, gives 0.
            button->setValue(sameName(prefs.getString(name), "On") ? 1.0f : 0.0f);
            button->setDefaultValue(float(defaultValue));
        }
        return composite;
    }
    const bool menu = sameName(controlType, "menu");
    if (menu || sameName(controlType, "selector")) {
        const std::string choices = joinedChoices(prefs, item);
        // Both kinds take the same joined text, but only the selector strip is told the number of
        // choices; the menu row passes 0.
        nZebControlText* composite = menu ? row(kPreferenceMenuType, choices.c_str(), 0)
                                          : row(nZebControlText::kSelectorStrip, choices.c_str(),
                                                prefs.getNumChoices(item));
        if (auto* control = dynamic_cast<CControl*>(composite->getControl())) {
            const float index = choiceIndex(prefs, item);
            control->setValue(index);
            // The old value is set to the same index, so comparing the two does not show the
            // initial setting as a change.
            control->setOldValue(index);
            control->setDefaultValue(float(defaultValue));
            if (auto* options = dynamic_cast<nOptionMenu*>(control))
                options->setFitText(true, false);
        }
        return composite;
    }
    return nullptr;
}
