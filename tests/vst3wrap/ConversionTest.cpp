// Host events as classic records, the plug-in's records for the host as VST3 events, and the
// channel names of speaker arrangements.
#include "SpeakerNames.h"
#include "VST3WrapEvents.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3wrap::Vst2Event;

namespace {

// Checks the conversions between VST3 events and classic records in both directions, and the
// naming of channels. Events from the host are built by hostNote and turned into a record, or
// refused, by toVst2Event. Records from the plug-in take two steps: copyOutgoingEvent stores the
// record, then toVst3Event makes an event from that copy. The helper sent joins these two steps
// for note and MIDI records; the SysEx test takes them one by one, because its event points at
// bytes the copy has to keep alive.
Event hostNote(uint16 type, int16 channel, int16 pitch, float velocity, float tuning = 0.0f, int32 offset = 0)
{
    Event e{};
    e.type = type;
    e.sampleOffset = offset;
    // The field order differs between the SDK's structs: a note-on has its tuning before the
    // velocity, a note-off has it last. Swapped floats would compile without a word. Length 480
    // and note ID 7 are fixed, and the length is checked at the end of the first test.
    if (type == Event::kNoteOnEvent)
        e.noteOn = {channel, pitch, tuning, velocity, 480, 7};
    else if (type == Event::kNoteOffEvent)
        e.noteOff = {channel, pitch, velocity, 7, tuning};
    else
        e.polyPressure = {channel, pitch, velocity, 7};
    return e;
}

// One event and the message expected from it. When passed is false the numbers after it are not
// looked at.
struct MidiCase {
    const char* what;
    Event event;
    bool passed;
    int status, data1, data2, detune;
};

TEST(HostEvents, NotesAndPressureBecomeMidiMessages)
{
    // NaN compares false with everything, so a plain range check can let it through. A note-on has
    // to come out with velocity 1 even then.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const MidiCase cases[] = {
        {"note-on at full velocity, +100 cents", hostNote(Event::kNoteOnEvent, 0, 60, 1.0f, 100.0f, 17), true, 0x90,
         60, 127, 63},
        {"note-on velocity truncated", hostNote(Event::kNoteOnEvent, 2, 61, 0.5f, -10.5f), true, 0x92, 61, 63, -10},
        // Truncation would make 0: a note-off.
        {"note-on with a tiny velocity stays a note-on", hostNote(Event::kNoteOnEvent, 0, 62, 0.004f), true, 0x90, 62,
         1, 0},
        {"note-on velocity 0", hostNote(Event::kNoteOnEvent, 0, 62, 0.0f), true, 0x90, 62, 1, 0},
        {"note-on velocity NaN", hostNote(Event::kNoteOnEvent, 0, 62, nan), true, 0x90, 62, 1, 0},
        {"note-on velocity above 1", hostNote(Event::kNoteOnEvent, 0, 62, 3.0f, -500.0f), true, 0x90, 62, 127, -64},
        {"channel 17 wraps to 1", hostNote(Event::kNoteOnEvent, 17, 62, 1.0f), true, 0x91, 62, 127, 0},
        {"note-off keeps velocity 0", hostNote(Event::kNoteOffEvent, 3, 64, 0.0f, 20.0f), true, 0x83, 64, 0, 20},
        {"note-off negative velocity", hostNote(Event::kNoteOffEvent, 3, 64, -1.0f), true, 0x83, 64, 0, 0},
        {"poly pressure", hostNote(Event::kPolyPressureEvent, 5, 70, 0.25f), true, 0xA5, 70, 31, 0},
        {"note-on above key 127", hostNote(Event::kNoteOnEvent, 0, 128, 1.0f), false, 0, 0, 0, 0},
        {"note-off below key 0", hostNote(Event::kNoteOffEvent, 0, -1, 1.0f), false, 0, 0, 0, 0},
        {"pressure on key 300", hostNote(Event::kPolyPressureEvent, 0, 300, 1.0f), false, 0, 0, 0, 0},
    };
    for (const MidiCase& c : cases) {
        Vst2Event out{};
        // Fatal on a mismatch, since the record is not worth comparing if the conversion went the
        // other way. Keys outside 0 to 127 are refused, not clamped to the nearest key.
        ASSERT_EQ(vst3wrap::toVst2Event(c.event, out), c.passed) << c.what;
        if (!c.passed)
            continue;
        const VstMidiEvent& midi = out.midi;
        EXPECT_EQ(midi.type, kVstMidiType) << c.what;
        EXPECT_EQ(midi.byteSize, static_cast<VstInt32>(sizeof(VstMidiEvent))) << c.what;
        EXPECT_EQ(midi.deltaFrames, c.event.sampleOffset) << c.what;
        // midiData holds plain chars, and where char is signed a status such as 0x90 reads as
        // negative. The data bytes stay below 128 and need no cast.
        EXPECT_EQ(static_cast<unsigned char>(midi.midiData[0]), c.status) << c.what;
        EXPECT_EQ(midi.midiData[1], c.data1) << c.what;
        EXPECT_EQ(midi.midiData[2], c.data2) << c.what;
        EXPECT_EQ(midi.detune, c.detune) << c.what;
    }
    Vst2Event out{};
    ASSERT_TRUE(vst3wrap::toVst2Event(hostNote(Event::kNoteOnEvent, 0, 60, 1.0f), out));
    EXPECT_EQ(out.midi.noteLength, 480);
}

