// File loads of the tuning-file library: a 2047-step ".scl" with a 128-key ".kbm", and a
// version 2 ".tun" with a functional tuning and a keyboard map. Aim: one load under 1 ms.

#include "TUN_SCL_Import.h"
#include "TUN_Scale.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Times two tuning-file loads from disk, parsing included. The fixture texts are generated once,
// into a temporary folder made on the first call of files() and removed at exit. Both benchmarks
// call files() before their loop, so the writing is not timed, and build a new importer or scale
// in each iteration, so nothing carries over from the previous load.
class BenchFiles {
public:
    BenchFiles()
        : m_dir(std::filesystem::temp_directory_path() / ("libtun_bench_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_dir);
        writeScale();
        writeMap();
        writeTun();
    }
    ~BenchFiles()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string scl() const { return (m_dir / "big.scl").string(); }
    std::string kbm() const { return (m_dir / "big.kbm").string(); }
    std::string tun() const { return (m_dir / "functional.tun").string(); }

private:
    void put(const std::string& name, const std::string& text) const
    {
        std::ofstream((m_dir / name).string(), std::ios::binary) << text;
    }

    // Alternating cents (five decimals, as scale files write them) and ratio lines.
    void writeScale() const
    {
        std::string text = "! big.scl\n!\n2047 steps of alternating cents and ratios\n 2047\n!\n";
        for (int i = 1; i <= 2047; ++i) {
            // Odd steps are cents: i = 1 gives 0.58622 and i = 2047 gives 1200.00000, the octave.
            // Even steps are ratios: i = 2 gives 2049/2047. The largest product, 2046 * 100000,
            // fits an int.
            if (i % 2 != 0)
                text += " " + std::to_string(i * 1200 / 2047) + "." + fiveDecimals(i * 1200 % 2047 * 100000 / 2047) +
                        " ! step\n";
            else
                text += " " + std::to_string(2047 + i) + "/2047\n";
        }
        put("big.scl", text);
    }

    void writeMap() const
    {
        std::string text = "! big.kbm\n128\n0\n127\n60\n69\n440.0\n2047\n! Mapping:\n";
        // Keys 5, 18, 31 and so on stay unmapped; the highest degree is 127 * 16 = 2032, within
        // the 2047 steps.
        for (int i = 0; i < 128; ++i)
            text += i % 13 == 5 ? "x\n" : std::to_string(i * 16) + "\n";
        put("big.kbm", text);
    }

    void writeTun() const
    {
        std::string text = "[Scale Begin]\nFormat = \"AnaMark-TUN\"\nFormatVersion = 200\n"
                           "FormatSpecs = \"bench\"\n\n[Info]\nName = \"Functional bench\"\n"
                           "Description = \"19 just steps, a loop and a reference\"\n\n"
                           "[Functional Tuning]\nInitEqual = (60, 261.6255653005986)\n";
        const char* ratios[] = {"25/24", "16/15", "10/9", "9/8", "6/5", "5/4", "32/25", "4/3", "25/18",
                                "36/25", "3/2", "25/16", "8/5", "5/3", "128/75", "16/9", "9/5", "15/8"};
        // The 18 ratios fill notes 61 to 78, which with note 60 makes 19 tones. The lines for
        // notes 79 and 59 and the loop size use the same 19, so they have to change together.
        for (int i = 0; i < 18; ++i)
            text += "Note " + std::to_string(61 + i) + " = \"#=60 *" + ratios[i] + "\"\n";
        text += "Note 79 = \"#>-19 *2 ~999\"\n";
        text += "Note 59 = \"#>19 /2 ~-999\"\n";
        text += "Note 69 = \"!440\"\n";
        text += "\n[Mapping]\nLoopSize = 19\n";
        // 7 and 19 share no factor, so the degrees 0, 7, 14, 2, ... take each value from 0 to 18
        // once.
        for (int i = 0; i < 19; ++i)
            text += "Keyboard " + std::to_string(i) + " = " + std::to_string((i * 7) % 19) + "\n";
        text += "\n[Scale End]\n";
        put("functional.tun", text);
    }

    // Needs a value from 0 to 99999: 42 becomes 00042, while a sixth digit would wrap the unsigned
    // pad length to a huge count.
    static std::string fiveDecimals(int value)
    {
        const std::string digits = std::to_string(value);
        return std::string(5 - digits.size(), '0') + digits;
    }

    std::filesystem::path m_dir;
};

const BenchFiles& files()
{
    static const BenchFiles instance;
    return instance;
}

void BM_LoadSclWithKbm(benchmark::State& state)
{
    const BenchFiles& f = files();
    for (auto _ : state) {
        TUN::CSCL_Import scala;
        const bool ok = scala.ImportScl(f.scl()) && scala.ImportKbm(f.kbm());
        // The counts are checked too, so that a partly read pair is not timed as a full load.
        if (!ok || scala.getNoteCount() != 2047 || scala.getMapSize() != 128) {
            state.SkipWithError(scala.getError().c_str());
            break;
        }
        benchmark::DoNotOptimize(scala.getNum(2047));
    }
}
BENCHMARK(BM_LoadSclWithKbm)->Unit(benchmark::kMicrosecond);

void BM_LoadFunctionalTun(benchmark::State& state)
{
    const BenchFiles& f = files();
    for (auto _ : state) {
        TUN::CSingleScale scale;
        if (scale.ReadFromFile(f.tun()) != 1) {
            state.SkipWithError(scale.getError().c_str());
            break;
        }
        benchmark::DoNotOptimize(scale.getFrequency(127));
    }
}
BENCHMARK(BM_LoadFunctionalTun)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
