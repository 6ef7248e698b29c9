#include "StrokedButtons.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "CDrawContext.h"
#include "ControlText.h"
#include "StaticTextLabelCache.h"
#include "VGEditor.h"

namespace {

bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

} // namespace

// ---- nSelector -------------------------------------------------------------------------------

nSelector::nSelector(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor, int32_t numValues,
    const TrueTypeFont* font, float fontSize, int alignment, uint32_t colour)
    : CControl(size, listener, tag, nullptr),
      numValues(numValues),
      font(font),
      editor(editor),
      fontSize(fontSize),
      alignment(alignment),
      colour(colour)
{
    refreshText();
}

nSelector::nSelector(const nSelector& other)
    : CControl(other),
      nCanDisable(),
      numValues(other.numValues),
      font(other.font),
      editor(other.editor),
      fontSize(other.fontSize),
      alignment(other.alignment),
      colour(other.colour)
{
    disabled.store(other.isDisabled());
    std::memcpy(displayText, other.displayText, sizeof displayText);
}

nSelector::~nSelector()
{
    releaseTextImage(&textImage);
}

void nSelector::refreshText()
{
    char text[sizeof displayText] = {};
    if (editor)
        editor->getDisplayText(tag, text, sizeof text, 0, -1);
    std::lock_guard<std::mutex> lock(textMutex);
    std::memcpy(displayText, text, sizeof displayText);
    displayText[sizeof displayText - 1] = 0;
}

std::string nSelector::getDisplayText() const
{
    std::lock_guard<std::mutex> lock(textMutex);
    return displayText;
}

void nSelector::setValue(float v)
{
    CControl::setValue(v);
    refreshText();
}

void nSelector::setDisabled(bool flag)
{
    nCanDisable::setDisabled(flag);
    setDirty(true);
}

void nSelector::draw(CDrawContext* context)
{
    if (context && !isDisabled()) {
        const std::string text = getDisplayText();
        controlDrawText(context, size, font, text.c_str(), alignment, true, fontSize, 0, colour, &textImage, 0,
            kDefaultGlowColour);
    }
    setDirty(false);
}

CMouseEventResult nSelector::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (isDisabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (!(buttons & (kLButton | kRButton | kApple)))
        return kMouseEventNotHandled;
    if (numValues <= 0)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const bool up = (buttons & kLButton) && !(buttons & (kRButton | kApple));
    const int32_t last = numValues - 1;
    int32_t v = int32_t(std::lround(getValue()));
    v = std::clamp(v, int32_t(0), last);
    v = up ? (v >= last ? 0 : v + 1) : (v <= 0 ? last : v - 1);
    beginEdit();
    setValue(float(v));
    if (listener)
        listener->valueChanged(this);
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool nSelector::isTypeOf(const char* className) const
{
    return named(className, "nSelector") || CControl::isTypeOf(className);
}

CView* nSelector::newCopy() const
{
    return new nSelector(*this);
}

// ---- nBypassButton ---------------------------------------------------------------------------
void nBypassButton::setFillColours(uint32_t off, uint32_t on)
{
    offFill.store(off);
    onFill.store(on);
    setDirty(true);
}

void nBypassButton::setFontSize(int size)
{
    fontSize.store(size);
    setDirty(true);
}

uint32_t nBypassButton::faceTextColour() const
{
    if (isMIDILearned())
        return kButtonLearnedColour;
    return getValue() != 0 ? onColour : offColour;
}

void nBypassButton::draw(CDrawContext* context)
{
    if (context) {
        const bool on = getValue() != 0;
        const uint32_t fill = isDisabled() ? kDisabledFill : on ? onFill.load() : offFill.load();
        if (fill >> 24 != 0) {
            context->setFillColor(CColor(fill));
            context->drawRect(size, kDrawFilled);
        }
        const std::string text = shownText();
        controlDrawText(context, textRect(), font, text.c_str(), alignment, true, float(fontSize.load()), 0,
            faceTextColour(), on ? &onImage : &offImage, 0, kDefaultGlowColour);
    }
    setDirty(false);
}
