#include "NameTexts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "CDIB.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "ControlInterfaces.h"
#include "ControlSettings.h"
#include "ControlText.h"
#include "Labels.h"
#include "StaticTextLabelCache.h"
#include "VGEditor.h"

namespace {

constexpr uint32_t kLearnedColour = 0x489660u;
constexpr uint32_t kLinkedColour = 0x858132u;
constexpr uint32_t kNameNumberColour = 0xff8bafc6u;
constexpr uint32_t kNameUnitColour = 0x2e6288u;
constexpr uint32_t kPlateFill = 0xff141414u;
constexpr uint32_t kPlateStroke = 0xff404040u;
constexpr const char* kTriangle = "\xC4\x8A";  // U+010A, the menu triangle of the icon font
constexpr size_t kLineBytes = 256;             // a wrapped line with its terminator

// Byte offsets of the character starts of s, and s.size() at the end.
std::vector<size_t> characterStarts(const std::string& s)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size();) {
        starts.push_back(i);
        i += std::min(utf8CharLength(static_cast<unsigned char>(s[i])), s.size() - i);
    }
    starts.push_back(s.size());
    return starts;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where a text drawn with the alignment ends, for a drawn width w in rect.
CCoord textEnd(const CRect& rect, int alignment, float w)
{
    switch (alignment) {
    case kTextAlignCentre: return rect.left + (rect.width() + w) * 0.5;
    case kTextAlignRight: return rect.right;
    default: return rect.left + w;
    }
}

} // namespace

// ---- word wrap -------------------------------------------------------------------------------

WrappedText wrapTextLines(const char* source, float width, int maxLines, const TrueTypeFont* font, float size)
{
    WrappedText out;
    if (maxLines < 1)
        return out;
    const std::string text = source ? source : "";
    auto measure = [&](const std::string& s) { return controlTextWidth(font, s.c_str(), size); };
    if (measure(text) <= width) {
        out.lines.push_back(text);
        return out;
    }
    std::vector<std::string> words;
    for (size_t i = 0; i < text.size();) {
        while (i < text.size() && isSpace(text[i]))
            ++i;
        size_t j = i;
        while (j < text.size() && !isSpace(text[j]))
            ++j;
        if (j > i)
            words.push_back(text.substr(i, j - i));
        i = j;
    }
    const size_t limit = size_t(maxLines);
    std::string line;        // the line under construction
    bool lineIsCarry = false; // it holds the rest of a split word
    bool full = false;
    size_t next = 0;
    auto emit = [&](const std::string& s) {
        out.lines.push_back(s);
        return out.lines.size() >= limit;
    };
    for (; next < words.size() && !full; ++next) {
        const std::string& word = words[next];
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (measure(candidate) <= width) {
            line = candidate;
            continue;
        }
        if (!line.empty() && measure(word) <= width) {
            full = emit(line);
            line = word;
            lineIsCarry = false;
            continue;
        }
        // Split: characters go from the line's end to the carry until the line with "-" fits. At
        // least one character stays, so every round makes progress.
        std::string current = candidate;
        while (!full) {
            if (measure(current) <= width) {
                line = current;
                lineIsCarry = true;
                break;
            }
            const std::vector<size_t> starts = characterStarts(current);
            const size_t count = starts.size() - 1;
            if (count <= 1) {  // one character wider than the line: it goes alone
                full = emit(current);
                line.clear();
                lineIsCarry = false;
                break;
            }
            size_t keep = count - 1;
            while (keep > 1 && measure(current.substr(0, starts[keep]) + "-") > width)
                --keep;
            out.truncated = true;
            full = emit(current.substr(0, starts[keep]) + "-");
            current = current.substr(starts[keep]);
            if (full) {
                line = current;
                lineIsCarry = true;
            }
        }
    }
    if (!full) {
        if (!line.empty() && out.lines.size() < limit)
            emit(line);
        return out;
    }
    // Lines are full: what is left joins the last line, which is cut with the ellipsis to fit.
    std::string rest = line;
    for (; next < words.size(); ++next)
        rest += (rest.empty() ? "" : " ") + words[next];
    if (rest.empty())
        return out;
    std::string last = out.lines.back();
    const bool splitWord = lineIsCarry && !last.empty() && last.back() == '-';
    if (splitWord)
        last.pop_back();  // the split word continues
    last += (splitWord ? "" : " ") + rest;
    char bounded[kLineBytes];
    copyUtf8Bounded(bounded, sizeof bounded, last.c_str());
    const bool cutByBound = std::strlen(bounded) < last.size();
    char fitted[kLineBytes];
    if (!cutByBound && measure(bounded) <= width) {
        std::memcpy(fitted, bounded, sizeof fitted);
    } else {
        // From all characters (when the buffer alone cut the text) or one less, down to the
        // ellipsis alone.
        const int count = int(utf8CharCount(bounded));
        for (int maxChars = cutByBound ? count + 1 : count - 1;; --maxChars) {
            truncateWithEllipsis(fitted, bounded, sizeof fitted, maxChars);
            if (measure(fitted) <= width || maxChars <= 1 || std::strcmp(fitted, "\xE2\x80\xA6") == 0)
                break;
        }
    }
    out.lines.back() = fitted;
    out.truncated = true;
    return out;
}

