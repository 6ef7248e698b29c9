// ScaleDefinition::loadFromFile on AnaMark ".tun" files: every road plays the data set's own table.
#include "ScaleFileTest.h"

#include <string>

namespace {

// Feeds .tun texts to ScaleDefinition::loadFromFile and uses TUN::CSingleScale's own reading of
// the same file as the reference for what each key must sound. The texts are assembled from shared
// note lists, a loop line and optional extra sections. Besides the pitches, the tests check which
// shape (steps and tonic) the scale keeps, and that a file that cannot be read leaves the scale
// unchanged and raises one alert.
const std::string kBegin = "[Scale Begin]\nFormat = \"AnaMark-TUN\"\nFormatVersion = 200\n";
const std::string kEnd = "[Scale End]\n";

// 5-limit chromatic notes 1..11 against note 0, and the loop that repeats them.
const std::string kJustNotes =
    "note 1 = \"#=0 *16/15\"\nnote 2 = \"#=0 *9/8\"\nnote 3 = \"#=0 *6/5\"\nnote 4 = \"#=0 *5/4\"\n"
    "note 5 = \"#=0 *4/3\"\nnote 6 = \"#=0 *45/32\"\nnote 7 = \"#=0 *3/2\"\nnote 8 = \"#=0 *8/5\"\n"
    "note 9 = \"#=0 *5/3\"\nnote 10 = \"#=0 *9/5\"\nnote 11 = \"#=0 *15/8\"\n";
// From note 12 on, each note is the one twelve below it times 2. Note 60 is five such steps above
// note 0, so it sounds 32 times as high.
const std::string kOctaveLoop = "note 12 = \"#>-12 *2 ~999\"\n";

// The second argument goes behind the tuning notes and before the closing line, which is where the
// tests add further sections such as [Mapping] or [Info].
std::string functional(const std::string& body, const std::string& after = "")
{
    return kBegin + "[Functional Tuning]\n" + body + after + kEnd;
}

// The same chromatic scale with every note referring to note 5.
const std::string kRootedOnNote5 =
    "note 0 = \"#=5 *3/4\"\nnote 1 = \"#=5 *4/5\"\nnote 2 = \"#=5 *27/32\"\nnote 3 = \"#=5 *9/10\"\n"
    "note 4 = \"#=5 *15/16\"\nnote 6 = \"#=5 *16/15\"\nnote 7 = \"#=5 *9/8\"\nnote 8 = \"#=5 *6/5\"\n"
    "note 9 = \"#=5 *5/4\"\nnote 10 = \"#=5 *4/3\"\nnote 11 = \"#=5 *45/32\"\n";

class LoadTun : public ScaleFileTest {};

} // namespace

TEST_F(LoadTun, EveryRoadPlaysTheDataSetsOwnTable)
{
    // A case with octSize 0 or tonicKey -1 leaves that value unchecked and tests only what the
    // keys sound.
    struct Case {
        const char* what;
        std::string text;
        int octSize; // the shape the road keeps
        int tonicKey;
    };
    // A shape of 12 means the loop survived as a repeating scale. A shape of 127 from key 0 is
    // expected where no single repeating pattern covers the keys, for example with two loops, no
    // loop, or a keyboard map that does not repeat.
    const Case cases[] = {
        {"whole cents", "[Tuning]\nnote 0 = 10\nnote 1 = 130\nnote 69 = 6890\nnote 127 = 12650\n", 127, 0},
        {"exact cents repeating from note 12", "[Exact Tuning]\nBaseFreq = 8.0\nnote 0 = 0.0\nnote 7 = 702.0\nnote 12 = 1200.0\n",
         127, 0},
        {"exact cents not starting at 0", "[Exact Tuning]\nnote 0 = 15.5\nnote 60 = 6003.25\n", 127, 0},
        // The base note 69 stays at 440 Hz while the formulas move it: the pitch comes from the table.
        {"one loop, default base", functional(kJustNotes + kOctaveLoop), 12, 60},
        {"one loop, base at note 60", functional("InitEqual = (60, 261.6255653005986)\n" + kJustNotes + kOctaveLoop), 12, 60},
        {"one loop, absolute pitch", functional(kJustNotes + kOctaveLoop + "note 69 = \"!440\"\n"), 12, 60},
        {"one loop, keyboard swapping two notes",
         functional(kJustNotes + kOctaveLoop, "[Mapping]\nLoopSize = 12\nKeyboard 1 = 2\nKeyboard 2 = 1\n"), 12, 0},
        // Key 127 would play note 128, which the data set clamps to note 127.
        {"one loop, keyboard shifted by one", functional(kJustNotes + kOctaveLoop, "[Mapping]\nLoopSize = 12\n"
             "Keyboard 0 = 1\nKeyboard 1 = 2\nKeyboard 2 = 3\nKeyboard 3 = 4\nKeyboard 4 = 5\nKeyboard 5 = 6\n"
             "Keyboard 6 = 7\nKeyboard 7 = 8\nKeyboard 8 = 9\nKeyboard 9 = 10\nKeyboard 10 = 11\nKeyboard 11 = 12\n"),
         127, 0},
        {"one loop, keyboard an octave up on one key",
         functional(kJustNotes + kOctaveLoop, "[Mapping]\nLoopSize = 12\nKeyboard 1 = 13\n"), 127, 0},
        {"one loop, keyboard without loop", functional(kJustNotes + kOctaveLoop, "[Mapping]\nKeyboard 60 = 64\n"), 127, 0},
        {"one loop rooted on note 5", functional(kRootedOnNote5 + kOctaveLoop), 0, -1},
        {"two loops", functional(kJustNotes + kOctaveLoop + "note 50 = \"#>-7 *3/2 ~5\"\n"), 127, 0},
        {"no loop", functional("note 64 = \"#=60 *5/4\"\nnote 67 = \"#=60 *3/2\"\n"), 127, 0},
        {"base note outside the keys", functional("InitEqual = (200, 440)\n" + kJustNotes + kOctaveLoop), 127, 0},
        {"loop of one note", functional("note 1 = \"#>-1 %100 ~999\"\n"), 0, -1},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for each case, so the scale's name is "set.tun" throughout.
        const std::string file = write("set.tun", c.text);
        TUN::CSingleScale dataSet;
        // The library has to accept the text first; otherwise the table it is compared with below
        // would mean nothing.
        ASSERT_EQ(dataSet.ReadFromFile(file), 1) << c.what << ": " << dataSet.getError();
        ScaleDefinition scale;
        ASSERT_EQ(scale.loadFromFile(file.c_str(), -1), 1) << c.what;
        EXPECT_EQ(scale.name, "set.tun") << c.what;
        EXPECT_EQ(scale.steps.size(), 2047u) << c.what;
        if (c.octSize > 0) {
            EXPECT_EQ(scale.octSize, c.octSize) << c.what;
        }
        if (c.tonicKey >= 0) {
            EXPECT_EQ(scale.tonicKey, c.tonicKey) << c.what;
        }
        // Compares through the data set's keyboard map, so the cases with a [Mapping] section are
        // judged by what a key plays and not by the note of the same number.
        EXPECT_TRUE(sameFreqs(dataSetKeyFreqs(dataSet), scale, 1e-9)) << c.what;
        // near() accepts 0 against 0, so a silent key on both sides would pass the comparison
        // above. This check rules that out.
        for (double f : scale.freqs)
            ASSERT_TRUE(std::isfinite(f) && f > 0.0) << c.what;
    }
    EXPECT_TRUE(alerts().empty());
}

