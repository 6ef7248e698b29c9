/*
 * Gives each test derived from the fixture its own folder, created before the test body and
 * deleted after it, with helpers to write and read files byte for byte. A separate check compares
 * frequencies by relative error.
 */
#pragma once

// Test fixture: a temporary folder that the tests write their text fixtures into.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace tuntest {

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id separates test programs running at once, and the counter separates
        // fixtures within one process.
        m_dir = std::filesystem::temp_directory_path() /
                ("libtun_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                 std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
    }

    void TearDown() override
    {
        // With an error code, a failed removal does not throw, so cleanup cannot fail a test.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Writes the bytes as given (no line-ending conversion) and returns the path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = (m_dir / name).string();
        std::ofstream out(path, std::ios::binary);
        // The stream closes on return, so the caller can open a complete file.
        out << bytes;
        return path;
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // A file that cannot be opened reads as an empty string.
    static std::string readAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_dir;
};

// Relative closeness for frequencies.
inline ::testing::AssertionResult near(double expected, double actual, double rel = 1e-9)
{
    const double diff = expected > actual ? expected - actual : actual - expected;
    // The tolerance grows with the expected value: 440 at 1e-9 allows 4.4e-7. An expected 0
    // accepts only 0.
    const double scale = expected < 0 ? -expected : expected;
    if (diff <= rel * scale)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

} // namespace tuntest