// ---- CNameTTText -----------------------------------------------------------------------------

CNameTTText::CNameTTText(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
    const TrueTypeFont* font, double coarseFactor, double fineFactor, float step, int alignment, int textSize,
    int numberColour, bool toggleReset, int unitColour, int steps, bool splitDraw)
    : CTTText(size, listener, tag, editor, font, coarseFactor, fineFactor, step, alignment, textSize, numberColour,
          toggleReset, unitColour, steps, splitDraw)
{
    refitFlag.raise();
}

void CNameTTText::setValue(float v)
{
    CTTText::setValue(v);
    refitFlag.raise();
}

void CNameTTText::looseFocus()
{
    CTTText::looseFocus();
    refitFlag.raise();
}

void CNameTTText::setViewSize(const CRect& rect, bool invalidate)
{
    CTTText::setViewSize(rect, invalidate);
    refitFlag.raise();
}

void CNameTTText::refit()
{
    if (!refitFlag.consume())
        return;
    const std::string text = getText();
    char cut[CTextEdit::kTextSize];
    const bool shortened = fitWithEllipsis(cut, sizeof cut, text.c_str(), float(size.width()), font, float(textSize));
    fitted = cut;
    truncated.store(shortened, std::memory_order_release);
}

uint32_t CNameTTText::nameColour() const
{
    // Unlike the plain value text, being disabled keeps the colour.
    if (isMIDILearned())
        return kLearnedColour;
    if (isLinked())
        return kLinkedColour;
    return numberColour.load();
}

float CNameTTText::drawName(CDrawContext* context, const CRect& rect, uint32_t colour)
{
    return controlDrawText(context, rect, font, fitted.c_str(), alignment, true, float(textSize), 0, colour,
        &numberImage, 0, kDefaultGlowColour);
}

void CNameTTText::draw(CDrawContext* context)
{
    if (isEditing()) {
        CTTText::draw(context);
        return;
    }
    refit();
    if (context)
        drawName(context, size, nameColour());
    setDirty(false);
}

// ---- DynamicMenu -----------------------------------------------------------------------------

DynamicMenu::DynamicMenu(const CRect& size, CControlListener* listener, int32_t tag, int32_t buildMenuTag,
    VGEditor* editor, const TrueTypeFont* font, int alignment, int fontSize, uint32_t colour)
    : CNameTTText(size, listener, tag, editor, font, 1, 0.1, 0, alignment, fontSize, int(colour), false,
          int(kNameUnitColour), 0, true),
      buildMenuTag(buildMenuTag),
      wheelTag(tag)
{
    triangleWidth = controlTextWidth(font, kTriangle, float(fontSize));
    setWantsFocus(false);
}

void DynamicMenu::setTriangle(bool shown, uint32_t colour)
{
    triangleShown.store(shown);
    triangleColour.store(colour);
    setDirty(true);
}

