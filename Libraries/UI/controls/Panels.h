#pragma once
// Passive panels, overlays and small handles placed between the value controls: a tiled strip,
// darkening and "bypassed" overlays, a separator line, pages with a coloured, tiled or plate
// background, a draggable page, the editor's resize grips, logos that select a page, a band panel
// with a header bar and a two-state tab.
//
// Colours are drawing colours (0xAABBGGRR) unless a name says 0xRRGGBB; text colours go to the
// text drawer as 0xAARRGGBB.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "CControl.h"
#include "ControlMixins.h"
#include "nPage.h"

class CDIB;
class TrueTypeFont;

// Fills rect (the context's coordinates) with the context's fill colour at its alpha. The OpenGL
// context draws it itself; any other context gets a premultiplied pixel bitmap of the rectangle's
// whole-pixel size. Styles 0 and 2 then outline the rectangle in the frame colour.
void fillTranslucentRect(CDrawContext* context, const CRect& rect, CDrawStyle style);

// 0xRRGGBB as an opaque drawing colour.
uint32_t opaqueContextColour(uint32_t rgb);

// The background bitmap repeated from the left edge to the right; swallows clicks unless it is
// click-through.
class nTiled : public CControl {
public:
    nTiled(const CRect& size, int32_t tag, CBitmap* background, bool clickThrough);
    nTiled(const nTiled& other) = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
};

// A dark translucent overlay, shown while its value is not 0. One that takes clicks clears itself
// on a click and tells its listener.
class nDarken : public CControl {
public:
    nDarken(const CRect& size, int32_t tag, CControlListener* listener, int alpha, int grey, bool takesClicks);
    nDarken(const nDarken& other) = default;

    // Stores the value; the view is visible exactly while it is not 0.
    void setValue(float value) override;
    void draw(CDrawContext* context) override;
    bool hitTest(const CPoint& where, const CButtonState& buttons = -1) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    int getAlpha() const { return alpha; }
    int getGrey() const { return grey; }
    bool takesClicks() const { return clicks != 0; }

protected:
    int alpha;
    int grey;
    int clicks;
};

// The "bypassed" overlay: a grey darkening with a large caption.
class nBypassOverlay : public nDarken {
public:
    nBypassOverlay(const CRect& size, int32_t tag, const TrueTypeFont* font, uint32_t captionColour,
        const char* caption, bool clickThrough);
    ~nBypassOverlay() override;

    void draw(CDrawContext* context) override;
    bool hitTest(const CPoint& where, const CButtonState& buttons = -1) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

    const std::string& getCaption() const { return caption; }

protected:
    CDIB* captionImage = nullptr;
    const TrueTypeFont* font;
    uint32_t captionColour;
    std::string caption;
    bool clickThrough;
};

// One horizontal line one unit below the top edge.
class nSeparator : public CControl {
public:
    nSeparator(const CRect& size, uint32_t rgb);
    nSeparator(const nSeparator& other) = default;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    uint32_t getLineColour() const { return lineColour; }

protected:
    uint32_t lineColour;
};

// A page that the user drags around the frame by any point no child takes. Its background bitmap
// is drawn as a top, a repeated middle and a bottom of 50 rows each, never stretched.
class nDraggablePageTiled : public nPage {
public:
    nDraggablePageTiled(const CRect& size, CFrame* frame, long tag, long pageNumber, CBitmap* background);

    void drawBackgroundRect(CDrawContext* context, const CRect& rect) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

    bool isDragging() const { return dragging; }

protected:
    bool dragging = false;
    CPoint lastPoint;
};

// A page whose first child always has the page's size.
class nPageR : public nPage {
public:
    nPageR(const CRect& size, CFrame* frame, long tag, long pageNumber);

    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void setMouseableArea(const CRect& rect) override;
};

// A coloured page that can lay its children out one below another and be dimmed below its 24-unit
// heading.
class nSection : public nPage {
public:
    nSection(const CRect& size, CFrame* frame, uint32_t rgb, long tag, int distribute);

    virtual void setDimmed(bool dimmed);
    bool isDimmed() const { return dimmed.load(std::memory_order_acquire); }

    void drawBackgroundRect(CDrawContext* context, const CRect& rect) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
        const CButtonState& buttons) override;
    bool hitTest(const CPoint& where, const CButtonState& buttons = -1) override;

