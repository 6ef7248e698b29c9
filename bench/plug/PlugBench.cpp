// The plug's tuning work on the audio thread (a SysEx message parsed and pushed within
// processEvents) and its state chunk with every channel tuning in use. Runs without the shared
// library, so the times are the plug's own.
#include "Plug.h"
#include "PreferenceStore.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bulkDump()
{
    Bytes message = {0xf0, 0x7e, 0x00, 0x08, 0x01, 0x00};
    const char name[16] = "Bench dump";
    message.insert(message.end(), name, name + 16);
    for (int key = 0; key < 128; ++key) {
        message.push_back(static_cast<unsigned char>(key));
        message.push_back(static_cast<unsigned char>(key % 64));
        message.push_back(0x10);
    }
    message.push_back(0x00);
    message.push_back(0xf7);
    return message;
}

// Real-time 2-byte scale/octave message for the channels in set.
Bytes scaleOctave2Byte(uint16_t set, int value)
{
    Bytes message = {0xf0, 0x7f, 0x00, 0x08, 0x09, static_cast<unsigned char>((set >> 14) & 3),
                     static_cast<unsigned char>((set >> 7) & 0x7f), static_cast<unsigned char>(set & 0x7f)};
    for (int i = 0; i < 12; ++i) {
        message.push_back(static_cast<unsigned char>(((value + i * 100) >> 7) & 0x7f));
        message.push_back(static_cast<unsigned char>((value + i * 100) & 0x7f));
    }
    message.push_back(0xf7);
    return message;
}

// One master plug with SysEx reception on, on an in-memory preference store.
struct BenchPlug {
    BenchPlug()
    {
        cf::installPreferenceStore(&store);
        plug = std::make_unique<Plug>(nullptr);
        plug->setSampleRate(48000.0f);
        plug->setParameter(Plug::kSysexRcv, 1.0f);
    }
    ~BenchPlug()
    {
        plug.reset();
        cf::installPreferenceStore(nullptr);
    }

    void send(Bytes& message)
    {
        VstMidiSysexEvent event{};
        event.type = kVstSysExType;
        event.byteSize = sizeof event;
        event.dumpBytes = static_cast<VstInt32>(message.size());
        event.sysexDump = reinterpret_cast<char*>(message.data());
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&event);
        plug->processEvents(&events);
    }

    // Renders one block so that the synthesizer takes its tables back into its pool.
    void render()
    {
        std::array<float, 64> left{}, right{};
        float* outputs[] = {left.data(), right.data()};
        plug->processReplacing(nullptr, outputs, 64);
    }

    cf::MemoryPreferenceStore store;
    std::unique_ptr<Plug> plug;
};

void sysexMessage(benchmark::State& state, Bytes message)
{
    BenchPlug bench;
    for (auto _ : state) {
        bench.send(message);
        state.PauseTiming();
        bench.render();
        state.ResumeTiming();
    }
}

void BM_BulkDumpParseAndPush(benchmark::State& state) { sysexMessage(state, bulkDump()); }
void BM_ScaleOctave2ByteParseAndPush(benchmark::State& state) { sysexMessage(state, scaleOctave2Byte(0xffff, 8000)); }

// Every channel with a scale of its own.
void useAllChannels(BenchPlug& bench)
{
    for (int ch = 0; ch < 16; ++ch) {
        Bytes message = scaleOctave2Byte(static_cast<uint16_t>(1u << ch), 6000 + ch * 50);
        bench.send(message);
    }
}

void BM_GetChunkAllChannels(benchmark::State& state)
{
    BenchPlug bench;
    useAllChannels(bench);
    void* data = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.plug->getChunk(&data, false));
}

void BM_SetChunkAllChannels(benchmark::State& state)
{
    BenchPlug bench;
    useAllChannels(bench);
    void* data = nullptr;
    const VstInt32 size = bench.plug->getChunk(&data, false);
    const std::vector<unsigned char> chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    std::vector<unsigned char> copy;
    for (auto _ : state) {
        copy = chunk;
        benchmark::DoNotOptimize(bench.plug->setChunk(copy.data(), size, false));
    }
}

} // namespace

BENCHMARK(BM_BulkDumpParseAndPush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScaleOctave2ByteParseAndPush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetChunkAllChannels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetChunkAllChannels)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

