/*
 * Checks CFormula, which turns a short text into an operation on a table of note frequencies. Most
 * tests are rows of note, text and expected result: equalTable makes the starting table, parsed
 * binds a text to its note, and evaluate changes a copy of the table that is then compared with
 * the original. The remaining tests cover what parse refuses, what evaluate refuses for formulas
 * built in code, how a formula's shape is classified, and writing a formula back as text.
 */
#include "TUN_Formula.h"
#include "TUN_StrUtil.h"
#include "TunTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace TUN;
using tuntest::near;

namespace {

// Every semitone away from baseNote is a factor of 2^(1/12), so equalTable(69, 440.0) holds 880 at
// note 81 and 220 at note 57.
FreqTable equalTable(long baseNote, double baseFreq)
{
    FreqTable f{};
    for (int i = 0; i < kNumNotes; ++i)
        f[static_cast<size_t>(i)] = baseFreq * std::exp2((i - baseNote) / 12.0);
    return f;
}

// The note is set before parse because parse judges references and loops against it: "#>-20" is
// refused on note 10. A function that returns a value cannot use ASSERT, so a failed parse is
// reported and the formula is still returned.
CFormula parsed(long note, const char* text)
{
    CFormula f;
    f.note = note;
    EXPECT_TRUE(f.parse(text)) << text;
    return f;
}

} // namespace

TEST(Formula, EachOperatorEvaluates)
{
    const FreqTable reset = equalTable(69, 440.0);
    struct Case {
        long note;
        const char* text;
        std::function<void(const FreqTable& before, const FreqTable& after)> check;
    };
    // A repeated operator replaces the earlier one, so "*2*3" multiplies by 3 and not by 6.
    const Case cases[] = {
        {69, "!880", [](const FreqTable& b, const FreqTable& a) {
             // Note 69 stands at 440, so asking for 880 there doubles the whole table, not just
             // the formula's own note.
             for (size_t i = 0; i < 128; ++i)
                 EXPECT_TRUE(near(2 * b[i], a[i])) << i;
         }},
        {61, "#=60+5", [](const FreqTable& b, const FreqTable& a) { EXPECT_TRUE(near(b[60] + 5, a[61])); }},
        {67, "#=60*3/2", [](const FreqTable& b, const FreqTable& a) { EXPECT_TRUE(near(b[60] * 1.5, a[67])); }},
        {62, "#>-2%200", [](const FreqTable& b, const FreqTable& a) {
             EXPECT_TRUE(near(b[60] * std::exp2(200.0 / 1200), a[62]));
         }},
        {10, "#432", [](const FreqTable&, const FreqTable& a) { EXPECT_EQ(a[10], 432.0); }},
        {10, "+>1", [](const FreqTable& b, const FreqTable& a) { EXPECT_TRUE(near(b[10] + b[11], a[10])); }},
        {10, "#=5 * 2 / 4 % 1200 + =6", [](const FreqTable& b, const FreqTable& a) {
             // 2 / 4 halves and 1200 cents double again, so this comes to b[5] + b[6]; the factors
             // do not touch the addend.
             EXPECT_TRUE(near(b[5] * 2 / 4 * 2 + b[6], a[10]));
         }},
        {10, "*2*3", [](const FreqTable& b, const FreqTable& a) { EXPECT_TRUE(near(b[10] * 3, a[10])); }},
        {10, "", [](const FreqTable& b, const FreqTable& a) { EXPECT_EQ(a, b); }},
        {12, "#>-12*2~999", [](const FreqTable& b, const FreqTable& a) {
             for (size_t i = 0; i < 12; ++i)
                 EXPECT_EQ(a[i], b[i]);
             // From note 24 on, the source is a note this same loop has already set.
             for (size_t i = 12; i < 128; ++i)
                 EXPECT_TRUE(near(2 * a[i - 12], a[i])) << i;
         }},
        {3, "#500~-5", [](const FreqTable& b, const FreqTable& a) {
             for (size_t i = 0; i <= 3; ++i)
                 EXPECT_EQ(a[i], 500.0) << i;
             EXPECT_EQ(a[4], b[4]);
         }},
        {5, "#>1*2~-3", [](const FreqTable& b, const FreqTable& a) {
             // Downward, each note from the one above it that was just set.
             EXPECT_TRUE(near(2 * b[6], a[5]));
             EXPECT_TRUE(near(4 * b[6], a[4]));
             // The loop value counts notes, the formula's own included: -3 from note 5 covers 5, 4
             // and 3, and note 2 keeps its value.
             EXPECT_TRUE(near(8 * b[6], a[3]));
             EXPECT_EQ(a[2], b[2]);
         }},
    };
    for (const Case& c : cases) {
        // evaluate works in place, so each case needs a fresh copy, and reset stays as the
        // "before" table.
        FreqTable table = reset;
        ASSERT_TRUE(parsed(c.note, c.text).evaluate(table)) << c.text;
        c.check(reset, table);
    }
}

