/*
 * Translates single events in both directions between VST3 and the classic records, without
 * keeping state between calls. Host input goes straight through toVst2Event, which builds
 * three-byte MIDI messages or a SysEx record. Plug-in output takes two steps: copyOutgoingEvent
 * detaches the record from the plug-in's memory, then toVst3Event reads that copy, so it expects
 * one for which copyOutgoingEvent returned true. Values are limited to their MIDI ranges on the
 * way in and scaled back to 0..1 for notes and poly pressure on the way out.
 */
#include "VST3WrapEvents.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vst3wrap {

using Steinberg::Vst::Event;

namespace {

// A whole number from value truncated toward zero and limited to lo..hi; NaN gives lo.
int truncateTo(double value, int lo, int hi)
{
    // Written as a negated comparison because NaN fails every comparison and so lands here too.
    if (!(value >= lo))
        return lo;
    // Tested before the cast, since converting a double that does not fit an int is undefined.
    if (value >= hi)
        return hi;
    return static_cast<int>(value);
}

// A VST3 value of 0..1 as a 7-bit MIDI value.
int midiValue(float value, int lowest) { return truncateTo(static_cast<double>(value) * 127.0, lowest, 127); }

bool isMidiKey(int pitch) { return pitch >= 0 && pitch <= 127; }

void midiMessage(Vst2Event& out, int status, int data1, int data2, int32_t deltaFrames)
{
    out = Vst2Event{};
    out.midi = makeVstMidiEvent(status, data1, data2, deltaFrames);
}

// Cents in whole steps within the record's range: -12.7 gives -12, and 80 gives 63.
char detune(float cents) { return static_cast<char>(truncateTo(cents, -64, 63)); }

// Keeps the channel out of the upper nibble, which holds the message kind: channel 17 becomes 1,
// so a note-on gets status 0x91.
int channelNibble(int channel) { return channel & 15; }

// Plain char may be signed, in which case a status of 0x90 would read as -112 instead of 144.
unsigned char byteOf(char c) { return static_cast<unsigned char>(c); }

} // namespace

