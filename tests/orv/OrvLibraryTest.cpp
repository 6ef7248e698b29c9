#include "OrvLibrary.h"
#include "StandIn.h"
#include "VstEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>

#include <unistd.h>

namespace {

constexpr std::array<const char*, 1> kStandInPath = {ORV_STANDIN_PATH};
constexpr std::array<const char*, 1> kPartialPath = {ORV_STANDIN_PARTIAL_PATH};

// Functions the partial stand-in leaves out.
const std::set<std::string> kMissingFromPartial = {
    "ORV_HasMaster", "ORV_GetNumMidiClients", "ORV_GetTuningTable", "ORV_SetPeriodRatio",
    "ORV_SendDump", "ORV_SetNoteFilterMultiChannel", "ORV_SupplyTimeInfo",
};

// Each key gets its own value, so a shifted or partly copied table cannot pass as the right one.
std::array<double, 128> ramp(double base)
{
    std::array<double, 128> table;
    for (int key = 0; key < 128; ++key)
        table[key] = base + key;
    return table;
}

const std::array<double, 128> kTable = ramp(100.0);
// Four words of 32 keys for each of 16 channels. Counting from 0, the word is channel * 4 + key /
// 32 and the bit is key % 32: key 5 of the first channel is bit 5 of word 0, and key 127 of the
// last is bit 31 of word 15 * 4 + 3 = 63.
const std::array<uint32_t, 64> kRows = [] {
    std::array<uint32_t, 64> rows{};
    rows[0] = 0x20u;        // channel 1, key 5
    rows[63] = 0x80000000u; // channel 16, key 127
    return rows;
}();
const VstTimeInfo kTimeInfo = {512.0, 48000.0, 1e9, 4.0, 120.0, 0.0, 0.0, 16.0, 4, 4, 0, 0, 0, 0x1300};

// Every wrapper once, with the name and channel the library should see.
struct WrapperCall {
    const char* name;
    // -1 where the function takes no channel.
    int channel;
    // A plain function pointer, so the lambdas below can capture nothing and rely on file-level
    // data such as kTable.
    void (*call)();
};
// The order is part of the expectations, since the log is compared entry by entry.
// ORV_Reinitialize stands before the setters, so the values they pass are still in place when a
// case reads the model after a full pass.
const WrapperCall kWrapperCalls[] = {
    {"ORV_RegisterMaster", -1, [] { ORV_RegisterMaster(); }},
    {"ORV_DeregisterMaster", -1, [] { ORV_DeregisterMaster(); }},
    {"ORV_Reinitialize", -1, [] { ORV_Reinitialize(); }},
    {"ORV_HasMaster", -1, [] { ORV_HasMaster(); }},
    {"ORV_HasIPC", -1, [] { ORV_HasIPC(); }},
    {"ORV_GetNumOrvaneClients", -1, [] { ORV_GetNumOrvaneClients(); }},
    {"ORV_GetNumMidiClients", -1, [] { ORV_GetNumMidiClients(); }},
    {"ORV_SetNoteTunings", -1, [] { ORV_SetNoteTunings(kTable.data()); }},
    {"ORV_GetTuningTable", -1, [] { ORV_GetTuningTable(); }},
    {"ORV_SetScaleName", -1, [] { ORV_SetScaleName("Slendro"); }},
    {"ORV_SetPeriodRatio", -1, [] { ORV_SetPeriodRatio(3.0); }},
    {"ORV_SetMapSize", -1, [] { ORV_SetMapSize(5); }},
    {"ORV_SetMapStartKey", -1, [] { ORV_SetMapStartKey(48); }},
    {"ORV_SetRefKey", -1, [] { ORV_SetRefKey(69); }},
    {"ORV_SetMasterBypassed", -1, [] { ORV_SetMasterBypassed(true); }},
    {"ORV_ClearNoteFilter", -1, [] { ORV_ClearNoteFilter(); }},
    {"ORV_SetNoteFilter", -1, [] { ORV_SetNoteFilter(kRows.data()); }},
    {"ORV_SetMultiChannel", 3, [] { ORV_SetMultiChannel(true, 3); }},
    {"ORV_SetMultiChannelNoteTunings", 4, [] { ORV_SetMultiChannelNoteTunings(kTable.data(), 4); }},
    {"ORV_ClearNoteFilterMultiChannel", 5, [] { ORV_ClearNoteFilterMultiChannel(5); }},
    {"ORV_SetNoteFilterMultiChannel", 6, [] { ORV_SetNoteFilterMultiChannel(kRows.data(), 6); }},
    {"ORV_SupplyTimeInfo", -1, [] { ORV_SupplyTimeInfo(&kTimeInfo, sizeof kTimeInfo); }},
};

void callEveryWrapper()
{
    for (const auto& wrapper : kWrapperCalls)
        wrapper.call();
}

void expectNoAnswers()
{
    EXPECT_TRUE(ORV_HasMaster()); // negated: no master known, so this instance may register
    EXPECT_FALSE(ORV_HasIPC());
    EXPECT_EQ(ORV_GetNumOrvaneClients(), 0);
    EXPECT_EQ(ORV_GetNumMidiClients(), 0);
    EXPECT_EQ(ORV_GetTuningTable(), nullptr);
}

// Compares exactly, without a tolerance, since the values are only copied. Both pointers must lead
// to 128 entries.
bool sameTable(const double* a, const double* b) { return std::equal(a, a + 128, b); }

} // namespace

