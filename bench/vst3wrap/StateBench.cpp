// The host's view of saving and restoring an instance: getState and setState of the VST3
// wrapper around the plug, on a state with the main scale and all 16 channel scales in use.
// Runs without the shared library, so the times are the plug-in's own.
#include "HostObjects.h"
#include "Plug.h"
#include "PreferenceStore.h"
#include "VST3Wrap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using vst3host::MemoryStream;

// Real-time 2-byte scale/octave message giving the channels in set a tuning of their own.
std::vector<unsigned char> scaleOctave2Byte(uint16_t set, int value)
{
    std::vector<unsigned char> message = {0xf0, 0x7f, 0x00, 0x08, 0x09, static_cast<unsigned char>((set >> 14) & 3),
                                          static_cast<unsigned char>((set >> 7) & 0x7f),
                                          static_cast<unsigned char>(set & 0x7f)};
    for (int i = 0; i < 12; ++i) {
        message.push_back(static_cast<unsigned char>(((value + i * 100) >> 7) & 0x7f));
        message.push_back(static_cast<unsigned char>((value + i * 100) & 0x7f));
    }
    message.push_back(0xf7);
    return message;
}

struct BenchWrap {
    BenchWrap()
    {
        cf::installPreferenceStore(&store);
        wrap = VST3Wrap::create();
        auto* plug = static_cast<Plug*>(wrap->getPlug());
        plug->setSampleRate(48000.0f);
        for (int ch = 0; ch < Plug::kNumChannels; ++ch) {
            const auto message = scaleOctave2Byte(static_cast<uint16_t>(1u << ch), 6000 + ch * 50);
            plug->parseMtsSysex(message.data(), static_cast<int>(message.size()));
        }
    }
    ~BenchWrap()
    {
        wrap->release();
        cf::installPreferenceStore(nullptr);
    }

    cf::MemoryPreferenceStore store;
    VST3Wrap* wrap = nullptr;
};

void BM_GetStateAllChannels(benchmark::State& state)
{
    BenchWrap bench;
    for (auto _ : state) {
        MemoryStream stream;
        benchmark::DoNotOptimize(bench.wrap->getState(&stream));
    }
}

void BM_SetStateAllChannels(benchmark::State& state)
{
    BenchWrap bench;
    MemoryStream saved;
    if (bench.wrap->getState(&saved) != Steinberg::kResultOk) {
        state.SkipWithError("getState failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        MemoryStream stream(saved.bytes());
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench.wrap->setState(&stream));
    }
}

} // namespace

BENCHMARK(BM_GetStateAllChannels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetStateAllChannels)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
