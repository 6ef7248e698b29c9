#pragma once
// What the plug needs of its editor object: the few calls Plug makes into the program window.
// The window implements this interface; a plug without an editor object skips every call.
//
// Threads: setParameter, getDisplayChannel and the SysEx-error stamp come from the audio thread
// (SysEx) as well as the main thread, with the plug's tunings locked, so the editor answers them
// with plain stores and loads (its tag cache, a dirty bit) and never calls back into the plug
// from them. The state and preference calls come from the main thread, unlocked.
#include "AEffect.h"

#include <cstdint>

class AEffEditor;
class Plug;
struct cJSON;

class PlugEditorLink {
public:
    PlugEditorLink() = default;
    PlugEditorLink(const PlugEditorLink&) = delete;
    PlugEditorLink& operator=(const PlugEditorLink&) = delete;
    virtual ~PlugEditorLink() = default;

    // The same object as the host sees it, kept in the effect's editor pointer; null when the
    // link has no host-facing editor.
    virtual AEffEditor* effectEditor() = 0;

    // The editor's cached value of a tag, shown at its next refresh (tag 527: the channel whose
    // scale the window shows).
    virtual void setParameter(VstInt32 tag, float value) = 0;
    // 0 = the main scale, 1..16 = that MIDI channel's scale.
    virtual int getDisplayChannel() = 0;

    // Milliseconds of the editor's clock, and the time of the last failed SysEx parse (0: none).
    virtual int64_t getTicks() = 0;
    virtual void setSysexErrorTime(int64_t milliseconds) = 0;

    // The editor's part of the state document ("settings").
    virtual void saveUIState(cJSON* root, bool isPreset) = 0;
    virtual void loadUIState(cJSON* root, bool isPreset) = 0;

    // Re-reads the machine-wide preferences.
    virtual void applyUIPreferences() = 0;
};

// Makes the editor object of a plug under construction; the plug owns what it answers.
using PlugEditorFactory = PlugEditorLink* (*)(Plug& plug);
