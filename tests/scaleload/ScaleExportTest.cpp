// Scale export: the written texts, their safety for the readers, failures, and export -> import
// round trips.
#include "ScaleExport.h"
#include "ScaleFileTest.h"
#include "TUN_SCL_Import.h"

#include <clocale>
#include <locale>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Checks the texts that exportScale, exportMap, exportPlainMap and exportTuning produce, either
// byte for byte or by reading them back through TUN::CSCL_Import and
// ScaleDefinition::loadFromFile. The round trips start from scales built in memory, write them
// into the fixture's temporary folder, load them into a fresh ScaleDefinition and compare the key
// frequencies within a relative tolerance. Other tests force write failures, switch the process
// locale, or go through a TUN::CSingleScale without a file. Whenever a test edits a scale's fields
// and then compares frequencies, it must call computeFrequencies first, because freqs is derived
// from those fields.
class ScaleExport : public ScaleFileTest {};

// 5-limit chromatic, A above the tonic at 440 Hz.
ScaleDefinition justScale(int tonicKey)
{
    // Degree 0 is implied, so ratios[0] is degree 1 and lands in steps[0]. The period is not set
    // here and stays at the default 2/1.
    static const double ratios[11][2] = {{16, 15}, {9, 8}, {6, 5}, {5, 4}, {4, 3}, {45, 32},
                                         {3, 2},   {8, 5}, {5, 3}, {9, 5}, {15, 8}};
    ScaleDefinition scale;
    scale.name = "Just/chromatic";
    for (int k = 0; k < 11; ++k)
        scale.steps[static_cast<std::size_t>(k)] = ScaleStep{ratios[k][0], ratios[k][1], "", 0xffffff};
    scale.tonicKey = tonicKey;
    // Key 69 is a different degree for each tonic. With tonic 60 it is degree 9 (5/3), so the
    // tonic sounds 264 Hz; with tonic 61 it is degree 8 (8/5), so the tonic sounds 275 Hz.
    scale.refKey = 69;
    scale.refFreq = 440.0;
    scale.computeFrequencies();
    return scale;
}

// Seven whole-cent degrees in a period of 1200 cents, so that whole-cent tables hold it exactly.
ScaleDefinition wholeCentScale(int tonicKey)
{
    static const int cents[6] = {200, 400, 500, 700, 900, 1100};
    ScaleDefinition scale;
    // Clears the default twelve-tone steps first. Only six are filled below, and the others would
    // otherwise keep their old ratios.
    scale.steps.assign(ScaleDefinition::kNumSteps, ScaleStep{});
    // Turns cents into a ratio, so 700 becomes 2^(700/1200), about 1.4983. The value is
    // irrational, which makes the .scl export use a cents line instead of a ratio line.
    for (int k = 0; k < 6; ++k)
        scale.steps[static_cast<std::size_t>(k)].num = std::exp2(cents[k] / 1200.0);
    scale.octSize = 7;
    scale.mapSize = 7;
    scale.tonicKey = tonicKey;
    scale.refKey = 69;
    scale.refFreq = 440.0;
    scale.computeFrequencies();
    return scale;
}

// Uses EXPECT because a fatal gtest assertion cannot be used in a function that returns a value.
// After a failed export the caller still gets whatever text was written.
std::string sclOf(const ScaleDefinition& scale)
{
    std::ostringstream out;
    EXPECT_TRUE(exportScale(scale, out));
    return out.str();
}

// A stream whose every write fails.
struct FailingBuffer : std::streambuf {
    // No put area is ever set, so single characters arrive here and blocks go to xsputn. Refusing
    // both makes the owning ostream enter an error state on its first output.
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

} // namespace

TEST_F(ScaleExport, DefaultScaleWritesCentsAndThePeriod)
{
    const ScaleDefinition scale;
    ASSERT_TRUE(exportScale(scale, path("et.scl").c_str()));
    std::string expected = "! et.scl\n!\nEqual Temperament\n!\n 12\n!\n";
    // Degree k of equal temperament is k * 100 cents with five decimals, so k = 7 gives "
    // 700.00000".
    for (int k = 1; k < 12; ++k)
        expected += " " + std::to_string(k * 100) + ".00000\n";
    expected += " 2/1\n";
    EXPECT_EQ(readAll(path("et.scl")), expected);
    // A stream has no file name, so the heading is built from the scale's own name; the file form
    // above used "et.scl".
    EXPECT_EQ(sclOf(scale).substr(0, 14), "! 12-TET.scl\n!");
}

