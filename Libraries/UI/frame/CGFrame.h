#pragma once
// The framework's root frame: reports clicks on tagged controls and the loss of focus to its
// editor, sends the wheel to the child under the mouse, and exposes its children to the editor's
// control collection.
#include "CFrame.h"
#include "ControlInterfaces.h"

class iVSTFrameCallbackInterface;

class CGFrame : public CFrame, public iCGinterface {
public:
    // callback may be null (a frame without an editor to report to). The first frame of the
    // process sends every view's doDrag through the framework (startNSViewDrag) and registers
    // the bundle's help books.
    CGFrame(const CRect& size, void* systemWindow, VSTGUIEditorInterface* editor, bool isNSView,
        iVSTFrameCallbackInterface* callback);

    // "LooseFocus" is reported to the callback (code 3) before the toolkit handles it.
    long notify(CBaseObject* sender, const char* message) override;
    // A press over a control with a tag is offered to the callback first (code 0); a non-zero
    // answer ends the press with kMouseDownEventHandledButDontNeedMovedOrUpEvents.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    // To the modal view when there is one, else to the direct child under the point (the point
    // unchanged); false with neither.
    using CFrame::onWheel;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
        const CButtonState& buttons) override;
    CViewListEntry* getChildList() override;
    bool isTypeOf(const char* className) const override;

    iVSTFrameCallbackInterface* getFrameCallback() const { return frameCallback; }
    void setFrameCallback(iVSTFrameCallbackInterface* callback) { frameCallback = callback; }
    bool isNSView() const { return nsView; }

protected:
    iVSTFrameCallbackInterface* frameCallback;
    bool nsView;
};
