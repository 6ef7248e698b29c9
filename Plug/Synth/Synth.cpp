#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Every table in use (17 active, 17 pending) plus one in flight for each of a few producer threads
// handing tables over at the same moment; beyond that a hand-over allocates.
constexpr size_t kPooledTables = 2 * (Synth::kNumChannels + 1) + 8;
constexpr size_t kEventQueueCapacity = 192;
constexpr size_t kAuxQueueCapacity = 15;
constexpr float kLevelGlide = 0.001f;
constexpr float kLevelSnap = 1e-6f;

int statusOf(const VstMidiEvent& event) { return static_cast<uint8_t>(event.midiData[0]); }
int data1Of(const VstMidiEvent& event) { return event.midiData[1] & 0x7F; }
int data2Of(const VstMidiEvent& event) { return event.midiData[2] & 0x7F; }
bool isNoteOn(const VstMidiEvent& event) { return (statusOf(event) & 0xF0) == 0x90 && data2Of(event) > 0; }

// One frame's step of the output level towards target.
float glided(float level, float target)
{
    if (level == target)
        return level;
    const float next = level + (target - level) * kLevelGlide;
    // Near the target a float step can round to nothing; it then snaps as well.
    return std::fabs(target - next) < kLevelSnap || next == level ? target : next;
}

} // namespace

void Synth::AgeList::removeAt(int i)
{
    std::copy(order.begin() + i + 1, order.begin() + count, order.begin() + i);
    --count;
}

void Synth::AgeList::moveToBack(int voice)
{
    const auto end = order.begin() + count;
    const auto found = std::find(order.begin(), end, voice);
    if (found != end)
        removeAt(static_cast<int>(found - order.begin()));
    order[count++] = static_cast<uint8_t>(voice);
}

Synth::Synth() : tablePool(kPooledTables), eventQueue(kEventQueueCapacity), auxQueue(kAuxQueueCapacity)
{
    double equalTemperament[kTableSize];
    for (size_t n = 0; n < kTableSize; ++n)
        equalTemperament[n] = 440.0 * std::exp2((static_cast<double>(n) - 69.0) / 12.0);
    setTuningTable(equalTemperament, -1);
    for (int ch = 0; ch < kNumChannels; ++ch)
        setTuningTable(equalTemperament, ch);
    modeChanged.raise();
    announceChange();
}

Synth::~Synth()
{
    tablePool.release(pendingTable.exchange(nullptr));
    tablePool.release(activeTable);
    for (int ch = 0; ch < kNumChannels; ++ch) {
        tablePool.release(pendingChannelTables[ch].exchange(nullptr));
        tablePool.release(activeChannelTables[ch]);
    }
}

void Synth::setTuningTable(const double* table, int channel)
{
    if (!table)
        return;
    double* copy = tablePool.acquire();
    std::copy_n(table, kTableSize, copy);
    auto& pending = channel >= 0 && channel < kNumChannels ? pendingChannelTables[channel] : pendingTable;
    // A table the render has not adopted yet is simply replaced.
    tablePool.release(pending.exchange(copy, std::memory_order_acq_rel));
    announceChange();
}

void Synth::setPendingMask(uint16_t mask)
{
    pendingMask.store(mask, std::memory_order_release);
    announceChange();
}

void Synth::setMode(int m)
{
    if (mode.exchange(m, std::memory_order_acq_rel) != m) {
        modeChanged.raise();
        announceChange();
    }
}

void Synth::setRelease(double seconds)
{
    if (release.exchange(seconds, std::memory_order_acq_rel) != seconds) {
        releaseChanged.raise();
        announceChange();
    }
}

void Synth::enqueueMidiEvent(const VstEvent* event)
{
    if (!event || event->type == kVstSysExType)
        return;
    static_assert(sizeof(VstMidiEvent) == sizeof(VstEvent));
    VstMidiEvent copy;
    std::memcpy(&copy, event, sizeof copy);
    // Uses the queue's pre-sized blocks; only a burst beyond them allocates, rather than losing a note-off.
    eventQueue.enqueue(copy);
}

void Synth::setSampleRate(double rate)
{
    for (Voice& voice : voices)
        voice.setSampleRate(rate);
    retuneVoices = true; // the frequency limit moved
}

void Synth::renderFloat(float* const* outputs, int frames) { render(outputs, frames); }

