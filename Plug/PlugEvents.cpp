// MIDI events of each block: MIDI learn, the SysEx gate, the note filters and the synthesizer queue.
#include "Plug.h"

#include "MidiLearnMap.h"

#include <cstring>

namespace {

constexpr size_t kLengthBytes = 2;

// The bytes hold the start of a universal tuning message (F0 7E|7F device 08).
bool holdsTuningMessage(const unsigned char* bytes, size_t length)
{
    for (size_t i = 0; i + 3 < length; ++i)
        if (bytes[i] == 0xf0 && (bytes[i + 1] == 0x7e || bytes[i + 1] == 0x7f) && bytes[i + 3] == 0x08)
            return true;
    return false;
}

} // namespace

bool Plug::PendingSysex::append(const unsigned char* data, size_t length)
{
    if (length > 0xffff || length + kLengthBytes > bytes.size() - used)
        return false;
    bytes[used] = static_cast<unsigned char>(length & 0xff);
    bytes[used + 1] = static_cast<unsigned char>(length >> 8);
    std::memcpy(bytes.data() + used + kLengthBytes, data, length);
    used += kLengthBytes + length;
    return true;
}

template <typename Handle>
void Plug::PendingSysex::drain(Handle handle)
{
    for (size_t at = 0; at < used;) {
        const size_t length = bytes[at] | size_t{bytes[at + 1]} << 8;
        handle(bytes.data() + at + kLengthBytes, length);
        at += kLengthBytes + length;
    }
    used = 0;
}

VstInt32 Plug::processEvents(VstEvents* events)
{
    if (!events)
        return 1;
    MidiLearnMap::handleEvents(events, *this);
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = events->events[i];
        if (!event)
            continue;
        if (event->type == kVstSysExType) {
            if (getParameterPlain(kSysexRcv) != 0.0f) {
                const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(event);
                receiveSysex(reinterpret_cast<const unsigned char*>(sysex->sysexDump), sysex->dumpBytes);
            }
        } else if (event->type == kVstMidiType) {
            if (!isFilteredNoteOn(*reinterpret_cast<const VstMidiEvent*>(event)))
                synth.enqueueMidiEvent(event);
        }
    }
    return 1;
}

// A note-on with velocity 0 is a note-off and always passes, so that no note can hang. Data
// bytes are read as the synthesizer reads them (7 bits), so both judge the same key.
bool Plug::isFilteredNoteOn(const VstMidiEvent& event) const
{
    const auto status = static_cast<unsigned char>(event.midiData[0]);
    const int key = event.midiData[1] & 0x7f;
    const int velocity = event.midiData[2] & 0x7f;
    if (isBypassed() || (status & 0xf0) != 0x90 || velocity == 0)
        return false;
    const int channel = status & 0x0f;
    const bool own = getMultiChannelMask() & (1u << channel);
    const auto& rows = own ? channelNoteFilters : noteFilter;
    const uint32_t word = rows[channel * kFilterRowWords + key / 32].load(std::memory_order_relaxed);
    return word & (1u << (key % 32));
}

// Keeps the order of the messages: once one waits, later ones queue behind it.
void Plug::receiveSysex(const unsigned char* bytes, int length)
{
    if (!bytes || length <= 0 || !isMasterInstance())
        return;
    const auto size = static_cast<size_t>(length);
    if (pendingSysex.empty()) {
        if (TuningLock lock{*this, std::try_to_lock}) {
            parseLocked(bytes, size);
            return;
        }
    }
    // Without room the message is lost, which counts as a failed parse when it was a tuning one.
    if (!pendingSysex.append(bytes, size) && holdsTuningMessage(bytes, size))
        stampSysexError();
    flushPendingSysex();
}

void Plug::flushPendingSysex()
{
    if (pendingSysex.empty())
        return;
    if (TuningLock lock{*this, std::try_to_lock})
        pendingSysex.drain([this](const unsigned char* bytes, size_t length) { parseLocked(bytes, length); });
}
