#pragma once
// What a frame knows of the editor that owns it.
#include <cstdint>

class CFrame;

class VSTGUIEditorInterface {
public:
    virtual ~VSTGUIEditorInterface() = default;
    // The editor's periodic refresh.
    virtual void doIdleStuff() {}
    virtual int32_t getKnobMode() const { return 0; }
    // Begin and end of a parameter edit gesture on a control tag.
    virtual void beginEdit(int32_t index) {}
    virtual void endEdit(int32_t index) {}

    CFrame* getFrame() const { return frame; }

protected:
    CFrame* frame = nullptr;
};