TEST(Formula, RelativeLoopRebuildsEqualTemperamentFromNoteZero)
{
    // The spoiled note 5 shows that the loop reads its own results: taken from the old table, note
    // 6 would come out a semitone above 1.0.
    FreqTable table = equalTable(0, kMidiNote0Freq);
    table[5] = 1.0; // overwritten by the loop
    ASSERT_TRUE(parsed(1, "#>-1%100~127").evaluate(table));
    for (long n = 0; n < 128; ++n)
        EXPECT_TRUE(near(midiNoteFreq(n), table[static_cast<size_t>(n)])) << n;
}

TEST(Formula, LoopsAreClippedToTheTable)
{
    EXPECT_EQ(parsed(3, "~-5").loop, -999);
    EXPECT_EQ(parsed(3, "~-3").loop, -3);
    // 27 notes from 100 end at 126 and the count is kept; 28 reach note 127 and are stored as 999,
    // which stands for running to the end of the table.
    EXPECT_EQ(parsed(100, "~27").loop, 27);
    EXPECT_EQ(parsed(100, "~28").loop, 999);
    EXPECT_EQ(parsed(0, "~99999999999999999999999").loop, 999);
    EXPECT_EQ(parsed(0, "~-99999999999999999999999").loop, -999);
}

TEST(Formula, RefusesSyntaxErrorsAndNotesOutsideTheTable)
{
    struct Case { long note; const char* text; };
    // A relative reference has to stay in the table for every note of the loop: "#>5~4" on note
    // 120 works for 120 to 122 and fails at 123.
    const Case cases[] = {
        {10, "#=200"}, {10, "#=-1"}, {10, "#>-20"}, {10, "%abc"}, {10, "*"}, {10, "#>"},
        {10, "#="}, {10, "?"}, {10, "*2x"}, {10, "/0"}, {10, "/0.0"}, {10, "*3/0"},
        {0, "#>-1~999"},    // note 0 reaches note -1
        {120, "#>5~4"},     // note 123 reaches 128
        {120, "+>8"},       // addend outside
        {10, "#>99999999999999999999"},
        {10, "#=99999999999999999999"},
    };
    for (const Case& c : cases) {
        // parse is called directly, since parsed would report the expected refusal as a failure.
        CFormula f;
        f.note = c.note;
        EXPECT_FALSE(f.parse(c.text)) << c.text;
    }
    // A later divisor overrides a zero one; an operand is fine where the loop stays in the table.
    EXPECT_TRUE(parsed(10, "/0/2").divisor == 2.0);
    EXPECT_EQ(parsed(120, "#>5~2").loop, 2);
    // "!" ignores the rest of the text.
    EXPECT_EQ(parsed(10, "!440 anything?").absoluteFreq, 440.0);
}

TEST(Formula, RefusesAnAbsoluteFrequencyOnASilentNote)
{
    FreqTable table = equalTable(69, 440.0);
    // An absolute frequency scales the table from the note's present value, and no factor leads
    // from 0 to 440. The refusal has to leave the table as it was.
    ASSERT_TRUE(parsed(69, "#0").evaluate(table));
    const FreqTable before = table;
    EXPECT_FALSE(parsed(69, "!440").evaluate(table));
    EXPECT_EQ(table, before);

    table[69] = -5.0;
    EXPECT_FALSE(parsed(69, "!440").evaluate(table));
    table[69] = INFINITY;
    EXPECT_FALSE(parsed(69, "!440").evaluate(table));
}

