// The program's own ".kbm" reader: its value table, its bounds and the reference search.
#include "ScaleFileTest.h"
#include "TuningImport.h"

#include <string>
#include <vector>

using tuningimport::KeyboardMapping;

namespace {

// The seven header values, one per line, then the entries.
std::string kbm(const std::string& header, const std::string& entries = "")
{
    // The leading "!" line is a comment, so each text built here also checks that the reader skips
    // it.
    return "! test map\n" + header + entries;
}

// In file order: map size, first and last note, middle note, reference note, reference frequency
// and octave degree.
const std::string kHeader12 = "12\n0\n127\n60\n69\n440.0\n12\n";
const std::string kEntries12 = "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";

class KbmReader : public ScaleFileTest {
protected:
    bool read(const std::string& text, int scaleSize = 12)
    {
        // Starts from a fresh map, so nothing from an earlier read in the same test can pass for a
        // result.
        map = KeyboardMapping{};
        return tuningimport::readKbmFile(write("m.kbm", text).c_str(), map, scaleSize);
    }
    // Copies the first count entries of the last map read; count must not exceed the size of
    // mapEntries.
    std::vector<int> entries(std::size_t count) const
    {
        return std::vector<int>(map.mapEntries.begin(), map.mapEntries.begin() + static_cast<long>(count));
    }

    KeyboardMapping map;
};

} // namespace

TEST_F(KbmReader, ReadsEveryValue)
{
    ASSERT_TRUE(read(kbm("7\n1\n120\n62\n64\n329.5\n12\n", "0\nx\n2\nX\n4\n5\n6\n")));
    EXPECT_EQ(map.mapSize, 7);
    EXPECT_EQ(map.firstNote, 1);
    EXPECT_EQ(map.lastNote, 120);
    EXPECT_EQ(map.middleNote, 62);
    EXPECT_EQ(map.referenceNote, 64);
    EXPECT_EQ(map.referenceFrequency, 329.5);
    EXPECT_EQ(map.octaveDegree, 12);
    ASSERT_EQ(map.mapEntries.size(), 128u);
    // Either case of x is stored as -1, and so is each entry from the map size, 7, up to 127.
    EXPECT_EQ(entries(8), (std::vector<int>{0, -1, 2, -1, 4, 5, 6, -1}));
    EXPECT_EQ(map.mapEntries[127], -1);
}

