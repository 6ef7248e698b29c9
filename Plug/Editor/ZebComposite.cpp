/*
 * Builds the editor's rows of a right-aligned label and one or two controls, and two controls made
 * of clickable cells: a strip of choices and a set of five sharp/flat keys. A row creates its
 * children in its constructor but adds them to itself only when first attached; until then the row
 * must release them itself, afterwards the container does. The single-control row picks its
 * control by a type code and works out the child rectangles from its width and colon position,
 * again at each change of size. The cell controls turn the x of a click into a cell, store the
 * result as the control's value, tell the listener, and draw from that value with cached images.
 */
#include "ZebComposite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Buttons.h"
#include "CDIB.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CGLContextInterface.h"
#include "ControlInterfaces.h"
#include "ControlSettings.h"
#include "ControlText.h"
#include "DibRaster.h"
#include "Faders.h"
#include "FileHelpers.h"
#include "Menus.h"
#include "NameTexts.h"
#include "ParamCurve.h"
#include "PlatformDialogs.h"
#include "StaticTextLabelCache.h"
#include "StrokedButtons.h"
#include "VGEditor.h"
#include "ValueText.h"

namespace {

constexpr uint32_t kLabelColour = 0xff808080u;
constexpr uint32_t kValueColour = 0xff8bafc6u;
constexpr uint32_t kUnitColour = 0xff4ca0dfu;
constexpr uint32_t kStripSelectedText = 0xff4ca0dfu;
constexpr uint32_t kStripNormalText = 0xff698193u;
constexpr uint32_t kStripCell = 0xff141414u;
constexpr uint32_t kStripSelectedCell = 0xff162e40u;
constexpr uint32_t kLineFaderBackground = 0xff090b0du;
constexpr uint32_t kLineFaderBar = 0x4e9accu;
// Drawing order (0xAABBGGRR).
constexpr uint32_t kStripBarColour = 0xff134816u;
constexpr const char* kColonText = "  :";
// Two characters, a backslash and an "n", not a line feed. splitTextLines steps over it by 2, so
// the two must be changed together.
constexpr const char* kLineSeparator = "\\n";

bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

// The cast serves a parent that is itself the frame but gives null for both calls. A null parent
// gives null, which the rows hand on to their base class.
CFrame* frameOf(CViewContainer* parent)
{
    if (!parent)
        return nullptr;
    if (CFrame* f = parent->getFrame())
        return f;
    if (CFrame* f = parent->getContainerFrame())
        return f;
    return dynamic_cast<CFrame*>(parent);
}

// 0xAARRGGBB to the drawing order 0xAABBGGRR.
uint32_t swapRedBlue(uint32_t argb)
{
    // Alpha and green stay in place while red and blue change sides: 0xff162e40 becomes
    // 0xff402e16. Applying it twice gives the first value back.
    return (argb & 0xff00ff00u) | ((argb >> 16) & 0xffu) | ((argb & 0xffu) << 16);
}

// The on/off texts of a button from "off\non"; without a text "OFF" and "ON".
void buttonTexts(const char* text, std::string& off, std::string& on, bool& hasOn)
{
    if (!text) {
        off = "OFF";
        on = "ON";
        hasOn = true;
        return;
    }
    // A text without the separator sets only the off text. The callers then pass a null on text to
    // the button instead of the empty string. Anything after a second separator is dropped.
    hasOn = std::strstr(text, kLineSeparator) != nullptr;
    const std::vector<std::string> parts = splitTextLines(text, 2);
    off = parts[0];
    on = parts[1];
}

// The row's label text: the given one (cut to the limit) or the tag's name in capitals, then the colon.
std::string rowLabelText(VGEditor* editor, int32_t tag, const char* labelText)
{
    // Filled with zeros, so that a row with neither a label text nor an editor gets an empty name
    // and shows the colon alone.
    char name[nZebControlText::kMaxLabelBytes + 1] = {};
    if (labelText) {
        copyUtf8Bounded(name, sizeof name, labelText);
    } else if (editor) {
        // The editor writes names of up to 255 bytes.
        char full[256] = {};
        editor->getTagName(tag, full);
        full[sizeof full - 1] = 0;
        copyUtf8Bounded(name, sizeof name, full);
        // Only the tag's name is put in capitals; a label text given by the caller keeps its case.
        plugcore::toUpperInPlace(name);
    }
    return std::string(name) + kColonText;
}

CTextValueButton* plainOnOffButton(const CRect& rect, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
    const char* text)
{
    std::string off, on;
    bool hasOn = false;
    buttonTexts(text, off, on, hasOn);
    return new CTextValueButton(rect, listener, tag, off.c_str(), hasOn ? on.c_str() : nullptr, font, false, 0,
        kTextAlignLeft, kValueColour, false, false, 0x4a4a4au);
}

CTTText* asValueText(CView* view)
{
    return dynamic_cast<CTTText*>(view);
}

} // namespace

