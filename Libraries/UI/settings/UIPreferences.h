#pragma once
// Panels that edit a UI-settings tree (UISettings.h): UIPreferences lists every category with
// its items in rows under a scroll bar; UIGraphPreferences shows the items of one category side
// by side. Choices are buttons or a menu, numbers are dragged or typed, colours are picked; the
// header rows copy, paste and propagate a category's values and save or restore them as the
// plug-in's defaults (its default preset file, under "settings" / "uiprefs").
//
// The panels' menus, number field and colour picker are views of their own that join the
// panel's parent while the panel is attached. The tree belongs to the caller and outlives the
// panel; every change tells the panel's listener. Main thread; draw may run on a drawing thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CControl.h"
#include "GenericControls.h"

struct cJSON;
class COptionMenu;
class CTextEdit;
class TrueTypeFont;
class nColourPicker;
class nColourPickerText;
class nPickerCloser;

// How a panel reaches its plug-in's default preset file: its path (null or empty: none) and the
// plug-in's bank chunk (written there first when the file is missing).
struct DefaultPresetAccess {
    std::function<const char*()> path;
    std::function<std::string()> bankChunk;
};
// The access of a plug-in with getDefaultPresetPath and getChunk (a PlugBase); none for null.
template <class Plug>
DefaultPresetAccess defaultPresetAccessOf(Plug* plug)
{
    if (!plug)
        return {};
    return {[plug] { return static_cast<const char*>(plug->getDefaultPresetPath()); },
        [plug] {
            void* data = nullptr;
            const auto bytes = plug->getChunk(&data, false);
            return data && bytes > 0 ? std::string(static_cast<const char*>(data), size_t(bytes)) : std::string();
        }};
}

class UIPreferences : public nControl, public CControlListener {
public:
    // Tags of the picker's views.
    static constexpr int32_t kPickerTag = -11;
    static constexpr int32_t kCloserTag = -12;
    static constexpr int32_t kHexTextTag = -13;
    // Metrics in points.
    static constexpr int kHeaderHeight = 24;
    static constexpr int kRowHeight = 22;
    static constexpr int kNameX = 10;
    static constexpr int kValueX = 152;
    static constexpr int kChoiceStep = 68;
    static constexpr int kChoiceWidth = 64;
    static constexpr int kShortChoiceLimit = 5;  // fewer choices than this show as buttons
    static constexpr int kSwatchRight = 216;
    static constexpr int kHeaderButtonX = 288;
    static constexpr int kDefaultsMenuX = 319;
    static constexpr int kScrollBarWidth = 13;
    static constexpr int kPickerWidth = 280;
    static constexpr int kPickerHeight = 180;

    UIPreferences(const CRect& size, int32_t tag, CControlListener* listener, DefaultPresetAccess plug,
        const TrueTypeFont* font, cJSON* tree, CDIB* background);
    template <class Plug>
    UIPreferences(const CRect& size, int32_t tag, CControlListener* listener, Plug* plug, const TrueTypeFont* font,
        cJSON* tree, CDIB* background)
        : UIPreferences(size, tag, listener, defaultPresetAccessOf(plug), font, tree, background)
    {
    }
    ~UIPreferences() override;
    UIPreferences(const UIPreferences&) = delete;
    UIPreferences& operator=(const UIPreferences&) = delete;

    // Each item's "default" becomes its value, then the rows are laid out again; nothing for the
    // tree the panel already shows.
    virtual void setTree(cJSON* tree);
    cJSON* getTree() const { return tree; }
    // Lists only "Meters" and "Misc".
    void setFilter(bool on);

    // ---- what the panel shows (content coordinates: 0 at the top of the first category) --------
    int getContentHeight() const { return contentHeight; }
    const std::vector<cJSON*>& getItems() const { return items; }
    const std::vector<int>& getItemRows() const { return itemY; }
    const std::vector<cJSON*>& getCategories() const { return categories; }
    const std::vector<int>& getCategoryRows() const { return categoryY; }
    double getScroll() const { return scroll; }
    void setScroll(double value);
    // The scroll bar's track and thumb in the panel's parent coordinates; empty while the content fits.
    CRect scrollTrack() const;
    CRect scrollThumb() const;

    // ---- the helper views ----------------------------------------------------------------------
    COptionMenu* getValuesMenu() const { return valuesMenu; }
    COptionMenu* getDefaultsMenu() const { return defaultsMenu; }
    COptionMenu* getCopyMenu() const { return copyMenu; }
    CTextEdit* getNumberEdit() const { return numberEdit; }
    nColourPicker* getPicker() const { return picker; }
    nPickerCloser* getCloser() const { return closer; }
    nColourPickerText* getHexText() const { return hexText; }
    bool isPickerOpen() const { return pickedItem >= 0; }
    void closePicker();