void Synth::renderDouble(double* const* outputs, int frames) { render(outputs, frames); }

template <typename Sample>
void Synth::render(Sample* const* outputs, int frames)
{
    Sample* const left = outputs ? outputs[0] : nullptr;
    Sample* const right = outputs ? outputs[1] : nullptr;
    applyPendingChanges();
    if (!isOff)
        drainAuxQueue();
    eventQueueEmpty = false;
    for (int j = 0;;) {
        applyPendingChanges();
        handleDueEvents(j, frames);
        if (j >= frames)
            return;
        // Up to the frame of the next event (a held one lies beyond j).
        int end = j + std::min(frames - j, kRunFrames);
        if (hasHeldEvent && heldEvent.deltaFrames < end)
            end = heldEvent.deltaFrames;
        double out[kRunFrames];
        const int done = renderRun(out, end - j);
        if (left)
            for (int f = 0; f < done; ++f)
                left[j + f] = static_cast<Sample>(out[f]);
        if (right)
            for (int f = 0; f < done; ++f)
                right[j + f] = static_cast<Sample>(out[f]);
        j += done;
    }
}

// Renders up to frames (at most kRunFrames) frames into out and answers how many. A change handed
// over meanwhile ends the run early, so that the next frame applies it as every frame would.
int Synth::renderRun(double* out, int frames)
{
    // The level of each frame first; in mode off at level 0 the frames are silent and the voices
    // stand still, up to the next change.
    double levels[kRunFrames];
    int sounding = 0; // the leading frames in which the voices advance
    int n = 0;
    const bool off = isOff;
    float current = level;
    for (; n < frames; ++n) {
        if (n > 0 && changesPending.load(std::memory_order_relaxed))
            break;
        if (off && current == 0.0f)
            continue;
        current = glided(current, off ? 0.0f : targetLevel.load(std::memory_order_relaxed));
        levels[n] = current;
        sounding = n + 1;
    }
    level = current;
    if (soundingLimit > 0 && sounding > 0) {
        double mix[kRunFrames];
        mixVoices(mix, sounding);
        retuneVoices = false;
        while (soundingLimit > 0 && !voices[soundingLimit - 1].isActive())
            --soundingLimit;
        for (int f = 0; f < sounding; ++f) {
            const double x = levels[f] * mix[f];
            out[f] = std::isnan(x) ? 0.0 : std::clamp(x, -1.0, 1.0);
        }
    } else {
        std::fill_n(out, sounding, 0.0);
    }
    std::fill(out + sounding, out + n, 0.0);
    return n;
}

// Voices in index order, so that every frame sums them as one sample at a time would. Steady ones go
// in groups; the tables are looked up only in a run after they changed (retune): otherwise every
// voice already has its frequency. Voices at and above soundingLimit are silent.
void Synth::mixVoices(double* mix, int frames)
{
    std::fill_n(mix, frames, 0.0);
    Voice* group[Voice::kGroupSize];
    int grouped = 0;
    auto mixGroup = [&] {
        if (grouped > 0)
            Voice::mixSteadily(group, grouped, mix, frames);
        grouped = 0;
    };
    for (int i = 0; i < soundingLimit; ++i) {
        Voice& voice = voices[i];
        if (!voice.isActive())
            continue;
        if (retuneVoices)
            voice.retune(tableFor(voice.getChannel()));
        if (!voice.rendersSteadily(frames)) {
            mixGroup();
            voice.mixEachSample(mix, frames);
            continue;
        }
        if (grouped > 0 && group[0]->steadyKind() != voice.steadyKind())
            mixGroup();
        group[grouped++] = &voice;
        if (grouped == Voice::kGroupSize)
            mixGroup();
    }
    mixGroup();
}

void Synth::applyPendingChanges()
{
    // Cleared before the hand-overs are read: one that lands after this raises it again.
    if (!changesPending.load(std::memory_order_relaxed) || !changesPending.exchange(false, std::memory_order_acq_rel))
        return;
    adoptPendingTables();
    applyControlChanges();
}

void Synth::adoptPendingTables()
{
    // The mask first: tables handed over before it are then seen below.
    const uint16_t mask = pendingMask.load(std::memory_order_acquire);
    adopt(pendingTable, activeTable);
    for (int ch = 0; ch < kNumChannels; ++ch)
        adopt(pendingChannelTables[ch], activeChannelTables[ch]);
    if (mask != activeMask) {
        activeMask = mask;
        retuneVoices = true;
    }
}