TEST(HostEvents, SysExPointsAtTheHostBytesOtherDataIsSkipped)
{
    const uint8 bytes[] = {0xF0, 0x7E, 0x7F, 0x08, 0x01, 0xF7};
    Event e{};
    e.type = Event::kDataEvent;
    e.sampleOffset = 100;
    // Size, kind and pointer, in the order of the SDK's struct.
    e.data = {sizeof(bytes), DataEvent::kMidiSysEx, bytes};
    Vst2Event out{};
    ASSERT_TRUE(vst3wrap::toVst2Event(e, out));
    EXPECT_EQ(out.sysex.type, kVstSysExType);
    EXPECT_EQ(out.sysex.dumpBytes, static_cast<VstInt32>(sizeof(bytes)));
    // The same address, not just the same content: nothing is copied, so the record is good only
    // as long as the host's bytes are.
    EXPECT_EQ(out.sysex.sysexDump, reinterpret_cast<const char*>(bytes));
    // The event's offset of 100 is not carried over; a SysEx record goes out at frame 0.
    EXPECT_EQ(out.sysex.deltaFrames, 0);

    // Without bytes there is nothing to point at, so the event is refused although its size is not
    // zero.
    e.data.bytes = nullptr;
    EXPECT_FALSE(vst3wrap::toVst2Event(e, out));
    // The pointer is valid again, so this refusal is due to the data type alone.
    e.data = {sizeof(bytes), 1, bytes};
    EXPECT_FALSE(vst3wrap::toVst2Event(e, out));
    Event expression{};
    expression.type = Event::kNoteExpressionValueEvent;
    EXPECT_FALSE(vst3wrap::toVst2Event(expression, out));
}

// --- Events the plug-in sends -----------------------------------------------------------------

VstMidiEvent midiRecord(int status, int data1, int data2, int delta = 9, int flags = 1, char detune = 0)
{
    // The record maker takes neither flags nor detune, so they are set afterwards. The default
    // delta of 9 is not zero, so a sample offset of 0 in a result has to come from the conversion.
    VstMidiEvent m = makeVstMidiEvent(status, data1, data2, delta);
    m.flags = flags;
    m.detune = detune;
    return m;
}

// Takes a record through both steps. The copy dies on return, so this suits records whose event
// holds its values itself, but not SysEx, whose event would be left pointing at freed bytes.
Event sent(const VstEvent& record)
{
    vst3wrap::OutgoingEvent copy;
    // EXPECT and not ASSERT, because a fatal assertion can be used only in a function returning
    // void.
    EXPECT_TRUE(vst3wrap::copyOutgoingEvent(record, copy));
    return vst3wrap::toVst3Event(copy);
}

TEST(PlugEvents, NoteRecordsKeepTheirFields)
{
    VstNoteEvent note{};
    note.type = kVstNoteType;
    note.deltaFrames = 12;
    // The note-on bit chooses the event type and bit 1 marks the note as live. The event's flags
    // below must equal kIsLive exactly, so the note-on bit may not leak into them.
    note.flags = kVstNoteEventIsNoteOn | 1;
    note.channel = 3;
    note.pitch = 64;
    note.tuning = -12.5f;
    note.velocity = 0.75f;
    note.length = 900;
    note.noteId = 42;
    // Records are passed as their common header, and the type field tells the conversion which
    // struct really lies behind it.
    Event on = sent(reinterpret_cast<const VstEvent&>(note));
    EXPECT_EQ(on.type, Event::kNoteOnEvent);
    EXPECT_EQ(on.busIndex, 0);
    EXPECT_EQ(on.sampleOffset, 12);
    EXPECT_EQ(on.flags, Event::kIsLive);
    EXPECT_EQ(on.noteOn.channel, 3);
    EXPECT_EQ(on.noteOn.pitch, 64);
    EXPECT_FLOAT_EQ(on.noteOn.tuning, -12.5f);
    EXPECT_FLOAT_EQ(on.noteOn.velocity, 0.75f);
    EXPECT_EQ(on.noteOn.length, 900);
    EXPECT_EQ(on.noteOn.noteId, 42);

    // The same record with both bits cleared becomes a note-off that is not live, with pitch,
    // tuning and ID kept.
    note.flags = 0;
    Event off = sent(reinterpret_cast<const VstEvent&>(note));
    EXPECT_EQ(off.type, Event::kNoteOffEvent);
    EXPECT_EQ(off.flags, 0);
    EXPECT_EQ(off.noteOff.pitch, 64);
    EXPECT_EQ(off.noteOff.noteId, 42);
    EXPECT_FLOAT_EQ(off.noteOff.tuning, -12.5f);
}

