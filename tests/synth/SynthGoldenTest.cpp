// The synthesizer's sound, pinned: a fixed session (notes on several channels and frames, a retune,
// level glides, the pedal, releases with a changed release time, both waveforms, band-limit clamps,
// stealing and clipping, mode off and back) rendered in blocks of several sizes and compared with
// stored figures of a reference render. A speed-up of the render must not move any of them.
#include "Synth.h"
#include "SynthTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// Figures per chunk of the render: three samples and two sums, which see every sample of the chunk.
constexpr int kChunkFrames = 256;
constexpr int kSampleOffsets[] = {0, 101, 203};
constexpr int kFiguresPerChunk = 5;

#include "SynthGoldenData.inc" // const double kGolden[]: kFiguresPerChunk figures per chunk

std::vector<double> renderSession()
{
    Synth synth;
    synth.setSampleRate(48000.0);
    synth.setRelease(0.05);
    std::vector<double> out;
    auto send = [&](int status, int data1, int data2, int delta) {
        const VstMidiEvent event = midiEvent(status, data1, data2, delta);
        synth.enqueueMidiEvent(reinterpret_cast<const VstEvent*>(&event));
    };
    auto render = [&](int frames, int blockFrames) {
        std::vector<double> left(static_cast<size_t>(blockFrames)), right(left.size());
        for (int done = 0; done < frames; done += blockFrames) {
            const int count = std::min(blockFrames, frames - done);
            double* outputs[2] = {left.data(), right.data()};
            synth.renderDouble(outputs, count);
            for (int j = 0; j < count; ++j) {
                EXPECT_EQ(left[static_cast<size_t>(j)], right[static_cast<size_t>(j)]);
                out.push_back(left[static_cast<size_t>(j)]);
            }
        }
    };

    // Sine: three notes within the first block, one on a channel with a table of its own.
    synth.setMode(0);
    synth.setLevel(0.25f);
    synth.setTuningTable(equalTemperament(415.0).data(), 2);
    synth.setPendingMask(1 << 2);
    send(0x90, 60, 100, 0);
    send(0x90, 64, 90, 10);
    send(0x92, 67, 100, 30);
    render(4800, 64);
    // A new main table retunes the sounding notes; the level glides up.
    synth.setTuningTable(equalTemperament(432.0).data(), -1);
    synth.setLevel(0.5f);
    render(4800, 100);
    send(0x80, 64, 0, 5);
    render(4800, 37); // the 50 ms release ends
    // The pedal holds a released note until it goes up.
    send(0xB0, 64, 127, 0);
    send(0x80, 60, 0, 3);
    send(0x92, 72, 100, 20);
    render(1000, 64);
    synth.setRelease(0.02);
    send(0xB0, 64, 0, 7);
    render(2000, 64);

    // Saw: the sounding voices restart; high keys reach the band limit, wild table entries are clamped.
    auto wild = equalTemperament(440.0);
    wild[120] = 1e9;
    wild[121] = std::numeric_limits<double>::quiet_NaN();
    synth.setTuningTable(wild.data(), -1);
    synth.setMode(1);
    send(0x90, 100, 100, 0);
    send(0x90, 120, 100, 30);
    send(0x90, 121, 100, 300);
    render(4800, 512);
    synth.setRelease(0.03);
    send(0x80, 100, 0, 0);
    render(500, 64);
    synth.setRelease(0.1); // stretches the running release
    render(3000, 64);
    // 70 notes: the last ones steal, and the sum clips.
    for (int k = 0; k < 70; ++k)
        send(0x90 | (k % 16), 20 + k, 100, k % 64);
    render(4800, 64);
    send(0xB0, 123, 0, 0); // all notes off
    render(2400, 64);

    // Off: releases, fades to silence and stands still; then sine again from level 0.
    synth.setMode(-1);
    render(9600, 64);
    synth.setMode(0);
    synth.setLevel(0.3f);
    send(0x90, 69, 100, 0);
    send(0x91, 81, 100, 64);
    send(0xB0, 120, 0, 200); // all sound off
    render(256, 256);
    send(0x90, 57, 100, 1);
    render(4800, 256);
    return out;
}

std::vector<double> figuresOf(const std::vector<double>& signal)
{
    std::vector<double> figures;
    for (size_t start = 0; start + kChunkFrames <= signal.size(); start += kChunkFrames) {
        for (int offset : kSampleOffsets)
            figures.push_back(signal[start + static_cast<size_t>(offset)]);
        double sum = 0.0, sumAbs = 0.0;
        for (size_t j = start; j < start + kChunkFrames; ++j) {
            sum += signal[j];
            sumAbs += std::fabs(signal[j]);
        }
        figures.push_back(sum);
        figures.push_back(sumAbs);
    }
    return figures;
}

} // namespace

TEST(SynthGolden, SessionSoundsAsTheReferenceRender)
{
    const std::vector<double> figures = figuresOf(renderSession());
    ASSERT_EQ(figures.size(), std::size(kGolden));
    for (size_t i = 0; i < figures.size(); ++i)
        ASSERT_NEAR(figures[i], kGolden[i], 1e-6)
            << "chunk " << i / kFiguresPerChunk << ", figure " << i % kFiguresPerChunk;
}

// Prints SynthGoldenData.inc for a deliberate change of the sound:
// synth_tests --gtest_also_run_disabled_tests --gtest_filter=SynthGolden.DISABLED_PrintReference
TEST(SynthGolden, DISABLED_PrintReference)
{
    const std::vector<double> figures = figuresOf(renderSession());
    std::printf("const double kGolden[] = {\n");
    for (size_t i = 0; i < figures.size(); i += kFiguresPerChunk) {
        std::printf("   ");
        for (size_t k = i; k < i + kFiguresPerChunk; ++k)
            std::printf(" %.12g,", figures[k]);
        std::printf("\n");
    }
    std::printf("};\n");
}
