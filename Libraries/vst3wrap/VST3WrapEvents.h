#pragma once
// Events between a VST3 host and a plug-in of the classic interface: the host's input events as
// classic records, the records a plug-in sends to its host as owned copies for the wrapper's
// queue, and those copies as VST3 events.
#include "VstEvents.h"

#include "pluginterfaces/vst/ivstevents.h"

#include <memory>

namespace vst3wrap {

// One classic event record of any of the types exchanged here.
union Vst2Event {
    VstEvent header;
    VstMidiEvent midi;
    VstMidiSysexEvent sysex;
    VstNoteEvent note;
};

// The classic record for a host event: note-on, note-off and poly pressure as MIDI messages,
// MIDI SysEx data as a SysEx record that points at the host's bytes (not copied). False for every
// other event, for notes whose pitch is not a MIDI key, and for data without bytes.
// A note-on's velocity is at least 1: velocity 0 would turn it into a note-off.
bool toVst2Event(const Steinberg::Vst::Event& event, Vst2Event& out);

// A copy of an event the plug-in sends to its host; a SysEx copy owns its dump.
struct OutgoingEvent {
    Vst2Event record{};
    std::unique_ptr<char[]> dump;
};

// Copies a note, MIDI or SysEx record (the SysEx dump too; allocates). False for other types.
bool copyOutgoingEvent(const VstEvent& event, OutgoingEvent& copy);

// The VST3 event for a queued copy, on event bus 0. A SysEx event points at the copy's dump, so
// the copy must outlive the host's reading of it.
Steinberg::Vst::Event toVst3Event(const OutgoingEvent& copy);

} // namespace vst3wrap
