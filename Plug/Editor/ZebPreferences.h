#pragma once
// The preferences panel of the setup page: one row per item of the preference schema, page by
// page, each page with a heading on the left and a bracket line between heading and rows. The
// editor builds the rows (ZebEd::createPreferenceControl) and stores what the user sets; the panel
// scrolls vertically and leaves the wheel to a table inside it.
//
// Threads: built and scrolled by events on the main thread; the scroll step and the brackets run on
// the drawing thread (under the view-tree lock, as every scroll-box step).
#include <atomic>
#include <string>
#include <vector>

#include "CControl.h"
#include "ScrollBox.h"

class CStaticTextLabel;
class TrueTypeFont;
class ZebEd;

class ZebPreferences : public nScrollBox, public CControlListener {
public:
    static constexpr CCoord kHeadingX = 16;
    static constexpr CCoord kHeadingWidth = 112;
    static constexpr CCoord kRowX = 160;
    static constexpr CCoord kRowWidth = 392;
    static constexpr float kColonPosition = 187;
    static constexpr CCoord kRowHeight = 22;
    static constexpr CCoord kPageGap = 16;
    static constexpr CCoord kMargin = 12;
    static constexpr int kHeadingSize = 18;
    static constexpr uint32_t kHeadingColour = 0xffbe8f57u;
    // (22, 46, 64) in the drawing order.
    static constexpr uint32_t kBracketColour = 0xff402e16u;

    // pagesText: the page titles separated by the two characters backslash and n; inside one title
    // a single backslash splits its heading into two lines. Rows and headings are placed in the
    // panel's own coordinates.
    ZebPreferences(const CRect& size, CFrame* frame, int32_t tag, CControlListener* listener, ZebEd* editor,
        const TrueTypeFont* font, const char* pagesText, int numPages);

    // A row's change goes to the editor's preferenceValueChanged.
    void valueChanged(CControl* control) override;

    // The scroll box first; then, on the OpenGL context, the bracket of every page block.
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // A table under the point is answered itself (its rows and scrolling are its own).
    CView* getViewAt(const CPoint& where, bool deep = false) const override;
    // Over a table the wheel goes to the children; elsewhere the panel scrolls.
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
        const CButtonState& buttons) override;
    // The step, then the brackets follow it.
    void applyVerticalScroll() override;

    const std::vector<float>& getBlockHeights() const { return blockHeights; }
    float getScrollOffset() const { return scrollOffset.load(std::memory_order_acquire); }
    int getNumPages() const { return int(pageNames.size()); }
    const std::vector<std::string>& getPageNames() const { return pageNames; }
    // The heading labels in the order they were made (a split heading gives two).
    const std::vector<CStaticTextLabel*>& getHeadingLabels() const { return headingLabels; }
    // The bracket lines the last draw made, parent coordinates (drawing thread).
    struct Line {
        CPoint from, to;
    };
    const std::vector<Line>& getDrawnBrackets() const { return drawnBrackets; }

protected:
    // The table (a view answering "nTable") under where, parent coordinates; null when none.
    CView* tableAt(const CPoint& where) const;
    void addHeading(const std::string& name, const CRect& rect);

    ZebEd* editor;
    const TrueTypeFont* font;
    std::vector<std::string> pageNames;
    std::vector<float> blockHeights;
    std::vector<CStaticTextLabel*> headingLabels;
    std::atomic<float> scrollOffset{0};
    // Drawing thread.
    std::vector<Line> drawnBrackets;
};
