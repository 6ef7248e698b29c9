#pragma once
// The pieces around nTable: the row view that builds one cell per column and draws the selection,
// separator and drop-indicator decorations; the text cell whose text any thread may set; the column
// heading with its sort mark; and the container that holds a table below a heading bar, forwards
// the column operations to it and keeps one heading per column.
//
// Threads: rows are changed under the table's locks (Tables.h); texts of text cells and headings
// cross from any thread as an owned copy exchanged atomically and are shown at the next draw; the
// container's resize is stored and applied by the next draw.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Buttons.h"
#include "CGViewContainer.h"
#include "ControlInterfaces.h"
#include "ControlMixins.h"
#include "Labels.h"
#include "Tables.h"

class CDIB;
class TrueTypeFont;
class VGEditor;

// Takes an owned copy of a text and hands it to the drawing thread.
class PendingText {
public:
    PendingText() = default;
    PendingText(const PendingText&) = delete;
    PendingText& operator=(const PendingText&) = delete;
    ~PendingText();
    // Copies text (null: empty) and replaces a copy not yet taken.
    void set(const char* text);
    // The copy set last, once; false when there is none.
    bool take(std::string& out);

private:
    std::atomic<char*> text{nullptr};
};

// A text cell whose text can be set from any thread.
class ZebTextLabel : public CStaticTextLabel {
public:
    ZebTextLabel(const CRect& size, const char* text, const TrueTypeFont* font, int alignment, int textSize,
        uint32_t colour);

    // Any thread: shown from the next draw on.
    void setText(const char* text);
    // Drawing thread (or under the view-tree lock): 0xAARRGGBB.
    void setColour(uint32_t colour);
    uint32_t getColour() const { return shownColour.load(); }
    void draw(CDrawContext* context) override;

protected:
    PendingText pending;
    std::atomic<uint32_t> shownColour;
};

class nTableRow : public CGViewContainer, public iControl {
public:
    // Where the drop indicator shows.
    enum DropIndicator : int { kDropNone = 0, kDropTop = 1, kDropBottom = 2 };

    nTableRow(const CRect& size, CFrame* frame, long tag, CControlListener* listener, VGEditor* editor,
        float rowHeight, float cellGap, nTable* table, const TrueTypeFont* font, int index);
    ~nTableRow() override;

    // The row's own operations, in order.
    virtual void rebuildCells(long tag);
    virtual void refreshCells(long tag);
    virtual void setAllValues(float value);
    virtual void setRowIndex(int index);
    virtual void setSelected(bool selected);
    virtual bool isSelected() const;
    virtual void setDropIndicator(int state);
    virtual int getDropIndicator() const;
    virtual void setCellValue(long tag, float value);
    virtual void setCellDefault(long tag, float value);
    virtual void setCellText(long tag, const char* text);
    // Gives the value to control once for every control cell with that tag (null: nothing).
    virtual void setValueForCells(CControl* control, long tag, float value);
    virtual void setSeparator(bool on);
    virtual bool containsCell(CView* view) const;
    virtual void setHideMouse(bool hide);
    virtual void setWheelInc(float increment);
    virtual void setDisabled(bool disabled);
    virtual CRect getTableFrameRect() const;

    int getRowIndex() const { return index.load(); }
    bool hasSeparator() const { return separator.load(); }
    nTable* getTable() const { return table; }
    // The cells in column order.
    std::vector<CView*> getCells() const;
    // The column a cell was built for (its descriptor as it was then).
    const nTableColumn* columnOf(const CView* cell) const;
    // The cell holding a mouse down, which the row forgets.
    CView* takeMouseDownView();

    // iControl and the toolkit.
    int32_t getTag() const override;
    float getValue() const override;
    void setValue(float value) override;
    void setDirty(bool dirty = true) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void setMouseableArea(const CRect& rect) override;
    void setBackground(CBitmap* background) override;
    CRect getViewSize() const override;
    using CGViewContainer::getViewSize;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;

protected:
    struct Cell {
        CView* view;
        nTableColumn column;
    };
    CView* buildCell(const nTableColumn& column, int32_t cellTag);
    // Colours of every cell for the selection state.
    void recolour(bool selected);
    void removeCells();
    void drawDecorations(CDrawContext* context);

    std::atomic<long> tag;
    std::atomic<int> index;
    CRect creationRect;
    CControlListener* cellListener;
    VGEditor* editor;
    const TrueTypeFont* font;
    float rowHeight;
    float cellGap;
    nTable* table;
    std::vector<Cell> cells;
    std::atomic<bool> selected{false};
    std::atomic<bool> separator{true};
    std::atomic<int> dropIndicator{kDropNone};
};

// A column heading: a text kick button with a sort mark.
class nTableHeading : public nTTKickButton, public nCanMIDILearn {
public:
    static constexpr const char* kSortMark = "\xC4\x8A";            // U+010A
    static constexpr const char* kSortMarkDescending = "\xC4\x8B";  // U+010B
    static constexpr uint32_t kSortMarkColour = 0xffbe8f57u;
    static constexpr uint32_t kLearnedColour = 0x489660u;
    static constexpr float kSortMarkSize = 11;

