/*
 * Drives whole Synth objects through their public calls and judges them by the samples they render
 * and by the state of their voices. The fixture's tests queue events and change settings, then
 * render, and look at voices only after that, because rendering is what takes the queued input up.
 * Settings a test leaves alone, such as the saw as first waveform, come from the synth's defaults.
 * Further tests compare two instances, count heap allocations in a running synth and check the
 * pool that lends out tables.
 */
#include "AllocationCounter.h"
#include "Synth.h"
#include "SynthTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The rate the fixture's tests count and measure with. None of them sets it on the synth, so it
// has to equal the synth's default.
constexpr double kRate = 44100.0;

class SynthFixture : public ::testing::Test {
protected:
    Synth synth;

    void send(int status, int data1, int data2, int deltaFrames = 0)
    {
        const VstMidiEvent event = midiEvent(status, data1, data2, deltaFrames);
        synth.enqueueMidiEvent(reinterpret_cast<const VstEvent*>(&event));
    }
    void noteOn(int key, int channel = 0) { send(0x90 | channel, key, 100); }
    void noteOff(int key) { send(0x80, key, 0); }
    void controller(int number, int value) { send(0xB0, number, value); }

    // Renders in blocks and returns the left output, checking that the right one is the same.
    std::vector<float> render(int frames, int blockFrames = 64)
    {
        std::vector<float> left(static_cast<size_t>(frames)), right(left.size());
        for (int done = 0; done < frames; done += blockFrames) {
            float* outputs[2] = {left.data() + done, right.data() + done};
            // The last block may be shorter: 100 frames go out as 64 and 36. Delta frames of
            // events queued before the call count from the start of the first of these blocks.
            synth.renderFloat(outputs, std::min(blockFrames, frames - done));
        }
        EXPECT_EQ(left, right);
        return left;
    }

    // The active voice playing key, or null.
    const Voice* voiceFor(int key) const
    {
        for (int i = 0; i < Synth::kNumVoices; ++i)
            if (synth.getVoice(i).isActive() && synth.getVoice(i).getNote() == key)
                return &synth.getVoice(i);
        return nullptr;
    }
    int stageOf(int key) const
    {
        // A key without an active voice counts as off, so a note that ended and one that never
        // started look the same here.
        const Voice* voice = voiceFor(key);
        return voice ? voice->getEnvelope().getStage() : Envelope::kOff;
    }
    int activeVoices() const
    {
        int count = 0;
        for (int i = 0; i < Synth::kNumVoices; ++i)
            count += synth.getVoice(i).isActive();
        return count;
    }
};

std::vector<float> tail(const std::vector<float>& signal, size_t count)
{
    // Copies the last count samples, which lets a test skip the start of a sound; count must not
    // exceed the signal's length, or the range would begin before it.
    return {signal.end() - static_cast<std::ptrdiff_t>(count), signal.end()};
}

} // namespace

class SynthPitch : public SynthFixture, public ::testing::WithParamInterface<int> {};

TEST_P(SynthPitch, A432TableIsHeardAt432)
{
    synth.setMode(GetParam());
    const auto table = equalTemperament(432.0);
    synth.setTuningTable(table.data(), -1);
    noteOn(69);
    const auto out = render(2 * static_cast<int>(kRate));
    EXPECT_NEAR(measureFrequency(tail(out, 44100), kRate), 432.0, 0.05);
}

