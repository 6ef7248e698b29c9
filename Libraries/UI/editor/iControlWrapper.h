#pragma once
// Stands in the editor's control list for a view that acts as a control without being one (a
// page): value, tag, dirty flag, size, mouseable area and background go to the wrapped view.
#include "CControl.h"
#include "ControlInterfaces.h"

class iControlWrapper : public CControl {
public:
    // Made with the wrapped view's rectangle, no listener, tag 0 and no bitmap.
    explicit iControlWrapper(iControl* wrapped);
    iControlWrapper(const iControlWrapper& other) = default;

    void setValue(float value) override;
    float getValue() const override;
    int32_t getTag() const override;
    void setDirty(bool dirty = true) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void setMouseableArea(const CRect& rect) override;
    void setBackground(CBitmap* background) override;
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* className) const override;
    // The copy wraps the same view.
    CView* newCopy() const override;

    iControl* getWrapped() const { return wrapped; }

private:
    iControl* wrapped;
};
