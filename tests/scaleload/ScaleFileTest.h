#pragma once
// Fixture for the scale file tests: a temporary folder the tests write their text fixtures into,
// and the alerts the code under test raised.
#include "AlertRecorder.h"
#include "ScaleDefinition.h"
#include "TUN_Scale.h"

#include <cJSON.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

class ScaleFileTest : public AlertRecorder {
protected:
    void SetUp() override
    {
        AlertRecorder::SetUp();
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("scaleload_" + std::string(info->name()) + "_" + std::to_string(::getpid()) + "_" +
                 std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
    }

    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        AlertRecorder::TearDown();
    }

    // Writes the bytes as given and returns the path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = path(name);
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        return file;
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    std::string folder() const { return m_dir.string(); }

    static std::string readAll(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The alerts queued since the last call, as the editor's idle would show them.
    static Shown alerts()
    {
        Alerts::instance().showPending();
        return take();
    }

private:
    std::filesystem::path m_dir;
};

// Every field of a scale, the derived ones included, as one comparable text.
inline std::string scaleState(const ScaleDefinition& scale)
{
    cJSON* json = scale.toJSON();
    char* printed = cJSON_PrintUnformatted(json);
    std::string text = printed ? printed : "";
    cJSON_free(printed);
    cJSON_Delete(json);
    for (double f : scale.freqs)
        text += " " + std::to_string(f);
    return text + " " + std::to_string(scale.tonicFreq);
}

inline ::testing::AssertionResult near(double expected, double actual, double rel)
{
    if (std::fabs(expected - actual) <= rel * std::fabs(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual << " ("
                                         << 1200.0 * std::log2(actual / expected) << " cents off)";
}

template <class Table>
::testing::AssertionResult sameFreqs(const Table& expected, const ScaleDefinition& scale, double rel)
{
    for (int key = 0; key < ScaleDefinition::kNumKeys; ++key) {
        auto result = near(expected[static_cast<std::size_t>(key)], scale.freqs[static_cast<std::size_t>(key)], rel);
        if (!result)
            return result << " at key " << key;
    }
    return ::testing::AssertionSuccess();
}

// What the data set plays on each key: the frequency of the note its keyboard map sends it to.
inline std::array<double, 128> dataSetKeyFreqs(const TUN::CSingleScale& dataSet)
{
    std::array<double, 128> table{};
    for (int key = 0; key < 128; ++key)
        table[static_cast<std::size_t>(key)] = dataSet.getFrequency(dataSet.getMappedNote(key));
    return table;
}

// Key frequencies of a scale mapped one to one: ratios[d] is degree d (ratios[0] = 1), the
// period follows the last degree, tonic plays degree 0, ref sounds at refFreq.
inline std::array<double, 128> oneToOneFreqs(const std::vector<double>& ratios, double period, int tonic, int ref,
                                             double refFreq)
{
    const int size = static_cast<int>(ratios.size());
    const auto relative = [&](int key) {
        const int offset = key - tonic;
        const int periods = offset >= 0 ? offset / size : -((-offset + size - 1) / size);
        return std::pow(period, periods) * ratios[static_cast<std::size_t>(offset - periods * size)];
    };
    std::array<double, 128> table{};
    for (int key = 0; key < 128; ++key)
        table[static_cast<std::size_t>(key)] = refFreq * relative(key) / relative(ref);
    return table;
}
