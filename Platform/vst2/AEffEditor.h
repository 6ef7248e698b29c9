#pragma once
// The plug-in's editor as the effect sees it. The toolkit's editor class builds on it.
#include "AEffect.h"

class AudioEffect;

class AEffEditor {
public:
    explicit AEffEditor(AudioEffect* effect = nullptr) : effect(effect) {}
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;
    virtual ~AEffEditor() = default;

    virtual AudioEffect* getEffect() { return effect; }
    // The editor's rectangle; false (and *rect null) while it has none.
    virtual bool getRect(ERect** rect)
    {
        *rect = nullptr;
        return false;
    }
    virtual bool open(void* parentWindow)
    {
        systemWindow = parentWindow;
        return true;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    // True when the editor used the key.
    virtual bool onKeyDown(VstKeyCode& keyCode) { return false; }
    virtual bool onKeyUp(VstKeyCode& keyCode) { return false; }
    virtual bool onWheel(float distance) { return false; }
    virtual bool setKnobMode(VstInt32 mode) { return false; }
    // The effect pushes parameter values (and, from undo, its editor's snapshot markers) here,
    // from the audio thread or the main thread; the editor shows them at its own pace.
    virtual void setParameter(VstInt32 index, float value) {}

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};
