#pragma once
// Event lists as the wrapper hands them to the plug: VstEvents with any number of entries.
#include "VstEvents.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

// The framework's MIDI record: the bytes sit four bytes before those of a VstMidiEvent.
constexpr VstInt32 kFrameworkMidiType = 7;

inline VstEvent midiEvent(unsigned char status, unsigned char data1, unsigned char data2,
                          VstInt32 type = kVstMidiType)
{
    VstMidiEvent midi{};
    midi.type = type;
    midi.byteSize = sizeof(VstMidiEvent);
    const unsigned char bytes[3] = {status, data1, data2};
    auto* record = reinterpret_cast<unsigned char*>(&midi);
    const size_t offset = offsetof(VstMidiEvent, midiData) - (type == kFrameworkMidiType ? 4 : 0);
    std::memcpy(record + offset, bytes, sizeof(bytes));
    VstEvent event;
    std::memcpy(&event, &midi, sizeof(event));
    return event;
}

inline VstEvent controlChange(int cc, int value, int channel = 0, VstInt32 type = kVstMidiType)
{
    return midiEvent(static_cast<unsigned char>(0xB0 | channel), static_cast<unsigned char>(cc),
                     static_cast<unsigned char>(value), type);
}

// Owns the events and a VstEvents header followed by one pointer per event.
class EventList {
public:
    EventList(std::initializer_list<VstEvent> list) : events(list)
    {
        const size_t pointers = events.size() > 2 ? events.size() : 2;
        storage = std::make_unique<std::byte[]>(offsetof(VstEvents, events) + pointers * sizeof(VstEvent*));
        header = new (storage.get()) VstEvents{};
        header->numEvents = static_cast<VstInt32>(events.size());
        VstEvent** slots = header->events;
        for (size_t i = 0; i < events.size(); ++i)
            slots[i] = &events[i];
    }
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    const VstEvents* get() const { return header; }

private:
    std::vector<VstEvent> events;
    std::unique_ptr<std::byte[]> storage;
    VstEvents* header = nullptr;
};
