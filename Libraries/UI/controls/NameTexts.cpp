#include "NameTexts.h"

#include "CDrawContext.h"
#include "ControlText.h"
#include "Labels.h"

namespace {
constexpr uint32_t kLearned = 0x489660u;
constexpr uint32_t kLinked = 0x858132u;
} // namespace

CNameTTText::CNameTTText(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
    const TrueTypeFont* font, double coarseFactor, double fineFactor, float step, int alignment, int textSize,
    int numberColour, bool toggleReset, int unitColour, int steps, bool splitDraw)
    : CTTText(size, listener, tag, editor, font, coarseFactor, fineFactor, step, alignment, textSize, numberColour,
        toggleReset, unitColour, steps, splitDraw)
{
    refit.raise();
}

void CNameTTText::setValue(float value)
{
    CTTText::setValue(value);
    refit.raise();
}

void CNameTTText::looseFocus()
{
    CTTText::looseFocus();
    refit.raise();
}

void CNameTTText::setViewSize(const CRect& rect, bool invalidate)
{
    CTTText::setViewSize(rect, invalidate);
    refit.raise();
}

bool CNameTTText::hasMouseoverTooltip()
{
    return truncated.load();
}

int32_t CNameTTText::getTooltipTag()
{
    return getTag();
}

uint32_t CNameTTText::faceColour() const
{
    if (isMIDILearned())
        return kLearned;
    if (isLinked())
        return kLinked;
    return numberColour.load();
}

void CNameTTText::draw(CDrawContext* context)
{
    if (isEditing()) {
        CTextEdit::draw(context);
        return;
    }
    if (refit.consume()) {
        const std::string text = getText();
        truncated.store(fitWithEllipsis(fitted, sizeof fitted, text.c_str(), float(size.width()), font,
            float(textSize)));
    }
    controlDrawText(context, size, font, fitted, alignment, true, float(textSize), 0, faceColour(), &numberImage,
        0, kDefaultGlowColour);
    setDirty(false);
}
