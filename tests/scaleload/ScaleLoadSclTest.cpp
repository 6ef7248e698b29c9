// ScaleDefinition::loadFromFile on Scala scales and their companion maps.
#include "ScaleFileTest.h"

#include <string>
#include <vector>

namespace {

// Runs ScaleDefinition::loadFromFile on .scl files, with and without .kbm companions, and checks
// the resulting shape, placement and key frequencies. Expected frequencies come from oneToOneFreqs
// or are worked out by hand, so they do not depend on the loader. The companion is found by name
// beside the scale, so a test has to write it before loading. Refused input is checked by
// comparing scaleState before and after, together with the alerts raised.
constexpr double kDefaultRefFreq = 261.6255653005986;

const std::string kJust7 = "! Just.scl\n!\nA just major scale\n 7\n!\n 9/8\n 5/4\n 4/3\n 3/2\n 5/3\n 15/8\n 2/1\n";
// Degree 0 is added in front and the closing 2/1 is left out, because oneToOneFreqs takes the
// period as a separate argument.
const std::vector<double> kJust7Ratios = {1.0, 9.0 / 8, 5.0 / 4, 4.0 / 3, 3.0 / 2, 5.0 / 3, 15.0 / 8};

// 5-limit chromatic scale, 12 entries ending in 2/1.
const std::string kJust12 = "Just chromatic\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";

// The parameters are not in file order: first and last come right after the size in the text. The
// frequency is passed as text so that a test controls its exact digits, and each entry must bring
// its own line end.
std::string kbm(int size, int middle, int ref, const std::string& freq, int octave, const std::string& entries,
                int first = 0, int last = 127)
{
    return "! map\n" + std::to_string(size) + "\n" + std::to_string(first) + "\n" + std::to_string(last) + "\n" +
           std::to_string(middle) + "\n" + std::to_string(ref) + "\n" + freq + "\n" + std::to_string(octave) +
           "\n! entries\n" + entries;
}

const std::string kJust7Entries = "0\n1\n2\n3\n4\n5\n6\n";

class LoadScl : public ScaleFileTest {};

} // namespace

TEST_F(LoadScl, ScaleWithoutMapRepeatsItsEntriesFromKey60)
{
    ScaleDefinition scale;
    // The upper-case extension must still be recognised, and the name keeps its spelling.
    ASSERT_EQ(scale.loadFromFile(write("Just.SCL", kJust7).c_str(), -1), 1);
    EXPECT_EQ(scale.name, "Just.SCL");
    EXPECT_EQ(scale.description, "A just major scale");
    EXPECT_EQ(scale.octSize, 7);
    EXPECT_EQ(scale.mapSize, 7);
    EXPECT_EQ(scale.octScale, 2.0);
    EXPECT_EQ(scale.octScaleDiv, 1.0);
    EXPECT_EQ(scale.tonicKey, 60);
    EXPECT_EQ(scale.refKey, 60);
    EXPECT_EQ(scale.refFreq, kDefaultRefFreq);
    EXPECT_EQ(scale.steps.size(), 2047u);
    EXPECT_EQ(scale.steps[0].num, 9.0);
    EXPECT_EQ(scale.steps[0].den, 8.0);
    EXPECT_EQ(scale.steps[5].num, 15.0);
    // Degrees 1 to 6 fill steps[0] to steps[5]. Every slot after them has to be a nameless 1/1, so
    // nothing of the default scale remains.
    for (std::size_t i = 6; i < scale.steps.size(); ++i)
        ASSERT_TRUE(scale.steps[i].num == 1.0 && scale.steps[i].den == 1.0 && scale.steps[i].name.empty()) << i;
    // Keys 60 to 66 play degrees 0 to 6, and key 67 starts the next repetition at 2 * 261.63,
    // about 523.25 Hz.
    EXPECT_TRUE(sameFreqs(oneToOneFreqs(kJust7Ratios, 2.0, 60, 60, kDefaultRefFreq), scale, 1e-12));
    EXPECT_TRUE(alerts().empty());
}