TEST(PlugEvents, MidiRecordsByStatus)
{
    // The upper half of 0x92 says note-on and the lower half gives channel 2. Velocity 127 becomes
    // exactly 1.0, and the detune of 7 becomes a tuning of 7 cents.
    VstMidiEvent onRecord = midiRecord(0x92, 60, 127, 5, 1, 7);
    Event on = sent(reinterpret_cast<const VstEvent&>(onRecord));
    EXPECT_EQ(on.type, Event::kNoteOnEvent);
    EXPECT_EQ(on.sampleOffset, 5);
    EXPECT_EQ(on.flags, Event::kIsLive);
    EXPECT_EQ(on.noteOn.channel, 2);
    EXPECT_EQ(on.noteOn.pitch, 60);
    EXPECT_FLOAT_EQ(on.noteOn.velocity, 1.0f);
    EXPECT_FLOAT_EQ(on.noteOn.tuning, 7.0f);
    // A MIDI record carries no note ID, so the event gets -1, VST3's value for none.
    EXPECT_EQ(on.noteOn.noteId, -1);

    VstMidiEvent offRecord = midiRecord(0x80, 61, 0);
    Event off = sent(reinterpret_cast<const VstEvent&>(offRecord));
    EXPECT_EQ(off.type, Event::kNoteOffEvent);
    EXPECT_EQ(off.noteOff.noteId, -1);
    VstMidiEvent pressureRecord = midiRecord(0xA1, 62, 127);
    Event pressure = sent(reinterpret_cast<const VstEvent&>(pressureRecord));
    EXPECT_EQ(pressure.type, Event::kPolyPressureEvent);
    EXPECT_FLOAT_EQ(pressure.polyPressure.pressure, 1.0f);

    // A record's three bytes, then the controller number and the two values expected in the event.
    struct CcCase {
        int status, data1, data2;
        int control, value, value2;
    };
    // A control change keeps its number and value. Program change and channel pressure have one
    // data byte, which lands in value under a controller number of VST3's own. Pitch bend needs
    // both: the low seven bits in value, the high seven in value2. A status of 0xF8 is no channel
    // message and comes out as controller 255.
    const CcCase cases[] = {{0xB3, 7, 100, 7, 100, 0},
                            {0xC3, 5, 0, kCtrlProgramChange, 5, 0},
                            {0xD3, 90, 0, kAfterTouch, 90, 0},
                            {0xE3, 0x11, 0x40, kPitchBend, 0x11, 0x40},
                            {0xF8, 0, 0, 255, 0, 0}};
    for (const CcCase& c : cases) {
        // A named variable, because the cast to a VstEvent reference needs an object that has an
        // address.
        VstMidiEvent record = midiRecord(c.status, c.data1, c.data2);
        Event cc = sent(reinterpret_cast<const VstEvent&>(record));
        EXPECT_EQ(cc.type, Event::kLegacyMIDICCOutEvent) << c.status;
        // The records carry the default delta of 9, yet these events come out at offset 0, unlike
        // the note events above.
        EXPECT_EQ(cc.sampleOffset, 0) << c.status;
        // The lower four bits are taken whatever the status, so 0xF8 gives channel 8.
        EXPECT_EQ(cc.midiCCOut.channel, c.status & 15) << c.status;
        EXPECT_EQ(cc.midiCCOut.controlNumber, c.control) << c.status;
        EXPECT_EQ(cc.midiCCOut.value, c.value) << c.status;
        EXPECT_EQ(cc.midiCCOut.value2, c.value2) << c.status;
    }
}

