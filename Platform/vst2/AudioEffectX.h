#pragma once
// The extended effect base: events, pins, names and capabilities, and the host queries.
#include "AudioEffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Events for the effect; answers 1 when it took them.
    virtual VstInt32 processEvents(VstEvents* events) { return 0; }
    virtual bool canParameterBeAutomated(VstInt32 index) { return true; }
    // text: kVstMaxProgNameLen bytes; false when there is no such program.
    virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) { return false; }
    virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
    virtual VstInt32 getPlugCategory() { return kPlugCategUnknown; }
    virtual bool setBypass(bool onOff) { return false; }
    // text: kVstMaxEffectNameLen, kVstMaxVendorStrLen, kVstMaxProductStrLen bytes.
    virtual bool getEffectName(char* name) { return false; }
    virtual bool getVendorString(char* text) { return false; }
    virtual bool getProductString(char* text) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) { return 0; }
    // 1 yes, -1 no, 0 don't know.
    virtual VstInt32 canDo(const char* text) { return 0; }
    virtual VstInt32 getGetTailSize() { return 0; }
    virtual VstInt32 getVstVersion() { return 2400; }

    // Host edit gestures around a user's change of a parameter.
    virtual bool beginEdit(VstInt32 index);
    virtual bool endEdit(VstInt32 index);

    void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }

    // Host queries and notifications; without a host callback they answer 0, false or null.
    VstTimeInfo* getTimeInfo(VstInt32 filter);
    bool wantEvents(VstInt32 filter = 1);
    // True when a host callback took the events.
    bool sendVstEventsToHost(VstEvents* events);
    bool ioChanged();
    // Tells the host that parameter values or programs changed other than through its own edits.
    bool updateDisplay();
    // Gives the host idle time; on the main thread.
    bool masterIdle();
    bool sizeWindow(VstInt32 width, VstInt32 height);
    VstInt32 getCurrentProcessLevel();
    // text: kVstMaxHostStrLen bytes; empty when the host does not say.
    bool getHostVendorString(char* text);
    bool getHostProductString(char* text);
    VstIntPtr hostVendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt);

private:
    bool askHostString(VstInt32 opcode, char* text);
};
