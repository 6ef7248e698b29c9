#pragma once
// Tabbed pages: a selector and several pages share one tag; setting the tag's value shows the page
// whose number equals it and hides the others. nPageSelect is an invisible hot spot that selects a
// page; roundEdgedFrame is a page drawn as a rounded frame from a cached bitmap.
#include <cstdint>
#include <mutex>

#include "CControl.h"
#include "CGViewContainer.h"
#include "ControlInterfaces.h"

class CDIB;

class nPage : public CGViewContainer, public iControl {
public:
    // Hidden unless pageNumber is 0. A fill colour (0xAABBGGRR) other than 0 becomes the
    // background colour; 0 makes the page transparent.
    nPage(const CRect& size, CFrame* frame, long tag, long pageNumber, CBitmap* background = nullptr,
        uint32_t fillColour = 0);

    // Added to CGViewContainer's virtual operations, in this order.
    // Stores the value and shows the page only when it equals the page number.
    void setValue(float value) override;
    virtual void setPageNumber(long number);

    long getPageNumber() const { return pageNumber; }

    // iControl.
    int32_t getTag() const override;
    float getValue() const override;
    // The page's own dirty flag (not its children's).
    void setDirty(bool dirty = true) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void setMouseableArea(const CRect& rect) override;
    void setBackground(CBitmap* background) override;
    // The rectangle the page was made with, whatever its size now.
    CRect getViewSize() const override;
    using CGViewContainer::getViewSize;

    // CViewContainer: without a bitmap the page fills with its colour, except a transparent page
    // with an opaque colour.
    void drawBackgroundRect(CDrawContext* context, const CRect& rect) override;
    bool isTypeOf(const char* className) const override;

protected:
    long tag;
    std::atomic<float> value{0.f};
    CRect creationRect;
    long pageNumber;
};

// A page (number 0, shown) drawn as a rounded frame. A new size is only stored and takes effect
// when the frame is next drawn; the frame bitmap is then made again.
class roundEdgedFrame : public nPage {
public:
    // Colours 0xAABBGGRR; corners bit 0 rounds the top corners, bit 1 the bottom ones.
    roundEdgedFrame(const CRect& size, CFrame* frame, long tag, uint32_t strokeColour, uint32_t fillColour,
        int32_t corners, int32_t radius);
    ~roundEdgedFrame() override;

    void setViewSize(const CRect& rect, bool invalidate = true) override;
    CRect& getViewSize(CRect& rect) const override;
    CRect getViewSize() const override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    void drawBackgroundRect(CDrawContext* context, const CRect& rect) override;
    bool isTypeOf(const char* className) const override;

    const CDIB* getFrameBitmap() const { return frameBitmap; }

protected:
    CDIB* frameBitmap = nullptr;
    uint32_t strokeColour;
    uint32_t fillColour;
    int32_t corners;
    int32_t radius;
    // The stored size crosses from the main thread to the drawing thread under this lock.
    mutable std::mutex sizeMutex;
    bool rebuild = false;
    CRect storedRect;
};

// An invisible control that sets its value to its page number while pressed over it.
class nPageSelect : public CControl {
public:
    nPageSelect(const CRect& size, CControlListener* listener, int32_t tag, int32_t pageNumber);
    nPageSelect(const nPageSelect& other) = default;

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    int32_t getPageNumber() const { return pageNumber; }

protected:
    int32_t pageNumber;
    // The value before the current press.
    float savedValue = 0.f;
};