TEST_F(ScaleExport, RatioLinesKeepWholePairsAndWriteOthersInCents)
{
    struct Case {
        double num;
        double den;
        const char* line;
    };
    // Expected cents are 1200 * log2(num / den): 1.5/1 gives 701.95500 and 2.5/2 = 1.25 gives
    // 386.31371.
    const Case cases[] = {
        {3, 2, " 3/2\n"},
        {81, 64, " 81/64\n"},
        {1.5, 1, " 701.95500\n"},
        {3, 1.5, " 1200.00000\n"}, // not two whole numbers: 2/1, but not "3/1"
        {2.5, 2, " 386.31371\n"},
    };
    for (const Case& c : cases) {
        ScaleDefinition scale;
        // Two degrees mean one step line plus the period, which keeps the expected text short.
        scale.octSize = 2;
        scale.steps[0] = ScaleStep{c.num, c.den, "", 0};
        const std::string text = sclOf(scale);
        // The pattern spans the note count, the step and the period, so a stray line between them
        // fails the test too.
        EXPECT_NE(text.find("\n 2\n!\n" + std::string(c.line) + " 2/1\n"), std::string::npos) << c.line << text;
    }
}

TEST_F(ScaleExport, DescriptionsReadBackAsTheirOwnLine)
{
    struct Case {
        const char* description;
        const char* readBack;
    };
    const Case cases[] = {
        {"Plain", "Plain"},
        {"", "-"},
        {"   ", "-"},
        {"12345", "\"12345\""},       // all digits would be the note count
        {"! loud", "\"! loud\""},     // a leading '!' would be a comment
        {"two\nlines\r", "two lines"}, // a break would make a second data line
    };
    for (const Case& c : cases) {
        ScaleDefinition scale;
        scale.description = c.description;
        const std::string file = path("d.scl");
        ASSERT_TRUE(exportScale(scale, file.c_str()));
        // Reads with the library's importer, so the file is judged by a reader other than
        // loadFromFile.
        TUN::CSCL_Import scala;
        ASSERT_TRUE(scala.ImportScl(file)) << c.readBack << ": " << scala.getError();
        EXPECT_EQ(scala.getDescription(), c.readBack);
        // A description that was skipped as a comment or split in two would shift the lines after
        // it. The right count and a last entry of 2 show that nothing moved.
        EXPECT_EQ(scala.getNoteCount(), 12);
        EXPECT_EQ(scala.getNum(12), 2.0);
    }
}

TEST_F(ScaleExport, NamesWithLineBreaksStayComments)
{
    ScaleDefinition scale = justScale(60);
    scale.name = "a\nb";
    std::ostringstream out;
    // The stream form puts the name in its heading. With the break kept, "b.kbm" would stand on a
    // line of its own, where the reader expects the map size.
    ASSERT_TRUE(exportMap(scale, out));
    const std::string file = write("map.kbm", out.str());
    TUN::CSCL_Import scala;
    EXPECT_TRUE(scala.ImportKbm(file)) << scala.getError();
    EXPECT_EQ(sclOf(scale).substr(0, 12), "! a b.scl\n!\n");
}