TEST_P(SynthPitch, NewTableRetunesASoundingNoteAtTheNextFrame)
{
    synth.setMode(GetParam());
    noteOn(69);
    EXPECT_NEAR(measureFrequency(render(44100), kRate), 440.0, 0.05);

    const auto table = equalTemperament(432.0);
    synth.setTuningTable(table.data(), -1);
    render(1);
    // The comparison can be exact: key 69 has the factor exp2(0) = 1, so the table holds 432.0
    // itself. One rendered frame is enough for the change.
    EXPECT_EQ(voiceFor(69)->getFrequency(), 432.0);
    EXPECT_NEAR(measureFrequency(render(44100), kRate), 432.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(SineAndSaw, SynthPitch, ::testing::Values(0, 1));

TEST_F(SynthFixture, ChannelsInTheMaskPlayTheirOwnTable)
{
    const auto channelTable = equalTemperament(432.0);
    synth.setTuningTable(channelTable.data(), 3);
    noteOn(60, 3);
    render(1);
    EXPECT_DOUBLE_EQ(voiceFor(60)->getFrequency(), equalTemperament(440.0)[60]); // bit 3 still clear

    // The table was stored while its bit was clear, so setting the bit alone moves the sounding
    // note over; key 72 on channel 0 stays with the main table.
    synth.setPendingMask(1 << 3);
    noteOn(72, 0);
    render(1);
    EXPECT_DOUBLE_EQ(voiceFor(60)->getFrequency(), channelTable[60]);
    EXPECT_DOUBLE_EQ(voiceFor(72)->getFrequency(), equalTemperament(440.0)[72]);

    // An out-of-range frequency is limited to what the sample rate can carry.
    auto wild = channelTable;
    wild[60] = std::numeric_limits<double>::quiet_NaN();
    synth.setTuningTable(wild.data(), 3);
    render(1);
    // The limits are 1 Hz and half the sample rate: NaN ends at the lower one, 1e9 at 44100 / 2 =
    // 22050.
    EXPECT_EQ(voiceFor(60)->getFrequency(), 1.0);
    wild[60] = 1e9;
    synth.setTuningTable(wild.data(), 3);
    render(1);
    EXPECT_EQ(voiceFor(60)->getFrequency(), kRate / 2);
}

// A note-on's delta frames within a 64-frame block, and the first frame that sounds: beyond the
// block it is handled when the block ends and sounds from the next block's first frame.
class SynthDeltaFrames : public SynthFixture, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(SynthDeltaFrames, NoteSoundsFromItsFrame)
{
    const auto [delta, firstSounding] = GetParam();
    synth.setMode(0); // the sine is not 0 at its first sample
    send(0x90, 60, 100, delta);
    const auto out = render(128);
    const auto first = std::find_if(out.begin(), out.end(), [](float x) { return x != 0.0f; });
    EXPECT_EQ(first - out.begin(), firstSounding);
}

// The pairs stand on both sides of the block's edge: 63 is the last frame inside, 64 the first
// beyond. A delta of 100 also sounds at 64, since the 36 frames left over are not carried into the
// next block.
INSTANTIATE_TEST_SUITE_P(InAndBeyondTheBlock, SynthDeltaFrames,
                         ::testing::Values(std::pair{0, 0}, std::pair{30, 30}, std::pair{63, 63},
                                           std::pair{64, 64}, std::pair{100, 64}));

TEST_F(SynthFixture, SysExEventsAreIgnored)
{
    VstMidiEvent event = midiEvent(0x90, 60, 100);
    event.type = kVstSysExType;
    synth.enqueueMidiEvent(reinterpret_cast<const VstEvent*>(&event));
    synth.enqueueMidiEvent(nullptr);
    render(64);
    EXPECT_EQ(activeVoices(), 0);
}

TEST_F(SynthFixture, SustainPedalHoldsNotesUntilReleased)
{
    controller(64, 64);
    noteOn(60);
    noteOff(60);
    render(1000);
    EXPECT_EQ(stageOf(60), Envelope::kSustain);
    EXPECT_TRUE(voiceFor(60)->isHeld());

    // 64 counted as pedal down above, 63 counts as up: the threshold lies between them.
    controller(64, 63);
    render(1);
    EXPECT_EQ(stageOf(60), Envelope::kRelease);
}

TEST_F(SynthFixture, AllSoundOffStopsEveryVoiceAtOnceOnlyWithValueZero)
{
    controller(64, 127);
    noteOn(60);
    noteOff(60); // held by the pedal
    noteOn(62);
    controller(120, 1);
    render(64);
    EXPECT_EQ(activeVoices(), 2);

    controller(120, 0);
    const auto out = render(64);
    EXPECT_EQ(activeVoices(), 0);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
}

TEST_F(SynthFixture, AllNotesOffReleasesAllButThePedalHeldVoices)
{
    controller(64, 127);
    noteOn(60);
    noteOff(60);
    noteOn(62);
    controller(123, 1);
    render(1000);
    EXPECT_EQ(stageOf(62), Envelope::kSustain);

    // The pedal is down all along, yet key 62 goes into release, because its key was never let go.
    // Key 60 is already up and held by the pedal alone, and is spared.
    controller(123, 0);
    render(64);
    EXPECT_EQ(stageOf(60), Envelope::kSustain);
    EXPECT_EQ(stageOf(62), Envelope::kRelease);
}

TEST_F(SynthFixture, The65thNoteStealsTheOldest)
{
    for (int key = 0; key < Synth::kNumVoices; ++key)
        noteOn(key);
    render(64);
    noteOn(100);
    render(64);
    EXPECT_EQ(activeVoices(), Synth::kNumVoices);
    EXPECT_EQ(voiceFor(0), nullptr);
    EXPECT_NE(voiceFor(100), nullptr);
    for (int key = 1; key < Synth::kNumVoices; ++key)
        ASSERT_NE(voiceFor(key), nullptr) << "key " << key;
}

TEST_F(SynthFixture, StealingFollowsStartOrderAfterVoicesWereReused)
{
    // 1 ms is about 44 frames, so the renders of 256 frames below outlast each release and free
    // voice 0 for the next note.
    synth.setRelease(0.001);
    noteOn(1); // voice 0
    noteOn(2); // voice 1
    render(64);
    noteOff(1);
    render(256); // voice 0 ends
    noteOn(3);   // voice 0 again, now younger than voice 1
    render(64);
    noteOff(3);
    render(256); // voice 0 ends again
    noteOn(4);   // voice 0 once more
    // These 62 notes, keys 10 to 71, fill the voices left beside keys 2 and 4, so nothing is
    // stolen yet.
    for (int key = 10; key < 10 + Synth::kNumVoices - 2; ++key)
        noteOn(key);
    render(64);
    ASSERT_EQ(activeVoices(), Synth::kNumVoices);

    // Oldest first: 2, then 4, then 10. A voice counted twice in the age order would give up 4 again.
    noteOn(100);
    noteOn(101);
    noteOn(102);
    render(64);
    EXPECT_EQ(voiceFor(2), nullptr);
    EXPECT_EQ(voiceFor(4), nullptr);
    EXPECT_EQ(voiceFor(10), nullptr);
    for (int key : {11, 100, 101, 102})
        EXPECT_NE(voiceFor(key), nullptr) << "key " << key;
}

TEST_F(SynthFixture, AStolenVoiceIsNoLongerHeldByThePedal)
{
    controller(64, 127);
    noteOn(0);
    noteOff(0); // held
    // Keys 1 to 63 take the free voices; key 64 finds none and steals the oldest, which is key
    // 0's.
    for (int key = 1; key <= Synth::kNumVoices; ++key)
        noteOn(key); // the last one takes the held voice
    render(64);
    ASSERT_EQ(voiceFor(0), nullptr);
    EXPECT_FALSE(voiceFor(Synth::kNumVoices)->isHeld());

    // A hold flag left over from key 0 would send key 64 into release here.
    controller(64, 0);
    render(1000);
    EXPECT_EQ(stageOf(Synth::kNumVoices), Envelope::kSustain); // its key is still down
}

TEST_F(SynthFixture, ReleaseFreesTheVoiceAfterTheReleaseTime)
{
    synth.setRelease(1.0);
    noteOn(60);
    render(1000);
    noteOff(60);
    // One second is 44100 frames: the voice must still be there 64 frames before the end and gone
    // 64 frames after it.
    render(44100 - 64);
    EXPECT_NE(voiceFor(60), nullptr);
    render(128);
    EXPECT_EQ(voiceFor(60), nullptr);
}

TEST_F(SynthFixture, ModeOffFadesToSilenceAndDropsNotes)
{
    synth.setMode(0);
    synth.setRelease(1.0);
    noteOn(60);
    render(20000); // the level has glided up
    synth.setMode(-1);
    auto out = render(100);
    EXPECT_EQ(stageOf(60), Envelope::kRelease);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.5f); // a fade, not a cut

    // This ends 20100 frames after the switch, about 0.46 s. The 1 s release is not over by then,
    // so it cannot be what made the output exactly zero.
    out = render(20000);
    EXPECT_EQ(tail(out, 1000), std::vector<float>(1000, 0.0f));
    noteOn(62);
    render(64);
    EXPECT_EQ(voiceFor(62), nullptr);

    synth.setMode(1);
    noteOn(64);
    out = render(4410);
    EXPECT_NE(voiceFor(64), nullptr);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.1f);
}

