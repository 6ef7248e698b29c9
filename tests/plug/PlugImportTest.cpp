// Every import road with small files written for the case: ".scl" with companion maps, ".tun",
// ".msf", ".kbm" and SysEx files; failures, the refusal of a map after a bulk dump, and bypass.
#include "PlugTestSupport.h"

#include "../cf/TestSupport.h"
#include "Alerts.h"
#include "MessageBox.h"

#include <filesystem>
#include <fstream>

namespace {

using ::testing::ElementsAre;

using Shown = std::vector<std::pair<std::string, std::string>>;

// Both the message box hook and the tests reach this one list. The hook is a lambda without
// captures, so it can't hold a reference to the fixture and needs a list with static lifetime.
Shown& shownAlerts()
{
    static Shown shown;
    return shown;
}

// A seven-note just scale.
const char* const kSeven = "! seven.scl\nSeven just\n 7\n!\n 9/8\n 5/4\n 4/3\n 3/2\n 5/3\n 15/8\n 2/1\n";

// A map of the seven degrees starting at middle, with reference key and frequency.
std::string sevenMap(int middle, int reference, double frequency)
{
    // The order of the lines is fixed by the .kbm format: map size, first and last key, middle
    // key, reference key, frequency, octave degree, then the entries. std::to_string writes six
    // decimals, so 250.0 becomes "250.000000"; the frequencies used here survive that exactly,
    // which lets the tests compare with EXPECT_DOUBLE_EQ.
    std::string map = "! map\n7\n0\n127\n" + std::to_string(middle) + "\n" + std::to_string(reference) + "\n" +
                      std::to_string(frequency) + "\n7\n";
    // Entry n holds degree n, so no key is left unmapped.
    for (int degree = 0; degree < 7; ++degree)
        map += std::to_string(degree) + "\n";
    return map;
}

// A version 2 ".tun" data set: note 60 at cents60, the rest 100 n; optional channel ranges.
std::string tunDataSet(int cents60, const std::string& channels = "")
{
    // Notes without a line of their own keep 100 cents per key: with cents60 = 6050, key 60 lies a
    // quarter tone high and key 61 stays at 6100.
    std::string text = "[Scale Begin]\nFormat = \"AnaMark-TUN\"\nFormatVersion = 200\n[Tuning]\n";
    text += "note 60 = " + std::to_string(cents60) + "\n";
    // Without channels the [Assignment] section is left out altogether, and the import then takes
    // the data set as the main scale.
    if (!channels.empty())
        text += "[Assignment]\nMIDIChannels = \"" + channels + "\"\n";
    return text + "[Scale End]\n";
}

// The constant is the frequency of MIDI key 0 when key 69 is 440 Hz. 6000 cents are five octaves,
// so 8.1758 * 32 = 261.63 Hz; 6050 cents give about 269.29 Hz.
double tunFrequency(double cents) { return 8.175798915643707 * std::exp2(cents / 1200.0); }

// Adds to PlugTest a folder for the written files and a hook that turns message boxes into list
// entries, so that a test can compare their title and text.
class PlugImportTest : public PlugTest {
protected:
    PlugImportTest()
    {
        // The earlier hook is kept, because the setting outlives the fixture and the destructor
        // has to put it back.
        previousHook = appkit::setMessageBoxHook(
            [](const char* title, const char* message) { shownAlerts().emplace_back(title, message); });
        // Alerts is shared by the whole process, so another test may have left some waiting. They
        // are shown only after the hook is in place, which sends them to the list, and the clear
        // then drops them.
        Alerts::instance().showPending();
        shownAlerts().clear();
    }
    // This body runs before the base class is torn down, so alerts shown from there on go to the
    // previous hook.
    ~PlugImportTest() override { appkit::setMessageBoxHook(previousHook); }