TEST(Formula, EvaluateChecksRecordsBuiltInCode)
{
    FreqTable table = equalTable(69, 440.0);
    const FreqTable before = table;
    // Formulas built in code have not been through parse, so evaluate must itself refuse a
    // reference to note 500, a divisor of 0 and a period of 99999 notes.
    CFormula f = CFormula::reference(10, 500, 1, 1);
    EXPECT_FALSE(f.evaluate(table));
    f = CFormula::reference(10, 0, 1, 0);
    EXPECT_FALSE(f.evaluate(table));
    f = CFormula::periodLoop(5, 99999, 2, 1);
    EXPECT_FALSE(f.evaluate(table));
    EXPECT_EQ(table, before);
    // A formula for a note outside the table sets nothing.
    EXPECT_TRUE(CFormula::periodLoop(128, 128, 2, 1).evaluate(table));
    EXPECT_TRUE(CFormula::reference(-1, 0, 2, 1).evaluate(table));
    EXPECT_EQ(table, before);
}

TEST(Formula, ShapeTests)
{
    const CFormula loop = parsed(7, "#>-7*3/2~99");
    EXPECT_EQ(loop.getLoopLength(), 7);
    // The loop ratio leaves the divisor out: for "*3/2" it is 3, and the 2 is read from the
    // divisor field.
    EXPECT_EQ(loop.getLoopRatio(), 3.0);
    EXPECT_EQ(loop.divisor, 2.0);
    EXPECT_EQ(loop.getRefNote(), 0);
    EXPECT_EQ(loop.getRefRatio(), 0.0);

    const CFormula ref = parsed(9, "#=5%100*2");
    EXPECT_EQ(ref.getRefNote(), 5);
    EXPECT_DOUBLE_EQ(ref.getRefRatio(), 2 * std::exp2(1.0 / 12));
    EXPECT_EQ(ref.getLoopLength(), 0);

    // None of these is a plain loop or a plain reference: they have an addend, an absolute
    // frequency, a relative reference without a loop, or a fixed reference with one.
    for (const char* text : {"#=5+1", "#>-7~12+1", "!440", "#>-7", "#=5~3"}) {
        const CFormula f = parsed(20, text);
        EXPECT_EQ(f.getLoopLength(), 0) << text;
        EXPECT_EQ(f.getLoopRatio(), 0.0) << text;
        EXPECT_EQ(f.getRefNote(), 0) << text;
        EXPECT_EQ(f.getRefRatio(), 0.0) << text;
    }
}

TEST(Formula, TextRoundTrips)
{
    struct Case { long note; const char* text; const char* written; };
    // The written form puts one space before each later operator and turns a loop that reaches the
    // table's end into 999: from note 1, 127 notes do so and 126 do not.
    const Case cases[] = {
        {69, "!440", "!440"},
        {67, "#=60*3/2", "#=60 *3 /2"},
        {1, "#>-1%100~127", "#>-1 %100 ~999"},
        {1, "#>-1%100~126", "#>-1 %100 ~126"},
        {13, "#>-12*2~999", "#>-12 *2 ~999"},
        {61, "#=60+5", "#=60 +5"},
        {61, "#440+>-1", "#440 +>-1"},
        {61, "", ""},
        {61, "%701.5", "%701.5"},
        {3, "~-5", "~-999"},
    };
    for (const Case& c : cases) {
        const CFormula f = parsed(c.note, c.text);
        EXPECT_EQ(f.toText(), c.written) << c.text;
        EXPECT_EQ(parsed(c.note, f.toText().c_str()), f) << c.text;
    }
    // The cents come from a logarithm and need not be a short decimal, so equality holds only if
    // the text carries enough digits to restore the same double.
    CFormula exact = CFormula::reference(5, 0, 1.0, 1.0, ratioToCents(std::exp2(5.0 / 12)));
    EXPECT_EQ(parsed(5, exact.toText().c_str()), exact);
}