TEST_F(SynthFixture, OutputStaysWithinPlusMinusOneAndNaNBecomesSilence)
{
    for (int i = 0; i < Synth::kNumVoices; ++i)
        noteOn(60 + i % 2); // 64 saws in two phases, far beyond full scale
    const auto loud = render(20000);
    // Equality, not a bound: the sum has to reach both limits, so the clamp is really at work.
    EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -1.0f);
    EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 1.0f);

    // An infinite level times the saw's exact 0 at a note start is NaN: it comes out as 0.
    Synth fresh;
    fresh.setLevel(std::numeric_limits<float>::infinity());
    const VstMidiEvent on = midiEvent(0x90, 60, 100);
    fresh.enqueueMidiEvent(reinterpret_cast<const VstEvent*>(&on));
    float left[64], right[64];
    float* outputs[2] = {left, right};
    fresh.renderFloat(outputs, 64);
    EXPECT_EQ(left[0], 0.0f);
    // NaN fails both comparisons, so this catches it as well as values out of range.
    for (float x : left)
        ASSERT_TRUE(x >= -1.0f && x <= 1.0f);
}

TEST_F(SynthFixture, RendersDoublesAndSkipsMissingOutputs)
{
    noteOn(69);
    double left[64];
    double* outputs[2] = {left, nullptr};
    synth.renderDouble(outputs, 64);
    EXPECT_NE(left[63], 0.0);
    synth.renderDouble(nullptr, 64);
    EXPECT_NE(voiceFor(69), nullptr);
}

