#pragma once
// A value text that fits its display text into its width with an ellipsis and then offers a
// mouse-over tooltip with the whole text.
//
// Threads: the value and the text change on the main thread (or the drawing thread's refresh);
// the refit flag carries the news to drawing, which alone fits the text.
#include <atomic>

#include "AtomicFlag.h"
#include "ValueText.h"

class CNameTTText : public CTTText, public nCanMouseoverTooltip {
public:
    static constexpr size_t kFittedSize = 256;

    CNameTTText(const CRect& size, CControlListener* listener, int32_t tag, VGEditor* editor,
        const TrueTypeFont* font, double coarseFactor, double fineFactor, float step, int alignment, int textSize,
        int numberColour, bool toggleReset, int unitColour, int steps, bool splitDraw);

    // The base's work, then the text is fitted again at the next draw.
    void setValue(float value) override;
    void looseFocus() override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;

    // A text that had to be shortened offers the tooltip.
    bool hasMouseoverTooltip() override;
    int32_t getTooltipTag() override;

    // Learned and linked colour the text; being disabled does not.
    uint32_t faceColour() const;
    void draw(CDrawContext* context) override;

protected:
    AtomicFlag refit;
    std::atomic<bool> truncated{false};
    char fitted[kFittedSize] = {};
};