// The result has exactly count entries, which the callers rely on when they index it unchecked.
// "A\nB" with count 3 gives "A", "B" and an empty string; with count 1 it gives "A" and the rest
// is dropped. A null text gives empty entries, and a count of zero or less gives none.
std::vector<std::string> splitTextLines(const char* text, int count)
{
    std::vector<std::string> parts(size_t(std::max(count, 0)));
    if (!text || parts.empty())
        return parts;
    size_t index = 0;
    const char* start = text;
    while (index < parts.size()) {
        const char* separator = std::strstr(start, kLineSeparator);
        if (!separator) {
            parts[index] = start;
            // The last piece has no separator after it; the entries behind it stay empty.
            break;
        }
        parts[index++].assign(start, size_t(separator - start));
        start = separator + 2;
    }
    return parts;
}

// ---- ZebRowLabel ---------------------------------------------------------------------------

ZebRowLabel::ZebRowLabel(const CRect& size, const char* text, const TrueTypeFont* font, int alignment, int textSize,
    uint32_t colour)
    : CStaticTextLabel(size, text, font, alignment, textSize, 0, 0, colour), labelColour(colour)
{
}

bool ZebRowLabel::setColour(uint32_t c)
{
    // One exchange both stores the colour and tells whether it differs, so setting the same colour
    // again neither marks the label dirty nor returns true.
    if (labelColour.exchange(c, std::memory_order_acq_rel) == c)
        return false;
    colour = c;
    setDirty(true);
    return true;
}

void ZebRowLabel::draw(CDrawContext* context)
{
    drawLabel(context, getLabelText().c_str(), getLabelColour());
    setDirty(false);
}

// ---- nZebControlText -----------------------------------------------------------------------

