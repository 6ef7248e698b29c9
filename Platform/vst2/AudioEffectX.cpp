/*
 * Adds the extended opcodes in front of the base dispatcher and wraps host callback opcodes in
 * typed methods. An opcode handled here becomes a virtual call whose default a subclass can
 * override, and the rest fall through to AudioEffect. The host methods pack their arguments into
 * callHost and turn its integer answer into a bool, number or pointer.
 */
#include "AudioEffectX.h"

#include <cstring>

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    auto* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effProcessEvents: return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated: return canParameterBeAutomated(index);
    case effGetProgramNameIndexed:
        // The arguments swap places: the category comes from value and the program from index.
        return text ? getProgramNameIndexed(static_cast<VstInt32>(value), index, text) : 0;
    case effGetInputProperties:
        return ptr ? getInputProperties(index, static_cast<VstPinProperties*>(ptr)) : 0;
    case effGetOutputProperties:
        return ptr ? getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) : 0;
    case effGetPlugCategory: return getPlugCategory();
    case effSetBypass: return setBypass(value != 0);
    case effGetEffectName: return text ? getEffectName(text) : 0;
    case effGetVendorString: return text ? getVendorString(text) : 0;
    case effGetProductString: return text ? getProductString(text) : 0;
    case effGetVendorVersion: return getVendorVersion();
    case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
    case effCanDo: return text ? canDo(text) : 0;
    case effGetTailSize: return getGetTailSize();
    case effGetVstVersion: return getVstVersion();
    // Open, close, program, chunk and editor opcodes are handled in the base, so dropping this
    // call would cut them off.
    default: return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// True only when the host answers nonzero; false does not prove that it ignored the gesture.
bool AudioEffectX::beginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }

bool AudioEffectX::endEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter)
{
    // The answer is a pointer carried in a pointer-sized integer, so 0 becomes null and callers
    // must check for it.
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::wantEvents(VstInt32 filter) { return callHost(audioMasterWantMidi, 0, filter) != 0; }

bool AudioEffectX::sendVstEventsToHost(VstEvents* events)
{
    // The result tells whether a callback exists, not what the host answered, which is discarded.
    if (!audioMaster)
        return false;
    callHost(audioMasterProcessEvents, 0, 0, events);
    return true;
}

bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }

bool AudioEffectX::masterIdle() { return callHost(audioMasterIdle) != 0; }

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height)
{
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

VstInt32 AudioEffectX::getCurrentProcessLevel()
{
    // Without a callback the 0 reads as kVstProcessLevelUnknown.
    return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}

bool AudioEffectX::getHostVendorString(char* text) { return askHostString(audioMasterGetVendorString, text); }

bool AudioEffectX::getHostProductString(char* text) { return askHostString(audioMasterGetProductString, text); }

VstIntPtr AudioEffectX::hostVendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return callHost(audioMasterVendorSpecific, index, value, ptr, opt);
}

// Hosts fill the text without always saying so in their answer: the text starts empty, is
// always terminated, and the answer is whether it holds anything.
bool AudioEffectX::askHostString(VstInt32 opcode, char* text)
{
    // Clears all 128 bytes, so the caller's buffer must be at least that large.
    std::memset(text, 0, kVstMaxHostStrLen);
    callHost(opcode, 0, 0, text);
    // Byte 127 is overwritten, so a text filling all 128 bytes is cut to 127 characters.
    text[kVstMaxHostStrLen - 1] = 0;
    return text[0] != 0;
}
