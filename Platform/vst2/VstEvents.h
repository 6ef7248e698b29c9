#pragma once
// Event and time records exchanged between the wrapper, the plug-in core and the synthesizer.
// Their sizes and field order are those of the classic plug-in interface, so hosts' and plug-ins'
// byte-level expectations (88-byte time info handed to the tuning library, 32/48-byte events) hold.
#include <cstdint>

using VstInt16 = int16_t;
using VstInt32 = int32_t;
using VstIntPtr = intptr_t;

enum VstEventTypes : VstInt32 {
    kVstMidiType = 1,
    kVstSysExType = 6,
    kVstNoteType = 9, // the framework's note record with VST3 note fields
};

enum VstMidiEventFlags : VstInt32 {
    kVstMidiEventIsRealtime = 1 << 0,
};

// Bit 31 of a VstNoteEvent's flags marks a note-on; clear, a note-off.
constexpr VstInt32 kVstNoteEventIsNoteOn = static_cast<VstInt32>(0x80000000u);

struct VstEvent {
    VstInt32 type;
    VstInt32 byteSize;    // size of the record after this field
    VstInt32 deltaFrames; // sample offset inside the current block
    VstInt32 flags;
    char data[16];
};

struct VstMidiEvent {
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    char midiData[4]; // status, data 1, data 2, 0
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// A three-byte channel message at a sample offset.
inline VstMidiEvent makeVstMidiEvent(int status, int data1, int data2, VstInt32 deltaFrames = 0)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = deltaFrames;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    return event;
}

struct VstMidiSysexEvent {
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

struct VstNoteEvent {
    VstInt32 type; // kVstNoteType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags; // kVstNoteEventIsNoteOn, bit 0 realtime
    VstInt16 channel;
    VstInt16 pitch;
    float tuning;
    float velocity;
    VstInt32 length;
    VstInt32 noteId;
};

struct VstEvents {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2]; // numEvents entries in practice
};

enum VstTimeInfoFlags : VstInt32 {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    VstInt32 flags;
};

static_assert(sizeof(VstEvent) == 32);
static_assert(sizeof(VstMidiEvent) == 32);
static_assert(sizeof(VstMidiSysexEvent) == 48);
static_assert(sizeof(VstNoteEvent) == 36);
static_assert(sizeof(VstTimeInfo) == 88);
