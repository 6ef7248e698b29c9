// Tuning-file import into the plug's main scale and 16 channel scales.
#include "ScaleFileTest.h"
#include "TUN_SCL_Import.h"
#include "TuningImport.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

using tuningimport::ImportResult;

namespace {

const std::string kJust7 = "Just major\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n";
const std::vector<double> kJust7Ratios = {1.0, 9.0 / 8, 5.0 / 4, 4.0 / 3, 3.0 / 2, 5.0 / 3, 15.0 / 8};

std::string kbm(int size, int middle, int ref, const std::string& freq, const std::string& entries)
{
    return "! map\n" + std::to_string(size) + "\n0\n127\n" + std::to_string(middle) + "\n" + std::to_string(ref) +
           "\n" + freq + "\n" + std::to_string(size) + "\n" + entries;
}

const std::string kIdentity7 = "0\n1\n2\n3\n4\n5\n6\n";

// A version 2 data set: 12-tone equal temperament with note 69 at the given frequency.
std::string dataSet(const std::string& freq, const std::string& channels = "")
{
    std::string text = "[Scale Begin]\nFormat = \"AnaMark-TUN\"\nFormatVersion = 200\n";
    if (!channels.empty())
        text += "[Assignment]\nMIDIChannels = \"" + channels + "\"\n";
    return text + "[Functional Tuning]\nInitEqual = (69, " + freq + ")\n[Scale End]\n";
}

class TuningImport : public ScaleFileTest {
protected:
    ImportResult importTuning(const std::string& file) { return tuningimport::importTuningFile(file.c_str(), main, channels); }
    ImportResult importKbm(const std::string& file) { return tuningimport::importKbmFile(file.c_str(), main, channels); }

    // Every tuning as it stands, to check what an import left alone.
    std::vector<std::string> states() const
    {
        std::vector<std::string> all{scaleState(main)};
        for (const ScaleDefinition& scale : channels)
            all.push_back(scaleState(scale));
        return all;
    }

    // Gives every tuning content of its own, so that an import that touches one shows.
    void markAll()
    {
        main.refFreq = 430.0;
        main.computeFrequencies();
        for (int n = 0; n < 16; ++n) {
            channels[static_cast<std::size_t>(n)].refFreq = 300.0 + n;
            channels[static_cast<std::size_t>(n)].computeFrequencies();
        }
    }

    ScaleDefinition main;
    std::array<ScaleDefinition, 16> channels;
};

std::uint16_t bits(std::initializer_list<int> channels)
{
    std::uint16_t mask = 0;
    for (int n : channels)
        mask = static_cast<std::uint16_t>(mask | (1u << (n - 1)));
    return mask;
}

} // namespace

TEST_F(TuningImport, SclWithChannelCompanionsLoadsThoseChannels)
{
    markAll();
    const std::string scl = write("a.scl", kJust7);
    write("a_3.kbm", kbm(7, 62, 69, "440", kIdentity7));
    write("a_16.kbm", kbm(7, 64, 69, "440", kIdentity7));

    ImportResult imported = importTuning(scl);
    EXPECT_EQ(imported.result, 1);
    EXPECT_EQ(imported.channelMask, bits({3, 16}));
    EXPECT_EQ(main.tonicKey, 60);
    EXPECT_EQ(channels[2].tonicKey, 62);
    EXPECT_TRUE(sameFreqs(oneToOneFreqs(kJust7Ratios, 2.0, 62, 69, 440.0), channels[2], 1e-12));
    EXPECT_EQ(channels[15].tonicKey, 64);
    for (int n : {0, 1, 3, 8, 14})
        EXPECT_EQ(scaleState(channels[static_cast<std::size_t>(n)]), scaleState(main)) << n;

    // With a main companion the main tuning takes it too.
    write("a.kbm", kbm(7, 59, 69, "440", kIdentity7));
    imported = importTuning(scl);
    EXPECT_EQ(imported.result, 1);
    EXPECT_EQ(main.tonicKey, 59);
    EXPECT_EQ(channels[0].tonicKey, 59);
    EXPECT_EQ(channels[2].tonicKey, 62);
}

TEST_F(TuningImport, FailedScaleLeavesEveryTuningAsItWas)
{
    markAll();
    write("bad_2.kbm", kbm(7, 62, 69, "440", kIdentity7));
    const std::vector<std::string> before = states();
    const std::string scl = write("bad.scl", "x\n3\n9/8\n");
    EXPECT_EQ(importTuning(scl).result, 0);
    EXPECT_EQ(states(), before);
    EXPECT_EQ(alerts().size(), 1u); // the main load's, no repeat per channel
}

