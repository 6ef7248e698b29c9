#include "ScaleDefinition.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The audio thread recomputes the table after every tuning message: the largest scale the
// record holds with a full 128-key map.
static void BM_ComputeFrequencies2047Steps128KeyMap(benchmark::State& state)
{
    ScaleDefinition scale;
    scale.octSize = 2048;
    scale.mapSize = 128;
    for (int k = 1; k <= ScaleDefinition::kNumSteps; ++k)
        scale.steps[k - 1] = ScaleStep{std::pow(2.0, k / 2048.0), 1.0, "", 0xffffff};
    for (int j = 0; j < 128; ++j)
        scale.mapping[j] = (j * 16 + 5) % 2048;
    scale.mapping[7] = -1;
    scale.tonicKey = 21;
    scale.refKey = 69;
    scale.refFreq = 440.0;
    for (auto _ : state) {
        scale.computeFrequencies();
        benchmark::DoNotOptimize(scale.freqs.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComputeFrequencies2047Steps128KeyMap);

BENCHMARK_MAIN();
