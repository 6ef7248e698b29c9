#pragma once
// The classic plug-in interface as the plug-in core sees it: the effect record, the host
// callback and its opcodes, the dispatcher opcodes, pin properties, key codes and the editor
// rectangle. Only what the core and its wrapper use is here.
#include "VstEvents.h"

#include <cstdint>

struct AEffect;

// The host side of the interface: every question or notification from the plug-in to its host.
using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);

using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

// A 32-bit identifier written as four characters, first character in the high byte.
constexpr VstInt32 fourCharCode(const char (&code)[5])
{
    return static_cast<VstInt32>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                 (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                 (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                 static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

constexpr VstInt32 kEffectMagic = fourCharCode("VstP");

enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanMono = 1 << 3,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// The effect record: the entry points and counts a host reads. `object` is the AudioEffect
// behind it; `user` belongs to whoever hosts the effect (the VST3 wrapper keeps itself there).
struct AEffect {
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // accumulating
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstInt32 initialDelay; // latency in samples
    VstInt32 uniqueID;
    VstInt32 version;
    void* object;
    void* user;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
};

// Host callback opcodes (the plug-in asks or tells its host).
enum AudioMasterOpcodes : VstInt32 {
    audioMasterAutomate = 0,  // index: parameter, opt: normalized value
    audioMasterIdle = 3,      // the plug-in's idle time on the main thread
    audioMasterWantMidi = 6,  // value: 1
    audioMasterGetTime = 7,   // value: VstTimeInfoFlags wanted; answers a VstTimeInfo*
    audioMasterProcessEvents = 8, // ptr: VstEvents*
    audioMasterIOChanged = 13,    // counts or latency changed
    audioMasterSizeWindow = 15,   // index: width, value: height
    audioMasterGetCurrentProcessLevel = 23, // answers a VstProcessLevels value
    audioMasterGetVendorString = 32,        // ptr: text of kVstMaxHostStrLen bytes
    audioMasterGetProductString = 33,       // ptr: text of kVstMaxHostStrLen bytes
    audioMasterVendorSpecific = 35, // index, value, ptr, opt: free for the vendor
    audioMasterUpdateDisplay = 42,  // parameter values or programs changed: the host reads them again
    audioMasterBeginEdit = 43,      // index: parameter
    audioMasterEndEdit = 44,        // index: parameter
};

// Dispatcher opcodes (the host asks or tells the plug-in).
enum AEffectOpcodes : VstInt32 {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,     // value: program
    effGetProgram = 3,
    effSetProgramName = 4, // ptr: name
    effGetProgramName = 5, // ptr: text of kVstMaxProgNameLen bytes
    effGetParamLabel = 6,  // index, ptr: text of kVstMaxParamStrLen bytes
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10, // opt: rate
    effSetBlockSize = 11,  // value: maximum frames per block
    effMainsChanged = 12,  // value: 0 suspend, 1 resume
    effEditGetRect = 13,   // ptr: ERect**
    effEditOpen = 14,      // ptr: parent window
    effEditClose = 15,
    effEditIdle = 19,
    effGetChunk = 23,      // index: 1 preset, 0 bank; ptr: void**; answers the size
    effSetChunk = 24,      // index: 1 preset, 0 bank; value: size; ptr: data
    effProcessEvents = 25, // ptr: VstEvents*
    effCanBeAutomated = 26,
    effGetProgramNameIndexed = 29, // index: program, value: category, ptr: text
    effGetInputProperties = 33,    // index: pin, ptr: VstPinProperties*
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetBypass = 44,             // value: on
    effGetEffectName = 45,         // ptr: text of kVstMaxEffectNameLen bytes
    effGetVendorString = 47,       // ptr: text of kVstMaxVendorStrLen bytes
    effGetProductString = 48,      // ptr: text of kVstMaxProductStrLen bytes
    effGetVendorVersion = 49,
    effVendorSpecific = 50,        // index, value, ptr, opt
    effCanDo = 51,                 // ptr: capability text; answers 1 yes, 0 don't know, -1 no
    effGetTailSize = 52,
    effGetVstVersion = 58,
    effEditKeyDown = 59, // index: character, value: virtual key, opt: modifiers
    effEditKeyUp = 60,
    effSetEditKnobMode = 61, // value: mode
};

// Sizes of the text buffers that callers hand in; every write stays inside them.
enum VstStringConstants : VstInt32 {
    kVstMaxProgNameLen = 64,
    kVstMaxParamStrLen = 64,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 64,
    kVstMaxLabelLen = 64,
    kVstMaxShortLabelLen = 8,
    kVstMaxHostStrLen = 128, // host vendor and product strings
};

enum VstProcessLevels : VstInt32 {
    kVstProcessLevelUnknown = 0,
    kVstProcessLevelUser = 1,
    kVstProcessLevelRealtime = 2,
    kVstProcessLevelPrefetch = 3,
    kVstProcessLevelOffline = 4,
};

enum VstPlugCategory : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
};

enum VstPinPropertiesFlags : VstInt32 {
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2,
};

enum VstSpeakerArrangementType : VstInt32 {
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArr30Music = 7,
    kSpeakerArr40Music = 11,
};

struct VstPinProperties {
    char label[kVstMaxLabelLen];
    VstInt32 flags;           // VstPinPropertiesFlags
    VstInt32 arrangementType; // VstSpeakerArrangementType
    char shortLabel[kVstMaxShortLabelLen];
};

enum VstVirtualKey : unsigned char {
    VKEY_BACK = 1,
    VKEY_TAB,
    VKEY_CLEAR,
    VKEY_RETURN,
    VKEY_PAUSE,
    VKEY_ESCAPE,
    VKEY_SPACE,
    VKEY_NEXT,
    VKEY_END,
    VKEY_HOME,
    VKEY_LEFT,
    VKEY_UP,
    VKEY_RIGHT,
    VKEY_DOWN,
    VKEY_PAGEUP,
    VKEY_PAGEDOWN,
    VKEY_SELECT,
    VKEY_PRINT,
    VKEY_ENTER,
    VKEY_SNAPSHOT,
    VKEY_INSERT,
    VKEY_DELETE,
    VKEY_HELP,
    VKEY_NUMPAD0,
    VKEY_NUMPAD1,
    VKEY_NUMPAD2,
    VKEY_NUMPAD3,
    VKEY_NUMPAD4,
    VKEY_NUMPAD5,
    VKEY_NUMPAD6,
    VKEY_NUMPAD7,
    VKEY_NUMPAD8,
    VKEY_NUMPAD9,
    VKEY_MULTIPLY,
    VKEY_ADD,
    VKEY_SEPARATOR,
    VKEY_SUBTRACT,
    VKEY_DECIMAL,
    VKEY_DIVIDE,
    VKEY_F1,
    VKEY_F2,
    VKEY_F3,
    VKEY_F4,
    VKEY_F5,
    VKEY_F6,
    VKEY_F7,
    VKEY_F8,
    VKEY_F9,
    VKEY_F10,
    VKEY_F11,
    VKEY_F12,
    VKEY_NUMLOCK,
    VKEY_SCROLL,
    VKEY_SHIFT,
    VKEY_CONTROL,
    VKEY_ALT,
    VKEY_EQUALS,
};

enum VstModifierKey : unsigned char {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};

// One key stroke handed to the editor.
struct VstKeyCode {
    VstInt32 character;     // the character, 0 when the key has none
    unsigned char virt;     // VstVirtualKey, 0 for a character key
    unsigned char modifier; // VstModifierKey bits
};

// The editor's rectangle in points.
struct ERect {
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};
