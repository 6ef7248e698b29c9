#pragma once
// A pop-up menu control: a list of entries (with flags and submenus) whose current entry it
// shows. A click (or takeFocus) opens the platform popup; the chosen entry becomes the value of
// the menu it belongs to, and that menu's listener hears of it (a submenu without a listener
// reports through the top menu, see getLastItemMenu). Changes of the entries of a menu in the
// tree take the frame's view-tree lock, as drawing reads them.
#include <atomic>
#include <string>
#include <vector>

#include "CParamDisplay.h"
#include "Services.h"

class COptionMenu;

class CMenuItem {
public:
    enum Flags : int32_t {
        kNoFlags = 0,
        kDisabled = 1 << 0,
        kTitle = 1 << 1,
        kChecked = 1 << 2,
        kSeparator = 1 << 3,  // 8
    };

    CMenuItem(const char* title, int32_t flags = kNoFlags, COptionMenu* submenu = nullptr);
    CMenuItem(const CMenuItem& other);
    CMenuItem& operator=(const CMenuItem&) = delete;
    ~CMenuItem();

    const std::string& getTitle() const { return title; }
    void setTitle(const char* t) { title = t ? t : ""; }
    int32_t getFlags() const { return flags; }
    void setFlags(int32_t f) { flags = f; }
    bool isEnabled() const { return !(flags & kDisabled); }
    bool isChecked() const { return flags & kChecked; }
    bool isSeparator() const { return flags & kSeparator; }
    bool isTitle() const { return flags & kTitle; }
    void setChecked(bool on) { flags = on ? (flags | kChecked) : (flags & ~kChecked); }
    void setEnabled(bool on) { flags = on ? (flags & ~kDisabled) : (flags | kDisabled); }
    COptionMenu* getSubmenu() const { return submenu; }
    // The item remembers the submenu and forgets it when replaced or destroyed.
    void setSubmenu(COptionMenu* menu);

private:
    std::string title;
    int32_t flags;
    COptionMenu* submenu = nullptr;
};

// Moves the popup point (frame coordinates after the menu's own placement) into window points
// for a frame that draws scaled.
using PointScaleHook = void (*)(CFrame* frame, CPoint& point);
void setPointScaleHook(PointScaleHook hook);
PointScaleHook getPointScaleHook();

class COptionMenu : public CParamDisplay {
public:
    COptionMenu(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background = nullptr,
        CBitmap* bgWhenClick = nullptr, int32_t style = 0);
    // A copy has copies of the entries (and shares their submenus).
    COptionMenu(const COptionMenu& other);
    ~COptionMenu() override;

    // Virtual operations added to CParamDisplay's, in this order.
    // Inserts before index (-1 or past the end: appends); answers the item.
    virtual CMenuItem* addEntry(const char* title, int32_t index = -1, int32_t itemFlags = CMenuItem::kNoFlags);
    // A submenu entry; the entry takes over the caller's reference to the submenu.
    virtual CMenuItem* addEntry(COptionMenu* submenu, const char* title);
    virtual CMenuItem* addSeparator();
    virtual bool removeEntry(int32_t index);
    virtual bool removeAllEntry();
    virtual int32_t getNbEntries() const;
    virtual CMenuItem* getEntry(int32_t index) const;
    // The current entry: the one the value selects (value 0: the first), or null.
    virtual CMenuItem* getCurrent() const;
    virtual int32_t getCurrentIndex() const;
    // Selects an entry without telling the listener; false for an index outside the entries.
    virtual bool setCurrent(int32_t index, bool countSeparator = true);
    virtual bool checkEntry(int32_t index, bool checked);
    virtual bool isCheckEntry(int32_t index) const;
    // Index chosen in the last popup (-1 none) and the menu it belongs to.
    virtual int32_t getLastResult() const;
    virtual COptionMenu* getLastItemMenu(int32_t& index) const;

    // CParamDisplay / CControl / CView.
    void setValue(float value) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    // Opens the popup and handles the choice.
    void takeFocus() override;
    void looseFocus() override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // The state the popup shows the entries in (check marks follow the style).
    std::vector<appkit::MenuItem> buildPopupItems() const;
    bool isPopupOpen() const { return popupOpen.load(std::memory_order_acquire); }
    int32_t getLastButtons() const { return lastButtons; }

protected:
    // Handles the platform's answer: finds the entry, updates values, tells the listeners.
    void applyChoice(const std::vector<int>& path);

    std::vector<CMenuItem*> entries;
    CBitmap* bgWhenClick = nullptr;
    int32_t lastResult = -1;
    COptionMenu* lastMenu = nullptr;
    std::atomic<bool> popupOpen{false};
    CButtonState lastButtons = 0;
};