TEST_F(TuningImport, TunLoadsTheMainTuningOnly)
{
    markAll();
    const std::string channelsBefore = scaleState(channels[4]);
    const ImportResult imported = importTuning(write("b.TUN", dataSet("432")));
    EXPECT_EQ(imported.result, 1);
    EXPECT_EQ(imported.channelMask, 0);
    EXPECT_TRUE(near(432.0, main.freqs[69], 1e-12));
    EXPECT_EQ(main.name, "b.TUN");
    EXPECT_EQ(scaleState(channels[4]), channelsBefore);

    const std::vector<std::string> before = states();
    EXPECT_EQ(importTuning(write("c.tun", "[Tuning]\nnote 1 = x\n")).result, 0);
    EXPECT_EQ(importTuning(write("c.txt", dataSet("432"))).result, 0);
    EXPECT_EQ(states(), before);
}

class MsfImport : public TuningImport {
protected:
    void SetUp() override
    {
        TuningImport::SetUp();
        const char* old = std::getenv("TMPDIR");
        hadTmpDir = old != nullptr;
        oldTmpDir = old ? old : "";
        std::filesystem::create_directories(path("tmp"));
        ::setenv("TMPDIR", path("tmp").c_str(), 1);
    }
    void TearDown() override
    {
        if (hadTmpDir)
            ::setenv("TMPDIR", oldTmpDir.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        TuningImport::TearDown();
    }
    bool temporaryFolderEmpty() const { return std::filesystem::is_empty(path("tmp")); }

private:
    bool hadTmpDir = false;
    std::string oldTmpDir;
};

TEST_F(MsfImport, RangesGiveChannelsAndTheFirstSetWithoutRangesIsMain)
{
    markAll();
    const std::string msf = write(
        "set.msf", "; three data sets\nstray line\n\n" + dataSet("400", "1-2, 5") + "\n  ; between\n" +
                       dataSet("410") + dataSet("420", "3") + "[Scale Begin]\nFormatVersion = 200\n");
    const ImportResult imported = importTuning(msf);
    EXPECT_EQ(imported.result, 1);
    EXPECT_EQ(imported.channelMask, bits({1, 2, 5}));
    EXPECT_TRUE(near(410.0, main.freqs[69], 1e-12));
    EXPECT_EQ(main.name, "set.msf");
    for (int n : {1, 2, 5}) {
        EXPECT_TRUE(near(400.0, channels[static_cast<std::size_t>(n - 1)].freqs[69], 1e-12)) << n;
        EXPECT_EQ(channels[static_cast<std::size_t>(n - 1)].name, "set.msf") << n;
    }
    for (int n : {3, 4, 16}) // the third set is never read
        EXPECT_EQ(scaleState(channels[static_cast<std::size_t>(n - 1)]), scaleState(main)) << n;
    EXPECT_TRUE(temporaryFolderEmpty());
    EXPECT_TRUE(alerts().empty());
}

TEST_F(MsfImport, OnlyRangedSetsMakeTheFirstOfThemMain)
{
    const std::string msf = write("r.msf", "[Scale Begin]\nbroken\n[Scale End]\n" + dataSet("400", "2-3") +
                                               dataSet("420", "3-4, 90-100"));
    const ImportResult imported = importTuning(msf);
    EXPECT_EQ(imported.result, 1);
    EXPECT_EQ(imported.channelMask, bits({2, 3, 4}));
    EXPECT_TRUE(near(400.0, main.freqs[69], 1e-12));
    EXPECT_TRUE(near(400.0, channels[2].freqs[69], 1e-12)); // channel 3 went to the first set that named it
    EXPECT_TRUE(near(420.0, channels[3].freqs[69], 1e-12));
    EXPECT_TRUE(temporaryFolderEmpty());
}

TEST_F(MsfImport, WithoutAUsableSetNothingChanges)
{
    markAll();
    const std::vector<std::string> before = states();
    const std::string cases[] = {
        "no blocks at all\n[Info]\n",
        "[Scale Begin]\nFormatVersion = 200\n[Functional Tuning]\n", // never closed
        "[Scale Begin]\nFormatVersion = 200\n[Scale End]\n",         // no tuning in it
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(importTuning(write("n.msf", text)).result, 0) << text;
        EXPECT_EQ(states(), before) << text;
        EXPECT_TRUE(temporaryFolderEmpty()) << text;
    }
    EXPECT_EQ(importTuning(path("missing.msf")).result, 0);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(TuningImport, KbmMapsTheMainScaleAndTheChannelsBesideIt)
{
    ASSERT_EQ(importTuning(write("a.scl", kJust7)).result, 1);
    write("a_2.kbm", kbm(7, 61, 69, "440", kIdentity7));
    write("a_16.kbm", kbm(7, 63, 69, "440", kIdentity7));

    // A main map: the main scale and the channel maps beside it.
    ImportResult imported = importKbm(write("a.kbm", kbm(7, 62, 69, "440", "0\n1\n2\nx\n4\n5\n9\n")));
    EXPECT_EQ(imported.result, 1);
    EXPECT_EQ(imported.channelMask, bits({2, 16}));
    EXPECT_EQ(main.tonicKey, 62);
    EXPECT_EQ(main.mapping[3], -1);
    EXPECT_EQ(main.mapping[6], -1); // degree 9 is past the main scale's 7
    EXPECT_EQ(main.octSize, 7);
    EXPECT_EQ(main.steps[0].num, 9.0); // steps and period stay
    EXPECT_EQ(channels[1].tonicKey, 61);
    EXPECT_EQ(channels[15].tonicKey, 63);

    // A channel map stands for the set: a.kbm still maps the main scale.
    main.tonicKey = 50;
    imported = importKbm(path("a_16.kbm"));
    EXPECT_EQ(imported.result, 1);
    EXPECT_EQ(imported.channelMask, bits({2, 16}));
    EXPECT_EQ(main.tonicKey, 62);

    // "_17" is no channel: the file is a main map, and "a_17_N.kbm" would be its channels.
    imported = importKbm(write("a_17.kbm", kbm(7, 57, 69, "440", kIdentity7)));
    EXPECT_EQ(imported.result, 1);
    EXPECT_EQ(imported.channelMask, 0);
    EXPECT_EQ(main.tonicKey, 57);
}

TEST_F(TuningImport, ChannelMapWithoutMainMapLoadsTheChannels)
{
    markAll();
    const std::string mainBefore = scaleState(main);
    const ImportResult imported = importKbm(write("b_7.kbm", kbm(7, 61, 69, "440", kIdentity7)));
    EXPECT_EQ(imported.result, 1);
    EXPECT_EQ(imported.channelMask, bits({7}));
    EXPECT_EQ(channels[6].tonicKey, 61);
    EXPECT_EQ(channels[6].mapSize, 7);
    EXPECT_EQ(scaleState(main), mainBefore);
    EXPECT_EQ(importKbm(write("c_3.kbm.kbm", kbm(7, 61, 69, "440", kIdentity7))).result, 1); // a main map
    // "_07" names a channel map, but the channel maps beside it are "_7": nothing to load.
    EXPECT_EQ(importKbm(write("f_07.kbm", kbm(7, 61, 69, "440", kIdentity7))).result, 0);
}

TEST_F(TuningImport, FailedMapStopsTheImportWithTheScalesBeforeIt)
{
    markAll();
    write("d.kbm", kbm(7, 62, 69, "440", kIdentity7));
    write("d_1.kbm", kbm(7, 63, 69, "440", kIdentity7));
    write("d_2.kbm", kbm(7, 64, 69, "0", kIdentity7)); // a reference frequency of 0
    write("d_3.kbm", kbm(7, 65, 69, "440", kIdentity7));
    const std::vector<std::string> before = states();
    EXPECT_EQ(importKbm(path("d.kbm")).result, 0);
    const std::vector<std::string> after = states();
    EXPECT_EQ(main.tonicKey, 62);        // read before the failing map
    EXPECT_EQ(channels[0].tonicKey, 63); // likewise
    EXPECT_EQ(after[2], before[2]);      // the failing map's scale
    EXPECT_EQ(after[3], before[3]);      // not reached

    const std::string mainBefore = scaleState(main);
    EXPECT_EQ(importKbm(write("e.kbm", "12\n0\n127\n60\n")).result, 0);
    EXPECT_EQ(scaleState(main), mainBefore);
    EXPECT_EQ(importKbm(path("none_5.kbm")).result, 0); // neither main map nor channel maps
}

namespace {

const std::string kNotATuning =
    "Tuning out of range. The period, the ratios and every key's frequency must be finite and positive.";

std::string tunSet(const std::string& section)
{
    return "[Scale Begin]\nFormat = \"AnaMark-TUN\"\nFormatVersion = 200\n" + section + "[Scale End]\n";
}

} // namespace

// Files each reader takes whose values give keys at 0 Hz, infinity or NaN, or a period or ratio
// that is not finite and positive: refused like a file that cannot be read.
TEST_F(TuningImport, FileWhoseTuningIsNotFiniteIsRefused)
{
    struct Case {
        const char* what;
        const char* name;
        std::string text;
        std::string map; // the companion "<name>.kbm", when not empty
    };
    const Case cases[] = {
        {"one degree, period 2e30: keys at 0 Hz and infinity", "big.scl", "x\n1\n2e30\n", ""},
        {"one degree, period 99929/1: infinity above key 122", "prime.scl", "x\n1\n99929/1\n", ""},
        {"cents 2000000.0: an infinite period", "cents.scl", "x\n1\n2000000.0\n", ""},
        {"cents -2000000.0: a ratio of 0", "low.scl", "x\n2\n-2000000.0\n2/1\n", ""},
        {"steps 1e-305 and 1e300 with a map: NaN", "nan.scl", "x\n2\n1e-305\n1e300\n",
         kbm(2, 60, 61, "100000", "0\n1\n")},
        {".tun whole cents beyond any pitch", "cents.tun", tunSet("[Tuning]\nnote 127 = 2000000000\n"), ""},
        {".tun exact cents beyond any pitch", "exact.tun", tunSet("[Exact Tuning]\nnote 64 = 2000000.0\n"), ""},
        {".tun base frequency 1e308", "base.tun", tunSet("[Exact Tuning]\nBaseFreq = 1e308\n"), ""},
        {".tun a note at 0 Hz", "zero.tun", tunSet("[Functional Tuning]\nnote 3 = \"#=2 *0\"\n"), ""},
        {".tun a loop ratio of 1e300", "loop.tun", tunSet("[Functional Tuning]\nnote 12 = \"#>-12 *1e300 ~999\"\n"), ""},
    };
    markAll();
    const std::vector<std::string> before = states();
    for (const Case& c : cases) {
        const std::string file = write(c.name, c.text);
        if (!c.map.empty())
            write(std::string(c.name).substr(0, std::string(c.name).rfind('.')) + ".kbm", c.map);
        EXPECT_EQ(importTuning(file).result, 0) << c.what;
        EXPECT_EQ(states(), before) << c.what;
        EXPECT_EQ(alerts(), (Shown{{"Zebrune Orvane", "In file (" + file + "), " + kNotATuning}})) << c.what;
    }
}

TEST_F(MsfImport, DataSetWhoseTuningIsNotFiniteIsRefused)
{
    markAll();
    const std::vector<std::string> before = states();
    const std::string infinite = tunSet("[Exact Tuning]\nnote 64 = 2000000.0\n");
    EXPECT_EQ(importTuning(write("main.msf", infinite)).result, 0);
    EXPECT_EQ(states(), before);
    EXPECT_EQ(alerts().size(), 1u);

    // A channel whose data set is refused plays the main scale.
    const std::string channelSet = tunSet("[Assignment]\nMIDIChannels = \"3\"\n[Exact Tuning]\nnote 64 = 2000000.0\n");
    const ImportResult refusedChannel = importTuning(write("ch3.msf", channelSet + dataSet("410")));
    EXPECT_EQ(refusedChannel.result, 1);
    EXPECT_EQ(refusedChannel.channelMask, 0);
    EXPECT_EQ(scaleState(channels[2]), scaleState(main));
    EXPECT_TRUE(near(410.0, main.freqs[69], 1e-12));
    EXPECT_EQ(alerts().size(), 1u);
    EXPECT_TRUE(temporaryFolderEmpty());
}

// The program's ".kbm" reader bounds the reference frequency as the library's importer does, and a
// map that would make the scale's keys infinite or 0 Hz is refused, the scale kept.
TEST_F(TuningImport, KbmReferenceFrequencyIsBoundedAndAnInfiniteMapIsRefused)
{
    const std::pair<const char*, double> frequencies[] = {
        {"1e308", 100000.0}, {"250000", 100000.0}, {"0.00001", 0.001}, {"440", 440.0}};
    for (const auto& [text, bounded] : frequencies) {
        const std::string map = write("f.kbm", kbm(7, 60, 69, text, kIdentity7));
        tuningimport::KeyboardMapping read;
        ASSERT_TRUE(tuningimport::readKbmFile(map.c_str(), read, 7)) << text;
        EXPECT_EQ(read.referenceFrequency, bounded) << text;
        TUN::CSCL_Import library;
        ASSERT_TRUE(library.ImportKbm(map)) << text;
        EXPECT_EQ(library.getRefFreq(), bounded) << text; // both readers agree
    }

    // One degree with the period 1000 plays from key 60 at 261 Hz, but not from key 0 at 100000 Hz.
    ASSERT_EQ(importTuning(write("wide.scl", "x\n1\n1000\n")).result, 1);
    markAll();
    const std::vector<std::string> before = states();
    EXPECT_EQ(importKbm(write("wide.kbm", kbm(1, 0, 0, "1e308", "0\n"))).result, 0);
    EXPECT_EQ(states(), before);
    EXPECT_EQ(importKbm(write("wide.kbm", kbm(1, 0, 127, "0.001", "0\n"))).result, 0);
    EXPECT_EQ(states(), before);
}