void Synth::adopt(std::atomic<double*>& pending, double*& active)
{
    if (!pending.load(std::memory_order_relaxed))
        return;
    if (double* table = pending.exchange(nullptr, std::memory_order_acquire)) {
        tablePool.release(active);
        active = table;
        retuneVoices = true;
    }
}

void Synth::applyControlChanges()
{
    if (modeChanged.consume()) {
        const int m = mode.load(std::memory_order_acquire);
        for (Voice& voice : voices) {
            if (m == -1) {
                if (voice.isActive())
                    voice.release();
            } else {
                voice.setWaveform(m);
                voice.restart();
            }
        }
        isOff = m == -1;
    }
    if (releaseChanged.consume()) {
        const double seconds = release.load(std::memory_order_acquire);
        for (Voice& voice : voices)
            voice.setReleaseTime(seconds);
    }
}

void Synth::drainAuxQueue()
{
    VstMidiEvent event;
    while (auxQueue.try_dequeue(event)) {
        if (isNoteOn(event))
            adoptPendingTables();
        handleNote(event);
    }
}

void Synth::handleDueEvents(int frame, int frames)
{
    for (;;) {
        if (!hasHeldEvent) {
            // Once found empty, the queue is asked again only at the end of the block: what other
            // threads add meanwhile has no frame of this block to fall on anyway.
            if ((eventQueueEmpty && frame < frames) || !eventQueue.try_dequeue(heldEvent)) {
                eventQueueEmpty = true;
                return;
            }
            hasHeldEvent = true;
        }
        // The end of the block takes every event that is left.
        if (frame < frames && heldEvent.deltaFrames > frame)
            return;
        hasHeldEvent = false;
        if (!isOff)
            handleEvent(heldEvent);
    }
}

void Synth::handleEvent(const VstMidiEvent& event)
{
    if (!handleNote(event) && (statusOf(event) & 0xF0) == 0xB0)
        handleController(data1Of(event), data2Of(event));
}

bool Synth::handleNote(const VstMidiEvent& event)
{
    switch (statusOf(event) & 0xF0) {
    case 0x80:
        noteOff(data1Of(event));
        return true;
    case 0x90:
        if (isNoteOn(event))
            noteOn(data1Of(event), statusOf(event) & 0x0F, data2Of(event));
        else
            noteOff(data1Of(event));
        return true;
    default:
        return false;
    }
}

void Synth::handleController(int number, int value)
{
    switch (number) {
    case 64: // sustain pedal
        pedalDown = value >= 64;
        if (!pedalDown)
            for (Voice& voice : voices)
                if (voice.isActive() && voice.isHeld())
                    voice.release();
        break;
    case 120: // all sound off
        if (value == 0)
            for (Voice& voice : voices)
                if (voice.isActive())
                    voice.stop();
        break;
    case 123: // all notes off
        if (value == 0)
            for (Voice& voice : voices)
                if (voice.isActive() && !voice.isHeld())
                    voice.release();
        break;
    default:
        break;
    }
}

void Synth::noteOn(int key, int channel, int velocity)
{
    const int index = allocateVoice();
    ageList.moveToBack(index);
    voices[index].start(key, channel, velocity, tableFor(channel), velocitySensitivity);
    soundingLimit = std::max(soundingLimit, index + 1);
}

void Synth::noteOff(int key)
{
    for (Voice& voice : voices)
        if (voice.isActive() && voice.getNote() == key)
            voice.noteOff(pedalDown);
}

int Synth::allocateVoice()
{
    int free = -1;
    for (int i = 0; i < kNumVoices && free < 0; ++i)
        if (!voices[i].isActive())
            free = i;
    for (int i = 0; i < ageList.size();) {
        const int index = ageList[i];
        if (!voices[index].isActive()) {
            ageList.removeAt(i);
            free = index;
            continue;
        }
        if (free >= 0)
            return free;
        // Every voice sounds: steal the oldest.
        ageList.removeAt(i);
        return index;
    }
    // Every active voice is in the list, so an empty or exhausted walk means a free voice exists.
    return free;
}