    // ---- CControl ------------------------------------------------------------------------------
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    using CControl::onWheel;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    bool isTypeOf(const char* className) const override;
    // A panel on the same tree (whose defaults it leaves as they are), plug-in, font and
    // background, with helper views of its own.
    CView* newCopy() const override;

    // The helper views' reports.
    void valueChanged(CControl* control) override;

    // ---- the header menus' actions (also reachable directly) -------------------------------------
    // Values of the items of category from into the items of category to with the same
    // "category" number.
    static void copyCategoryValues(const cJSON* from, cJSON* to);
    void saveDefaults(const cJSON* category);     // null: the whole tree
    void restoreDefaults(cJSON* category);        // null: the whole tree

protected:
    // Rows: per category a header and the items without "hidden".
    virtual void layoutRows();
    // The item under a point in the panel's parent coordinates (-1 none) and the category whose
    // header is there (-1 none).
    virtual int itemAt(const CPoint& where) const;
    virtual int headerAt(const CPoint& where) const;
    // Where an item's value is shown, parent coordinates.
    virtual CRect valueRect(int item) const;
    virtual CRect nameRect(int item) const;
    // Choice lists shorter than kShortChoiceLimit show one button per choice.
    virtual bool showsChoiceButtons(const cJSON* item) const;
    // Where the picker opens for a click.
    virtual CRect pickerRectFor(const CPoint& click) const;
    // How far left the menus open.
    virtual double menuShift() const { return 0; }
    virtual void drawRows(CDrawContext* context);
    virtual void drawValue(CDrawContext* context, const cJSON* item, const CRect& rect, bool zoomStyle);

    // The category an item is in.
    int categoryOf(int item) const;
    // A change: the listener is told and the panel redrawn.
    void changed();
    void openMenu(COptionMenu* menu, const CPoint& where);
    void openValuesMenu(int item, const CPoint& where);
    void openCopyMenu(int category, const CPoint& where);
    void openDefaultsMenu(int category, const CPoint& where);
    void openNumberEdit(int item);
    void openPicker(int item, const CPoint& where);
    void drawText(CDrawContext* context, const CRect& rect, const char* text, int align, float size,
        uint32_t colour);
    // The item's value as a unit text: "%.0f %s", or with one decimal for "Zoom" in a graph panel.
    std::string unitText(const cJSON* item, bool zoomStyle) const;

    COptionMenu* valuesMenu = nullptr;
    COptionMenu* defaultsMenu = nullptr;
    COptionMenu* copyMenu = nullptr;
    CTextEdit* numberEdit = nullptr;
    nColourPicker* picker = nullptr;
    nPickerCloser* closer = nullptr;
    bool filter = false;
    nColourPickerText* hexText = nullptr;
    CDIB* background = nullptr;
    const TrueTypeFont* font = nullptr;
    int contentHeight = 0;
    int draggedItem = -1;
    double dragStartY = 0, dragStartValue = 0;
    int typedItem = -1;
    int pickedItem = -1;
    double scrollDragStartY = 0, scrollDragStartValue = 0;
    bool scrollDragging = false;
    DefaultPresetAccess plug;
    cJSON* tree = nullptr;
    std::string copiedCategory;
    std::vector<cJSON*> items;
    std::vector<int> itemY;
    std::vector<int> itemCategory;
    std::vector<cJSON*> categories;
    std::vector<int> categoryY;
    double scroll = 0;
    // What the open menu acts on.
    int menuItem = -1;
    int menuCategory = -1;
    CViewContainer* helperParent = nullptr;
};

// One category's items side by side, 100 points apart (150 on a panel taller than 50 points),
// the name above the value.
class UIGraphPreferences : public UIPreferences {
public:
    UIGraphPreferences(const CRect& size, int32_t tag, CControlListener* listener, DefaultPresetAccess plug,
        const TrueTypeFont* font, cJSON* tree, CDIB* background);
    template <class Plug>
    UIGraphPreferences(const CRect& size, int32_t tag, CControlListener* listener, Plug* plug,
        const TrueTypeFont* font, cJSON* tree, CDIB* background)
        : UIGraphPreferences(size, tag, listener, defaultPresetAccessOf(plug), font, tree, background)
    {
    }

    // The category shown; the rows are laid out again.
    void setCategory(const char* name);
    const std::string& getCategory() const { return categoryName; }
    // Opens the menus 60 points further left.
    void setMenusLeft(bool on) { menusLeft = on; }
    double columnWidth() const;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    void layoutRows() override;
    int itemAt(const CPoint& where) const override;
    int headerAt(const CPoint& where) const override { return -1; }
    CRect valueRect(int item) const override;
    CRect nameRect(int item) const override;
    bool showsChoiceButtons(const cJSON*) const override { return false; }
    CRect pickerRectFor(const CPoint& click) const override;
    double menuShift() const override { return menusLeft ? 60 : 0; }

    std::string categoryName;
    bool menusLeft = false;
};
