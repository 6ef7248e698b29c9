#pragma once
// The setup overlay's list of pages, and the framework's own panel for the machine-wide
// preferences.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "CControl.h"

class GlobalPreferences;
class PlugBase;
class TrueTypeFont;

// One row per setup page; a click on a row selects that page (the value is its index).
class SetupWindow : public CControl {
public:
    static constexpr int kMaxPages = 8;
    static constexpr size_t kMaxNameBytes = 255;

    // Each part of pageText that ends with a newline names a page; without a text the four
    // standard pages.
    SetupWindow(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
        const char* pageText);
    SetupWindow(const SetupWindow& other) = default;

    // Added to CControl's virtual operations: the value becomes index, or the last page for -1.
    virtual void selectPage(int index);

    int getNumPages() const { return int(pages.size()); }
    const std::string& getPageName(int index) const { return pages.at(size_t(index)); }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    const TrueTypeFont* font;
    std::vector<std::string> pages;
};

// The machine-wide preferences by page, one option box per choice, and a button that saves the
// plug-in's state as its default preset. The value is the scroll position (0 top, 1 bottom).
class Preferences : public CControl {
public:
    // preferences: the process's global preferences (their items and stored choices).
    Preferences(const CRect& size, CControlListener* listener, int32_t tag, PlugBase* plug, const TrueTypeFont* font,
        GlobalPreferences* preferences);

    float getContentHeight() const { return contentHeight; }
    int getNumPages() const { return int(pageHeadings.size()); }
    // Content position (from the content's top) of a page's heading and of a shown item's row.
    float getHeadingPosition(int page) const { return pageHeadings.at(size_t(page)); }
    struct ShownItem {
        int item;        // the preference item's index
        float position;  // top of its 22-unit row
    };
    const std::vector<ShownItem>& getShownItems() const { return shown; }
    bool isScrolling() const { return scrolling; }
    bool isShowingSaved() const;

    // The choice under an x inside the control (the first box starts 152 units in, boxes are 68
    // apart); -1 left of the first box.
    static int choiceAt(CCoord xFromLeft);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
        const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;

    void scrollToPosition(const CPoint& where);

protected:
    // How far the content is shifted up.
    CCoord contentOffset() const;
    void saveDefaultPreset();
    void drawOptionBox(CDrawContext* context, bool selected, CCoord x, CCoord y, const char* text, float scale,
        CCoord width);
    void drawLabelText(CDrawContext* context, CCoord x, CCoord y, const char* text, uint32_t rgb, float scale,
        bool centred);

    const TrueTypeFont* font;
    PlugBase* plug;
    GlobalPreferences* preferences;
    bool scrolling = false;
    // Written by clicks, read while drawing.
    std::atomic<bool> saved{false};
    std::atomic<double> savedAt{0};
    float contentHeight = 0;
    std::vector<float> pageHeadings;
    std::vector<int> pageItemCounts;
    std::vector<ShownItem> shown;
};
