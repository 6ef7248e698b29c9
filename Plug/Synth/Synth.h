#pragma once
// The audition synthesizer: 64 voices that play the MIDI notes reaching the plug-in in the current
// tuning. Other threads hand it events through lock-free queues, frequency tables by atomic pointer
// exchange, and mode, level and release through atomic stores and change flags; the render on the
// audio thread picks them up frame by frame without a lock and without allocating.
#include "AtomicFlag.h"
#include "TablePool.h"
#include "VstEvents.h"
#include "Voice.h"

#include <concurrentqueue.h>
#include <readerwriterqueue.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <new>

class Synth {
public:
    static constexpr int kNumVoices = 64;
    static constexpr int kNumChannels = 16;
    static constexpr size_t kTableSize = TablePool::kTableSize;

    Synth();
    ~Synth();
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    // ---- Any thread ----
    // Copies 128 frequencies as the table of channel 0..15, any other channel meaning the main table.
    // The render adopts it at its next frame. A null table is ignored.
    void setTuningTable(const double* table, int channel);
    // Channels (bit n = channel n) that play their own table, adopted with the tables.
    void setPendingMask(uint16_t mask);
    // -1 off, 0 sine, 1 saw. A change releases every voice (off) or restarts their oscillators.
    void setMode(int m);
    // Output level the render glides to.
    void setLevel(float target) { targetLevel.store(target, std::memory_order_relaxed); }
    // Release time in seconds of every voice.
    void setRelease(double seconds);

    // ---- Event producers ----
    // A MIDI event for the render (null and SysEx events are ignored); any number of producer threads.
    void enqueueMidiEvent(const VstEvent* event);
    // A note for the render from one single producer thread; false when its 15 places are full.
    bool enqueueAuxMidiEvent(const VstMidiEvent& event) { return auxQueue.try_enqueue(event); }

    // ---- Render thread, or while no render runs ----
    void setSampleRate(double rate);
    // One mono signal into outputs[0] and outputs[1], each written when not null.
    void renderFloat(float* const* outputs, int frames);
    void renderDouble(double* const* outputs, int frames);

    const Voice& getVoice(int index) const { return voices[index]; }

private:
    // Queue memory goes through operator new, where allocation checks see it.
    struct QueueTraits : moodycamel::ConcurrentQueueDefaultTraits {
        static void* malloc(size_t size) { return ::operator new(size, std::nothrow); }
        static void free(void* ptr) { ::operator delete(ptr); }
    };

    // Voices in the order they were started, oldest first; each at most once, so it never outgrows
    // the voices.
    class AgeList {
    public:
        int size() const { return count; }
        int operator[](int i) const { return order[i]; }
        void removeAt(int i);
        void moveToBack(int voice);

    private:
        std::array<uint8_t, kNumVoices> order{};
        int count = 0;
    };

    // Frames rendered at a time between events, and the longest wait for a change from elsewhere.
    static constexpr int kRunFrames = 64;

    template <typename Sample>
    void render(Sample* const* outputs, int frames);
    int renderRun(double* out, int frames);
    void mixVoices(double* mix, int frames);
    void announceChange() { changesPending.store(true, std::memory_order_release); }
    void applyPendingChanges();
    void adoptPendingTables();
    void adopt(std::atomic<double*>& pending, double*& active);
    void applyControlChanges();
    void drainAuxQueue();
    void handleDueEvents(int frame, int frames);
    void handleEvent(const VstMidiEvent& event);
    bool handleNote(const VstMidiEvent& event);
    void handleController(int number, int value);
    void noteOn(int key, int channel, int velocity);
    void noteOff(int key);
    int allocateVoice();
    const double* tableFor(int channel) const
    {
        return (activeMask >> channel) & 1 ? activeChannelTables[channel] : activeTable;
    }

    // Written by other threads.
    std::atomic<int> mode{1};
    std::atomic<double> release{0.01};
    std::atomic<float> targetLevel{1.0f};
    AtomicFlag modeChanged;
    AtomicFlag releaseChanged;
    TablePool tablePool;
    std::atomic<double*> pendingTable{nullptr};
    std::array<std::atomic<double*>, kNumChannels> pendingChannelTables{};
    std::atomic<uint16_t> pendingMask{0};
    // Raised after each of the hand-overs above, so that a frame without any costs one plain load.
    std::atomic<bool> changesPending{false};
    moodycamel::ConcurrentQueue<VstMidiEvent, QueueTraits> eventQueue;
    moodycamel::ReaderWriterQueue<VstMidiEvent> auxQueue;

    // Render thread only.
    double* activeTable = nullptr;
    std::array<double*, kNumChannels> activeChannelTables{};
    uint16_t activeMask = 0;
    bool isOff = false;
    bool pedalDown = false;
    int soundingLimit = 0;     // one past the highest voice that may be active
    bool retuneVoices = false; // tables, mask or sample rate changed: voices look their frequency up
    float level = 0.0f;
    static constexpr float velocitySensitivity = 0.0f; // every note gets gain 1
    std::array<Voice, kNumVoices> voices;
    AgeList ageList;
    VstMidiEvent heldEvent{};
    bool hasHeldEvent = false;
    bool eventQueueEmpty = false; // found empty earlier in this block
};