TEST_F(ScaleExport, MapTextsInBothForms)
{
    ScaleDefinition scale;
    // Only the map shrinks to 3 keys. The scale keeps 12 degrees, which is why the formal octave
    // below is still 12.
    scale.mapSize = 3;
    // -1 marks an unmapped key and is written as "x".
    scale.mapping[1] = -1;
    scale.tonicKey = 61;
    scale.refKey = 62;
    scale.refFreq = 293.6647679174076;
    scale.name = "x";
    // Shared by all three expectations. It stops before the frequency, because the file form
    // writes 293.664768 and the stream form 293.66477.
    const std::string header = "!\n! Size of map:\n3\n! First MIDI note number to retune:\n0\n"
                               "! Last MIDI note number to retune:\n127\n"
                               "! Middle note where the first entry in the mapping is mapped to:\n61\n"
                               "! Reference note for which frequency is given:\n62\n"
                               "! Frequency to tune the above note to:\n";
    const std::string octave = "\n! Scale degree to consider as formal octave:\n12\n! Mapping:\n0\nx\n2\n";
    ASSERT_TRUE(exportMap(scale, path("m.kbm").c_str()));
    EXPECT_EQ(readAll(path("m.kbm")), "! m.kbm\n" + header + "293.664768" + octave);
    std::ostringstream out;
    ASSERT_TRUE(exportMap(scale, out));
    EXPECT_EQ(out.str(), "! x.kbm\n" + header + "293.66477" + octave);

    // The plain map keeps the middle and reference notes but has size 0, formal octave 0 and no
    // entries, which in the Scala format means a linear mapping. The first "\n3\n" in the header
    // is the size line, so replacing it touches nothing else.
    ASSERT_TRUE(exportPlainMap(scale, path("p.kbm").c_str()));
    EXPECT_EQ(readAll(path("p.kbm")),
              "! p.kbm\n" + std::string(header).replace(header.find("\n3\n"), 3, "\n0\n") +
                  "293.664768\n! Scale degree to consider as formal octave:\n0\n! Mapping:\n");
}

TEST_F(ScaleExport, FailedWritesAreReported)
{
    const ScaleDefinition scale;
    const std::string noFolder = path("missing/x");
    // The three targets fail at different points: the folder does not exist, /dev/full opens but
    // refuses the data once it is flushed, and null names no file. An exporter therefore has to
    // look at the stream after flushing, not just after opening. The cast gives the list one
    // element type.
    for (const char* target : {noFolder.c_str(), "/dev/full", static_cast<const char*>(nullptr)}) {
        EXPECT_FALSE(exportScale(scale, target));
        EXPECT_FALSE(exportMap(scale, target));
        EXPECT_FALSE(exportPlainMap(scale, target));
        EXPECT_FALSE(exportTuning(scale, target));
    }
    std::ostringstream failed;
    failed.setstate(std::ios::failbit);
    FailingBuffer buffer;
    std::ostream failing(&buffer);
    // The first stream has already failed before the call, while the second starts good and fails
    // while being written.
    for (std::ostream* out : {static_cast<std::ostream*>(&failed), &failing}) {
        EXPECT_FALSE(exportScale(scale, *out));
        EXPECT_FALSE(exportMap(scale, *out));
        EXPECT_FALSE(exportTuning(scale, *out));
    }
}

TEST_F(ScaleExport, CommaDecimalLocaleChangesNoText)
{
    // A stream with this facet would print 1234.5 as "1.234,5".
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const ScaleDefinition scale = justScale(60);
    // The streams are created inside the lambda because a stream takes the global locale at
    // construction. Streams made before the switch would not notice it.
    const auto texts = [&scale] {
        std::ostringstream scl, kbm, tun;
        EXPECT_TRUE(exportScale(scale, scl) && exportMap(scale, kbm) && exportTuning(scale, tun));
        return scl.str() + kbm.str() + tun.str();
    };
    const std::string classic = texts();
    const std::locale previousGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // Copied into a string because a later setlocale call may overwrite the buffer it returns. The
    // C locale is switched separately, since installing an unnamed C++ locale need not change it.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    const bool haveCLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const std::string localised = texts();
    // Both locales are restored before the check and the possible skip, so later tests in the
    // process run under the old ones.
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previousGlobal);
    EXPECT_EQ(localised, classic);
    if (!haveCLocale)
        GTEST_SKIP() << "no comma-decimal C locale installed; checked the C++ locale only";
}