nZebControlText::nZebControlText(const CRect& size, CControlListener* listener, int32_t tag, CViewContainer* parent,
    VGEditor* editor, float step, float colon, const TrueTypeFont* font, const char* labelText, int32_t typeCode,
    const char* text, bool flag, int countArgument, int32_t buildMenuTag, int32_t clickTagArgument, int fontSize)
    : CGViewContainer(size, frameOf(parent), nullptr, false),
      rowListener(listener),
      colonPosition(colon),
      clickTag(clickTagArgument),
      type(typeCode),
      count(countArgument)
{
    setTransparency(true);
    // colonFor and editorRectFor read colonPosition, type and count, so those have to be set in
    // the initialiser list, before this point.
    const CCoord c = colonFor(size.width());
    const std::string labelString = rowLabelText(editor, tag, labelText);
    label = new ZebRowLabel(CRect(0, 0, c, kRowHeight), labelString.c_str(), font, kTextAlignRight, fontSize,
        kLabelColour);

    const CRect e = editorRectFor(size.width());
    const float s = float(fontSize);
    // The low byte is the kind of control. The bits from 16 up may carry a menu style, so each
    // test of the kind has to mask the type first.
    switch (type & 0xff) {
    case kValueText:
    case kValueTextUnit:
        editorView = new CTTText(e, listener, tag, editor, font, 1, 0.1, step, kTextAlignLeft, fontSize,
            int(kValueColour), flag, int((type & 0xff) == kValueTextUnit ? kUnitColour : kValueColour), count, true);
        break;
    case kNameText:
        editorView = new CNameTTText(e, listener, tag, editor, font, 1, 0.1, step, kTextAlignLeft, fontSize,
            int(kValueColour), flag, int(kValueColour), count, false);
        break;
    case kOnOffButton:
        editorView = plainOnOffButton(e, listener, tag, font, text);
        break;
    case kStrokedButton:
        // Without a text: the plain OFF/ON button.
        if (!text) {
            editorView = plainOnOffButton(e, listener, tag, font, text);
        } else {
            std::string off, on;
            bool hasOn = false;
            buttonTexts(text, off, on, hasOn);
            auto* button = new nStrokedTextValueButton(e, listener, tag, off.c_str(), hasOn ? on.c_str() : nullptr,
                font, false, 0, kTextAlignCentre, kStripNormalText, true, false, kUnitColour);
            button->setStrokeStyle(3, kStripCell, kStripCell, 0, e, fontSize, nStrokedTextValueButton::kNoHighlight);
            editorView = button;
        }
        break;
    case kDynamicMenu: {
        auto* menu = new DynamicMenu(e, listener, tag, buildMenuTag, editor, font, kTextAlignLeft, fontSize,
            kValueColour);
        // Shown as a plain text: a click still asks for the menu and the wheel still steps once unlocked.
        menu->setDisabled(true);
        editorView = menu;
        break;
    }
    case kDualText:
        editorView = new nDualCTTText(e, listener, tag, buildMenuTag, parent, editor, font, text);
        break;
    case kMultiLineText:
        editorView = new CMultiLineNameTTText(e, listener, tag, editor, font, kTextAlignLeft, fontSize, count);
        break;
    case kMenu:
    case kMenuWithTriangle: {
        // A type with 0x0002 in its upper half gives style 2. A type below 0x10000 has no style of
        // its own and gets 0x8000.
        const int32_t style = type < 0x10000 ? 0x8000 : int32_t(uint32_t(type) >> 16);
        auto* menu = new nOptionMenu(e, listener, tag, font, kTextAlignLeft, s, kValueColour, style, nullptr,
            kLabelColour, 0xffbe8f57u, (type & 0xff) == kMenuWithTriangle);
        addMenuEntriesFromText(menu, text);
        editorView = menu;
        break;
    }
    case kLineFader:
    case kBipolarLineFader: {
        auto* fader = new SLineFader(e, listener, tag, nullptr, kLineFaderBackground, kLeft | kHorizontal, false,
            kLineFaderBar, false);
        if ((type & 0xff) == kBipolarLineFader)
            fader->setBipolar(true);
        editorView = fader;
        break;
    }
    case kSelectorStrip:
        // count is the number of cells and text their labels: with more cells than labels the last
        // cells stay blank, with fewer the surplus labels are dropped.
        editorView = new ZebSelectorButtonStrip(e, listener, tag, count, text, 0, font, kStripSelectedText,
            kStripNormalText, kStripCell, ZebSelectorButtonStrip::kNoBar, fontSize, kStripSelectedCell);
        break;
    case kAccidentals:
        editorView = new AccidentalSelector(e, listener, tag, font);
        break;
    default:
        // 5, 8 and unknown types: the label alone.
        break;
    }
}

nZebControlText::~nZebControlText()
{
    // Before the first successful attach no container has taken the children, so the row gives up
    // its own references. Afterwards they go with the container, and releasing them here as well
    // would be once too often.
    if (!childrenAdded) {
        label->forget();
        if (editorView)
            editorView->forget();
    }
}

CCoord nZebControlText::colonFor(CCoord width) const
{
    // A colon position of 0 means the middle of the row, which moves with the width; any other
    // value stays where it is when the row is resized.
    return colonPosition != 0 ? CCoord(colonPosition) : width / 2;
}

CRect nZebControlText::editorRectFor(CCoord width) const
{
    // At width 0 the control starts at 0, so that a fixed colon position does not put its left
    // edge to the right of its right edge.
    const CCoord left = width == 0 ? 0 : colonFor(width) + kColonGap;
    switch (type & 0xff) {
    case kMultiLineText:
        return CRect(left, 0, width, kRowHeight * std::max(count, 1));
    case kLineFader:
    case kBipolarLineFader: {
        // 112 wide where there is room, else ending 9 before the right edge.
        const CCoord right = width - std::max<CCoord>(9, width - left - 112);
        // In a very narrow row right can fall below left; the fader then gets width 0 rather than
        // a negative one.
        return CRect(left, 5, std::max(left, right), 17);
    }
    case kSelectorStrip:
        return CRect(left, 1, width, 19);
    default:
        return CRect(left, 0, width, kRowHeight);
    }
}