TEST(OrvNoLibrary, EveryWrapperAnswersNothing)
{
    const std::array<const char*, 1> missing = {"/nonexistent/libOrv.so"};
    EXPECT_FALSE(OrvLibrary::load(missing));
    EXPECT_FALSE(OrvLibrary::isLoaded());
    for (int f = 0; f < OrvLibrary::kNumFunctions; ++f)
        EXPECT_FALSE(OrvLibrary::isResolved(OrvLibrary::Function(f))) << OrvLibrary::kFunctionNames[f];
    callEveryWrapper();
    expectNoAnswers();
    // Without a library not even the buffers are touched.
    ORV_SetNoteTunings(nullptr);
    ORV_SetNoteFilter(nullptr);
    ORV_SupplyTimeInfo(nullptr, 88);
}

// Only meaningful where nothing is installed: the tests never open these paths otherwise.
TEST(OrvNoLibrary, NothingLoadsFromTheEmptyInstallPaths)
{
    for (const char* path : OrvLibrary::kLibraryPaths)
        if (access(path, F_OK) == 0)
            GTEST_SKIP() << "skipped: a library is installed at " << path;
    EXPECT_FALSE(OrvLibrary::load(OrvLibrary::kLibraryPaths));
    EXPECT_FALSE(OrvLibrary::isLoaded());
}

class OrvWithStandIn : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(OrvLibrary::load(kStandInPath)); }
    void TearDown() override { OrvLibrary::close(); }

    // Built before SetUp() and destroyed after TearDown(), so it holds the library open across
    // OrvLibrary::close(). Its client counts survive a reload for that reason.
    StandIn standIn{ORV_STANDIN_PATH};
};

TEST_F(OrvWithStandIn, EveryWrapperReachesItsOwnFunction)
{
    for (int f = 0; f < OrvLibrary::kNumFunctions; ++f)
        EXPECT_TRUE(OrvLibrary::isResolved(OrvLibrary::Function(f))) << OrvLibrary::kFunctionNames[f];
    callEveryWrapper();
    std::vector<std::pair<std::string, int>> expected;
    for (const auto& wrapper : kWrapperCalls)
        expected.emplace_back(wrapper.name, wrapper.channel);
    // Comparing names and channels in order shows a wrapper wired to the wrong function, called
    // twice or passing on another channel.
    EXPECT_EQ(standIn.log(), expected);
}

TEST_F(OrvWithStandIn, MasterRoleAndQueriesFollowTheLibrary)
{
    EXPECT_TRUE(ORV_HasMaster());
    ORV_RegisterMaster();
    EXPECT_TRUE(standIn.model().hasMaster);
    EXPECT_FALSE(ORV_HasMaster()); // a master is registered: nobody else may register

    standIn.setClients(3, 2);
    standIn.setIPC(true);
    EXPECT_EQ(ORV_GetNumOrvaneClients(), 3);
    EXPECT_EQ(ORV_GetNumMidiClients(), 2);
    EXPECT_TRUE(ORV_HasIPC());

    ORV_SetNoteTunings(kTable.data());
    const double* table = ORV_GetTuningTable();
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(sameTable(table, kTable.data()));

    ORV_SetScaleName("Bohlen-Pierce");
    ORV_Reinitialize(); // shared tuning state back to the start; the clients stay
    const OrvStandInModel model = standIn.model();
    EXPECT_FALSE(model.hasMaster);
    EXPECT_STREQ(model.scaleName, "12-TET");
    // Key 69 is A4, 440 Hz in equal temperament, so the ramp value of 169 set above is gone.
    EXPECT_DOUBLE_EQ(model.noteTunings[69], 440.0);
    EXPECT_EQ(ORV_GetNumOrvaneClients(), 3);

    ORV_RegisterMaster();
    ORV_DeregisterMaster();
    // Giving up the role opens it again for the next instance.
    EXPECT_TRUE(ORV_HasMaster());
}