    // The text is shown upper-cased (ASCII letters; a copy is kept). markTop is the sort mark's y.
    nTableHeading(const CRect& size, CControlListener* listener, int32_t tag, const TrueTypeFont* font,
        const char* text, float textSize, float markTop, uint32_t colour, uint32_t offColour,
        uint32_t thirdColour);
    ~nTableHeading() override;

    virtual void setHighlighted(bool highlighted);
    virtual void setSortMark(bool shown, bool descending);
    // Any thread: shown from the next draw on.
    virtual void setText(const char* text);
    void setMIDILearned(bool learned) override;

    bool isHighlighted() const { return highlighted.load(); }
    bool isSortMarkShown() const { return sortMarkShown.load(); }
    bool isDescending() const { return descending.load(); }
    // The label as drawn last.
    std::string getLabel() const { return label; }
    uint32_t faceColour() const;
    // Upper-cases ASCII letters; other bytes (UTF-8 included) stay.
    static std::string upperAscii(const char* text);

    void draw(CDrawContext* context) override;

protected:
    std::atomic<bool> highlighted{false};
    std::atomic<bool> sortMarkShown{false};
    std::atomic<bool> descending{false};
    float markTop;
    uint32_t thirdColour;
    CDIB* markImage = nullptr;
    PendingText pending;
};

// A table below a heading bar with one heading per column.
class nTableContainer : public CGViewContainer, public iControl {
public:
    static constexpr uint32_t kHeadingColour = 0xff6c889eu;

    // barColour is a context colour (0xAABBGGRR).
    nTableContainer(const CRect& size, CFrame* frame, long tag, CControlListener* listener,
        const TrueTypeFont* font, float barHeight, float headingTop, uint32_t barColour);
    ~nTableContainer() override;

    // The table's column operations (Tables.h), each with a heading; nothing without a table.
    virtual int addValueColumn(int index, long tag, bool readOnly, uint32_t colour, int32_t style, int alignment,
        bool tagPerRow, float x, float width, const char* heading);
    virtual int addSelectorColumn(int index, long tag, bool readOnly, uint32_t colour, int alignment,
        bool tagPerRow, float x, float width, const char* heading);
    virtual int addNameColumn(int index, long tag, bool readOnly, uint32_t colour, int alignment, bool tagPerRow,
        float x, float width, const char* heading);
    virtual int addRowNumberColumn(int index, uint32_t colour, int alignment, bool fromZero, float x, float width,
        const char* heading);
    virtual int addTextColumn(int index, uint32_t colour, int alignment, const char* text, float x, float width,
        const char* heading);
    virtual int addToggleColumn(int index, long tag, bool readOnly, uint32_t colour, int32_t style, bool tagPerRow,
        float x, float width, const char* heading);
    virtual int addLinkColumn(int index, long tag, bool readOnly, uint32_t colour, int32_t style, bool tagPerRow,
        float x, float width, const char* heading);
    virtual int addMenuColumn(int index, long tag, const char* entries, uint32_t colour, int alignment,
        bool tagPerRow, float x, float width, const char* heading);
    virtual int addButtonColumn(int index, long tag, const char* label, uint32_t colour, int alignment,
        bool tagPerRow, float x, float width, const char* heading);
    // The column and its heading (which leaves the container and the scroll-along views).
    virtual void removeColumn(int index);
    virtual void setColumnGeometry(int index, float x, float width);
    virtual void setSortColumn(int index, bool descending);
    // The table is not owned: the caller makes it a child of the container (normally below the
    // heading bar at x 0). Another table takes the headings of the old one away.
    virtual void setTable(nTable* table);
    virtual nTable* getTable() const;
    virtual void setHeadingText(int index, const char* text);
    virtual nTableHeading* findHeading(long tag) const;
    virtual int getColumnCount() const;
    virtual void moveHeading(int index, float x);
    // Headings of the column operations have tag -1 and no listener; a heading meant to be
    // clicked (to sort) is added here with a tag.
    virtual nTableHeading* addHeading(const char* text, int index, bool highlighted, long tag, uint32_t thirdColour,
        float x, float width, uint32_t colour);
    virtual void drawHeadingBar(CDrawContext* context);

    std::vector<nTableHeading*> getHeadings() const;
    float getBarHeight() const { return barHeight; }
    const CDIB* getBarBitmap() const { return barBitmap; }
    bool isResizePending() const;

    // Toolkit and iControl.
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    bool checkUpdate(const CRect& updateRect) const override;
    void setDirty(bool dirty = true) override;
    void setMouseableArea(const CRect& rect) override;
    // Stored; applied by the next draw.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    CRect& getViewSize(CRect& rect) const override;
    CRect getViewSize() const override;
    void setBackground(CBitmap* background) override;
    int32_t getTag() const override;
    float getValue() const override;
    void setValue(float value) override;

protected:
    // The heading for a column the table just took at position.
    int headed(int position, const char* heading);
    void dropHeadings();
    CCoord tableLeft() const;

    long tag;
    std::atomic<float> value{0};
    CRect creationRect;
    CControlListener* listener;
    nTable* table = nullptr;
    const TrueTypeFont* font;
    std::vector<nTableHeading*> headings;
    float barHeight;
    float headingTop;
    uint32_t barColour;
    CDIB* barBitmap = nullptr;
    mutable std::mutex resizeMutex;
    bool resizePending = false;
    CRect pendingRect;
};