CStaticTextLabel* nZebControlText::getLabel()
{
    return label;
}

void nZebControlText::setLabelColour(uint32_t colour)
{
    // The label marks itself dirty when the colour changed; the frame's idle redraws it.
    label->setColour(colour);
}

void nZebControlText::setDragScaling(int steps, float step)
{
    // Rows whose control is not a CTTText, or that have no control, ignore the call, as the cast
    // then gives null.
    if (CTTText* text = asValueText(editorView))
        text->setDragScaling(steps, step, 1.0f);
}

CView* nZebControlText::getControl()
{
    return editorView;
}

bool nZebControlText::attached(CView* parent)
{
    if (!CGViewContainer::attached(parent))
        return false;
    // A row can be attached more than once, but its children may be added only the first time. The
    // flag also tells the destructor who has to release them. If the base class refuses to attach,
    // it stays false and the children remain the row's.
    if (!childrenAdded) {
        childrenAdded = true;
        addView(label);
        if (editorView)
            addView(editorView);
    }
    return true;
}

void nZebControlText::setViewSize(const CRect& rect, bool invalidate)
{
    if (rect == getViewRect())
        return;
    // Held to the end of the function, so the row and both its children change their rectangles
    // under the same guard.
    CViewTreeGuard guard(getFrame());
    // Has to be read before the base class call, which replaces the rectangle it is compared with.
    const CRect old = getViewRect();
    CGViewContainer::setViewSize(rect, invalidate);
    // The child rectangles start from the row's own corner, so a row that only moves keeps them as
    // they are.
    if (rect.width() == old.width() && rect.height() == old.height())
        return;
    // Each editor keeps its own place in the row (a fader its inset, a multi-line text its lines).
    const CRect labelRect(0, 0, colonFor(rect.width()), kRowHeight);
    label->setViewSize(labelRect, invalidate);
    // The mouseable area is a rectangle of its own and has to follow the view size, or clicks
    // would still be tested against the old place.
    label->setMouseableArea(labelRect);
    if (editorView) {
        const CRect e = editorRectFor(rect.width());
        editorView->setViewSize(e, invalidate);
        editorView->setMouseableArea(e);
    }
}

// The children get the click first. Only a click they leave unhandled, in a row with a clickTag of
// 0 or more, becomes the row's own. The listener may then take it as a modifier click; otherwise
// an edit of clickTag is opened, which onMouseUp closes.
CMouseEventResult nZebControlText::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (isHidden())
        return kMouseEventNotHandled;
    const CMouseEventResult result = CGViewContainer::onMouseDown(where, buttons);
    if (result == kMouseEventHandled || result == kMouseDownEventHandledButDontNeedMovedOrUpEvents || clickTag < 0)
        return result;
    if (rowListener) {
        CTagUpdate update(clickTag, 0);
        // A non-zero answer means the listener has dealt with the click, so no edit is opened and
        // no mouse-up is asked for.
        if (rowListener->controlModifierClicked(&update, buttons) != 0)
            return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    if (CFrame* f = getFrame()) {
        f->beginEdit(clickTag);
        // Set only where beginEdit was really called, so that onMouseUp ends no edit that this row
        // did not begin.
        clickBracketOpen = true;
    }
    // Unlike the result above, this one keeps the mouse-up coming, which is needed to close the
    // edit.
    return kMouseEventHandled;
}

CMouseEventResult nZebControlText::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    const CMouseEventResult result = CGViewContainer::onMouseUp(where, buttons);
    if (clickBracketOpen) {
        // Cleared before endEdit, so that a mouse-up arriving during that call does not end the
        // edit twice.
        clickBracketOpen = false;
        if (CFrame* f = getFrame())
            f->endEdit(clickTag);
    }
    return result;
}

// ---- nZebDualControlText -------------------------------------------------------------------