void DynamicMenu::draw(CDrawContext* context)
{
    if (isEditing()) {
        CTTText::draw(context);
        return;
    }
    refit();
    if (context) {
        const float w = drawName(context, size, nameColour());
        if (triangleShown.load()) {
            const CCoord x = textEnd(size, alignment, w) + 5;
            controlDrawText(context, CRect(x, size.top, x + triangleWidth + 1, size.bottom), font, kTriangle,
                kTextAlignLeft, true, float(textSize), 0, triangleColour.load(), &triangleImage, 0,
                kDefaultGlowColour);
        }
    }
    setDirty(false);
}

CMouseEventResult DynamicMenu::onMouseDown(CPoint&, const CButtonState&)
{
    if (CControlListener* l = getListener()) {
        CTagUpdate update(buildMenuTag, 0);
        l->valueChanged(&update);
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool DynamicMenu::onWheel(const CPoint&, const float& distance, const CButtonState&)
{
    if (wheelLock.load())
        return false;
    CControlListener* l = getListener();
    if (distance != 0 && l) {
        beginEditDeferred();
        CTagUpdate update(wheelTag.load(), distance > 0 ? -1.f : -2.f);
        l->valueChanged(&update);
        endEditDeferred();
    }
    return true;
}

// ---- SliderTooltip ---------------------------------------------------------------------------

SliderTooltip::SliderTooltip(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
    const TrueTypeFont* font)
    : CNameTTText(size, listener, tag, editor, font, 1, 0.1, 0, kTextAlignCentre, 14, int(kNameNumberColour), false,
          int(kNameUnitColour), 0, true)
{
    setDisabled(true);
    setTextColour(0xffffffffu);
    setMouseEnabled(false);
    setVisible(false);
}

void SliderTooltip::setViewSize(const CRect& rect, bool invalidate)
{
    CNameTTText::setViewSize(rect, invalidate);
    plate.invalidate();
}

void SliderTooltip::draw(CDrawContext* context)
{
    refit();
    if (context && size.width() > 0 && size.height() > 0) {
        plate.draw(context, size, 3, kPlateFill, kPlateStroke);
        controlDrawText(context, CRect(size.left + margin, size.top, size.right, size.top + margin + textSize), font,
            fitted.c_str(), kTextAlignCentre, true, float(textSize), 0, numberColour.load(), &numberImage, 0,
            kDefaultGlowColour);
    }
    setDirty(false);
}

// ---- nSnappedTTText --------------------------------------------------------------------------

nSnappedTTText::nSnappedTTText(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
    const TrueTypeFont* font, double coarseFactor, double fineFactor, float step, int alignment, int textSize,
    int numberColour, bool toggleReset, int unitColour, int steps, bool splitDraw, int32_t snapTag, int snapMode)
    : CTTText(size, listener, tag, editor, font, coarseFactor, fineFactor, step, alignment, textSize, numberColour,
          toggleReset, unitColour, steps, splitDraw),
      snapTag(snapTag),
      snapMode(snapMode)
{
}

void nSnappedTTText::setValue(float v)
{
    CTTText::setValue(v);
    if (continuousValue < 0)
        continuousValue = getValue();
}

void nSnappedTTText::resetContinuousValue()
{
    continuousValue = getValue();
}

bool nSnappedTTText::snaps(CButtonState buttons) const
{
    const bool fineOrRight = holdsModifier(buttons, fineModifier) || (buttons & kRButton);
    switch (snapMode) {
    case 2: return !fineOrRight;
    case 1: return holdsModifier(buttons, altModifier);
    default: return fineOrRight;
    }
}

void nSnappedTTText::reportSnapped(float before)
{
    CControl::setValue(continuousValue);
    bounceValue();
    // The gesture stays the control's own; only the value goes out under the snap tag.
    if (getValue() != before && ownListener) {
        const int32_t own = tag;
        tag = snapTag;
        ownListener->valueChanged(this);
        tag = own;
    }
    setValue(getValue());
}

CMouseEventResult nSnappedTTText::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (isDisabled() || !(buttons & (kLButton | kRButton)) || !dragging || !snaps(buttons)) {
        const CMouseEventResult result = CTTText::onMouseMoved(where, buttons);
        continuousValue = getValue();
        return result;
    }
    if (keepMouseInFrame(where))
        return kMouseEventHandled;
    const float dy = (float(where.y) - lastY) / 400.0f;
    lastY = float(where.y);
    lastButtons = buttons;
    if (dy == 0)
        return kMouseEventHandled;
    const float before = getValue();
    if (continuousValue < 0)
        continuousValue = before;
    continuousValue = std::clamp(float(continuousValue - dy * coarseFactor), getMin(), getMax());
    reportSnapped(before);
    return kMouseEventHandled;
}

bool nSnappedTTText::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons)
{
    if (isDisabled() || !size.pointInsideWithEdges(where) || !snaps(buttons)) {
        const bool taken = CTTText::onWheel(where, distance, buttons);
        continuousValue = getValue();
        return taken;
    }
    const float before = getValue();
    if (continuousValue < 0)
        continuousValue = before;
    continuousValue =
        std::clamp(float(continuousValue + getWheelInc() * distance * coarseFactor * 0.01), getMin(), getMax());
    beginEditDeferred();
    reportSnapped(before);
    endEditDeferred();
    return true;
}

