#pragma once
// The plug-in editor on the toolkit: the effect's editor with a frame. Subclasses make the
// frame in open and delete it in close.
#include <cstdint>

#include "AEffEditor.h"
#include "VSTGUIEditorInterface.h"

class CFrame;

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    // AEffEditor, in its order.
    bool getRect(ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    // The periodic work on the main thread: the end of a quiet wheel burst
    // (CControl::pollDeferredEdit), the editor's refresh, then the redraw of dirty views.
    void idle() override;
    // Keys go to the frame; true when a view used them.
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    // A wheel turn at the mouse location.
    bool onWheel(float distance) override;
    bool setKnobMode(VstInt32 mode) override;

    // VSTGUIEditorInterface, in its order.
    void doIdleStuff() override {}
    int32_t getKnobMode() const override;
    // Edit gestures of the effect's parameter with this index.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;

    // Ticks of 1/60 s on the platform clock (appkit::clock).
    uint32_t getTicks() const;
    void setFrame(CFrame* f) { frame = f; }

protected:
    ERect rect{0, 0, 0, 0};
    static int32_t knobMode;
};