nZebDualControlText::nZebDualControlText(const CRect& size, CControlListener* listener, int32_t tag, int32_t linkTag,
    CViewContainer* parent, float step, VGEditor* editor, const TrueTypeFont* font, const char* labelText, bool flag,
    int count, int32_t snapTag, bool single)
    : CGViewContainer(size, frameOf(parent), nullptr, false)
{
    setTransparency(true);
    // The controls are laid out from the middle at fixed widths. In a row 200 wide the label takes
    // 0 to 100, the first text 106 to 143, the link button 143 to 161 and the second text 161 to
    // 197.
    const CCoord h = size.width() / 2;
    const int textSize = mediumFontSize.load();
    const std::string labelString = std::string(labelText ? labelText : "") + kColonText;
    label = new ZebRowLabel(CRect(0, 0, h, nZebControlText::kRowHeight), labelString.c_str(), font, kTextAlignRight,
        textSize, kLabelColour);

    // A snapTag of -1 means no snapping and makes plain value texts. The snap argument is then
    // unused, so the snapTag + 1 passed for the second text does no harm.
    const bool snapping = snapTag != -1;
    auto valueText = [&](const CRect& r, int32_t t, int32_t snap) -> CTTText* {
        if (snapping)
            return new nSnappedTTText(r, listener, t, editor, font, 1, 0.1, step, kTextAlignCentre, textSize,
                int(kValueColour), flag, int(kUnitColour), count, false, snap);
        return new CTTText(r, listener, t, editor, font, 1, 0.1, step, kTextAlignCentre, textSize, int(kValueColour),
            flag, int(kUnitColour), count, false);
    };
    first = valueText(CRect(h + 6, 0, h + 43, 20), tag, snapTag);
    // Without a link tag the button is left out, but its 18 units stay empty and the second text
    // does not move up.
    if (linkTag != -1)
        linkButton = new nLinkIconButton(CRect(h + 43, 0, h + 61, 20), listener, linkTag, font, kValueColour,
            kLabelColour);
    // Single leaves the second text out only when not snapping.
    if (snapping || !single)
        second = valueText(CRect(h + 61, 0, h + 97, 20), tag + 1, snapTag + 1);
}

nZebDualControlText::~nZebDualControlText()
{
    if (childrenAdded)
        return;
    // The link button and the second text may not have been made, hence the test for null.
    for (CView* view : {static_cast<CView*>(label), static_cast<CView*>(first), static_cast<CView*>(linkButton),
             static_cast<CView*>(second)})
        if (view)
            view->forget();
}

CStaticTextLabel* nZebDualControlText::getLabel()
{
    return label;
}

void nZebDualControlText::setDragScaling(int steps, float step)
{
    for (CTTText* text : {first, second})
        if (text)
            text->setDragScaling(steps, step, 1.0f);
}

bool nZebDualControlText::attached(CView* parent)
{
    if (!CGViewContainer::attached(parent))
        return false;
    // As in the single row, the children are added once, and from then on the destructor leaves
    // them to the container.
    if (!childrenAdded) {
        childrenAdded = true;
        for (CView* view : {static_cast<CView*>(label), static_cast<CView*>(first), static_cast<CView*>(second),
                 static_cast<CView*>(linkButton)})
            if (view)
                addView(view);
    }
    return true;
}

// ---- ZebSelectorButtonStrip ----------------------------------------------------------------

ZebSelectorButtonStrip::ZebSelectorButtonStrip(const CRect& size, CControlListener* listener, int32_t tag,
    int32_t n, const char* labelsText, float offset, const TrueTypeFont* font, uint32_t selectedText,
    uint32_t normalText, uint32_t normalCell, int32_t mode, int textSize, uint32_t selectedCellColour)
    : CControl(size, listener, tag, nullptr),
      numButtons(std::max(n, 0)),
      fontSize(textSize),
      selectedTextColour(selectedText),
      normalTextColour(normalText),
      normalCellColour(normalCell),
      selectedCellColour(selectedCellColour),
      highlightMode(mode),
      font(font),
      textOffset(offset),
      labels(splitTextLines(labelsText, numButtons)),
      labelImages(size_t(numButtons), nullptr)
{
}

// Copies the settings and labels but starts with empty image slots. Each strip releases its own
// images in its destructor, so sharing the pointers would release them twice.
ZebSelectorButtonStrip::ZebSelectorButtonStrip(const ZebSelectorButtonStrip& other)
    : CControl(other),
      numButtons(other.numButtons),
      fontSize(other.fontSize),
      selectedTextColour(other.selectedTextColour),
      normalTextColour(other.normalTextColour),
      normalCellColour(other.normalCellColour),
      selectedCellColour(other.selectedCellColour),
      highlightMode(other.highlightMode),
      font(other.font),
      textOffset(other.textOffset),
      labels(other.labels),
      labelImages(other.labels.size(), nullptr)
{
}