// ---- nDualCTTText ----------------------------------------------------------------------------

nDualCTTText::nDualCTTText(const CRect& size, CControlListener* listener, int32_t firstTag, int32_t secondTag,
    CViewContainer* parent, VGEditor* editor, const TrueTypeFont* font, const char* separatorText)
    : CGViewContainer(size, parent ? parent->getContainerFrame() : nullptr, nullptr, false), font(font)
{
    setTransparency(true);
    const CCoord h = size.height(), w = size.width();
    const int medium = mediumFontSize.load();
    char text[CTextEdit::kTextSize] = {};
    if (editor)
        editor->getDisplayText(firstTag, text, sizeof text, 0, -1);
    const CCoord w1 = controlTextWidth(font, text, float(largeFontSize.load()));
    first = new CTTText(CRect(0, 0, w1, h), listener, firstTag, editor, font, 0, 0.1, 0, kTextAlignLeft, medium,
        int(kNameNumberColour), true, 0, 0, true);
    const char* sep = separatorText && *separatorText ? separatorText : " = ";
    const CCoord sw = controlTextWidth(font, sep, 14);
    separator = new CStaticTextLabel(CRect(w1, 0, w1 + sw, h), sep, font, kTextAlignCentre, medium, 0, 0, 0xff4ca0dfu);
    second = new CTTText(CRect(w1 + sw, 0, std::max(w1 + sw, w), h), listener, secondTag, editor, font, 0, 0.1, 0,
        kTextAlignLeft, medium, int(kNameNumberColour), true, 0, 0, true);
    addView(first);
    addView(separator);
    addView(second);
}

void nDualCTTText::setDragScaling(int steps, float step)
{
    first->setDragScaling(steps, step, 1.0f);
    second->setDragScaling(steps, step, 1.0f);
}

void nDualCTTText::setValue(float v)
{
    first->setValue(v);
    second->setValue(v);
}

void nDualCTTText::setDefaultValue(float v)
{
    first->setDefaultValue(v);
    second->setDefaultValue(v);
}

bool nDualCTTText::isRelayoutBusy() const
{
    std::lock_guard<std::mutex> lock(layoutMutex);
    return relayoutBusy;
}

void nDualCTTText::relayout()
{
    const CRect firstRect = first->getViewRect();
    const float textWidth = controlTextWidth(font, first->getText().c_str(), float(first->getTextSize()));
    const double viewWidth = firstRect.width();
    const double d = textWidth - viewWidth;
    if (std::fabs(d) <= 0.001 || (d < 0 && mouseInteraction.load()))
        return;
    first->setViewSize(CRect(firstRect.left, firstRect.top, firstRect.left + textWidth, firstRect.bottom), true);
    CRect sep = separator->getViewRect();
    sep.offset(d, 0);
    separator->setViewSize(sep, true);
    const CRect secondRect = second->getViewRect();
    const float secondWidth = controlTextWidth(font, second->getText().c_str(), float(second->getTextSize()));
    const CCoord left = secondRect.left + d;
    second->setViewSize(CRect(left, secondRect.top, std::min<CCoord>(left + secondWidth, size.width()),
        secondRect.bottom), true);
}