TEST_F(LoadScl, EachChannelReadsItsOwnCompanionMap)
{
    const std::string scl = write("Just.scl", kJust7);
    write("Just.kbm", kbm(7, 60, 69, "440", 7, kJust7Entries));
    write("Just_3.kbm", kbm(7, 62, 69, "440", 7, kJust7Entries));
    write("Just_10.kbm", kbm(7, 64, 67, "392", 7, kJust7Entries));
    struct Case {
        int channel;
        int tonic;
        int ref;
        double refFreq;
    };
    // Channels count from 0 but file names from 1, so channel 2 reads Just_3.kbm and channel 9
    // reads Just_10.kbm, while -1 reads Just.kbm. Channel 5 does not fall back to Just.kbm: its
    // reference key is 60, not 69.
    const Case cases[] = {
        {-1, 60, 69, 440.0},
        {2, 62, 69, 440.0},
        {9, 64, 67, 392.0},
        {5, 60, 60, kDefaultRefFreq}, // no Just_6.kbm: the importer's defaults
    };
    for (const Case& c : cases) {
        ScaleDefinition scale;
        ASSERT_EQ(scale.loadFromFile(scl.c_str(), c.channel), 1) << c.channel;
        EXPECT_EQ(scale.tonicKey, c.tonic) << c.channel;
        EXPECT_EQ(scale.refKey, c.ref) << c.channel;
        EXPECT_EQ(scale.octSize, 7) << c.channel;
        EXPECT_TRUE(sameFreqs(oneToOneFreqs(kJust7Ratios, 2.0, c.tonic, c.ref, c.refFreq), scale, 1e-12)) << c.channel;
    }
}

TEST_F(LoadScl, MappedFormalOctaveIsADegreeOfItsOwn)
{
    // The map has eight entries, and the last one names the formal octave itself. Keys 60 to 67
    // play degrees 0 to 7, and the pattern repeats after eight keys, so 67 and 68 sound the same
    // pitch.
    write("Just.kbm", kbm(8, 60, 60, "261.6255653005986", 7, kJust7Entries + "7\n"));
    ScaleDefinition scale;
    ASSERT_EQ(scale.loadFromFile(write("Just.scl", kJust7).c_str(), -1), 1);
    EXPECT_EQ(scale.octSize, 8);
    EXPECT_EQ(scale.mapSize, 8);
    EXPECT_EQ(scale.steps[6].num, 2.0); // degree 7 plays the 2/1 entry
    EXPECT_EQ(scale.octScale, 2.0);
    EXPECT_TRUE(near(2.0 * kDefaultRefFreq, scale.freqs[67], 1e-12));
    EXPECT_TRUE(near(2.0 * kDefaultRefFreq, scale.freqs[68], 1e-12)); // next repetition, degree 0
    EXPECT_TRUE(near(2.0 * 9.0 / 8 * kDefaultRefFreq, scale.freqs[69], 1e-12));
}

TEST_F(LoadScl, UnmappedFormalOctaveBecomesThePeriod)
{
    // Entry 5 (4/3) is the formal octave and no key is mapped to it. It leaves the steps and
    // becomes the period, the later entries move down one place, and 2/1 becomes the ordinary
    // degree 11.
    write("Just.kbm", kbm(11, 60, 60, "261.6255653005986", 5, "0\n1\n2\n3\n4\n6\n7\n8\n9\n10\n11\n"));
    ScaleDefinition scale;
    ASSERT_EQ(scale.loadFromFile(write("Just.scl", kJust12).c_str(), -1), 1);
    EXPECT_EQ(scale.octSize, 12);
    EXPECT_EQ(scale.mapSize, 11);
    EXPECT_EQ(scale.octScale, 4.0); // entry 5
    EXPECT_EQ(scale.octScaleDiv, 3.0);
    const double expected[11][2] = {{16, 15}, {9, 8}, {6, 5}, {5, 4}, {45, 32}, {3, 2},
                                    {8, 5},   {5, 3}, {9, 5}, {15, 8}, {2, 1}};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(scale.steps[static_cast<std::size_t>(i)].num, expected[i][0]) << i;
        EXPECT_EQ(scale.steps[static_cast<std::size_t>(i)].den, expected[i][1]) << i;
    }
    EXPECT_EQ(scale.steps[11].num, 1.0);
    // The map is 11 keys long, so key 60 + 11 is degree 0 again, one period of 4/3 higher.
    EXPECT_TRUE(near(kDefaultRefFreq * 4.0 / 3, scale.freqs[71], 1e-12)); // next repetition of the map
}