ZebSelectorButtonStrip::~ZebSelectorButtonStrip()
{
    dropCellBitmaps();
    for (CDIB*& image : labelImages)
        releaseTextImage(&image);
}

void ZebSelectorButtonStrip::dropCellBitmaps()
{
    // The pointers are set to null as well, which is what makes draw build the bitmaps again.
    for (CDIB** cell : {&normalCell, &selectedCell})
        if (*cell) {
            (*cell)->forget();
            *cell = nullptr;
        }
}

// Returns -1 only for a strip without cells or width; an x outside the strip goes to the nearest
// end cell. With left 10, width 100 and 4 cells, x = 60 gives 2, x = 110 gives 4 and is held to 3,
// and x = 5 gives -1 and is held to 0.
int32_t ZebSelectorButtonStrip::cellAt(CCoord x) const
{
    const CCoord width = size.width();
    if (numButtons <= 0 || !(width > 0))
        return -1;
    const double index = std::floor((x - size.left) * numButtons / width);
    return int32_t(std::clamp(index, 0.0, double(numButtons - 1)));
}

int32_t ZebSelectorButtonStrip::selectedIndex() const
{
    const float v = getValue();
    const int32_t index = wholePart(v);
    // Only an exact whole value selects a cell. With 4 cells, 2 selects the third, while 1.5, -1
    // and 4 give -1 and no cell is shown as selected.
    return index >= 0 && index < numButtons && float(index) == v ? index : -1;
}

// The cell bitmaps are not dropped here, because draw compares the cell size itself and makes them
// again when it differs.
void ZebSelectorButtonStrip::setViewSize(const CRect& rect, bool invalidate)
{
    CViewTreeGuard guard(getFrame());
    CControl::setViewSize(rect, invalidate);
}

void ZebSelectorButtonStrip::draw(CDrawContext* context)
{
    if (!context || numButtons <= 0 || !(size.width() > 0) || !(size.height() > 0)) {
        setDirty(false);
        return;
    }
    const CCoord w = size.width() / numButtons;
    const CCoord h = size.height();
    const float scale = getContextBackingScale(context);
    // The bitmaps fit one cell size and one backing scale, so a change in any of the three makes
    // both stale.
    if (w != cellWidth || h != cellHeight || scale != cellScale)
        dropCellBitmaps();
    // The bitmaps are 2 narrower than a cell, so a cell must be wider than 2 to have one; narrower
    // cells show their text alone.
    if (!normalCell && w > 2) {
        cellWidth = w;
        cellHeight = h;
        cellScale = scale;
        const uint32_t normal = swapRedBlue(normalCellColour), selected = swapRedBlue(selectedCellColour);
        normalCell = makeRoundRectBitmap(context, float(w - 2), float(h), 3, normal, normal, kRoundAll);
        selectedCell = makeRoundRectBitmap(context, float(w - 2), float(h), 3, selected, selected, kRoundAll);
    }
    const int32_t current = selectedIndex();
    const bool openGL = asGLContext(context) != nullptr;
    for (int32_t i = 0; i < numButtons; ++i) {
        const CCoord left = size.left + i * w;
        // One unit is left free on either side, which makes a gap of 2 between neighbouring cells.
        const CRect cell(left + 1, size.top, left + w - 1, size.bottom);
        const bool isSelected = i == current;
        if (CDIB* bitmap = isSelected ? selectedCell : normalCell)
            bitmap->draw(context, cell);
        // The bar is drawn only on an OpenGL context and for a highlight mode of 0 or more. It is
        // a strip 2 high inside the selected cell, at its top for kBarAtTop and at its bottom for
        // other modes.
        if (isSelected && openGL && highlightMode >= 0) {
            context->setFillColor(CColor(kStripBarColour));
            const CRect bar = highlightMode == kBarAtTop ? CRect(cell.left, cell.top, cell.right, cell.top + 2)
                                                         : CRect(cell.left, cell.bottom - 2, cell.right, cell.bottom);
            context->drawRect(bar, kDrawFilled);
        }
        // The text is centred in the full cell, not the inset one, and textOffset shifts it
        // vertically only.
        CRect textRect(left, size.top, left + w, size.bottom);
        textRect.offset(0, textOffset);
        controlDrawText(context, textRect, font, labels[size_t(i)].c_str(), kTextAlignCentre, true, float(fontSize), 0,
            isSelected ? selectedTextColour : normalTextColour, &labelImages[size_t(i)], 0, kDefaultGlowColour);
    }
    setDirty(false);
}

