/*
 * Checks reading, writing and building tuning data sets with CSingleScale. The read tests put a
 * text into a temporary file, read it and compare the result code, the error message and the
 * resulting frequencies, formulas and keyboard map; the code is 1 for a data set, 0 if none was
 * found or the file could not be opened, and -1 for a faulty one. The write tests build a scale in
 * code, write it for a range of format versions and read it back. What survives depends on that
 * range, as older versions hold less.
 */
#include "TUN_SCL_Import.h"
#include "TUN_Scale.h"
#include "TUN_StrUtil.h"
#include "TUN_StringParser.h"
#include "TunTestFiles.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <sstream>

using namespace TUN;
using tuntest::near;

namespace {

const std::string kBegin2 = "[Scale Begin]\nFormat = \"AnaMark-TUN\"\nFormatVersion = 200\n";
const std::string kEnd = "[Scale End]\n";

class TunRead : public tuntest::TempFolder {
protected:
    long read(const std::string& text) { return m_scale.ReadFromFile(write("scale.tun", text)); }
    // Shared by all reads of a test, so each read has to clear what the one before left, the error
    // message included.
    CSingleScale m_scale;
};

// Writes a value for all 128 notes. The parameter is a plain function pointer, so only lambdas
// without captures fit. For [Tuning] it has to return whole cents, because a fraction such as
// 300.5 is refused there.
std::string tuningSection(const std::string& name, double (*cents)(int))
{
    std::string text = "[" + name + "]\n";
    for (int n = 0; n < 128; ++n)
        text += "Note " + std::to_string(n) + " = " + floatToText(cents(n)) + "\n";
    return text;
}

} // namespace