// Every check comes before the first write, so out is unchanged when the result is false.
bool toVst2Event(const Event& event, Vst2Event& out)
{
    switch (event.type) {
    case Event::kNoteOnEvent: {
        const auto& on = event.noteOn;
        if (!isMidiKey(on.pitch))
            return false;
        // Velocity 0.5 gives 63.5 and is sent as 63; 0.001 gives 0.127 and is raised to 1.
        midiMessage(out, 0x90 + channelNibble(on.channel), on.pitch, midiValue(on.velocity, 1), event.sampleOffset);
        out.midi.noteLength = on.length;
        out.midi.detune = detune(on.tuning);
        return true;
    }
    case Event::kNoteOffEvent: {
        const auto& off = event.noteOff;
        if (!isMidiKey(off.pitch))
            return false;
        midiMessage(out, 0x80 + channelNibble(off.channel), off.pitch, midiValue(off.velocity, 0),
                    event.sampleOffset);
        out.midi.detune = detune(off.tuning);
        return true;
    }
    case Event::kPolyPressureEvent: {
        const auto& pressure = event.polyPressure;
        if (!isMidiKey(pressure.pitch))
            return false;
        midiMessage(out, 0xA0 + channelNibble(pressure.channel), pressure.pitch, midiValue(pressure.pressure, 0),
                    event.sampleOffset);
        return true;
    }
    case Event::kDataEvent: {
        const auto& data = event.data;
        // dumpBytes is a signed 32-bit count, so a larger size would not fit it. A size of zero
        // with a non-null pointer is accepted.
        if (data.type != Steinberg::Vst::DataEvent::kMidiSysEx || !data.bytes ||
            data.size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
            return false;
        out = Vst2Event{};
        VstMidiSysexEvent& sysex = out.sysex;
        sysex.type = kVstSysExType;
        sysex.byteSize = sizeof(VstMidiSysexEvent);
        sysex.dumpBytes = static_cast<int32_t>(data.size);
        // The plug-in only reads the dump; the record type has no const.
        sysex.sysexDump = reinterpret_cast<char*>(const_cast<Steinberg::uint8*>(data.bytes));
        return true;
    }
    default: return false;
    }
}

// The copy may be reused: its earlier dump is released first, even when the new event is then
// refused.
bool copyOutgoingEvent(const VstEvent& event, OutgoingEvent& copy)
{
    copy.dump.reset();
    switch (event.type) {
    // event is only the common header of a longer record, so the type decides how many bytes may
    // be read from it.
    case kVstNoteType: std::memcpy(&copy.record.note, &event, sizeof(VstNoteEvent)); return true;
    case kVstMidiType: std::memcpy(&copy.record.midi, &event, sizeof(VstMidiEvent)); return true;
    case kVstSysExType: {
        VstMidiSysexEvent& sysex = copy.record.sysex;
        std::memcpy(&sysex, &event, sizeof(VstMidiSysexEvent));
        if (sysex.dumpBytes > 0 && sysex.sysexDump) {
            copy.dump = std::make_unique<char[]>(static_cast<size_t>(sysex.dumpBytes));
            std::memcpy(copy.dump.get(), sysex.sysexDump, static_cast<size_t>(sysex.dumpBytes));
        } else {
            // A missing dump or a count of zero or less becomes a consistent empty SysEx: count 0
            // and, below, a null pointer.
            sysex.dumpBytes = 0;
        }
        // Replaces the plug-in's pointer, copied with the record, by the owned one. The dump lives
        // on the heap, so this pointer stays valid when the OutgoingEvent is moved.
        sysex.sysexDump = copy.dump.get();
        return true;
    }
    default: return false;
    }
}

Event toVst3Event(const OutgoingEvent& copy)
{
    Event out{};
    out.busIndex = 0;
    out.ppqPosition = 0;
    const Vst2Event& record = copy.record;
    // The record types share their leading fields, so the offset and flags can be read through
    // header before the type is known.
    out.sampleOffset = record.header.deltaFrames;
    const int32_t liveFlag = record.header.flags & 1;

    if (record.header.type == kVstNoteType) {
        const VstNoteEvent& note = record.note;
        if (note.flags & kVstNoteEventIsNoteOn) {
            out.type = Event::kNoteOnEvent;
            out.flags = static_cast<Steinberg::uint16>(liveFlag);
            out.noteOn = {note.channel, note.pitch, note.tuning, note.velocity, note.length, note.noteId};
        } else {
            out.type = Event::kNoteOffEvent;
            out.flags = static_cast<Steinberg::uint16>(liveFlag);
            // NoteOffEvent orders its fields differently from NoteOnEvent: tuning comes last here
            // but third there, so the two initializers are not interchangeable.
            out.noteOff = {note.channel, note.pitch, note.velocity, note.noteId, note.tuning};
        }
        return out;
    }
    if (record.header.type == kVstSysExType) {
        out.type = Event::kDataEvent;
        out.data.type = Steinberg::Vst::DataEvent::kMidiSysEx;
        out.data.size = static_cast<Steinberg::uint32>(record.sysex.dumpBytes);
        out.data.bytes = reinterpret_cast<const Steinberg::uint8*>(copy.dump.get());
        return out;
    }

    // Of the types copyOutgoingEvent accepts, only MIDI is left here.
    const VstMidiEvent& midi = record.midi;
    const int status = byteOf(midi.midiData[0]);
    const auto channel = static_cast<Steinberg::int16>(status & 15);
    const int data1 = byteOf(midi.midiData[1]) & 127;
    const int data2 = byteOf(midi.midiData[2]) & 127;
    switch (status & 0xF0) {
    case 0x80:
        out.type = Event::kNoteOffEvent;
        out.flags = static_cast<Steinberg::uint16>(liveFlag);
        // Velocity goes back to 0..1, so 64 becomes about 0.504. The note ID is -1 because a MIDI
        // message carries none.
        out.noteOff = {channel, static_cast<Steinberg::int16>(data1), data2 / 127.0f, -1, 0.0f};
        return out;
    case 0x90:
        out.type = Event::kNoteOnEvent;
        out.flags = static_cast<Steinberg::uint16>(liveFlag);
        out.noteOn = {channel, static_cast<Steinberg::int16>(data1), static_cast<float>(midi.detune), data2 / 127.0f,
                      0, -1};
        return out;
    case 0xA0:
        out.type = Event::kPolyPressureEvent;
        out.flags = static_cast<Steinberg::uint16>(liveFlag);
        out.polyPressure = {channel, static_cast<Steinberg::int16>(data1), data2 / 127.0f, -1};
        return out;
    default: break;
    }

    // The remaining messages have no VST3 event of their own and travel as legacy controller
    // events.
    out.type = Event::kLegacyMIDICCOutEvent;
    out.sampleOffset = 0;
    auto& cc = out.midiCCOut;
    cc.channel = static_cast<Steinberg::int8>(channel);
    switch (status & 0xF0) {
    case 0xB0:
        cc.controlNumber = static_cast<Steinberg::uint8>(data1);
        cc.value = static_cast<Steinberg::int8>(data2);
        break;
    case 0xC0:
        // Program change, aftertouch and pitch bend use controller numbers above 127, so they
        // cannot collide with a real controller, whose number is masked to 0..127.
        cc.controlNumber = Steinberg::Vst::kCtrlProgramChange;
        cc.value = static_cast<Steinberg::int8>(data1);
        break;
    case 0xD0:
        cc.controlNumber = Steinberg::Vst::kAfterTouch;
        cc.value = static_cast<Steinberg::int8>(data1);
        break;
    case 0xE0:
        cc.controlNumber = Steinberg::Vst::kPitchBend;
        // The 14-bit bend stays split, low seven bits first: the centre, 8192, is value 0 and
        // value2 64.
        cc.value = static_cast<Steinberg::int8>(data1);
        cc.value2 = static_cast<Steinberg::int8>(data2);
        break;
    default: // system messages
        cc.controlNumber = 255;
        cc.value = static_cast<Steinberg::int8>(data2);
        break;
    }
    return out;
}

} // namespace vst3wrap