    std::string write(const std::string& name, const std::string& content)
    {
        // Binary mode keeps SysEx bytes and line ends as given. The stream is a temporary that
        // closes at the end of its statement, so the content is on disk before the path is
        // returned.
        const std::string path = folder / name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static Shown alerts()
    {
        // Waiting alerts are shown first and then the list is exchanged for an empty one, so a
        // call returns just what came up since the last call.
        Alerts::instance().showPending();
        return std::exchange(shownAlerts(), {});
    }

    testsupport::TempFolder folder;
    appkit::MessageBoxHook previousHook = nullptr;
};

TEST_F(PlugImportTest, ScaleWithMainAndChannelMaps)
{
    // The companions are found by name: a.kbm beside a.scl maps the main scale, and a_3.kbm maps
    // channel 3. Both must exist before the import, which gets the path of the scale alone.
    const std::string scale = write("a.scl", kSeven);
    write("a.kbm", sevenMap(60, 60, 250.0));
    write("a_3.kbm", sevenMap(62, 69, 432.0));
    ASSERT_EQ(plug->importTuningFile(scale.c_str()), 1);

    // File names count channels from 1, the mask and getScale from 0: "_3" becomes index 2 and bit
    // 1 << 2 = 0x0004.
    EXPECT_EQ(plug->getMultiChannelMask(), 0x0004);
    const ScaleDefinition main = plug->getScale(-1);
    EXPECT_EQ(main.name, "a.scl");
    EXPECT_EQ(main.octSize, 7);
    EXPECT_DOUBLE_EQ(main.freqs[60], 250.0);
    const ScaleDefinition third = plug->getScale(2);
    EXPECT_EQ(third.tonicKey, 62);
    EXPECT_DOUBLE_EQ(third.freqs[69], 432.0);
    EXPECT_DOUBLE_EQ(plug->getScale(0).freqs[60], 250.0); // a copy of the main scale

    const OrvStandInModel model = standIn.model();
    EXPECT_STREQ(model.scaleName, "a.scl");
    EXPECT_EQ(model.mapSize, 7);
    EXPECT_DOUBLE_EQ(model.noteTunings[60], 250.0);
    EXPECT_TRUE(model.multiChannel[2]);
    EXPECT_DOUBLE_EQ(model.channelNoteTunings[2][69], 432.0);
    // Channel 1 has a scale to read in the plug, but as a mere copy it isn't marked as having its
    // own tuning in the library.
    EXPECT_FALSE(model.multiChannel[0]);
    EXPECT_FALSE(plug->isMtsBulkOrSingle());
    EXPECT_EQ(editor().takeUpdates().back(), displayUpdate(0.0f));
}

TEST_F(PlugImportTest, TunFile)
{
    parse(*plug, bulkDump("Before", equalWords())); // the import clears the MTS origin
    const std::string path = write("quarter.tun", tunDataSet(6050));
    ASSERT_EQ(plug->importTuningFile(path.c_str()), 1);
    const ScaleDefinition main = plug->getScale(-1);
    EXPECT_EQ(main.name, "quarter.tun");
    // The expected value is computed here by another route than in the plug, hence a tolerance
    // instead of equality.
    EXPECT_NEAR(main.freqs[60], tunFrequency(6050), 1e-9);
    EXPECT_NEAR(main.freqs[61], tunFrequency(6100), 1e-9);
    EXPECT_NEAR(standIn.model().noteTunings[60], tunFrequency(6050), 1e-9);
    EXPECT_FALSE(plug->isMtsBulkOrSingle());
    EXPECT_EQ(plug->getMultiChannelMask(), 0);
}

TEST_F(PlugImportTest, MultipleScaleFileGivesChannelsAndTheMainScale)
{
    // The first data set serves channels 3-4, the second (without ranges) is the main scale,
    // the third is never read.
    const std::string path =
        write("set.msf", "; three sets\n" + tunDataSet(6010, "3-4") + tunDataSet(6020) + tunDataSet(6030, "5"));
    ASSERT_EQ(plug->importTuningFile(path.c_str()), 1);

    // "3-4" counts from 1 and includes both ends: indexes 2 and 3, so 0x0004 + 0x0008 = 0x000c.
    EXPECT_EQ(plug->getMultiChannelMask(), 0x000c);
    EXPECT_EQ(plug->getScale(-1).name, "set.msf");
    EXPECT_NEAR(plug->getScale(-1).freqs[60], tunFrequency(6020), 1e-9);
    EXPECT_NEAR(plug->getScale(2).freqs[60], tunFrequency(6010), 1e-9);
    EXPECT_NEAR(plug->getScale(3).freqs[60], tunFrequency(6010), 1e-9);
    // The third data set names channel 5, which is index 4. Its key 60 at 6020 cents, not 6030,
    // shows that reading stopped at the data set without ranges.
    EXPECT_NEAR(plug->getScale(4).freqs[60], tunFrequency(6020), 1e-9); // a copy of the main scale
    const OrvStandInModel model = standIn.model();
    EXPECT_TRUE(model.multiChannel[3]);
    EXPECT_NEAR(model.channelNoteTunings[3][60], tunFrequency(6010), 1e-9);
    EXPECT_FALSE(model.multiChannel[4]);
}

TEST_F(PlugImportTest, KeyboardMaps)
{
    // No map exists yet, so the scale loads alone and the maps written later are applied to it.
    const std::string scale = write("b.scl", kSeven);
    ASSERT_EQ(plug->importTuningFile(scale.c_str()), 1);

    // A main map.
    const std::string main = write("b.kbm", sevenMap(60, 67, 300.0));
    ASSERT_EQ(plug->importKbmFile(main.c_str()), 1);
    EXPECT_DOUBLE_EQ(plug->getScale(-1).freqs[67], 300.0);
    EXPECT_DOUBLE_EQ(standIn.model().noteTunings[67], 300.0);
    EXPECT_EQ(plug->getMultiChannelMask(), 0);

    // A channel map stands for the whole set: b.kbm for the main scale, b_N.kbm for the channels.
    write("b_1.kbm", sevenMap(61, 61, 200.0));
    const std::string sixteenth = write("b_16.kbm", sevenMap(59, 59, 210.0));
    ASSERT_EQ(plug->importKbmFile(sixteenth.c_str()), 1);
    // Only b_16.kbm was passed, yet b_1.kbm was found too: bit 0 and bit 15 give 0x0001 + 0x8000 =
    // 0x8001.
    EXPECT_EQ(plug->getMultiChannelMask(), 0x8001);
    EXPECT_DOUBLE_EQ(plug->getScale(0).freqs[61], 200.0);
    EXPECT_DOUBLE_EQ(plug->getScale(15).freqs[59], 210.0);
    EXPECT_DOUBLE_EQ(standIn.model().channelNoteTunings[15][59], 210.0);
}

TEST_F(PlugImportTest, FailedImportsChangeNothingAndPushNothing)
{
    // Channel 2 gets its own scale first, so a failed import that cleared the channels or the main
    // scale would show in the state text and in the mask.
    parse(*plug, scaleOctave1Byte(0x0002, filled(70)));
    const std::string before = stateText(*plug);
    standIn.reset();
    // Three notes are announced, but the second line is no number and the third is absent.
    const std::string broken = write("broken.scl", "! broken\nBroken\n 3\n!\n 9/8\n nonsense\n");
    const std::string emptyMsf = write("empty.msf", "; no data set\n[Tuning]\nnote 1 = 100\n");
    // One step multiplies the frequency by 2e30, so about eleven keys up the value passes the
    // range of a double, and as far down it reaches 0. The file parses; its frequencies are what
    // gets it refused.
    const std::string infinite = write("infinite.scl", "! keys at 0 Hz and infinity\nHuge\n 1\n 2e30\n");
    // The map ends after the middle key, without reference key, frequency or entries.
    const std::string badMap = write("bad.kbm", "! map\n7\n0\n127\n60\n");
    const std::string missing = folder / "missing.tun";
    for (const std::string& path : {broken, emptyMsf, infinite, missing})
        EXPECT_EQ(plug->importTuningFile(path.c_str()), 0) << path;
    EXPECT_EQ(plug->importKbmFile(badMap.c_str()), 0);
    EXPECT_EQ(plug->importTuningFile(write("other.txt", "x").c_str()), 0);

    EXPECT_EQ(stateText(*plug), before);
    EXPECT_TRUE(standIn.log().empty());
    EXPECT_EQ(plug->getMultiChannelMask(), 0x0002);
}

TEST_F(PlugImportTest, KeyboardMapAfterABulkDumpIsRefused)
{
    parse(*plug, bulkDump("Dumped", equalWords(1)));
    // Discards whatever the dump itself may have reported, so the comparison below sees the
    // refusal alone.
    alerts();
    const std::string before = stateText(*plug);
    standIn.reset();
    const std::string map = write("c.kbm", sevenMap(60, 60, 250.0));
    // The refusal returns 1 like a success. The alert is how the user learns of it, and the
    // unchanged state and empty log are what prove it.
    EXPECT_EQ(plug->importKbmFile(map.c_str()), 1);
    EXPECT_THAT(alerts(), ElementsAre(std::make_pair(std::string("Quintara"),
                                                     std::string("Error: kbm mapping cannot be applied to MTS Bulk "
                                                                 "Tuning Dump or Single Note Tuning Change"))));
    EXPECT_EQ(stateText(*plug), before);
    EXPECT_TRUE(standIn.log().empty());
}

TEST_F(PlugImportTest, SysexFiles)
{
    // Two messages stand back to back in one file. The name checks the first and the mask the
    // second, so an import that stopped after one message would fail.
    Bytes two = bulkDump("From file", equalWords(1));
    const Bytes second = scaleOctave1Byte(0x0001, filled(80));
    two.insert(two.end(), second.begin(), second.end());
    // Built from a range, since the bytes may include zeros that would end a C string early.
    const std::string path = write("dump.syx", std::string(two.begin(), two.end()));
    EXPECT_EQ(plug->importSysexFile(path.c_str()), 1);
    EXPECT_EQ(plug->getScale(-1).name, "From file");
    EXPECT_EQ(plug->getMultiChannelMask(), 0x0001);

    // An empty file was read in full and counts as success; a file that can't be opened or read
    // gives 0.
    EXPECT_EQ(plug->importSysexFile(write("empty.syx", "").c_str()), 1);
    EXPECT_EQ(plug->importSysexFile((folder / "missing.syx").c_str()), 0);
    // A folder opens for reading, but nothing can be read from it.
    std::filesystem::create_directory(folder / "folder.syx");
    EXPECT_EQ(plug->importSysexFile((folder / "folder.syx").c_str()), 0);

    Bytes huge = bulkDump("Too big", equalWords(2));
    // The file begins with a complete dump and is padded to one byte over the limit, so its size
    // is the sole ground for refusal. Had the dump been parsed anyway, the name below would have
    // changed.
    huge.resize(Plug::kMaxSysexFileSize + 1, 0xf8);
    EXPECT_EQ(plug->importSysexFile(write("huge.syx", std::string(huge.begin(), huge.end())).c_str()), 0);
    EXPECT_EQ(plug->getScale(-1).name, "From file");
}

TEST_F(PlugImportTest, WhileBypassedAnImportOnlyRefreshesTheDisplay)
{
    // Setting bypass has effects of its own, so the updates and the log are emptied after it and
    // before the import.
    plug->setBypass(true);
    editor().takeUpdates();
    standIn.reset();
    const std::string scale = write("d.scl", kSeven);
    ASSERT_EQ(plug->importTuningFile(scale.c_str()), 1);
    EXPECT_EQ(plug->getScale(-1).name, "d.scl");
    EXPECT_TRUE(standIn.log().empty());
    EXPECT_THAT(editor().takeUpdates(), ElementsAre(displayUpdate(0.0f)));

    // Leaving bypass pushes the scale that was stored meanwhile.
    plug->setBypass(false);
    EXPECT_STREQ(standIn.model().scaleName, "d.scl");
}

} // namespace