TEST_F(LoadScl, MapInErrorStillPlacesTheScale)
{
    struct Case {
        const char* what;
        std::string map;
        int tonic;
        int ref;
        double refFreq;
    };
    // In the first case the range 60 to 60 is the error, yet the map's tonic, reference and
    // frequency still count. The second ends after the middle note, so 62 is used and the
    // reference falls back to key 60 at the default frequency.
    const Case cases[] = {
        {"first note not below last", kbm(7, 62, 65, "300", 7, kJust7Entries, 60, 60), 62, 65, 300.0},
        {"premature end", "7\n0\n127\n62\n", 62, 60, kDefaultRefFreq},
    };
    for (const Case& c : cases) {
        write("Just.kbm", c.map);
        ScaleDefinition scale;
        ASSERT_EQ(scale.loadFromFile(write("Just.scl", kJust7).c_str(), -1), 1) << c.what;
        EXPECT_EQ(scale.mapSize, 7) << c.what;
        EXPECT_EQ(scale.tonicKey, c.tonic) << c.what;
        EXPECT_EQ(scale.refKey, c.ref) << c.what;
        EXPECT_TRUE(sameFreqs(oneToOneFreqs(kJust7Ratios, 2.0, c.tonic, c.ref, c.refFreq), scale, 1e-12)) << c.what;
    }
    EXPECT_TRUE(alerts().empty());
}

TEST_F(LoadScl, ScaleThatCannotBeReadIsAlertedAndChangesNothing)
{
    struct Case {
        const char* name;
        const char* text; // nullptr: no file
        std::string error;
    };
    const Case cases[] = {
        {"zero.scl", "x\n3\n9/8\n5/0\n2/1\n", "Line 3: Division by zero."},
        {"size.scl", "x\n0\n", "Line 1: Scale size not allowed. Must be within [1;2047]."},
        {"short.scl", "x\n3\n9/8\n", "Line 2: Less tuning entries found than expected."},
        {"missing.scl", nullptr, "Error opening the file."},
    };
    ScaleDefinition scale;
    // A good scale is loaded first, so a failed load that reset the object to its defaults would
    // show as a change.
    ASSERT_EQ(scale.loadFromFile(write("Just.scl", kJust7).c_str(), -1), 1);
    const std::string before = scaleState(scale);
    for (const Case& c : cases) {
        const std::string file = c.text ? write(c.name, c.text) : path(c.name);
        EXPECT_EQ(scale.loadFromFile(file.c_str(), -1), 0) << c.name;
        EXPECT_EQ(scaleState(scale), before) << c.name;
        // alerts() empties the queue, so each case must raise exactly one alert of its own.
        EXPECT_EQ(alerts(), (Shown{{"Zebrune Orvane", "In file (" + file + "), " + c.error}})) << c.name;
    }
}

TEST_F(LoadScl, PathsWithoutScaleExtensionAreRefusedQuietly)
{
    write("a.kbm", kbm(7, 60, 60, "261.6", 7, kJust7Entries));
    write("dir.v", "");
    // Covers an empty path, a cut-off extension, a readable file of another type, a dot that
    // belongs to the folder and not to the file name, and no extension at all.
    const std::string paths[] = {"", "a.s", path("a.kbm"), path("b.v/file"), path("noextension")};
    ScaleDefinition scale;
    // Moves the scale off its defaults, so a reset on refusal would be noticed.
    scale.refKey = 50;
    const std::string before = scaleState(scale);
    EXPECT_EQ(scale.loadFromFile(nullptr, -1), 0);
    for (const std::string& p : paths)
        EXPECT_EQ(scale.loadFromFile(p.c_str(), -1), 0) << p;
    EXPECT_EQ(scaleState(scale), before);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(LoadScl, LongFileNameIsCutWithoutSplittingACharacter)
{
    // A cut after byte 126 would keep only \xc3, half of a UTF-8 character, so the whole character
    // has to go and 126 letters remain.
    const std::string stem = std::string(126, 'a') + "\xc3\xa9"; // the é spans bytes 126 and 127
    ScaleDefinition scale;
    ASSERT_EQ(scale.loadFromFile(write(stem + ".scl", kJust7).c_str(), -1), 1);
    EXPECT_EQ(scale.name, std::string(126, 'a'));
}