// Only the left button selects. The edit is opened and closed within this one call, so dragging on
// to another cell does not change the choice.
CMouseEventResult ZebSelectorButtonStrip::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    const int32_t index = cellAt(where.x);
    if (index < 0)
        return kMouseEventNotHandled;
    const float before = getValue();
    beginEdit();
    setValue(float(index));
    // The value is read back after it was set and compared with the old one, so a click on the
    // selected cell opens and closes an edit without telling the listener of a change.
    if (getValue() != before && listener)
        listener->valueChanged(this);
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool ZebSelectorButtonStrip::isTypeOf(const char* className) const
{
    return named(className, "ZebSelectorButtonStrip") || CControl::isTypeOf(className);
}

CView* ZebSelectorButtonStrip::newCopy() const
{
    return new ZebSelectorButtonStrip(*this);
}

// ---- AccidentalSelector --------------------------------------------------------------------

AccidentalSelector::AccidentalSelector(const CRect& size, CControlListener* listener, int32_t tag,
    const TrueTypeFont* font)
    : CControl(size, listener, tag, nullptr), font(font)
{
    // All five bits clear: each key starts out with its sharp name.
    setValue(0);
}

// The text images are left out of the copy, as each selector releases its own in the destructor.
AccidentalSelector::AccidentalSelector(const AccidentalSelector& other) : CControl(other), font(other.font) {}

AccidentalSelector::~AccidentalSelector()
{
    for (CDIB*& image : images)
        releaseTextImage(&image);
}

// The value is a set of five bits, one for each key, and higher bits are ignored: a value of 37
// gives 5, which means bits 0 and 2.
int32_t AccidentalSelector::mask() const
{
    return wholePart(getValue()) & 0x1f;
}

// A set bit picks the flat name and a clear one the sharp name. A mask of 5 gives flats for keys 0
// and 2 and sharps for keys 1, 3 and 4.
std::vector<std::string> AccidentalSelector::shownNames() const
{
    std::vector<std::string> names;
    const int32_t bits = mask();
    for (int i = 0; i < 5; ++i)
        names.emplace_back((bits >> i) & 1 ? kFlatNames[i] : kSharpNames[i]);
    return names;
}

void AccidentalSelector::draw(CDrawContext* context)
{
    if (!context || !(size.width() > 0)) {
        setDirty(false);
        return;
    }
    const std::vector<std::string> names = shownNames();
    const CCoord w = size.width() / 5;
    for (int i = 0; i < 5; ++i) {
        // Both edges are worked out from the index, so neighbouring cells meet without a gap and
        // the last one ends at the control's right edge.
        const CRect cell(size.left + i * w, size.top, size.left + (i + 1) * w, size.bottom);
        controlDrawText(context, cell, font, names[size_t(i)].c_str(), kTextAlignCentre, true,
            float(mediumFontSize.load()), 0, kTextColour, &images[i], 0, kDefaultGlowColour);
    }
    setDirty(false);
}

CMouseEventResult AccidentalSelector::onMouseDown(CPoint& where, const CButtonState&)
{
    const CCoord width = size.width();
    // With left 0 and width 100, x = 45 gives 2.25 and so key 2. A click on the right edge gives 5
    // and is held to key 4. A control without width takes key 0, which avoids the division by
    // zero.
    const int key = width > 0 ? std::clamp(wholePart((where.x - size.left) * 5 / width), 0, 4) : 0;
    // The exclusive or flips the clicked key and leaves the other four: key 2 turns a mask of 5
    // into 1, and a second click brings back 5. As each click changes one bit, the listener is
    // told without comparing values.
    setValue(float(mask() ^ (1 << key)));
    if (listener)
        listener->valueChanged(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool AccidentalSelector::isTypeOf(const char* className) const
{
    return named(className, "AccidentalSelector") || CControl::isTypeOf(className);
}

CView* AccidentalSelector::newCopy() const
{
    return new AccidentalSelector(*this);
}