TEST_F(LoadTun, SingleLoopKeepsTheScaleShape)
{
    ScaleDefinition scale;
    ASSERT_EQ(scale.loadFromFile(write("just.tun", functional(kJustNotes + kOctaveLoop,
                                                             "[Info]\nDescription = \"5-limit\"\n"))
                                     .c_str(),
                                 -1),
              1);
    EXPECT_EQ(scale.description, "5-limit");
    EXPECT_EQ(scale.octSize, 12);
    EXPECT_EQ(scale.mapSize, 12);
    EXPECT_EQ(scale.octScale, 2.0);
    EXPECT_EQ(scale.octScaleDiv, 1.0);
    // The ratio has to survive as the pair 16/15, not as a decimal value over 1.
    EXPECT_EQ(scale.steps[0].num, 16.0);
    EXPECT_EQ(scale.steps[0].den, 15.0);
    EXPECT_EQ(scale.steps[10].num, 15.0);
    EXPECT_EQ(scale.steps[10].den, 8.0);
    // Eleven steps plus the period make up the twelve, so steps[11] is already past the scale and
    // is a plain 1/1.
    EXPECT_EQ(scale.steps[11].num, 1.0);
    EXPECT_EQ(scale.refKey, 69);
    // Note 0 keeps its 12-tone value from the base (69 at 440 Hz); note 69 is 32 x 5/3 above it.
    const double note0 = 440.0 * std::exp2(-69.0 / 12);
    // Note 69 is 5 * 12 + 9, so it sounds 2^5 * 5/3 times note 0. With note 0 at about 8.176 Hz,
    // key 60 sounds 261.63 Hz and key 69 about 436.04 Hz, not 440.
    EXPECT_TRUE(near(note0 * 32 * 5 / 3, scale.freqs[69], 1e-12));
    EXPECT_TRUE(near(note0 * 32, scale.freqs[60], 1e-12));
}

TEST_F(LoadTun, FileThatCannotBeReadIsAlertedAndChangesNothing)
{
    struct Case {
        const char* name;
        const char* text; // nullptr: no file
        std::string error;
    };
    // Lines count from 0 here as well: the bad formula is on the fourth line, reported as 3. A set
    // without tuning data is reported at its closing line, number 4. The empty and the missing
    // file have no line to name.
    const Case cases[] = {
        {"formula.tun", "[Scale Begin]\nFormatVersion = 200\n[Functional Tuning]\nnote 1 = \"#=200\"\n[Scale End]\n",
         "Line 3: Formula syntax error or parameter refers to invalid note index!"},
        {"none.tun", "[Scale Begin]\nFormatVersion = 200\n[Info]\nName = \"x\"\n[Scale End]\n",
         "Line 4: No tuning data found!"},
        {"empty.TUN", "", "No scale dataset found"},
        {"missing.tun", nullptr, "Error opening the file."},
    };
    ScaleDefinition scale;
    // Starts from a loaded scale, not the default one, so a reset during a failed load would
    // change the state.
    ASSERT_EQ(scale.loadFromFile(write("ok.tun", functional(kJustNotes + kOctaveLoop)).c_str(), -1), 1);
    const std::string before = scaleState(scale);
    for (const Case& c : cases) {
        const std::string file = c.text ? write(c.name, c.text) : path(c.name);
        EXPECT_EQ(scale.loadFromFile(file.c_str(), -1), 0) << c.name;
        EXPECT_EQ(scaleState(scale), before) << c.name;
        // The message carries the file's path, and reading the alerts empties the queue, so no
        // case can pass on the alert of the one before it.
        EXPECT_EQ(alerts(), (Shown{{"Zebrune Orvane", "In file (" + file + "), " + c.error}})) << c.name;
    }
}
