#include "OrvLibrary.h"
#include "StandIn.h"
#include "VstEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

namespace {

constexpr std::array<const char*, 1> kStandInPath = {ORV_STANDIN_PATH};

class OrvAcrossThreads : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(OrvLibrary::load(kStandInPath)); }
    void TearDown() override { OrvLibrary::close(); }

    StandIn standIn{ORV_STANDIN_PATH};
};

} // namespace

// The audio thread supplies time and reads the table while the main thread pushes whole tables:
// every table read back is one that was pushed, never a mix of two.
TEST_F(OrvAcrossThreads, TablesReadBackAreNeverTorn)
{
    constexpr int kPushes = 2000;
    std::array<double, 128> table;
    table.fill(0.0);
    ORV_SetNoteTunings(table.data()); // the starting table is not flat
    std::atomic<bool> done{false};
    int torn = 0;
    std::thread audio([&] {
        const VstTimeInfo timeInfo{};
        while (!done.load()) {
            ORV_SupplyTimeInfo(&timeInfo, sizeof timeInfo);
            const double* table = ORV_GetTuningTable();
            if (!table || !std::all_of(table, table + 128, [&](double f) { return f == table[0]; }))
                ++torn;
        }
    });
    for (int push = 1; push <= kPushes; ++push) {
        table.fill(push);
        ORV_SetNoteTunings(table.data());
        ORV_SetMultiChannelNoteTunings(table.data(), push % 16);
    }
    done = true;
    audio.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(standIn.model().noteTunings[127], kPushes);
}

// Closing and reopening while another thread calls: each call either reaches the library or
// answers nothing. (The stand-in stays mapped because the fixture holds it open.)
TEST_F(OrvAcrossThreads, WrappersRacingCloseAndReloadSeeTheLibraryOrNothing)
{
    standIn.setClients(7, 0);
    std::atomic<bool> done{false};
    int wrong = 0;
    std::thread audio([&] {
        while (!done.load()) {
            const int clients = ORV_GetNumOrvaneClients();
            if (clients != 0 && clients != 7)
                ++wrong;
        }
    });
    for (int round = 0; round < 200; ++round) {
        OrvLibrary::close();
        ASSERT_TRUE(OrvLibrary::load(kStandInPath));
    }
    done = true;
    audio.join();
    EXPECT_EQ(wrong, 0);
}
