#pragma once
// Steps of a mouse gesture that controls share. Each step takes the control's listener member as
// the control itself would use it.
#include "CControl.h"

namespace gesture {

// A left-button press starts a drag: tracking is set, the edit begins and the press is handled
// as the drag's first move.
inline CMouseEventResult startDrag(CControl& control, bool& tracking, CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    tracking = true;
    control.beginEdit();
    return control.onMouseMoved(where, buttons);
}

// The release that ends a drag: only while tracking, which it clears, then the edit ends.
inline CMouseEventResult endDrag(CControl& control, bool& tracking)
{
    if (!tracking)
        return kMouseEventNotHandled;
    tracking = false;
    control.endEdit();
    return kMouseEventHandled;
}

// A click that sets value: one edit around the new value and the listener's report of it.
inline void editTo(CControl& control, CControlListener* listener, float value)
{
    control.beginEdit();
    control.setValue(value);
    if (listener)
        listener->valueChanged(&control);
    control.endEdit();
}

// A value other than the current one is set, told to the listener and marks the control dirty.
inline void changeTo(CControl& control, CControlListener* listener, float value)
{
    if (value == control.getValue())
        return;
    control.setValue(value);
    if (listener)
        listener->valueChanged(&control);
    control.setDirty(true);
}

// Sets the value clamped to the range; the listener hears of it when the value moved.
inline void setBounced(CControl& control, CControlListener* listener, float value)
{
    control.setValue(value);
    control.bounceValue();
    if (control.isDirty() && listener)
        listener->valueChanged(&control);
}

// One wheel step of step times the range [vmin, vmax], clamped; a change reaches the listener as
// a deferred edit, so that a burst of steps is one gesture.
inline void wheelStep(CControl& control, CControlListener* listener, float step, float vmin, float vmax)
{
    control.setValue(control.getValue() + step * (vmax - vmin));
    control.bounceValue();
    if (control.isDirty() && listener) {
        control.beginEditDeferred();
        listener->valueChanged(&control);
        control.endEditDeferred();
    }
}

} // namespace gesture
