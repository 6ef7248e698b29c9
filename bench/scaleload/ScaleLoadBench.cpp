// Loading a tuning file into a scale: the largest Scala scale with a full keyboard map, and a
// version 2 AnaMark file whose tuning is given by formulas.
#include "ScaleDefinition.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// The fixture files, written once into a folder of their own and removed at exit.
class Fixtures {
public:
    Fixtures()
    {
        m_dir = std::filesystem::temp_directory_path() / ("scaleload_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);

        std::string scl = "! big.scl\n!\n2047 steps to the octave\n 2047\n!\n";
        for (int k = 1; k < 2047; ++k) {
            char line[32];
            std::snprintf(line, sizeof line, " %d/%d\n", 2047 + k, 2047); // a ratio line each
            scl += line;
        }
        scl += " 2/1\n";
        write("big.scl", scl);

        std::string kbm = "! big.kbm\n128\n0\n127\n60\n69\n440.0\n2047\n";
        for (int key = 0; key < 128; ++key)
            kbm += key == 7 ? std::string("x\n") : std::to_string((key * 16 + 5) % 2047) + "\n";
        write("big.kbm", kbm);

        // 31 notes to the octave by cents, repeated by a loop, with A at 440 Hz.
        std::string tun = "[Scale Begin]\nFormat = \"AnaMark-TUN\"\nFormatVersion = 200\n"
                          "[Info]\nName = \"31 by formulas\"\n[Functional Tuning]\nInitEqual = (60, 261.6255653005986)\n";
        for (int note = 1; note < 31; ++note)
            tun += "Note " + std::to_string(note) + " = \"#=0 %" + std::to_string(1200.0 * note / 31) + "\"\n";
        tun += "Note 31 = \"#>-31 *2 ~999\"\nNote 69 = \"!440\"\n[Scale End]\n";
        write("formulas.tun", tun);
    }
    ~Fixtures()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string path(const char* name) const { return (m_dir / name).string(); }

private:
    void write(const char* name, const std::string& text) const { std::ofstream(path(name), std::ios::binary) << text; }

    std::filesystem::path m_dir;
};

const Fixtures& fixtures()
{
    static const Fixtures files;
    return files;
}

void loadEachIteration(benchmark::State& state, const std::string& path)
{
    ScaleDefinition scale;
    for (auto _ : state) {
        if (scale.loadFromFile(path.c_str(), -1) != 1) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(scale.freqs.data());
    }
}

} // namespace

static void BM_Load2047StepSclWith128KeyKbm(benchmark::State& state)
{
    loadEachIteration(state, fixtures().path("big.scl"));
}
BENCHMARK(BM_Load2047StepSclWith128KeyKbm)->Unit(benchmark::kMicrosecond);

static void BM_LoadVersion2TunWithFormulas(benchmark::State& state)
{
    loadEachIteration(state, fixtures().path("formulas.tun"));
}
BENCHMARK(BM_LoadVersion2TunWithFormulas)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