TEST_F(SynthFixture, AuxiliaryQueuePlaysNotesFromTheFirstFrameAndDropsTheRest)
{
    // The sine is needed for the check of frame 0, as the saw's first sample is 0 even when the
    // note has started.
    synth.setMode(0);
    const auto table = equalTemperament(432.0);
    synth.setTuningTable(table.data(), -1);
    EXPECT_TRUE(synth.enqueueAuxMidiEvent(midiEvent(0x90, 69, 100)));
    EXPECT_TRUE(synth.enqueueAuxMidiEvent(midiEvent(0xB0, 120, 0)));
    const auto out = render(64);
    EXPECT_NE(out[0], 0.0f);
    ASSERT_NE(voiceFor(69), nullptr); // the controller was not for this queue
    EXPECT_EQ(voiceFor(69)->getFrequency(), 432.0);

    synth.enqueueAuxMidiEvent(midiEvent(0x90, 69, 0)); // velocity 0: a note-off
    render(64);
    EXPECT_EQ(stageOf(69), Envelope::kRelease);
}

TEST(SynthInstances, EachKeepsItsOwnSampleRate)
{
    constexpr size_t kBlock = 512;
    Synth a, b;
    a.setSampleRate(44100.0);
    b.setSampleRate(96000.0);
    const VstMidiEvent on = midiEvent(0x90, 69, 100);
    a.enqueueMidiEvent(reinterpret_cast<const VstEvent*>(&on));
    b.enqueueMidiEvent(reinterpret_cast<const VstEvent*>(&on));
    // Each buffer holds about two seconds at its own rate: 172 x 512 = 88064 frames at 44100 Hz
    // and 375 x 512 = 192000 at 96000 Hz. If both synths ran at 96000 Hz, the first signal would
    // measure 440 x 44100 / 96000, about 202 Hz.
    std::vector<float> outA(172 * kBlock), outB(375 * kBlock), unused(kBlock);
    for (size_t done = 0; done < outB.size(); done += kBlock) {
        float* outputsB[2] = {outB.data() + done, unused.data()};
        b.renderFloat(outputsB, kBlock);
        if (done < outA.size()) {
            float* outputsA[2] = {outA.data() + done, unused.data()};
            a.renderFloat(outputsA, kBlock);
        }
    }
    EXPECT_NEAR(measureFrequency(tail(outA, 44100), 44100.0), 440.0, 0.05);
    EXPECT_NEAR(measureFrequency(tail(outB, 96000), 96000.0), 440.0, 0.05);
}

