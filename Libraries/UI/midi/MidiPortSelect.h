#pragma once
// Choosing a MIDI port: MidiPortSelectMenu lists the ports a port provider names (after a "none"
// entry) and shows the chosen one fitted to its width; MidiPortSelectControl is a labelled row
// that holds such a menu (or any view).
//
// Threads: the list and the value change on the main thread; draw runs on the drawing thread and
// takes the newest fitted text by pointer exchange.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "CGViewContainer.h"
#include "ControlInterfaces.h"
#include "Menus.h"

class CStaticTextLabel;
class TrueTypeFont;
class VGEditor;

// Where the ports come from (outside this library): how many there are and the name of each.
class MidiPortProvider {
public:
    virtual ~MidiPortProvider() = default;
    virtual int getNumPorts() = 0;
    // False when the name cannot be had (a MIDI error).
    virtual bool getPortName(int index, std::string& name) = 0;
};

class MidiPortSelectMenu : public nOptionMenu {
public:
    static constexpr uint32_t kDisabledColour = 0xff481313;
    static constexpr uint32_t kLearnedColour = 0x489660;
    static constexpr uint32_t kLinkedColour = 0x858132;
    static constexpr uint32_t kGlowColour = 0x202020;
    static constexpr const char* kUnknownPort = "<unknown>";

    // currentName answers the name of the port in use; provider may be null (no ports).
    MidiPortSelectMenu(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
        int alignment, float textSize, uint32_t textColour, const char* noneText,
        std::function<std::string()> currentName, MidiPortProvider* provider);
    // A copy lists the same ports and fits its own text.
    MidiPortSelectMenu(const MidiPortSelectMenu& other);
    ~MidiPortSelectMenu() override;
    MidiPortSelectMenu& operator=(const MidiPortSelectMenu&) = delete;

    // The none entry, then (with ports) a separator and one entry per port; the port in use is
    // checked. False, nothing changed, while another rebuild is under way.
    bool rebuildList();
    // Rebuilds, selects the first port entry with that name (the none entry when there is none)
    // and tells the listener; answers whether the list could be rebuilt.
    bool selectPort(const char* name);

    // The value, then the current entry's title fitted to the width.
    void setValue(float value) override;
    // The list is rebuilt before the popup opens.
    void takeFocus() override;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    bool wasTruncated() const { return truncated.load(std::memory_order_acquire); }
    const std::string& getNoneText() const { return noneText; }
    // The newest fitted text (main thread, for tests).
    std::string getFittedText() const;

protected:
    uint32_t drawColour() const;

    std::string noneText;
    std::function<std::string()> currentName;
    MidiPortProvider* provider;
    std::atomic<bool> busy{false};
    // Handed from setValue to draw: each text belongs to one side at a time.
    std::atomic<char*> pendingText{nullptr};
    char* drawnText = nullptr;
    std::string fitted;
    std::atomic<bool> truncated{false};
};

// A label, right-aligned in its part of the row, and the menu view beside it.
class MidiPortSelectControl : public CGViewContainer, public iControl {
public:
    static constexpr uint32_t kLabelColour = 0xff808080;
    static constexpr double kRowHeight = 20;
    static constexpr double kGap = 6;

    // labelWidth 0: half the row. labelText null: the tag's name from the editor, upper-cased,
    // with "  :". menuView may be null (set it later; the first one given stays). The menu view
    // belongs to whoever made it.
    MidiPortSelectControl(const CRect& size, int32_t tag, CFrame* frame, VGEditor* editor, double labelWidth,
        const TrueTypeFont* font, const char* labelText, CView* menuView);
    ~MidiPortSelectControl() override;
    MidiPortSelectControl(const MidiPortSelectControl&) = delete;
    MidiPortSelectControl& operator=(const MidiPortSelectControl&) = delete;

    void setMenuView(CView* view);
    CView* getMenuView() const { return menuView; }
    CStaticTextLabel* getLabel() const { return label; }
    double getLabelWidth() const { return labelWidth; }

    bool attached(CView* parent) override;
    bool removed(CView* parent) override;
    bool isTypeOf(const char* className) const override;
    // A row with the same label and no menu view (a view has one parent).
    CView* newCopy() const override;

    // iControl: the tag, the menu's value; value and dirty changes do nothing here.
    int32_t getTag() const override { return tag; }
    float getValue() const override;
    void setValue(float) override {}
    void setDirty(bool) override {}
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void setMouseableArea(const CRect& rect) override;
    void setBackground(CBitmap* background) override;
    CRect getViewSize() const override { return size; }
    using CViewContainer::getViewSize;

protected:
    void placeMenu();

    int32_t tag;
    double labelWidth;
    CStaticTextLabel* label = nullptr;
    CView* menuView = nullptr;
    bool menuAdded = false;
};