TEST_F(OrvWithStandIn, TheLibraryKeepsCopiesOfWhatItIsGiven)
{
    std::array<double, 128> main = ramp(200.0);
    std::array<double, 128> channel = ramp(300.0);
    std::array<uint32_t, 64> rows = kRows;
    // One channel's four words: bit 0 of word 0 is key 0, and bit 30 of word 3 is key 3 * 32 + 30
    // = 126.
    std::array<uint32_t, 4> row = {1u, 0u, 0u, 0x40000000u};
    char name[] = "Werckmeister III";
    VstTimeInfo timeInfo = kTimeInfo;

    ORV_SetNoteTunings(main.data());
    ORV_SetMultiChannelNoteTunings(channel.data(), 15);
    ORV_SetNoteFilter(rows.data());
    ORV_SetNoteFilterMultiChannel(row.data(), 2);
    ORV_SetScaleName(name);
    ORV_SupplyTimeInfo(&timeInfo, sizeof timeInfo);
    const double* answered = ORV_GetTuningTable();

    // Overwriting the caller's buffers exposes a library that kept pointers instead of copies.
    main.fill(0.0);
    channel.fill(0.0);
    rows.fill(0xffffffffu);
    row.fill(0xffffffffu);
    // Ten bytes with the terminator, which fit the 17 that the initialiser gave the array.
    std::strcpy(name, "scribbled");
    timeInfo.tempo = 0.0;
    ORV_SetNoteTunings(kTable.data()); // a later change leaves the copy already answered alone

    const OrvStandInModel model = standIn.model();
    EXPECT_TRUE(sameTable(answered, ramp(200.0).data()));
    EXPECT_TRUE(sameTable(model.channelNoteTunings[15], ramp(300.0).data()));
    EXPECT_EQ(0, std::memcmp(model.noteFilter, kRows.data(), sizeof model.noteFilter));
    EXPECT_EQ(model.channelNoteFilters[2][0], 1u);
    EXPECT_EQ(model.channelNoteFilters[2][3], 0x40000000u);
    EXPECT_STREQ(model.scaleName, "Werckmeister III");
    // Eight doubles and six 32-bit integers: 64 + 24 = 88 bytes.
    EXPECT_EQ(model.timeInfoSize, 88);
    // Checked against the constant, as the tempo of the local copy has been zeroed.
    EXPECT_EQ(0, std::memcmp(model.timeInfo, &kTimeInfo, sizeof kTimeInfo));
}

TEST_F(OrvWithStandIn, ScalarsArriveIntactAndBadChannelsAreIgnored)
{
    ORV_SetMapSize(-128); // a map of 128 keys, as the caller folds it into 8 bits
    ORV_SetMapStartKey(-56);
    ORV_SetRefKey(127);
    ORV_SetPeriodRatio(1.5);
    ORV_SetMasterBypassed(true);
    ORV_SetMultiChannel(true, 15);
    // Channels run from 0 to 15. The calls with 16, -1 and -3 must leave the model alone.
    ORV_SetMultiChannel(true, 16);
    ORV_SetMultiChannel(true, -1);
    ORV_SetMultiChannelNoteTunings(kTable.data(), 16);
    ORV_SetNoteFilterMultiChannel(kRows.data(), -3);

    const OrvStandInModel model = standIn.model();
    EXPECT_EQ(model.mapSize, -128);
    EXPECT_EQ(model.mapStartKey, -56);
    EXPECT_EQ(model.refKey, 127);
    EXPECT_DOUBLE_EQ(model.periodRatio, 1.5);
    EXPECT_TRUE(model.masterBypassed);
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_EQ(model.multiChannel[ch], ch == 15) << ch;
    // The wrapper still passes the bad channel on; the library itself is what ignores it.
    EXPECT_EQ(standIn.log().back(), std::make_pair(std::string("ORV_SetNoteFilterMultiChannel"), -3));
}

TEST_F(OrvWithStandIn, NoteFiltersClearWholeAndPerChannel)
{
    const std::array<uint32_t, 4> row = {0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu};
    ORV_SetNoteFilter(kRows.data());
    ORV_SetNoteFilterMultiChannel(row.data(), 0);
    ORV_SetNoteFilterMultiChannel(row.data(), 1);
    // Clears the shared filter only. Channel 0 keeps its own row, while channel 1 loses it through
    // the next call.
    ORV_ClearNoteFilter();
    ORV_ClearNoteFilterMultiChannel(1);

    const OrvStandInModel model = standIn.model();
    for (const auto& filterRow : model.noteFilter)
        EXPECT_TRUE(std::all_of(std::begin(filterRow), std::end(filterRow), [](uint32_t w) { return w == 0; }));
    EXPECT_EQ(0, std::memcmp(model.channelNoteFilters[0], row.data(), sizeof row));
    EXPECT_TRUE(std::all_of(std::begin(model.channelNoteFilters[1]), std::end(model.channelNoteFilters[1]),
        [](uint32_t w) { return w == 0; }));
}