TEST(SynthAllocation, RenderAndEnqueueAllocateNothingOnceWarm)
{
    Synth synth;
    const auto table432 = equalTemperament(432.0);
    const auto table440 = equalTemperament(440.0);
    float left[64], right[64];
    float* outputs[2] = {left, right};
    auto send = [&](int status, int data1, int data2, int delta) {
        const VstMidiEvent event = midiEvent(status, data1, data2, delta);
        synth.enqueueMidiEvent(reinterpret_cast<const VstEvent*>(&event));
    };
    // One block of everything the plug does: notes (stealing from the third block on), pedal, all
    // notes off, now and then all sound off, 17 tables, mask, mode, release, level, auxiliary notes.
    auto block = [&](int n) {
        for (int i = 0; i < 24; ++i)
            send(0x90 | (i % 16), (n * 24 + i) % 128, 100, i * 2);
        send(0x80, (n * 7) % 128, 0, 50);
        send(0xB0, 64, n % 2 ? 0 : 127, 10);
        send(0xB0, 123, 0, 60);
        if (n % 50 == 49)
            send(0xB0, 120, 0, 63);
        for (int ch = -1; ch < Synth::kNumChannels; ++ch)
            synth.setTuningTable(n % 2 ? table432.data() : table440.data(), ch);
        // n = 3 gives 0x3333, the channels 0, 1, 4, 5, 8, 9, 12 and 13; from n = 16 on the cast
        // drops the bits above the sixteenth.
        synth.setPendingMask(static_cast<uint16_t>(n * 0x1111));
        synth.setMode(n % 3 - 1);
        synth.setRelease(n % 2 ? 0.01 : 0.02);
        synth.setLevel(n % 2 ? 0.5f : 0.25f);
        synth.enqueueAuxMidiEvent(midiEvent(0x90, 40, 100));
        synth.enqueueAuxMidiEvent(midiEvent(0x80, 40, 0));
        synth.renderFloat(outputs, 64);
    };
    block(0); // this thread's producer of the event queue is made here

    size_t allocations = 0;
    {
        CountAllocations counting;
        for (int n = 1; n <= 200; ++n)
            block(n);
        // The count is copied out before the expectation runs, so whatever gtest allocates for
        // itself stays out of the figure.
        allocations = counting.count();
    }
    EXPECT_EQ(allocations, 0u);
}

TEST(TablePool, LendsItsBuffersThenFallsBackToTheHeap)
{
    TablePool pool(2);
    double* a = pool.acquire();
    double* b = pool.acquire();
    // Both pooled buffers are out, so this third table comes from the heap.
    double* heap = pool.acquire();
    EXPECT_NE(a, b);
    double* recycled = nullptr;
    size_t allocations = 0;
    {
        CountAllocations counting;
        pool.release(b);
        recycled = pool.acquire();
        allocations = counting.count();
    }
    EXPECT_EQ(recycled, b);
    EXPECT_EQ(allocations, 0u);
    heap[TablePool::kTableSize - 1] = 1.0; // a whole table
    // The pool must tell its own buffers from heap tables, as both kinds come back through the
    // same call.
    pool.release(heap);
    pool.release(a);
    // b was lent twice, the second time as recycled, so this release answers the second loan and
    // does not return the same buffer twice.
    pool.release(b);
    pool.release(nullptr);
}