void nDualCTTText::drawRect(CDrawContext* context, const CRect& updateRect)
{
    bool layout = false;
    {
        std::lock_guard<std::mutex> lock(layoutMutex);
        if (!doubleClick && !first->isEditing() && !second->isEditing()) {
            relayoutBusy = true;
            layout = true;
        }
    }
    if (layout) {
        {
            CViewTreeGuard guard(attachedFlag ? frame : nullptr);
            relayout();
        }
        {
            std::lock_guard<std::mutex> lock(layoutMutex);
            relayoutBusy = false;
        }
        layoutSettled.notify_all();
    }
    CGViewContainer::drawRect(context, updateRect);
}

CMouseEventResult nDualCTTText::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    mouseInteraction.store(true);
    if (buttons & kDoubleClick) {
        // Typed entry starts on a settled layout: no relayout begins from now on, and one in
        // progress is waited for (a drawing thread that has stopped cannot hold the click long).
        std::unique_lock<std::mutex> lock(layoutMutex);
        doubleClick = true;
        layoutSettled.wait_for(lock, std::chrono::milliseconds(kRelayoutWaitMs), [this] { return !relayoutBusy; });
    }
    CMouseEventResult result;
    {
        CViewTreeGuard guard(attachedFlag ? frame : nullptr);
        result = CGViewContainer::onMouseDown(where, buttons);
    }
    {
        std::lock_guard<std::mutex> lock(layoutMutex);
        doubleClick = false;
    }
    const bool taken = result == kMouseEventHandled || result == kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!taken || result == kMouseDownEventHandledButDontNeedMovedOrUpEvents || (buttons & kRButton) ||
        ((buttons & kLButton) && (buttons & kControl)))
        mouseInteraction.store(false);
    return result;
}

CMouseEventResult nDualCTTText::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    CViewTreeGuard guard(attachedFlag ? frame : nullptr);
    return CGViewContainer::onMouseMoved(where, buttons);
}

CMouseEventResult nDualCTTText::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    mouseInteraction.store(false);
    CViewTreeGuard guard(attachedFlag ? frame : nullptr);
    return CGViewContainer::onMouseUp(where, buttons);
}

// ---- CMultiLineNameTTText --------------------------------------------------------------------

CMultiLineNameTTText::CMultiLineNameTTText(const CRect& size, CControlListener* listener, int32_t tag,
    VGEditor* editor, const TrueTypeFont* font, int alignment, int fontSize, int maxLines)
    : CTTText(size, listener, tag, editor, font, 1, 0.1, 0, alignment, fontSize, int(kNameNumberColour), false,
          int(kNameUnitColour), 0, true),
      maxLines(std::max(1, maxLines))
{
    refitFlag.raise();
}

CMultiLineNameTTText::~CMultiLineNameTTText()
{
    for (CDIB*& slot : lineImages)
        releaseTextImage(&slot);
}

void CMultiLineNameTTText::setValue(float v)
{
    CTTText::setValue(v);
    refitFlag.raise();
}

void CMultiLineNameTTText::looseFocus()
{
    CTTText::looseFocus();
    refitFlag.raise();
}

void CMultiLineNameTTText::setViewSize(const CRect& rect, bool invalidate)
{
    CTTText::setViewSize(rect, invalidate);
    refitFlag.raise();
}

CDIB** CMultiLineNameTTText::lineSlot(size_t line)
{
    if (lineImages.size() <= line)
        lineImages.resize(line + 1, nullptr);
    return &lineImages[line];
}

void CMultiLineNameTTText::wrapLines(float width)
{
    WrappedText wrapped = wrapTextLines(getText().c_str(), width, maxLines, font, float(textSize));
    lines = std::move(wrapped.lines);
    truncated.store(wrapped.truncated, std::memory_order_release);
}