protected:
    // True when an event at where must be refused (hidden, or dimmed below the heading).
    bool refuses(const CPoint& where) const;

    uint32_t fillColour;
    int distribute;
    std::atomic<bool> dimmed{false};
};

// The editor's horizontal resize grip: a drag reports the x movement in pixels as its value.
class nResizeBox : public CControl, public nCanDisable {
public:
    nResizeBox(const CRect& size, CControlListener* listener, int32_t tag);
    nResizeBox(const nResizeBox& other);

    void setDisabled(bool flag) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    int lastX = 0;
};

// The two-way grip: x movement under its own tag, then y movement under the second tag.
class nResizeBoxXY : public CControl {
public:
    nResizeBoxXY(const CRect& size, CControlListener* listener, int32_t tag, int32_t secondTag);
    nResizeBoxXY(const nResizeBoxXY& other) = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    int32_t getSecondTag() const { return secondTag; }

protected:
    int lastX = 0, lastY = 0;
    int32_t secondTag;
};

// The grip lines shared by both resize boxes.
void drawResizeGrip(CDrawContext* context, const CRect& rect);

// A bitmap logo that selects its page like a page button.
class nLogo : public nPageSelect {
public:
    nLogo(const CRect& size, CControlListener* listener, int32_t tag, int32_t pageNumber, CBitmap* bitmap1x,
        CBitmap* bitmap2x);
    ~nLogo() override;

    void draw(CDrawContext* context) override;

protected:
    CBitmap* bitmap1x;
    CBitmap* bitmap2x;
};

// A drawn logo: a white block and a coloured block with two captions, selecting its page like a
// page button.
class nTTLogo : public nPageSelect {
public:
    nTTLogo(const CRect& size, CControlListener* listener, int32_t tag, int32_t pageNumber,
        const TrueTypeFont* font, const char* firstCaption, const char* secondCaption, float fontSize = 12);
    ~nTTLogo() override;

    void draw(CDrawContext* context) override;

protected:
    CDIB* captionImages[2] = {nullptr, nullptr};
    const TrueTypeFont* font;
    std::string captions[2];
    float fontSize;
};

// A two-state tab with a caption and an "X"; a click flips it.
class selectorTab : public CControl {
public:
    selectorTab(const CRect& size, CControlListener* listener, int32_t tag, int side, const char* caption,
        const TrueTypeFont* font);
    selectorTab(const selectorTab& other);
    ~selectorTab() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    CDIB* onBitmap = nullptr;
    CDIB* offBitmap = nullptr;
    CDIB* captionImages[2] = {nullptr, nullptr};
    int side;
    std::string caption;
    const TrueTypeFont* font;
};

// A band panel: a soft-edged plate with a header bar whose colour shows the band's state. A double
// click on the plate switches the band; while it is off only the plate is drawn.
class bandGroup : public nPage, public nCanDisable, public nCanMIDILearn, public nCanLink {
public:
    bandGroup(const CRect& size, CControlListener* listener, CFrame* frame, long tag);
    ~bandGroup() override;

    // Stores the value (the band's state, not a page choice) and repaints the header.
    void setValue(float value) override;
    void setDisabled(bool flag) override;
    void setMIDILearned(bool flag) override;
    void setLinked(bool flag) override;
    void setHeaderColour(uint32_t rgb);

    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void drawBackgroundRect(CDrawContext* context, const CRect& rect) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

    int getHeaderHeight() const { return headerHeight; }
    const CDIB* getHeaderLayer() const { return headerLayer; }

protected:
    // The layers belong to the drawing thread (and the constructor); other threads raise the flags.
    void rebuildLayers();
    void paintHeader();
    void releaseLayers();

    CDIB* frameLayer = nullptr;
    CDIB* bodyLayer = nullptr;
    CDIB* headerLayer = nullptr;
    int headerHeight = 0;
    std::atomic<uint32_t> headerColour{0x5785a6};
    CControlListener* listener;
    std::atomic<bool> rebuildNeeded{false};
    std::atomic<bool> headerNeeded{false};
};

// A track's plate: a dark translucent fill with a thin bracket of lines.
class TrackPage : public nPage {
public:
    TrackPage(const CRect& size, CFrame* frame, long tag);

    void drawBackgroundRect(CDrawContext* context, const CRect& rect) override;
};