TEST(PlugEvents, SysExCopyOwnsItsDump)
{
    std::vector<char> bytes = {'\xF0', 1, 2, 3, '\xF7'};
    VstMidiSysexEvent record{};
    record.type = kVstSysExType;
    record.byteSize = sizeof(record);
    record.deltaFrames = 3;
    record.dumpBytes = static_cast<VstInt32>(bytes.size());
    record.sysexDump = bytes.data();
    vst3wrap::OutgoingEvent copy;
    ASSERT_TRUE(vst3wrap::copyOutgoingEvent(reinterpret_cast<const VstEvent&>(record), copy));
    // Same size, so the vector is overwritten in place, right where the record points. A copy that
    // had kept just the pointer would now show zeros in the checks below.
    bytes.assign(bytes.size(), 0); // the plug-in's buffer is gone
    Event e = vst3wrap::toVst3Event(copy);
    EXPECT_EQ(e.type, Event::kDataEvent);
    EXPECT_EQ(e.sampleOffset, 3);
    EXPECT_EQ(e.data.type, DataEvent::kMidiSysEx);
    // Fatal, because the next lines index into the bytes.
    ASSERT_EQ(e.data.size, 5u);
    EXPECT_EQ(e.data.bytes[0], 0xF0);
    EXPECT_EQ(e.data.bytes[3], 3);

    // A negative length is accepted as an empty dump. The copy is used a second time here, so the
    // five bytes from before must be gone too.
    record.dumpBytes = -4; // nonsense: no dump
    ASSERT_TRUE(vst3wrap::copyOutgoingEvent(reinterpret_cast<const VstEvent&>(record), copy));
    EXPECT_EQ(vst3wrap::toVst3Event(copy).data.size, 0u);

    VstEvent other{};
    // A record of a type that the conversion does not carry is refused at the copying step.
    other.type = 3;
    EXPECT_FALSE(vst3wrap::copyOutgoingEvent(other, copy));
}

// --- Channel names ------------------------------------------------------------------------------

TEST(SpeakerNames, FollowTheArrangement)
{
    // speakersAndNames lists the channels in the order they are shown, each with its index within
    // the arrangement. midSide runs in the same order and needs as many entries, because the loop
    // below indexes it without a check of its own.
    struct Case {
        SpeakerArrangement arrangement;
        std::vector<std::pair<int, std::string>> speakersAndNames;
        std::vector<std::string> midSide;
    };
    // The index counts the speakers present, not their bits: 55 has no LFE, so Ls is number 3
    // there, but 4 in 5.1. A left and right pair turns into mid and side, while a single speaker
    // keeps its name in both lists. In 1847 the three pairs come first, then the centre and the
    // rear centre.
    const Case cases[] = {
        {SpeakerArr::kStereo, {{0, "Left"}, {1, "Right"}}, {"Mid", "Side"}},
        {SpeakerArr::kMono, {{0, "Mono"}}, {"Mono"}},
        // L R C Ls Rs: the centre goes last.
        {55, {{0, "Left"}, {1, "Right"}, {3, "Ls"}, {4, "Rs"}, {2, "Center"}}, {"Mid", "Side", "Mid s", "Side s", "Center"}},
        // L R C Lfe Ls Rs (5.1) keeps its order.
        {SpeakerArr::k51, {{0, "Left"}, {1, "Right"}, {2, "Center"}, {3, "LFE"}, {4, "Ls"}, {5, "Rs"}},
         {"Mid", "Side", "Center", "LFE", "Mid s", "Side s"}},
        {1847,
         {{0, "Left"}, {1, "Right"}, {3, "Ls"}, {4, "Rs"}, {6, "Sl"}, {7, "Sr"}, {2, "Center"}, {5, "Surr"}},
         {"Mid", "Side", "Mid s", "Side s", "S Mid", "S Side", "Center", "Surr"}},
        {SpeakerArr::kEmpty, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<ChannelName> names = vst3wrap::channelNamesOf(c.arrangement);
        // An empty arrangement has to give an empty list, and then the loop does not run.
        ASSERT_EQ(names.size(), c.speakersAndNames.size()) << c.arrangement;
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i].speaker, c.speakersAndNames[i].first) << c.arrangement << " " << i;
            EXPECT_EQ(names[i].name, c.speakersAndNames[i].second) << c.arrangement << " " << i;
            EXPECT_EQ(names[i].midSideName, c.midSide[i]) << c.arrangement << " " << i;
        }
    }
    // Ambisonic channels count on across the gap in the speaker bits.
    std::vector<ChannelName> ambisonic = vst3wrap::channelNamesOf(SpeakerArr::kAmbi3rdOrderACN);
    // Third order has (3 + 1)^2 = 16 channels, named by their number from 0.
    ASSERT_EQ(ambisonic.size(), 16u);
    // Channels 3 and 4 lie on either side of that gap, so names taken from the bit positions would
    // jump here.
    EXPECT_EQ(ambisonic[3].name, "3");
    EXPECT_EQ(ambisonic[4].name, "4");
    EXPECT_EQ(ambisonic[15].name, "15");
}

} // namespace