TEST_F(OrvWithStandIn, ClosingSilencesTheWrappersAndReloadingRestoresThem)
{
    standIn.setClients(4, 1);
    OrvLibrary::close();
    EXPECT_FALSE(OrvLibrary::isLoaded());
    EXPECT_FALSE(OrvLibrary::isResolved(OrvLibrary::kSetNoteTunings));
    callEveryWrapper();
    expectNoAnswers();
    // None of the calls got through, though the library is still held open by standIn.
    EXPECT_TRUE(standIn.log().empty());

    ASSERT_TRUE(OrvLibrary::load(kStandInPath));
    EXPECT_EQ(ORV_GetNumOrvaneClients(), 4);
    // One entry only: loading resolves the functions without calling them.
    EXPECT_EQ(standIn.calledNames(), std::vector<std::string>{"ORV_GetNumOrvaneClients"});
}

TEST_F(OrvWithStandIn, LoadingTakesTheFirstPathThatOpensAndReplacesTheOldLibrary)
{
    // The first path fails to open and the second opens with functions lacking, which is enough:
    // load() does not go on to look for a fuller library.
    const std::array<const char*, 3> paths = {"/nonexistent/libOrv.so", ORV_STANDIN_PARTIAL_PATH, ORV_STANDIN_PATH};
    ASSERT_TRUE(OrvLibrary::load(paths));
    EXPECT_FALSE(OrvLibrary::isResolved(OrvLibrary::kHasMaster)); // the partial one, not the whole one

    // No close() in between: load() drops the library it had.
    ASSERT_TRUE(OrvLibrary::load(kStandInPath));
    EXPECT_TRUE(OrvLibrary::isResolved(OrvLibrary::kHasMaster));
    const std::array<const char*, 1> missing = {"/nonexistent/libOrv.so"};
    ASSERT_FALSE(OrvLibrary::load(missing)); // a failed load still closes the old one
    EXPECT_FALSE(OrvLibrary::isResolved(OrvLibrary::kHasMaster));
}

class OrvWithPartialStandIn : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(OrvLibrary::load(kPartialPath)); }
    void TearDown() override { OrvLibrary::close(); }

    StandIn standIn{ORV_STANDIN_PARTIAL_PATH};
};

TEST_F(OrvWithPartialStandIn, MissingFunctionsDoNothingAndPresentOnesWork)
{
    for (int f = 0; f < OrvLibrary::kNumFunctions; ++f) {
        const char* name = OrvLibrary::kFunctionNames[f];
        // The set decides both ways: names in it must be unresolved, all others resolved.
        EXPECT_EQ(OrvLibrary::isResolved(OrvLibrary::Function(f)), !kMissingFromPartial.contains(name)) << name;
    }

    callEveryWrapper();
    std::vector<std::string> expected;
    for (const auto& wrapper : kWrapperCalls)
        if (!kMissingFromPartial.contains(wrapper.name))
            expected.push_back(wrapper.name);
    EXPECT_EQ(standIn.calledNames(), expected);

    standIn.setClients(6, 5);
    ORV_RegisterMaster();
    EXPECT_TRUE(standIn.model().hasMaster);
    EXPECT_TRUE(ORV_HasMaster()); // the library cannot say, so every instance may register
    EXPECT_EQ(ORV_GetNumOrvaneClients(), 6);
    // Zero although five were just set, since the wrapper has no function to ask.
    EXPECT_EQ(ORV_GetNumMidiClients(), 0);
    EXPECT_EQ(ORV_GetTuningTable(), nullptr);

    const OrvStandInModel model = standIn.model();
    EXPECT_TRUE(sameTable(model.noteTunings, kTable.data()));
    EXPECT_TRUE(sameTable(model.channelNoteTunings[4], kTable.data()));
    EXPECT_STREQ(model.scaleName, "Slendro");
    // Still the starting value: the full pass sent 3.0, but this library has no ORV_SetPeriodRatio
    // to receive it. The filter row and time info below stay untouched for the same reason.
    EXPECT_DOUBLE_EQ(model.periodRatio, 2.0);
    EXPECT_EQ(model.channelNoteFilters[6][0], 0u);
    EXPECT_EQ(model.timeInfoSize, 0);
}