TEST_F(KbmReader, AcceptedForms)
{
    struct Case {
        const char* what;
        std::string text;
        int scaleSize;
        int mapSize;
        std::vector<int> firstEntries;
    };
    // Map size 0 asks for a straight map over the scale's own degrees: 7 degrees give 0 to 6, and
    // 300 are cut to the 128 keys there are. Lines after the last entry the map size calls for are
    // not read, so "junk" does no harm.
    const Case cases[] = {
        {"text after the numbers", "12 keys\n0\n127 last\n60\n69\n440.0 Hz\n+12\n0 tonic\n1\n2\n", 12, 12, {0, 1, 2, -1}},
        {"empty lines and indented comments", "\n12\n0\n127\n\n   ! note\n60\n69\n440\n12\n0\n\n1\n", 12, 12, {0, 1, -1}},
        {"windows line ends", "12\r\n0\r\n127\r\n60\r\n69\r\n440\r\n12\r\n0\r\nx\r\n", 12, 12, {0, -1, -1}},
        {"entries past the map size ignored", "2\n0\n127\n60\n60\n440\n2\n0\n1\njunk\n", 12, 2, {0, 1, -1}},
        {"fewer entries than the map size", "4\n0\n127\n60\n60\n440\n4\n0\n1\n", 12, 4, {0, 1, -1, -1}},
        {"map size 128", "128\n0\n127\n60\n60\n440\n12\n0\n", 12, 128, {0, -1}},
        {"map size 0: the scale's degrees", "0\n0\n127\n60\n60\n440\n5\n", 7, 7, {0, 1, 2, 3, 4, 5, 6, -1}},
        {"map size 0 on a large scale", "0\n0\n127\n60\n60\n440\n0\n", 300, 128, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(read(c.text, c.scaleSize)) << c.what;
        EXPECT_EQ(map.mapSize, c.mapSize) << c.what;
        EXPECT_EQ(map.mapEntries.size(), 128u) << c.what;
        // Compares only as many entries as the row lists; the -1 that ends several rows shows
        // where the mapped part stops.
        EXPECT_EQ(entries(c.firstEntries.size()), c.firstEntries) << c.what;
    }
}

TEST_F(KbmReader, EveryValueIsBounded)
{
    struct Case {
        const char* what;
        std::string text;
        int scaleSize;
    };
    // Only a line with nothing on it is skipped; spaces or a lone carriage return count as a bad
    // value. An entry of -1 is refused although unmapped keys are stored that way, because a file
    // has to write x for them.
    const Case cases[] = {
        {"no file", "", -1},
        {"ends before the header's last value", "12\n0\n127\n60\n69\n440\n", 12},
        {"map size 0 on a scale of 0 degrees", "0\n0\n127\n60\n60\n440\n0\n", 0},
        {"map size 129", "129\n0\n127\n60\n69\n440\n12\n", 12},
        {"map size -1", "-1\n0\n127\n60\n69\n440\n12\n", 12},
        {"first note 128", "12\n128\n127\n60\n69\n440\n12\n", 12},
        {"last note -1", "12\n0\n-1\n60\n69\n440\n12\n", 12},
        {"middle note 200", "12\n0\n127\n200\n69\n440\n12\n", 12},
        {"reference note huge", "12\n0\n127\n60\n99999999999999999999\n440\n12\n", 12},
        {"frequency 0", "12\n0\n127\n60\n69\n0\n12\n", 12},
        {"frequency negative", "12\n0\n127\n60\n69\n-440\n12\n", 12},
        {"frequency infinite", "12\n0\n127\n60\n69\ninf\n12\n", 12},
        {"frequency beyond double", "12\n0\n127\n60\n69\n1e999\n12\n", 12},
        {"frequency not a number", "12\n0\n127\n60\n69\nA4\n12\n", 12},
        {"octave degree negative", "12\n0\n127\n60\n69\n440\n-12\n", 12},
        {"entry 128", kHeader12 + "0\n128\n", 12},
        {"entry -1", kHeader12 + "0\n-1\n", 12},
        {"entry text", kHeader12 + "0\none\n", 12},
        {"a line of spaces", kHeader12 + "0\n   \n1\n", 12},
        {"a blank line written as \\r\\n", "12\r\n0\r\n\r\n127\r\n60\r\n69\r\n440\r\n12\r\n", 12},
        {"no key mapped", kHeader12 + "x\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\n", 12},
    };
    for (const Case& c : cases) {
        KeyboardMapping untouched;
        // A marker no file here could produce, as sizes stop at 128. It must still be there after
        // the failed read, so the reader may not touch the caller's map until the whole file has
        // passed.
        untouched.mapSize = 99;
        map = untouched;
        // A negative scale size marks the row whose file is never written.
        const std::string file = c.scaleSize < 0 ? path("none.kbm") : write("m.kbm", c.text);
        EXPECT_FALSE(tuningimport::readKbmFile(file.c_str(), map, c.scaleSize)) << c.what;
        EXPECT_EQ(map.mapSize, 99) << c.what;
    }
    EXPECT_FALSE(tuningimport::readKbmFile(nullptr, map, 12));
}

TEST_F(KbmReader, ReferenceMovesDownToTheNearestMappedKey)
{
    struct Case {
        const char* what;
        std::string text;
        int referenceNote;
    };
    // In the second row key 69 is entry 69 - 60 = 9, which is x, as are 8 and 7, so the search
    // stops at key 66. In the third, keys 3 down to 0 are all unmapped; it goes on from key 12,
    // the map size, and finds key 11, which is entry 1.
    const Case cases[] = {
        {"mapped", kHeader12 + kEntries12, 69},
        {"unmapped reference", "12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\n4\n5\n6\nx\nx\nx\n10\n11\n", 66},
        {"past key 0 from the map size down", "12\n0\n127\n10\n3\n440\n12\nx\n5\nx\nx\nx\nx\nx\nx\nx\nx\nx\nx\n", 11},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(read(c.text)) << c.what;
        EXPECT_EQ(map.referenceNote, c.referenceNote) << c.what;
        // The frequency stays with the reference as it moves and is not converted to the new key's
        // pitch.
        EXPECT_EQ(map.referenceFrequency, 440.0) << c.what;
    }
}

TEST_F(KbmReader, AppliedMapKeepsStepsAndUnmapsDegreesPastTheMainScale)
{
    ScaleDefinition scale;
    ASSERT_TRUE(read(kbm("4\n0\n127\n62\n64\n300\n12\n", "0\n4\n11\n12\n")));
    // The last argument is the number of degrees in the main scale, so 0 to 11 are valid and the
    // entry 12 becomes unmapped.
    tuningimport::applyKeyboardMapping(scale, map, 12);
    EXPECT_EQ(scale.mapSize, 4);
    EXPECT_EQ(scale.tonicKey, 62);
    EXPECT_EQ(scale.refKey, 64);
    EXPECT_EQ(scale.refFreq, 300.0);
    EXPECT_EQ(std::vector<int>(scale.mapping.begin(), scale.mapping.begin() + 5), (std::vector<int>{0, 4, 11, -1, -1}));
    EXPECT_EQ(scale.octSize, 12);
    // Key 64 is two above the middle note 62, so it takes entry 2, degree 11, and sounds the
    // reference frequency itself.
    EXPECT_TRUE(near(300.0, scale.freqs[64], 1e-12));
    // Key 62 is degree 0, which lies 11 equal semitones lower: 300 / 2^(11/12), about 158.9.
    EXPECT_TRUE(near(300.0 / std::exp2(11.0 / 12), scale.freqs[62], 1e-12));
    EXPECT_EQ(scale.freqs[65], scale.freqs[64]); // unmapped: the key below
}
