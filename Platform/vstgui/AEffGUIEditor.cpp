/*
 * Links the effect's editor interface to a CFrame: idle time, keys and wheel turns go to the frame
 * while one is set, and edit gestures go back to the effect.
 */
#include "AEffGUIEditor.h"

#include "AudioEffectX.h"
#include "CControl.h"
#include "CFrame.h"
#include "Services.h"

// Static, so one knob mode is shared by all editors in the process.
int32_t AEffGUIEditor::knobMode = 0;

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** r)
{
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* parentWindow)
{
    return AEffEditor::open(parentWindow);
}

void AEffGUIEditor::close()
{
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    // Stands outside the frame check, so a deferred edit is polled even without a frame.
    CControl::pollDeferredEdit();
    if (frame) {
        frame->doIdleStuff();
        // Tested again because frame may have been cleared during doIdleStuff.
        if (frame)
            frame->idle();
    }
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode)
{
    return frame && frame->onKeyDown(keyCode) == kKeyHandled;
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode)
{
    return frame && frame->onKeyUp(keyCode) == kKeyHandled;
}

bool AEffGUIEditor::onWheel(float distance)
{
    return frame && frame->onWheel(distance);
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode)
{
    knobMode = mode;
    return true;
}

int32_t AEffGUIEditor::getKnobMode() const
{
    return knobMode;
}

void AEffGUIEditor::beginEdit(int32_t index)
{
    // The gestures exist only from AudioEffectX on; for another effect, or null, the cast gives
    // null and nothing happens.
    if (auto* x = dynamic_cast<AudioEffectX*>(effect))
        x->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index)
{
    if (auto* x = dynamic_cast<AudioEffectX*>(effect))
        x->endEdit(index);
}

uint32_t AEffGUIEditor::getTicks() const
{
    // 1000 ms gives 60 ticks; 40 ms gives 2, the fraction being dropped.
    return uint32_t(appkit::clock().milliseconds() * 60 / 1000);
}