TEST_F(ScaleExport, SclAndKbmReadBackAsTheSameTuning)
{
    std::vector<ScaleDefinition> scales = {justScale(60), justScale(61), wholeCentScale(61)};
    // Key 69 is degree 7 above tonic 62, so unmapping 3 and 10 leaves the reference key mapped.
    ScaleDefinition gaps = justScale(62);
    gaps.mapping[3] = -1;
    gaps.mapping[10] = -1;
    gaps.refFreq = 261.6255653005986;
    gaps.computeFrequencies();
    scales.push_back(gaps);
    for (const ScaleDefinition& scale : scales) {
        // The .scl and .kbm share a stem, so loading with channel -1 picks the map up as the
        // companion. Rounding 261.6 Hz to six decimals is off by at most 5e-7, about 2e-9 of the
        // value and inside the 1e-8 tolerance.
        ASSERT_TRUE(exportScale(scale, path("rt.scl").c_str()));
        ASSERT_TRUE(exportMap(scale, path("rt.kbm").c_str()));
        ScaleDefinition back;
        ASSERT_EQ(back.loadFromFile(path("rt.scl").c_str(), -1), 1);
        EXPECT_EQ(back.octSize, scale.octSize);
        EXPECT_EQ(back.mapping, scale.mapping);
        // The map holds the reference frequency to 6 decimals and cents lines hold 5.
        EXPECT_TRUE(sameFreqs(scale.freqs, back, 1e-8)) << scale.tonicKey;
    }
}

TEST_F(ScaleExport, TunReadsBackAsTheSameTuningForEveryVersionRange)
{
    struct Range {
        long lowest;
        long highest;
    };
    const Range ranges[] = {{0, 0}, {0, 100}, {0, 200}, {100, 100}, {100, 200}, {200, 200}};
    for (int tonic : {60, 61}) {
        for (const ScaleDefinition& scale : {justScale(tonic), wholeCentScale(tonic)}) {
            TUN::CSingleScale dataSet;
            ASSERT_TRUE(scaleToDataSet(scale, dataSet));
            EXPECT_EQ(dataSet.getName(), scale.name);
            // Checked before any file is written, so a later mismatch points to writing or reading
            // and not to the conversion.
            EXPECT_TRUE(sameFreqs(dataSet.getFrequencies(), scale, 1e-12)) << tonic;
            for (const Range& r : ranges) {
                // Version 0 holds whole cents only.
                if (r.lowest == 0 && r.highest == 0 && scale.octSize != 7)
                    continue;
                const std::string file = path("rt.tun");
                ASSERT_TRUE(dataSet.WriteToFile(file, r.lowest, r.highest));
                // A fresh scale for each range, so nothing from an earlier load can hide a missing
                // value.
                ScaleDefinition back;
                ASSERT_EQ(back.loadFromFile(file.c_str(), -1), 1);
                EXPECT_TRUE(sameFreqs(scale.freqs, back, 1e-9))
                    << "tonic " << tonic << ", steps " << scale.octSize << ", versions " << r.lowest << ".." << r.highest;
            }
        }
    }
    const ScaleDefinition scale = justScale(61);
    ASSERT_TRUE(exportTuning(scale, path("all.tun").c_str()));
    ScaleDefinition back;
    ASSERT_EQ(back.loadFromFile(path("all.tun").c_str(), -1), 1);
    EXPECT_TRUE(sameFreqs(scale.freqs, back, 1e-9));
    EXPECT_TRUE(alerts().empty());
}

// An unmapped reference key sounds the copy of the key below it, not the reference frequency
// (which belongs to the unison of its period): every mapped key of the data set must still play
// the scale, also for a reference key outside the keyboard.
TEST_F(ScaleExport, UnmappedReferenceKeyKeepsThePitch)
{
    // Key 200 lies above the 128 keys. The unmapped entry is (69 - 60) % 12 = 9 in the first pass
    // and (200 - 60) % 12 = 8 in the second.
    for (int ref : {69, 200}) {
        ScaleDefinition scale = justScale(60);
        scale.refKey = ref;
        scale.mapping[static_cast<std::size_t>((ref - 60) % 12)] = -1;
        scale.computeFrequencies();
        TUN::CSingleScale dataSet;
        ASSERT_TRUE(scaleToDataSet(scale, dataSet)) << ref;
        // Goes through the data set's keyboard map, since with an unmapped key the note table
        // alone does not show what a key plays.
        const std::array<double, 128> played = dataSetKeyFreqs(dataSet);
        for (int key = 0; key < ScaleDefinition::kNumKeys; ++key) {
            if (scale.keyDegree(key) >= 0) {
                EXPECT_TRUE(near(scale.freqs[static_cast<std::size_t>(key)], played[static_cast<std::size_t>(key)], 1e-12))
                    << "reference " << ref << ", key " << key;
            }
        }
    }
}
