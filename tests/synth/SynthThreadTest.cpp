/*
 * Renders 2000 blocks on the test's own thread while one thread keeps changing tables, mask, level
 * and release and another sends notes. The stop flag ends both threads; after the joins one more
 * block takes up what was handed over last, so the final check of key 69 has a single right
 * answer.
 */
#include "Synth.h"
#include "SynthTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// Tables, mask, mode, level and events arrive from other threads while the audio thread renders.
TEST(SynthThreads, HandOversWhileRendering)
{
    Synth synth;
    synth.setMode(0);
    const auto table432 = equalTemperament(432.0);
    const auto table440 = equalTemperament(440.0);
    const VstMidiEvent on = midiEvent(0x90, 69, 100);
    synth.enqueueMidiEvent(reinterpret_cast<const VstEvent*>(&on));

    std::atomic<bool> stop{false};
    std::thread tables([&] {
        for (int i = 0; !stop.load(); ++i) {
            const double* table = i % 2 ? table432.data() : table440.data();
            synth.setTuningTable(table, -1);
            synth.setTuningTable(table, 5);
            synth.setPendingMask(i % 2 ? 1 << 5 : 0);
            synth.setLevel(i % 2 ? 0.5f : 1.0f);
            synth.setRelease(i % 2 ? 0.5 : 1.0);
        }
        // The loop can stop after either table, so the last one is fixed here; key 69 sounds on
        // channel 0 and follows this main table.
        synth.setTuningTable(table432.data(), -1);
        synth.setPendingMask(0);
    });
    std::thread notes([&] {
        // At most 64 events, every second one a note-on: 32 voices plus key 69 stay below the 64
        // there are.
        for (int i = 0; i < 2 * (Synth::kNumVoices / 2) && !stop.load(); ++i) { // too few to steal key 69
            const VstMidiEvent event = midiEvent(i % 2 ? 0x95 : 0x85, 72, 100);
            synth.enqueueMidiEvent(reinterpret_cast<const VstEvent*>(&event));
            std::this_thread::yield();
        }
    });

    float left[64], right[64];
    float* outputs[2] = {left, right};
    bool withinRange = true;
    for (int block = 0; block < 2000; ++block) {
        synth.renderFloat(outputs, 64);
        for (float x : left)
            withinRange = withinRange && std::isfinite(x) && x >= -1.0f && x <= 1.0f;
    }
    stop.store(true);
    tables.join();
    notes.join();
    synth.renderFloat(outputs, 64);

    EXPECT_TRUE(withinRange);
    bool found = false;
    for (int i = 0; i < Synth::kNumVoices; ++i) {
        const Voice& voice = synth.getVoice(i);
        if (voice.isActive() && voice.getNote() == 69) {
            EXPECT_EQ(voice.getFrequency(), 432.0); // the last table handed over
            found = true;
        }
    }
    EXPECT_TRUE(found);
}
