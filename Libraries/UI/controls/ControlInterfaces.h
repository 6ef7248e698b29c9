#pragma once
// How framework containers take part in the editor's control handling: iCGinterface exposes a
// container's children to the editor's walk; iControl lets a container stand in the control list
// (tag, value, size); CTagUpdate hands a tag and a value to a listener without a real control.
#include <cstdint>

#include "CControl.h"
#include "CViewContainer.h"

class CBitmap;

class iCGinterface {
public:
    virtual ~iCGinterface() = default;
    // The head of the child list (front to back); null when empty.
    virtual CViewListEntry* getChildList() = 0;
};

class iControl {
public:
    virtual ~iControl() = default;
    virtual int32_t getTag() const = 0;
    virtual float getValue() const = 0;
    virtual void setValue(float value) = 0;
    virtual void setDirty(bool dirty = true) = 0;
    virtual void setViewSize(const CRect& rect, bool invalidate = true) = 0;
    virtual void setMouseableArea(const CRect& rect) = 0;
    virtual void setBackground(CBitmap* background) = 0;
    // The rectangle the view stands for in the control list (a page: the one it was made with).
    virtual CRect getViewSize() const = 0;
};

// Made on the stack: CTagUpdate(tag, value) handed to listener->valueChanged.
class CTagUpdate : public CControl {
public:
    CTagUpdate(int32_t tag, float value);
    CTagUpdate(const CTagUpdate& other) = default;

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;
};
