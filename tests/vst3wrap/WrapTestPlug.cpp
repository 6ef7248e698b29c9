/*
 * Builds a configurable plug-in that answers the wrapper from a set of options and logs what it is
 * handed, for tests to inspect afterwards. Options are edited before creation and copied into the
 * instance, so later edits reach only plug-ins made after them. Float and double processing share
 * one render template, which logs the block, fills the outputs and then sends queued events to the
 * host. A running render count links the two logs: each event notes how many renders came before
 * it.
 */
#include "WrapTestPlug.h"

#include "ParamNameRegistry.h"

#include <algorithm>
#include <cstring>

namespace {

// Creation doesn't reset these options, so they carry over to later instances until a caller
// changes them.
WrapPlugOptions pending;
bool failCreation = false;

} // namespace

WrapPlugOptions& nextPlugOptions() { return pending; }

// The setting stays in force for every creation until it is called again with false.
void failNextPlugCreation(bool fail) { failCreation = fail; }

AudioEffect* makeWrapTestPlug(audioMasterCallback host)
{
    if (failCreation)
        return nullptr;
    return new WrapTestPlug(host, pending);
}

AudioEffect* createEffectInstance(audioMasterCallback host) { return makeWrapTestPlug(host); }

// The table holder is the first base, so the table exists before PlugBaseJSON receives its size
// and address. Moving opts comes last because both bases read from it; the body therefore uses the
// options member.
WrapTestPlug::WrapTestPlug(audioMasterCallback host, WrapPlugOptions opts)
    : ParamTableHolder(opts.params),
      PlugBaseJSON(host, opts.programs, static_cast<VstInt32>(table.size()), fourCharCode("ZQNT"), table.data(),
                   opts.abSlots),
      options(std::move(opts))
{
    ParamNameRegistry::addNames("kBypass=0, kSynthMode, kSynthVolume, kSysexRcv, kNumParams");
    setNumInputs(options.inputs);
    setNumOutputs(options.outputs);
    canMono(options.mono);
    canDoubleReplacing(options.doubles);
    unitNames = options.units;
    setAbParameter(options.abParameter);
    // The recorders stop at this same capacity, so push_back never reallocates these three
    // vectors.
    events.reserve(kRecordCapacity);
    renders.reserve(kRecordCapacity);
    sampleRates.reserve(kRecordCapacity);
}

VstIntPtr WrapTestPlug::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Only this index is answered here, with each flag returned as 1 or 0; an unknown question
    // also gets 0.
    if (index != fourCharCode("KEST"))
        return PlugBaseJSON::vendorSpecific(index, value, ptr, opt);
    if (value == fourCharCode("pitc"))
        return options.pitchBend;
    if (value == fourCharCode("aftt"))
        return options.aftertouch;
    if (value == fourCharCode("ctrl"))
        return options.controllers;
    if (value == fourCharCode("mchn"))
        return options.multiChannelMidi;
    if (value == fourCharCode("mchc"))
        return options.perChannelControllers;
    return 0;
}

VstInt32 WrapTestPlug::canDo(const char* text)
{
    // Follows the VST 2 convention: 1 is yes, -1 is no and 0 means don't know.
    if (std::strcmp(text, "receiveVstMidiEvent") == 0)
        return options.receivesMidi ? 1 : -1;
    if (std::strcmp(text, "sendVstEvents") == 0 || std::strcmp(text, "sendVstMidiEvent") == 0)
        return options.sendsMidi ? 1 : -1;
    return 0;
}

VstInt32 WrapTestPlug::processEvents(VstEvents* list)
{
    // Held for the whole list, so events from two threads can't interleave within it.
    std::lock_guard lock(eventsMutex);
    for (VstInt32 i = 0; i < list->numEvents; ++i) {
        const VstEvent* event = list->events[i];
        ReceivedEvent received;
        received.type = event->type;
        received.deltaFrames = event->deltaFrames;
        received.listReserved = list->reserved;
        // An event arriving before the first render notes 0, one between the first and second
        // notes 1. The counter is atomic because the event may come from a thread other than the
        // rendering one.
        received.rendersBefore = renderCount.load();
        received.thread = std::this_thread::get_id();
        if (event->type == kVstMidiType) {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            // Plain char may be signed, so a status byte of 0x90 could read as -112 without the
            // cast.
            for (int b = 0; b < 3; ++b)
                received.midi[b] = static_cast<unsigned char>(midi->midiData[b]);
            received.noteLength = midi->noteLength;
            received.detune = midi->detune;
        } else if (event->type == kVstSysExType) {
            const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(event);
            received.sysexSize = sysex->dumpBytes;
            received.sysexPointer = sysex->sysexDump;
            // Copies at most eight bytes; a dump of three leaves the other five at zero. The
            // stored pointer doesn't own the dump, so the head is what a test can read later.
            std::memcpy(received.sysexHead.data(), sysex->sysexDump,
                        std::min<size_t>(received.sysexHead.size(), static_cast<size_t>(sysex->dumpBytes)));
        }
        if (events.size() < kRecordCapacity)
            events.push_back(received);
    }
    return 1;
}

template <typename Sample>
void WrapTestPlug::render(Sample** inputs, Sample** outputs, VstInt32 frames)
{
    Render r;
    r.frames = frames;
    r.isDouble = sizeof(Sample) == sizeof(double);
    // If the host gives no time info, the record keeps its zeroed one.
    if (const VstTimeInfo* time = askTime())
        r.time = *time;
    const AEffect* effect = getAeffect();
    // All inputs are summed before any output is written, so the sums stay right when the host
    // passes the same buffers for both.
    for (int c = 0; c < effect->numInputs && c < 8; ++c) {
        r.inputs[static_cast<size_t>(c)] = inputs[c];
        for (VstInt32 i = 0; i < frames; ++i)
            r.inputSums[static_cast<size_t>(c)] += inputs[c][i];
    }
    for (int c = 0; c < effect->numOutputs && c < 8; ++c) {
        r.outputs[static_cast<size_t>(c)] = outputs[c];
        // Gives 0.25 on channel 0 and 0.375 on channel 1, values that float and double both hold
        // exactly.
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[c][i] = static_cast<Sample>(outputValue(c));
    }
    if (renders.size() < kRecordCapacity)
        renders.push_back(r);
    // Counts on even when the log is full, so it can exceed renders.size().
    ++renderCount;
    if (!toSend.empty()) {
        VstEvents list{};
        // VstEvents declares room for two pointers. With three queued, two are sent and the clear
        // below drops the third.
        list.numEvents = static_cast<VstInt32>(std::min<size_t>(toSend.size(), 2));
        std::copy_n(toSend.begin(), list.numEvents, list.events);
        sendVstEventsToHost(&list);
        toSend.clear();
    }
}

void WrapTestPlug::processFloat(float** inputs, float** outputs, VstInt32 frames, double)
{
    render(inputs, outputs, frames);
}

void WrapTestPlug::processDouble(double** inputs, double** outputs, VstInt32 frames, double)
{
    render(inputs, outputs, frames);
}

void WrapTestPlug::setSampleRate(float rate)
{
    // Logs the rate as received, before the base class handles it.
    if (sampleRates.size() < kRecordCapacity)
        sampleRates.push_back(rate);
    PlugBaseJSON::setSampleRate(rate);
}

void WrapTestPlug::resume()
{
    ++resumes;
    PlugBaseJSON::resume();
}