TEST_F(TunRead, MessagesCarryTheirLine)
{
    struct Case { const char* what; std::string text; long result; const char* error; };
    const Case cases[] = {
        {"empty", "", 0, "No scale dataset found"},
        {"comments only", "; nothing\n\n", 0, "Line 1: No scale dataset found"},
        {"keys without section", "Note 1 = 5\n", 0, "Line 0: No scale dataset found"},
        {"version 2 without end", kBegin2 + "[Exact Tuning]\nNote 0 = 0.0\n", -1,
         "Line 4: [Scale End] missing at file end or read error."},
        {"version 1 with Info", "[Tuning]\nNote 0 = 0\n[Info]\n", -1, "Line 2: Section not version compliant."},
        {"version 0 header", "[Scale Begin]\nFormat = \"AnaMark-TUN\"\n[Tuning]\n", -1,
         "Line 2: Section not version compliant."},
        {"data set section", kBegin2 + "[_DataSet_]\n" + kEnd, -1, "Line 3: Section not version compliant."},
        {"syntax", kBegin2 + "[Tuning]\nNote 1 5\n", -1, "Line 4: Syntax error"},
        {"key not starting with a letter", kBegin2 + "[Info]\n1Name = \"x\"\n", -1, "Line 4: Syntax error"},
        {"format", "[Scale Begin]\nFormat = \"Other\"\n", -1, "Line 1: Format not supported."},
        {"date", kBegin2 + "[Info]\nDate = \"2009-2-28\"\n", -1, "Line 4: Date format mismatch. YYYY-MM-DD expected!"},
        {"string", kBegin2 + "[Info]\nName = unquoted\n", -1, "Line 4: Value type mismatch. String expected!"},
        {"integer", "[Scale Begin]\nFormatVersion = 2.5\n", -1, "Line 1: Value type mismatch. Integer expected!"},
        {"integer cents", "[Tuning]\nNote 3 = 300.5\n", -1, "Line 1: Value type mismatch. Integer expected!"},
        {"float", "[Exact Tuning]\nNote 3 = abc\n", -1, "Line 1: Value type mismatch. Float expected!"},
        {"float not a number text", "[Exact Tuning]\nNote 3 = nan\n", -1, "Line 1: Value type mismatch. Float expected!"},
        {"block", kBegin2 + "[Functional Tuning]\nInitEqual = 60, 440\n", -1,
         "Line 4: Value type mismatch. Function parameter block expected!"},
        {"comma", kBegin2 + "[Functional Tuning]\nInitEqual = (60 440)\n", -1, "Line 4: Coma after parameter 1 missing!"},
        {"trailing", kBegin2 + "[Functional Tuning]\nInitEqual = (60, 440 x)\n", -1,
         "Line 4: No more data expected after parameter 2!"},
        {"InitEqual note", kBegin2 + "[Functional Tuning]\nInitEqual = (x, 440)\n", -1,
         "Line 4: Value type mismatch. Integer expected!"},
        {"InitEqual frequency", kBegin2 + "[Functional Tuning]\nInitEqual = (60, y)\n", -1,
         "Line 4: Value type mismatch. Float expected!"},
        {"InitEqual zero", kBegin2 + "[Functional Tuning]\nInitEqual = (60, 0)\n", -1,
         "Line 4: Formula syntax error or parameter refers to invalid note index!"},
        {"InitEqual negative", kBegin2 + "[Functional Tuning]\nInitEqual = (60, -440)\n", -1,
         "Line 4: Formula syntax error or parameter refers to invalid note index!"},
        {"formula note", kBegin2 + "[Functional Tuning]\nNote 10 = \"#=200\"\n", -1,
         "Line 4: Formula syntax error or parameter refers to invalid note index!"},
        {"formula divisor", kBegin2 + "[Functional Tuning]\nNote 10 = \"#=0/0\"\n", -1,
         "Line 4: Formula syntax error or parameter refers to invalid note index!"},
        {"formula on a silent note", kBegin2 + "[Functional Tuning]\nNote 69 = \"#0\"\nNote 69 = \"!440\"\n", -1,
         "Line 5: Formula syntax error or parameter refers to invalid note index!"},
        {"formula unquoted", kBegin2 + "[Functional Tuning]\nNote 10 = #=0\n", -1,
         "Line 4: Value type mismatch. String expected!"},
        {"channel zero", kBegin2 + "[Assignment]\nMIDIChannels = \"0\"\n", -1,
         "Line 4: Error in MIDI channel range: syntax error or values exceed the range 1-65535!"},
        {"channel reversed", kBegin2 + "[Assignment]\nMIDIChannels = \"1, 5-3\"\n", -1,
         "Line 4: Error in MIDI channel range: syntax error or values exceed the range 1-65535!"},
        {"channel too high", kBegin2 + "[Assignment]\nMIDIChannels = \"70000\"\n", -1,
         "Line 4: Error in MIDI channel range: syntax error or values exceed the range 1-65535!"},
        {"composition", kBegin2 + "[Info]\nComposition = \"a|b|c|d\"\n", -1,
         "Line 4: Composition format mismatch. \"Musician or Band|Album|Title|Year|Misc\" expected!"},
        {"no tuning", kBegin2 + "[Info]\nName = \"x\"\n" + kEnd, -1, "Line 5: No tuning data found!"},
        {"no tuning, version 1", "[Unknown]\nwhatever\n", -1, "Line 1: No tuning data found!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.text), c.result) << c.what;
        EXPECT_EQ(m_scale.getError(), c.error) << c.what;
    }
    // A file that cannot be opened gives 0, like a file without a data set; only the message tells
    // them apart.
    EXPECT_EQ(m_scale.ReadFromFile(path("missing.tun")), 0);
    EXPECT_EQ(m_scale.getError(), "Error opening the file.");
}

TEST_F(TunRead, VersionOneWholeCents)
{
    ASSERT_EQ(read(tuningSection("Tuning", [](int n) { return 100.0 * n; })), 1) << m_scale.getError();
    EXPECT_EQ(m_scale.getTuningKind(), CSingleScale::kTuning);
    // Without a [Scale Begin] header the data set counts as version 100 and gets the default
    // format name.
    EXPECT_EQ(m_scale.getFormatVersion(), 100);
    EXPECT_EQ(m_scale.getFormat(), "AnaMark-TUN");
    for (long n = 0; n < 128; ++n)
        EXPECT_TRUE(near(midiNoteFreq(n), m_scale.getFrequency(n))) << n;
    // A table read from the file is also held as formulas, one for each note, with note 0 as the
    // base.
    EXPECT_EQ(m_scale.getFormulas().size(), 128u);
    EXPECT_EQ(m_scale.getBaseNote(), 0);
}

TEST_F(TunRead, WholeCentsFormulasRebuildTheTable)
{
    // Note 0 is 50 cents up: the formulas, evaluated from the base, give the same table.
    ASSERT_EQ(read("[Tuning]\nNote 0 = 50\nNote 1 = 130\nnote 128 = 5\nNOTE 5 = 505\n"), 1) << m_scale.getError();
    EXPECT_TRUE(near(kMidiNote0Freq * std::exp2(50.0 / 1200), m_scale.getFrequency(0)));
    // Cents count from the base frequency, not from the changed note 0, so note 5 is at 505 and
    // not 555. Key names match in any case, "note 128" is passed over without an error, and notes
    // not given, such as 6, keep their equal tempered pitch.
    EXPECT_TRUE(near(kMidiNote0Freq * std::exp2(505.0 / 1200), m_scale.getFrequency(5)));
    EXPECT_TRUE(near(midiNoteFreq(6), m_scale.getFrequency(6)));
    CSingleScale rebuilt;
    // The base goes in first: the formulas hold ratios to other notes and need a frequency to
    // start from.
    rebuilt.setNoteBase(m_scale.getBaseNote(), m_scale.getBaseFreq());
    for (const CFormula& f : m_scale.getFormulas())
        ASSERT_TRUE(rebuilt.addFormula(f));
    for (long n = 0; n < 128; ++n)
        EXPECT_TRUE(near(m_scale.getFrequency(n), rebuilt.getFrequency(n))) << n;
    // The ratio each formula holds is against note 0.
    const CFormula& note1 = m_scale.getFormulas()[126];
    EXPECT_EQ(note1.note, 1);
    EXPECT_EQ(note1.getRefNote(), 0);
    // The ratio is 130 - 50 = 80 cents, the distance between the two notes as read, and not the
    // 130 cents above the base. Note 1 sits at index 126, so the list does not follow the note
    // numbers upward.
    EXPECT_DOUBLE_EQ(note1.getRefRatio(), std::exp2(80.0 / 1200));
}

TEST_F(TunRead, ExactTuningRepeatsFromItsHighestNote)
{
    // The highest note given is 12 at 1200 cents, so the pattern repeats every 12 notes and 1200
    // cents higher: note 19 lands on 702 + 1200 = 1902. Notes below 12 that are not given stay on
    // the 100-cent grid.
    ASSERT_EQ(read("[Exact Tuning]\nNote 0 = 0.0\nNote 7 = 702.0\nNote 12 = 1200.0\n"), 1) << m_scale.getError();
    EXPECT_EQ(m_scale.getTuningKind(), CSingleScale::kExactTuning);
    for (int n = 0; n < 128; ++n) {
        const int degree = n % 12;
        const double cents = (degree == 7 ? 702.0 : 100.0 * degree) + 1200.0 * (n / 12);
        EXPECT_TRUE(near(kMidiNote0Freq * std::exp2(cents / 1200), m_scale.getFrequency(n))) << n;
    }

    // Highest note 0 repeats nothing (it would add note 0's cents to every note).
    ASSERT_EQ(read("[Exact Tuning]\nNote 0 = 10.0\n"), 1);
    EXPECT_TRUE(near(kMidiNote0Freq * std::exp2(10.0 / 1200), m_scale.getFrequency(0)));
    EXPECT_TRUE(near(midiNoteFreq(5), m_scale.getFrequency(5)));

    // Highest note 127: the table as given; 126 still repeats one note.
    ASSERT_EQ(read("[Exact Tuning]\nNote 127 = 5.0\n"), 1);
    EXPECT_TRUE(near(kMidiNote0Freq * std::exp2(5.0 / 1200), m_scale.getFrequency(127)));
    EXPECT_TRUE(near(midiNoteFreq(126), m_scale.getFrequency(126)));
    ASSERT_EQ(read("[Exact Tuning]\nNote 126 = 12000.0\n"), 1);
    // Note 127 is one past the highest note given, so it repeats note 1: 100 + 12000 = 12100
    // cents.
    EXPECT_TRUE(near(kMidiNote0Freq * std::exp2(12100.0 / 1200), m_scale.getFrequency(127)));

    // BaseFreq moves the table; the formulas rebuild it from the base.
    ASSERT_EQ(read("[Exact Tuning]\nBaseFreq = 10\nNote 1 = 150.5\n"), 1);
    EXPECT_TRUE(near(10.0, m_scale.getFrequency(0)));
    // The cents count from BaseFreq, so note 1 is 150.5 cents above 10 Hz.
    EXPECT_TRUE(near(10.0 * std::exp2(150.5 / 1200), m_scale.getFrequency(1)));
    EXPECT_EQ(m_scale.getBaseFreq(), 10.0);
    CSingleScale rebuilt;
    rebuilt.setNoteBase(0, 10.0);
    for (const CFormula& f : m_scale.getFormulas())
        ASSERT_TRUE(rebuilt.addFormula(f));
    for (long n = 0; n < 128; ++n)
        EXPECT_TRUE(near(m_scale.getFrequency(n), rebuilt.getFrequency(n))) << n;
}

TEST_F(TunRead, HigherTuningSectionsOutrankLowerOnes)
{
    // Each section gives note 69 a different pitch, so the frequency shows which one was used.
    // Here the strongest section comes first and the weaker ones after it must not replace it; in
    // the second read the stronger one comes last.
    const std::string functional = "[Functional Tuning]\nNote 69 = \"!100\"\n";
    const std::string tuning = "[Tuning]\nNote 69 = 0\n";
    const std::string exact = "[Exact Tuning]\nNote 69 = 6900.5\n";

    ASSERT_EQ(read(kBegin2 + functional + tuning + exact + kEnd), 1) << m_scale.getError();
    EXPECT_EQ(m_scale.getTuningKind(), CSingleScale::kFunctionalTuning);
    EXPECT_TRUE(near(100.0, m_scale.getFrequency(69)));

    ASSERT_EQ(read(kBegin2 + tuning + exact + kEnd), 1);
    EXPECT_EQ(m_scale.getTuningKind(), CSingleScale::kExactTuning);
    EXPECT_TRUE(near(kMidiNote0Freq * std::exp2(6900.5 / 1200), m_scale.getFrequency(69)));
}

TEST_F(TunRead, FunctionalTuningAndInitEqual)
{
    ASSERT_EQ(read(kBegin2 +
                   "[Functional Tuning]\n"
                   "Note 1 = \"#=0 *2\"\n"
                   "Note 2 = \"#=0 *3\"\n"
                   "InitEqual = ( 60 , 261.6255653005986 )\n"
                   "Note 67 = \"#=60 *3/2\"\n"
                   "Note 61 = \"#=60 +5\"\n" + kEnd),
              1)
        << m_scale.getError();
    EXPECT_EQ(m_scale.getBaseNote(), 60);
    // InitEqual drops the formulas before it. Those for notes 1 and 2 are gone, leaving the two
    // that follow, and note 1 is back at its equal tempered pitch, 59 semitones below note 60.
    ASSERT_EQ(m_scale.getFormulas().size(), 2u);
    EXPECT_EQ(m_scale.getFormulas()[0].note, 67);
    const double c4 = 261.6255653005986;
    EXPECT_TRUE(near(c4, m_scale.getFrequency(60)));
    EXPECT_TRUE(near(c4 * 1.5, m_scale.getFrequency(67)));
    EXPECT_TRUE(near(c4 + 5, m_scale.getFrequency(61)));
    EXPECT_TRUE(near(c4 * std::exp2(-59.0 / 12), m_scale.getFrequency(1)));
}

TEST_F(TunRead, MappingLoopAndClamps)
{
    // An empty [Functional Tuning] section is enough to count as tuning data; without one this
    // read would fail.
    ASSERT_EQ(read(kBegin2 + "[Functional Tuning]\n[Mapping]\nLoopSize = 12\nKeyboard 0 = 2\nKeyboard 11 = -5\n" + kEnd), 1)
        << m_scale.getError();
    EXPECT_EQ(m_scale.getLoopSize(), 12);
    EXPECT_EQ(m_scale.getMappedNote(0), 2);
    EXPECT_EQ(m_scale.getMappedNote(1), 1);
    // Key 12 is step 0 of the second loop and gets entry 0 plus one loop length, 2 + 12 = 14. Key
    // 23 is step 11 of it: -5 + 12 = 7. The clamp comes after the loop offset, as entry 11 would
    // otherwise give 12.
    EXPECT_EQ(m_scale.getMappedNote(12), 14);
    EXPECT_EQ(m_scale.getMappedNote(11), 0);  // 11 - 5 - 11 clamps to 0
    EXPECT_EQ(m_scale.getMappedNote(23), 7);
    EXPECT_EQ(m_scale.getMappedNote(-5), 2);  // key clamped to 0
    EXPECT_FALSE(m_scale.isIdentityMap());

    ASSERT_EQ(read(kBegin2 + "[Functional Tuning]\n[Mapping]\nLoopSize = -3\nKeyboard 5 = 99999999999999999999\n"
                   "Keyboard 6 = -99999999999999999999\n" + kEnd), 1);
    // A negative loop size becomes 0, meaning no repetition. Numbers with too many digits for an
    // integer are not an error; they end at the highest and lowest note.
    EXPECT_EQ(m_scale.getLoopSize(), 0);
    EXPECT_EQ(m_scale.getMappedNote(5), 127);
    EXPECT_EQ(m_scale.getMappedNote(6), 0);
    EXPECT_EQ(m_scale.getKeyboardEntry(7), 7);

    // Values set in code can be just as large as those in a file, and the mapped note still has to
    // stay within 0 to 127. The loop is longer than the keyboard, so key 4 keeps its own note.
    m_scale.setLoopSize(99999999);
    m_scale.setKeyboardEntry(3, 99999999999L);
    EXPECT_EQ(m_scale.getMappedNote(3), 127);
    EXPECT_EQ(m_scale.getMappedNote(4), 4);

    // [Tuning] and [Exact Tuning] reset the keyboard map.
    ASSERT_EQ(read(kBegin2 + "[Mapping]\nKeyboard 0 = 5\n[Tuning]\n" + kEnd), 1);
    EXPECT_TRUE(m_scale.isIdentityMap());
}

TEST_F(TunRead, InfoAssignmentAndIgnoredLines)
{
    // Unknown keys, and keys that belong to another section, are skipped within a known section.
    // An unknown section is skipped as a whole, so its lines need not have the form key = value.
    ASSERT_EQ(read(kBegin2 +
                   "[Info]\n"
                   "Name = \"Tab\\there\"\n"
                   "ID = \"id\"\nFilename = \"f.tun\"\nAuthor = \"a\"\nLocation = \"l\"\nContact = \"c\"\n"
                   "Date = \"2009-02-28\"\nEditor = \"e\"\nEditorSpecs = \"es\"\nDescription = \"d \\x041\"\n"
                   "Keyword = \"k1\"\nKeyword = \"\"\nKeyword = \"k2\"\nHistory = \"h\"\nGeography = \"g\"\n"
                   "Instrument = \"i\"\nComposition = \"a|b|c|d|e\"\nComposition = \"\"\nComments = \"x\"\n"
                   "Note 5 = \"ignored: not in [Info]\"\nUnknownKey = whatever\nAllData = 5\n"
                   "[Editor Specifics]\nanything goes here\n"
                   "[Some Other Section]\nso it does here\n"
                   "[Assignment]\nMIDIChannels = \"5\"\nMIDIChannels = \"1-4, , 10 - 12,16\"\n"
                   "[Exact Tuning]\nNote 5 = 1.5\n" + kEnd),
              1)
        << m_scale.getError();
    EXPECT_EQ(m_scale.getName(), "Tab\there");
    EXPECT_EQ(m_scale.getInfo(kKeyDate), "2009-02-28");
    // The escape takes all three digits after \x: 041 is 65, the letter A.
    EXPECT_EQ(m_scale.getDescription(), "d A");
    EXPECT_EQ(m_scale.getInfo(kKeyComments), "x");
    EXPECT_EQ(m_scale.getInfo(kKeyEditorSpecs), "es");
    // Repeated Keyword and Composition lines add up, while an empty string adds nothing.
    EXPECT_EQ(m_scale.getKeywords(), (std::vector<std::string>{"k1", "k2"}));
    EXPECT_EQ(m_scale.getCompositions(), (std::vector<std::string>{"a|b|c|d|e"}));
    // The second MIDIChannels line replaces the first, which is why channel 5 is no longer
    // assigned. The empty item between two commas is skipped, and the single channel 16 becomes a
    // range from 16 to 16.
    const std::vector<CMIDIChannelRange> ranges{{1, 4}, {10, 12}, {16, 16}};
    EXPECT_EQ(m_scale.getChannelRanges(), ranges);
    EXPECT_TRUE(m_scale.isChannelAssigned(3));
    EXPECT_TRUE(m_scale.isChannelAssigned(16));
    EXPECT_FALSE(m_scale.isChannelAssigned(5));
    // An info index out of range gives an empty string.
    EXPECT_EQ(m_scale.getInfo(-1), "");

    ASSERT_EQ(read("[Tuning]\r\nNote 1 = 150\r\n"), 1);
    EXPECT_TRUE(m_scale.getChannelRanges().empty());
    // With no ranges given, the scale is not tied to certain channels, so channel 7 counts as
    // assigned.
    EXPECT_TRUE(m_scale.isChannelAssigned(7));
    EXPECT_TRUE(near(kMidiNote0Freq * std::exp2(150.0 / 1200), m_scale.getFrequency(1)));
}

TEST_F(TunRead, SeveralDataSetsInOneFile)
{
    const std::string path = write("multi.msf",
                                   kBegin2 + "[Assignment]\nMIDIChannels = \"1-2\"\n[Functional Tuning]\n"
                                             "Note 69 = \"!400\"\n" + kEnd +
                                   "; between the data sets\n" +
                                   kBegin2 + "[Exact Tuning]\nNote 0 = 3.0\n" + kEnd);
    // The parser keeps its place in the file, so each Read goes on after the [Scale End] of the
    // data set before it and skips the comment in between.
    CStringParser parser(path);
    CSingleScale first;
    CSingleScale second;
    CSingleScale third;
    ASSERT_EQ(first.Read(parser), 1) << first.getError();
    ASSERT_EQ(second.Read(parser), 1) << second.getError();
    EXPECT_EQ(third.Read(parser), 0);
    EXPECT_EQ(third.getError(), "Line 14: No scale dataset found");

    EXPECT_EQ(first.getChannelRanges().size(), 1u);
    EXPECT_TRUE(near(400.0, first.getFrequency(69)));
    EXPECT_EQ(second.getTuningKind(), CSingleScale::kExactTuning);
    // The channels of the first data set do not carry over into the second.
    EXPECT_TRUE(second.getChannelRanges().empty());
    EXPECT_TRUE(near(kMidiNote0Freq * std::exp2(3.0 / 1200), second.getFrequency(0)));
}

TEST_F(TunRead, FunctionalTuningFromAScalaScale)
{
    CSCL_Import scala;
    ASSERT_TRUE(scala.ImportScl(write("just.scl", "just\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n701.955\n2/1\n")));
    // The map has size 0 and so takes its length of 7 from the scale, which therefore has to be
    // imported before it.
    ASSERT_TRUE(scala.ImportKbm(write("just.kbm", "0\n0\n127\n60\n60\n261.6255653005986\n7\n")));
    ASSERT_TRUE(m_scale.buildFromScala(scala));
    EXPECT_EQ(m_scale.getTuningKind(), CSingleScale::kFunctionalTuning);
    EXPECT_EQ(m_scale.getDescription(), "just");
    ASSERT_EQ(m_scale.getFormulas().size(), 8u);
    EXPECT_NEAR(m_scale.getFormulas()[5].cents, 701.955, 1e-9); // a cents entry stays in cents
    // The closing 2/1 of the scale is held as a loop of 7 notes, not as a single pitch.
    EXPECT_EQ(m_scale.getFormulas()[6].getLoopLength(), 7);
    EXPECT_TRUE(m_scale.isIdentityMap());

    const double ratios[] = {1, 9.0 / 8, 5.0 / 4, 4.0 / 3, 3.0 / 2, 5.0 / 3, std::exp2(701.955 / 1200)};
    const double refFreq = 261.6255653005986;
    const auto expected = [&](int note) {
        const double base = std::exp2(note / 7 - 60 / 7) * ratios[note % 7] / ratios[60 % 7];
        return refFreq * base;
    };
    for (int n = 0; n < 128; ++n)
        EXPECT_TRUE(near(expected(n), m_scale.getFrequency(n))) << n;
}

namespace {

class TunWrite : public tuntest::TempFolder {
protected:
    // A version 2 data set with every kind of content.
    static CSingleScale richDataSet()
    {
        CSingleScale scale;
        // The quotes, the tab, the line feed and the 0xFF byte below would break a quoted one-line
        // value if written carelessly; a round trip has to bring them back unchanged.
        scale.setInfo(kKeyName, "Rich \"quoted\"\tname");
        scale.setInfo(kKeyDescription, "line one\nline two \xff");
        scale.setInfo(kKeyDate, "2024-01-31");
        scale.addKeyword("alpha");
        scale.addKeyword("beta");
        scale.addComposition("a|b|c|2024|e");
        scale.setChannelRanges({{1, 4}, {9, 9}});
        // The formulas refer to note 60, so its frequency is set before they are added.
        scale.setNoteBase(60, 261.6255653005986);
        EXPECT_TRUE(scale.addFormula(61, "#=60 *16/15"));
        EXPECT_TRUE(scale.addFormula(62, "#=60 *9/8"));
        EXPECT_TRUE(scale.addFormula(63, "#=60 %315.641"));
        // The next two formulas fill the rest of the table: from note 64 upward each note is 5/4
        // of the one four below, and from note 59 downward each is half of the one twelve above.
        EXPECT_TRUE(scale.addFormula(64, "#>-4 *5/4 ~999"));
        EXPECT_TRUE(scale.addFormula(59, "#>12 /2 ~-999"));
        // This comes last because it scales the whole table so that note 69 is at 440; the ratios
        // between the notes stay, but the base frequency set above moves with them.
        EXPECT_TRUE(scale.addFormula(69, "!440"));
        scale.setLoopSize(12);
        // With a loop of 12, this entry also moves key 13 to note 15, key 25 to note 27 and so on.
        scale.setKeyboardEntry(1, 3);
        return scale;
    }

    CSingleScale readBack(const std::string& path)
    {
        CSingleScale back;
        // A failed read prints both the error and the file's text, so the cause can be seen
        // without the temporary file.
        EXPECT_EQ(back.ReadFromFile(path), 1) << back.getError() << "\n" << readAll(path);
        return back;
    }

    // Compares what each key sounds, since the same sound can be stored in two ways. With
    // mappingInTable the file's table already has the mapping worked in, so the key is used
    // directly as the note; otherwise the mapping read back is applied.
    static void expectSameKeys(const CSingleScale& written, const CSingleScale& back, bool mappingInTable)
    {
        for (long key = 0; key < 128; ++key) {
            const double want = written.getFrequency(written.getMappedNote(key));
            const long note = mappingInTable ? key : back.getMappedNote(key);
            EXPECT_TRUE(near(want, back.getFrequency(note))) << "key " << key;
        }
    }
};

} // namespace

TEST_F(TunWrite, VersionRangeErrorWritesNothing)
{
    CSingleScale scale;
    std::ostringstream out;
    // The two numbers are the lowest and highest version to write. 200 to 100 is an empty range,
    // and it has to be refused before anything reaches the stream.
    EXPECT_FALSE(scale.Write(out, 200, 100));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(scale.getError(), "Error in version settings - file not written.");
    EXPECT_FALSE(scale.WriteToFile(path("none.tun"), 300, 250)); // highest capped at 200
    // The file must not even be created, so the range has to be checked before the file is opened.
    EXPECT_FALSE(std::ifstream(path("none.tun")).good());
}

TEST_F(TunWrite, ReportsFailedTargets)
{
    CSingleScale scale;
    EXPECT_FALSE(scale.WriteToFile(path("no/such/folder/x.tun")));
    std::ostringstream failed;
    // A stream that has already failed drops all output without a sign, so Write has to look at
    // its state to report the loss.
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(scale.Write(failed));
    // On Linux this device opens normally and refuses the data. A short text can wait in the
    // stream's buffer until the close, so checking the writes alone is not enough. Where the
    // device cannot be opened, the check is left out.
    if (std::ofstream("/dev/full")) {
        EXPECT_FALSE(scale.WriteToFile("/dev/full")); // the write or the close fails
    }
}

TEST_F(TunWrite, AllVersionsRoundTrip)
{
    CSingleScale scale = richDataSet();
    const std::string file = path("rich.tun");
    // The range 0 to 200 puts the tables for older readers and the formulas for newer ones into
    // one file.
    ASSERT_TRUE(scale.WriteToFile(file, 0, 200));
    const std::string text = readAll(file);
    EXPECT_NE(text.find("[Tuning]"), std::string::npos);
    EXPECT_NE(text.find("[Exact Tuning]"), std::string::npos);
    // Seventeen significant digits are enough to restore any double exactly, which the tight
    // comparisons below rely on.
    EXPECT_NE(text.find("InitEqual = (60, 261.62556530059862"), std::string::npos);
    EXPECT_NE(text.find("MIDIChannels = \"1-4, 9\""), std::string::npos);
    EXPECT_NE(text.find("Note 61 = \"#=60 *16 /15\""), std::string::npos);

    const CSingleScale back = readBack(file);
    // The file holds all three kinds of tuning section, and the reader has to settle on the
    // functional one.
    EXPECT_EQ(back.getTuningKind(), CSingleScale::kFunctionalTuning);
    EXPECT_EQ(back.getFormatVersion(), 200);
    EXPECT_EQ(back.getName(), scale.getName());
    EXPECT_EQ(back.getDescription(), scale.getDescription());
    EXPECT_EQ(back.getInfo(kKeyDate), "2024-01-31");
    EXPECT_EQ(back.getKeywords(), scale.getKeywords());
    EXPECT_EQ(back.getCompositions(), scale.getCompositions());
    EXPECT_EQ(back.getChannelRanges(), scale.getChannelRanges());
    EXPECT_EQ(back.getFormulas(), scale.getFormulas());
    EXPECT_EQ(back.getLoopSize(), 12);
    EXPECT_EQ(back.getKeyboardEntry(1), 3);
    for (long n = 0; n < 128; ++n)
        EXPECT_TRUE(near(scale.getFrequency(n), back.getFrequency(n), 1e-12)) << n;
}

TEST_F(TunWrite, OlderVersionsCarryTheMappingInTheirTables)
{
    CSingleScale scale = richDataSet();
    ASSERT_TRUE(scale.WriteToFile(path("v1.tun"), 100, 100));
    const CSingleScale v1 = readBack(path("v1.tun"));
    EXPECT_EQ(v1.getTuningKind(), CSingleScale::kExactTuning);
    // A version 1 file has no [Mapping] section, so the mapping is worked into its table: key 1,
    // mapped to note 3, gets the frequency of note 3 at position 1. Reading it back gives the
    // identity map, and the channel ranges are lost.
    EXPECT_TRUE(v1.isIdentityMap());
    EXPECT_EQ(v1.getName(), scale.getName());
    EXPECT_TRUE(v1.getChannelRanges().empty());
    expectSameKeys(scale, v1, true);

    ASSERT_TRUE(scale.WriteToFile(path("v0.tun"), 0, 0));
    const std::string text = readAll(path("v0.tun"));
    EXPECT_EQ(text.find("[Scale Begin]"), std::string::npos);
    EXPECT_EQ(text.find("[Info]"), std::string::npos);
    const CSingleScale v0 = readBack(path("v0.tun"));
    EXPECT_EQ(v0.getTuningKind(), CSingleScale::kTuning);
    // A version 0 file has no header to give its version, so it is read as 100.
    EXPECT_EQ(v0.getFormatVersion(), 100);
    for (long key = 0; key < 128; ++key) {
        const double want = scale.getFrequency(scale.getMappedNote(key));
        // This table holds whole cents, so rounding can shift a note by up to half a cent; the
        // 1e-9 covers floating-point error.
        EXPECT_LT(std::fabs(centsBetween(v0.getFrequency(key), want)), 0.5 + 1e-9) << key;
    }

    // A 100..200 file: version 2 readers take the formulas and the [Mapping] section.
    ASSERT_TRUE(scale.WriteToFile(path("v12.tun"), 100, 200));
    const CSingleScale v12 = readBack(path("v12.tun"));
    EXPECT_EQ(v12.getTuningKind(), CSingleScale::kFunctionalTuning);
    expectSameKeys(scale, v12, false);
}

TEST_F(TunWrite, ReadTablesRewriteAsTheSameTuning)
{
    CSingleScale source;
    ASSERT_EQ(source.ReadFromFile(write("src.tun", "[Tuning]\nNote 0 = 50\nNote 1 = 130\nNote 70 = 7013\n")), 1);
    ASSERT_TRUE(source.WriteToFile(path("again.tun")));
    const CSingleScale back = readBack(path("again.tun"));
    // The source was a whole-cents table, but the default versions also write its formulas. The
    // kind of tuning changes in the round trip while the frequencies stay the same.
    EXPECT_EQ(back.getTuningKind(), CSingleScale::kFunctionalTuning);
    for (long n = 0; n < 128; ++n)
        EXPECT_TRUE(near(source.getFrequency(n), back.getFrequency(n))) << n;
}

TEST_F(TunWrite, CommaDecimalLocaleChangesNothing)
{
    // Through a plain stream these settings would write 1234.5 as "1.234,5", which a reader
    // expecting a decimal point would misread.
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    CSingleScale scale = richDataSet();
    std::ostringstream classic;
    // The reference text is written before any locale is changed.
    ASSERT_TRUE(scale.Write(classic));

    // The locale object owns the facet and deletes it with its last copy, so the new needs no
    // delete. global returns the locale that was in force, kept here to be put back.
    const std::locale previousGlobal = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // A null pointer only asks for the current C locale. The answer is copied into a string
    // because a later setlocale call may overwrite it.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // The C locale is switched as well, since functions such as strtod and printf follow it and
    // not the C++ one.
    const bool haveCLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;

    std::ostringstream localised; // takes the comma locale from the global one
    // Results are only stored here and are checked once both locales are restored. A failing
    // ASSERT returns at once and would leave the comma locale in force for later tests.
    const bool written = scale.Write(localised);
    CSingleScale back;
    const long readResult = back.ReadFromFile(write("locale.tun", classic.str()));
    CSCL_Import scala;
    const bool sclOk = scala.ImportScl(write("locale.scl", "x\n2\n701.955\n2/1\n"));

    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previousGlobal);

    EXPECT_TRUE(written);
    EXPECT_EQ(localised.str(), classic.str());
    ASSERT_EQ(readResult, 1) << back.getError();
    for (long n = 0; n < 128; ++n)
        EXPECT_TRUE(near(scale.getFrequency(n), back.getFrequency(n), 1e-12)) << n;
    ASSERT_TRUE(sclOk);
    EXPECT_DOUBLE_EQ(scala.getNum(1), std::exp2(701.955 / 1200));
    // Skipping comes last so that all checks above still run; it marks that the C locale part was
    // not exercised.
    if (!haveCLocale)
        GTEST_SKIP() << "no comma-decimal C locale installed; checked the C++ locale only";
}
