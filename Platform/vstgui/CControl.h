#pragma once
// Controls: views with a value in [min, max], a tag and a listener that hears of changes and
// edit gestures.
#include <atomic>
#include <cstdint>

#include "CView.h"

class CControl;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CControl* control) = 0;
    // A click with modifiers; a non-zero answer means the listener took the click.
    virtual int32_t controlModifierClicked(CControl* control, CButtonState buttons) { return 0; }
    virtual void controlBeginEdit(CControl* control) {}
    virtual void controlEndEdit(CControl* control) {}
};

class CControl : public CView {
public:
    // Double clicks are two presses at most this far apart.
    static constexpr uint64_t kDoubleClickIntervalMs = 500;

    CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0, CBitmap* background = nullptr);
    CControl(const CControl& other);
    ~CControl() override;

    // Virtual operations added to CView's, in this order.
    virtual void setValue(float value);
    virtual float getValue() const;
    virtual void setMin(float value);
    virtual float getMin() const;
    virtual void setMax(float value);
    virtual float getMax() const;
    // The value last drawn; a control is dirty while its value differs from it.
    virtual void setOldValue(float value);
    virtual float getOldValue() const;
    virtual void setDefaultValue(float value);
    virtual float getDefaultValue() const;
    // Clamps the value to [min, max].
    virtual void bounceValue();
    // A control-left click resets to the default value inside an edit gesture and tells the
    // listener; true when it did.
    virtual bool checkDefaultValue(CButtonState buttons);
    virtual void setTag(int32_t tag);
    virtual int32_t getTag() const;
    // The listener's controlBeginEdit, the frame's focus view becomes this control, the
    // frame's beginEdit with the tag.
    virtual void beginEdit();
    // The frame's endEdit with the tag, then the listener's controlEndEdit.
    virtual void endEdit();
    // One mouse-wheel step: beginEditDeferred before the change, endEditDeferred after it.
    // A burst of steps on one control is one gesture: the first step begins the edit, and the
    // edit ends kDeferredEndMs after the last step, when the main thread's idle next looks
    // (pollDeferredEdit). One burst is open in the process at a time: a step on another
    // control, or a plain beginEdit anywhere, first ends the open one; a control that leaves
    // the tree or is destroyed ends its own. An endEditDeferred without its begin does nothing.
    virtual void beginEditDeferred();
    virtual void endEditDeferred();
    virtual void setListener(CControlListener* listener);
    virtual CControlListener* getListener() const;
    // Source offset into the background bitmap.
    virtual void setBackOffset(const CPoint& offset);
    virtual const CPoint& getBackOffset() const;
    // Value change of one wheel step.
    virtual void setWheelInc(float increment);
    virtual float getWheelInc() const;

    // CView.
    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void setDirty(bool dirty = true) override;
    bool removed(CView* parent) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // True when this press follows the previous one within kDoubleClickIntervalMs (the pair
    // is used up: a third press starts afresh).
    bool isDoubleClick();

    // Quiet time after the last wheel step of a burst before its edit ends.
    static constexpr uint64_t kDeferredEndMs = 250;
    // Ends the open burst once its quiet time has passed on the platform clock. Main thread:
    // the editor's idle calls it (AEffGUIEditor::idle).
    static void pollDeferredEdit();
    // Ends the open burst now, whatever its quiet time. Main thread.
    static void finishDeferredEdit();
    // The control whose burst is open, or null.
    static CControl* getDeferredEditControl();

protected:
    CControlListener* listener;
    int32_t tag;
    std::atomic<float> value{0.f};
    std::atomic<float> oldValue{1.f};
    float vmin = 0.f;
    float vmax = 1.f;
    float defaultValue = 0.5f;
    float wheelInc = 0.1f;
    CPoint backOffset;
    uint64_t lastClickMs = 0;
    bool hasLastClick = false;
};
