// Cost of the audition synthesizer as a share of one core: 10 s of audio at 48 kHz per iteration.
// The counter "core%" is the render's CPU time over the 10 s of audio it made. BareSaws and BareSines
// are the floors: 64 band-limited saws, or 64 sine resonators times their held envelopes, summed with
// no synthesizer bookkeeping.
#include "Envelope.h"
#include "Oscillator.h"
#include "Synth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr double kSampleRate = 48000.0;
constexpr int kAudioFrames = static_cast<int>(kSampleRate) * 10;

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Renders 10 s in blocks of blockFrames by calling renderBlock(left, right, frames) and reports the cost.
template <typename RenderBlock>
void measure(benchmark::State& state, int blockFrames, RenderBlock renderBlock)
{
    std::vector<float> left(static_cast<size_t>(blockFrames)), right(left.size());
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = threadSeconds();
        for (int done = 0; done < kAudioFrames; done += blockFrames)
            renderBlock(left.data(), right.data(), std::min(blockFrames, kAudioFrames - done));
        seconds += threadSeconds() - start;
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    // Percent of one core: CPU seconds per 10 s of audio, times 100.
    state.counters["core%"] = benchmark::Counter(seconds * 10.0, benchmark::Counter::kAvgIterations);
}

VstMidiEvent midiEvent(int status, int data1, int data2)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent) - 8;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    return event;
}

double keyFrequency(int key) { return 440.0 * std::exp2((key - 69) / 12.0); }

constexpr int kLowestKey = 30;

// Arguments: block frames, sounding voices, waveform (0 sine, 1 saw).
void BM_SynthRender(benchmark::State& state)
{
    const int blockFrames = static_cast<int>(state.range(0));
    const int voices = static_cast<int>(state.range(1));
    Synth synth;
    synth.setSampleRate(kSampleRate);
    synth.setMode(static_cast<int>(state.range(2)));
    synth.setLevel(0.125f);
    // "All notes off" first, so that the event queue has its producer as in a running session.
    const VstMidiEvent allNotesOff = midiEvent(0xB0, 123, 0);
    synth.enqueueMidiEvent(reinterpret_cast<const VstEvent*>(&allNotesOff));
    for (int v = 0; v < voices; ++v) {
        const VstMidiEvent noteOn = midiEvent(0x90, kLowestKey + v, 100);
        synth.enqueueMidiEvent(reinterpret_cast<const VstEvent*>(&noteOn));
    }
    measure(state, blockFrames, [&](float* left, float* right, int frames) {
        float* outputs[2] = {left, right};
        synth.renderFloat(outputs, frames);
    });
}

// The saw floor: the synthesizer's band-limited saws alone, summed one sample at a time. It steps the
// saw itself rather than through the waveform switch, whose call for the rare waveforms would keep
// the sum out of a register and make the floor slower than it is.
struct BareSaws {
    struct Saw : PolyBLEPOscillator {
        using PolyBLEPOscillator::PolyBLEPOscillator;
        double next()
        {
            const double out = sawAt(phase, dt);
            advancePhase();
            return out;
        }
    };
    std::array<Saw, Synth::kNumVoices> saws;

    BareSaws()
    {
        for (size_t v = 0; v < saws.size(); ++v) {
            saws[v].setSampleRate(kSampleRate);
            saws[v].setWaveform(Oscillator::kSaw);
            saws[v].setFrequency(keyFrequency(kLowestKey + static_cast<int>(v)));
        }
    }
    double next()
    {
        double mix = 0.0;
        for (auto& saw : saws)
            mix += saw.next();
        return mix;
    }
};

void BM_BareSaws(benchmark::State& state)
{
    const int blockFrames = static_cast<int>(state.range(0));
    auto bare = std::make_unique<BareSaws>();
    measure(state, blockFrames, [&](float* left, float* right, int frames) {
        for (int j = 0; j < frames; ++j)
            left[j] = right[j] = static_cast<float>(0.125 * bare->next());
    });
}

// The sine floor: the synthesizer's resonators with their envelopes held at sustain.
struct BareSines {
    struct Sine {
        SineResonator resonator{kSampleRate};
        Envelope envelope{kSampleRate};
    };
    std::array<Sine, Synth::kNumVoices> sines;

    BareSines()
    {
        for (size_t v = 0; v < sines.size(); ++v) {
            sines[v].resonator.frequency = keyFrequency(kLowestKey + static_cast<int>(v));
            sines[v].resonator.reset();
            sines[v].envelope.enterStage(Envelope::kSustain);
        }
    }
    double next()
    {
        double mix = 0.0;
        for (auto& sine : sines)
            mix += sine.envelope.getLevel() * sine.resonator.nextSample(); // held: its level
        return mix;
    }
};

void BM_BareSines(benchmark::State& state)
{
    const int blockFrames = static_cast<int>(state.range(0));
    auto bare = std::make_unique<BareSines>();
    measure(state, blockFrames, [&](float* left, float* right, int frames) {
        for (int j = 0; j < frames; ++j)
            left[j] = right[j] = static_cast<float>(0.125 * bare->next());
    });
}

} // namespace

BENCHMARK(BM_SynthRender)
    ->ArgNames({"block", "voices", "saw"})
    ->ArgsProduct({{64, 512}, {0, 1, 16, 64}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSaws)->ArgName("block")->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSines)->ArgName("block")->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