void CMultiLineNameTTText::draw(CDrawContext* context)
{
    if (isEditing()) {
        CTTText::draw(context);
        return;
    }
    if (refitFlag.consume())
        wrapLines(float(size.width()));
    if (context) {
        const CCoord h = size.height() / maxLines;
        for (size_t i = 0; i < lines.size(); ++i)
            controlDrawText(context, CRect(size.left, size.top + i * h, size.right, size.top + (i + 1) * h), font,
                lines[i].c_str(), alignment, true, float(textSize), 0, numberColour.load(), lineSlot(i), 0,
                kDefaultGlowColour);
    }
    setDirty(false);
}

CMouseEventResult CMultiLineNameTTText::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The clicks the value text answers itself; a plain click is not taken, so no drag follows.
    const bool own = isDisabled() || (buttons & kApple) ||
        ((buttons & kLButton) && (buttons & kShift) && (buttons & kControl)) ||
        ((buttons & kLButton) && holdsModifier(buttons, resetModifier)) ||
        ((buttons & kDoubleClick) && !typedEntryDisabled) || isEditing();
    if (!own)
        return kMouseEventNotHandled;
    return CTTText::onMouseDown(where, buttons);
}

// ---- MouseoverTooltip ------------------------------------------------------------------------

MouseoverTooltip::MouseoverTooltip(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
    const TrueTypeFont* font, int alignment, int fontSize, int maxLines)
    : CMultiLineNameTTText(size, listener, tag, editor, font, alignment, fontSize, maxLines), requested(size)
{
    setDisabled(true);
    setTextColour(0xffffffffu);
    setMouseEnabled(false);
    setVisible(false);
}

void MouseoverTooltip::setViewSize(const CRect& rect, bool invalidate)
{
    {
        std::lock_guard<std::mutex> lock(requestMutex);
        requested = rect;
    }
    CMultiLineNameTTText::setViewSize(rect, invalidate);
}

CRect MouseoverTooltip::getRequestedRect() const
{
    std::lock_guard<std::mutex> lock(requestMutex);
    return requested;
}

void MouseoverTooltip::draw(CDrawContext* context)
{
    const CCoord fontSize = textSize;
    if (refitFlag.consume()) {
        plate.invalidate();
        const CRect wanted = getRequestedRect();
        CFrame* f = getFrame();
        const CRect frameRect = f ? CRect(0, 0, f->getWidth(), f->getHeight()) : wanted;
        wrapLines(float(frameRect.width() - 2 * margin));
        hasLines = !lines.empty() && !(lines.size() == 1 && lines[0].empty());
        if (hasLines) {
            const CCoord boxWidth = lines.size() == 1
                ? controlTextWidth(font, lines[0].c_str(), float(fontSize)) + 2 * margin
                : frameRect.width();
            const CCoord boxHeight = 2 * margin + CCoord(lines.size()) * fontSize;
            CPoint mouse(wanted.left, wanted.bottom);
            if (f)
                f->getCurrentMouseLocation(mouse);
            CRect box(mouse.x, wanted.bottom - boxHeight, mouse.x + boxWidth, wanted.bottom);
            if (box.right > frameRect.right)
                box.offset(frameRect.right - box.right, 0);
            if (box.top < frameRect.top)
                box.offset(0, frameRect.top - box.top);
            // The box becomes the view's size; the placement rectangle stays for the next text.
            CTTText::setViewSize(box, true);
        }
    }
    if (context && hasLines && size.width() > 0 && size.height() > 0) {
        plate.draw(context, size, 3, kPlateFill, kPlateStroke);
        for (size_t i = 0; i < lines.size(); ++i)
            controlDrawText(context,
                CRect(size.left + margin, size.top + i * fontSize, size.right, size.top + margin + (i + 1) * fontSize),
                font, lines[i].c_str(), alignment, true, float(fontSize), 0, numberColour.load(), lineSlot(i), 0,
                kDefaultGlowColour);
    }
    setDirty(false);
}
